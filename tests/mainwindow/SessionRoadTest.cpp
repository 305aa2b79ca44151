#include "ProjectBench.h"
#include "support/TestRegistry.h"
#include "WindowFixture.h"

#include "mainwindow/files/FileLoading.h"
#include "mainwindow/project/ProjectCommands.h"
#include "project/LayerTable.h"
#include "project/ProjectDocument.h"
#include "vectorstore/AttributeSchema.h"
#include "sessions/SelfTestReport.h"
#include "sessions/SessionBundle.h"
#include "sessions/SessionEvent.h"
#include "sessions/SessionRecorderDock.h"
#include "sessions/StateSnapshotFile.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QToolBar>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace korvane::test {

namespace {

struct ChildRun {
    int exitCode = -1;
    QString output;
};

// The program replays one bundle of the folder, as the self-test dialog runs it.
ChildRun RunSelfTest(const QString& sessionsDir, const QString& bundleName, const QString& home)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The child keeps its settings and logs away from the user's.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("TEMP"), home);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(KORVANE_PROGRAM_PATH),
                  {QStringLiteral("--self-test"), sessionsDir, QStringLiteral("--filter"), bundleName});
    if (!process.waitForFinished(180000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

QList<SelfTestResult> Report(const QString& sessionsDir)
{
    QList<SelfTestResult> results;
    ReadSelfTestReport(sessionsDir + QStringLiteral("/self-test-report.json"), &results, nullptr);
    return results;
}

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

// Records a session in the real window: the recorder started from its dock,
// the user's steps, the recorder stopped. The name of the one bundle
// written, or empty when a step could not be done.
QString RecordSession(MainWindow& window, const QString& projectFolder, const std::function<bool()>& steps)
{
    Find<QAction>(&window, "tools.record-session")->trigger();
    auto* dock = Named<SessionRecorderDock>(&window, "session-recorder-dock");
    auto* start = dock ? Named<QPushButton>(dock, "session-recorder.start-button") : nullptr;
    if (!start || !start->isEnabled())
        return {};
    QTest::mouseClick(start, Qt::LeftButton);
    auto* stop = Named<QPushButton>(dock, "session-recorder.stop-button");
    if (!stop->isEnabled())
        return {};
    if (!steps())
        return {};
    QTest::mouseClick(stop, Qt::LeftButton);
    const QStringList bundles =
        QDir(projectFolder).entryList({QStringLiteral("*.kvsession")}, QDir::Dirs | QDir::NoDotAndDotDot);
    return bundles.size() == 1 ? bundles.first() : QString();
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

// Clicks the tool bar's button of an action, as the user does.
bool ClickToolButton(MainWindow& window, const char* toolBar, const char* action)
{
    QAction* found = ToolBarAction(&window, toolBar, action);
    if (!found)
        return false;
    for (QToolBar* bar : window.findChildren<QToolBar*>()) {
        if (QWidget* button = bar->widgetForAction(found); button && button->isVisible()) {
            QTest::mouseClick(button, Qt::LeftButton);
            return true;
        }
    }
    return false;
}

// A new project of two layers that take every kind, "Survey" (1) and
// "Works" (2), made as the new-project dialog makes it.
bool CreateTwoLayerProject(MainWindow& window, const QString& name, const QString& location)
{
    LayerTable catalog;
    catalog.Add(LayerDefinition{QStringLiteral("Survey"), 0x0F, 1, QColor(255, 200, 0)});
    catalog.Add(LayerDefinition{QStringLiteral("Works"), 0x0F, 2, QColor(0, 200, 255)});
    return window.Projects().NewProject(name, location, std::move(catalog), QString(), DefaultAttributeSchema());
}

// What a surveyor does right after creating a project, every step through
// the window's own controls: the top view, layer 1 made current, Draw
// Point, one click in the view, Esc, layer 2 hidden, Ctrl+S. The name of the
// one bundle written, or empty.
QString RecordPointOnANewProject(MainWindow& window, const QString& projectFolder)
{
    return RecordSession(window, projectFolder, [&] {
        if (!ClickToolButton(window, "NavigationToolBar", "nav.top"))
            return false;
        auto* layer1 = Named<QRadioButton>(&window, "panel.layers.current-1");
        auto* visible2 = Named<QCheckBox>(&window, "panel.layers.visible-2");
        if (!layer1 || !visible2)
            return false;
        QTest::mouseClick(layer1, Qt::LeftButton, {}, layer1->rect().center());
        if (!ClickToolButton(window, "DrawingToolBar", "object.point"))
            return false;
        PointCloudGLWidget* viewport = window.Viewer()->GlWidget();
        if (!viewport->DrawingTool()->IsArmed())
            return false;
        const QPoint centre(viewport->width() / 2, viewport->height() / 2);
        QTest::mouseMove(viewport, centre);
        QTest::mousePress(viewport, Qt::LeftButton, {}, centre);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre);
        QTest::keyClick(viewport, Qt::Key_Escape);
        QTest::mouseClick(visible2, Qt::LeftButton, {}, visible2->rect().center());
        if (visible2->isChecked())
            return false;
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

    // The session of a surveyor's first steps on a new project, recorded
    // through the window's controls, passes the program's self-test: the
    // replay starts from the state the recording started from, and finds
    // the layer controls the user clicked by their names.
    void aSessionOnANewProjectPassesTheSelfTest()
    {
        QTemporaryDir dir;
        QString bundle;
        QString projectFolder;
        {
            const auto window = MakeWindow();
            QVERIFY(CreateTwoLayerProject(*window, QStringLiteral("fresh"), dir.path()));
            projectFolder = dir.filePath(QStringLiteral("fresh"));
            bundle = RecordPointOnANewProject(*window, projectFolder);
            QVERIFY2(!bundle.isEmpty(), "no session was recorded");
            QCOMPARE(window->findChild<ProjectDocument*>()->HiddenLayers(), std::set<int>{2});
        }
        const SessionBundlePaths paths(projectFolder + QLatin1Char('/') + bundle);
        QList<SessionEvent> events;
        QVERIFY(ReadSessionEvents(paths.EventsFile(), events));
        // The hidden layer is recorded by the name of its control.
        const bool named = std::any_of(events.begin(), events.end(), [](const SessionEvent& event) {
            return event.type == SessionEventType::WidgetSet
                   && event.objectName == QLatin1String("panel.layers.visible-2") && event.value == QJsonValue(false);
        });
        QVERIFY(named);

        const ChildRun run = RunSelfTest(projectFolder, bundle, dir.path());
        QVERIFY2(!run.output.contains(QLatin1String("unnamed widget")), qPrintable(run.output));
        QList<SelfTestResult> results = Report(projectFolder);
        QCOMPARE(results.size(), 1);
        QVERIFY2(results[0].pass, qPrintable(results[0].failureReason));
        QCOMPARE(results[0].eventsReplayed, int(events.size()));
        QCOMPARE(run.exitCode, 0);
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
