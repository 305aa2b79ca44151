/*
 * Checks how session events become JSON and come back. It covers which members each event type
 * writes, the exact compact line, which malformed members the reader drops, and how a JSON-lines
 * log is read. For logs it covers error messages that name the failing line, skipped blank lines,
 * and the marking of widget changes that a following action supersedes. It also checks per-event
 * comments read from a markdown file. Log tests go through ReadLog, which writes the given bytes
 * to one temporary file and reads them back with ReadSessionEvents.
 */
#include "sessions/SessionEvent.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "TestFiles.h"

#include <QJsonDocument>
#include <QtTest>

using namespace korvane;
using namespace korvane::test;

namespace {

SessionEvent Event(SessionEventType type, qint64 ts = 1000)
{
    SessionEvent event;
    event.type = type;
    event.ts = ts;
    return event;
}

QString Keys(const SessionEvent& event)
{
    // QJsonObject keeps its keys sorted, so the joined list is alphabetical whatever the
    // serialiser's insertion order; an action gives "name,ts,type".
    return SessionEventToJson(event).keys().join(QLatin1Char(','));
}

QList<SessionEvent> ReadLog(const QByteArray& content, bool* ok = nullptr, QString* error = nullptr,
                            QString* pathOut = nullptr)
{
    static QTemporaryDir temp;
    const QString path = MakeTempDir(temp) + QStringLiteral("/events.jsonl");
    WriteBytes(path, content);
    if (pathOut)
        *pathOut = path;
    QList<SessionEvent> events;
    // Events are returned even when reading fails; ok is written only when a pointer is given,
    // while error goes straight to ReadSessionEvents.
    const bool result = ReadSessionEvents(path, events, error);
    if (ok)
        *ok = result;
    return events;
}

} // namespace

class SessionEventTest : public QObject
{
    Q_OBJECT

private slots:
    void membersWrittenPerType_data()
    {
        QTest::addColumn<SessionEvent>("event");
        QTest::addColumn<QString>("keys");
        SessionEvent action = Event(SessionEventType::Action);
        action.name = QStringLiteral("file.save");
        action.objectName = QStringLiteral("ignored");
        QTest::newRow("action") << action << "name,ts,type";
        // A widget-set writes value even when it was never assigned; actionLineIsCompact shows it
        // comes out as JSON null.
        QTest::newRow("widget-set unset value") << Event(SessionEventType::WidgetSet) << "objectName,ts,type,value";
        QTest::newRow("project null value") << Event(SessionEventType::Project) << "name,ts,type";
        SessionEvent move = Event(SessionEventType::MouseMove);
        move.snap = 2;
        move.hasSnapEdge = true;
        move.hasWorldValid = true;
        // Without hasWorld the snap, snap edge and world-valid members are all left out, so only
        // the position remains.
        QTest::newRow("move without world") << move << "ts,type,x,y";
        SessionEvent release = Event(SessionEventType::KeyRelease);
        release.keyCode = Qt::Key_A;
        release.autoRepeat = true;
        QTest::newRow("key-release never autoRepeat") << release << "keyCode,ts,type";
        SessionEvent selection = Event(SessionEventType::SelectionChange);
        QTest::newRow("selection") << selection << "cloudId,index,ts,type";
    }
    void membersWrittenPerType()
    {
        QFETCH(SessionEvent, event);
        QFETCH(QString, keys);
        QCOMPARE(Keys(event), keys);
    }

    void actionLineIsCompact()
    {
        SessionEvent action = Event(SessionEventType::Action, 1700000000123);
        action.name = QStringLiteral("file.save");
        // Sorted keys, no spaces and no trailing newline; a timestamp beyond 32 bits stays an
        // integer rather than taking exponent form.
        QCOMPARE(SessionEventToJsonLine(action), QByteArray(R"({"name":"file.save","ts":1700000000123,"type":"action"})"));
        QCOMPARE(SessionEventToJson(Event(SessionEventType::WidgetSet)).value("value").type(), QJsonValue::Null);
        QCOMPARE(SessionEventTypeName(static_cast<SessionEventType>(99)), QStringLiteral("unknown"));
    }

