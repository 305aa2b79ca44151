/*
 * Takes project files from disk into the viewer and keeps their load state. AddFiles checks each
 * path and registers it with the document. LoadCloudEntry then routes it: shapefiles load
 * directly, kind loaders handle drawings and orthophotos, and anything else opens an up-to-date
 * octree or is queued for conversion. Queue signals report progress and import results and end in
 * OpenOctree, which adds the entry to the shared m_Clouds. Per-id maps hold progress, errors,
 * quiet flags and import data waiting for the octree. After each octree opens outside project
 * opening, the far rule hides distant clouds into m_FarHidden, and m_FarRuleActing marks those
 * visibility changes as the rule's.
 */
#include "mainwindow/files/FileLoading.h"

#include "core/CloudColorMode.h"

#include "converter/OctreeFreshness.h"
#include "dialogs/TextImportDialog.h"
#include "editing/StylePalette.h"
#include "importers/LasFileChecks.h"
#include "importers/SplatFileLoader.h"
#include "importers/SplatTransformFile.h"
#include "core/logging/LogStream.h"
#include "mainwindow/files/ConversionQueue.h"
#include "mainwindow/files/ProjectCompanionFolder.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "project/ProjectDocument.h"
#include "vectorstore/ShapefileReader.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QFileInfo>
#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace korvane {

namespace {

// Mesh cache entries per octree; enough for a full point budget of small nodes.
constexpr int kNodeCacheCapacity = 4000;

// Lower-cased, so "Scan.LAZ" gives "laz" and suffix checks ignore case.
QString Suffix(const QString& path)
{
    return QFileInfo(path).suffix().toLower();
}

QString Key(const std::string& id)
{
    return QString::fromStdString(id);
}

} // namespace

FileLoading::FileLoading(ProjectDocument& document, LoadedClouds& clouds, WindowPrompts& prompts, QObject* parent)
    : QObject(parent)
    , m_Document(document)
    , m_Clouds(clouds)
    , m_Prompts(prompts)
    , m_Queue(new ConversionQueue(this))
{
    connect(m_Queue, &ConversionQueue::JobProgress, this,
            [this](std::string id, int percent) { OnConversionProgress(id, percent); });
    connect(m_Queue, &ConversionQueue::JobFinished, this,
            [this](std::string id, std::string folder, bool success, QString error) {
                OnConversionFinished(id, folder, success, error);
            });
    connect(m_Queue, &ConversionQueue::ImportFinished, this,
            [this](std::string id, SourceImportResult result) { OnImportFinished(id, result); });
    // A removed file leaves the window with its running work.
    connect(&m_Document, &ProjectDocument::FileRemoved, this, [this](const std::string& id) {
        m_FarHidden.Take(id);
        m_FarHidden.Forget(id);
        UnloadEntry(id);
        m_LoadErrors.remove(Key(id));
        m_PendingPointNames.remove(Key(id));
        m_PendingSplatCenters.remove(Key(id));
        m_QuietConversions.remove(Key(id));
        emit FileStateChanged(id);
        UpdateFarRegionBanner();
    });
    connect(&m_Document, &ProjectDocument::FileVisibilityChanged, this, [this](const std::string& id, bool visible) {
        // Only the user's own changes take a cloud off the far record. The rule's own changes run
        // with m_FarRuleActing set.
        if (!m_FarRuleActing)
            m_FarHidden.Forget(id);
        // Every loaded entry with this id follows the document's visibility.
        for (auto& cloud : m_Clouds) {
            if (cloud->id == id)
                cloud->visible = visible;
        }
        if (m_Viewer)
            m_Viewer->GlWidget()->SetCloudVisible(id, visible);
        UpdateFarRegionBanner();
    });
}

FileLoading::~FileLoading()
{
    // Queued and running conversions are cancelled so that no job reports to a destroyed object.
    m_Queue->CancelAll();
}

// Decided by suffix alone; the content is not examined.
bool FileLoading::IsPointCloudFile(const QString& path)
{
    static const QStringList suffixes = {QStringLiteral("las"), QStringLiteral("laz"), QStringLiteral("pcd"),
                                         QStringLiteral("e57"), QStringLiteral("txt"), QStringLiteral("csv"),
                                         QStringLiteral("xyz"), QStringLiteral("pts")};
    // Splat and mesh formats carry points too, but are not clouds of a survey.
    return suffixes.contains(Suffix(path));
}

