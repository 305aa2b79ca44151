#pragma once

#include "core/Camera.h"
#include "core/Vec3d.h"

namespace korvane {

// out = a x b for 4x4 column-major float matrices; out may alias neither.
void MultiplyMatrices(const float a[16], const float b[16], float out[16]);

// The view-projection of one eye (eyeSign -1 left, +1 right) for positions
// relative to origin. The eyes look along parallel axes, eyeAngleDegrees
// apart as seen from the focal point, and the perspective frustum is sheared
// so that the focal plane has zero parallax. An orthographic camera shifts
// the eyes but keeps the projection.
void ComputeEyeViewProjection(const Camera& camera, double eyeAngleDegrees, int eyeSign, const Vec3d& origin,
                              float out[16]);

// Both eyes at once, sharing the right vector and projection.
void ComputeStereoEyeMatrices(const Camera& camera, double eyeAngleDegrees, const Vec3d& origin, float left[16],
                              float right[16]);

// The camera of one eye: position and focal point moved together along the
// right vector by eyeSign times the half separation.
Camera EyeCamera(const Camera& camera, double eyeAngleDegrees, int eyeSign);

} // namespace korvane
