#pragma once

#include "core/BoundingBox.h"
#include "octree/OctreeMetadata.h"

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

namespace korvane {

// One node of an octree. "r" is the root; a child's name is its parent's
// name followed by its child index digit (0..7).
struct OctreeNode {
    std::string name;
    uint32_t index = 0; // 0 .. NodeCount() - 1 in reading order, for per-node tables
    uint32_t level = 0;
    int64_t byteOffset = 0; // start of the node's records in octree.bin
    int64_t byteSize = 0;   // 0 for a proxy whose chunk was never resolved
    uint64_t numPoints = 0;
    BoundingBox box;
    std::array<OctreeNode*, 8> children{};
};

// The node tree of one octree, read once from hierarchy.bin and read-only
// afterwards, so any thread may walk it without a lock.
class OctreeHierarchy
{
public:
    // Deeper levels cannot hold distinct points: the int32 position grid
    // spans the root cube at most 2^32 times.
    static constexpr uint32_t kMaxLevel = 40;
    static constexpr int64_t kRecordSize = 22;

    OctreeHierarchy() = default;
    OctreeHierarchy(const OctreeHierarchy&) = delete;
    OctreeHierarchy& operator=(const OctreeHierarchy&) = delete;

    // Reads the whole tree, replacing an earlier one. A damaged file loads
    // as far as it can be trusted, with one warning naming the file.
    OctreeLoadResult Load(const std::string& path, const OctreeMetadata& metadata);

    OctreeNode* Root() const { return m_Root; }
    OctreeNode* FindNode(const std::string& name) const;
    size_t NodeCount() const { return m_Nodes.size(); }

private:
    std::deque<OctreeNode> m_Nodes; // stable addresses: the map's keys view their names
    std::unordered_map<std::string_view, OctreeNode*> m_ByName;
    OctreeNode* m_Root = nullptr;
};

// The box of child index i of a box: bit 4 upper half in x, bit 2 in y,
// bit 1 in z.
BoundingBox ChildBox(const BoundingBox& parent, int index);

} // namespace korvane
