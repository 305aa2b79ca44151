#pragma once

namespace korvane {
class PointCloudGLWidget;
}

namespace korvane::bench {

// Prints snapping, hover, line-geometry and vertex-drag figures for a shown
// viewport window.
void RunInteractionBench(PointCloudGLWidget& window);

} // namespace korvane::bench
