#pragma once

#include <QFileInfo>
#include <QJsonObject>
#include <QJsonValue>

#include <cstdint>
#include <string>

namespace korvane {

enum class OctreeFreshness : std::int32_t {
    UpToDate = 0,
    NoOctreeFolder = 1,
    Incomplete = 2,
    Mismatch = 3,
    SourceNewer = 4,
    SourceUnreadable = 5,
};

// What identifies a LAS/LAZ file: its size, point count and header bounds.
struct LasFingerprint {
    std::int64_t size = 0;
    std::uint64_t points = 0;
    double minX = 0.0, minY = 0.0, minZ = 0.0;
    double maxX = 0.0, maxY = 0.0, maxZ = 0.0;
};

// The octree folder named after the source's stem: <folder>/<complete base
// name>_octree. A project file sharing its stem with another one may use the
// folder named after its whole file name instead (CompanionFolderFor).
std::string OctreeFolderForSource(const std::string& sourcePath);
OctreeFreshness CheckOctreeFreshness(const std::string& sourcePath, const std::string& octreeFolder);
const char* OctreeFreshnessName(OctreeFreshness freshness);
// Writes korvane-source.json for a LAS/LAZ source; false for other files, an
// unreadable header or a failed write.
bool WriteOctreeSourceStamp(const std::string& sourcePath, const std::string& octreeFolder);

bool IsLasOrLaz(const QFileInfo& file);
bool ReadLasFingerprint(const QFileInfo& file, LasFingerprint* fingerprint);
bool StampMatches(const QJsonObject& stamp, const LasFingerprint& fingerprint);
bool MetadataMatches(const QJsonObject& metadata, const LasFingerprint& fingerprint,
                     const QString& baseName);
QJsonObject ReadJsonObjectFile(const QString& path);
bool ReadJsonVector3(const QJsonValue& value, double* x, double* y, double* z);

} // namespace korvane
