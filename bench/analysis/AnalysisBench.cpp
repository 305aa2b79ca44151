// Edge detection and height-profile benchmarks on a generated road scene:
// job time per edge kind and guide length, result building against
// processed profiles, band queries, the LAS scan and export, and painting
// the height-profile plot.
//
// Usage: bench_analysis [points]           (default 10,000,000)
//        bench_analysis --paint [points]   (only the plot painting)
//        bench_analysis --octree DIR --kind K --guide x,y,z,x,y,z[,x,y,z...]

#include "RoadScene.h"

#include "analysis/EdgeJob.h"
#include "analysis/EdgeTracer.h"
#include "analysis/HeightProfilePlotCanvas.h"
#include "analysis/ProfileLas.h"
#include "analysis/ProfileQuery.h"
#include "converter/ConvertLasToOctree.h"
#include "octree/OctreeHierarchy.h"
#include "octree/OctreeLoader.h"
#include "support/BenchSupport.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>

using namespace korvane;

namespace {

QTextStream& Out()
{
    static QTextStream out(stdout);
    return out;
}

struct OpenedOctree {
    OctreeMetadata metadata{};
    OctreeQuerySource source;
};

std::unique_ptr<OpenedOctree> Open(const std::string& folder)
{
    auto opened = std::make_unique<OpenedOctree>();
    auto hierarchy = std::make_shared<OctreeHierarchy>();
    if (ReadOctreeMetadata(folder + "/metadata.json", opened->metadata) != Success
        || hierarchy->Load(folder + "/hierarchy.bin", opened->metadata) != Success)
        qFatal("cannot read the octree in %s", folder.c_str());
    auto loader = std::make_shared<OctreeLoader>(folder, &opened->metadata);
    if (loader->Open() != Success)
        qFatal("cannot open octree.bin in %s", folder.c_str());
    opened->source.hierarchy = hierarchy;
    opened->source.loader = loader;
    opened->source.path = folder;
    return opened;
}

// One whole job on this thread, as the worker runs it.
void Job(const OctreeQuerySource& source, const std::vector<EdgePoint>& guide, int kind, const QString& label)
{
    EdgeDetectionParams params;
    params.kind = kind;
    size_t snapshots = 0;
    qint64 snapshotNs = 0;
    std::shared_ptr<const EdgeProgress> last;
    QElapsedTimer snapshotTimer;
    auto control = std::make_shared<EdgeJobControl>();
    QElapsedTimer timer;
    timer.start();
    RunEdgeDetection(guide, params, {source}, control, [&](std::shared_ptr<const EdgeProgress> progress) {
        // What the GUI receives: count it and time a copy of what it reads.
        snapshotTimer.start();
        ++snapshots;
        last = std::move(progress);
        volatile size_t sink = last->result.points.size() + last->profileCircles.size();
        (void)sink;
        snapshotNs += snapshotTimer.nsecsElapsed();
    });
    const qint64 ns = timer.nsecsElapsed();
    const double profiles = last ? double(last->profilesDone) : 0.0;
    Out() << QStringLiteral("%1 %2: %3 ms total, %4 profiles, %5 ms/profile, %6 polylines, %7 snapshots, "
                            "%8 us receiving per snapshot, peak %9 MiB\n")
                 .arg(EdgeKindName(EdgeKind(kind)), label)
                 .arg(ns / 1e6, 0, 'f', 1)
                 .arg(profiles)
                 .arg(profiles > 0 ? ns / 1e6 / profiles : 0.0, 0, 'f', 3)
                 .arg(last ? last->result.polylines.size() : 0)
                 .arg(snapshots)
                 .arg(snapshots ? snapshotNs / 1e3 / double(snapshots) : 0.0, 0, 'f', 1)
                 .arg(bench::PeakMemoryMiB(), 0, 'f', 0);
    Out().flush();
}

// Partial and final result times against processed profiles, for the
// several-tracks kinds whose results relink every processed profile.
void ResultBuilding(const OctreeQuerySource& source, const std::vector<EdgePoint>& guide, int kind)
{
    EdgeDetectionParams params;
    params.kind = kind;
    EdgeTracer tracer(params);
    EdgeJobControl control;
    EdgeCorridorNodeMap nodes;
    bool setUp = false;
    for (const EdgeCorridorPiece& piece : CutCorridorPieces(guide)) {
        const double w = params.EffectiveSearchWidth() + 0.5;
        const ProfileBand band{piece.start.x, piece.start.y, 0, piece.end.x, piece.end.y, 0, 2 * w};
        std::vector<EdgePoint> points;
        ReadEdgeCorridor(band, {source}, control, nodes, points);
        std::string error;
        if (!setUp && !tracer.Init(guide, double(points.size()) / (band.Length() * band.width), error))
            return;
        setUp = true;
        tracer.AddCorridorPoints(points, piece.segment);
    }
    for (size_t target = 100; target <= tracer.Profiles().size(); target *= 2) {
        while (tracer.ProfilesDone() < target && tracer.Step()) {
        }
        QElapsedTimer timer;
        timer.start();
        const EdgeTraceResult partial = tracer.PartialResult();
        const qint64 partialNs = timer.nsecsElapsed();
        timer.restart();
        const EdgeTraceResult final = tracer.FinalResult();
        const qint64 finalNs = timer.nsecsElapsed();
        Out() << QStringLiteral("%1 results at %2 profiles: partial %3 ms, final %4 ms%5\n")
                     .arg(EdgeKindName(EdgeKind(kind)))
                     .arg(target)
                     .arg(partialNs / 1e6, 0, 'f', 2)
                     .arg(finalNs / 1e6, 0, 'f', 2)
                     .arg(partialNs > 100'000'000 ? " (beyond the 100 ms snapshot period)" : "");
        (void)partial;
        (void)final;
    }
    Out().flush();
}

void Queries(const OctreeQuerySource& source, double length)
{
    for (double bandLength : {50.0, 350.0}) {
        for (double width : {0.1, 10.0, 50.0}) {
            const double x0 = std::max(0.0, length / 2 - bandLength / 2);
            const ProfileBand band{x0, 0, 0, x0 + bandLength, 0, 0, width};
            for (bool cacheOnly : {true, false}) {
                std::vector<ProfileWorldPoint> out;
                QElapsedTimer timer;
                timer.start();
                QueryProfileBandOctrees(band, {source}, out, 30000, nullptr, cacheOnly);
                Out() << QStringLiteral("query %1 m x %2 m, %3: %4 ms, %5 points\n")
                             .arg(bandLength)
                             .arg(width)
                             .arg(cacheOnly ? "cache only (empty cache)" : "full detail, cap 30000")
                             .arg(timer.nsecsElapsed() / 1e6, 0, 'f', 1)
                             .arg(out.size());
            }
        }
    }
    Out().flush();
}

void LasScanAndExport(const std::string& las, const QString& folder, double length)
{
    const ProfileBand band{length / 2 - 175, 0, 0, length / 2 + 175, 0, 0, 10};
    std::vector<ProfileLasPoint> points;
    QElapsedTimer timer;
    timer.start();
    std::string error;
    ScanLasForProfileBand(las, band, points, 0, &error);
    bench::Report("LAS scan of the whole source", 1.0, "files", timer.nsecsElapsed());
    timer.restart();
    size_t count = 0;
    ExportProfileBandLas(band, {las}, (folder + "/band.las").toStdString(), &error, &count);
    bench::Report(QStringLiteral("LAS export of a 350 m x 10 m band (%1 points)").arg(count), double(count), "points",
                  timer.nsecsElapsed());
}

// Paints the plot of a full-detail band as the dock does, with 50,000
// samples (the most the dock draws), at a typical dock size.
void PlotPainting(const OctreeQuerySource& source, double length)
{
    const ProfileBand band{length / 2 - 175, 0, 0, length / 2 + 175, 0, 0, 10};
    std::vector<ProfileWorldPoint> world;
    QueryProfileBandOctrees(band, {source}, world, 60000, nullptr, false);
    std::vector<ProfileSample> samples = ToProfileSamples(band, world);
    if (samples.empty())
        qFatal("no points in the painting band");
    for (size_t i = 0; samples.size() < 50000; ++i)
        samples.push_back(samples[i]);
    samples.resize(50000);

    HeightProfilePlotCanvas canvas;
    canvas.resize(1400, 360);
    canvas.SetBand(band, true);
    canvas.SetSamples(samples);
    QImage target(canvas.size(), QImage::Format_RGB32);
    const auto paint = [&] {
        QPainter painter(&target);
        canvas.render(&painter);
    };
    paint(); // fonts and glyph caches
    const int rounds = 50;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i)
        paint();
    Out() << QStringLiteral("plot painting, %1 samples, %2 x %3 px: %4 ms per frame\n")
                 .arg(samples.size())
                 .arg(canvas.width())
                 .arg(canvas.height())
                 .arg(timer.nsecsElapsed() / 1e6 / rounds, 0, 'f', 2);
    canvas.SetZoom(8.0);
    paint();
    timer.restart();
    for (int i = 0; i < rounds; ++i)
        paint();
    Out() << QStringLiteral("plot painting, zoomed 8x: %1 ms per frame\n")
                 .arg(timer.nsecsElapsed() / 1e6 / rounds, 0, 'f', 2);
    Out().flush();
}

