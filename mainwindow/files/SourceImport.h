#pragma once

#include "core/SplatTransform.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

struct ProjectFileEntry;

// Bringing a point file that is not LAS/LAZ to a temporary LAS beside it (the
// source path followed by ".tmp.las"), which the octree conversion then reads.
// Runs on a worker thread: it touches no widget and no shared state.
struct SourceImport {
    enum class Kind { None, Pcd, E57, Text, PointFile };
    Kind kind = Kind::None;
    QString sourcePath;
    QString tempLasPath;
    // Text files: the columns chosen when the file was added; without them
    // the columns are found automatically.
    bool hasTextColumns = false;
    int xColumn = -1;
    int yColumn = -1;
    int zColumn = -1;
    int nameColumn = -1;
    // Splat captures: the scale and move the points are imported with, the
    // same the splats are drawn with.
    SplatTransform splatTransform;
};

struct SourceImportResult {
    bool ok = false;
    // On failure, the title and text of the file's load error.
    QString title;
    QString text;
    // Text files: one name per point, in file order.
    std::vector<QString> pointNames;
    std::uint64_t backgroundRemoved = 0;
    std::uint64_t pointsKept = 0;
    // Splat captures: the centre of the points before their transform.
    bool hasSplatCenter = false;
    double splatCenter[3] = {0.0, 0.0, 0.0};
};

// The transform a splat capture's entry asks for, its scale clamped to 1..10.
SplatTransform SplatTransformOf(const ProjectFileEntry& entry);

// The import a file needs by its suffix; Kind::None for LAS/LAZ, which the
// converter reads directly. `entry` may be null.
SourceImport DescribeSourceImport(const QString& absolutePath, const ProjectFileEntry* entry);

// The status text shown while the import runs.
QString SourceImportStatus(const SourceImport& import);

// Runs the import; a failure leaves no temporary file behind.
SourceImportResult RunSourceImport(const SourceImport& import);

} // namespace korvane
