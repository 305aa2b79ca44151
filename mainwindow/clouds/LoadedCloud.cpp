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

bool LoadedCloudLess(const LoadedCloud& a, const LoadedCloud& b)
{
    const int byName = FileNameOf(a.path).compare(FileNameOf(b.path), Qt::CaseSensitive);
    if (byName != 0)
        return byName < 0;
    return a.id < b.id;
}

} // namespace korvane
