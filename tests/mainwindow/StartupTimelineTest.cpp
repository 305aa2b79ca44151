/*
 * Checks the start-up timeline the window records. It verifies the nine phase names in order,
 * phase times that sum to no more than the constructor's time, a first frame timed after the
 * constructor, and a first-frame time that later frames leave unchanged.
 */
#include "WindowFixture.h"

#include "mainwindow/startup/StartupTimeline.h"
#include "resources/IconRegistry.h"
#include "support/TestRegistry.h"

#include <QtTest>

using namespace korvane;
using namespace korvane::test;

// The start-up figures a slow start is traced with.
class StartupTimelineTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once for the whole test case, before any MakeWindow.
    void initTestCase() { IconRegistry::Init(); }

    void theWindowTimesItsPhasesAndFirstFrame()
    {
        const auto window = MakeWindow();
        const StartupTimeline& startup = window->Startup();
        QStringList names;
        qint64 sum = 0;
        for (const StartupTimeline::Phase& phase : startup.Phases()) {
            names << phase.name;
            QVERIFY(phase.nanoseconds >= 0);
            sum += phase.nanoseconds;
        }
        QCOMPARE(names, QStringList({"topic classes", "language", "docks", "menus", "viewport", "status bar",
                                     "tool bars", "wiring", "final state"}));
        // The phases lie within the constructor, so their sum cannot exceed its total.
        QVERIFY(startup.ConstructorNanoseconds() >= sum);
        // Retried for up to 20 seconds, because the first frame is timed only after construction
        // ends.
        QTRY_VERIFY_WITH_TIMEOUT(startup.FirstFrameNanoseconds() > startup.ConstructorNanoseconds(), 20000);
        QVERIFY(startup.PhasesText().startsWith(QStringLiteral("topic classes ")));
    }

    void laterFramesLeaveTheFirstFrameAlone()
    {
        StartupTimeline timeline;
        timeline.Mark(QStringLiteral("a"));
        timeline.ConstructorDone();
        // -1 means no first frame has been seen yet.
        QCOMPARE(timeline.FirstFrameNanoseconds(), qint64(-1));
        timeline.FirstFrame();
        const qint64 first = timeline.FirstFrameNanoseconds();
        QVERIFY(first >= timeline.ConstructorNanoseconds());
        timeline.FirstFrame();
        QCOMPARE(timeline.FirstFrameNanoseconds(), first);
        // One phase named "a", printed as its name, a space, milliseconds with one decimal, and
        // "ms".
        QVERIFY(QRegularExpression(QStringLiteral("^a \\d+\\.\\d ms$")).match(timeline.PhasesText()).hasMatch());
    }
};

KORVANE_TEST(StartupTimelineTest)

#include "StartupTimelineTest.moc"
