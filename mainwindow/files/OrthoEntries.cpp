/*
 * Loads tiled GeoTIFF orthophotos as entries of the loaded-cloud list and manages the height they
 * are drawn at. Load reads the placement, then either shows a fresh overview from the companion
 * folder at once or starts an OrthoOverviewConverter. That converter's completion goes through
 * OnBuildFinished to the same LoadCachedPreview. LoadCachedPreview validates the cached metadata
 * and pixels and lays the image flat at the override height or at the mean height of the loaded
 * octrees. It then hands the image to the viewer and warns about damaged tiles. Z changes go
 * through ChangeZ, which emits an undo record before ApplyOrthoZ moves the image and stores the
 * override.
 */
#include "mainwindow/files/OrthoEntries.h"

#include "converter/CompanionFolders.h"
#include "converter/OrthoOverviewConverter.h"
#include "core/logging/LogStream.h"
#include "importers/OrthoPlacement.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/files/ProjectCompanionFolder.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace korvane {

namespace {

// Bounds run min X, min Y, min Z, then max X, max Y, max Z, with originWorldY as the top edge. A
// 1000×500 image at 0.1 per pixel from (5000, 2000) spans X 5000–5100 and Y 1950–2000, flat at z.
void SetOrthoBounds(LoadedCloud& cloud, const OrthoGeoreference& placement, double z)
{
    cloud.bounds[0] = placement.originWorldX;
    cloud.bounds[1] = placement.originWorldY - placement.imageHeight * placement.pixelScaleY;
    cloud.bounds[2] = z;
    cloud.bounds[3] = placement.originWorldX + placement.imageWidth * placement.pixelScaleX;
    cloud.bounds[4] = placement.originWorldY;
    cloud.bounds[5] = z;
}

// Division rounded up: 1000 pixels in 256-pixel tiles need 4 tiles. The sum is taken in 64 bits so
// it cannot overflow, and tile must not be 0.
qint64 TileCount(std::uint32_t image, std::uint32_t tile)
{
    return (qint64(image) + tile - 1) / tile;
}

// The tiles an overview build left empty, as pixel ranges of the image (the
// first three; the count says how many more), for a warning that says where
// the orthophoto is damaged. The tile sizes are not 0.
QString DamagedArea(const QJsonArray& tiles, const OrthoGeoreference& placement)
{
    constexpr qsizetype kNamed = 3;
    const qint64 across = TileCount(placement.imageWidth, placement.tileWidth);
    const qint64 down = TileCount(placement.imageHeight, placement.tileHeight);
    QStringList areas;
    for (qsizetype i = 0; i < std::min(tiles.size(), kNamed); ++i) {
        // Clamped to the image: the list comes from a file on disk.
        const QJsonArray tile = tiles[i].toArray();
        // Tile indices become pixel starts: with 256-pixel tiles, index 2 starts at pixel 512.
        const qint64 x0 = std::clamp<qint64>(tile[0].toInteger(), 0, across - 1) * placement.tileWidth;
        const qint64 y0 = std::clamp<qint64>(tile[1].toInteger(), 0, down - 1) * placement.tileHeight;
        // The last tile is cut at the image edge: in a 1000-pixel-wide image, the tile starting at
        // 768 ends at 999, not 1023.
        const qint64 x1 = std::min<qint64>(x0 + placement.tileWidth, placement.imageWidth) - 1;
        const qint64 y1 = std::min<qint64>(y0 + placement.tileHeight, placement.imageHeight) - 1;
        areas << OrthoEntries::tr("pixels x %1–%2, y %3–%4").arg(x0).arg(x1).arg(y0).arg(y1);
    }
    // With five damaged tiles, three ranges are named followed by "and 2 more".
    if (tiles.size() > kNamed)
        areas << OrthoEntries::tr("and %1 more").arg(tiles.size() - kNamed);
    return areas.join(QStringLiteral("; "));
}

} // namespace

OrthoEntries::OrthoEntries(ProjectDocument& document, LoadedClouds& clouds, FileLoading& files, Host host,
                           QObject* parent)
    : QObject(parent)
    , m_Document(document)
    , m_Clouds(clouds)
    , m_Files(files)
    , m_Host(std::move(host))
{
}

LoadedCloud* OrthoEntries::FindOrtho(const std::string& id) const
{
    for (const auto& cloud : m_Clouds) {
        // Entries without an ortho part are skipped, so a point cloud with the same id is never
        // returned.
        if (cloud->ortho && cloud->id == id)
            return cloud.get();
    }
    return nullptr;
}

