#pragma once

#include <cstdint>

namespace korvane {

// What snapping may land on; the bits combine into one mask.
enum SnapElementMask : std::uint8_t {
    SnapVectorVertices = 1, // vector vertices first, then their lines
    SnapCloudPoints = 2,
    SnapTerrain = 4,
    SnapOrthophoto = 8,
};

} // namespace korvane
