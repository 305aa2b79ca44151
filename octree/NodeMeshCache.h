#pragma once

#include "octree/NodeMeshData.h"

#include <algorithm>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

namespace korvane {

// Decoded meshes of one octree, least recently used evicted beyond its
// capacity. GUI thread only; other threads read a Snapshot. Evicting drops
// only the cache's reference, so meshes held elsewhere stay valid.
class NodeMeshCache
{
public:
    explicit NodeMeshCache(int capacity);
    ~NodeMeshCache();
    NodeMeshCache(const NodeMeshCache&) = delete;
    NodeMeshCache& operator=(const NodeMeshCache&) = delete;

    // The cached mesh or null; a hit becomes the most recently used.
    NodeMeshDataPtr Get(const std::string& name);
    // Whether the name is cached, without making it the most recently used.
    bool Contains(const std::string& name) const { return m_Index.contains(name); }
    void Put(const std::string& name, NodeMeshDataPtr mesh);
    std::unordered_map<std::string, NodeMeshDataPtr> Snapshot() const;

    int Capacity() const { return m_Capacity; }
    size_t Size() const { return m_Entries.size(); }

private:
    using Entry = std::pair<std::string, NodeMeshDataPtr>;
    std::list<Entry> m_Entries; // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> m_Index;
    int m_Capacity;
};

} // namespace korvane
