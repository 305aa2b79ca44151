/*
 * Turns a node's mesh into the two per-point float arrays the viewport uploads: colours through
 * the shared point colouring, and positions relative to an origin.
 */
#include "viewport/NodeAttributes.h"

#include "viewport/PointColors.h"

namespace korvane {

std::vector<float> ComputeNodeColors(const NodeMeshData& mesh, const NodeColoring& coloring)
{
    // When the cloud has no elevation range, both bounds go as null pointers.
    const double* rangeMin = coloring.elevationRange ? &coloring.elevationRange->first : nullptr;
    const double* rangeMax = coloring.elevationRange ? &coloring.elevationRange->second : nullptr;
    std::vector<float> colors(3 * mesh.pointCount, 0.0f);
    ComputeNodePointColors(mesh, coloring.mode, coloring.palette, colors, rangeMin, rangeMax, coloring.layerColor);
    return colors;
}

std::vector<float> RelativeNodePositions(const NodeMeshData& mesh, const Vec3d& origin)
{
    const uint64_t n = mesh.pointCount;
    std::vector<float> positions(3 * n);
    for (uint64_t i = 0; i < n; ++i) {
        // The subtraction happens in double before narrowing, so coordinates far from the origin
        // keep their precision as small floats.
        positions[3 * i] = float(mesh.positions[3 * i] - origin.x);
        positions[3 * i + 1] = float(mesh.positions[3 * i + 1] - origin.y);
        positions[3 * i + 2] = float(mesh.positions[3 * i + 2] - origin.z);
    }
    return positions;
}

} // namespace korvane
