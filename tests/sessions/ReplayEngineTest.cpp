/*
 * Tests the replay side of sessions: SessionAliasMap loading, ReplaySessionEvent dispatch of
 * action, widget, pointer, key and project events onto a FakeMainWindow, ResolveObjectPath, and
 * CompareAppVersions. Events are built with Make and replayed through the Replay wrapper, which
 * supplies empty aliases, fixtures and stereo off unless a test passes them. InputLog widgets
 * record what input reached them, and the fake window and viewport keep lists of the calls they
 * received. Each test checks both the success flag and, where one is given, the exact error text.
 */
#include "FakeMainWindow.h"
#include "TestFiles.h"
#include "sessions/FileSha256.h"
#include "sessions/ObjectPaths.h"
#include "sessions/ReplayEngine.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

using namespace korvane;
using namespace korvane::test;

namespace {

// Records the input events a widget receives.
class InputLog : public QWidget
{
public:
    using QWidget::QWidget;
    // Types of wheel, mouse press, key press and mouse move events, in the order they arrive.
    QList<QEvent::Type> types;
    // Delta and buttons of the last wheel event received.
    QPoint angleDelta;
    Qt::MouseButtons buttons;

protected:
    // Records the event and then passes it on to QWidget::event, so normal handling such as
    // context-menu requests still takes place.
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::Wheel) {
            angleDelta = static_cast<QWheelEvent*>(e)->angleDelta();
            buttons = static_cast<QWheelEvent*>(e)->buttons();
        }
        if (e->type() == QEvent::Wheel || e->type() == QEvent::MouseButtonPress || e->type() == QEvent::KeyPress
            || e->type() == QEvent::MouseMove)
            types << e->type();
        return QWidget::event(e);
    }
};

// Sets both name and objectName, so one helper serves action events, looked up by name, and widget
// events, looked up by object name.
SessionEvent Make(SessionEventType type, const QString& name = {})
{
    SessionEvent event;
    event.type = type;
    event.name = name;
    event.objectName = name;
    return event;
}

// Reorders the engine's arguments so the optional ones can default; error comes last in
// ReplaySessionEvent.
bool Replay(const SessionEvent& event, QObject* root, QString* error = nullptr, const SessionAliasMap& aliases = {},
            const QList<SessionFixture>& fixtures = {}, const QString& fixturesDir = {}, bool stereo = false)
{
    return ReplaySessionEvent(event, root, aliases, stereo, fixtures, fixturesDir, error);
}

} // namespace

class ReplayEngineTest : public QObject
{
    Q_OBJECT

private slots:
    void aliasMapFiles()
    {
        QTemporaryDir temp;
        const QString path = MakeTempDir(temp) + QStringLiteral("/session_alias_map.json");
        SessionAliasMap map;
        QString error;
        // With the third argument true a missing file is accepted; with false it is an error.
        QVERIFY(map.Load(path, &error, true));
        QVERIFY(!map.Load(path, &error, false));
        QCOMPARE(error, QStringLiteral("Alias map not found: %1").arg(path));
        QVERIFY(WriteBytes(path, "[1]"));
        QVERIFY(!map.Load(path, &error, false));
        // A top-level array is rejected, and the message carries the JSON parser's own text.
        QCOMPARE(error, QStringLiteral("'%1' is not JSON object (no error occurred)").arg(path));
        // "num" maps to a number and "widgets" is not an object.
        QVERIFY(WriteBytes(path, R"({"actions":{"old.save":"file.save","num":5},"widgets":3})"));
        QVERIFY(map.Load(path, &error, false));
        QCOMPARE(map.ResolveAction(QStringLiteral("old.save")), QStringLiteral("file.save"));
        // The non-string value resolves to an empty name, while an unknown name resolves to
        // itself.
        QCOMPARE(map.ResolveAction(QStringLiteral("num")), QString());
        QCOMPARE(map.ResolveAction(QStringLiteral("same")), QStringLiteral("same"));
        QVERIFY(map.widgets.isEmpty());
    }

