#include "ViewportFixture.h"
#include "core/logging/LogStream.h"
#include "support/TestRegistry.h"

#include <QMouseEvent>
#include <QPointingDevice>
#include <QtTest>

#include <limits>
#include <memory>

using namespace korvane;
using namespace korvane::test;

namespace {

// Records the moves the window delivers to itself while a raw delta is
// handled; moves the X server reports later (after a cursor warp) arrive
// only once events are processed.
class RecordingWindow : public PointCloudGLWidget
{
public:
    struct Move {
        QPointF position;
        Qt::MouseButtons buttons;
        const QInputDevice* device;
    };
    std::vector<Move> moves;

protected:
    void mouseMoveEvent(QMouseEvent* event) override
    {
        moves.push_back({event->position(), event->buttons(), event->device()});
        PointCloudGLWidget::mouseMoveEvent(event);
    }
};

constexpr int kWidth = 200;
constexpr int kHeight = 150;

} // namespace

// The virtual stereo cursor: which raw deltas move it, how far, and what
// happens to the system cursor on the way.
class ViewportRawInputTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RecordingWindow> m_Window;

    // Stereo entered with the system cursor at (x, y) of the window, raw
    // input on and a primary mouse assigned.
    void EnterStereoAt(int x, int y)
    {
        QCursor::setPos(m_Window->screen(), m_Window->mapToGlobal(QPoint(x, y)));
        m_Window->SetStereoMode(1);
        QCoreApplication::processEvents();
        m_Window->moves.clear();
    }