bool FileLoading::IsRenderableFile(const QString& path)
{
    static const QStringList suffixes = {QStringLiteral("shp"), QStringLiteral("dxf"), QStringLiteral("dwg"),
                                         QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("ply"),
                                         QStringLiteral("splat"), QStringLiteral("spz"), QStringLiteral("sog"),
                                         QStringLiteral("gltf"), QStringLiteral("glb")};
    return IsPointCloudFile(path) || suffixes.contains(Suffix(path));
}

bool FileLoading::IsConverting() const
{
    return m_Queue->IsBusy();
}

// Returns the ids actually added; with no project open, nothing is added. A missing file, a
// duplicate, a refused cross-region LAS/LAZ, a cancelled column mapping or an empty id from the
// document each skip that path, and the rest go on.
std::vector<std::string> FileLoading::AddFiles(const QStringList& paths)
{
    std::vector<std::string> added;
    if (!m_Document.IsOpen())
        return added;
    for (const QString& path : paths) {
        const QFileInfo file(path);
        logging::LogInfoText(QStringLiteral("[project] add file %1 (%2 MB)")
                                 .arg(path)
                                 .arg(double(file.size()) / 1048576.0, 0, 'f', 1));
        if (!file.exists()) {
            m_Prompts.Ask(QMessageBox::Warning, tr("File Not Found"),
                          tr("The file could not be found on disk:\n%1").arg(file.absoluteFilePath()), QMessageBox::Ok,
                          QMessageBox::Ok);
            continue;
        }
        if (m_Document.ContainsFilePath(file.absoluteFilePath())) {
            logging::LogInfoText(QStringLiteral("[project] skipped, already in the project"));
            m_Prompts.Ask(QMessageBox::Information, tr("Add Files to Project"),
                          tr("\"%1\" is already part of this project. You cannot add it multiple times.")
                              .arg(file.fileName()),
                          QMessageBox::Ok, QMessageBox::Ok);
            continue;
        }
        const QString suffix = Suffix(path);
        // Only LAS and LAZ are checked, since only their header bounds can be read before a load.
        if ((suffix == QLatin1String("las") || suffix == QLatin1String("laz")) && !AcceptCrossRegion(path))
            continue;
        ProjectDocument::FileInitializer init;
        int role = kRoleData;
        if ((suffix == QLatin1String("txt") || suffix == QLatin1String("csv")) && !AskTextColumns(path, init, role)) {
            logging::LogInfoText(QStringLiteral("[project] skipped, column mapping cancelled"));
            continue;
        }
        const std::string id = m_Document.AddFile(file.absoluteFilePath(), role, init);
        if (id.empty())
            continue;
        added.push_back(id);
        LoadCloudEntry(id, file.absoluteFilePath());
    }
    return added;
}

bool FileLoading::AcceptCrossRegion(const QString& path)
{
    double min[3];
    double max[3];
    // A file whose header bounds cannot be read is accepted without a question.
    if (!ReadLasHeaderBounds(path.toStdString(), &min[0], &min[1], &min[2], &max[0], &max[1], &max[2]))
        return true;
    const double box[6] = {min[0], min[1], min[2], max[0], max[1], max[2]};
    double centre[3];
    BoundsCentre(box, centre);
    // Only loaded LAS, LAZ and PCD octrees are compared. With none loaded there is no nearest
    // distance, and the file is accepted.
    const std::optional<double> nearest = NearestCloudDistance(PlacedClouds(true), centre);
    // A non-finite distance is also accepted. Example: 73,456 m is over 50,000, so the user is
    // asked about "73.5 km".
    if (!nearest || !std::isfinite(*nearest) || *nearest <= kCrossRegionWarningM)
        return true;
    const QString km = QString::number(*nearest / 1000.0, 'f', 1);
    const QMessageBox::StandardButton answer = m_Prompts.Ask(
        QMessageBox::Warning, tr("Cross-region file"),
        tr("\"%1\" is %2 km away from the nearest cloud already in this project.").arg(QFileInfo(path).fileName(), km)
            + QStringLiteral("\n\n")
            + tr("We recommend keeping clouds from different regions in separate projects — mixing distant clouds in "
                 "one viewport is usually not what you want and may degrade rendering quality.\n\nChoose Ignore to "
                 "add the file anyway, or Cancel to drop it."),
        QMessageBox::Ignore | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer == QMessageBox::Ignore)
        return true;
    logging::LogInfoText(QStringLiteral("[project] skipped, cross-region (%1 km)").arg(km));
    return false;
}

