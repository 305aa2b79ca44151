/*
 * Prepares and runs the step that turns a point file the octree converter cannot read directly
 * into a temporary LAS beside it. DescribeSourceImport picks the kind by suffix and copies the
 * entry's splat transform and chosen text columns. SourceImportStatus gives the progress text.
 * RunSourceImport calls the matching importer; on failure it deletes the temporary file and
 * returns a translated title and text. Texts are marked with QT_TRANSLATE_NOOP under the
 * FileLoading context and looked up by Tr when used.
 */
#include "mainwindow/files/SourceImport.h"

#include "importers/E57Import.h"
#include "importers/PcdImport.h"
#include "importers/SplatFileLoader.h"
#include "importers/TextPoints.h"
#include "project/ProjectRecords.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace korvane {

namespace {

QString Tr(const char* text)
{
    // The context matches the one in QT_TRANSLATE_NOOP, so the marked texts are found at run time.
    return QCoreApplication::translate("korvane::FileLoading", text);
}

SourceImportResult Failure(const SourceImport& import, const char* title, const char* text, const QString& error)
{
    // Every failure path goes through here, so a half-written temporary LAS never stays.
    QFile::remove(import.tempLasPath);
    SourceImportResult result;
    result.title = Tr(title);
    // %1 is the source file name and %2 the importer's error; for example "Failed to read E57
    // file:\nscan.e57\n\n" followed by the error.
    result.text = Tr(text).arg(QFileInfo(import.sourcePath).fileName(), error);
    return result;
}

SourceImportResult ImportText(const SourceImport& import)
{
    TextPoints points;
    QString error;
    // Columns chosen when the file was added take precedence; otherwise ReadTextPoints finds them
    // itself.
    const bool read = import.hasTextColumns
                          ? ReadTextPointsWithColumns(import.sourcePath, import.xColumn, import.yColumn,
                                                      import.zColumn, import.nameColumn, points, &error)
                          : ReadTextPoints(import.sourcePath, points, &error);
    if (!read)
        return Failure(import, QT_TRANSLATE_NOOP("korvane::FileLoading", "Import Error"),
                       QT_TRANSLATE_NOOP("korvane::FileLoading", "Failed to read text point file:\n%1\n\n%2"), error);
    if (!WriteTextPointsToLas(points, import.tempLasPath, &error))
        return Failure(import, QT_TRANSLATE_NOOP("korvane::FileLoading", "Import Error"),
                       QT_TRANSLATE_NOOP("korvane::FileLoading", "Failed to convert text points to LAS:\n%1\n\n%2"),
                       error);
    SourceImportResult result;
    result.ok = true;
    // The names move into the result in file order, one per point.
    result.pointNames = std::move(points.names);
    return result;
}

} // namespace

SplatTransform SplatTransformOf(const ProjectFileEntry& entry)
{
    SplatTransform transform;
    // Stored scales outside the range are pulled in; 0 becomes 1 and 25 becomes 10.
    transform.factor = std::clamp(entry.splatScale, 1, 10);
    transform.hasTarget = entry.hasSplatTarget;
    transform.target[0] = entry.splatTarget.x;
    transform.target[1] = entry.splatTarget.y;
    transform.target[2] = entry.splatTarget.z;
    return transform;
}

