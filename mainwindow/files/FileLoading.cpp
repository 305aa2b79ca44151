#include "mainwindow/files/FileLoading.h"

#include "converter/OctreeFreshness.h"
#include "core/logging/LogStream.h"
#include "mainwindow/files/ConversionQueue.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "project/ProjectDocument.h"
#include "vectorstore/ShapefileReader.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QFileInfo>

#include <algorithm>

namespace korvane {

namespace {

// Mesh cache entries per octree; enough for a full point budget of small nodes.
constexpr int kNodeCacheCapacity = 4000;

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
}

FileLoading::~FileLoading()
{
    m_Queue->CancelAll();
}

bool FileLoading::IsPointCloudFile(const QString& path)
{
    static const QStringList suffixes = {QStringLiteral("las"), QStringLiteral("laz"), QStringLiteral("pcd"),
                                         QStringLiteral("e57"), QStringLiteral("txt"), QStringLiteral("csv"),
                                         QStringLiteral("xyz"), QStringLiteral("pts")};
    return suffixes.contains(Suffix(path));
}

bool FileLoading::IsRenderableFile(const QString& path)
{
    static const QStringList suffixes = {QStringLiteral("shp"), QStringLiteral("dxf"), QStringLiteral("dwg"),
                                         QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("ply"),
                                         QStringLiteral("splat"), QStringLiteral("spz"), QStringLiteral("sog")};
    return IsPointCloudFile(path) || suffixes.contains(Suffix(path));
}

bool FileLoading::IsConverting() const
{
    return m_Queue->IsBusy();
}

std::vector<std::string> FileLoading::AddFiles(const QStringList& paths)
{
    std::vector<std::string> added;
    if (!m_Document.IsOpen())
        return added;
    for (const QString& path : paths) {
        const QFileInfo file(path);
        if (!file.exists()) {
            m_Prompts.Ask(QMessageBox::Warning, tr("File Not Found"),
                          tr("The file could not be found on disk:\n%1").arg(file.absoluteFilePath()), QMessageBox::Ok,
                          QMessageBox::Ok);
            continue;
        }
        if (m_Document.ContainsFilePath(file.absoluteFilePath())) {
            logging::LogInfoText(QStringLiteral("[files] already in the project: %1").arg(file.absoluteFilePath()));
            continue;
        }
        const std::string id = m_Document.AddFile(file.absoluteFilePath(), kRoleData);
        if (id.empty())
            continue;
        added.push_back(id);
        logging::LogInfoText(QStringLiteral("[files] added %1").arg(file.absoluteFilePath()));
        LoadCloudEntry(id, file.absoluteFilePath());
    }
    return added;
}

void FileLoading::LoadCloudEntry(const std::string& id, const QString& absolutePath)
{
    m_LoadErrors.remove(Key(id));
    const QString suffix = Suffix(absolutePath);
    if (suffix == QLatin1String("las") || suffix == QLatin1String("laz")) {
        const std::string source = absolutePath.toStdString();
        const std::string folder = OctreeFolderForSource(source);
        const OctreeFreshness freshness = CheckOctreeFreshness(source, folder);
        logging::LogInfoText(QStringLiteral("[files] %1 octree %2")
                                 .arg(absolutePath, QString::fromLatin1(OctreeFreshnessName(freshness))));
        if (freshness == OctreeFreshness::UpToDate) {
            OpenOctree(id, source, folder);
            return;
        }
        if (freshness == OctreeFreshness::SourceUnreadable) {
            ReportLoadFailure(id, tr("Invalid LAS file"),
                              tr("The file could not be read as LAS or LAZ:\n%1").arg(absolutePath));
            return;
        }
        m_FileProgress.insert(Key(id), 0);
        m_Queue->Enqueue(id, source, folder);
        emit FileStateChanged(id);
        return;
    }
    if (suffix == QLatin1String("shp")) {
        LoadShapefileEntry(id, absolutePath);
        return;
    }
    for (const KindLoader& loader : m_KindLoaders) {
        if (loader(id, absolutePath, suffix))
            return;
    }
    ReportLoadFailure(id, tr("Not supported yet"),
                      tr("Files of the type \"%1\" cannot be loaded in this version:\n%2").arg(suffix, absolutePath));
}

void FileLoading::ReportLoadFailure(const std::string& id, const QString& title, const QString& text)
{
    m_LoadErrors.insert(Key(id), QStringLiteral("%1\n%2").arg(title, text));
    m_FileProgress.remove(Key(id));
    logging::LogInfoText(QStringLiteral("[files] load failed: %1: %2").arg(title, text));
    if (!m_SuppressErrorBoxes)
        m_Prompts.Ask(QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok);
    emit FileStateChanged(id);
}

void FileLoading::SetFileProgress(const std::string& id, int percent)
{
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

void FileLoading::OnConversionFinished(const std::string& id, const std::string& octreeFolder, bool success,
                                       const QString& error)
{
    m_FileProgress.remove(Key(id));
    const ProjectFileEntry* file = m_Document.FindFile(id);
    if (!file) {
        emit FileStateChanged(id);
        return;
    }
    const QString source = m_Document.AbsolutePath(file->path);
    if (!success) {
        ReportLoadFailure(id, tr("Conversion failed"),
                          tr("The octree conversion of %1 failed:\n%2").arg(source, error));
        return;
    }
    WriteOctreeSourceStamp(source.toStdString(), octreeFolder);
    OpenOctree(id, source.toStdString(), octreeFolder);
}

bool FileLoading::OpenOctree(const std::string& id, const std::string& sourcePath, const std::string& octreeFolder)
{
    UnloadEntry(id);
    auto cloud = std::make_unique<LoadedCloud>();
    cloud->id = id;
    cloud->path = sourcePath;
    cloud->metadata = std::make_unique<OctreeMetadata>();
    cloud->hierarchy = std::make_shared<OctreeHierarchy>();
    const std::string folderText = octreeFolder;
    OctreeLoadResult result = ReadOctreeMetadata(folderText + "/metadata.json", *cloud->metadata);
    if (result == Success)
        result = cloud->hierarchy->Load(folderText + "/hierarchy.bin", *cloud->metadata);
    if (result == Success && !cloud->hierarchy->Root())
        result = FileNotFound;
    if (result == Success) {
        cloud->loader = std::make_shared<OctreeLoader>(folderText, cloud->metadata.get());
        result = static_cast<OctreeLoadResult>(cloud->loader->Open());
    }
    if (result != Success) {
        ReportLoadFailure(id, tr("Failed to open octree"),
                          tr("The octree folder %1 could not be opened: %2")
                              .arg(QString::fromStdString(octreeFolder), QString::fromLatin1(OctreeLoadResultName(result))));
        return false;
    }
    const BoundingBox& tight = cloud->metadata->tightBoundingBox;
    const BoundingBox box = tight.HalfDiagonal() > 0 ? tight : cloud->hierarchy->Root()->box;
    const double bounds[6] = {box.minX, box.minY, box.minZ, box.maxX, box.maxY, box.maxZ};
    std::copy(std::begin(bounds), std::end(bounds), cloud->bounds);
    cloud->nodeLoader = std::make_unique<AsyncNodeLoader>(cloud->loader.get(), cloud->hierarchy.get());
    cloud->nodeLoader->Start();
    cloud->meshCache = std::make_unique<NodeMeshCache>(kNodeCacheCapacity);
    if (m_Viewer) {
        cloud->lod = std::make_unique<LodRenderManagerGL>(m_Viewer->GlWidget(), cloud->hierarchy.get(),
                                                          cloud->nodeLoader.get(), cloud->meshCache.get(), id);
        cloud->lod->SetClipBox(box);
        m_Viewer->AddLodManager(cloud->lod.get());
    }
    if (const ProjectFileEntry* file = m_Document.FindFile(id))
        cloud->visible = file->visible;
    m_Clouds.push_back(std::move(cloud));
    logging::LogInfoText(QStringLiteral("[files] octree opened %1").arg(QString::fromStdString(octreeFolder)));
    emit FileStateChanged(id);
    emit CloudOpened(id);
    return true;
}

bool FileLoading::LoadShapefileEntry(const std::string& id, const QString& path)
{
    UnloadEntry(id);
    auto geometry = std::make_unique<LineGeometry>();
    std::string error;
    if (!LoadShapefile(path.toStdString(), *geometry, &error, nullptr, m_Document.AttributeSchema())) {
        ReportLoadFailure(id, tr("Failed to load shapefile"),
                          tr("%1 could not be read:\n%2").arg(path, QString::fromStdString(error)));
        return false;
    }
    auto cloud = std::make_unique<LoadedCloud>();
    cloud->id = id;
    cloud->path = path.toStdString();
    cloud->geometry = std::move(geometry);
    m_Clouds.push_back(std::move(cloud));
    emit FileStateChanged(id);
    return true;
}

void FileLoading::LoadBundleSlots()
{
    if (!m_Document.IsOpen())
        return;
    const GeometryBundlePaths paths = m_Document.BundlePaths();
    const std::pair<std::string, const char*> bundleSlots[] = {
        {paths.lines, "__bundle_lines__"}, {paths.polygons, "__bundle_polygons__"}, {paths.points, "__bundle_points__"}};
    const bool visible = m_Document.GeometryBundleVisible();
    for (const auto& [path, id] : bundleSlots) {
        if (!path.empty() && QFileInfo::exists(QString::fromStdString(path)) && !FindLoadedCloud(m_Clouds, id))
            LoadShapefileEntry(id, QString::fromStdString(path));
        if (m_Viewer)
            m_Viewer->GlWidget()->SetCloudVisible(id, visible);
        if (LoadedCloud* cloud = FindLoadedCloud(m_Clouds, id))
            cloud->visible = visible;
    }
}

void FileLoading::DetachFromViewer(LoadedCloud& cloud)
{
    if (cloud.nodeLoader)
        cloud.nodeLoader->Stop();
    if (m_Viewer && cloud.lod) {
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
    emit EntryUnloading(id);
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

void FileLoading::UnloadAll()
{
    emit AllUnloading();
    m_Queue->CancelAll();
    for (auto& cloud : m_Clouds)
        DetachFromViewer(*cloud);
    m_Clouds.clear();
    m_LoadErrors.clear();
    m_FileProgress.clear();
}

} // namespace korvane
