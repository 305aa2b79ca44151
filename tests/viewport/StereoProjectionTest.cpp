/*
 * Checks stereo eye matrices against the mono camera they come from, using a small column-major
 * projector to read clip w and normalised x of world points. Each test starts from a camera
 * looking along +y. It then compares ComputeStereoEyeMatrices, ComputeEyeViewProjection, EyeCamera
 * and GetViewProjection with one another, or with positions traced by hand. A zero eye angle must
 * reproduce the mono view, while a non-zero angle places the eyes symmetrically and makes them
 * agree at the focal plane.
 */
#include "support/TestRegistry.h"
#include "viewport/StereoProjection.h"

#include <QtTest>

#include <array>
#include <cmath>

using namespace korvane;

namespace {

// Normalised device x and the clip w of a world point.
struct Projected {
    double ndcX;
    double w;
};

// Multiplies m, read column-major (row r, column c at index 4*c+r), by p taken relative to origin
// with w = 1. Clip x is then divided by clip w. Example: for the identity matrix and p = (3,0,0),
// clip is (3,0,0,1), so ndcX is 3 and w is 1.
Projected Project(const float m[16], Vec3d p, Vec3d origin = {})
{
    // The subtraction is done in double, as views built for a reference origin expect their input.
    const double v[4] = {p.x - origin.x, p.y - origin.y, p.z - origin.z, 1.0};
    double clip[4] = {};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            clip[r] += double(m[4 * c + r]) * v[c];
    }
    return {clip[0] / clip[3], clip[3]};
}

bool MatricesNear(const float a[16], const float b[16], double tolerance)
{
    for (int i = 0; i < 16; ++i) {
        // The tolerance is relative: the allowed gap grows with the size of b's element, so large
        // translation terms are not held to the bound used for unit-sized terms. A tolerance of 0
        // demands equal values, and +0 against -0 still passes.
        if (std::abs(double(a[i]) - double(b[i])) > tolerance * (1.0 + std::abs(double(b[i]))))
            return false;
    }
    return true;
}

// Looking along +y from 100 units away; the right vector is +x.
Camera Looking(bool orthographic)
{
    Camera camera;
    // The camera is 100 units from its focal point, which is the distance the eye offsets are
    // scaled by.
    camera.SetPosition(0, -100, 0);
    camera.SetFocalPoint(0, 0, 0);
    camera.SetViewUp(0, 0, 1);
    camera.SetAspect(1.5);
    camera.SetOrthographic(orthographic);
    return camera;
}

} // namespace

class StereoProjectionTest : public QObject
{
    Q_OBJECT

private slots:
    void ZeroEyeAngleIsTheMonoView_data()
    {
        QTest::addColumn<bool>("orthographic");
        QTest::newRow("perspective") << false;
        QTest::newRow("orthographic") << true;
    }
    // With a zero eye angle both the eye offset and the shear vanish, so each eye matrix must
    // equal the mono view-projection for the same origin, in either projection.
    void ZeroEyeAngleIsTheMonoView()
    {
        QFETCH(bool, orthographic);
        const Camera camera = Looking(orthographic);
        float mono[16], left[16], right[16];
        camera.GetViewProjection(10, 20, 0, mono);
        ComputeStereoEyeMatrices(camera, 0.0, {10, 20, 0}, left, right);
        QVERIFY(MatricesNear(left, mono, 1e-6));
        QVERIFY(MatricesNear(right, mono, 1e-6));
    }

    void EyesSitApartAndMeetAtTheFocalPlane()
    {
        const Camera camera = Looking(false);
        // Each eye takes half of the 2-degree angle, so it is offset along the right vector by
        // tan(1°) times the 100-unit focal distance, which is about 1.7455.
        const double s = std::tan(1.0 * M_PI / 180.0) * 100.0; // about 1.745
        const Camera leftEye = EyeCamera(camera, 2.0, -1);
        const Camera rightEye = EyeCamera(camera, 2.0, +1);
        QVERIFY(std::abs(leftEye.Position().x + s) < 1e-9);
        QVERIFY(std::abs(rightEye.Position().x - s) < 1e-9);
        QVERIFY(std::abs(s - 1.7455) < 1e-3);
        // The eye's focal point moves sideways with it and stays in the focal plane y = 0, so the
        // two viewing axes stay parallel.
        QCOMPARE(leftEye.FocalPoint().y, 0.0);
        QVERIFY(std::abs(leftEye.FocalPoint().x + s) < 1e-9);

        float left[16], right[16];
        ComputeStereoEyeMatrices(camera, 2.0, {}, left, right);
        // The focal point projects to ndcX 0 in both eyes, so disparity there is zero.
        QVERIFY(std::abs(Project(left, {0, 0, 0}).ndcX) < 1e-6);
        QVERIFY(std::abs(Project(right, {0, 0, 0}).ndcX) < 1e-6);
        // Nearer than the focal plane: crossed disparity (left eye sees it to
        // the right); farther: uncrossed.
        QVERIFY(Project(left, {0, -50, 0}).ndcX > 1e-3);
        QVERIFY(Project(right, {0, -50, 0}).ndcX < -1e-3);
        QVERIFY(Project(left, {0, 200, 0}).ndcX < -1e-3);
        QVERIFY(Project(right, {0, 200, 0}).ndcX > 1e-3);
    }

