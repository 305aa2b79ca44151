/*
 * Tests the recording side of sessions: SessionEventWriter appending JSON lines, SemanticHooks
 * turning widget changes and dialogs into events, SemanticAppEvents for project actions,
 * RawInputFilter for mouse and key input, and SessionRecorder writing a whole bundle. Every test
 * writes events.jsonl in a temporary folder through a writer and reads it back with the Events and
 * Types helpers. SessionRecorder itself opens its own writer from the options given to Start,
 * copies a project snapshot, and on Stop leaves the manifest, state snapshots, screenshots and
 * comments. Cancel is shown to delete the bundle just started.
 */
#include "TestFiles.h"
#include "core/StateSnapshot.h"
#include "sessions/RawInputFilter.h"
#include "sessions/SemanticHooks.h"
#include "sessions/SessionEventWriter.h"
#include "sessions/SessionRecorder.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QRadioButton>
#include <QSlider>
#include <QSplitter>
#include <QtTest>

#include <memory>

using namespace korvane;
using namespace korvane::test;

namespace {

// The success flag of ReadSessionEvents is ignored; tests judge the read by the events it returns.
QList<SessionEvent> Events(const QString& path)
{
    QList<SessionEvent> events;
    ReadSessionEvents(path, events);
    return events;
}

// Maps each event to its type name so a sequence can be compared as plain strings.
QStringList Types(const QList<SessionEvent>& events)
{
    QStringList types;
    for (const SessionEvent& event : events)
        types << SessionEventTypeName(event.type);
    return types;
}

// Minimal snapshot provider: a fixed mode and the index it is asked for, enough for the recorder
// to write state snapshot files.
class ModeState : public IStateSnapshotProvider
{
public:
    void Capture(StateSnapshot& out, int eventIndex) override
    {
        out.mode = QStringLiteral("view");
        out.eventIndex = eventIndex;
    }
};

} // namespace

class RecordingTest : public QObject
{
    Q_OBJECT

private slots:
    void writerCountsAndReopensEmpty()
    {
        QTemporaryDir temp;
        const QString path = MakeTempDir(temp) + QStringLiteral("/events.jsonl");
        SessionEventWriter writer;
        // Appending before Open fails.
        QVERIFY(!writer.Append(SessionEvent{}));
        QVERIFY(writer.Open(path, nullptr));
        QVERIFY(writer.Append(SessionEvent{}));
        QVERIFY(writer.Append(SessionEvent{}));
        QCOMPARE(writer.EventCount(), 2);
        // Each appended event is one line, so two events give two newlines.
        QCOMPARE(ReadBytes(path).count('\n'), 2);
        // Reopening the same path truncates the file and resets the count to 0.
        QVERIFY(writer.Open(path, nullptr));
        QCOMPARE(writer.EventCount(), 0);
        QVERIFY(ReadBytes(path).isEmpty());
        writer.Close();
        QVERIFY(!writer.IsOpen());
        QString error;
        // The folder "none" does not exist, so opening fails. Only the prefix is compared because
        // the system's reason follows it.
        QVERIFY(!writer.Open(temp.path() + QStringLiteral("/none/e.jsonl"), &error));
        QVERIFY(error.startsWith(QStringLiteral("Cannot open '%1/none/e.jsonl' for write: ").arg(temp.path())));
    }

    void hooksRecordNamedValuesAndDialogs()
    {
        QTemporaryDir temp;
        const QString path = MakeTempDir(temp) + QStringLiteral("/events.jsonl");
        SessionEventWriter writer;
        QVERIFY(writer.Open(path, nullptr));
        QWidget root;
        root.setObjectName(QStringLiteral("MainWindow"));
        auto* box = new QCheckBox(&root);
        box->setObjectName(QStringLiteral("box"));
        auto* radio = new QRadioButton(&root);
        radio->setObjectName(QStringLiteral("radio"));
        auto* splitter = new QSplitter(&root);
        auto* slider = new QSlider(splitter);
        SemanticHooks hooks(&writer, nullptr);
        QVERIFY(hooks.Install(&root));
        // A second Install on the same root is refused.
        QVERIFY(!hooks.Install(&root));
        // This box is created after Install; the expected sequence has no event for it.
        auto* late = new QCheckBox(&root);
        late->setObjectName(QStringLiteral("late"));
        box->setChecked(true);
        box->setChecked(false);
        radio->setChecked(true);
        radio->setChecked(false);
        late->setChecked(true);
        // The slider has no object name, so a warning is expected that gives its path, with class
        // names in angle brackets for unnamed levels; its value is still recorded as events[3].
        QTest::ignoreMessage(QtWarningMsg,
                             "[SessionRecorder] QAbstractSlider::valueChanged fired on unnamed widget QSlider at MainWindow / "
                             "<QSplitter> / <QSlider> — add setObjectName(...) in its constructor so semantic replay can "
                             "address it across versions.");
        slider->setValue(5);
        QDialog dialog(&root);
        dialog.setObjectName(QStringLiteral("dialog.ask"));
        dialog.show();
        dialog.done(7); // a custom result: only "shown" is written
        dialog.show();
        dialog.accept();
        // After Uninstall, this toggle must not be written.
        hooks.Uninstall();
        box->setChecked(true);
        const QList<SessionEvent> events = Events(path);
        // Closing a dialog delivers both Close and Hide: each writes its line.
        QCOMPARE(Types(events), (QStringList{"widget-set", "widget-set", "widget-set", "widget-set", "dialog", "dialog",
                                             "dialog", "dialog"}));
        QCOMPARE(events[0].value, QJsonValue(true));
        QCOMPARE(events[1].value, QJsonValue(false));
        QCOMPARE(events[2].objectName, QStringLiteral("radio"));
        QCOMPARE(events[3].value, QJsonValue(5));
        QCOMPARE(events[6].result, QStringLiteral("accepted"));
    }