bool FileLoading::AskTextColumns(const QString& path, ProjectDocument::FileInitializer& init, int& role)
{
    XYExtent extent;
    for (const auto& cloud : m_Clouds) {
        const double* b = cloud->bounds;
        // Bundle slots are skipped, as are entries whose x and y spans are both zero. The union of
        // the rest is the XY extent given to the dialog.
        if (cloud->id.rfind("__bundle_", 0) == 0 || (b[0] == b[3] && b[1] == b[4]))
            continue;
        if (!extent.valid) {
            extent = XYExtent{true, b[0], b[1], b[3], b[4]};
            continue;
        }
        extent.minX = std::min(extent.minX, b[0]);
        extent.minY = std::min(extent.minY, b[1]);
        extent.maxX = std::max(extent.maxX, b[3]);
        extent.maxY = std::max(extent.maxY, b[4]);
    }
    TextImportDialog dialog(path, extent, &m_Document.LayerCatalog());
    if (m_Prompts.Exec(dialog) != QDialog::Accepted)
        return false;
    const bool controlPoints = dialog.IsControlPointImport() != 0;
    role = controlPoints ? kRoleControlPoints : kRoleData;
    const int x = dialog.XColumn();
    const int y = dialog.YColumn();
    const int z = dialog.ZColumn();
    const int name = dialog.IdColumn();
    const int layer = dialog.LayerCode();
    const int size = dialog.GcpSize();
    const int shape = dialog.GcpShape();
    // The initializer captures the answers by value and fills the entry when the document creates
    // it. The layer code, size and shape apply only to control points, and a negative layer means
    // none.
    init = [=](ProjectFileEntry& entry) {
        entry.hasTextColumns = true;
        entry.xColumn = x;
        entry.yColumn = y;
        entry.zColumn = z;
        entry.idColumn = name;
        if (!controlPoints)
            return;
        if (layer >= 0) {
            entry.hasLayerCode = true;
            entry.layerCode = layer;
        }
        entry.gcpSize = size;
        entry.gcpShape = static_cast<GcpShape>(shape);
    };
    return true;
}

void FileLoading::LoadCloudEntry(const std::string& id, const QString& absolutePath)
{
    // A retry starts with no error, so a stale error cannot stay on a file that now loads.
    m_LoadErrors.remove(Key(id));
    const QString suffix = Suffix(absolutePath);
    if (suffix == QLatin1String("shp")) {
        LoadShapefileEntry(id, absolutePath, !m_OpeningProject && !m_AddingShapeSet);
        return;
    }
    const SourceImport import = DescribeSourceImport(absolutePath, m_Document.FindFile(id));
    // Kind loaders are tried only for files with no source import that are not LAS or LAZ. The
    // first loader that returns true owns the file.
    if (import.kind == SourceImport::Kind::None && suffix != QLatin1String("las") && suffix != QLatin1String("laz")) {
        // Drawings and orthophotos come with their own loaders; any other
        // file goes to the octree converter, which says what it cannot read.
        for (const KindLoader& loader : m_KindLoaders) {
            if (loader(id, absolutePath, suffix))
                return;
        }
    }
    const std::string source = absolutePath.toStdString();
    const std::string folder = ProjectCompanionFolder(m_Document, absolutePath).path;
    const OctreeFreshness freshness = CheckOctreeFreshness(source, folder);
    logging::LogInfoText(QStringLiteral("[load] LoadCloudEntry %1 suffix=%2 cacheValid=%3 cacheDir=%4")
                             .arg(QFileInfo(absolutePath).fileName(), suffix,
                                  freshness == OctreeFreshness::UpToDate ? QStringLiteral("true") : QStringLiteral("false"),
                                  QString::fromStdString(folder)));
    // A splat capture's octree must hold its points as the splats are drawn.
    const bool transformMatches = import.kind != SourceImport::Kind::PointFile
                                  || SplatFileLoader::TransformMatches(QString::fromStdString(folder),
                                                                       import.splatTransform);
    if (freshness == OctreeFreshness::UpToDate && transformMatches) {
        // A folder of an earlier version learns whose it is, before a file
        // sharing the stem comes to ask.
        ClaimCompanionFolder(CompanionKind::Octree, source, folder);
        OpenOctree(id, source, folder);
        return;
    }
    // A file that is neither a source import nor readable LAS fails at once, without being queued.
    if (freshness == OctreeFreshness::SourceUnreadable && import.kind == SourceImport::Kind::None) {
        ReportLoadFailure(id, tr("Invalid LAS file"),
                          tr("The file could not be read as LAS or LAZ:\n%1").arg(absolutePath));
        return;
    }
    if (freshness == OctreeFreshness::UpToDate)
        logging::LogInfoText(QStringLiteral("Rebuilding octree of %1: its splat transform changed.")
                                 .arg(QFileInfo(absolutePath).fileName()));
    else if (freshness != OctreeFreshness::NoOctreeFolder)
        logging::LogInfoText(QStringLiteral("Rebuilding octree of %1: %2.")
                                 .arg(QFileInfo(absolutePath).fileName(),
                                      QString::fromLatin1(OctreeFreshnessName(freshness))));
    // Progress starts at 0, so the row shows the conversion before the queue's first report.
    m_FileProgress.insert(Key(id), 0);
    // The quiet setting is noted per id when the job is queued, so the result later obeys the
    // setting that was in force then.
    if (m_SuppressErrorBoxes)
        m_QuietConversions.insert(Key(id));
    else
        m_QuietConversions.remove(Key(id));
    m_Queue->Enqueue(id, source, folder, import);
    emit FileStateChanged(id);
}

