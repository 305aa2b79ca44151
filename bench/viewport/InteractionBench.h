#pragma once

#include "core/LineGeometry.h"
#include "core/Vec3d.h"

#include <cstddef>

namespace korvane {
class PointCloudGLWidget;
}

namespace korvane::bench {

// Prints snapping, hover, line-geometry and vertex-drag figures for a shown
// viewport window.
void RunInteractionBench(PointCloudGLWidget& window);
// Frame times with a drawing of 10^5 and 10^6 points.
void RunPointDrawingBench(PointCloudGLWidget& window);

// Polylines of 50 vertices wandering over a square of `extent` metres.
LineGeometry RandomLines(std::size_t vertices, double extent, Vec3d centre);

} // namespace korvane::bench
