#include "octree/LodSelection.h"

#include <cmath>
#include <numbers>

namespace korvane {

Frustum Frustum::FromCamera(const Camera& camera)
{
    const Vec3d eye = camera.Position();
    const Vec3d direction = Normalized(camera.FocalPoint() - eye);
    const Vec3d right = Normalized(Cross(direction, camera.ViewUp()));
    const Vec3d up = Cross(right, direction);
    const double v = camera.GetViewAngle() * std::numbers::pi / 180.0 / 2.0;
    const double h = std::atan(std::tan(v) * camera.GetAspect());
    double nearClip = 0.0;
    double farClip = 0.0;
    camera.GetClippingRange(nearClip, farClip);

    auto through = [](Vec3d normal, Vec3d point) { return Plane{normal, -Dot(normal, point)}; };
    Frustum frustum;
    frustum.planes[0] = through(std::sin(h) * direction + std::cos(h) * right, eye);
    frustum.planes[1] = through(std::sin(h) * direction - std::cos(h) * right, eye);
    frustum.planes[2] = through(std::sin(v) * direction + std::cos(v) * up, eye);
    frustum.planes[3] = through(std::sin(v) * direction - std::cos(v) * up, eye);
    frustum.planes[4] = through(direction, eye + nearClip * direction);
    frustum.planes[5] = through(-direction, eye + farClip * direction);
    return frustum;
}

Frustum::Side Frustum::Classify(const BoundingBox& box) const
{
    Side side = Side::Inside;
    for (const Plane& plane : planes) {
        const Vec3d far{plane.normal.x >= 0.0 ? box.maxX : box.minX,
                        plane.normal.y >= 0.0 ? box.maxY : box.minY,
                        plane.normal.z >= 0.0 ? box.maxZ : box.minZ};
        if (Dot(plane.normal, far) + plane.d < 0.0)
            return Side::Outside;
        const Vec3d near{plane.normal.x >= 0.0 ? box.minX : box.maxX,
                         plane.normal.y >= 0.0 ? box.minY : box.maxY,
                         plane.normal.z >= 0.0 ? box.minZ : box.maxZ};
        if (Dot(plane.normal, near) + plane.d < 0.0)
            side = Side::Intersecting;
    }
    return side;
}

ProjectedSizer::ProjectedSizer(const Camera& camera, int windowHeight)
    : m_Eye(camera.Position())
    , m_PixelsPerUnitAtDistance1(
          windowHeight / (2.0 * std::tan(camera.GetViewAngle() * std::numbers::pi / 180.0 / 2.0)))
{
}

double ProjectedSizer::operator()(Vec3d center, double halfDiagonal) const
{
    const double distance = Length(center - m_Eye);
    if (distance < 1e-10)
        return 1e10;
    return m_PixelsPerUnitAtDistance1 * halfDiagonal / distance;
}

} // namespace korvane
