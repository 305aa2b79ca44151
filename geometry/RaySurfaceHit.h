#pragma once

#include "core/Vec3d.h"

#include <functional>
#include <vector>

namespace korvane {

// Where a ray meets the surface that cloud points sample near a first guess
// (the guess usually comes from the depth buffer, which places a point's
// whole sprite at the depth of its centre and so stands off the points).
struct RaySurfaceQuery {
    Vec3d origin;
    Vec3d direction;          // need not be unit length
    Vec3d guess;              // a point near the surface, about on the ray
    double radius = 1.0;      // first gathering radius around the guess
    double maxRadius = 16.0;  // the radius doubles up to this while points are few
    int minPoints = 12;       // points a fit needs
};

// Appends the points within `radius` of `centre` (3D distance).
using PointGatherer = std::function<void(const Vec3d& centre, double radius, std::vector<Vec3d>& points)>;

// Fits a plane to the points around the guess, keeping the majority surface
// when another one (a branch, a wall) reaches into the neighbourhood, and
// intersects the ray with it; then gathers again around that hit and fits
// once more. False (hit untouched) when too few points lie within the
// largest radius, when they do not span a plane, when the ray runs almost
// along the plane, or when the hit lands outside the neighbourhood it was
// fitted on.
bool RaySurfaceHit(const RaySurfaceQuery& query, const PointGatherer& gather, Vec3d& hit);

} // namespace korvane