bool OrthoEntries::Load(const std::string& id, const QString& absolutePath, const QString& suffix)
{
    // False tells the caller that the file is not an orthophoto. True means this method took the
    // file, even when it only reported a failure.
    if (suffix != QLatin1String("tif") && suffix != QLatin1String("tiff"))
        return false;
    const QString name = QFileInfo(absolutePath).fileName();
    OrthoGeoreference placement;
    QString error;
    // A failed read that leaves the refusal unset is treated as a placement error.
    OrthoRefusal refusal = OrthoRefusal::Placement;
    if (!ReadOrthoGeoreference(absolutePath, placement, &error, &refusal)) {
        if (refusal == OrthoRefusal::NotTiled) {
            // Its placement may be fine: the layout is what has to change.
            const QFileInfo info(absolutePath);
            // The suggested name keeps the suffix, so scan.tif becomes scan_tiled.tif.
            const QString tiled = info.completeBaseName() + QStringLiteral("_tiled.") + info.suffix();
            m_Files.ReportLoadFailure(
                id, tr("Orthophoto Load Error"),
                tr("%1 cannot be shown: it is stored in strips, and Korvane shows only orthophotos stored in "
                   "tiles.\n\nRe-save it tiled, for example with GDAL:\ngdal_translate -co TILED=YES \"%1\" "
                   "\"%2\"\nthen add %2 to the project.")
                    .arg(name, tiled));
            return true;
        }
        m_Files.ReportLoadFailure(id, tr("Orthophoto Load Error"),
                                  tr("Failed to read orthophoto placement:\n%1\n\n%2").arg(name, error));
        return true;
    }
    const std::string source = absolutePath.toStdString();
    const QString folder = QString::fromStdString(ProjectCompanionFolder(m_Document, absolutePath).path);
    // With a fresh overview the image is shown synchronously and no build starts.
    if (IsOrthoOverviewFresh(source, folder.toStdString())) {
        // A cache of an earlier version learns whose it is.
        ClaimCompanionFolder(CompanionKind::Ortho, source, folder.toStdString());
        LoadCachedPreview(id, absolutePath, placement, folder);
        return true;
    }

    // Any earlier state of this entry is dropped before the new entry for the id is added.
    m_Files.UnloadEntry(id);
    auto cloud = std::make_unique<LoadedCloud>();
    cloud->id = id;
    cloud->path = source;
    cloud->ortho = std::make_unique<LoadedOrtho>();
    cloud->ortho->georeference = placement;
    // The cloud entry owns the builder until OnBuildFinished hands it to deleteLater.
    cloud->ortho->overviewBuilder = std::make_unique<OrthoOverviewConverter>();
    OrthoOverviewConverter* builder = cloud->ortho->overviewBuilder.get();
    connect(builder, &OrthoOverviewConverter::ProgressUpdated, this,
            [this, id](int percent) { m_Files.SetFileProgress(id, percent); });
    // A build started while a project opened fails as quietly as any other
    // file of it, however late it ends.
    connect(builder, &OrthoOverviewConverter::ConversionFinished, this,
            [this, id, absolutePath, placement, folder, quiet = m_Files.ErrorBoxesSuppressed()](
                bool success, const std::string& message) {
                const auto quietBoxes = m_Files.QuietErrorBoxes(quiet);
                OnBuildFinished(id, absolutePath, placement, folder, success, QString::fromStdString(message));
            });
    // The entry is listed before the build starts, so FindOrtho finds it when the completion
    // arrives.
    m_Clouds.push_back(std::move(cloud));
    m_Files.SetFileProgress(id, 0);
    logging::LogInfoText(QStringLiteral("[ortho] building the overview of %1").arg(absolutePath));
    builder->Convert(source, placement, folder.toStdString());
    return true;
}

