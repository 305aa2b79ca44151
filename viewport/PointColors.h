#pragma once

#include "core/CloudColorMode.h"
#include "octree/NodeMeshData.h"

#include <QColor>

#include <array>
#include <vector>

namespace korvane {

// Blue - cyan - green - yellow - red over t in 0..1. t is not clamped: values
// outside extend the first and last segment.
void RampColor(float t, float& red, float& green, float& blue);

// The colour of every point of a node in one colour mode, as r, g, b floats
// in 0..1; out is resized to three floats a point and overwritten.
// rangeMin and rangeMax are the cloud's elevation range for the Elevation
// mode; when either is null the node's own z range is used. An attribute
// counts as present only when it holds a value for every point, so a short
// vector falls back to the mode's constant instead of being read past its end.
// Splats colour like RGB; modes outside the enumeration give grey 0.7.
void ComputeNodePointColors(const NodeMeshData& mesh, CloudColorMode mode, const std::array<QColor, 256>& palette,
                            std::vector<float>& out, const double* rangeMin, const double* rangeMax,
                            const QColor& layerColor);

// Level-of-detail colouring of one node: every point gets the ramp colour of
// level / maxLevel (maxLevel below 1 counts as 1).
void FillLevelOfDetailColors(int level, int maxLevel, std::uint64_t pointCount, std::vector<float>& out);

} // namespace korvane
