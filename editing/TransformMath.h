#pragma once

#include "editing/EditTypes.h"

#include <vector>

namespace korvane {

// Rotates every vertex about (cx, cy) by `angle` radians; z is kept.
void RotateVerticesXY(std::vector<double>& coords, double cx, double cy, double angle);
// Scales x and y about (cx, cy); z is kept.
void ScaleVerticesXY(std::vector<double>& coords, double cx, double cy, double factor);
// One wheel turn of `delta` notches: 2 % per notch, kept within [0.01, 100].
double WheelScale(double scale, double delta);
// The signed angle from vector (px, py) to (vx, vy), in (-pi, pi].
double SignedAngle(double px, double py, double vx, double vy);
// The previewed coordinates of a pending transform: its base coordinates
// moved, scaled about its pivot or rotated about it.
std::vector<double> PreviewCoordinates(const PendingTransform& transform);

} // namespace korvane
