#include "support/TestRegistry.h"
#include "viewport/PointCloudGLWidget.h"

#include <QtTest>

using namespace korvane;

// Camera drags in the viewport: a press that stays within the click distance
// is a click and moves nothing, and the view reports a change only when the
// camera changed (what was picked in the old view is dropped on that news).
class ViewportDragTest : public QObject
{
    Q_OBJECT

private slots:
    void theCameraMovesOnlyOnARealDrag_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("orthographic");
        QTest::addColumn<QPoint>("motion"); // from the press to the release
        QTest::addColumn<bool>("moves");
        QTest::newRow("left jitter") << int(Qt::LeftButton) << false << QPoint(2, 1) << false;
        QTest::newRow("left drag orbits") << int(Qt::LeftButton) << false << QPoint(60, 20) << true;
        QTest::newRow("left drag, orthographic") << int(Qt::LeftButton) << true << QPoint(60, 20) << false;
        QTest::newRow("middle jitter, orthographic") << int(Qt::MiddleButton) << true << QPoint(0, 3) << false;
        QTest::newRow("middle drag pans, orthographic") << int(Qt::MiddleButton) << true << QPoint(60, 0) << true;
        QTest::newRow("right jitter") << int(Qt::RightButton) << false << QPoint(-1, 2) << false;
        QTest::newRow("right drag zooms") << int(Qt::RightButton) << false << QPoint(0, 40) << true;
    }

    void theCameraMovesOnlyOnARealDrag()
    {
        QFETCH(int, button);
        QFETCH(bool, orthographic);
        QFETCH(QPoint, motion);
        QFETCH(bool, moves);
        PointCloudGLWidget window;
        window.resize(400, 300);
        Camera& camera = window.GetCamera();
        camera.SetPosition(10.0, -40.0, 30.0);
        camera.SetOrthographic(orthographic);
        const Camera before = camera;
        QSignalSpy changed(&window, &PointCloudGLWidget::CameraChanged);

        const QPoint from(200, 150);
        const Qt::MouseButton pressed = Qt::MouseButton(button);
        QTest::mousePress(&window, pressed, {}, from);
        // In steps, as a hand moves: the first ones within the click distance.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(&window, from + motion * step / 4);
        QTest::mouseRelease(&window, pressed, {}, from + motion);

        QCOMPARE(!(camera == before), moves);
        QCOMPARE(changed.count() > 0, moves);
    }
};

KORVANE_TEST(ViewportDragTest)

#include "ViewportDragTest.moc"
