#pragma once

namespace korvane {
class PointCloudGLWidget;
}

namespace korvane::bench {

// Prints the longest GUI-thread stall, with its goal, median and p99 over
// `runs` runs, of handing a 10^6-vertex vector file and a 3 M-splat set to a
// shown viewport window.
void RunHandOverBench(PointCloudGLWidget& window, int runs);

} // namespace korvane::bench
