#pragma once

#include "viewport/FenceClipBox.h"

#include <functional>
#include <vector>

namespace korvane {

// Projection x view for positions relative to origin, column-major.
using ViewProjectionBuilder = std::function<void(const double origin[3], float out[16])>;

// What the viewport hands the splat renderer for one eye.
struct SplatFrameInput {
    int width = 0; // the viewport rectangle being drawn (GL_VIEWPORT)
    int height = 0;
    double cameraPosition[3] = {0.0, 0.0, 0.0}; // world coordinates
    double viewDirection[3] = {0.0, 0.0, 1.0};  // unit length
    ViewProjectionBuilder drawViewProjection;   // the eye being drawn
    ViewProjectionBuilder cullViewProjection;   // the mono camera; the sort culls with it
    std::vector<FenceClipBox> fences;
    bool moving = false; // the camera changed within the last 150 ms
};

} // namespace korvane
