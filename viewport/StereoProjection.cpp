#include "viewport/StereoProjection.h"

#include <cmath>
#include <numbers>

namespace korvane {

namespace {

// What both eyes share: the right vector, the half separation and the mono
// projection.
struct StereoBasis {
    Vec3d right;
    double halfSeparation = 0.0;
    double distance = 0.0;
    float projection[16] = {};
};

StereoBasis MakeBasis(const Camera& camera, double eyeAngleDegrees)
{
    StereoBasis basis;
    camera.GetRightVector(basis.right.x, basis.right.y, basis.right.z);
    basis.distance = camera.GetDistance();
    basis.halfSeparation = std::tan(eyeAngleDegrees * std::numbers::pi / 180.0 * 0.5) * basis.distance;
    camera.GetProjectionMatrix(basis.projection);
    return basis;
}

Camera ShiftedCamera(const Camera& camera, const StereoBasis& basis, int eyeSign)
{
    const Vec3d offset = basis.right * (double(eyeSign) * basis.halfSeparation);
    Camera eye = camera;
    const Vec3d position = camera.Position() + offset;
    const Vec3d focal = camera.FocalPoint() + offset;
    eye.SetPosition(position.x, position.y, position.z);
    eye.SetFocalPoint(focal.x, focal.y, focal.z);
    return eye;
}

void EyeViewProjection(const Camera& camera, const StereoBasis& basis, int eyeSign, const Vec3d& origin,
                       float out[16])
{
    const Camera eye = ShiftedCamera(camera, basis, eyeSign);
    float view[16];
    eye.GetViewMatrix(origin.x, origin.y, origin.z, view);
    float projection[16];
    for (int i = 0; i < 16; ++i)
        projection[i] = basis.projection[i];
    // Shearing the frustum back towards the centre puts the focal plane at
    // zero parallax: a point there lands on the same pixel in both eyes.
    if (!camera.IsOrthographic() && basis.distance > 1e-9) {
        projection[8] =
            float(-double(eyeSign) * (basis.halfSeparation / basis.distance) * double(basis.projection[0]));
    }
    MultiplyMatrices(projection, view, out);
}

} // namespace

void MultiplyMatrices(const float a[16], const float b[16], float out[16])
{
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[4 * k + r] * b[4 * c + k];
            out[4 * c + r] = sum;
        }
    }
}

Camera EyeCamera(const Camera& camera, double eyeAngleDegrees, int eyeSign)
{
    return ShiftedCamera(camera, MakeBasis(camera, eyeAngleDegrees), eyeSign);
}

void ComputeEyeViewProjection(const Camera& camera, double eyeAngleDegrees, int eyeSign, const Vec3d& origin,
                              float out[16])
{
    EyeViewProjection(camera, MakeBasis(camera, eyeAngleDegrees), eyeSign, origin, out);
}

void ComputeStereoEyeMatrices(const Camera& camera, double eyeAngleDegrees, const Vec3d& origin, float left[16],
                              float right[16])
{
    const StereoBasis basis = MakeBasis(camera, eyeAngleDegrees);
    EyeViewProjection(camera, basis, -1, origin, left);
    EyeViewProjection(camera, basis, +1, origin, right);
}

} // namespace korvane
