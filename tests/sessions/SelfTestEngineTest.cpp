/*
 * Drives SelfTestEngine through replays of bundles built on disk, against a fake main window and a
 * snapshot provider. The engine resolves each logged action by object name, triggers it on the
 * window, and at each event that has a recorded state snapshot asks the provider for the live
 * state and compares the two. Harness wires the window, the provider and the options together;
 * tests can swap the provider, as the project-copy test does. The tests cover folder ordering,
 * failures that stop a run before replay (manifest, fixtures, log syntax), version notes, state
 * diffs, missing actions, modal dialogs, progress windows, and the copy of the project that a
 * replay opens.
 */
#include "FakeMainWindow.h"
#include "TestFiles.h"
#include "core/StateSnapshot.h"
#include "sessions/FileSha256.h"
#include "sessions/ReplayClock.h"
#include "sessions/SelfTestEngine.h"
#include "sessions/SessionBundle.h"
#include "sessions/SessionEvent.h"
#include "sessions/StateSnapshotFile.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProgressDialog>
#include <QtTest>

using namespace korvane;
using namespace korvane::test;

namespace {

// Reports a fixed state; remembers the time stamps it saw.
class FixedState : public IStateSnapshotProvider
{
public:
    // The state every capture returns, apart from the event index and time stamp that each call
    // fills in.
    StateSnapshot state;
    // One entry per capture, in call order. A test reads the last one to see which time the replay
    // clock held.
    QList<qint64> stamps;

    void Capture(StateSnapshot& out, int eventIndex) override
    {
        out = state;
        out.eventIndex = eventIndex;
        // During a replay this reads the clock the engine drives, so the stamp shows which event's
        // recorded time was current.
        out.ts = SessionClockNowMs();
        stamps << out.ts;
    }
};

// Only mode is set; every other field keeps its default, so two snapshots made with the same mode
// compare equal.
StateSnapshot Recorded(const QString& mode)
{
    StateSnapshot s;
    s.mode = mode;
    return s;
}

// Writes a bundle with `actions` as action events at ts 1000, 1001, ...
QString MakeBundle(const QString& dir, const QString& name, const QStringList& actions,
                   const QString& version = QStringLiteral("5.60.0"))
{
    const SessionBundlePaths paths(dir + QLatin1Char('/') + name);
    paths.EnsureDirectories();
    SessionManifest manifest;
    manifest.appVersion = version;
    manifest.os = QStringLiteral("linux");
    manifest.recordedAt = QStringLiteral("2026-12-12T10:00:00.000Z");
    WriteSessionManifest(paths.ManifestFile(), manifest);
    QByteArray log;
    for (qsizetype i = 0; i < actions.size(); ++i) {
        SessionEvent event;
        event.name = actions[i];
        // Stamps count up from 1000, so five actions get 1000 through 1004 and the fifth event
        // carries 1004.
        event.ts = 1000 + i;
        log += SessionEventToJsonLine(event) + '\n';
    }
    WriteBytes(paths.EventsFile(), log);
    // Returns the bundle root as SessionBundlePaths gives it; tests pass this to RunSession.
    return paths.Root();
}

// Reports the project the window was last asked to open.
class OpenedProject : public IStateSnapshotProvider
{
public:
    explicit OpenedProject(const FakeMainWindow& window)
        : m_Window(window)
    {
    }

    void Capture(StateSnapshot& out, int eventIndex) override
    {
        // Starts from the same "view" state the bundles record, so only projectPath can make a
        // comparison differ.
        out = Recorded(QStringLiteral("view"));
        out.eventIndex = eventIndex;
        const QStringList opened = m_Window.calls.filter(QRegularExpression(QStringLiteral("^open ")));
        // Each call entry reads "open <path>". mid(5) drops that 5-character prefix, and no open
        // call gives an empty path.
        out.projectPath = opened.isEmpty() ? QString() : opened.last().mid(5);
    }

private:
    const FakeMainWindow& m_Window;
};

class Harness
{
public:
    Harness()
    {
        // These actions are parented to the window and named like the logged events. The engine
        // finds actions by name, as the "view.missing" failure below shows.
        for (const char* name : {"view.a", "view.b", "view.c", "view.d", "view.e"}) {
            auto* action = new QAction(&window);
            action->setObjectName(QString::fromLatin1(name));
        }
        options.appVersion = QStringLiteral("5.60.0");
        options.mainWindow = &window;
        options.snapshotProvider = &provider;
        // Matches the mode that Recorded("view") writes into bundle snapshots, so a bundle with no
        // changes passes.
        provider.state = Recorded(QStringLiteral("view"));
    }

