#include "converter/OctreeFreshness.h"

#include "importers/LasFileChecks.h"
#include "platform/AtomicWrite.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace korvane {
namespace {

const char* const kStampName = "korvane-source.json";

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

qint64 IntegerOr(const QJsonObject& object, const char* key, qint64 fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() ? value.toInteger(fallback) : fallback;
}

} // namespace

std::string OctreeFolderForSource(const std::string& sourcePath)
{
    const QFileInfo info(FromUtf8(sourcePath));
    return (info.absolutePath() + "/" + info.completeBaseName() + "_octree").toStdString();
}

const char* OctreeFreshnessName(OctreeFreshness freshness)
{
    switch (freshness) {
    case OctreeFreshness::UpToDate: return "up to date";
    case OctreeFreshness::NoOctreeFolder: return "no octree folder";
    case OctreeFreshness::Incomplete: return "octree folder is incomplete";
    case OctreeFreshness::Mismatch: return "octree does not match the file";
    case OctreeFreshness::SourceNewer: return "file is newer than its octree";
    case OctreeFreshness::SourceUnreadable: return "file cannot be read";
    }
    return "unknown";
}

bool IsLasOrLaz(const QFileInfo& file)
{
    const QString suffix = file.suffix().toLower();
    return suffix == "las" || suffix == "laz";
}

bool ReadLasFingerprint(const QFileInfo& file, LasFingerprint* fingerprint)
{
    const std::string path = file.filePath().toStdString();
    fingerprint->size = file.size();
    return ReadLasPointCount(path, &fingerprint->points)
        && ReadLasHeaderBounds(path, &fingerprint->minX, &fingerprint->minY, &fingerprint->minZ,
                               &fingerprint->maxX, &fingerprint->maxY, &fingerprint->maxZ);
}

bool ReadJsonVector3(const QJsonValue& value, double* x, double* y, double* z)
{
    if (!value.isArray() || value.toArray().size() != 3)
        return false;
    const QJsonArray array = value.toArray();
    double* targets[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        if (!array[i].isDouble())
            return false;
        *targets[i] = array[i].toDouble();
    }
    return true;
}

bool StampMatches(const QJsonObject& stamp, const LasFingerprint& f)
{
    double min[3], max[3];
    if (!ReadJsonVector3(stamp.value("min"), &min[0], &min[1], &min[2])
        || !ReadJsonVector3(stamp.value("max"), &max[0], &max[1], &max[2]))
        return false;
    return IntegerOr(stamp, "size", -1) == f.size
        && IntegerOr(stamp, "points", -1) == static_cast<qint64>(f.points) && min[0] == f.minX
        && min[1] == f.minY && min[2] == f.minZ && max[0] == f.maxX && max[1] == f.maxY
        && max[2] == f.maxZ;
}

bool MetadataMatches(const QJsonObject& metadata, const LasFingerprint& f, const QString& baseName)
{
    if (IntegerOr(metadata, "points", -1) != static_cast<qint64>(f.points))
        return false;
    const QJsonValue name = metadata.value("name");
    if (name.isString() && !name.toString().isEmpty() && name.toString() == baseName)
        return true;
    const QJsonObject tight = metadata.value("tightBoundingBox").toObject();
    double min[3], max[3];
    if (!ReadJsonVector3(tight.value("min"), &min[0], &min[1], &min[2])
        || !ReadJsonVector3(tight.value("max"), &max[0], &max[1], &max[2]))
        return false;
    double scale[3] = {0.0, 0.0, 0.0};
    double parsed[3];
    if (ReadJsonVector3(metadata.value("scale"), &parsed[0], &parsed[1], &parsed[2]))
        std::copy(parsed, parsed + 3, scale);
    const double headerMin[3] = {f.minX, f.minY, f.minZ};
    const double headerMax[3] = {f.maxX, f.maxY, f.maxZ};
    for (int a = 0; a < 3; ++a) {
        const double tolerance = scale[a] > 0.0 ? scale[a] / 2.0 : 0.000001;
        if (std::abs(min[a] - headerMin[a]) > tolerance || std::abs(max[a] - headerMax[a]) > tolerance)
            return false;
    }
    return true;
}

QJsonObject ReadJsonObjectFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

OctreeFreshness CheckOctreeFreshness(const std::string& sourcePath, const std::string& octreeFolder)
{
    const QFileInfo source(FromUtf8(sourcePath));
    const QString folder = FromUtf8(octreeFolder);
    if (!source.exists())
        return OctreeFreshness::SourceUnreadable;
    if (!QFileInfo(folder).isDir())
        return OctreeFreshness::NoOctreeFolder;
    const QFileInfo metadata(folder + "/metadata.json");
    const QFileInfo octree(folder + "/octree.bin");
    if (!metadata.exists() || !QFileInfo::exists(folder + "/hierarchy.bin") || !octree.exists()
        || octree.size() == 0)
        return OctreeFreshness::Incomplete;
    if (IsLasOrLaz(source)) {
        LasFingerprint fingerprint;
        if (!ReadLasFingerprint(source, &fingerprint))
            return OctreeFreshness::SourceUnreadable;
        const QString stampPath = folder + "/" + kStampName;
        if (QFileInfo::exists(stampPath))
            return StampMatches(ReadJsonObjectFile(stampPath), fingerprint) ? OctreeFreshness::UpToDate
                                                                          : OctreeFreshness::Mismatch;
        if (!MetadataMatches(ReadJsonObjectFile(metadata.filePath()), fingerprint,
                             source.completeBaseName()))
            return OctreeFreshness::Mismatch;
        WriteOctreeSourceStamp(sourcePath, octreeFolder);
        return OctreeFreshness::UpToDate;
    }
    return source.lastModified() > metadata.lastModified() ? OctreeFreshness::SourceNewer
                                                           : OctreeFreshness::UpToDate;
}

bool WriteOctreeSourceStamp(const std::string& sourcePath, const std::string& octreeFolder)
{
    const QFileInfo source(FromUtf8(sourcePath));
    LasFingerprint f;
    if (!IsLasOrLaz(source) || !ReadLasFingerprint(source, &f))
        return false;
    // The name says whose the folder is where two files share a stem.
    const QJsonObject stamp{
        {"file", source.fileName()},
        {"max", QJsonArray{f.maxX, f.maxY, f.maxZ}},
        {"min", QJsonArray{f.minX, f.minY, f.minZ}},
        {"points", static_cast<qint64>(f.points)},
        {"size", static_cast<qint64>(f.size)},
        {"version", 1},
    };
    return platform::ReplaceFileContents(FromUtf8(octreeFolder) + "/" + kStampName,
                                         QJsonDocument(stamp).toJson(QJsonDocument::Indented));
}

} // namespace korvane
