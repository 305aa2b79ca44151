#pragma once

#include "core/BoundingBox.h"
#include "core/Camera.h"
#include "core/Vec3d.h"

#include <array>

namespace korvane {

// The camera's view frustum as six planes; a point x is inside a plane when
// Dot(normal, x) + d >= 0. Built the same way for orthographic cameras.
struct Frustum {
    struct Plane {
        Vec3d normal;
        double d = 0.0;
    };
    std::array<Plane, 6> planes; // left, right, bottom, top, near, far

    enum class Side { Outside, Intersecting, Inside };

    static Frustum FromCamera(const Camera& camera);
    // True when the box lies wholly on the negative side of some plane.
    bool IsOutside(const BoundingBox& box) const { return Classify(box) == Side::Outside; }
    // Inside when the box lies wholly on the positive side of every plane:
    // then every box within it is inside too and need not be tested.
    Side Classify(const BoundingBox& box) const;
};

// Projected radius in pixels of a box seen head-on from the camera position,
// for a window windowHeight pixels high: the priority of a node and what the
// detail threshold is compared with.
class ProjectedSizer
{
public:
    ProjectedSizer(const Camera& camera, int windowHeight);
    double operator()(const BoundingBox& box) const { return (*this)(box.Center(), box.HalfDiagonal()); }
    double operator()(Vec3d center, double halfDiagonal) const;

private:
    Vec3d m_Eye;
    double m_PixelsPerUnitAtDistance1;
};

} // namespace korvane
