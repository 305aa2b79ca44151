#pragma once

#include "core/Vec3d.h"

#include <vector>

namespace korvane {

// The live result of an edge detection as the viewport shows it.
struct EdgeDetectionOverlay {
    std::vector<std::vector<double>> edgePolylines; // xyz triples each
    std::vector<double> bridgedGaps;                // start xyz, end xyz per gap
    std::vector<double> edgePoints;                 // xyz triples
    std::vector<double> crossSectionCircles;        // centre xyz, direction dx dy, radius
    std::vector<double> profileCircles;             // same layout
};

// The overlay as line pairs and points relative to its own origin (its
// first point), so its floats stay precise whatever the view's origin.
struct EdgeOverlayArrays {
    Vec3d origin;
    std::vector<float> linePositions;
    std::vector<float> lineColors;
    int firstGroupVertices = 0;  // polylines and circles
    int secondGroupVertices = 0; // bridged gaps
    std::vector<float> points;   // position then colour, per point
};

// False when the input holds no point at all (the overlay is then cleared).
bool BuildEdgeOverlay(const EdgeDetectionOverlay& input, bool profileCirclesVisible, EdgeOverlayArrays& out);

} // namespace korvane
