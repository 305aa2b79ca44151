/*
 * Tests ViewerWidget through its public calls. The GL window exists from construction, and
 * UpdateLod refits the camera's clipping range to the clip boxes of registered LOD managers. A
 * refresh timer runs while LOD tracking is on. Budget, detail, freeze, stereo, projection and
 * colour settings are forwarded to the window or to the managers. Each manager is a local with
 * null collaborators and only a clip box set, and it is removed before it goes out of scope.
 */
#include "ViewportFixture.h"
#include "octree/LodRenderManagerGL.h"
#include "support/TestRegistry.h"
#include "viewport/ViewerWidget.h"

#include <QTimer>
#include <QtTest>

using namespace korvane;
using namespace korvane::test;

namespace {

// Reads both clipping planes into a pair so QCOMPARE can check them in one call.
std::pair<double, double> ClipRange(const Camera& camera)
{
    double nearClip = 0, farClip = 0;
    camera.GetClippingRange(nearClip, farClip);
    return {nearClip, farClip};
}

} // namespace

// The viewer container: clipping planes fitted to the loaded clouds, level
// of detail tracking, and forwarding to the window.
class ViewerWidgetTest : public QObject
{
    Q_OBJECT

private slots:
    void windowExistsFromConstruction()
    {
        ViewerWidget viewer;
        QVERIFY(viewer.GlWidget());
        QCOMPARE(viewer.GlWidget(), viewer.GlWidget());
        // findChildren searches recursively, so the window container must be the only QWidget
        // descendant.
        QCOMPARE(viewer.findChildren<QWidget*>().size(), 1); // the window container
    }

    void updateLodFitsClipPlanes()
    {
        ViewerWidget viewer;
        Camera& camera = viewer.GlWidget()->GetCamera();
        camera.SetClippingRange(0.3, 777.0);
        viewer.UpdateLod();
        QCOMPARE(ClipRange(camera), std::pair(0.3, 777.0)); // nothing loaded: unchanged

        // A cloud 1000 m away with a half diagonal of about 86.6 m.
        LodRenderManagerGL far(viewer.GlWidget(), nullptr, nullptr, nullptr, "far");
        far.SetClipBox({950, -50, -50, 1050, 50, 50});
        viewer.AddLodManager(&far);
        camera.SetPosition(0, 0, 0);
        viewer.UpdateLod();
        // Worked numbers: r = √3·50 ≈ 86.6, and the box centre is 1000 from the camera. The
        // expected near is (1000 − 2r)/2 ≈ 413.4 and the far is 1000 + 4r ≈ 1346.4, both wider
        // than the bounding sphere alone.
        const double r = std::sqrt(3.0) * 50.0;
        QCOMPARE(ClipRange(camera).first, (1000.0 - 2 * r) / 2);
        QCOMPARE(ClipRange(camera).second, 1000.0 + 4 * r);

        // Inside a large box, perspective near stays at 0.1; orthographic
        // passes a negative near on.
        LodRenderManagerGL around(viewer.GlWidget(), nullptr, nullptr, nullptr, "around");
        around.SetClipBox({-500, -500, -500, 500, 500, 500});
        viewer.AddLodManager(&around);
        viewer.UpdateLod();
        QCOMPARE(ClipRange(camera).first, 0.1);
        camera.SetOrthographic(true);
        viewer.UpdateLod();
        QVERIFY(ClipRange(camera).first < 0);

        // The managers are locals, so they are unregistered before the scope ends.
        viewer.RemoveLodManager(&far);
        viewer.RemoveLodManager(&around);
    }

    void nonFiniteCameraSelectsNothing()
    {
        ViewerWidget viewer;
        LodRenderManagerGL manager(viewer.GlWidget(), nullptr, nullptr, nullptr, "c");
        manager.SetClipBox({0, 0, 0, 10, 10, 10});
        viewer.AddLodManager(&manager);
        Camera& camera = viewer.GlWidget()->GetCamera();
        camera.SetClippingRange(0.3, 777.0);
        // With a NaN focal point, UpdateLod must leave the previous clipping range as it was.
        camera.SetFocalPoint(std::nan(""), 0, 0);
        viewer.UpdateLod();
        QCOMPARE(ClipRange(camera), std::pair(0.3, 777.0));
        viewer.RemoveLodManager(&manager);
    }

    void trackingFollowsTheCamera()
    {
        ViewerWidget viewer;
        viewer.SetLodRefreshInterval(20); // no timer yet: no effect
        QVERIFY(!viewer.IsLodTracking());
        // ResetLodTracking creates the timer as a direct child with a 100 ms interval; only from
        // then on does SetLodRefreshInterval take effect.
        viewer.ResetLodTracking();
        QVERIFY(viewer.IsLodTracking());
        auto* timer = viewer.findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 100);
        viewer.SetLodRefreshInterval(250);
        QCOMPARE(timer->interval(), 250);

        LodRenderManagerGL manager(viewer.GlWidget(), nullptr, nullptr, nullptr, "c");
        manager.SetClipBox({1000, 0, 0, 1010, 10, 10});
        viewer.AddLodManager(&manager);
        Camera& camera = viewer.GlWidget()->GetCamera();
        camera.SetClippingRange(0.3, 777.0);
        viewer.GlWidget()->NotifyCameraChanged(); // refits at once
        // The box lies about 1000 away, beyond the old far plane of 777, so a larger far plane
        // shows that the refit ran.
        QVERIFY(ClipRange(camera).second > 1000.0);

        viewer.StopLodTracking();
        QVERIFY(!viewer.IsLodTracking());
        camera.SetClippingRange(0.3, 777.0);
        // With tracking stopped, a camera-change notice no longer refits.
        viewer.GlWidget()->NotifyCameraChanged();
        QCOMPARE(ClipRange(camera), std::pair(0.3, 777.0));
    }

    void settingsReachTheWindowAndManagers()
    {
        ViewerWidget viewer;
        PointCloudGLWidget* window = viewer.GlWidget();
        LodRenderManagerGL manager(window, nullptr, nullptr, nullptr, "c");
        // Without managers the budget goes nowhere.
        viewer.SetPointBudget(500000);
        viewer.AddLodManager(&manager);
        // The earlier budget was not kept for managers added later, so the new manager still has
        // its own default.
        QCOMPARE(manager.PointBudget(), LodRenderManagerGL::kDefaultPointBudget);
        viewer.SetPointBudget(500000);
        QCOMPARE(manager.PointBudget(), 500000);
        viewer.SetLodDetailThreshold(4);
        QCOMPARE(manager.DetailThreshold(), 4.0);
        viewer.SetFrozen(true);
        QVERIFY(manager.IsFrozen());

        viewer.SetStereoMode(5);
        QCOMPARE(window->GetStereoMode(), 5);
        viewer.SetFieldOfView(50);
        QCOMPARE(window->GetCamera().GetViewAngle(), 50.0);
        viewer.SetProjectionOrthographic(true);
        QVERIFY(window->IsOrthographic());
        viewer.SetCloudColorMode("c", 7);
        QCOMPARE(window->GetCloudColorMode("c"), 7);

        // Statistics are relayed only while the manager is registered; after removal its signal no
        // longer reaches the viewer.
        QSignalSpy stats(&viewer, &ViewerWidget::LodStatisticsGLUpdated);
        emit manager.StatisticsUpdated({});
        QCOMPARE(stats.count(), 1);
        viewer.RemoveLodManager(&manager);
        emit manager.StatisticsUpdated({});
        QCOMPARE(stats.count(), 1);
    }
};

KORVANE_TEST(ViewerWidgetTest)
#include "ViewerWidgetTest.moc"
