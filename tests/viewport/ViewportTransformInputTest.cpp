#include "support/TestRegistry.h"
#include "viewport/PointCloudGLWidget.h"

#include <QtTest>

using namespace korvane;

namespace {

void Wheel(PointCloudGLWidget& window, int angle)
{
    QWheelEvent wheel(QPointF(200, 150), QPointF(200, 150), {}, QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&window, &wheel);
}

void Drag(PointCloudGLWidget& window, Qt::MouseButton button, QPoint from, QPoint to)
{
    QTest::mousePress(&window, button, {}, from);
    QTest::mouseMove(&window, (from + to) / 2);
    QTest::mouseMove(&window, to);
    QTest::mouseRelease(&window, button, {}, to);
}

void Key(PointCloudGLWidget& window, int key, bool autoRepeat)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
    QCoreApplication::sendEvent(&window, &press);
}

} // namespace

// The wheel-scale and rotate-drag modes that a pending Scale or Rotate of a
// record sets: the viewport reports wheel, drags, pivot clicks and Enter
// instead of moving the camera.
class ViewportTransformInputTest : public QObject
{
    Q_OBJECT

private slots:
    void wheelScaleModeReportsNotches()
    {
        PointCloudGLWidget window;
        window.resize(400, 300);
        QSignalSpy wheel(&window, &PointCloudGLWidget::TransformWheel);
        QSignalSpy camera(&window, &PointCloudGLWidget::CameraChanged);
        const double distance = window.GetCamera().GetDistance();

        window.SetWheelScaleMode(true);
        Wheel(window, 240);
        Wheel(window, -60); // half a notch on a fine wheel
        QCOMPARE(wheel.count(), 2);
        QCOMPARE(wheel[0][0].toDouble(), 2.0);
        QCOMPARE(wheel[1][0].toDouble(), -0.5);
        QCOMPARE(camera.count(), 0);
        QCOMPARE(window.GetCamera().GetDistance(), distance);
        // A left drag still turns the camera: only the wheel is taken.
        Drag(window, Qt::LeftButton, QPoint(100, 100), QPoint(180, 100));
        QVERIFY(camera.count() > 0);

        window.SetWheelScaleMode(false);
        Wheel(window, 120);
        QCOMPARE(wheel.count(), 2);
        QVERIFY(window.GetCamera().GetDistance() < distance);
    }

    void rotateDragModeTakesLeftDragsAndClicks()
    {
        PointCloudGLWidget window;
        window.resize(400, 300);
        QSignalSpy dragged(&window, &PointCloudGLWidget::TransformRotateDragged);
        QSignalSpy finished(&window, &PointCloudGLWidget::TransformRotateFinished);
        QSignalSpy pivot(&window, &PointCloudGLWidget::TransformRotatePivotClicked);
        QSignalSpy clicked(&window, &PointCloudGLWidget::LeftClickedInViewport);
        QSignalSpy camera(&window, &PointCloudGLWidget::CameraChanged);
        window.SetRotateDragMode(true);

        // The turn runs from the press, once the pointer leaves the click
        // distance.
        Drag(window, Qt::LeftButton, QPoint(100, 100), QPoint(160, 120));
        QCOMPARE(dragged.count(), 3);
        QCOMPARE(dragged.first()[0].toPoint(), QPoint(100, 100));
        QCOMPARE(dragged.last()[0].toPoint(), QPoint(160, 120));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(pivot.count(), 0);
        QCOMPARE(camera.count(), 0);

        // Press and release 4 pixels apart (x and y added) make a click:
        // the pivot, not a viewport click.
        QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(50, 50));
        QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(52, 52));
        QCOMPARE(pivot.count(), 1);
        QCOMPARE(clicked.count(), 0);
        // 5 pixels apart, or held too long, is the end of a drag.
        QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(50, 50));
        QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(53, 52));
        QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(50, 50));
        QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(50, 50), 300);
        QCOMPARE(pivot.count(), 1);
        QCOMPARE(finished.count(), 3);

        // The other buttons keep moving the camera and leave the rotation be.
        const int drags = dragged.count();
        Drag(window, Qt::MiddleButton, QPoint(100, 100), QPoint(160, 100));
        Drag(window, Qt::RightButton, QPoint(100, 100), QPoint(100, 160));
        QCOMPARE(dragged.count(), drags);
        QCOMPARE(finished.count(), 3);
        QVERIFY(camera.count() >= 2);

        // A double click leaves no flag behind that would eat the next
        // click once the mode is off.
        QTest::mouseDClick(&window, Qt::LeftButton, {}, QPoint(70, 70));
        window.SetRotateDragMode(false);
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(70, 70));
        QCOMPARE(clicked.count(), 1);
        const int camerasBefore = camera.count();
        Drag(window, Qt::LeftButton, QPoint(100, 100), QPoint(180, 100));
        QCOMPARE(dragged.count(), drags);
        QVERIFY(camera.count() > camerasBefore);
    }

    void enterCommitsWhileAModeIsOn()
    {
        PointCloudGLWidget window;
        window.resize(400, 300);
        QSignalSpy commit(&window, &PointCloudGLWidget::TransformCommitRequested);
        Key(window, Qt::Key_Return, false);
        QCOMPARE(commit.count(), 0);
        window.SetWheelScaleMode(true);
        Key(window, Qt::Key_Return, false);
        Key(window, Qt::Key_Return, true); // auto-repeat
        QCOMPARE(commit.count(), 1);
        window.SetWheelScaleMode(false);
        window.SetRotateDragMode(true);
        Key(window, Qt::Key_Enter, false);
        QCOMPARE(commit.count(), 2);
        window.SetRotateDragMode(false);
        Key(window, Qt::Key_Enter, false);
        QCOMPARE(commit.count(), 2);
    }
};

KORVANE_TEST(ViewportTransformInputTest)

#include "ViewportTransformInputTest.moc"
