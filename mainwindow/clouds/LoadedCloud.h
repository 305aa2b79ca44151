#pragma once

#include "analysis/OctreeQuerySource.h"
#include "core/LineGeometry.h"
#include "core/OrthoGeoreference.h"
#include "octree/AsyncNodeLoader.h"
#include "octree/LodRenderManagerGL.h"
#include "octree/NodeMeshCache.h"
#include "octree/OctreeHierarchy.h"
#include "octree/OctreeLoader.h"
#include "octree/OctreeMetadata.h"
#include "converter/OrthoOverviewConverter.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace korvane {

// An orthophoto's placement, the height it is drawn at and the builder of its
// overview.
struct LoadedOrtho {
    OrthoGeoreference georeference;
    double drawHeight = 0.0;
    std::unique_ptr<OrthoOverviewConverter> overviewBuilder;
};

// One loaded project file. Members end in reverse order: the orthophoto
// builder (which cancels and waits for its build) and the level-of-detail
// objects before the node-loading thread, the shared reader and hierarchy
// after it.
struct LoadedCloud {
    std::string id;
    std::string path;
    // The octree folder the cloud streams from.
    std::string octreeFolder;
    std::unique_ptr<OctreeMetadata> metadata;
    std::shared_ptr<OctreeHierarchy> hierarchy;
    std::shared_ptr<OctreeLoader> loader;
    std::unique_ptr<AsyncNodeLoader> nodeLoader;
    std::unique_ptr<NodeMeshCache> meshCache;
    std::unique_ptr<LodRenderManagerGL> lod;
    bool visible = true;
    bool splatsLoaded = false;
    double bounds[6] = {}; // min x, y, z, max x, y, z
    // Only for vector files (shapefiles, drawings, the bundle slots).
    std::unique_ptr<LineGeometry> geometry;
    // Only for orthophotos.
    std::unique_ptr<LoadedOrtho> ortho;
    // A text point file's point names, in file order.
    std::vector<QString> pointNames;
};

using LoadedClouds = std::vector<std::unique_ptr<LoadedCloud>>;

// What a band or corridor query reads: every cloud with an octree whose
// bounds meet [minX, maxX] × [minY, maxY], the hidden ones only when asked.
std::vector<OctreeQuerySource> QuerySourcesInBox(const LoadedClouds& clouds, double minX, double minY, double maxX,
                                                 double maxY, bool includeHidden);

// The file name of the cloud with that id; the id itself when none has it.
QString CloudFileNameForId(const LoadedClouds& clouds, const std::string& id);

// "<file name> #<n>": n is the record's object identifier when the cloud's
// geometry has that record with an identifier above 0, else recordIndex.
QString FeatureDisplayName(const LoadedClouds& clouds, const std::string& cloudId, int recordIndex);

// The first cloud with a geometry store and that id; clouds without geometry
// are never returned.
LoadedCloud* FindLoadedCloud(const LoadedClouds& clouds, const std::string& id);

// The loaded octree cloud with that id, or null.
LoadedCloud* FindLoadedOctree(const LoadedClouds& clouds, const std::string& id);

// The order of clouds in a session snapshot: by file name with case
// (UTF-16 code units, so "B.las" before "a.las"), then by id byte for byte.
bool LoadedCloudLess(const LoadedCloud& a, const LoadedCloud& b);

} // namespace korvane