private slots:
    void init()
    {
        UseProgramSurfaceFormat();
        m_Window = std::make_unique<RecordingWindow>();
        m_Window->resize(kWidth, kHeight);
        m_Window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_Window.get()));
        m_Window->SetPrimaryMouseAssigned(true);
        m_Window->SetPrimaryMouseRawInput(true);
        m_Window->SetPrimaryMouseSensitivity(1.0);
    }

    void cleanup() { m_Window.reset(); }

    void primaryMouseCountsMoveTheVirtualCursor()
    {
        EnterStereoAt(50, 40);
        QVERIFY(m_Window->IsVirtualCursorActive());
        QCOMPARE(m_Window->VirtualCursorPosition(), QPointF(50, 40));
        QVERIFY(!m_Window->IsRawCursorInUse());

        m_Window->SetPrimaryMouseSensitivity(2.5);
        m_Window->OnPrimaryMouseDelta(4, -2);
        QCOMPARE(m_Window->VirtualCursorPosition(), QPointF(60, 35));
        QVERIFY(m_Window->IsRawCursorInUse());
        // One synthesized move without buttons, from the primary pointer.
        QCOMPARE(m_Window->moves.size(), size_t(1));
        QCOMPARE(m_Window->moves[0].position, QPointF(60, 35));
        QCOMPARE(m_Window->moves[0].buttons, Qt::MouseButtons(Qt::NoButton));
        QCOMPARE(m_Window->moves[0].device, QPointingDevice::primaryPointingDevice());
        // The system cursor followed.
        QCOMPARE(m_Window->mapFromGlobal(QCursor::pos(m_Window->screen())), QPoint(60, 35));

        // Fractions of a pixel add up instead of being lost to the warp.
        m_Window->SetPrimaryMouseSensitivity(0.4);
        m_Window->OnPrimaryMouseDelta(1, 0);
        m_Window->OnPrimaryMouseDelta(1, 0);
        m_Window->OnPrimaryMouseDelta(1, 0);
        QCOMPARE(m_Window->VirtualCursorPosition().x(), 61.2);
    }

    void theCursorStaysOnTheViewport()
    {
        EnterStereoAt(100, 70);
        m_Window->OnPrimaryMouseDelta(100000, 100000);
        QCOMPARE(m_Window->VirtualCursorPosition(), QPointF(kWidth - 1, kHeight - 1));
        QCOMPARE(m_Window->moves.back().position, QPointF(kWidth - 1, kHeight - 1));
        // Counts past the edge were not stored up: the way back is immediate.
        m_Window->OnPrimaryMouseDelta(-10, -10);
        QCOMPARE(m_Window->VirtualCursorPosition(), QPointF(kWidth - 11, kHeight - 11));
        m_Window->OnPrimaryMouseDelta(-100000, -100000);
        QCOMPARE(m_Window->VirtualCursorPosition(), QPointF(0, 0));
    }

    // Once raw deltas drive the stereo cursor, the pointer's own moves are
    // ignored; before that they still reach the cursor.
    void ordinaryMovesYieldToTheRawCursor()
    {
        EnterStereoAt(50, 40);
        QSignalSpy moved(m_Window.get(), &PointCloudGLWidget::MouseMovedInWidget);
        const auto ordinaryMove = [this](QPoint at) {
            QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(m_Window->mapToGlobal(at)), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(m_Window.get(), &move);
        };
        ordinaryMove(QPoint(70, 70));
        QCOMPARE(moved.count(), 1);

        m_Window->OnPrimaryMouseDelta(3, 0);
        moved.clear();
        ordinaryMove(QPoint(10, 10));
        QCOMPARE(moved.count(), 0);
        // The window's own move for the next raw delta still goes through.
        m_Window->OnPrimaryMouseDelta(1, 0);
        QCOMPARE(moved.count(), 1);
    }

    // With a valid 3D cursor the trackball carries the stereo height to it
    // and keeps its x and y; no move is synthesized.
    void trackballHeightMovesAValidCursor()
    {
        m_Window->EnterEditingMode();
        EnterStereoAt(60, 50);
        m_Window->SetCursorFromReplay({{"x", 5.0}, {"y", 6.0}, {"z", 1.0}, {"valid", true}});
        QVERIFY(m_Window->IsCursor3DValid());
        QSignalSpy coordinates(m_Window.get(), &PointCloudGLWidget::MouseWorldCoordinates);
        m_Window->GetStereoCursorZ().OnSnapHit(42.5);
        m_Window->moves.clear();

        m_Window->OnTrackballStereoDelta();
        QCOMPARE(coordinates.count(), 1);
        QCOMPARE(coordinates[0], (QVariantList{5.0, 6.0, 42.5, QStringLiteral("stereo")}));
        QCOMPARE(m_Window->Cursor().position.z, 42.5);
        QVERIFY(m_Window->moves.empty());
        QVERIFY(m_Window->IsRawCursorInUse());
    }

    void deltasActOnlyInStereoWithAnAssignedRawMouse_data()
    {
        QTest::addColumn<int>("stereoMode");
        QTest::addColumn<bool>("rawInput");
        QTest::addColumn<bool>("assigned");
        QTest::addColumn<bool>("dragging");
        QTest::newRow("mono") << 0 << true << true << false;
        QTest::newRow("raw input off") << 1 << false << true << false;
        QTest::newRow("no primary mouse") << 1 << true << false << false;
        QTest::newRow("during a drag") << 1 << true << true << true;
    }

    void deltasActOnlyInStereoWithAnAssignedRawMouse()
    {
        QFETCH(int, stereoMode);
        QFETCH(bool, rawInput);
        QFETCH(bool, assigned);
        QFETCH(bool, dragging);
        EnterStereoAt(30, 30);
        m_Window->SetStereoMode(stereoMode);
        m_Window->SetPrimaryMouseRawInput(rawInput);
        m_Window->SetPrimaryMouseAssigned(assigned);
        if (dragging)
            QTest::mousePress(m_Window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
        m_Window->moves.clear();
        const QPointF before = m_Window->VirtualCursorPosition();

        m_Window->OnPrimaryMouseDelta(5, 5);
        m_Window->OnTrackballStereoDelta();
        QCOMPARE(m_Window->VirtualCursorPosition(), before);
        QVERIFY(m_Window->moves.empty());
        QVERIFY(!m_Window->IsRawCursorInUse());
        if (dragging)
            QTest::mouseRelease(m_Window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    }

    void trackballMotionWithoutAValidCursorReevaluatesItWhereItStands()
    {
        m_Window->EnterEditingMode();
        EnterStereoAt(80, 20);
        m_Window->SetCursorFromReplay({{"valid", false}});
        QVERIFY(!m_Window->IsCursor3DValid());
        m_Window->moves.clear();
        m_Window->OnTrackballStereoDelta();
        QCOMPARE(m_Window->moves.size(), size_t(1));
        QCOMPARE(m_Window->moves[0].position, QPointF(80, 20));
        QCOMPARE(m_Window->VirtualCursorPosition(), QPointF(80, 20));
        QVERIFY(m_Window->IsRawCursorInUse());
    }

    void sensitivityMustBeAPositiveNumber_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("stored");
        QTest::newRow("half") << 0.5 << 0.5;
        QTest::newRow("zero") << 0.0 << 1.0;
        QTest::newRow("negative") << -2.0 << 1.0;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 1.0;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 1.0;
    }

    void sensitivityMustBeAPositiveNumber()
    {
        QFETCH(double, value);
        QFETCH(double, stored);
        m_Window->SetPrimaryMouseSensitivity(value);
        QCOMPARE(m_Window->PrimaryMouseSensitivity(), stored);
    }

    void stereoHidesTheSystemCursor()
    {
        m_Window->setCursor(Qt::CrossCursor);
        EnterStereoAt(10, 10);
        QCOMPARE(m_Window->cursor().shape(), Qt::BlankCursor);
        // Between two stereo modes nothing changes.
        m_Window->SetStereoMode(5);
        QCOMPARE(m_Window->cursor().shape(), Qt::BlankCursor);
        QVERIFY(m_Window->IsVirtualCursorActive());
        // Turning the option off shows it at once, on hides it again.
        m_Window->SetHideOsCursorInStereo(false);
        QCOMPARE(m_Window->cursor().shape(), Qt::CrossCursor);
        m_Window->SetHideOsCursorInStereo(true);
        QCOMPARE(m_Window->cursor().shape(), Qt::BlankCursor);
        m_Window->SetStereoMode(0);
        QCOMPARE(m_Window->cursor().shape(), Qt::CrossCursor);
        QVERIFY(!m_Window->IsVirtualCursorActive());

        // With the option off, stereo leaves the cursor alone; in mono the
        // option is only stored.
        m_Window->SetHideOsCursorInStereo(false);
        m_Window->SetStereoMode(3);
        QCOMPARE(m_Window->cursor().shape(), Qt::CrossCursor);
        m_Window->SetStereoMode(0);
        m_Window->SetHideOsCursorInStereo(true);
        QCOMPARE(m_Window->cursor().shape(), Qt::CrossCursor);
    }

    void enteringStereoStartsAFreshCursor()
    {
        m_Window->GetStereoCursorZ().OnSnapHit(12.5);
        m_Window->MarkTrackballMotion();
        QVERIFY(m_Window->LastTrackballMotionMs() > 0);
        EnterStereoAt(5, 5);
        QCOMPARE(m_Window->GetStereoCursorZ().Z(), 0.0);
        QCOMPARE(m_Window->LastTrackballMotionMs(), qint64(0));
        m_Window->OnPrimaryMouseDelta(1, 1);
        QVERIFY(m_Window->IsRawCursorInUse());
        m_Window->MarkTrackballMotion();

        // Leaving keeps the height for a later return and forgets the rest.
        m_Window->GetStereoCursorZ().OnSnapHit(3.0);
        m_Window->SetStereoMode(0);
        QCOMPARE(m_Window->GetStereoCursorZ().Z(), 3.0);
        QVERIFY(!m_Window->IsRawCursorInUse());
        QCOMPARE(m_Window->LastTrackballMotionMs(), qint64(0));
        // A system cursor outside the window enters clamped to its edge.
        QCursor::setPos(m_Window->screen(), m_Window->mapToGlobal(QPoint(-50, kHeight + 50)));
        m_Window->SetStereoMode(4);
        QCOMPARE(m_Window->VirtualCursorPosition(), QPointF(0, kHeight - 1));
    }

    // A drag in stereo moves the view under the 3D cursor; the release puts
    // the pointer (and the virtual cursor) where the cursor now shows. A
    // click does not move it.
    void releaseAfterADragWarpsToTheCursor()
    {
        m_Window->EnterEditingMode();
        LookDown(m_Window->GetCamera(), {5.0, 6.0, 1.0}, 30.0);
        EnterStereoAt(100, 75);
        m_Window->OnPrimaryMouseDelta(1, 0); // the raw cursor is in use: drags must still work
        m_Window->SetCursorFromReplay({{"x", 5.0}, {"y", 6.0}, {"z", 1.0}, {"valid", true}});
        QVERIFY(m_Window->IsCursor3DValid());

        const QPoint clickAt(60, 60);
        QCursor::setPos(m_Window->screen(), m_Window->mapToGlobal(clickAt));
        QTest::mouseClick(m_Window.get(), Qt::MiddleButton, Qt::NoModifier, clickAt);
        QCOMPARE(QCursor::pos(m_Window->screen()), m_Window->mapToGlobal(clickAt));

        const Vec3d focalBefore = m_Window->GetCamera().FocalPoint();
        QTest::mousePress(m_Window.get(), Qt::MiddleButton, Qt::NoModifier, QPoint(100, 75));
        QTest::mouseMove(m_Window.get(), QPoint(140, 75));
        QTest::mouseRelease(m_Window.get(), Qt::MiddleButton, Qt::NoModifier, QPoint(140, 75));
        QVERIFY(!(m_Window->GetCamera().FocalPoint() == focalBefore));
        QPointF projected;
        QVERIFY(m_Window->ProjectToWidget({5.0, 6.0, 1.0}, projected));
        const QPoint expected(int(std::lround(projected.x())), int(std::lround(projected.y())));
        QVERIFY(std::abs(expected.x() - 100) > 10); // the view did move
        QCOMPARE(QCursor::pos(m_Window->screen()), m_Window->mapToGlobal(expected));
        QCOMPARE(m_Window->VirtualCursorPosition(), QPointF(expected));
    }

    // Right after trackball motion a move keeps the cursor's x and y and
    // takes the stereo height; later moves follow the pointer again.
    void recentTrackballMotionHoldsTheCursorInPlace()
    {
        m_Window->EnterEditingMode();
        LookDown(m_Window->GetCamera(), {5.0, 6.0, 1.0}, 30.0);
        EnterStereoAt(100, 75);
        m_Window->GetStereoCursorZ().OnSnapHit(1.0);
        const auto ordinaryMove = [this](QPoint at) {
            QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(m_Window->mapToGlobal(at)), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(m_Window.get(), &move);
        };
        // The window may outlive this frame until cleanup: it shares the clock.
        const auto clock = std::make_shared<qint64>(1'000'000);
        qint64& now = *clock;
        m_Window->SetMillisecondClock([clock] { return *clock; });
        ordinaryMove(QPoint(100, 75));
        QVERIFY(m_Window->IsCursor3DValid());
        const Vec3d held = m_Window->Cursor().position;

        m_Window->MarkTrackballMotion();
        now += 99;
        ordinaryMove(QPoint(150, 40));
        QCOMPARE(m_Window->Cursor().position.x, held.x);
        QCOMPARE(m_Window->Cursor().position.y, held.y);

        now += 1;
        ordinaryMove(QPoint(150, 40));
        QVERIFY(m_Window->Cursor().position.x > held.x + 1.0);
        QCOMPARE(m_Window->Cursor().position.z, 1.0);
    }

    // "[MOUSE]" lines: at most one per 250 ms, unless the cursor shape
    // changes; only while debug recording is on.
    void mouseTraceIsThrottled()
    {
        static QStringList lines;
        lines.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            if (text.startsWith("[MOUSE]"))
                lines << text;
        });
        const auto move = [this](QPoint at) {
            QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(m_Window->mapToGlobal(at)), Qt::NoButton,
                              Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(m_Window.get(), &event);
        };
        // The window may outlive this frame until cleanup: it shares the clock.
        const auto clock = std::make_shared<qint64>(1'000'000);
        qint64& now = *clock;
        m_Window->SetMillisecondClock([clock] { return *clock; });
        move(QPoint(10, 10)); // recording off: nothing
        logging::SetDebugRecordingEnabled(true);
        move(QPoint(12, 10));
        now += 249;
        move(QPoint(14, 10));
        m_Window->setCursor(Qt::PointingHandCursor);
        move(QPoint(16, 10));
        now += 250;
        move(QPoint(18, 11));
        logging::SetDebugRecordingEnabled(false);
        qInstallMessageHandler(previous);

        QCOMPARE(lines.size(), 3);
        const QRegularExpression format("^\\[MOUSE\\] pos=\\(12,10\\) mode=(View|Edit) focus=(yes|no) btn=None "
                                        "shape=\\d+ cur3D=\\(valid=[TF] visible=[TF]\\) "
                                        "world=\\(-?\\d+\\.\\d{3},-?\\d+\\.\\d{3},-?\\d+\\.\\d{3}\\) "
                                        "\\[shape-change\\]$");
        QVERIFY2(format.match(lines[0]).hasMatch(), qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith("[MOUSE] pos=(16,10)") && lines[1].endsWith("[shape-change]"),
                 qPrintable(lines[1]));
        QVERIFY2(lines[2].startsWith("[MOUSE] pos=(18,11)") && lines[2].endsWith("[heartbeat]"),
                 qPrintable(lines[2]));
    }
};

KORVANE_TEST(ViewportRawInputTest)
#include "ViewportRawInputTest.moc"
