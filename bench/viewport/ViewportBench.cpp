// Viewport streaming and drawing: flies a scripted camera path over an octree
// in a 1280 x 800 window with point budgets of 1, 4 and 8 million and
// reports GUI-thread CPU per camera step, upload throughput and time to a
// full view after a jump, the stall of a colour-mode switch, and frame times
// per stereo and shading mode. Saves the last capture as PNG.
//
//   bench_viewport [OCTREE_FOLDER] [--points N] [--png FILE] [--interaction-only | --drawing-points] [--hand-over-only [RUNS]]
//   bench_viewport --many-clouds CACHE_FOLDER [--tiles N] [--tile-points N] [--steps N] [--settle SECONDS]
//
// --hand-over-only prints only the GUI-thread stalls of handing a 10^6-vertex
// vector file and a 3 M-splat set to the viewport, over RUNS runs (default 7).
//
// --many-clouds times the selection over --steps camera changes (default 200;
// each takes a frame, slow on llvmpipe) after waiting up to --settle seconds
// (default 60) for the whole first view.
//
// Without a folder a generated survey of N points (default 20 million) is
// written as LAS and converted first.

#include "converter/SurveyGenerator.h"
#include "app/SurfaceFormat.h"
#include "converter/ConvertLasToOctree.h"
#include "octree/AsyncNodeLoader.h"
#include "octree/LodRenderManagerGL.h"
#include "octree/NodeMeshCache.h"
#include "octree/OctreeHierarchy.h"
#include "octree/OctreeLoader.h"
#include "octree/OctreeMetadata.h"
#include "HandOverBench.h"
#include "InteractionBench.h"
#include "ManyCloudsBench.h"
#include "support/BenchSupport.h"
#include "viewport/GLUploadWorker.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <numbers>

using namespace korvane;

namespace {

// Runs the event loop until one frame has been shown.
void WaitFrame(PointCloudGLWidget& window)
{
    bool swapped = false;
    const auto connection = QObject::connect(&window, &QOpenGLWindow::frameSwapped, [&] { swapped = true; });
    window.update();
    QElapsedTimer timer;
    timer.start();
    while (!swapped && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(connection);
}

// Pumps events and selection until every wanted node is drawn; the wall time
// in ms, or -1 after 60 s.
double SettleMs(ViewerWidget& viewer, PointCloudGLWidget& window, LodRenderManagerGL& manager)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000) {
        viewer.UpdateLod();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (manager.PendingNodes().empty() && window.PendingUploadCount() == 0
            && window.DrawnNodeCount() == manager.ResidentNodes().size())
            return timer.nsecsElapsed() / 1e6;
    }
    return -1.0;
}

double MeanFrameMs(PointCloudGLWidget& window, int frames)
{
    WaitFrame(window);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < frames; ++i)
        WaitFrame(window);
    return timer.nsecsElapsed() / 1e6 / frames;
}

} // namespace

