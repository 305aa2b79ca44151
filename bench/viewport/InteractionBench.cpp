// Interaction figures of the viewport: snapping per mouse move with 10^5 and
// 10^6 vector vertices over 8 million cached cloud points, the whole hover
// handler, building line geometry, a vertex drag step, the double-click
// re-centre, and the frame of a drawing of 10^5 and 10^6 points.

#include "InteractionBench.h"
#include "support/BenchSupport.h"

#include "viewport/PointCloudGLWidget.h"
#include "viewport/SnapSearch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QOpenGLWindow>
#include <QPointingDevice>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

namespace korvane::bench {

// The fixed seed 7 gives the same lines on every run. Each polyline takes up to 50 vertices, so
// the last one is shorter when the count is not a multiple of 50 (120 vertices give lines of 50,
// 50 and 20). With extent 300, starts lie within ±150 and at most 49 steps of 2 m add 98, so every
// vertex stays inside the ±300 bounds set below.
LineGeometry RandomLines(size_t vertices, double extent, Vec3d centre)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> position(-extent / 2, extent / 2);
    std::uniform_real_distribution<double> step(-2.0, 2.0);
    LineGeometry geometry;
    geometry.m_Styles.push_back({"lines", 0xFFFFAA00u, 2});
    for (size_t done = 0; done < vertices;) {
        LinePolyline line;
        line.m_LayerCode = 1;
        double x = position(random);
        double y = position(random);
        for (int i = 0; i < 50 && done < vertices; ++i, ++done) {
            // m_Coords is a flat run of x, y, z triples, and every vertex lies at the height of
            // the centre.
            line.m_Coords.insert(line.m_Coords.end(), {centre.x + x, centre.y + y, centre.z});
            x += step(random);
            y += step(random);
        }
        geometry.m_Polylines.push_back(std::move(line));
    }
    // Reads the centre's x, y and z in turn by indexing from the address of x.
    for (int i = 0; i < 3; ++i) {
        geometry.m_BoundsMin[i] = (&centre.x)[i] - extent;
        geometry.m_BoundsMax[i] = (&centre.x)[i] + extent;
    }
    return geometry;
}

namespace {

// 8 million points in 400 nodes of 20000 on a 2 km square, without their
// point trees (see IndexNodes).
std::vector<std::shared_ptr<NodeMeshData>> CachedMeshes(Vec3d centre)
{
    // Seed 11 fixes the points. Nodes are 100 m squares laid out row by row from 1000 m west and
    // south of the centre, and their heights spread over 1 m above the centre.
    std::vector<std::shared_ptr<NodeMeshData>> meshes;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int row = 0; row < 20; ++row) {
        for (int column = 0; column < 20; ++column) {
            auto mesh = std::make_shared<NodeMeshData>();
            const double x0 = centre.x - 1000 + column * 100.0;
            const double y0 = centre.y - 1000 + row * 100.0;
            mesh->pointCount = 20000;
            // 60000 doubles hold the x, y and z of the 20000 points.
            mesh->positions.reserve(60000);
            for (int i = 0; i < 20000; ++i)
                mesh->positions.insert(mesh->positions.end(),
                                       {x0 + unit(random) * 100, y0 + unit(random) * 100, centre.z + unit(random)});
            meshes.push_back(std::move(mesh));
        }
    }
    return meshes;
}

// Rebuilds each node's box from its index in the same row-major order that CachedMeshes used. For
// example, k = 21 gives column 1 and row 1, a box starting 900 m west and south of the centre. The
// two functions must keep this order in step.
std::vector<SnapNode> SnapNodes(const std::vector<std::shared_ptr<NodeMeshData>>& meshes, Vec3d centre)
{
    std::vector<SnapNode> nodes;
    for (size_t k = 0; k < meshes.size(); ++k) {
        const double x0 = centre.x - 1000 + double(k % 20) * 100.0;
        const double y0 = centre.y - 1000 + double(k / 20) * 100.0;
        BoundingBox box{x0, y0, centre.z, x0 + 100, y0 + 100, centre.z + 1};
        // The lambda holds the shared mesh by value, so each snap node keeps its mesh alive and
        // hands it out without loading.
        nodes.push_back({box, [mesh = meshes[k]] { return NodeMeshDataPtr(mesh); }});
    }
    return nodes;
}

