#include "ProjectBench.h"
#include "SessionFixture.h"
#include "support/TestRegistry.h"

#include "mainwindow/files/FileLoading.h"
#include "mainwindow/project/ProjectCommands.h"
#include "project/ProjectDocument.h"
#include "sessions/SessionBundle.h"
#include "sessions/SessionEvent.h"
#include "sessions/StateSnapshotFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTemporaryDir>

namespace korvane::test {

namespace {

// A new project with a generated cloud of 20,000 points at cloudPath,
// saved and opened again as a surveyor would, with its cloud.
bool ReopenedWithCloud(MainWindow& window, const QString& name, const QString& location, const QString& cloudPath,
                       int seed)
{
    if (!CreateProject(window, name, location))
        return false;
    window.AddFilesToProject({WriteLas(cloudPath, 20000, seed)});
    if (!QTest::qWaitFor([&] { return !window.Files().IsConverting(); }, 120000))
        return false;
    window.OnSaveProject();
    const QString projectFile = QDir(location).filePath(name + QLatin1Char('/') + name + QStringLiteral(".KVP"));
    return window.Projects().OpenProjectAtPath(projectFile, false);
}

// Records a session in which the user picks another
// stereo mode and saves. The name of the one bundle written, or empty.
QString RecordStereoChangeAndSave(MainWindow& window, const QString& projectFolder)
{
    return RecordSession(window, projectFolder, [&] {
        Named<QComboBox>(&window, "rendering.stereo-mode")->setCurrentIndex(1);
        Find<QAction>(&window, "file.save-project")->trigger();
        return true;
    });
}

// Records what a surveyor does over a project with its cloud: the top view,
// a point drawn where the cursor stands on the cloud, a class hidden and
// Ctrl+S. The name of the one bundle written, or empty.
QString RecordDrawingAndSave(MainWindow& window, const QString& projectFolder)
{
    return RecordSession(window, projectFolder, [&] {
        Find<QAction>(&window, "nav.top")->trigger();
        PointCloudGLWidget* viewport = window.Viewer()->GlWidget();
        ToolBarAction(&window, "DrawingToolBar", "object.point")->trigger();
        if (!viewport->DrawingTool()->IsArmed())
            return false;
        // The cursor stands on the cloud where the user clicks.
        const QPoint centre(viewport->width() / 2, viewport->height() / 2);
        QTest::mouseMove(viewport, centre);
        viewport->SetCursorFromReplay({{"valid", true}, {"x", 500040.0}, {"y", 40.0}, {"z", 10.0}});
        QTest::mousePress(viewport, Qt::LeftButton, {}, centre);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre);
        QCheckBox* someClass = nullptr;
        for (auto* check : window.findChildren<QCheckBox*>()) {
            if (check->objectName().startsWith(QLatin1String("panel.classification.class-")) && check->isEnabled()) {
                someClass = check;
                break;
            }
        }
        if (!someClass)
            return false;
        someClass->click();
        // A window shortcut reaches only the active window.
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
        return true;
    });
}

} // namespace

