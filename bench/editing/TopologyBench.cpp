// Cost of the topology commands on large stores: one polygon-from-polylines
// click (one arrangement of all linework), the cut's target search and a
// refused auto-complete with its near-miss search over 10^5 records, and the
// drape of a 1,000-vertex polyline over 1 M and 8 M cached points.
#include "TopologyBench.h"

#include "support/BenchSupport.h"

#include "editing/EditingHost.h"
#include "editing/RecordCommands.h"
#include "editing/RecordWriter.h"
#include "editing/TerrainDrape.h"
#include "editing/TopologyEdits.h"
#include "editing/UndoHistory.h"
#include "geometry/PolygonAutoComplete.h"
#include "octree/OctreeFixture.h"
#include "octree/OctreeHierarchy.h"
#include "octree/OctreeLoader.h"
#include "project/LayerTable.h"

#include <QElapsedTimer>

#include <cstdio>

namespace korvane::bench {

namespace {

// One in-memory store; nothing is written (records have no record index).
class StoreHost : public EditingHost
{
public:
    LineGeometry store;
    double bounds[6] = {};
    LayerTable catalog;
    int refusals = 0;

    VectorFileRef FindVectorFile(const std::string& id) override
    {
        return id == "bench" ? VectorFileRef{"bench", "bench.shp", &store, bounds} : VectorFileRef{};
    }
    std::vector<VectorFileRef> VectorFiles() override { return {FindVectorFile("bench")}; }
    const LayerTable* LayerCatalog() override { return &catalog; }
    std::vector<QString> AttributeSchema() override { return {}; }
    void GeometryChanged(const std::string&) override {}
    void Warn(const QString&, const QString&) override { ++refusals; }
    void ShowToastError(const QString&) override { ++refusals; }
    QString FileName(const std::string& id) override { return QString::fromStdString(id); }
    bool ApplyOrthoZ(const std::string&, bool, double) override { return false; }
};

qint64 Time(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed();
}

// A k x k grid of unit cells drawn as one polyline per cell side.
void GridLinework(LineGeometry& store, int k)
{
    for (int i = 0; i <= k; ++i) {
        for (int j = 0; j < k; ++j) {
            LinePolyline h, v;
            h.m_Coords = {double(j), double(i), 0, double(j + 1), double(i), 0};
            v.m_Coords = {double(i), double(j), 0, double(i), double(j + 1), 0};
            store.m_Polylines.push_back(std::move(h));
            store.m_Polylines.push_back(std::move(v));
        }
    }
}

// n unit squares 2 m apart, rings closed.
void SquarePolygons(LineGeometry& store, int n, int perRow)
{
    for (int i = 0; i < n; ++i) {
        const double x = 2.0 * (i % perRow), y = 2.0 * (i / perRow);
        LinePolyline square;
        square.m_Closed = true;
        square.m_Coords = {x, y, 0, x + 1, y, 0, x + 1, y + 1, 0, x, y + 1, 0, x, y, 0};
        store.m_Polylines.push_back(std::move(square));
    }
}

} // namespace

void RunTopologyBenches(const QString& folder)
{
    for (const int k : {22, 70}) {
        StoreHost host;
        GridLinework(host.store, k);
        RecordWriter writer;
        UndoHistory history(host, writer);
        RecordCommands commands(host, writer, history);
        PendingEdits edits;
        TopologyEdits topology(host, writer, history, commands, edits, {});
        const std::size_t count = host.store.m_Polylines.size();
        Report(QStringLiteral("polygon from polylines, one click over %1 polylines").arg(count), double(count),
               "polylines", Time([&] {
                   topology.PolygonFromEnclosing(
                       [k](double, double& x, double& y) {
                           x = k / 2 + 0.5;
                           y = k / 2 + 0.5;
                           return true;
                       },
                       false);
               }));
        if (edits.polygons.size() != 1)
            std::fprintf(stderr, "polygon from polylines found no region\n");
    }

    {
        StoreHost host;
        const int n = 100000;
        SquarePolygons(host.store, n, 316);
        RecordWriter writer;
        UndoHistory history(host, writer);
        RecordCommands commands(host, writer, history);
        PendingEdits edits;
        TopologyEdits topology(host, writer, history, commands, edits, {});
        // The target is the last square; it has no record index, so the
        // command stops right after the search.
        const LinePolyline& last = host.store.m_Polylines.back();
        const double x = last.m_Coords[0] + 0.5, y = last.m_Coords[1];
        Report(QStringLiteral("cut target search over %1 polygons").arg(n), n, "records",
               Time([&] { topology.Cut({x, y - 0.5, 0, x, y + 1.5, 0}); }));
        Report(QStringLiteral("refused auto-complete with near-miss search over %1 polygons").arg(n), n, "records",
               Time([&] { topology.AutoComplete(1, {0.5, 0.5, 0, 0.5, 3, 0, 0.5, 5, 0}, true, std::nullopt); }));
        std::vector<AutoCompleteCandidate> candidates;
        for (const LinePolyline& record : host.store.m_Polylines)
            candidates.push_back({&record.m_Coords, true});
        XyzList polygon;
        Report(QStringLiteral("auto-complete geometry over %1 polygons").arg(n), n, "records", Time([&] {
                   AutoCompletePolygon({0.5, -0.5, 0, 0.5, 0.5, 0, 1.5, 0.5, 0}, candidates, polygon, true, nullptr,
                                       0.001);
               }));
    }

    {
        // One cached root node of 1 M points on a tilted plane.
        const QString octreeFolder = folder + "/drape_octree";
        const auto octree = test::GeneratedOctree::Make({0, 0, 0, 1000, 1000, 1000}, 9, 0, false);
        OctreeMetadata metadata;
        if (!octree.Write(octreeFolder)
            || ReadOctreeMetadata((octreeFolder + "/metadata.json").toStdString(), metadata) != Success) {
            std::fprintf(stderr, "cannot write the drape octree\n");
            return;
        }
        TerrainSurfaceSource source;
        source.hierarchy = std::make_shared<OctreeHierarchy>();
        if (source.hierarchy->Load((octreeFolder + "/hierarchy.bin").toStdString(), metadata) != Success)
            return;
        source.loader = std::make_shared<OctreeLoader>(octreeFolder.toStdString(), &metadata);
        // The root holds 1 M points over the whole square; for 8 M, seven
        // children hold 1 M more each over their own octants, so node
        // bounds pass over the ones away from the line.
        const auto plane = [](double x, double y) { return 0.01 * x + 0.02 * y; };
        const auto grid = [&](const BoundingBox& box) {
            auto mesh = std::make_shared<NodeMeshData>();
            const double dx = (box.maxX - box.minX) / 1000.0, dy = (box.maxY - box.minY) / 1000.0;
            mesh->positions.reserve(3000000);
            for (int i = 0; i < 1000; ++i) {
                for (int j = 0; j < 1000; ++j) {
                    const double x = box.minX + dx * i, y = box.minY + dy * j;
                    mesh->positions.insert(mesh->positions.end(), {x, y, plane(x, y)});
                }
            }
            mesh->pointCount = 1000000;
            return NodeMeshDataPtr(mesh);
        };
        source.cachedNodes = {{"r", grid(source.hierarchy->Root()->box)}};
        XyzList line;
        for (int v = 0; v < 1000; ++v)
            line.insert(line.end(), {100.0 + 0.8 * v, 100.0 + 0.3 * v, 0.0});
        for (const int millions : {1, 8}) {
            if (millions == 8) {
                int added = 0;
                for (const OctreeNode* child : source.hierarchy->Root()->children) {
                    if (child && added < 7) {
                        source.cachedNodes[child->name] = grid(child->box);
                        ++added;
                    }
                }
            }
            XyzList draped = line;
            int projected = 0;
            Report(QStringLiteral("drape of 1000 vertices over %1 M cached points").arg(millions), 1000, "vertices",
                   Time([&] { projected = DrapeVertices(draped, {source}, {}); }));
            if (projected != 1000)
                std::fprintf(stderr, "drape projected %d of 1000\n", projected);
        }
    }
}

} // namespace korvane::bench