    void appEventsAndTheInertRecorder()
    {
        QTemporaryDir temp;
        const QString path = MakeTempDir(temp) + QStringLiteral("/events.jsonl");
        SessionEventWriter writer;
        QVERIFY(writer.Open(path, nullptr));
        SemanticAppEvents events(&writer);
        // An empty path still gives the name "cloud-added:", while an empty ProjectOpened is
        // expected to give bare "opened".
        events.CloudAdded(QString());
        events.ProjectOpened(QString());
        events.FenceRenamed(QStringLiteral("f1"), QStringLiteral("North"));
        events.ModeChanged(QStringLiteral("edit"));
        // A null writer makes the hooks inert, and so does an idle recorder's AppEvents. That is
        // why only the first four calls reach the file.
        SemanticAppEvents inert(nullptr);
        inert.ProjectSaved(QStringLiteral("/p.kvp"));
        SessionRecorder idle;
        idle.AppEvents().ProjectClosed();
        const QList<SessionEvent> read = Events(path);
        QCOMPARE(read.size(), 4);
        QCOMPARE(read[0].name, QStringLiteral("cloud-added:"));
        QCOMPARE(read[1].name, QStringLiteral("opened"));
        QCOMPARE(read[2].value, QJsonValue(QStringLiteral("North")));
        QCOMPARE(read[3].type, SessionEventType::ModeChange);
    }

    void rawInputCoalescesHoverAndKeepsDrags()
    {
        QTemporaryDir temp;
        const QString path = MakeTempDir(temp) + QStringLiteral("/events.jsonl");
        SessionEventWriter writer;
        QVERIFY(writer.Open(path, nullptr));
        QWidget window;
        window.setObjectName(QStringLiteral("MainWindow"));
        auto* viewport = new QWidget(&window);
        viewport->setObjectName(QStringLiteral("viewport"));
        viewport->setGeometry(0, 0, 200, 200);
        window.resize(200, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The probe answers only for the viewport, filling world, worldValid and snap, which the
        // press is then expected to carry as hasWorld and snap 1.
        RawInputFilter filter(&writer, [viewport](RawInputFilter::WorldProbeResult& out, const QObject* target) {
            if (target != viewport)
                return false;
            out.world[0] = 1.0;
            out.worldValid = true;
            out.snap = 1;
            return true;
        }, nullptr);
        QVERIFY(filter.Install());
        // Hover moves at x = 10, 20, 30 and 40 are expected to collapse into one move at 40, the
        // last place before the press.
        for (int x = 10; x < 50; x += 10)
            QTest::mouseMove(viewport, QPoint(x, 20));
        QTest::mousePress(viewport, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, QPoint(40, 20));
        // Moves while the button is held are kept one by one (60 and 70).
        QTest::mouseMove(viewport, QPoint(60, 20));
        QTest::mouseMove(viewport, QPoint(70, 20));
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(70, 20));
        QTest::mouseMove(viewport, QPoint(80, 20));
        // The hover at 80 and 90 collapses to 90, written ahead of the key press and release; the
        // move to 95 is still expected to come last.
        QTest::mouseMove(viewport, QPoint(90, 21));
        QTest::keyClick(viewport, Qt::Key_A);
        QTest::mouseMove(viewport, QPoint(95, 22));
        filter.Uninstall();
        QList<SessionEvent> events;
        // Only events whose target path has viewport as its second segment are kept, which drops
        // anything recorded for the window itself.
        for (const SessionEvent& event : Events(path)) {
            if (event.target.value(1) == QLatin1String("viewport"))
                events << event;
        }
        QCOMPARE(Types(events), (QStringList{"mouse-move", "mouse-press", "mouse-move", "mouse-move", "mouse-release",
                                             "mouse-move", "key-press", "key-release", "mouse-move"}));
        QCOMPARE(events[0].x, 40);
        // Modifiers are listed as shift, then ctrl.
        QCOMPARE(events[1].modifiers, (QStringList{"shift", "ctrl"}));
        QCOMPARE(events[1].button, QStringLiteral("left"));
        QVERIFY(events[1].hasWorld);
        QCOMPARE(events[1].snap, 1);
        QCOMPARE(events[5].x, 90);
        QCOMPARE(events.last().x, 95);
        // Buttons without their own name map to "other".
        QCOMPARE(MouseButtonName(Qt::ExtraButton5), QStringLiteral("other"));
    }