class SessionRoadTest : public QObject
{
    Q_OBJECT

private slots:
    void aRecordedSessionPassesTheSelfTestAndAnAlteredOneFails()
    {
        QTemporaryDir dir;
        QString bundle;
        QString projectFolder;
        {
            const auto window = MakeWindow();
            QVERIFY(CreateProject(*window, QStringLiteral("road"), dir.path()));
            window->OnSaveProject();
            projectFolder = dir.filePath(QStringLiteral("road"));
            bundle = RecordStereoChangeAndSave(*window, projectFolder);
            QVERIFY2(!bundle.isEmpty(), "no session was recorded");
        }
        const SessionBundlePaths paths(projectFolder + QLatin1Char('/') + bundle);
        QList<SessionEvent> events;
        QVERIFY(ReadSessionEvents(paths.EventsFile(), events));
        QVERIFY(events.size() >= 3);
        QVERIFY(QFileInfo::exists(paths.StateSnapshotFile(0)));
        QVERIFY(QFileInfo::exists(paths.StateSnapshotFile(events.size())));

        const ChildRun passing = RunSelfTest(projectFolder, bundle, dir.path());
        QVERIFY2(passing.exitCode == 0, qPrintable(passing.output));
        QList<SelfTestResult> results = Report(projectFolder);
        QCOMPARE(results.size(), 1);
        QVERIFY(results[0].pass);
        QCOMPARE(results[0].snapshotsChecked, 2);

        StateSnapshot last;
        QVERIFY(ReadStateSnapshot(paths.StateSnapshotFile(events.size()), &last, nullptr));
        QVERIFY(last.geometry.present);
        last.geometry.sha256 = QString(64, QLatin1Char('0'));
        QVERIFY(WriteStateSnapshot(paths.StateSnapshotFile(events.size()), last, nullptr));
        const ChildRun failing = RunSelfTest(projectFolder, bundle, dir.path());
        QCOMPARE(failing.exitCode, 1);
        results = Report(projectFolder);
        QCOMPARE(results.size(), 1);
        QCOMPARE(results[0].diffFieldPath, QStringLiteral("geometry.vertices"));
        QCOMPARE(results[0].firstFailingEventIndex, events.size());
    }

    // Opening a project with a cloud shows the load progress; the self-test
    // passes through it and replays the session recorded over that project.
    // The cloud is first drawn, and its colour mode stored, while the
    // recording starts: the project must not be recorded as unsaved then.
    void aSessionOverACloudPassesTheSelfTest()
    {
        QTemporaryDir dir;
        QString bundle;
        QString projectFolder;
        {
            const auto window = MakeWindow();
            projectFolder = dir.filePath(QStringLiteral("survey"));
            QVERIFY(ReopenedWithCloud(*window, QStringLiteral("survey"), dir.path(),
                                      dir.filePath(QStringLiteral("scan.las")), 3));
            bundle = RecordStereoChangeAndSave(*window, projectFolder);
            QVERIFY2(!bundle.isEmpty(), "no session was recorded");
        }
        const SessionBundlePaths paths(projectFolder + QLatin1Char('/') + bundle);
        QList<SessionEvent> events;
        QVERIFY(ReadSessionEvents(paths.EventsFile(), events));
        SessionManifest manifest;
        QVERIFY(ReadSessionManifest(paths.ManifestFile(), manifest, nullptr));
        QCOMPARE(manifest.projectPath, projectFolder + QStringLiteral("/survey.KVP"));

        const ChildRun passing = RunSelfTest(projectFolder, bundle, dir.path());
        QVERIFY2(passing.exitCode == 0, qPrintable(passing.output));
        QList<SelfTestResult> results = Report(projectFolder);
        QCOMPARE(results.size(), 1);
        QVERIFY2(results[0].pass, qPrintable(results[0].failureReason));
        QCOMPARE(results[0].eventsReplayed, int(events.size()));

        StateSnapshot last;
        QVERIFY(ReadStateSnapshot(paths.StateSnapshotFile(events.size()), &last, nullptr));
        last.stereoModeIndex = 0;
        QVERIFY(WriteStateSnapshot(paths.StateSnapshotFile(events.size()), last, nullptr));
        const ChildRun failing = RunSelfTest(projectFolder, bundle, dir.path());
        QCOMPARE(failing.exitCode, 1);
        results = Report(projectFolder);
        QCOMPARE(results.size(), 1);
        QCOMPARE(results[0].firstFailingEventIndex, events.size());
        QCOMPARE(results[0].diffFieldPath, QStringLiteral("stereoModeIndex"));
    }

