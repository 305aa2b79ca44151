/*
 * Geometry helpers for the move, copy, scale and rotate tools, working in place on flat lists of
 * x, y, z triples. PreviewCoordinates copies a pending transform's base coordinates and applies
 * one of these helpers to the copy.
 */
#include "editing/TransformMath.h"

#include <algorithm>
#include <cmath>

namespace korvane {

void RotateVerticesXY(std::vector<double>& coords, double cx, double cy, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // Stops at the last whole triple, so an empty list or a trailing partial vertex is left
    // untouched.
    for (std::size_t i = 0; i + 2 < coords.size(); i += 3) {
        const double x = coords[i] - cx;
        const double y = coords[i + 1] - cy;
        coords[i] = x * c - y * s + cx;
        coords[i + 1] = x * s + y * c + cy;
    }
}

void ScaleVerticesXY(std::vector<double>& coords, double cx, double cy, double factor)
{
    for (std::size_t i = 0; i + 2 < coords.size(); i += 3) {
        coords[i] = (coords[i] - cx) * factor + cx;
        coords[i + 1] = (coords[i + 1] - cy) * factor + cy;
    }
}

double WheelScale(double scale, double delta)
{
    // Five notches from 1.0 give 1.02^5 ≈ 1.104, and minus five give about 0.906.
    return std::clamp(scale * std::pow(1.02, delta), 0.01, 100.0);
}

double SignedAngle(double px, double py, double vx, double vy)
{
    // atan2 of the cross and dot products: from (1, 0) to (0, 1) this is atan2(1, 0) = pi/2.
    return std::atan2(px * vy - py * vx, px * vx + py * vy);
}

std::vector<double> PreviewCoordinates(const PendingTransform& transform)
{
    // The copy leaves the base coordinates as they are, so the preview is always built from them.
    std::vector<double> coords = transform.baseCoords;
    switch (transform.kind) {
    case TransformKind::Move:
    case TransformKind::Copy:
        for (std::size_t i = 0; i + 2 < coords.size(); i += 3) {
            coords[i] += transform.offset[0];
            coords[i + 1] += transform.offset[1];
            // Only move and copy shift z; scale and rotate keep it.
            coords[i + 2] += transform.offset[2];
        }
        break;
    case TransformKind::Scale:
        ScaleVerticesXY(coords, transform.pivot[0], transform.pivot[1], transform.scale);
        break;
    case TransformKind::Rotate:
        RotateVerticesXY(coords, transform.pivot[0], transform.pivot[1], transform.angle);
        break;
    }
    return coords;
}

} // namespace korvane
