#pragma once

#include "octree/NodeMeshData.h"

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvane {

class OctreeHierarchy;
class OctreeLoader;
struct OctreeNode;

// The ten points nearest to a plan position seen so far, nearest first.
struct NearestSurfaceCandidates {
    struct Entry {
        double squaredDistance = 0.0; // in plan
        double x = 0.0;
        double y = 0.0;
        double z = 0.0;
    };
    static constexpr std::int32_t kCapacity = 10;

    std::array<Entry, kCapacity> entries{};
    std::int32_t count = 0;
    double worstSquaredDistance = std::numeric_limits<double>::max();
};

// One loaded cloud to search: its tree, its reader for nodes that are not
// cached, a snapshot of its cached nodes and the classes that count.
struct TerrainSurfaceSource {
    std::shared_ptr<OctreeHierarchy> hierarchy;
    std::shared_ptr<OctreeLoader> loader;
    std::unordered_map<std::string, NodeMeshDataPtr> cachedNodes;
    std::array<std::uint64_t, 4> classMask{~0ull, ~0ull, ~0ull, ~0ull}; // bit c admits class c
};

struct TerrainSurfaceSearch {
    double initialRadius = 1.0; // metres; 0 or less means 1
    double maxRadius = 64.0;
};

// Decides whether a point (x, y, z) may be used; an empty filter admits all.
using TerrainPointFilter = std::function<bool(const double* xyz)>;

// The ground height at (x, y): the plane through the nearest three
// non-collinear points among the ten nearest, searched within a radius that
// doubles up to the maximum. False (z untouched) when fewer than three
// usable points lie within the maximum radius.
bool TerrainSurfaceZAt(double x, double y, const std::vector<TerrainSurfaceSource>& sources,
                       const TerrainSurfaceSearch& search, const TerrainPointFilter& filter, double& z);

// Many height searches over the same sources, as one drape makes: a node is
// read from disk once, and its admitted points are bucketed in plan cells the
// first time a search reaches it, so later searches look at the cells around
// them instead of every point of the node. Answers are those of
// TerrainSurfaceZAt. The sources must outlive the index.
class TerrainSurfaceIndex
{
public:
    explicit TerrainSurfaceIndex(const std::vector<TerrainSurfaceSource>& sources);
    ~TerrainSurfaceIndex();
    TerrainSurfaceIndex(const TerrainSurfaceIndex&) = delete;
    TerrainSurfaceIndex& operator=(const TerrainSurfaceIndex&) = delete;

    bool ZAt(double x, double y, const TerrainSurfaceSearch& search, const TerrainPointFilter& filter, double& z);

private:
    struct NodePoints;
    const NodePoints& Points(std::size_t source, const OctreeNode& node);
    void Scan(std::size_t source, double x, double y, double r, const TerrainPointFilter& filter,
              NearestSurfaceCandidates& candidates);

    const std::vector<TerrainSurfaceSource>& m_Sources;
    std::vector<std::unordered_map<const OctreeNode*, std::unique_ptr<NodePoints>>> m_Nodes;
    std::vector<std::uint64_t> m_Gathered; // scratch of one scan
};

// Points at equal distances keep the order they were offered in.
void OfferTerrainCandidate(NearestSurfaceCandidates& candidates, double px, double py, double pz, double queryX,
                           double queryY);

// Entries nearest first; false (z untouched) with fewer than three.
bool FitTerrainPlane(const NearestSurfaceCandidates::Entry* entries, std::int32_t count, double x, double y, double& z);

} // namespace korvane