    // A session that draws and saves replays on a disposable copy of the
    // project as it was when the recording started: the live project already
    // holds the drawing, and the self-test must leave it as it is. The cloud
    // lies in the project folder, named by a relative path the copy must
    // still resolve.
    void aSessionThatDrawsAndSavesPassesWithoutTouchingTheProject()
    {
        QTemporaryDir dir;
        QString bundle;
        QString projectFolder;
        {
            const auto window = MakeWindow();
            projectFolder = dir.filePath(QStringLiteral("plot"));
            QVERIFY(ReopenedWithCloud(*window, QStringLiteral("plot"), dir.path(),
                                      projectFolder + QStringLiteral("/scan.las"), 5));
            bundle = RecordDrawingAndSave(*window, projectFolder);
            QVERIFY2(!bundle.isEmpty(), "no session was recorded");
        }
        const SessionBundlePaths paths(projectFolder + QLatin1Char('/') + bundle);
        QList<SessionEvent> events;
        QVERIFY(ReadSessionEvents(paths.EventsFile(), events));
        StateSnapshot first;
        StateSnapshot last;
        QVERIFY(ReadStateSnapshot(paths.StateSnapshotFile(0), &first, nullptr));
        QVERIFY(ReadStateSnapshot(paths.StateSnapshotFile(events.size()), &last, nullptr));
        // The drawn point is in the saved project when the recording ends.
        QCOMPARE(first.geometry.points + first.geometry.polylines, 0);
        QCOMPARE(last.geometry.points + last.geometry.polylines, 1);
        QVERIFY(!last.projectDirty);

        const QMap<QString, QByteArray> before = FolderDigest(projectFolder, QStringLiteral("self-test-report.json"));
        QVERIFY(before.contains(projectFolder + QStringLiteral("/plot.KVP")));
        const ChildRun passing = RunSelfTest(projectFolder, bundle, dir.path());
        QVERIFY2(passing.exitCode == 0, qPrintable(passing.output));
        QList<SelfTestResult> results = Report(projectFolder);
        QCOMPARE(results.size(), 1);
        QVERIFY2(results[0].pass, qPrintable(results[0].failureReason));
        QCOMPARE(results[0].eventsReplayed, int(events.size()));
        const QMap<QString, QByteArray> after = FolderDigest(projectFolder, QStringLiteral("self-test-report.json"));
        QCOMPARE(after.keys(), before.keys());
        QVERIFY2(after == before, "the self-test changed the project's files");

        last.geometry.sha256 = QString(64, QLatin1Char('0'));
        QVERIFY(WriteStateSnapshot(paths.StateSnapshotFile(events.size()), last, nullptr));
        const QMap<QString, QByteArray> altered = FolderDigest(projectFolder, QStringLiteral("self-test-report.json"));
        const ChildRun failing = RunSelfTest(projectFolder, bundle, dir.path());
        QCOMPARE(failing.exitCode, 1);
        results = Report(projectFolder);
        QCOMPARE(results.size(), 1);
        QCOMPARE(results[0].firstFailingEventIndex, events.size());
        QCOMPARE(results[0].diffFieldPath, QStringLiteral("geometry.vertices"));
        QVERIFY2(FolderDigest(projectFolder, QStringLiteral("self-test-report.json")) == altered, "a failing self-test changed the project's files");
    }

    void replayedProjectEventsReachTheProject()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        // Without a project the slots do nothing.
        QVERIFY(QMetaObject::invokeMethod(window.get(), "ReplayFenceRenamed", Qt::DirectConnection,
                                          Q_ARG(QString, QStringLiteral("f1")), Q_ARG(QString, QStringLiteral("North"))));
        QVERIFY(CreateProject(*window, QStringLiteral("fences"), dir.path()));
        auto* document = window->findChild<ProjectDocument*>();
        QVERIFY(document);
        ProjectFence fence;
        fence.id = "f1";
        fence.name = QStringLiteral("South");
        document->AddFence(fence);
        QVERIFY(QMetaObject::invokeMethod(window.get(), "ReplayFenceRenamed", Qt::DirectConnection,
                                          Q_ARG(QString, QStringLiteral("f1")), Q_ARG(QString, QStringLiteral("North"))));
        QCOMPARE(document->FindFence("f1")->name, QStringLiteral("North"));
        QVERIFY(document->IsDirty());
        QVERIFY(QMetaObject::invokeMethod(window.get(), "ReplayFileRemoved", Qt::DirectConnection,
                                          Q_ARG(QString, QStringLiteral("no-such-file"))));
    }
};

KORVANE_TEST(SessionRoadTest)

} // namespace korvane::test

#include "SessionRoadTest.moc"
