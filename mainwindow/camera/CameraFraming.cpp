/*
 * Sets a Camera's pose and clipping range from a box, a stored file or project camera, or its
 * current pose; none of these functions notify the viewport, which their callers do. Framing
 * computes a height above the box from the 30° view angle and the aspect; the other functions copy
 * stored values or move the eye at an unchanged distance.
 */
#include "mainwindow/camera/CameraFraming.h"

#include "project/ProjectRecords.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvane {

namespace {

// View angle in degrees, used both for the fit and as the camera's new angle.
constexpr double kFramingAngle = 30.0;

bool IsFinite(const Vec3d& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

bool FrameCameraOnBox(Camera& camera, const BoundingBox& box, int width, int height)
{
    const Vec3d c = box.Center();
    const Vec3d s = box.Size();
    double d = Length(s);
    // A zero diagonal becomes 1 so the clipping range stays open; NaN or infinity fails the check
    // below instead.
    if (!(d > 0.0) && std::isfinite(d))
        d = 1.0;
    if (!IsFinite(c) || !IsFinite(s) || !std::isfinite(d)) {
        qWarning().noquote() << "[load] FrameCameraOnBoundingBox got a bad box: center=(" << c.x << c.y << c.z
                             << ") diagonal=" << d << "-> the camera stays where it was";
        return false;
    }
    // tan(15°) ≈ 0.268: half the visible height per unit of distance.
    const double t = std::tan(kFramingAngle * 0.5 * std::numbers::pi / 180.0);
    double aspect = (width > 0 && height > 0) ? double(width) / double(height) : camera.GetAspect();
    if (!(aspect > 0.0))
        aspect = 1.0;
    // Height at which Y fits the vertical field and X the horizontal one (vertical × aspect), plus
    // 5%; e.g. a 100×50 box at aspect 2 needs 93.3 either way, so h ≈ 98.
    double h = 1.05 * std::max(s.y * 0.5 / t, s.x * 0.5 / (t * aspect));
    // A box with no XY extent, such as a vertical line, gives h = 0 and falls back to 1.5
    // diagonals.
    if (!(h > 0.0))
        h = 1.5 * d;
    camera.SetPosition(c.x, c.y, c.z + h);
    camera.SetFocalPoint(c.x, c.y, c.z);
    camera.SetViewUp(0.0, 1.0, 0.0);
    camera.SetViewAngle(kFramingAngle);
    // Near plane at 0.1% of the height but at least 0.1; far plane two diagonals beyond the eye's
    // height.
    camera.SetClippingRange(std::max(0.001 * h, 0.1), 2.0 * d + h);
    return true;
}

void RestoreFileCamera(Camera& camera, const ProjectFileEntry& entry, const BoundingBox& cloudBox)
{
    camera.SetPosition(entry.position.x, entry.position.y, entry.position.z);
    camera.SetFocalPoint(entry.focalPoint.x, entry.focalPoint.y, entry.focalPoint.z);
    camera.SetViewUp(entry.viewUp.x, entry.viewUp.y, entry.viewUp.z);
    camera.SetViewAngle(entry.viewAngle);
    // Clipping sized as in framing, with the eye-to-centre distance g in place of the framing
    // height; e is floored so a flat box keeps a far plane.
    const double g = Length(cloudBox.Center() - entry.position);
    const double e = Length(cloudBox.Size());
    camera.SetClippingRange(std::max(0.001 * g, 0.1), 2.0 * std::max(e, 1e-6) + g);
}

void ApplyProjectCamera(Camera& camera, const ProjectCamera& stored)
{
    camera.SetPosition(stored.position.x, stored.position.y, stored.position.z);
    camera.SetFocalPoint(stored.focalPoint.x, stored.focalPoint.y, stored.focalPoint.z);
    camera.SetViewUp(stored.viewUp.x, stored.viewUp.y, stored.viewUp.z);
    camera.SetViewAngle(stored.viewAngle);
    camera.SetClippingRange(stored.clipNear, stored.clipFar);
}

void RecentreCamera(Camera& camera, const Vec3d& target)
{
    // Offset taken before moving, so the distance and viewing direction survive.
    const Vec3d offset = camera.Position() - camera.FocalPoint();
    camera.SetFocalPoint(target.x, target.y, target.z);
    camera.SetPosition(target.x + offset.x, target.y + offset.y, target.z + offset.z);
}

bool PositionCameraAlongAxis(Camera& camera, int view)
{
    const Vec3d f = camera.FocalPoint();
    // Only the eye and view-up move; the focal point and distance stay, so the view turns about
    // it.
    const double d = Length(camera.Position() - f);
    switch (view) {
    case 3:
        camera.SetPosition(f.x, f.y, f.z + d);
        camera.SetViewUp(0.0, 1.0, 0.0);
        return true;
    case 4:
        camera.SetPosition(f.x, f.y + d, f.z);
        camera.SetViewUp(0.0, 0.0, 1.0);
        return true;
    case 5:
        camera.SetPosition(f.x + d, f.y, f.z);
        camera.SetViewUp(0.0, 0.0, 1.0);
        return true;
    default:
        return false;
    }
}

} // namespace korvane
