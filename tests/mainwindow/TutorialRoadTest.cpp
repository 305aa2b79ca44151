/*
 * Tests recording a session and playing it back as a tutorial. The first test records a session in
 * a window, reads its events back, then runs the program as a child process to play the bundle,
 * and requires a matching verdict and a project folder unchanged byte for byte. The other tests
 * call the window's replay slots by name to restore a recorded state and compare against one, and
 * check what the state snapshot says about the selection.
 */
#include "support/TestRegistry.h"
#include "WindowFixture.h"

#include "core/StateSnapshot.h"
#include "mainwindow/editing/EditingSession.h"
#include "mainwindow/editing/ToolArming.h"
#include "mainwindow/project/ProjectCommands.h"
#include "panels/ControlPanel.h"
#include "project/ProjectDocument.h"
#include "sessions/SessionBundle.h"
#include "sessions/SessionEvent.h"
#include "sessions/SessionRecorderDock.h"
#include "sessions/StateSnapshotFile.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace korvane::test {

namespace {

} // namespace

class TutorialRoadTest : public QObject
{
    Q_OBJECT

private slots:
    void aRecordedSessionPlaysBackAsATutorialWithoutChangingAnything()
    {
        QTemporaryDir dir;
        QString bundleRoot;
        const QString projectFolder = dir.filePath(QStringLiteral("tour"));
        {
            const auto window = MakeWindow();
            QVERIFY(CreateProject(*window, QStringLiteral("tour"), dir.path()));
            window->OnSaveProject();
            Find<QAction>(window.get(), "tools.record-session")->trigger();
            auto* dock = Named<SessionRecorderDock>(window.get(), "session-recorder-dock");
            QTest::mouseClick(Named<QPushButton>(dock, "session-recorder.start-button"), Qt::LeftButton);
            auto* stop = Named<QPushButton>(dock, "session-recorder.stop-button");
            // An enabled stop button shows the recording started.
            QVERIFY2(stop->isEnabled(), "the recording did not start");

            // A stereo change, a double-click on a cloud that does not exist, entering editing and
            // a save give the recording its events; two of them are checked below.
            Named<QComboBox>(window.get(), "rendering.stereo-mode")->setCurrentIndex(1);
            emit window->findChild<ControlPanel*>()->ProjectFileDoubleClicked("no-such-cloud");
            window->Viewer()->GlWidget()->EnterEditingMode();
            Find<QAction>(window.get(), "file.save-project")->trigger();
            QTest::mouseClick(stop, Qt::LeftButton);
            // Stopping leaves exactly one session bundle folder under the project.
            const QStringList bundles =
                QDir(projectFolder).entryList({QStringLiteral("*.kvsession")}, QDir::Dirs | QDir::NoDotAndDotDot);
            QCOMPARE(bundles.size(), 1);
            bundleRoot = projectFolder + QLatin1Char('/') + bundles.first();
        }
        QList<SessionEvent> events;
        QVERIFY(ReadSessionEvents(SessionBundlePaths(bundleRoot).EventsFile(), events));
        QStringList names;
        for (const SessionEvent& event : events)
            names << SessionEventTypeName(event.type) + QLatin1Char(' ') + event.name;
        // The double-click is recorded as a project event naming the missing cloud.
        QVERIFY2(names.contains(QStringLiteral("project reset-camera-to-cloud:no-such-cloud")), qPrintable(names.join(", ")));
        QVERIFY2(names.contains(QStringLiteral("mode-change edit")), qPrintable(names.join(", ")));

        // A digest of every file under the temporary folder, compared after playback.
        const QMap<QString, QByteArray> before = FolderDigest(dir.path());
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child's data, config and temporary files go under "home" in the temporary folder, so
        // they stay out of the user's folders and can be set aside from the comparison.
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("home/data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("home/config")));
        env.insert(QStringLiteral("TMPDIR"), dir.filePath(QStringLiteral("home")));
        QDir().mkpath(dir.filePath(QStringLiteral("home")));
        child.setProcessEnvironment(env);
        child.start(QStringLiteral(KORVANE_PROGRAM_PATH),
                    {QStringLiteral("--play-tutorial"), bundleRoot, QStringLiteral("--speed"), QStringLiteral("16")});
        QString output;
        // Reads the child's output in 100 ms waits until a playback line appears or the child
        // exits, for at most 180 s; the result is false only when neither happened.
        const bool verdict = QTest::qWaitFor(
            [&] {
                child.waitForReadyRead(100);
                output += QString::fromUtf8(child.readAll());
                return output.contains(QLatin1String("[tutorial] playback ")) || child.state() == QProcess::NotRunning;
            },
            180000);
        // A child still running is asked to stop, then killed after 30 s, so none outlives the
        // test.
        child.terminate();
        if (!child.waitForFinished(30000))
            child.kill();
        output += QString::fromUtf8(child.readAll());
        QVERIFY2(verdict, qPrintable(output.right(4000)));
        QVERIFY2(output.contains(QLatin1String("[tutorial] playback matches the recording")), qPrintable(output.right(4000)));

        QMap<QString, QByteArray> after = FolderDigest(dir.path());
        // erase returns the next entry, so the iterator only advances when nothing is removed.
        for (auto it = after.begin(); it != after.end();) // the child's own logs and settings
            it = it.key().startsWith(dir.filePath(QStringLiteral("home"))) ? after.erase(it) : std::next(it);
        // Keys first, so a file added or lost shows in the failure message before any changed
        // content.
        QCOMPARE(after.keys(), before.keys());
        QVERIFY(after == before);
        // The disposable copies went with the program.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("home"))).entryList({QStringLiteral("*-*")}, QDir::Dirs).filter(
                     QStringLiteral("Korvane-")),
                 QStringList());
    }

    void theInitialStateIsRestoredAndTheEndCompared()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, QStringLiteral("state"), dir.path()));
        StateSnapshot recorded;
        window->BuildPhase1SessionSnapshot(recorded, 4);
        // Three fields differ from the window's state, so the restore has something to show.
        recorded.stereoModeIndex = 1;
        recorded.controlPanelTabIndex = 1;
        recorded.armedTool = QStringLiteral("select.polyline");
        const QString path = dir.filePath(QStringLiteral("evt-0000.json"));
        QVERIFY(WriteStateSnapshot(path, recorded, nullptr));

        // A direct connection runs the slot before invokeMethod returns, so its effects can be
        // checked at once.
        QVERIFY(QMetaObject::invokeMethod(window.get(), "ReplayRestoreInitialState", Qt::DirectConnection,
                                          Q_ARG(QString, path)));
        StateSnapshot now;
        window->BuildPhase1SessionSnapshot(now, 0);
        QCOMPARE(now.stereoModeIndex, 1);
        QCOMPARE(now.controlPanelTabIndex, 1);
        QCOMPARE(now.armedTool, QStringLiteral("select.polyline"));
        // The armed "select.polyline" tool shows up as select kind 2.
        QCOMPARE(window->Tools().GetArmedSelectKind(), std::optional<int>(2));

        QString verdict;
        QVERIFY(QMetaObject::invokeMethod(window.get(), "ReplayCompareWithRecording", Qt::DirectConnection,
                                          Q_RETURN_ARG(QString, verdict), Q_ARG(QString, path)));
        // A recording of the window's own state compares as a match.
        QCOMPARE(verdict, QStringLiteral("match"));
        // With the recorded geometry digest changed, the verdict is about moved vertices.
        recorded.geometry.sha256 = QString(64, QLatin1Char('0'));
        QVERIFY(WriteStateSnapshot(path, recorded, nullptr));
        QVERIFY(QMetaObject::invokeMethod(window.get(), "ReplayCompareWithRecording", Qt::DirectConnection,
                                          Q_RETURN_ARG(QString, verdict), Q_ARG(QString, path)));
        QCOMPARE(verdict, QStringLiteral("a vertex moved by more than 1 mm"));
        // A blank snapshot with a camera position and view angle set: the verdict names a camera
        // field and its recorded value.
        recorded = StateSnapshot{};
        recorded.camera.position[0] = 1.0;
        recorded.camera.viewAngleRad = 0.5;
        QVERIFY(WriteStateSnapshot(path, recorded, nullptr));
        QVERIFY(QMetaObject::invokeMethod(window.get(), "ReplayCompareWithRecording", Qt::DirectConnection,
                                          Q_RETURN_ARG(QString, verdict), Q_ARG(QString, path)));
        QVERIFY2(verdict.startsWith(QStringLiteral("camera.")) && verdict.contains(QStringLiteral("(recorded ")),
                 qPrintable(verdict));

        // Unreadable: a warning, nothing changes; no verdict.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[tutorial\\] no initial state to restore from")));
        // A missing file only warns; the state stays as it was.
        QVERIFY(QMetaObject::invokeMethod(window.get(), "ReplayRestoreInitialState", Qt::DirectConnection,
                                          Q_ARG(QString, dir.filePath(QStringLiteral("none.json")))));
        QVERIFY(QMetaObject::invokeMethod(window.get(), "ReplayCompareWithRecording", Qt::DirectConnection,
                                          Q_RETURN_ARG(QString, verdict), Q_ARG(QString, dir.filePath(QStringLiteral("none.json")))));
        // A missing recording gives an empty verdict, not a mismatch.
        QCOMPARE(verdict, QString());
    }

    // With no selection the snapshot holds an empty id and index -1; after a selection it holds
    // that file id and record index.
    void theSnapshotNamesTheSelection()
    {
        const auto window = MakeWindow();
        StateSnapshot snapshot;
        window->BuildPhase1SessionSnapshot(snapshot, 0);
        QCOMPARE(snapshot.selectedCloudId, QString());
        QCOMPARE(snapshot.selectedIndex, -1);
        window->Editing().SetGeometrySelection("file-7", 3);
        window->BuildPhase1SessionSnapshot(snapshot, 0);
        QCOMPARE(snapshot.selectedCloudId, QStringLiteral("file-7"));
        QCOMPARE(snapshot.selectedIndex, 3);
    }
};

KORVANE_TEST(TutorialRoadTest)

} // namespace korvane::test

#include "TutorialRoadTest.moc"