SourceImport DescribeSourceImport(const QString& absolutePath, const ProjectFileEntry* entry)
{
    SourceImport import;
    import.sourcePath = absolutePath;
    import.tempLasPath = absolutePath + QStringLiteral(".tmp.las");
    // The suffix is compared lower-cased. Any suffix not listed, such as las or laz, leaves the
    // kind at None.
    const QString suffix = QFileInfo(absolutePath).suffix().toLower();
    if (suffix == QLatin1String("pcd"))
        import.kind = SourceImport::Kind::Pcd;
    else if (suffix == QLatin1String("e57"))
        import.kind = SourceImport::Kind::E57;
    else if (suffix == QLatin1String("txt") || suffix == QLatin1String("csv") || suffix == QLatin1String("xyz")
             || suffix == QLatin1String("pts"))
        import.kind = SourceImport::Kind::Text;
    else if (QStringList{QStringLiteral("ply"), QStringLiteral("splat"), QStringLiteral("spz"), QStringLiteral("sog"),
                         QStringLiteral("gltf"), QStringLiteral("glb")}
                 .contains(suffix))
        import.kind = SourceImport::Kind::PointFile;
    // Only point files take the splat transform. Text columns are copied whenever the entry has
    // them, whatever the kind.
    if (entry && import.kind == SourceImport::Kind::PointFile)
        import.splatTransform = SplatTransformOf(*entry);
    if (entry && entry->hasTextColumns) {
        import.hasTextColumns = true;
        import.xColumn = entry->xColumn;
        import.yColumn = entry->yColumn;
        import.zColumn = entry->zColumn;
        import.nameColumn = entry->idColumn;
    }
    return import;
}

QString SourceImportStatus(const SourceImport& import)
{
    const QString name = QFileInfo(import.sourcePath).fileName();
    switch (import.kind) {
    case SourceImport::Kind::Pcd: return Tr(QT_TRANSLATE_NOOP("korvane::FileLoading", "Converting PCD to LAS: %1...")).arg(name);
    case SourceImport::Kind::E57: return Tr(QT_TRANSLATE_NOOP("korvane::FileLoading", "Reading E57: %1...")).arg(name);
    case SourceImport::Kind::Text:
    case SourceImport::Kind::PointFile:
        return Tr(QT_TRANSLATE_NOOP("korvane::FileLoading", "Reading points from %1...")).arg(name);
    // None has no status and gives an empty string.
    case SourceImport::Kind::None: break;
    }
    return {};
}

SourceImportResult RunSourceImport(const SourceImport& import)
{
    QString error;
    switch (import.kind) {
    // Nothing to convert: success, and no temporary file is written.
    case SourceImport::Kind::None: {
        SourceImportResult result;
        result.ok = true;
        return result;
    }
    case SourceImport::Kind::Pcd:
        if (!ConvertPcdToLas(import.sourcePath, import.tempLasPath, &error))
            return Failure(import, QT_TRANSLATE_NOOP("korvane::FileLoading", "Conversion Error"),
                           QT_TRANSLATE_NOOP("korvane::FileLoading", "Failed to convert PCD to LAS:\n%1\n\n%2"), error);
        // A successful PCD or E57 conversion leaves the switch and returns the plain success
        // result below.
        break;
    case SourceImport::Kind::E57:
        if (!ConvertE57ToLas(import.sourcePath, import.tempLasPath, &error))
            return Failure(import, QT_TRANSLATE_NOOP("korvane::FileLoading", "Import Error"),
                           QT_TRANSLATE_NOOP("korvane::FileLoading", "Failed to read E57 file:\n%1\n\n%2"), error);
        break;
    case SourceImport::Kind::Text:
        return ImportText(import);
    case SourceImport::Kind::PointFile: {
        // The points only; splat caches come with the splat entries.
        SplatConvertStats stats;
        // No cache path is passed, so only the temporary LAS is written.
        if (!SplatFileLoader::Convert(import.sourcePath, import.tempLasPath, &error, &stats, QString(),
                                      import.splatTransform))
            return Failure(import, QT_TRANSLATE_NOOP("korvane::FileLoading", "Import Error"),
                           QT_TRANSLATE_NOOP("korvane::FileLoading", "Failed to read point file:\n%1\n\n%2"), error);
        SourceImportResult result;
        result.ok = true;
        result.backgroundRemoved = stats.backgroundRemoved;
        result.pointsKept = stats.pointsKept;
        // The centre is reported on every successful point-file import, copied from the
        // converter's stats.
        result.hasSplatCenter = true;
        std::copy(std::begin(stats.center), std::end(stats.center), result.splatCenter);
        return result;
    }
    }
    SourceImportResult result;
    result.ok = true;
    return result;
}

} // namespace korvane