int main(int argc, char** argv)
{
    // Progress lines show while the long steps run, also into a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QSurfaceFormat::setDefaultFormat(DefaultSurfaceFormat());
    QApplication app(argc, argv);
    FallBackWithoutStereoIfNeeded();

    QString folder;
    QString png = QStringLiteral("viewport-bench.png");
    qulonglong points = 20000000;
    bool interactionOnly = false;
    bool drawingPoints = false;
    QString manyClouds;
    int tiles = 100;
    qulonglong tilePoints = 1000000;
    bench::ManyCloudsOptions manyOptions;
    int handOverRuns = 0;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--interaction-only")
            interactionOnly = true;
        else if (args[i] == "--drawing-points")
            interactionOnly = drawingPoints = true;
        else if (args[i] == "--hand-over-only")
            handOverRuns = i + 1 < args.size() && args[i + 1].toInt() > 0 ? args[++i].toInt() : 7;
        else if (args[i] == "--points" && i + 1 < args.size())
            points = args[++i].toULongLong();
        else if (args[i] == "--many-clouds" && i + 1 < args.size())
            manyClouds = args[++i];
        else if (args[i] == "--tiles" && i + 1 < args.size())
            tiles = args[++i].toInt();
        else if (args[i] == "--tile-points" && i + 1 < args.size())
            tilePoints = args[++i].toULongLong();
        else if (args[i] == "--steps" && i + 1 < args.size())
            manyOptions.steps = std::max(1, args[++i].toInt());
        else if (args[i] == "--settle" && i + 1 < args.size())
            manyOptions.settleMs = std::max(0, args[++i].toInt()) * 1000;
        else if (args[i] == "--png" && i + 1 < args.size())
            png = args[++i];
        else
            folder = args[i];
    }

    if (!manyClouds.isEmpty())
        return bench::RunManyCloudsBench(manyClouds, std::max(1, tiles), std::max<qulonglong>(1000, tilePoints),
                                         manyOptions);

    if (interactionOnly || handOverRuns > 0) {
        PointCloudGLWidget window;
        window.resize(1280, 800);
        window.show();
        QElapsedTimer wait;
        wait.start();
        while (!window.IsGlReady() && wait.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!window.IsGlReady()) {
            std::fprintf(stderr, "no usable OpenGL 3.3 context\n");
            return 1;
        }
        WaitFrame(window);
        if (handOverRuns > 0)
            bench::RunHandOverBench(window, handOverRuns);
        else if (drawingPoints)
            bench::RunPointDrawingBench(window);
        else
            bench::RunInteractionBench(window);
        return 0;
    }

    QTemporaryDir temp;
    if (folder.isEmpty()) {
        const QString las = temp.path() + "/survey.las";
        QString error;
        std::printf("generating %llu points...\n", points);
        if (!bench::WriteSurvey(las, points, false, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        folder = temp.path() + "/survey_octree";
        QElapsedTimer timer;
        timer.start();
        const std::string failure = ConvertLasToOctree(las.toStdString(), folder.toStdString(), nullptr, {});
        if (!failure.empty()) {
            std::fprintf(stderr, "%s\n", failure.c_str());
            return 1;
        }
        std::printf("converted in %.1f s\n", timer.nsecsElapsed() / 1e9);
    }

    bench::OpenedOctree scene;
    if (!scene.Open(folder.toStdString())) {
        std::fprintf(stderr, "cannot open the octree in %s\n", qPrintable(folder));
        return 1;
    }
    ViewerWidget viewer;
    viewer.resize(1280, 800);
    viewer.show();
    PointCloudGLWidget& window = *viewer.GlWidget();
    QElapsedTimer wait;
    wait.start();
    while (!window.IsGlReady() && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!window.IsGlReady()) {
        std::fprintf(stderr, "no usable GL context\n");
        return 1;
    }
    std::printf("renderer: %s, upload thread %s\n", qPrintable(window.GetGraphicsDescription()),
                window.IsUploadWorkerReady() ? "on" : "off");

    LodRenderManagerGL manager(&window, &scene.hierarchy, scene.loader.get(), &scene.cache, "bench");
    manager.SetClipBox(scene.box);
    viewer.ResetLodTracking();
    viewer.AddLodManager(&manager);
    Camera& camera = window.GetCamera();
    // Aim a little above the ground rather than at the box centre, which
    // may lie high above a flat survey.
    Vec3d center = scene.box.Center();
    center.z = scene.box.minZ + 0.2 * (scene.box.maxZ - scene.box.minZ);
    const double radius = scene.box.HalfDiagonal();

    for (const int budget : {1000000, 4000000, 8000000}) {
        viewer.SetPointBudget(budget);
        bench::Place(camera, center, 0.3, 0.6, radius * 1.8);
        window.NotifyCameraChanged();
        SettleMs(viewer, window, manager);

        // The scripted flight: a half orbit closing in, one camera event a
        // frame. The event's own cost (node selection, upload requests and
        // adopting finished uploads) is measured apart from the frame, whose
        // vertex work llvmpipe does on this thread.
        const int steps = 120;
        double eventCpu = 0;
        double frameWall = 0;
        for (int i = 0; i < steps; ++i) {
            const double t = double(i) / steps;
            const double cpuStart = bench::ThreadCpuMs();
            bench::Place(camera, center, 0.3 + std::numbers::pi * t, 0.6 - 0.3 * t, radius * (1.8 - 1.3 * t));
            window.NotifyCameraChanged();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 0);
            eventCpu += bench::ThreadCpuMs() - cpuStart;
            QElapsedTimer frame;
            frame.start();
            WaitFrame(window);
            frameWall += frame.nsecsElapsed() / 1e6;
        }
        std::printf("budget %d M: %.2f ms GUI-thread CPU per camera event outside rendering, %.1f ms per frame, "
                    "%.2f M points drawn at the end\n",
                    budget / 1000000, eventCpu / steps, frameWall / steps, window.ResidentPointCount() / 1e6);

        // A jump to a close view of another corner: time until everything
        // wanted is drawn.
        bench::Place(camera, center + Vec3d{radius * 0.4, -radius * 0.4, 0}, 3.5, 0.5, radius * 0.25);
        window.NotifyCameraChanged();
        const uint64_t before = window.ResidentPointCount();
        const double settle = SettleMs(viewer, window, manager);
        const double streamed = double(window.ResidentPointCount()) - double(before);
        std::printf("budget %d M: full view %.0f ms after a jump, %.2f M points resident (%.1f M points/s streamed)\n",
                    budget / 1000000, settle, window.ResidentPointCount() / 1e6,
                    settle > 0 && streamed > 0 ? streamed / settle / 1000.0 : 0.0);
    }

    // Back to the overview at the 8 M budget: the colour switch recolours
    // every resident point on the GUI thread.
    bench::Place(camera, center, 0.3, 0.8, radius * 1.2);
    window.NotifyCameraChanged();
    SettleMs(viewer, window, manager);
    QElapsedTimer stall;
    stall.start();
    window.SetCloudColorMode("bench", 2);
    std::printf("colour-mode switch at %.1f M resident points: %.0f ms stall\n",
                window.ResidentPointCount() / 1e6, stall.nsecsElapsed() / 1e6);
    window.SetCloudColorMode("bench", 0);

    struct Mode {
        const char* name;
        int stereo;
        bool edl;
    };
    for (const Mode& mode : {Mode{"mono, EDL on", 0, true}, Mode{"mono, EDL off", 0, false},
                             Mode{"anaglyph, EDL on", 1, true}, Mode{"side by side, EDL on", 5, true}}) {
        window.SetEdlEnabled(mode.edl);
        window.SetStereoMode(mode.stereo);
        std::printf("frame time %s: %.1f ms\n", mode.name, MeanFrameMs(window, 20));
    }
    window.SetStereoMode(0);
    window.SetEdlEnabled(true);

    ViewportCapture capture;
    QString error;
    if (window.CaptureViewport(false, capture, error) && capture.image.save(png))
        std::printf("last capture saved to %s\n", qPrintable(png));
    else
        std::fprintf(stderr, "capture failed: %s\n", qPrintable(error));
    std::printf("peak memory %.0f MiB\n", bench::PeakMemoryMiB());

    viewer.RemoveLodManager(&manager);
    viewer.StopLodTracking();
    manager.Clear();
    scene.loader->Stop();
    return 0;
}