    // options keeps pointers to window and provider, so both must live as long as the engine runs.
    // They are members of the same object for that reason.
    FakeMainWindow window;
    FixedState provider;
    SelfTestOptions options;
    SelfTestEngine engine;
};

} // namespace

class SelfTestEngineTest : public QObject
{
    Q_OBJECT

private slots:
    // Only folders named *.kvsession are run: the plain file c.kvsession and notes.txt are
    // skipped. Sorting is case-sensitive, so "B" comes before "a". A missing folder gives an empty
    // list rather than an error.
    void bundlesRunInCaseSensitiveNameOrder()
    {
        QTemporaryDir temp;
        const QString dir = MakeTempDir(temp);
        MakeBundle(dir, QStringLiteral("a.kvsession"), {});
        MakeBundle(dir, QStringLiteral("B.kvsession"), {});
        QVERIFY(WriteBytes(dir + QStringLiteral("/notes.txt"), "x"));
        QVERIFY(WriteBytes(dir + QStringLiteral("/c.kvsession"), "x"));
        Harness h;
        const QList<SelfTestResult> results = h.engine.RunAll(dir, h.options);
        QCOMPARE(results.size(), 2);
        QCOMPARE(results[0].sessionName, QStringLiteral("B.kvsession"));
        QCOMPARE(results[1].sessionName, QStringLiteral("a.kvsession"));
        QVERIFY(results[0].pass);
        // Even a bundle with no events and no snapshot files reports one snapshot checked.
        QCOMPARE(results[0].snapshotsChecked, 1);
        QVERIFY(h.engine.RunAll(dir + QStringLiteral("/missing"), h.options).isEmpty());
    }

    // Each case fails before any event is replayed. A missing manifest leaves the failing index at
    // -1. A fixture fails when it is absent or its hash differs, even with the same path. A log
    // line that is valid JSON but not an object fails by its 1-based line number.
    void earlyFailures()
    {
        QTemporaryDir temp;
        const QString dir = MakeTempDir(temp);
        Harness h;
        const SelfTestResult missing = h.engine.RunSession(dir + QStringLiteral("/none.kvsession"), h.options);
        QVERIFY(missing.failureReason.startsWith(QStringLiteral("Manifest load failed: Cannot open '")));
        QCOMPARE(missing.firstFailingEventIndex, -1);

        const QString root = MakeBundle(dir, QStringLiteral("f.kvsession"), {QStringLiteral("view.a")});
        const QString fixture = dir + QStringLiteral("/cloud.las");
        QVERIFY(WriteBytes(fixture, "points"));
        SessionManifest manifest;
        QVERIFY(ReadSessionManifest(root + QStringLiteral("/manifest.json"), manifest));
        // The size 6 is the length of "points", so the fixture matches until it is removed or
        // rewritten.
        manifest.fixtures = {{fixture, FileSha256(fixture), 6}};
        QVERIFY(WriteSessionManifest(root + QStringLiteral("/manifest.json"), manifest));
        QVERIFY(h.engine.RunSession(root, h.options).pass);
        QVERIFY(QFile::remove(fixture));
        const SelfTestResult gone = h.engine.RunSession(root, h.options);
        QCOMPARE(gone.failureReason, QStringLiteral("Fixture not found: ") + fixture);
        QCOMPARE(gone.eventsReplayed, 0);
        QVERIFY(WriteBytes(fixture, "changed"));
        QVERIFY(h.engine.RunSession(root, h.options).failureReason.startsWith(QStringLiteral("Fixture hash mismatch: '")));

        QVERIFY(WriteBytes(root + QStringLiteral("/events.jsonl"), "{\"type\":\"action\"}\n[]\n"));
        // The fixture is restored first, so this run gets past the fixture check and reaches the
        // log.
        QVERIFY(WriteBytes(fixture, "points"));
        const SelfTestResult badLog = h.engine.RunSession(root, h.options);
        QCOMPARE(badLog.failureReason, QStringLiteral("Malformed JSON on line 2 of '%1/events.jsonl'").arg(root));
        QCOMPARE(badLog.eventsReplayed, 0);
    }

    // A manifest version older than the running one still passes and is only noted as "Forward".
    // Matching versions are noted as "Equal".
    void versionSkewIsNotedNeverFailed()
    {
        QTemporaryDir temp;
        Harness h;
        const SelfTestResult old =
            h.engine.RunSession(MakeBundle(MakeTempDir(temp), QStringLiteral("o.kvsession"), {}, QStringLiteral("5.50.0")), h.options);
        QVERIFY(old.pass);
        QCOMPARE(old.versionSkewNote, QStringLiteral("Forward: 5.50.0 → 5.60.0"));
        const SelfTestResult same = h.engine.RunSession(MakeBundle(temp.path(), QStringLiteral("s.kvsession"), {}), h.options);
        QCOMPARE(same.versionSkewNote, QStringLiteral("Equal: 5.60.0"));
    }