// Builds every node's point tree as the loading thread does after decoding;
// returns the build time per node in ms.
std::vector<double> IndexNodes(const std::vector<std::shared_ptr<NodeMeshData>>& meshes)
{
    std::vector<double> perNode;
    for (const auto& mesh : meshes) {
        QElapsedTimer timer;
        timer.start();
        // The assignment replaces any tree left from an earlier call.
        mesh->pointTree = PointBoxTree(mesh->positions, size_t(mesh->pointCount));
        perNode.push_back(timer.nsecsElapsed() / 1e6);
    }
    return perNode;
}

void PrintFigure(const char* name, const std::vector<double>& ms, const char* goal)
{
    std::printf("%s: median %.2f ms, p99 %.2f ms (goal %s; %zu runs, load %s)\n", name, Percentile(ms, 0.5),
                Percentile(ms, 0.99), goal, ms.size(), qPrintable(MachineLoad()));
}

// Sets a file and waits for it to be drawable: the time the call held the
// GUI thread, the longest single stall of the event loop while the build
// ran (the upload), and the time until the buffers were in.
void MeasureLineGeometry(PointCloudGLWidget& window, const std::string& id, const LineGeometry& geometry,
                         const char* label)
{
    // The whole build on the GUI thread first, as it was before the worker.
    window.SetLineGeometryWorkerThreshold(std::numeric_limits<size_t>::max());
    // Times the synchronous call alone while the worker threshold is at its maximum.
    QElapsedTimer inline_;
    inline_.start();
    window.SetLineGeometry(id, geometry);
    std::printf("SetLineGeometry on the GUI thread, %s: %.1f ms\n", label, inline_.nsecsElapsed() / 1e6);
    // The file is removed so that the worker run below sets it afresh under the same id.
    window.RemoveLineGeometry(id, true);
    // Restores a finite threshold so that the second call measures the worker build.
    window.SetLineGeometryWorkerThreshold(5000);

    QElapsedTimer total;
    total.start();
    window.SetLineGeometry(id, geometry);
    // Holds only the part of the call that ran before it returned; the rest is measured by the
    // loop below.
    const double callMs = total.nsecsElapsed() / 1e6;
    double stallMs = 0.0;
    // Each pass waits up to 5 ms for events. A pass that runs much longer than that means a
    // handler held the GUI thread, so the longest pass is reported as the stall.
    while (window.IsLineGeometryPending(id)) {
        QElapsedTimer step;
        step.start();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        stallMs = std::max(stallMs, step.nsecsElapsed() / 1e6);
    }
    std::printf("SetLineGeometry, %s: call %.1f ms, longest GUI stall %.1f ms, ready after %.1f ms\n", label, callMs,
                stallMs, total.nsecsElapsed() / 1e6);
}


// A converted drawing of survey points: one closed record of two equal
// vertices per point, on two layers, spread over a square of `extent` metres.
LineGeometry RandomPoints(size_t count, double extent, Vec3d centre)
{
    // Seed 5 fixes the points. Even indices take style 0 and odd ones style 1, so 10^5 points
    // split into 50000 on each layer. The bounds reach ±extent, while the points only span
    // ±extent/2.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> position(-extent / 2, extent / 2);
    LineGeometry geometry;
    geometry.m_Styles = {{"marks", 0xFFFF2020u, 1}, {"levels", 0xFF20A0FFu, 1}};
    geometry.m_Polylines.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        LinePolyline point;
        point.m_StyleIndex = int(i % 2);
        point.m_Closed = true;
        const double x = centre.x + position(random);
        const double y = centre.y + position(random);
        point.m_Coords = {x, y, centre.z, x, y, centre.z};
        geometry.m_Polylines.push_back(std::move(point));
    }
    for (int i = 0; i < 3; ++i) {
        geometry.m_BoundsMin[i] = (&centre.x)[i] - extent;
        geometry.m_BoundsMax[i] = (&centre.x)[i] + extent;
    }
    return geometry;
}

