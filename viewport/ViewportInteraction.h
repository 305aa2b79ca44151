#pragma once

#include "core/Vec3d.h"
#include "viewport/SnapSearch.h"

#include <array>
#include <cstdint>
#include <string>

namespace korvane {

// One fence as the viewport outlines it.
struct FenceDisplay {
    std::string id;
    std::array<double, 8> corners{}; // x0, y0, ..., x3, y3 in ring order
    double bottomZ = 0.0;
    double topZ = 0.0;
    bool selected = false;
};

// What UpdateSnap found for one mouse position.
struct SnapResult {
    Vec3d point;    // after the height rules
    Vec3d rawPoint; // the hit itself
    std::uint8_t kind = 0; // SnapKind
    float distance = 0.0f;
    bool valid = false;
    SnapEdgeRef edge;
    SnapVertexRef vertex;
};

// The world point under the mouse.
struct Cursor3D {
    Vec3d position;
    Vec3d raw;
    bool valid = false;
    bool visible = false;
    bool snapped = false;
    SnapEdgeRef edge;
};

// What the last hover move hit, for the vertex log.
struct SnapDescription {
    int kind = 0; // logging::SnapDescriptionKind; a stereo cursor point is Other
    std::string targetId;
    int recordIndex = -1;
    int drawingIndex = -1;
    bool twoD = false;
};

struct FenceHandleDrag {
    bool active = false;
    std::string fenceId;
    int corner = -1;
    bool topRing = false;
    int pressX = 0;
    int pressY = 0;
    std::array<double, 8> corners{};
    double ringZ = 0.0;
    double viewX = 0.0; // horizontal view direction at the press
    double viewY = 0.0;
};

struct FenceRotateDrag {
    bool active = false;
    std::string fenceId;
    std::array<double, 8> corners{};
    double centerX = 0.0;
    double centerY = 0.0;
    double planeZ = 0.0;
    double lastX = 1.0;
    double lastY = 0.0;
    double angle = 0.0;
};

// The footprint with corner `corner` moved to (x, y), kept a parallelogram on
// the same axes and at least 0.1 wide each way.
std::array<double, 8> ResizeFootprintCorner(const std::array<double, 8>& corners, int corner, double x, double y);
// Each corner turned about (cx, cy) by angle radians.
std::array<double, 8> RotateFootprint(const std::array<double, 8>& corners, double cx, double cy, double angle);

} // namespace korvane