    // Snapshots sit at 0, before any event, and at 5, after the fifth and last event. Event
    // indices are 1-based, so the third action failing gives index 3 with two events replayed.
    // After a passing run and after a failing one alike, the replay clock is switched off again.
    void snapshotsAndReplayFailures()
    {
        QTemporaryDir temp;
        const QString dir = MakeTempDir(temp);
        Harness h;
        const QString root = MakeBundle(dir, QStringLiteral("s.kvsession"),
                                        {"view.a", "view.b", "view.c", "view.d", "view.e"});
        const SessionBundlePaths paths(root);
        QVERIFY(WriteStateSnapshot(paths.StateSnapshotFile(0), Recorded(QStringLiteral("view")), nullptr));
        QVERIFY(WriteStateSnapshot(paths.StateSnapshotFile(5), Recorded(QStringLiteral("view")), nullptr));
        const SelfTestResult passed = h.engine.RunSession(root, h.options);
        QVERIFY2(passed.pass, qPrintable(passed.failureReason));
        QCOMPARE(passed.eventsReplayed, 5);
        QCOMPARE(passed.snapshotsChecked, 2);
        // The snapshot taken after event 5 carries event 5's recorded time.
        QCOMPARE(h.provider.stamps.last(), 1004);
        QVERIFY(!ReplayClockActive);

        QVERIFY(WriteStateSnapshot(paths.StateSnapshotFile(5), Recorded(QStringLiteral("edit")), nullptr));
        // The comment under the evt-0005 heading becomes the failing result's recordedComment.
        QVERIFY(WriteBytes(paths.CommentsFile(), "# Session comments\n\n## evt-0005\n\nswitched to edit\n\n"));
        const SelfTestResult differs = h.engine.RunSession(root, h.options);
        QCOMPARE(differs.firstFailingEventIndex, 5);
        // The diff names the field and shows the recorded value before the observed one.
        QCOMPARE(differs.failureReason, QStringLiteral("State diff at evt-5 / field mode: recorded 'edit' vs observed 'view'"));
        QCOMPARE(differs.recordedComment, QStringLiteral("switched to edit"));
        QCOMPARE(differs.diffFieldPath, QStringLiteral("mode"));

        const QString broken = MakeBundle(dir, QStringLiteral("b.kvsession"), {"view.a", "view.b", "view.missing", "view.d"});
        const SelfTestResult failed = h.engine.RunSession(broken, h.options);
        QCOMPARE(failed.firstFailingEventIndex, 3);
        QCOMPARE(failed.eventsReplayed, 2);
        QCOMPARE(failed.failureReason, QStringLiteral("Action 'view.missing' (resolved 'view.missing') not found"));
        QVERIFY(!ReplayClockActive);
    }

    void aModalDialogOpenedByAnEventFailsTheBundleInsteadOfHanging()
    {
        QTemporaryDir temp;
        Harness h;
        auto* ask = new QAction(&h.window);
        ask->setObjectName(QStringLiteral("file.ask"));
        // exec() runs its own event loop and waits for an answer. For RunSession to return, that
        // loop must end while the replay is still running.
        QObject::connect(ask, &QAction::triggered, &h.window, [&h] {
            QMessageBox box(QMessageBox::Question, QStringLiteral("Save changes?"), QStringLiteral("Save?"),
                            QMessageBox::Yes | QMessageBox::No, &h.window);
            box.setObjectName(QStringLiteral("dialog.save-changes"));
            box.exec();
        });
        const QString root = MakeBundle(MakeTempDir(temp), QStringLiteral("m.kvsession"), {"view.a", "file.ask", "view.b"});
        const SelfTestResult result = h.engine.RunSession(root, h.options);
        QVERIFY(!result.pass);
        // The dialog opens on the second event, so one event counts as replayed and the reason
        // names the box by its object name.
        QCOMPARE(result.firstFailingEventIndex, 2);
        QCOMPARE(result.eventsReplayed, 1);
        QVERIFY2(result.failureReason.contains(QStringLiteral("'dialog.save-changes'")), qPrintable(result.failureReason));
    }

