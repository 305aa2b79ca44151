#include "ProjectBench.h"
#include "support/TestRegistry.h"
#include "WindowFixture.h"

#include "mainwindow/files/FileLoading.h"
#include "mainwindow/project/ProjectCommands.h"
#include "project/ProjectDocument.h"
#include "sessions/SelfTestReport.h"
#include "sessions/SessionBundle.h"
#include "sessions/SessionEvent.h"
#include "sessions/SessionRecorderDock.h"
#include "sessions/StateSnapshotFile.h"

#include <QComboBox>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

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

// Records, in the real window, a session in which the user picks another
// stereo mode and saves. The name of the one bundle written, or empty.
QString RecordStereoChangeAndSave(MainWindow& window, const QString& projectFolder)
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
    Named<QComboBox>(&window, "rendering.stereo-mode")->setCurrentIndex(1);
    Find<QAction>(&window, "file.save-project")->trigger();
    QTest::mouseClick(stop, Qt::LeftButton);
    const QStringList bundles =
        QDir(projectFolder).entryList({QStringLiteral("*.kvsession")}, QDir::Dirs | QDir::NoDotAndDotDot);
    return bundles.size() == 1 ? bundles.first() : QString();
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
            QVERIFY(CreateProject(*window, QStringLiteral("survey"), dir.path()));
            projectFolder = dir.filePath(QStringLiteral("survey"));
            window->AddFilesToProject({WriteLas(dir.filePath(QStringLiteral("scan.las")), 20000, 3)});
            QVERIFY(QTest::qWaitFor([&] { return !window->Files().IsConverting(); }, 120000));
            window->OnSaveProject();
            // The project is opened again as a surveyor would, with its cloud.
            QVERIFY(window->Projects().OpenProjectAtPath(projectFolder + QStringLiteral("/survey.KVP"), false));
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
