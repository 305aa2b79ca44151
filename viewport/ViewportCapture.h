#pragma once

#include "core/Camera.h"

#include <QImage>

#include <vector>

namespace korvane {

// One still of the viewport: the scene without any overlay text, its depth
// for later picking, and the camera and origin it was drawn with.
struct ViewportCapture {
    QImage image;             // Format_RGB32, framebuffer size in device pixels, top row first
    std::vector<float> depth; // window-space depth, bottom row first (as read)
    int depthWidth = 0;
    int depthHeight = 0;
    Camera camera;
    double originX = 0.0;
    double originY = 0.0;
    double originZ = 0.0;
};

} // namespace korvane
