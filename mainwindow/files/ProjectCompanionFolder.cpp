/*
 * Finds the folder built beside a project file: an orthophoto overview cache for TIFF files, an
 * octree for other renderable files, and none for shapefiles, DXF and DWG drawings or anything not
 * renderable. The kind is chosen from the suffix. Every open-project file of the same kind is then
 * passed as a sibling to CompanionFolderFor, which picks the path. When that folder is named after
 * the whole file name, the choice is logged.
 */
#include "mainwindow/files/ProjectCompanionFolder.h"

#include "core/logging/LogStream.h"
#include "mainwindow/files/FileLoading.h"
#include "project/ProjectDocument.h"

#include <QFileInfo>

#include <optional>
#include <vector>

namespace korvane {

namespace {

std::optional<CompanionKind> CompanionKindOf(const QString& path)
{
    // The suffix is lower-cased, so "scan.TIF" and "scan.tiff" both give Ortho.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff"))
        return CompanionKind::Ortho;
    // Drawings keep their exchange file under their whole name already.
    if (suffix == QLatin1String("shp") || suffix == QLatin1String("dxf") || suffix == QLatin1String("dwg")
        || !FileLoading::IsRenderableFile(path))
        return std::nullopt;
    return CompanionKind::Octree;
}

} // namespace

CompanionFolder ProjectCompanionFolder(const ProjectDocument& document, const QString& absolutePath)
{
    const std::optional<CompanionKind> kind = CompanionKindOf(absolutePath);
    if (!kind)
        return {};
    std::vector<std::string> siblings;
    if (document.IsOpen()) {
        for (const ProjectFileEntry& file : document.Files()) {
            const QString path = document.AbsolutePath(file.path);
            // Only files of the same kind compete for a name. The file itself, when already in the
            // project, is among them.
            if (CompanionKindOf(path) == kind)
                siblings.push_back(path.toStdString());
        }
    }
    // With no open project the sibling list stays empty.
    const CompanionFolder folder = CompanionFolderFor(*kind, absolutePath.toStdString(), siblings);
    if (folder.wholeName)
        logging::LogInfoText(QStringLiteral("[files] %1 keeps its %2 in %3, apart from another file beside it "
                                            "with the same name before the suffix")
                                 .arg(QFileInfo(absolutePath).fileName(),
                                      *kind == CompanionKind::Octree ? QStringLiteral("octree")
                                                                     : QStringLiteral("orthophoto cache"),
                                      QString::fromStdString(folder.path)));
    return folder;
}

} // namespace korvane
