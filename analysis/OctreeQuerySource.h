#pragma once

#include "core/CloudColorMode.h"
#include "octree/NodeMeshData.h"

#include <QColor>

#include <array>
#include <bitset>
#include <memory>
#include <string>
#include <unordered_map>

namespace korvane {

class OctreeHierarchy;
class OctreeLoader;

// One loaded octree handed by value to a background point query. The
// hierarchy and loader are shared with the viewport; the cached-node map is
// the query's own copy, taken on the GUI thread.
struct OctreeQuerySource {
    std::shared_ptr<const OctreeHierarchy> hierarchy;
    std::shared_ptr<OctreeLoader> loader;
    std::string path;
    std::unordered_map<std::string, NodeMeshDataPtr> cachedNodes;
    CloudColorMode colorMode = CloudColorMode::Rgb;
    std::array<QColor, 256> classColors{};
    double elevationMin = 0.0;
    double elevationMax = 0.0;
    bool hasElevationRange = false;
    std::bitset<256> classVisible = std::bitset<256>().set();
};

} // namespace korvane
