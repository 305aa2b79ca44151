#pragma once

#include "octree/PointBoxTree.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvane {

// One decoded octree node: per kept point, in record order. Attribute
// vectors the octree does not have stay empty. Immutable once returned, so
// it is shared freely between threads.
struct NodeMeshData {
    std::vector<double> positions; // x, y, z world coordinates
    std::vector<uint8_t> colors;   // r, g, b
    std::vector<float> intensities; // 0..1 over the cloud's intensity range
    std::vector<uint8_t> classifications;
    std::vector<uint8_t> returnNumbers;
    std::vector<uint8_t> numberOfReturns;
    std::vector<uint16_t> pointSourceIds;
    uint64_t pointCount = 0;
    // The positions by place, for searches near a screen position; empty
    // where the producer did not build it (every point is then searched).
    PointBoxTree pointTree;
};

using NodeMeshDataPtr = std::shared_ptr<const NodeMeshData>;

} // namespace korvane