    void actionsAndWidgets()
    {
        FakeMainWindow window;
        auto* save = new QAction(&window);
        save->setObjectName(QStringLiteral("file.save"));
        QSignalSpy triggered(save, &QAction::triggered);
        SessionAliasMap aliases;
        aliases.actions.insert(QStringLiteral("old.save"), QStringLiteral("file.save"));
        aliases.actions.insert(QStringLiteral("num"), QString());
        // old.save resolves through the alias to file.save, which fires once.
        QVERIFY(Replay(Make(SessionEventType::Action, QStringLiteral("old.save")), &window, nullptr, aliases));
        QCOMPARE(triggered.count(), 1);
        QString error;
        QVERIFY(!Replay(Make(SessionEventType::Action, QStringLiteral("num")), &window, &error, aliases));
        // An alias to the empty string gives a not-found error that shows the empty resolved name.
        QCOMPARE(error, QStringLiteral("Action 'num' (resolved '') not found"));
        // Expected to succeed on FakeMainWindow without any action created here.
        QVERIFY(Replay(Make(SessionEventType::Action, QStringLiteral("file.open-project")), &window));

        // One command in a menu, disabled, and on a tool bar under the same
        // name: the user's click went to the enabled one.
        auto* menu = new QObject(&window);
        auto* inMenu = new QAction(menu);
        inMenu->setObjectName(QStringLiteral("object.point"));
        inMenu->setEnabled(false);
        auto* onToolBar = new QAction(&window);
        onToolBar->setObjectName(QStringLiteral("object.point"));
        QSignalSpy toolBarTriggered(onToolBar, &QAction::triggered);
        QVERIFY(Replay(Make(SessionEventType::Action, QStringLiteral("object.point")), &window));
        QCOMPARE(toolBarTriggered.count(), 1);

        auto* box = new QCheckBox(&window);
        box->setObjectName(QStringLiteral("panel.box"));
        QSignalSpy toggled(box, &QCheckBox::toggled);
        SessionEvent set = Make(SessionEventType::WidgetSet, QStringLiteral("panel.box"));
        // Setting true checks the box and emits toggled exactly once.
        set.value = true;
        QVERIFY(Replay(set, &window));
        QVERIFY(box->isChecked());
        QCOMPARE(toggled.count(), 1);
        auto* label = new QLabel(&window);
        label->setObjectName(QStringLiteral("panel.label"));
        // A QLabel has no value to set, so the replay fails.
        QVERIFY(!Replay(Make(SessionEventType::WidgetSet, QStringLiteral("panel.label")), &window, &error));
        QCOMPARE(error, QStringLiteral("Widget 'panel.label' has unhandled type for setValue"));
        SessionEvent superseded = Make(SessionEventType::WidgetSet, QStringLiteral("nowhere"));
        // A superseded widget event passes even though no widget named "nowhere" exists; without
        // the flag it fails.
        superseded.supersededByAction = true;
        QVERIFY(Replay(superseded, &window));
        QVERIFY(!Replay(Make(SessionEventType::WidgetSet, QStringLiteral("nowhere")), &window, &error));
        QCOMPARE(error, QStringLiteral("Widget 'nowhere' (resolved 'nowhere') not found"));
        // Dialog events replay as success with no target.
        QVERIFY(Replay(Make(SessionEventType::Dialog), &window));
        // An unknown type value fails.
        QVERIFY(!Replay(Make(static_cast<SessionEventType>(42)), &window));
    }

    void objectPaths()
    {
        FakeMainWindow window;
        auto* first = new QWidget(&window);
        first->setObjectName(QStringLiteral("twin"));
        auto* second = new QWidget(&window);
        second->setObjectName(QStringLiteral("twin"));
        auto* leaf = new QLabel(second);
        leaf->setObjectName(QStringLiteral("leaf"));
        // A segment may give the class name in angle brackets, namespace included.
        QCOMPARE(ResolveObjectPath(&window, {"<korvane::test::FakeMainWindow>", "twin", "leaf"}), leaf);
        // The first "twin" has no children, so finding leaf requires trying the second twin too.
        QCOMPARE(ResolveObjectPath(&window, {"MainWindow", "twin", "<QLabel>"}), leaf);
        // A wrong first segment fails at once.
        QCOMPARE(ResolveObjectPath(&window, {"Other", "twin"}), nullptr);
        // An empty path resolves to the root itself.
        QCOMPARE(ResolveObjectPath(&window, {}), &window);
        QVERIFY(!MatchesPathSegment(nullptr, QStringLiteral("x")));
    }

