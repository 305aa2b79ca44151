/*
 * Checks the CameraFraming helpers against numbers worked out by hand: framing a box from above,
 * refusing non-finite boxes, restoring a stored file camera with new clipping, recentring, and
 * turning to an axis view. Each framing row gives the eye height over the box centre and the
 * clipping range it expects. Failed position checks print the position through Text.
 */
#include "mainwindow/camera/CameraFraming.h"

#include "project/ProjectRecords.h"
#include "support/TestRegistry.h"

#include <QtTest>

#include <cmath>
#include <limits>

// Lets BoundingBox be used as a QTest data column.
Q_DECLARE_METATYPE(korvane::BoundingBox)

using namespace korvane;

namespace {

// The default tolerance is 1e-3, and the framing checks widen it to 0.05.
bool Near(const Vec3d& a, const Vec3d& b, double tolerance = 1e-3)
{
    return std::abs(a.x - b.x) < tolerance && std::abs(a.y - b.y) < tolerance && std::abs(a.z - b.z) < tolerance;
}

QByteArray Text(const Vec3d& v)
{
    return QByteArray::number(v.x) + ", " + QByteArray::number(v.y) + ", " + QByteArray::number(v.z);
}

} // namespace

class CameraFramingTest : public QObject
{
    Q_OBJECT

private slots:
    void framingFitsTheBoxFromAbove_data()
    {
        QTest::addColumn<BoundingBox>("box");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("eyeHeight");
        QTest::addColumn<double>("nearClip");
        // In every row far is the eye height plus twice the box diagonal. For the wide box that is
        // 9.797 + 2·√116 ≈ 31.337, and for the single point, whose diagonal counts as 1, it is 1.5
        // + 2 = 3.5.
        QTest::addColumn<double>("farClip");
        // Width 10 needs 5 / (2 tan 15°) at aspect 2; depth 4 needs 2 / tan 15°.
        QTest::newRow("wide box, wide window") << BoundingBox{-5, -2, 0, 5, 2, 0} << 800 << 400 << 9.797 << 0.1
                                               << 31.337;
        // A single point: the diagonal counts as 1 and the eye stands 1.5 above.
        QTest::newRow("single point") << BoundingBox{1, 2, 3, 1, 2, 3} << 800 << 400 << 1.5 << 0.1 << 3.5;
        // Without a window size the camera's own aspect (1) is used: the
        // width decides.
        QTest::newRow("no window size") << BoundingBox{-5, -2, 0, 5, 2, 0} << 0 << 0 << 19.593 << 0.1 << 41.134;
        // A high eye moves the near plane away from 0.1.
        QTest::newRow("large box") << BoundingBox{0, 0, 0, 1000, 1000, 50} << 500 << 500 << 1959.3 << 1.959
                                   << 4789.5;
    }

    void framingFitsTheBoxFromAbove()
    {
        QFETCH(BoundingBox, box);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(double, eyeHeight);
        QFETCH(double, nearClip);
        QFETCH(double, farClip);
        Camera camera;
        QVERIFY(FrameCameraOnBox(camera, box, width, height));
        const Vec3d c = box.Center();
        QVERIFY2(Near(camera.Position(), {c.x, c.y, c.z + eyeHeight}, 0.05), Text(camera.Position()));
        QVERIFY(Near(camera.FocalPoint(), c));
        // Framing always looks straight down, with up along y and a 30° view angle.
        QVERIFY(Near(camera.ViewUp(), {0, 1, 0}));
        QCOMPARE(camera.GetViewAngle(), 30.0);
        double n = 0;
        double f = 0;
        camera.GetClippingRange(n, f);
        QVERIFY2(std::abs(n - nearClip) < 0.01, QByteArray::number(n));
        QVERIFY2(std::abs(f - farClip) < 0.1, QByteArray::number(f));
    }

    // A box with NaN or infinite values would give a camera that draws
    // nothing and is then saved into the project: it is refused instead.
    void framingRefusesABoxThatIsNotFinite()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // NaN, +inf and -inf each have a row, in different coordinates.
        for (const BoundingBox& box : {BoundingBox{nan, 0, 0, 1, 1, 1}, BoundingBox{0, 0, 0, inf, 1, 1},
                                       BoundingBox{0, 0, -inf, 1, 1, 1}}) {
            Camera camera;
            camera.SetPosition(7, 8, 9);
            const Camera before = camera;
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("FrameCameraOnBoundingBox got a bad box"));
            QVERIFY(!FrameCameraOnBox(camera, box, 800, 600));
            // A refused box leaves the camera exactly as it was.
            QVERIFY(camera == before);
        }
    }

    void storedFileCameraIsRestoredWithFreshClipping()
    {
        ProjectFileEntry entry;
        entry.hasCamera = true;
        entry.position = {100, 0, 0};
        entry.focalPoint = {0, 0, 0};
        entry.viewUp = {0, 0, 1};
        entry.viewAngle = 45.0;
        Camera camera;
        // The preset range shows that restoring replaces the clipping instead of keeping it.
        camera.SetClippingRange(5, 6);
        RestoreFileCamera(camera, entry, BoundingBox{-3, -4, 0, 3, 4, 0});
        QVERIFY(Near(camera.Position(), entry.position));
        QVERIFY(Near(camera.FocalPoint(), entry.focalPoint));
        QVERIFY(Near(camera.ViewUp(), entry.viewUp));
        QCOMPARE(camera.GetViewAngle(), 45.0);
        double n = 0;
        double f = 0;
        camera.GetClippingRange(n, f);
        // g = 100 from the box centre, e = 10 the box diagonal.
        QVERIFY(std::abs(n - 0.1) < 1e-9);
        QVERIFY(std::abs(f - 120.0) < 1e-9);
    }

    void recentringKeepsTheEyeOffset()
    {
        Camera camera;
        camera.SetPosition(10, 20, 130);
        camera.SetFocalPoint(10, 20, 30);
        camera.SetViewUp(0, 1, 0);
        // The eye keeps its offset of (0,0,100) from the focal point, and the up vector is
        // unchanged.
        RecentreCamera(camera, {500, -40, 2});
        QVERIFY(Near(camera.FocalPoint(), {500, -40, 2}));
        QVERIFY(Near(camera.Position(), {500, -40, 102}));
        QVERIFY(Near(camera.ViewUp(), {0, 1, 0}));
    }

    void axisViewsKeepTheDistance()
    {
        struct Case {
            int view;
            Vec3d eye;
            Vec3d up;
        };
        // The eye starts 10 away, at offset (6,8,0). Views 3, 4 and 5 put it 10 along +z with up
        // y, along +y with up z, and along +x with up z.
        for (const Case& c : {Case{3, {1, 2, 13}, {0, 1, 0}}, Case{4, {1, 12, 3}, {0, 0, 1}},
                              Case{5, {11, 2, 3}, {0, 0, 1}}}) {
            Camera camera;
            camera.SetFocalPoint(1, 2, 3);
            camera.SetPosition(7, 10, 3); // 10 away
            QVERIFY(PositionCameraAlongAxis(camera, c.view));
            QVERIFY2(Near(camera.Position(), c.eye), Text(camera.Position()));
            QVERIFY(Near(camera.FocalPoint(), {1, 2, 3}));
            QVERIFY(Near(camera.ViewUp(), c.up));
        }
        Camera camera;
        const Camera before = camera;
        // View 7 is refused and leaves the camera untouched.
        QVERIFY(!PositionCameraAlongAxis(camera, 7));
        QVERIFY(camera == before);
    }
};

KORVANE_TEST(CameraFramingTest)
#include "CameraFramingTest.moc"