void OrthoEntries::OnBuildFinished(const std::string& id, const QString& path, const OrthoGeoreference& placement,
                                   const QString& folder, bool success, const QString& error)
{
    // Progress is set to -1 first for every outcome, including an entry that has since gone.
    m_Files.SetFileProgress(id, -1);
    LoadedCloud* cloud = FindOrtho(id);
    // The entry may have been unloaded while the build ran; nothing more is done then.
    if (!cloud)
        return;
    // The builder is the sender: it goes once this call has returned.
    if (cloud->ortho->overviewBuilder)
        cloud->ortho->overviewBuilder.release()->deleteLater();
    if (success) {
        LoadCachedPreview(id, path, placement, folder);
        return;
    }
    m_Files.ReportLoadFailure(id, tr("Orthophoto Preview Error"),
                              tr("Failed to build orthophoto preview:\n%1\n\n%2").arg(QFileInfo(path).fileName(), error));
    // The failed entry is removed after the report.
    m_Files.UnloadEntry(id);
}

bool OrthoEntries::LoadCachedPreview(const std::string& id, const QString& path, const OrthoGeoreference& placement,
                                     const QString& folder)
{
    const QString name = QFileInfo(path).fileName();
    const auto unreadable = [&] {
        m_Files.ReportLoadFailure(id, tr("Orthophoto Load Error"),
                                  tr("Could not read the cached orthophoto preview for %1").arg(name));
        return false;
    };
    QFile metadataFile(QDir(folder).filePath(QString::fromLatin1(OrthoOverviewConverter::MetadataFileName())));
    if (!metadataFile.open(QIODevice::ReadOnly))
        return unreadable();
    const QJsonObject metadata = QJsonDocument::fromJson(metadataFile.readAll()).object();
    const qint64 width = metadata.value(QStringLiteral("overviewWidth")).toInteger();
    const qint64 height = metadata.value(QStringLiteral("overviewHeight")).toInteger();
    QFile overviewFile(QDir(folder).filePath(QString::fromLatin1(OrthoOverviewConverter::OverviewFileName())));
    if (!overviewFile.open(QIODevice::ReadOnly))
        return unreadable();
    const QByteArray pixels = overviewFile.readAll();
    // The overview holds 4 bytes per pixel, so a 512×256 overview must be exactly 524,288 bytes. A
    // size of zero or less, as a missing key gives, also counts as corrupt.
    if (width <= 0 || height <= 0 || pixels.size() != width * height * 4) {
        m_Files.ReportLoadFailure(id, tr("Orthophoto Load Error"),
                                  tr("The cached orthophoto preview for %1 is corrupt or incomplete").arg(name));
        return false;
    }

    // Reuses the entry left by a build. From a fresh cache there is none yet, so one is created
    // here and added to m_Clouds only after the viewer has it.
    LoadedCloud* cloud = FindOrtho(id);
    std::unique_ptr<LoadedCloud> created;
    if (!cloud) {
        m_Files.UnloadEntry(id);
        created = std::make_unique<LoadedCloud>();
        created->id = id;
        created->path = path.toStdString();
        created->ortho = std::make_unique<LoadedOrtho>();
        created->ortho->georeference = placement;
        cloud = created.get();
    }
    const std::optional<double> override = CurrentOverride(id);
    // An override wins over the automatic height.
    const double z = override.value_or(AutomaticZ());
    cloud->ortho->drawHeight = z;
    SetOrthoBounds(*cloud, placement, z);
    const BoundingBox box{cloud->bounds[0], cloud->bounds[1], cloud->bounds[2],
                          cloud->bounds[3], cloud->bounds[4], cloud->bounds[5]};
    // A project being opened keeps its stored view.
    const bool opening = m_Files.ErrorBoxesSuppressed();
    if (!opening && m_Host.frameCamera)
        m_Host.frameCamera(box);
    const ProjectFileEntry* file = m_Document.FindFile(id);
    // An entry missing from the document is shown.
    cloud->visible = !file || file->visible;
    // Without a viewer only the entry's own data is set.
    if (m_Viewer) {
        if (!opening) {
            const Vec3d centre = box.Center();
            m_Viewer->SetReferenceOrigin(centre.x, centre.y, centre.z);
        }
        PointCloudGLWidget* gl = m_Viewer->GlWidget();
        const std::vector<uint8_t> overview(pixels.begin(), pixels.end());
        gl->SetCloudOrthoTiles(id, path.toStdString(), placement, overview, int(width), int(height), z);
        if (file)
            gl->SetCloudOpacity(id, float(file->orthoOpacity) / 100.0f);
        if (!cloud->visible)
            gl->SetCloudVisible(id, false);
        gl->update();
    }
    if (created)
        m_Clouds.push_back(std::move(created));
    logging::LogInfoText(QStringLiteral("[ortho] %1 shown at Z %2").arg(path).arg(z, 0, 'f', 3));
    m_Files.EntryLoaded(id);
    // Said on every load from this overview, until the file is replaced.
    const QJsonArray damaged = metadata.value(QLatin1String(OrthoOverviewConverter::DamagedTilesKey())).toArray();
    // Tile sizes above 0 are required because TileCount and DamagedArea divide by them.
    if (!damaged.isEmpty() && placement.tileWidth > 0 && placement.tileHeight > 0) {
        // A 1000×600 image in 256-pixel tiles has 4 × 3 = 12 tiles.
        const qint64 tiles = TileCount(placement.imageWidth, placement.tileWidth)
            * TileCount(placement.imageHeight, placement.tileHeight);
        m_Files.ReportLoadWarning(
            tr("Orthophoto Damaged"),
            tr("%1 is damaged: %2 of its %3 tiles cannot be read. The unreadable area (%4) is left empty; the "
               "rest of the orthophoto is shown.\n\nCopy or export the orthophoto again from its source to fill the "
               "gap.")
                .arg(name)
                .arg(damaged.size())
                .arg(tiles)
                .arg(DamagedArea(damaged, placement)));
    }
    return true;
}