    void foreignPathOverManyUnnamedSiblingsStaysFast()
    {
        // 60 unnamed siblings on each of 4 levels: an unremembered search
        // would try 60^4 branches.
        QObject root;
        root.setObjectName(QStringLiteral("root"));
        QList<QObject*> level{&root};
        // Depths 0 and 1 add 60 children to each parent, and depths 2 and 3 add one, giving 60,
        // 3600, 3600 and 3600 objects.
        for (int depth = 0; depth < 4; ++depth) {
            QList<QObject*> next;
            for (QObject* parent : level) {
                for (int i = 0; i < (depth < 2 ? 60 : 1); ++i)
                    next << new QObject(parent);
            }
            level = next;
        }
        QElapsedTimer timer;
        timer.start();
        // The final segment "missing" matches nothing, so every branch fails and the test checks
        // the search ends within two seconds.
        QCOMPARE(ResolveObjectPath(&root, {"root", "<QObject>", "<QObject>", "<QObject>", "<QObject>", "missing"}), nullptr);
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    }

    void pointerEvents()
    {
        FakeMainWindow window;
        auto* holder = new QWidget(&window);
        holder->setObjectName(QStringLiteral("holder"));
        holder->setContextMenuPolicy(Qt::CustomContextMenu);
        auto* area = new InputLog(holder);
        area->setObjectName(QStringLiteral("area"));
        QSignalSpy menuRequests(holder, &QWidget::customContextMenuRequested);

        SessionEvent wheel = Make(SessionEventType::Wheel);
        wheel.target = {"MainWindow", "holder", "area"};
        wheel.deltaY = 120;
        QVERIFY(Replay(wheel, &window));
        // deltaY 120 arrives as a vertical angle delta of 120 with no buttons held.
        QCOMPARE(area->angleDelta, QPoint(0, 120));
        QCOMPARE(area->buttons, Qt::NoButton);

        SessionEvent right = Make(SessionEventType::MousePress);
        right.target = wheel.target;
        right.button = QStringLiteral("right");
        right.x = 7;
        right.y = 9;
        QVERIFY(Replay(right, &window));
        // The holder uses a custom context-menu policy, so the right press on area yields one
        // request at the recorded (7, 9).
        QCOMPARE(menuRequests.count(), 1);
        QCOMPARE(menuRequests.at(0).at(0).toPoint(), QPoint(7, 9));

        SessionEvent passedOver = right;
        passedOver.target = {"MainWindow"};
        // A target of only the root, and a path through session-recorder-dock, both report
        // success; area still has only its two logged events, the wheel and the right press.
        QVERIFY(Replay(passedOver, &window));
        passedOver.target = {"MainWindow", "session-recorder-dock", "nothing"};
        QVERIFY(Replay(passedOver, &window));
        QCOMPARE(area->types.size(), 2);

        QString error;
        SessionEvent lost = right;
        lost.target = {"MainWindow", "gone", "area"};
        QVERIFY(!Replay(lost, &window, &error));
        // An unresolved middle segment fails, and the message joins the path with " / ".
        QCOMPARE(error, QStringLiteral("Mouse event target path 'MainWindow / gone / area' did not resolve"));

        SessionEvent key = Make(SessionEventType::KeyPress);
        key.keyCode = Qt::Key_Escape;
        key.target = {"MainWindow", "gone"};
        // A parentless InputLog named MainWindow acts as the root; unique_ptr owns it because it
        // has no parent.
        auto* windowLog = new InputLog;
        windowLog->setObjectName(QStringLiteral("MainWindow"));
        const std::unique_ptr<InputLog> owner(windowLog);
        // The key's target path does not resolve, yet the key press still arrives at the root.
        QVERIFY(Replay(key, windowLog));
        QCOMPARE(windowLog->types, QList<QEvent::Type>{QEvent::KeyPress});
    }

    void cursorRestoreOnTheViewport()
    {
        FakeMainWindow window;
        auto* viewport = new FakeViewport;
        viewport->setParent(&window);
        viewport->setObjectName(QStringLiteral("viewport"));
        SessionEvent press = Make(SessionEventType::MousePress);
        press.target = {"MainWindow", "viewport"};
        press.button = QStringLiteral("left");
        press.hasWorld = true;
        press.world[2] = 12.5;
        // With stereo on, world[2] goes to the viewport's stereo depth.
        QVERIFY(Replay(press, &window, nullptr, {}, {}, {}, true));
        QCOMPARE(viewport->stereoZ, QList<double>{12.5});
        QVERIFY(viewport->restored.isEmpty()); // no worldValid and no valid cursor
        viewport->cursorValid = true;
        // Once the viewport reports a valid cursor, a press restores it with valid true.
        QVERIFY(Replay(press, &window));
        QCOMPARE(viewport->restored.size(), 1);
        QVERIFY(viewport->restored.at(0).value("valid").toBool());
        press.hasWorldValid = true;
        press.worldValid = false;
        // An explicit worldValid of false is passed on as valid false.
        QVERIFY(Replay(press, &window));
        QCOMPARE(viewport->restored.size(), 2);
        QVERIFY(!viewport->restored.at(1).value("valid").toBool());
        SessionEvent move = press;
        move.type = SessionEventType::MouseMove;
        // Move events do not restore the cursor; the count stays at 2.
        QVERIFY(Replay(move, &window));
        QCOMPARE(viewport->restored.size(), 2);
    }