    void recorderWritesABundleAndCancelRemovesIt()
    {
        QTemporaryDir temp;
        const QString dir = MakeTempDir(temp);
        QVERIFY(QDir(dir).mkpath(QStringLiteral("project/sub")));
        // Of these files and the sub folder, the project snapshot is expected to hold only P.KVP
        // and walls.shp.
        for (const char* name : {"P.KVP", "walls.shp", "walls.shp.xml", "notes.txt"})
            QVERIFY(WriteBytes(dir + QStringLiteral("/project/") + QLatin1String(name), "x"));
        ModeState state;
        QWidget window;
        window.setObjectName(QStringLiteral("MainWindow"));
        auto* box = new QCheckBox(&window);
        box->setObjectName(QStringLiteral("box"));
        window.resize(100, 80);
        SessionRecorder recorder;
        SessionRecorder::Options options;
        QString error;
        // With default options, Start fails: bundleRoot and snapshotProvider are both required.
        QVERIFY(!recorder.Start(options, &error));
        QCOMPARE(error, QStringLiteral("Missing bundleRoot or snapshotProvider"));
        options.bundleRoot = dir + QStringLiteral("/project/session-1.kvsession");
        options.root = &window;
        options.screenshotWidget = &window;
        options.snapshotProvider = &state;
        options.appVersion = QStringLiteral("5.60.0");
        options.os = QStringLiteral("linux");
        options.projectPath = dir + QStringLiteral("/project/P.KVP");
        QSignalSpy started(&recorder, &SessionRecorder::recordingStarted);
        QVERIFY2(recorder.Start(options, &error), qPrintable(error));
        QCOMPARE(started.count(), 1);
        // Start is refused while a recording is running.
        QVERIFY(!recorder.Start(options, &error));
        QCOMPARE(error, QStringLiteral("Already recording"));
        const SessionBundlePaths paths(options.bundleRoot);
        QCOMPARE(QDir(paths.ProjectSnapshotDir()).entryList(QDir::Files, QDir::Name), (QStringList{"P.KVP", "walls.shp"}));
        recorder.RegisterFixture(QStringLiteral("/d/a.las"), QStringLiteral("ab"), 3);
        // Registering the same fixture twice leaves one entry in the manifest.
        recorder.RegisterFixture(QStringLiteral("/d/a.las"), QStringLiteral("ab"), 3);
        box->setChecked(true);
        box->setChecked(false);
        recorder.AppEvents().ProjectSaved(options.projectPath);
        // An empty comment is refused.
        QVERIFY(!recorder.SetPendingComment(QString()));
        // Snapping with no pending comment is expected to write nothing.
        recorder.SnapCommentToNextEvent();
        QVERIFY(recorder.SetPendingComment(QStringLiteral("the fourth")));
        // The comment is later read under index 4, one past the three events written.
        recorder.SnapCommentToNextEvent();
        // A comment still pending at Stop is dropped, not written.
        recorder.SetPendingComment(QStringLiteral("never snapped"));
        recorder.Stop();
        SessionManifest manifest;
        QVERIFY(ReadSessionManifest(paths.ManifestFile(), manifest));
        QCOMPARE(manifest.fixtures.size(), 1);
        // Expected to stay 0; the window was resized but never shown.
        QCOMPARE(manifest.windowWidth, 0);
        // Three events: two box toggles and the project save.
        QCOMPARE(Events(paths.EventsFile()).size(), 3);
        // State snapshots exist for index 0, at the start, and for index 3, after the third event;
        // the screenshot exists only for 3.
        QVERIFY(QFileInfo::exists(paths.StateSnapshotFile(0)));
        QVERIFY(QFileInfo::exists(paths.StateSnapshotFile(3)));
        QVERIFY(QFileInfo::exists(paths.ScreenshotFile(3)));
        QCOMPARE(ReadSessionComments(paths.CommentsFile(), 4), QStringLiteral("the fourth"));
        QVERIFY(!ReadBytes(paths.CommentsFile()).contains("never snapped"));

        // A second recording into the same folder (started in the same
        // second) must not empty the first one's log.
        QVERIFY(!recorder.Start(options, &error));
        // The first bundle's folder already has a recording, so Start fails and its events file
        // keeps its three lines.
        QCOMPARE(error, QStringLiteral("'%1' already holds a recording").arg(options.bundleRoot));
        QCOMPARE(Events(paths.EventsFile()).size(), 3);

        options.bundleRoot = dir + QStringLiteral("/project/session-2.kvsession");
        QVERIFY(recorder.Start(options, &error));
        QSignalSpy cancelled(&recorder, &SessionRecorder::recordingCancelled);
        // Cancel deletes only session-2; session-1's log is still there.
        recorder.Cancel();
        QCOMPARE(cancelled.count(), 1);
        QVERIFY(!QFileInfo::exists(options.bundleRoot));
        QVERIFY(QFileInfo::exists(paths.EventsFile()));
    }
};

KORVANE_TEST(RecordingTest)

#include "RecordingTest.moc"
