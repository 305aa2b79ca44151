// Many clouds in one project, opened as the main window opens octrees: each
// with its reader, node-loading thread, node cache and level-of-detail
// manager registered with the viewer and for snapping.

#include "ManyCloudsBench.h"

#include "converter/ConvertLasToOctree.h"
#include "converter/SurveyGenerator.h"
#include "octree/AsyncNodeLoader.h"
#include "octree/LodRenderManagerGL.h"
#include "octree/NodeMeshCache.h"
#include "octree/OctreeHierarchy.h"
#include "octree/OctreeLoader.h"
#include "octree/OctreeMetadata.h"
#include "support/BenchSupport.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>

namespace korvane::bench {

namespace {

// The level-of-detail manager holds pointers into the octree's hierarchy, loader and cache. Each
// pair is kept in one heap object that is reached through unique_ptr, so those addresses stay put
// when the vector of clouds grows.
struct TileCloud {
    OpenedOctree octree;
    std::unique_ptr<LodRenderManagerGL> lod;
};

// Converts the tiles that the cache folder does not hold yet.
bool PrepareTiles(const QString& cacheFolder, int tiles, std::uint64_t points, int columns)
{
    QDir().mkpath(cacheFolder);
    // Tiles are laid out row by row, with tile i at column i % columns and row i / columns, each
    // offset by one survey side. With 10 columns, tile 23 sits 3 sides east and 2 sides north.
    const double side = SurveySide(points);
    for (int i = 0; i < tiles; ++i) {
        // Three-digit, zero-padded names, such as tile_007.
        const QString folder = QStringLiteral("%1/tile_%2").arg(cacheFolder).arg(i, 3, 10, QChar('0'));
        // A folder that already holds metadata.json counts as converted and is reused.
        if (QFile::exists(folder + "/metadata.json"))
            continue;
        const QString las = cacheFolder + "/tile.las";
        QString error;
        if (!WriteSurvey(las, points, false, &error, (i % columns) * side, (i / columns) * side)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return false;
        }
        const std::string failure = ConvertLasToOctree(las.toStdString(), folder.toStdString(), nullptr, {});
        // The single temporary LAS is removed after each conversion, whether the conversion failed
        // or not.
        QFile::remove(las);
        if (!failure.empty()) {
            std::fprintf(stderr, "tile %d: %s\n", i, failure.c_str());
            return false;
        }
        std::printf("converted tile %d of %d\n", i + 1, tiles);
    }
    return true;
}

// The octree must be open before the manager is built on it. Each manager is then registered with
// the viewer and for snapping under its own id.
bool OpenTile(const QString& folderText, const std::string& id, ViewerWidget& viewer, TileCloud& cloud)
{
    OpenedOctree& octree = cloud.octree;
    if (!octree.Open(folderText.toStdString()))
        return false;
    PointCloudGLWidget& window = *viewer.GlWidget();
    cloud.lod = std::make_unique<LodRenderManagerGL>(&window, &octree.hierarchy, octree.loader.get(), &octree.cache, id);
    cloud.lod->SetClipBox(octree.box);
    viewer.AddLodManager(cloud.lod.get());
    window.RegisterSnapCloud(cloud.lod.get());
    return true;
}

size_t PendingCount(const std::vector<std::unique_ptr<TileCloud>>& clouds)
{
    size_t pending = 0;
    for (const auto& cloud : clouds)
        pending += cloud->lod->PendingNodes().size();
    return pending;
}

// Every wanted node loaded and handed over.
bool AllDrawn(const std::vector<std::unique_ptr<TileCloud>>& clouds, PointCloudGLWidget& window)
{
    // Any pending node ends the check at once. Requiring at least one resident node keeps the
    // check from passing before any selection has run.
    size_t resident = 0;
    for (const auto& cloud : clouds) {
        if (!cloud->lod->PendingNodes().empty())
            return false;
        resident += cloud->lod->ResidentNodes().size();
    }
    return resident > 0 && window.PendingUploadCount() == 0;
}

void PrintFigure(const char* name, const std::vector<double>& ms, const char* goal)
{
    std::printf("%s: median %.2f ms, p99 %.2f ms (goal %s; %zu runs, load %s)\n", name, Percentile(ms, 0.5),
                Percentile(ms, 0.99), goal, ms.size(), qPrintable(MachineLoad()));
}

} // namespace

bool OpenedOctree::Open(const std::string& folder)
{
    // The metadata, the hierarchy and a root are all needed before the reader is made. On failure
    // the function returns false and leaves the members it had already set.
    if (ReadOctreeMetadata(folder + "/metadata.json", metadata) != Success
        || hierarchy.Load(folder + "/hierarchy.bin", metadata) != Success || !hierarchy.Root())
        return false;
    reader = std::make_unique<OctreeLoader>(folder, &metadata);
    if (reader->Open() != Success)
        return false;
    loader = std::make_unique<AsyncNodeLoader>(reader.get(), &hierarchy);
    loader->Start();
    // A tight box with no extent falls back to the root's box.
    box = metadata.tightBoundingBox.HalfDiagonal() > 0 ? metadata.tightBoundingBox : hierarchy.Root()->box;
    return true;
}

void Place(Camera& camera, Vec3d target, double azimuth, double elevation, double distance)
{
    // A unit direction from the azimuth and elevation. Azimuth 0 with elevation 0 puts the eye
    // `distance` along +x from the target, and elevation π/2 puts it straight above.
    const Vec3d offset{std::cos(elevation) * std::cos(azimuth), std::cos(elevation) * std::sin(azimuth),
                       std::sin(elevation)};
    camera.SetFocalPoint(target.x, target.y, target.z);
    const Vec3d eye = target + offset * distance;
    camera.SetPosition(eye.x, eye.y, eye.z);
    camera.SetViewUp(0, 0, 1);
}

int RunManyCloudsBench(const QString& cacheFolder, int tiles, std::uint64_t pointsPerTile,
                       const ManyCloudsOptions& options)
{
    // The grid is square or a little wide: 100 tiles give 10 columns and 10 tiles give 4.
    const int columns = std::max(1, int(std::ceil(std::sqrt(double(tiles)))));
    if (!PrepareTiles(cacheFolder, tiles, pointsPerTile, columns))
        return 1;

    ViewerWidget viewer;
    viewer.resize(1280, 800);
    viewer.show();
    PointCloudGLWidget& window = *viewer.GlWidget();
    if (!WaitUntil([&] { return window.IsGlReady(); }, 10000)) {
        std::fprintf(stderr, "no usable GL context\n");
        return 1;
    }
    // Tracking is reset before any manager is added.
    viewer.ResetLodTracking();
    Camera& camera = window.GetCamera();

    // Open every tile, then the first frame: the time a user waits for the
    // window to show the project.
    std::vector<std::unique_ptr<TileCloud>> clouds;
    QElapsedTimer open;
    open.start();
    for (int i = 0; i < tiles; ++i) {
        auto cloud = std::make_unique<TileCloud>();
        const QString folder = QStringLiteral("%1/tile_%2").arg(cacheFolder).arg(i, 3, 10, QChar('0'));
        if (!OpenTile(folder, "tile" + std::to_string(i), viewer, *cloud)) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(folder));
            return 1;
        }
        clouds.push_back(std::move(cloud));
    }
    // The survey's box; aim a little above its ground.
    BoundingBox all = clouds.front()->lod->ClipBox();
    for (const auto& cloud : clouds) {
        const BoundingBox& box = cloud->lod->ClipBox();
        all = {std::min(all.minX, box.minX), std::min(all.minY, box.minY), std::min(all.minZ, box.minZ),
               std::max(all.maxX, box.maxX), std::max(all.maxY, box.maxY), std::max(all.maxZ, box.maxZ)};
    }
    Vec3d centre = all.Center();
    // Aims at 20% of the survey's height rather than at its middle.
    centre.z = all.minZ + 0.2 * (all.maxZ - all.minZ);
    const double extent = all.HalfDiagonal();
    window.SetReferenceOrigin(centre.x, centre.y, centre.z);
    Place(camera, centre, 0.3, 0.7, extent * 1.8);
    // The opening time covers only opening the tiles; the first frame is timed next from the same
    // timer.
    const double openedMs = open.nsecsElapsed() / 1e6;
    bool swapped = false;
    const auto connection = QObject::connect(&window, &QOpenGLWindow::frameSwapped, [&] { swapped = true; });
    window.NotifyCameraChanged();
    viewer.UpdateLod();
    // The wait is capped at 30 s; if no frame appears, the elapsed time is printed anyway.
    WaitUntil([&] { return swapped; }, 30000);
    QObject::disconnect(connection);
    const double firstFrameMs = open.nsecsElapsed() / 1e6;
    const bool settled = WaitUntil(
        [&] {
            // Runs selection on every poll, so new nodes are requested as earlier ones arrive.
            viewer.UpdateLod();
            return AllDrawn(clouds, window);
        },
        options.settleMs);
    std::printf("%d clouds of %.1f M points: opened in %.0f ms, first frame after %.0f ms (goal under 2000 ms), "
                "full view after %.0f ms%s (%zu nodes still pending, %zu uploads), %.1f M points resident (load %s)\n",
                tiles, pointsPerTile / 1e6, openedMs, firstFrameMs, open.nsecsElapsed() / 1e6,
                settled ? "" : " (not reached)", PendingCount(clouds), window.PendingUploadCount(),
                window.ResidentPointCount() / 1e6, qPrintable(MachineLoad()));

    // Level-of-detail selection per camera change: every manager's Update
    // for one step of an orbit closing in, with the loading going on.
    std::vector<double> selectMs;
    std::vector<double> selectCpuMs;
    size_t selectedNodes = 0;
    const int steps = options.steps;
    for (int i = 0; i < steps; ++i) {
        const double t = double(i) / steps;
        // t runs from 0 to (steps − 1) / steps. The azimuth sweeps half a turn, the elevation
        // falls from 0.7 towards 0.3 and the distance shrinks from 1.8 towards 0.3 times the
        // extent; at t = 0.5 these are 0.3 + π/2, 0.5 and 1.05.
        Place(camera, centre, 0.3 + std::numbers::pi * t, 0.7 - 0.4 * t, extent * (1.8 - 1.5 * t));
        QElapsedTimer timer;
        timer.start();
        // Thread CPU beside the wall time separates selection work from waiting.
        const double cpuStart = ThreadCpuMs();
        viewer.UpdateLod();
        selectCpuMs.push_back(ThreadCpuMs() - cpuStart);
        selectMs.push_back(timer.nsecsElapsed() / 1e6);
        for (const auto& cloud : clouds)
            selectedNodes += size_t(cloud->lod->Statistics().nodes);
        // Lets loading and uploads go on between steps.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    char label[120];
    std::snprintf(label, sizeof label, "level-of-detail selection per camera change, %d clouds", tiles);
    PrintFigure(label, selectMs, "under 5 ms");
    std::printf("  of which GUI-thread CPU: median %.2f ms, p99 %.2f ms\n", Percentile(selectCpuMs, 0.5),
                Percentile(selectCpuMs, 0.99));
    std::printf("  %.0f nodes selected per camera change over all clouds\n", double(selectedNodes) / steps);

    // Managers are unregistered before they are removed, and tracking is stopped before each
    // manager is cleared and its loader stopped. All of this happens while the clouds still exist,
    // before they are destroyed on return.
    for (const auto& cloud : clouds) {
        window.UnregisterSnapCloud(cloud->lod.get());
        viewer.RemoveLodManager(cloud->lod.get());
    }
    viewer.StopLodTracking();
    for (const auto& cloud : clouds) {
        cloud->lod->Clear();
        cloud->octree.loader->Stop();
    }
    return 0;
}

} // namespace korvane::bench