    void pointerAndKeyEventsRoundTrip()
    {
        SessionEvent press = Event(SessionEventType::MousePress);
        press.x = 12;
        press.y = -4;
        press.button = QStringLiteral("left");
        press.hasWorld = true;
        press.world[0] = 1.5;
        press.world[1] = -2.25;
        press.world[2] = 0.1;
        press.hasWorldValid = true;
        press.worldValid = true;
        // With a world point and a snap edge present, the numeric snap 2 is written as the string
        // "cloud".
        press.snap = 2;
        press.hasSnapEdge = true;
        press.snapEdge = {QStringLiteral("cloud-7"), 3, 4, 0.125};
        press.target = {QStringLiteral("MainWindow"), QStringLiteral("<korvane::PointCloudGLWidget>")};
        press.modifiers = {QStringLiteral("shift"), QStringLiteral("ctrl")};
        QCOMPARE(SessionEventToJson(press).value("snap").toString(), QStringLiteral("cloud"));
        SessionEvent wheel = Event(SessionEventType::Wheel);
        wheel.deltaX = 15;
        wheel.deltaY = -120;
        SessionEvent key = Event(SessionEventType::KeyPress);
        key.keyCode = Qt::Key_Escape;
        key.autoRepeat = true;
        key.target = {QStringLiteral("MainWindow")};
        // Each event goes through the compact line and back, and the reader must rebuild an equal
        // event, arrays, snap edge, target path and modifier names included.
        for (const SessionEvent& event : {press, wheel, key}) {
            SessionEvent read;
            QVERIFY(SessionEventFromJson(QJsonDocument::fromJson(SessionEventToJsonLine(event)).object(), read));
            // These types carry no value; a missing one reads as undefined.
            QVERIFY(read.value.isUndefined());
            read.value = event.value;
            QCOMPARE(read, event);
        }
    }