double OrthoEntries::AutomaticZ() const
{
    double sum = 0.0;
    int count = 0;
    // Only entries with octree metadata count. Two octrees spanning Z 0–10 and 20–40 give (5 + 30)
    // / 2 = 17.5.
    for (const auto& cloud : m_Clouds) {
        if (!cloud->metadata)
            continue;
        sum += (cloud->bounds[2] + cloud->bounds[5]) * 0.5;
        ++count;
    }
    return count > 0 ? sum / count : 0.0;
}

std::optional<double> OrthoEntries::CurrentOverride(const std::string& id) const
{
    const ProjectFileEntry* file = m_Document.FindFile(id);
    if (!file || !file->hasOrthoZOverride)
        return std::nullopt;
    return file->orthoZOverride;
}

void OrthoEntries::ApplyOrthoZ(const std::string& id, bool hasOverride, double z)
{
    LoadedCloud* cloud = FindOrtho(id);
    if (!cloud)
        return;
    // Without an override the image goes back to the automatic height at
    // once, as it would at the next load.
    const double shown = hasOverride ? z : AutomaticZ();
    cloud->ortho->drawHeight = shown;
    // Min and max Z are set together so the image stays flat.
    cloud->bounds[2] = shown;
    cloud->bounds[5] = shown;
    if (m_Viewer) {
        m_Viewer->GlWidget()->SetCloudOrthoZ(id, shown);
        m_Viewer->GlWidget()->update();
    }
    // The document receives the flag and the value; the value is passed even when there is no
    // override.
    m_Document.SetFileOrthoZOverride(id, hasOverride, z);
}

void OrthoEntries::ChangeZ(const std::string& id, double z)
{
    // The previous state is read from the document before ApplyOrthoZ overwrites it.
    const std::optional<double> before = CurrentOverride(id);
    OrthoZEdit edit;
    edit.m_CloudId = id;
    edit.m_HasBeforeZ = before.has_value();
    edit.m_BeforeZ = before.value_or(0.0);
    edit.m_HasAfterZ = true;
    edit.m_AfterZ = z;
    // The edit carries both states, so undo and redo can each restore their side.
    emit OrthoZEdited(edit);
    ApplyOrthoZ(id, true, z);
}

void OrthoEntries::OnZeroZ(const std::string& orthoId)
{
    // Does nothing when the id is not a loaded orthophoto.
    if (!FindOrtho(orthoId))
        return;
    // Zero Z sets an override at 0; it does not return the image to the automatic height.
    ChangeZ(orthoId, 0.0);
}

void OrthoEntries::OnAdjustZ(const std::string& orthoId, const std::string& sourceCloudId)
{
    // The source may be any loaded entry; the search does not check for an ortho part.
    const auto source = std::find_if(m_Clouds.begin(), m_Clouds.end(),
                                     [&](const auto& cloud) { return cloud->id == sourceCloudId; });
    if (source == m_Clouds.end()) {
        if (m_Host.toastError)
            m_Host.toastError(tr("Adjust Z: the selected point cloud is no longer loaded."));
        return;
    }
    if (!FindOrtho(orthoId))
        return;
    // The orthophoto moves to the source's minimum Z, not to its centre.
    ChangeZ(orthoId, (*source)->bounds[2]);
}

} // namespace korvane
