#pragma once

#include "core/CloudColorMode.h"
#include "core/Vec3d.h"
#include "octree/NodeMeshData.h"

#include <QColor>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace korvane {

// What a node's colours depend on, copied out of the viewport so that they
// can be computed on the upload thread while the viewport's settings change.
struct NodeColoring {
    CloudColorMode mode = CloudColorMode(0);
    std::array<QColor, 256> palette;
    QColor layerColor = Qt::white;
    std::optional<std::pair<double, double>> elevationRange; // the cloud's, for Elevation
};

// r, g, b floats in 0..1 for every point of the node.
std::vector<float> ComputeNodeColors(const NodeMeshData& mesh, const NodeColoring& coloring);

// x, y, z floats for every point of the node, relative to origin.
std::vector<float> RelativeNodePositions(const NodeMeshData& mesh, const Vec3d& origin);

} // namespace korvane