void FileLoading::ReportLoadFailure(const std::string& id, const QString& title, const QString& text)
{
    // The row keeps the text; the error icon's box names the file itself.
    m_LoadErrors.insert(Key(id), text);
    // A failed file shows its error instead of progress. The log keeps the text on one line.
    m_FileProgress.remove(Key(id));
    logging::LogInfoText(QStringLiteral("[load] %1: %2").arg(title, QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    if (!m_SuppressErrorBoxes)
        m_Prompts.Ask(QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok);
    emit FileStateChanged(id);
}

void FileLoading::ReportLoadWarning(const QString& title, const QString& text)
{
    logging::LogInfoText(QStringLiteral("[files] loaded with a warning: %1: %2")
                             .arg(title, QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    if (!m_SuppressErrorBoxes)
        m_Prompts.Ask(QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void FileLoading::SetFileProgress(const std::string& id, int percent)
{
    // A negative percent clears the progress instead of storing it.
    if (percent < 0)
        m_FileProgress.remove(Key(id));
    else
        m_FileProgress.insert(Key(id), percent);
    emit FileStateChanged(id);
}

void FileLoading::EntryLoaded(const std::string& id)
{
    m_LoadErrors.remove(Key(id));
    emit FileStateChanged(id);
}

void FileLoading::OnConversionProgress(const std::string& id, int percent)
{
    m_FileProgress.insert(Key(id), percent);
    emit FileStateChanged(id);
}

void FileLoading::OnImportFinished(const std::string& id, const SourceImportResult& result)
{
    if (!result.ok) {
        // remove returns whether the id was marked quiet. That flag goes to the guard held while
        // the failure is reported.
        const auto quiet = QuietErrorBoxes(m_QuietConversions.remove(Key(id)));
        ReportLoadFailure(id, result.title, result.text);
        return;
    }
    if (result.backgroundRemoved > 0) {
        const ProjectFileEntry* file = m_Document.FindFile(id);
        logging::LogInfoText(QStringLiteral("Removed %1 far-away background splats from %2; %3 points kept.")
                                 .arg(result.backgroundRemoved)
                                 .arg(file ? QString::fromStdString(file->localName) : Key(id))
                                 .arg(result.pointsKept));
    }
    // Point names and the splat centre wait here for OpenOctree and OnConversionFinished to use.
    if (!result.pointNames.empty())
        m_PendingPointNames.insert(Key(id), result.pointNames);
    if (result.hasSplatCenter)
        m_PendingSplatCenters.insert(Key(id), {result.splatCenter[0], result.splatCenter[1], result.splatCenter[2]});
}

void FileLoading::OnConversionFinished(const std::string& id, const std::string& octreeFolder, bool success,
                                       const QString& error)
{
    // The progress and the quiet flag are taken off first, so neither outlives the job whatever
    // the outcome.
    m_FileProgress.remove(Key(id));
    const bool quiet = m_QuietConversions.remove(Key(id));
    const ProjectFileEntry* file = m_Document.FindFile(id);
    // The file left the project during the conversion; the row is only told its state changed.
    if (!file) {
        emit FileStateChanged(id);
        return;
    }
    const QString source = m_Document.AbsolutePath(file->path);
    const auto center = m_PendingSplatCenters.find(Key(id));
    if (success && center != m_PendingSplatCenters.end()) {
        // The folder says which transform its points were built with, and
        // where the capture was before it, for the next load and the Move dialog.
        WriteSplatTransform(QString::fromStdString(octreeFolder), SplatTransformOf(*file), center->data());
    }
    // A pending centre is discarded on failure as well, so the next conversion cannot inherit it.
    if (center != m_PendingSplatCenters.end())
        m_PendingSplatCenters.erase(center);
    const auto quietBoxes = QuietErrorBoxes(quiet);
    if (!success) {
        m_PendingPointNames.remove(Key(id));
        ReportLoadFailure(id, tr("Conversion Error"),
                          tr("Failed to convert %1 to octree.\n\n%2").arg(QFileInfo(source).fileName(), error));
        return;
    }
    OpenOctree(id, source.toStdString(), octreeFolder);
}

bool FileLoading::OpenOctree(const std::string& id, const std::string& sourcePath, const std::string& octreeFolder)
{
    // Any earlier entry for the id is removed first, so a reopen leaves a single entry. On any
    // failure below the new entry is discarded and never joins m_Clouds.
    UnloadEntry(id);
    auto cloud = std::make_unique<LoadedCloud>();
    cloud->id = id;
    cloud->path = sourcePath;
    cloud->octreeFolder = octreeFolder;
    cloud->metadata = std::make_unique<OctreeMetadata>();
    cloud->hierarchy = std::make_shared<OctreeHierarchy>();
    const std::string folderText = octreeFolder;
    const auto fail = [&](const QString& format, const std::string& subject, OctreeLoadResult result) {
        ReportLoadFailure(id, tr("Octree Error"),
                          format.arg(QString::fromStdString(subject), QString::fromLatin1(OctreeLoadResultName(result))));
        return false;
    };
    const std::string metadataPath = folderText + "/metadata.json";
    OctreeLoadResult result = ReadOctreeMetadata(metadataPath, *cloud->metadata);
    if (result != Success)
        return fail(tr("Failed to parse octree metadata:\n%1\n\nError: %2"), metadataPath, result);
    const std::string hierarchyPath = folderText + "/hierarchy.bin";
    result = cloud->hierarchy->Load(hierarchyPath, *cloud->metadata);
    // A hierarchy that loads but has no root counts as a missing file.
    if (result == Success && !cloud->hierarchy->Root())
        result = FileNotFound;
    if (result != Success)
        return fail(tr("Failed to parse octree hierarchy:\n%1\n\nError: %2"), hierarchyPath, result);
    cloud->loader = std::make_shared<OctreeLoader>(folderText, cloud->metadata.get());
    result = static_cast<OctreeLoadResult>(cloud->loader->Open());
    if (result != Success)
        return fail(tr("Failed to open octree.bin:\n%1/octree.bin\n\nError: %2"), octreeFolder, result);
    const BoundingBox& tight = cloud->metadata->tightBoundingBox;
    // The tight box is used unless it has no size, in which case the root node's box takes over.
    const BoundingBox box = tight.HalfDiagonal() > 0 ? tight : cloud->hierarchy->Root()->box;
    const double bounds[6] = {box.minX, box.minY, box.minZ, box.maxX, box.maxY, box.maxZ};
    std::copy(std::begin(bounds), std::end(bounds), cloud->bounds);
    cloud->nodeLoader = std::make_unique<AsyncNodeLoader>(cloud->loader.get(), cloud->hierarchy.get());
    cloud->nodeLoader->Start();
    cloud->meshCache = std::make_unique<NodeMeshCache>(kNodeCacheCapacity);
    if (m_Viewer) {
        // One ramp for the whole cloud: the stored range, else its height.
        const ProjectFileEntry* file = m_Document.FindFile(id);
        // The stored range wins. Otherwise the box's heights are used, and a cloud with no height
        // span gets no range here.
        if (file && file->hasElevationRange)
            m_Viewer->SetCloudElevationRange(id, file->elevationMin, file->elevationMax);
        else if (box.minZ < box.maxZ)
            m_Viewer->SetCloudElevationRange(id, box.minZ, box.maxZ);
        cloud->lod = std::make_unique<LodRenderManagerGL>(m_Viewer->GlWidget(), cloud->hierarchy.get(),
                                                          cloud->nodeLoader.get(), cloud->meshCache.get(), id);
        cloud->lod->SetClipBox(box);
        m_Viewer->AddLodManager(cloud->lod.get());
        // Snapping and agents' picks find the cloud's points.
        m_Viewer->GlWidget()->RegisterSnapCloud(cloud->lod.get());
    }
    if (const ProjectFileEntry* file = m_Document.FindFile(id))
        cloud->visible = file->visible;
    if (m_Viewer && !cloud->visible)
        m_Viewer->GlWidget()->SetCloudVisible(id, false);
    // Names from the import are moved onto the cloud, and the pending copy is erased.
    if (auto names = m_PendingPointNames.find(Key(id)); names != m_PendingPointNames.end()) {
        cloud->pointNames = std::move(names.value());
        m_PendingPointNames.erase(names);
    }
    m_Clouds.push_back(std::move(cloud));
    logging::LogInfoText(QStringLiteral("[files] octree opened %1").arg(QString::fromStdString(octreeFolder)));
    // While a project opens, its stored visibility stands and the far rule does not run.
    if (!m_OpeningProject)
        AutoHideFarClouds(id);
    UpdateFarRegionBanner();
    emit FileStateChanged(id);
    // CloudOpened comes after the entry joins m_Clouds, so listeners can find the loaded octree.
    emit CloudOpened(id);
    return true;
}

void FileLoading::ApplyFirstUploadColorMode(const std::string& id, bool hasClassification)
{
    // Only entries in an open project are handled, and only while a viewer exists.
    const ProjectFileEntry* file = m_Document.IsOpen() ? m_Document.FindFile(id) : nullptr;
    if (!file || !m_Viewer)
        return;
    const LayerDefinition* layer = nullptr;
    if (file->role == kRoleControlPoints) {
        const LayerTable& catalog = m_Document.LayerCatalog();
        // Control points take their layer's colour: the file's layer code when set, else the
        // catalogue's first point layer.
        layer = file->hasLayerCode ? catalog.FindByCode(file->layerCode) : catalog.FirstWithType(kLayerTypePoint);
        if (layer)
            m_Viewer->SetCloudLayerColor(id, layer->color);
    }
    // A mode already stored for the file is applied and kept; the choice below is made only once.
    if (file->colorMode >= 0) {
        m_Viewer->SetCloudColorMode(id, file->colorMode);
        return;
    }
    const LoadedCloud* cloud = FindLoadedOctree(m_Clouds, id);
    bool manyClasses = hasClassification;
    // Class counts in the metadata override the caller's hint. Counts {0, 1200, 0, 40} have two
    // classes with points, which picks Classification.
    if (cloud && cloud->metadata->hasClassCounts) {
        const auto& counts = cloud->metadata->classCounts;
        manyClasses = std::count_if(counts.begin(), counts.end(), [](std::uint64_t n) { return n > 0; }) > 1;
    }
    CloudColorMode mode = CloudColorMode::Rgb;
    // Precedence: loaded splats, then a layer colour, then several classes, then Elevation when no
    // rgb attribute exists, otherwise Rgb.
    if (cloud && cloud->splatsLoaded)
        mode = CloudColorMode::Splats;
    else if (layer)
        mode = CloudColorMode::LayerColor;
    else if (manyClasses)
        mode = CloudColorMode::Classification;
    else if (!cloud || cloud->metadata->AttributeOffset("rgb") < 0)
        mode = CloudColorMode::Elevation;
    // The document's echo shows the mode in the viewport and the file's row.
    m_Document.SetFileColorMode(id, int(mode));
}

bool FileLoading::LoadShapefileEntry(const std::string& id, const QString& path, bool frameCamera)
{
    UnloadEntry(id);
    auto geometry = std::make_unique<LineGeometry>();
    std::string error;
    // The document's attribute schema is passed to the reader. A failure reports and leaves no
    // entry.
    if (!LoadShapefile(path.toStdString(), *geometry, &error, nullptr, m_Document.AttributeSchema())) {
        ReportLoadFailure(id, tr("Shapefile Load Error"),
                          tr("Failed to load shapefile:\n%1\n\n%2")
                              .arg(QFileInfo(path).fileName(), QString::fromStdString(error)));
        return false;
    }
    auto cloud = std::make_unique<LoadedCloud>();
    cloud->id = id;
    cloud->path = path.toStdString();
    const double bounds[6] = {geometry->m_BoundsMin[0], geometry->m_BoundsMin[1], geometry->m_BoundsMin[2],
                              geometry->m_BoundsMax[0], geometry->m_BoundsMax[1], geometry->m_BoundsMax[2]};
    std::copy(std::begin(bounds), std::end(bounds), cloud->bounds);
    // Records of a known layer draw in the catalogue's name and colour.
    if (m_Document.IsOpen())
        PaletteFromLayerCatalog(*geometry, m_Document.LayerCatalog());
    // Framing happens only when the caller asks for it and the geometry has polylines.
    if (frameCamera && m_FrameCamera && !geometry->m_Polylines.empty())
        m_FrameCamera(BoundingBox{bounds[0], bounds[1], bounds[2], bounds[3], bounds[4], bounds[5]});
    const ProjectFileEntry* file = m_Document.FindFile(id);
    // An entry with no project file, such as a bundle slot, counts as visible.
    cloud->visible = !file || file->visible;
    if (m_Viewer) {
        PointCloudGLWidget* gl = m_Viewer->GlWidget();
        gl->SetLineGeometry(id, *geometry);
        if (!cloud->visible)
            gl->SetCloudVisible(id, false);
        gl->update();
    }
    cloud->geometry = std::move(geometry);
    m_Clouds.push_back(std::move(cloud));
    EntryLoaded(id);
    return true;
}

void FileLoading::LoadBundleSlots()
{
    if (!m_Document.IsOpen())
        return;
    const GeometryBundlePaths paths = m_Document.BundlePaths();
    // Three fixed ids stand for the project's lines, polygons and points bundles.
    const std::pair<std::string, const char*> bundleSlots[] = {
        {paths.lines, "__bundle_lines__"}, {paths.polygons, "__bundle_polygons__"}, {paths.points, "__bundle_points__"}};
    const bool visible = m_Document.GeometryBundleVisible();
    for (const auto& [path, id] : bundleSlots) {
        // A slot loads only if its path is set, the file exists and the slot is not yet loaded.
        // The bundle's visibility is applied to all three slots either way.
        if (!path.empty() && QFileInfo::exists(QString::fromStdString(path)) && !FindLoadedCloud(m_Clouds, id))
            LoadShapefileEntry(id, QString::fromStdString(path), false);
        if (m_Viewer)
            m_Viewer->GlWidget()->SetCloudVisible(id, visible);
        if (LoadedCloud* cloud = FindLoadedCloud(m_Clouds, id))
            cloud->visible = visible;
    }
}

void FileLoading::DetachFromViewer(LoadedCloud& cloud)
{
    // The node loader stops first. The render manager then leaves snapping and the viewer before
    // its contents are cleared.
    if (cloud.nodeLoader)
        cloud.nodeLoader->Stop();
    if (m_Viewer && cloud.lod) {
        m_Viewer->GlWidget()->UnregisterSnapCloud(cloud.lod.get());
        m_Viewer->RemoveLodManager(cloud.lod.get());
        cloud.lod->Clear();
    }
    if (m_Viewer && cloud.geometry && m_Viewer->GlWidget()->HasLineGeometry(cloud.id))
        m_Viewer->GlWidget()->RemoveLineGeometry(cloud.id, true);
    if (m_Viewer && cloud.ortho)
        m_Viewer->GlWidget()->RemoveCloudOrtho(cloud.id);
}

void FileLoading::UnloadEntry(const std::string& id)
{
    // Listeners hear of the unload while the entry still exists.
    emit EntryUnloading(id);
    // Progress is cleared only if a queued or running job was actually cancelled.
    if (m_Queue->Cancel(id))
        m_FileProgress.remove(Key(id));
    for (auto it = m_Clouds.begin(); it != m_Clouds.end();) {
        if ((*it)->id == id) {
            DetachFromViewer(**it);
            it = m_Clouds.erase(it);
        } else {
            ++it;
        }
    }
}

std::vector<PlacedCloud> FileLoading::PlacedClouds(bool pointCloudsOnly) const
{
    std::vector<PlacedCloud> placed;
    for (const auto& cloud : m_Clouds) {
        // Shapefile entries are never placed, so they take no part in the far rules.
        if (cloud->geometry)
            continue;
        const QString path = QString::fromStdString(cloud->path);
        // The point-only view keeps LAS, LAZ and PCD entries by path suffix, even ones with no
        // project file. The full view keeps any entry the document still lists.
        if (pointCloudsOnly && !QStringList{QStringLiteral("las"), QStringLiteral("laz"), QStringLiteral("pcd")}
                                    .contains(Suffix(path)))
            continue;
        const ProjectFileEntry* file = m_Document.FindFile(cloud->id);
        if (!pointCloudsOnly && !file)
            continue;
        // The name is the project's local name when there is a file, else the file name on disk.
        PlacedCloud entry{cloud->id, file ? QString::fromStdString(file->localName) : QFileInfo(path).fileName(), {}};
        std::copy(std::begin(cloud->bounds), std::end(cloud->bounds), entry.bounds);
        placed.push_back(std::move(entry));
    }
    return placed;
}

void FileLoading::AutoHideFarClouds(const std::string& newId)
{
    std::vector<PlacedCloud> eligible;
    for (PlacedCloud& cloud : PlacedClouds(false)) {
        const ProjectFileEntry* file = m_Document.FindFile(cloud.id);
        // Eligible clouds are the new cloud plus every shown cloud outside a shape set. Hidden
        // clouds and shape-set members are neither measured nor hidden.
        if (cloud.id == newId || (file->visible && file->shapeSetId.empty()))
            eligible.push_back(std::move(cloud));
    }
    const std::vector<std::string> far = FarCloudsFrom(eligible, newId);
    if (far.empty())
        return;
    QString firstName;
    // While this guard lives, the visibility echoes from the document are the rule's own and do
    // not forget the clouds just recorded.
    const QScopedValueRollback<bool> acting(m_FarRuleActing, true);
    for (const std::string& id : far) {
        const ProjectFileEntry* file = m_Document.FindFile(id);
        if (firstName.isEmpty())
            firstName = QString::fromStdString(file->localName);
        logging::LogInfoText(QStringLiteral("[load] auto-hiding far cloud %1 (>%2 m from the newly added cloud)")
                                 .arg(QString::fromStdString(file->localName))
                                 .arg(kFarCloudM, 0, 'f', 0));
        // Each far cloud is recorded under the new file before it is hidden, so that it can show
        // again when that file leaves.
        m_FarHidden.Add(newId, id);
        m_Document.SetFileVisible(id, false);
    }
    const ProjectFileEntry* added = m_Document.FindFile(newId);
    const QString addedName = added ? QString::fromStdString(added->localName) : Key(newId);
    // One hidden cloud is named in the message; several are counted.
    emit FarCloudsHidden(far.size() == 1
                             ? tr("Hidden \"%1\" — it is far (>100 km) from \"%2\". Re-enable in Project Files.")
                                   .arg(firstName, addedName)
                             : tr("Hidden %1 clouds far (>100 km) from \"%2\". Re-enable in Project Files.")
                                   .arg(far.size())
                                   .arg(addedName));
}

void FileLoading::ShowCloudsHiddenFor(const std::string& id)
{
    const std::vector<PlacedCloud> placed = PlacedClouds(false);
    std::vector<PlacedCloud> staying;
    // Staying clouds are the other placed entries the document shows now.
    std::copy_if(placed.begin(), placed.end(), std::back_inserter(staying), [&](const PlacedCloud& cloud) {
        return cloud.id != id && m_Document.FindFile(cloud.id)->visible;
    });
    const ProjectFileEntry* leaving = m_Document.FindFile(id);
    const QScopedValueRollback<bool> acting(m_FarRuleActing, true);
    // Release returns only clouds near every staying cloud. Those still far remain hidden,
    // recorded under a staying cloud.
    for (const std::string& shown : m_FarHidden.Release(id, staying, placed)) {
        logging::LogInfoText(QStringLiteral("[load] showing %1 again: it was hidden only for lying far from %2")
                                 .arg(QString::fromStdString(m_Document.FindFile(shown)->localName),
                                      leaving ? QString::fromStdString(leaving->localName) : Key(id)));
        m_Document.SetFileVisible(shown, true);
    }
}

void FileLoading::UpdateFarRegionBanner()
{
    if (!m_Viewer)
        return;
    // Only what is drawn can be drawn wrongly: a hidden file (the far clouds
    // the load itself hides among them) neither warns nor anchors the rest.
    std::vector<PlacedCloud> shown;
    // Hidden files are left out, so they neither appear in the banner nor anchor the rest.
    for (PlacedCloud& cloud : PlacedClouds(false)) {
        if (m_Document.FindFile(cloud.id)->visible)
            shown.push_back(std::move(cloud));
    }
    const std::vector<QString> outliers = FarRegionOutliers(shown);
    QStringList names(outliers.begin(), outliers.end());
    // An empty text clears the banner. %n picks the singular or plural form from the number of
    // names.
    m_Viewer->GlWidget()->SetBannerText(
        names.isEmpty() ? QString()
                        : tr("%n point file(s) lie more than 100 km from the rest and may not display correctly — "
                             "likely a different coordinate system: %1.",
                             nullptr, int(names.size()))
                              .arg(names.join(QStringLiteral(", "))));
}

std::vector<std::string> FileLoading::LoadedShapefilePaths() const
{
    std::vector<std::string> paths;
    for (const auto& cloud : m_Clouds) {
        // Any geometry entry with a .shp path counts, bundle slots included.
        if (cloud->geometry && QString::fromStdString(cloud->path).endsWith(QLatin1String(".shp"), Qt::CaseInsensitive))
            paths.push_back(cloud->path);
    }
    return paths;
}

void FileLoading::UnloadAll()
{
    // Listeners hear first, then queued work is cancelled before the clouds are detached and
    // dropped.
    emit AllUnloading();
    m_Queue->CancelAll();
    m_FarHidden.Clear();
    m_QuietConversions.clear();
    m_PendingPointNames.clear();
    m_PendingSplatCenters.clear();
    for (auto& cloud : m_Clouds)
        DetachFromViewer(*cloud);
    m_Clouds.clear();
    m_LoadErrors.clear();
    m_FileProgress.clear();
    // With no clouds left, the banner is recomputed and cleared.
    UpdateFarRegionBanner();
}

} // namespace korvane
