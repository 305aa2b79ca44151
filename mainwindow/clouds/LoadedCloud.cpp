#include "mainwindow/clouds/LoadedCloud.h"

#include "core/logging/LogFormat.h"

#include <QFileInfo>

namespace korvane {

namespace {

const LoadedCloud* FirstWithId(const LoadedClouds& clouds, const std::string& id)
{
    for (const auto& cloud : clouds) {
        if (cloud->id == id)
            return cloud.get();
    }
    return nullptr;
}

QString FileNameOf(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).fileName();
}

} // namespace

QString CloudFileNameForId(const LoadedClouds& clouds, const std::string& id)
{
    if (const LoadedCloud* cloud = FirstWithId(clouds, id))
        return FileNameOf(cloud->path);
    return QString::fromStdString(id);
}

QString FeatureDisplayName(const LoadedClouds& clouds, const std::string& cloudId, int recordIndex)
{
    const LoadedCloud* cloud = FirstWithId(clouds, cloudId);
    if (!cloud)
        return QStringLiteral("%1 #%2").arg(QString::fromStdString(cloudId)).arg(recordIndex);
    int shown = recordIndex;
    if (cloud->geometry && recordIndex >= 0
        && recordIndex < static_cast<int>(cloud->geometry->m_Polylines.size())) {
        const int objectId = cloud->geometry->m_Polylines[static_cast<std::size_t>(recordIndex)].m_ObjectId;
        if (objectId > 0)
            shown = objectId;
    }
    return logging::FileRecordLabel(QString::fromStdString(cloud->path), shown);
}

LoadedCloud* FindLoadedCloud(const LoadedClouds& clouds, const std::string& id)
{
    for (const auto& cloud : clouds) {
        if (cloud->geometry && cloud->id == id)
            return cloud.get();
    }
    return nullptr;
}

LoadedCloud* FindLoadedOctree(const LoadedClouds& clouds, const std::string& id)
{
    for (const auto& cloud : clouds) {
        if (cloud->metadata && cloud->id == id)
            return cloud.get();
    }
    return nullptr;
}

bool LoadedCloudLess(const LoadedCloud& a, const LoadedCloud& b)
{
    const int byName = FileNameOf(a.path).compare(FileNameOf(b.path), Qt::CaseSensitive);
    if (byName != 0)
        return byName < 0;
    return a.id < b.id;
}

std::vector<OctreeQuerySource> QuerySourcesInBox(const LoadedClouds& clouds, double minX, double minY, double maxX,
                                                 double maxY, bool includeHidden)
{
    std::vector<OctreeQuerySource> sources;
    for (const auto& cloud : clouds) {
        if (!cloud->hierarchy || !cloud->loader || (!includeHidden && !cloud->visible))
            continue;
        const double* b = cloud->bounds;
        if (b[0] > maxX || b[3] < minX || b[1] > maxY || b[4] < minY)
            continue;
        OctreeQuerySource source;
        source.hierarchy = cloud->hierarchy;
        source.loader = cloud->loader;
        source.path = cloud->path;
        if (cloud->meshCache)
            source.cachedNodes = cloud->meshCache->Snapshot();
        sources.push_back(std::move(source));
    }
    return sources;
}

} // namespace korvane