    void readerTakesOnlyWellFormedMembers()
    {
        SessionEvent event;
        // The two-element world array and the numeric worldValid are rejected rather than padded
        // or coerced, and the fractional x is truncated toward zero: 3.7 reads as 3.
        QVERIFY(SessionEventFromJson(QJsonDocument::fromJson(
                                         R"({"type":"mouse-move","world":[1,2],"worldValid":1,"snap":"vertex","x":3.7})")
                                         .object(),
                                     event));
        QVERIFY(!event.hasWorld);
        QVERIFY(!event.hasWorldValid);
        QCOMPARE(event.snap, 2);
        QCOMPARE(event.x, 3);
        QCOMPARE(event.index, -1);
        // Names match regardless of case, "control" and "ctrl" both mean the control key, and
        // repeats fold into one flag set.
        QCOMPARE(ModifiersFromNames({"Shift", "control", "shift", "ctrl"}), Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(MouseButtonFromName(QStringLiteral("other")), Qt::NoButton);
        QCOMPARE(MouseButtonFromName(QStringLiteral("forward")), Qt::ForwardButton);
    }

    void logErrorsNameTheLine_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        QTest::newRow("array line") << QByteArray("{\"type\":\"action\",\"name\":\"a\"}\n\n[1]\n")
                                    << "Malformed JSON on line 3 of '%1'";
        QTest::newRow("capital type") << QByteArray("{\"type\":\"Action\"}\n") << "Unknown event type on line 1 of '%1'";
        QTest::newRow("no type") << QByteArray("\n{\"ts\":1}\n") << "Unknown event type on line 2 of '%1'";
        QTest::newRow("broken json") << QByteArray("{\"type\":") << "Malformed JSON on line 1 of '%1'";
    }
    void logErrorsNameTheLine()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        bool ok = true;
        QString message;
        QString path;
        ReadLog(content, &ok, &message, &path);
        QVERIFY(!ok);
        QCOMPARE(message, error.arg(path));
    }

    void logSkipsBlankLinesAndMissingFileFails()
    {
        // Blank and whitespace-only lines are skipped, so the two objects give exactly two events.
        bool ok = false;
        const QList<SessionEvent> events =
            ReadLog("\n{\"type\":\"action\",\"name\":\"a\",\"ts\":1}\n   \n{\"type\":\"key-press\",\"keyCode\":65}\n", &ok);
        QVERIFY(ok);
        QCOMPARE(events.size(), 2);
        QCOMPARE(events[1].keyCode, 65);
        QVERIFY(ReadLog("", &ok).isEmpty());
        QVERIFY(ok);
        QList<SessionEvent> none;
        QString error;
        QVERIFY(!ReadSessionEvents(QStringLiteral("/no/such/events.jsonl"), none, &error));
        // Only the prefix with the quoted path is fixed; whatever follows the colon is left open.
        QVERIFY(error.startsWith(QStringLiteral("Cannot read '/no/such/events.jsonl': ")));
    }

    void widgetChangesRightBeforeAnActionAreSuperseded_data()
    {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QList<bool>>("superseded");
        const auto widget = [](int ts) { return QByteArray(R"({"type":"widget-set","objectName":"w","ts":)") + QByteArray::number(ts) + "}\n"; };
        const auto action = [](int ts) { return QByteArray(R"({"type":"action","name":"a","ts":)") + QByteArray::number(ts) + "}\n"; };
        const QByteArray move = R"({"type":"mouse-move","ts":1005})" "\n";
        // Both widget changes lie within 5 ms of the action at 1006 (4 ms and 2 ms), so both are
        // marked; the action itself never is.
        QTest::newRow("both within 5 ms") << widget(1002) + widget(1004) + action(1006) << QList<bool>{true, true, false};
        // The gap is measured to the action, not to the neighbour: 1004 is 2 ms before it and
        // marked, while 1000 is 6 ms before and not, though only 4 ms before 1004.
        QTest::newRow("walk ends at 6 ms") << widget(1000) + widget(1004) + action(1006) << QList<bool>{false, true, false};
        QTest::newRow("after the action") << action(1006) + widget(1007) << QList<bool>{false, false};
        // Any other event in between stops the backward walk, even though 1004 is only 2 ms before
        // the action.
        QTest::newRow("mouse between") << widget(1004) + move + action(1006) << QList<bool>{false, false, false};
    }
    void widgetChangesRightBeforeAnActionAreSuperseded()
    {
        QFETCH(QByteArray, log);
        QFETCH(QList<bool>, superseded);
        bool ok = false;
        const QList<SessionEvent> events = ReadLog(log, &ok);
        QVERIFY(ok);
        QList<bool> marks;
        for (const SessionEvent& event : events)
            marks.append(event.supersededByAction);
        QCOMPARE(marks, superseded);
    }

    void commentsAreReadPerEvent()
    {
        QTemporaryDir temp;
        const QString path = MakeTempDir(temp) + QStringLiteral("/comments.md");
        QVERIFY(WriteBytes(path, "# Session comments\n\n## evt-0003\n\nfirst line\nsecond line\n\n"
                                 "## evt-0005\n\nkeep\n## not a heading of ours\nlost\n\n## evt-0003\n\nsecond block\n"));
        // Blank lines around a block are dropped and inner line breaks kept; the second evt-0003
        // block is not appended.
        QCOMPARE(ReadSessionComments(path, 3), QStringLiteral("first line\nsecond line"));
        // Any "##" line ends a block, so "lost" is not part of event 5's comment.
        QCOMPARE(ReadSessionComments(path, 5), QStringLiteral("keep"));
        // A number without a heading and a missing file both give an empty result rather than an
        // error.
        QCOMPARE(ReadSessionComments(path, 4), QString());
        QCOMPARE(ReadSessionComments(temp.path() + QStringLiteral("/none.md"), 3), QString());
    }
};

KORVANE_TEST(SessionEventTest)

#include "SessionEventTest.moc"