// Mean time of a shown frame over `frames` frames.
double MeanFrameMs(PointCloudGLWidget& window, int frames)
{
    // Counts swapped frames through the lambda, which holds this local by reference; the
    // disconnect below must run before the function returns.
    int swapped = 0;
    const auto connection = QObject::connect(&window, &QOpenGLWindow::frameSwapped, [&] { ++swapped; });
    QElapsedTimer timer;
    for (int i = 0; i <= frames; ++i) {
        // Pass 0 is an untimed warm-up. The timer starts at pass 1, so frames + 1 updates run and
        // only the last `frames` are averaged.
        if (i == 1)
            timer.start();
        const int before = swapped;
        window.update();
        QElapsedTimer wait;
        wait.start();
        // A frame that never swaps ends its wait after 20 s, and that time still enters the mean.
        while (swapped == before && wait.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QObject::disconnect(connection);
    return timer.nsecsElapsed() / 1e6 / frames;
}
// The view both benches draw and search in: obliquely down onto the survey.
void LookDownAt(PointCloudGLWidget& window, const Vec3d& centre)
{
    // Puts the eye 150 m west, 150 m south and 200 m above the centre, looking at it with z up and
    // clipping from 1 to 5000.
    Camera& camera = window.GetCamera();
    camera.SetFocalPoint(centre.x, centre.y, centre.z);
    camera.SetPosition(centre.x - 150, centre.y - 150, centre.z + 200);
    camera.SetViewUp(0, 0, 1);
    camera.SetClippingRange(1, 5000);
    // The reference origin is the same centre around which all the bench data is built.
    window.SetReferenceOrigin(centre.x, centre.y, centre.z);
}
} // namespace

void RunInteractionBench(PointCloudGLWidget& window)
{
    const Vec3d centre{500000.0, 4000000.0, 100.0};
    LookDownAt(window, centre);
    const Camera& camera = window.GetCamera();

    const auto meshes = CachedMeshes(centre);
    const std::vector<SnapNode> nodes = SnapNodes(meshes, centre);
    // Seed 3 fixes the 400 cursor positions. The vector search, the full scan and the tree search
    // all reuse them, so their answers can be compared one by one.
    std::mt19937 random(3);
    std::uniform_int_distribution<int> px(0, window.width() - 1);
    std::uniform_int_distribution<int> py(0, window.height() - 1);
    // The projector is built once from the camera set by LookDownAt and serves every search below.
    const SnapProjector view(camera, centre, window.width(), window.height(), window.devicePixelRatio());
    constexpr int kMoves = 400;

    for (const size_t vertices : {size_t(100000), size_t(1000000)}) {
        auto geometry = std::make_shared<LineGeometry>(RandomLines(vertices, 300.0, centre));
        const std::vector<VectorSnapSource> sources{
            {"bench", geometry, std::make_shared<std::vector<BoundingBox>>(RecordBounds(*geometry))}};
        PointSnapInput input;
        input.vectors = &sources;
        input.nodes = nodes;
        std::vector<std::pair<int, int>> cursors;
        for (int i = 0; i < kMoves; ++i)
            cursors.emplace_back(px(random), py(random));

        std::vector<double> vectorMs;
        for (const auto& [x, y] : cursors) {
            QElapsedTimer timer;
            timer.start();
            Vec3d out;
            SnapEdgeRef edge;
            SnapVertexRef vertex;
            // Uses the same radius of 12 as the point search, with the empty arguments left at
            // their defaults.
            SnapToVectors(view, x, y, 12, sources, {}, {}, {}, out, edge, vertex);
            vectorMs.push_back(timer.nsecsElapsed() / 1e6);
        }
        // The point search once over every point of the nodes it reaches (as
        // before the point trees), then with the trees; the answers must agree.
        auto pointSearch = [&](std::vector<double>& ms, std::vector<Vec3d>& hits) {
            for (const auto& [x, y] : cursors) {
                QElapsedTimer timer;
                timer.start();
                // The x starts as NaN so that a search finding nothing is still recognisable when
                // the hits are compared.
                Vec3d out{std::nan(""), 0, 0};
                SnapVertexRef vertex;
                float best = 0;
                SnapToPoints(view, x, y, 12, input, out, vertex, best, nullptr);
                ms.push_back(timer.nsecsElapsed() / 1e6);
                hits.push_back(out);
            }
        };
        std::vector<double> scanMs;
        std::vector<Vec3d> scanHits;
        // Empty trees make the first pass search without point trees.
        for (const auto& mesh : meshes)
            mesh->pointTree = PointBoxTree();
        pointSearch(scanMs, scanHits);
        const std::vector<double> buildMs = IndexNodes(meshes);
        std::vector<double> treeMs;
        std::vector<Vec3d> treeHits;
        pointSearch(treeMs, treeHits);
        int differing = 0;
        for (size_t i = 0; i < scanHits.size(); ++i) {
            // NaN never equals NaN, so two misses are matched first; hits must be exactly equal.
            const bool same = (std::isnan(scanHits[i].x) && std::isnan(treeHits[i].x)) || scanHits[i] == treeHits[i];
            differing += same ? 0 : 1;
        }
        char label[160];
        std::snprintf(label, sizeof label, "snap vector search, %zu vertices", vertices);
        PrintFigure(label, vectorMs, "none");
        std::snprintf(label, sizeof label, "snap point search, %zu vertices + 8M cached points, full scan", vertices);
        PrintFigure(label, scanMs, "under 4 ms p99");
        std::snprintf(label, sizeof label, "snap point search, %zu vertices + 8M cached points, point trees",
                      vertices);
        PrintFigure(label, treeMs, "under 4 ms p99");
        std::printf("  point tree build per 20000-point node (loading thread): median %.2f ms, p99 %.2f ms; "
                    "%d of %d answers differ from the full scan\n",
                    Percentile(buildMs, 0.5), Percentile(buildMs, 0.99), differing, kMoves);

        // The label follows the only two sizes the loop runs.
        MeasureLineGeometry(window, "bench", *geometry, vertices == 100000 ? "10^5 vertices" : "10^6 vertices");

        std::vector<double> moveMs;
        for (int i = 0; i < 100; ++i) {
            QElapsedTimer timer;
            timer.start();
            window.MoveLineVertex("bench", int(geometry->m_Polylines.size() / 2), 3, centre.x + i * 0.01, centre.y,
                                  centre.z);
            moveMs.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::printf("MoveLineVertex, %zu vertices: p50 %.3f ms\n", vertices, Percentile(moveMs, 0.5));

        // Hover snapping here looks at vector vertices and the terrain.
        window.SetSnapElementsMask(SnapVectorVertices | SnapTerrain);
        std::vector<double> hoverMs;
        for (int i = 0; i < 100; ++i) {
            // Draws from the same generator, continuing after the cursors above.
            const QPointF at(px(random), py(random));
            QMouseEvent move(QEvent::MouseMove, at, window.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier, QPointingDevice::primaryPointingDevice());
            QElapsedTimer timer;
            timer.start();
            // sendEvent delivers the event at once, so the timer covers the whole hover handler.
            QCoreApplication::sendEvent(&window, &move);
            hoverMs.push_back(timer.nsecsElapsed() / 1e6);
        }
        const double hP50 = Percentile(hoverMs, 0.5), hP99 = Percentile(hoverMs, 0.99);
        std::printf("hover handler (vector + terrain snap), %zu vertices: p50 %.2f ms, p99 %.2f ms\n", vertices,
                    hP50, hP99);
        // Removing the file lets the next size reuse the id "bench" on an empty viewport.
        window.RemoveLineGeometry("bench", true);
    }

    // Polygons to fill: 10^4 squares.
    LineGeometry polygons;
    // Lays out 100 by 100 squares of 2 m side at a 3 m pitch, each closed by repeating its first
    // vertex, which gives five vertices.
    polygons.m_Styles.push_back({"areas", 0xFF00AAFFu, 4});
    for (int i = 0; i < 10000; ++i) {
        LinePolyline square;
        square.m_Closed = true;
        const double x = centre.x + (i % 100) * 3.0;
        const double y = centre.y + (i / 100) * 3.0;
        square.m_Coords = {x, y, centre.z, x + 2, y, centre.z, x + 2, y + 2, centre.z, x, y + 2, centre.z, x, y,
                           centre.z};
        polygons.m_Polylines.push_back(std::move(square));
    }
    MeasureLineGeometry(window, "areas", polygons, "10^4 filled polygons");
    window.RemoveLineGeometry("areas", true);

    RunPointDrawingBench(window);
}

void RunPointDrawingBench(PointCloudGLWidget& window)
{
    // A drawing of points: every frame draws all their markers.
    const Vec3d centre{500000.0, 4000000.0, 100.0};
    LookDownAt(window, centre);
    // The frame time before any points are set is the baseline printed with each count.
    const double emptyMs = MeanFrameMs(window, 10);
    for (const size_t count : {size_t(100000), size_t(1000000)}) {
        window.SetLineGeometry("points", RandomPoints(count, 300.0, centre));
        // Waits until the drawing is built, so the frames below include it.
        while (window.IsLineGeometryPending("points"))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        std::printf("frame with a drawing of %zu points: %.1f ms (%.1f ms without it)\n", count,
                    MeanFrameMs(window, 10), emptyMs);
        // A radius of 0 times the same frame without markers; 3 is set again before the next
        // count.
        window.SetPointRadius(0.0f);
        std::printf("  the same without point markers: %.1f ms\n", MeanFrameMs(window, 10));
        window.SetPointRadius(3.0f);
        window.RemoveLineGeometry("points", true);
    }
}

} // namespace korvane::bench