std::vector<EdgePoint> ParseGuide(const QString& text)
{
    const QStringList values = text.split(',');
    std::vector<EdgePoint> guide;
    for (int i = 0; i + 2 < values.size(); i += 3)
        guide.push_back({values[i].toDouble(), values[i + 1].toDouble(), values[i + 2].toDouble()});
    return guide;
}

} // namespace

int main(int argc, char** argv)
{
    // The plot is painted off screen; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() >= 7 && args[1] == "--octree") {
        const auto octree = Open(args[2].toStdString());
        Job(octree->source, ParseGuide(args[6]), args[4].toInt(), "given guide");
        return 0;
    }
    const bool paintOnly = args.size() > 1 && args[1] == "--paint";
    if (paintOnly)
        args.removeAt(1);
    const std::uint64_t points = args.size() > 1 ? args[1].toULongLong() : (paintOnly ? 2'000'000 : 10'000'000);
    QTemporaryDir dir;
    const QString las = dir.path() + "/road.las";
    double length = 0.0;
    QString error;
    QElapsedTimer timer;
    timer.start();
    if (!bench::WriteRoadScene(las, points, &length, &error))
        qFatal("%s", qPrintable(error));
    bench::Report(QStringLiteral("road scene, %1 m").arg(length, 0, 'f', 0), double(points), "points",
                  timer.nsecsElapsed());
    timer.restart();
    const std::string folder = (dir.path() + "/road_octree").toStdString();
    const std::string failure = ConvertLasToOctree(las.toStdString(), folder, nullptr, {});
    if (!failure.empty())
        qFatal("%s", failure.c_str());
    bench::Report("conversion", double(points), "points", timer.nsecsElapsed());
    const auto octree = Open(folder);
    if (paintOnly) {
        PlotPainting(octree->source, length);
        return 0;
    }

    using bench::RoadLayout;
    struct Kind {
        int kind;
        double y, z; // where the guide runs
    };
    const Kind kinds[] = {{SidewalkEdge, RoadLayout::kCurb - 0.5, 0.0},
                          {RoadEdge, -RoadLayout::kCurb + 0.5, 0.0},
                          {RoadShoulder, RoadLayout::kShoulder + 0.5, 0.0},
                          {RailHead, RoadLayout::kRailA + 0.3, 0.1},
                          {MultipleEdges, 0.0, 0.0},
                          {Wires, RoadLayout::kWireY[1], 7.0}};
    for (double guideLength : {100.0, 500.0, 2000.0}) {
        if (guideLength > length - 10.0)
            continue;
        for (const Kind& k : kinds) {
            const std::vector<EdgePoint> guide{{5.0, k.y, k.z}, {5.0 + guideLength, k.y, k.z}};
            Job(octree->source, guide, k.kind, QStringLiteral("%1 m guide").arg(guideLength));
        }
    }
    for (const Kind& k : kinds) {
        if (k.kind == MultipleEdges || k.kind == Wires)
            ResultBuilding(octree->source, {{5.0, k.y, k.z}, {std::min(505.0, length - 5.0), k.y, k.z}}, k.kind);
    }
    Queries(octree->source, length);
    LasScanAndExport(las.toStdString(), dir.path(), length);
    PlotPainting(octree->source, length);
    return 0;
}