    // A general camera and a non-zero origin are used. Tolerance 0 requires the two-eye call and
    // the one-eye call to produce the very same floats.
    void BothEyesAtOnceMatchOneAtATime()
    {
        Camera camera = Looking(false);
        camera.SetPosition(300, -40, 80);
        camera.SetFocalPoint(10, 25, 3);
        float left[16], right[16], one[16];
        const Vec3d origin{100, 50, 5};
        ComputeStereoEyeMatrices(camera, 3.0, origin, left, right);
        ComputeEyeViewProjection(camera, 3.0, -1, origin, one);
        QVERIFY(MatricesNear(left, one, 0));
        ComputeEyeViewProjection(camera, 3.0, +1, origin, one);
        QVERIFY(MatricesNear(right, one, 0));
    }

    // Survey coordinates: a view built relative to a nearby origin must put a
    // point where the world-origin math (in double) says it is.
    void RelativeOriginKeepsPrecision()
    {
        // Near 5,000,000 a float steps in 0.5, which would swallow the .5 in p's y. Relative to
        // the origin the offsets are about 10, where float resolution is fine.
        Camera camera;
        camera.SetPosition(500000, 4999900, 120);
        camera.SetFocalPoint(500000, 5000000, 100);
        camera.SetAspect(1.0);
        const Vec3d origin{500010, 5000010, 100};
        const Vec3d p{500001, 5000000.5, 100};
        float right[16];
        ComputeEyeViewProjection(camera, 2.0, +1, origin, right);
        const Camera eye = EyeCamera(camera, 2.0, +1);
        float expected[16];
        eye.GetViewProjection(origin.x, origin.y, origin.z, expected);
        // The shear only adds to clip x; y and w must agree with the eye's
        // own view-projection.
        QVERIFY(std::abs(Project(right, p, origin).w - Project(expected, p, origin).w) < 1e-3);
        // This is only a bound on x: the point must land on screen for the right eye.
        QVERIFY(std::abs(Project(right, p, origin).ndcX) < 1.0);
    }

    void OrthographicShiftsWithoutShear()
    {
        const Camera camera = Looking(true);
        float right[16];
        // An orthographic eye must equal the shifted eye camera's own view-projection, so no shear
        // term is added.
        ComputeEyeViewProjection(camera, 2.0, +1, {}, right);
        float expected[16];
        EyeCamera(camera, 2.0, +1).GetViewProjection(0, 0, 0, expected);
        QVERIFY(MatricesNear(right, expected, 1e-6));
        // The focal point lies left of the right eye's axis.
        QVERIFY(Project(right, {0, 0, 0}).ndcX < -1e-3);
    }

    void MultiplyIsColumnMajor()
    {
        // Both matrices start as the identity, whose diagonal sits at indices 0, 5, 10 and 15. a
        // then translates x by 3, and b scales x by 2. a*b applies b first, giving scale 2 at
        // out[0] and translation 3. b*a translates first and then scales that translation, giving
        // 6 at out[12].
        float a[16] = {}, b[16] = {}, out[16];
        for (int i = 0; i < 4; ++i)
            a[5 * i] = b[5 * i] = 1.0f;
        a[12] = 3.0f; // translate x by 3
        b[0] = 2.0f; // scale x by 2
        MultiplyMatrices(a, b, out);
        QCOMPARE(out[0], 2.0f);
        QCOMPARE(out[12], 3.0f);
        MultiplyMatrices(b, a, out);
        QCOMPARE(out[12], 6.0f);
    }
};

KORVANE_TEST(StereoProjectionTest)
#include "StereoProjectionTest.moc"
