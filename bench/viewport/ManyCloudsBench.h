#pragma once

#include "core/Camera.h"
#include "core/Vec3d.h"
#include "octree/AsyncNodeLoader.h"
#include "octree/NodeMeshCache.h"
#include "octree/OctreeHierarchy.h"
#include "octree/OctreeLoader.h"
#include "octree/OctreeMetadata.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>

namespace korvane::bench {

// A converted octree read from its folder, its nodes streamed by a started
// loader; `box` is the tight box, or the root's where that is empty.
struct OpenedOctree {
    OctreeMetadata metadata{};
    OctreeHierarchy hierarchy;
    std::unique_ptr<OctreeLoader> reader;
    std::unique_ptr<AsyncNodeLoader> loader;
    NodeMeshCache cache{4000};
    BoundingBox box;

    bool Open(const std::string& folder);
};

// Looks at the target from an azimuth and elevation (radians) at a distance.
void Place(Camera& camera, Vec3d target, double azimuth, double elevation, double distance);

struct ManyCloudsOptions {
    int steps = 200;       // camera changes timed
    int settleMs = 60000;  // longest wait for the whole first view
};

// A project of many converted clouds: a tiled survey of `tiles` clouds of
// `pointsPerTile` points, converted once into `cacheFolder` and reused.
// Prints the first frame after opening them all and the level-of-detail
// selection per camera change. Returns the exit code.
int RunManyCloudsBench(const QString& cacheFolder, int tiles, std::uint64_t pointsPerTile,
                       const ManyCloudsOptions& options);

} // namespace korvane::bench