    // A progress window that the program opens and closes itself (the load
    // of a project's clouds) asks nothing: the replay passes through it and
    // the work behind it runs to its end.
    void aProgressWindowIsPassedThrough()
    {
        QTemporaryDir temp;
        Harness h;
        bool stayedOpen = false;
        auto* load = new QAction(&h.window);
        load->setObjectName(QStringLiteral("file.load"));
        QObject::connect(load, &QAction::triggered, &h.window, [&h, &stayedOpen] {
            QProgressDialog progress(QStringLiteral("Opening project: site"), QString(), 0, 3, &h.window);
            progress.setWindowTitle(QStringLiteral("Opening project"));
            progress.setWindowModality(Qt::ApplicationModal);
            // A zero minimum duration makes the window appear at once, so the guard can see it
            // during the loop below.
            progress.setMinimumDuration(0);
            progress.show();
            // Long enough for the guard to look several times.
            QElapsedTimer clock;
            clock.start();
            // Events keep flowing for six grace periods while user input is held back. stayedOpen
            // then shows that the guard left the window alone rather than closing it.
            while (clock.elapsed() < 6 * h.options.modalDialogGraceMs)
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
            stayedOpen = progress.isVisible();
            progress.hide();
        });
        const QString root = MakeBundle(MakeTempDir(temp), QStringLiteral("p.kvsession"), {"view.a", "file.load", "view.b"});
        const SelfTestResult result = h.engine.RunSession(root, h.options);
        QVERIFY2(result.pass, qPrintable(result.failureReason));
        // All three events run, which shows the replay went on past the progress window.
        QCOMPARE(result.eventsReplayed, 3);
        QVERIFY(stayedOpen);
    }

    // A replayed save must never reach the user's project: the replay opens a
    // throw-away copy of the bundle's project snapshot, and the copy's path
    // compares as the recorded one. An older bundle without a snapshot still
    // opens the project it names, with a warning.
    void theReplayOpensACopyOfTheRecordedProject_data()
    {
        QTest::addColumn<bool>("withSnapshot");
        QTest::newRow("project snapshot") << true;
        QTest::newRow("no project snapshot") << false;
    }

    void theReplayOpensACopyOfTheRecordedProject()
    {
        QFETCH(bool, withSnapshot);
        QTemporaryDir temp;
        // The bundle is made inside the project folder, so a path under that folder would mean the
        // live project was opened.
        const QString project = MakeTempDir(temp) + QStringLiteral("/site");
        QVERIFY(QDir().mkpath(project));
        const QString projectFile = project + QStringLiteral("/site.kvp");
        QVERIFY(WriteBytes(projectFile, "live"));
        const QString root = MakeBundle(project, QStringLiteral("s.kvsession"), {"view.a"});
        const SessionBundlePaths paths(root);
        SessionManifest manifest;
        QVERIFY(ReadSessionManifest(paths.ManifestFile(), manifest));
        // The manifest and the state snapshot at event 0 both name the live file. The run can only
        // pass if the opened path compares equal to the recorded one.
        manifest.projectPath = projectFile;
        QVERIFY(WriteSessionManifest(paths.ManifestFile(), manifest));
        StateSnapshot recorded = Recorded(QStringLiteral("view"));
        recorded.projectPath = projectFile;
        QVERIFY(WriteStateSnapshot(paths.StateSnapshotFile(0), recorded, nullptr));
        if (withSnapshot) {
            QVERIFY(QDir().mkpath(paths.ProjectSnapshotDir()));
            // The snapshot copy has content that differs from the live file, "at start" against
            // "live".
            QVERIFY(WriteBytes(paths.ProjectSnapshotDir() + QStringLiteral("/site.kvp"), "at start"));
        } else {
            // Without a project snapshot, the engine must warn with a message naming the project
            // file.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no project snapshot.*site\\.kvp")));
        }

        Harness h;
        OpenedProject opened(h.window);
        h.options.snapshotProvider = &opened;
        const SelfTestResult result = h.engine.RunSession(root, h.options);
        QVERIFY2(result.pass, qPrintable(result.failureReason));
        const QStringList opens = h.window.calls.filter(QRegularExpression(QStringLiteral("^open ")));
        // The project is opened exactly once per run.
        QCOMPARE(opens.size(), 1);
        const QString openedPath = opens.first().mid(5);
        if (withSnapshot) {
            // The opened copy lies outside the project folder but keeps the file name site.kvp.
            QVERIFY2(!openedPath.startsWith(project), qPrintable(openedPath));
            QCOMPARE(QFileInfo(openedPath).fileName(), QStringLiteral("site.kvp"));
            // The copy went with the run.
            QVERIFY(!QFileInfo::exists(openedPath));
        } else {
            QCOMPARE(openedPath, projectFile);
        }
        // In both rows, the live project file still has its original bytes after the run.
        QCOMPARE(ReadBytes(projectFile), QByteArray("live"));
    }
};

KORVANE_TEST(SelfTestEngineTest)

#include "SelfTestEngineTest.moc"