    void projectEvents()
    {
        QTemporaryDir temp;
        const QString dir = MakeTempDir(temp);
        QVERIFY(QDir(dir).mkpath(QStringLiteral("fixtures")));
        const QString moved = dir + QStringLiteral("/fixtures/cloud.las");
        QVERIFY(WriteBytes(moved, "points"));
        const QString recordedPath = QStringLiteral("C:\\data\\cloud.las");
        // The fixture keeps its recorded Windows path, the hash of the copy and a size of 6, the
        // length of "points".
        const QList<SessionFixture> fixtures{{recordedPath, FileSha256(moved), 6}};
        FakeMainWindow window;
        QString error;
        SessionEvent opened = Make(SessionEventType::Project, QStringLiteral("opened:/nowhere/p.kvp"));
        // A project path with no registered fixture fails.
        QVERIFY(!Replay(opened, &window, &error, {}, fixtures, dir + "/fixtures"));
        QCOMPARE(error, QStringLiteral("No registered fixture for project event: /nowhere/p.kvp"));
        SessionEvent added = Make(SessionEventType::Project, QStringLiteral("cloud-added:") + recordedPath);
        // The recorded path is expected to be found in fixturesDir by file name; with no folder it
        // fails as not found.
        QVERIFY(Replay(added, &window, &error, {}, fixtures, dir + "/fixtures"));
        QVERIFY(!Replay(added, &window, &error, {}, fixtures, {}));
        QCOMPARE(error, QStringLiteral("Fixture not found: ") + recordedPath);
        QList<SessionFixture> changed = fixtures;
        changed[0].sha256 = QStringLiteral("00");
        QVERIFY(!Replay(added, &window, &error, {}, changed, dir + "/fixtures"));
        // A changed hash fails, and the message names both the recorded and the observed value.
        QCOMPARE(error, QStringLiteral("Fixture hash mismatch: '%1' (recorded 00, observed %2)").arg(recordedPath, fixtures[0].sha256));
        SessionEvent fence = Make(SessionEventType::Project, QStringLiteral("fence-renamed:f1"));
        fence.value = QStringLiteral("North");
        QVERIFY(Replay(fence, &window));
        for (const char* name : {"saved:", "file-removed:x", "navigate-to-cloud:c", "reset-camera-to-cloud:c", "closed:", "mode:edit"})
            QVERIFY(Replay(Make(SessionEventType::Project, QString::fromLatin1(name)), &window));
        // "closed:" and "mode:edit" succeed but add no call, so six calls remain.
        QCOMPARE(window.calls, (QStringList{"add " + moved, "fence f1 North", "save", "remove x", "navigate c", "reset c"}));
    }

    void appVersions_data()
    {
        QTest::addColumn<QString>("recorded");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("skew");
        QTest::newRow("forward") << "5.50.0" << "5.60.0" << "Forward";
        QTest::newRow("backward") << "5.60.1" << "5.60.0" << "Backward";
        // Missing components count as 0, so "5.60" equals "5.60.0".
        QTest::newRow("short equal") << "5.60" << "5.60.0" << "Equal";
        // An empty recorded version cannot be parsed.
        QTest::newRow("empty") << "" << "5.60.0" << "Unparseable";
        // A word counts as 0 and so equals "0".
        QTest::newRow("words count as 0") << "abc" << "0" << "Equal";
    }
    void appVersions()
    {
        QFETCH(QString, recorded);
        QFETCH(QString, current);
        QFETCH(QString, skew);
        // "Forward" means the recorded version is older than the current one, "Backward" newer.
        QCOMPARE(CompareAppVersions(recorded, current), skew);
    }
};

KORVANE_TEST(ReplayEngineTest)

#include "ReplayEngineTest.moc"
