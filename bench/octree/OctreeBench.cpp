// Octree reading benchmarks: node decode throughput (one and all threads),
// hierarchy load time, and level-of-detail selection time per camera change.
//
// Usage: bench_octree [decodeNodes] [pointsPerNode] [hierarchyNodes...]
// Defaults: 2000 nodes x 5000 points; hierarchies of 100000 and 1000000 nodes.

#include "OctreeFixture.h"
#include "octree/LodRenderManagerGL.h"
#include "octree/LodViewport.h"
#include "octree/OctreeHierarchy.h"
#include "octree/OctreeLoader.h"
#include "support/BenchSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

using namespace korvane;

namespace {

class BenchViewport : public LodViewport
{
public:
    Camera camera;
    Camera& GetCamera() override { return camera; }
    int ViewportWidth() const override { return 1920; }
    int ViewportHeight() const override { return 1080; }
    Vec3d ReferenceOrigin() const override { return {}; }
    bool CanAcceptUpload() const override { return true; }
    void UploadNodeMesh(const std::string&, const std::string&, NodeMeshDataPtr) override {}
    void QueueNodeUpload(const std::string&, NodeMeshDataPtr) override {}
    void ReleaseNodeBuffers(const std::string&, std::span<const OctreeNode* const>) override {}
    void ReleaseCloudNodeBuffers(const std::string&) override {}
    void ReleaseAllNodeBuffers() override {}
};

void Decode(const QString& folder, size_t nodeCount, int pointsPerNode)
{
    const auto octree = test::GeneratedOctree::Make({0, 0, 0, 1000, 1000, 100}, nodeCount, pointsPerNode);
    if (!octree.Write(folder, 4)) {
        qFatal("cannot write the octree folder %s", qPrintable(folder));
    }
    OctreeMetadata metadata{};
    OctreeHierarchy hierarchy;
    if (ReadOctreeMetadata((folder + "/metadata.json").toStdString(), metadata) != Success
        || hierarchy.Load((folder + "/hierarchy.bin").toStdString(), metadata) != Success)
        qFatal("cannot read the generated octree");
    OctreeLoader loader(folder.toStdString(), &metadata);
    loader.Open();
    std::vector<const OctreeNode*> nodes;
    for (const auto& node : octree.nodes)
        nodes.push_back(hierarchy.FindNode(node.name));

    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned threads : {1u, cores}) {
        std::atomic_size_t next = 0;
        std::atomic_uint64_t decoded = 0;
        QElapsedTimer timer;
        timer.start();
        std::vector<std::thread> workers;
        for (unsigned t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                for (size_t i = next++; i < nodes.size(); i = next++) {
                    if (const NodeMeshDataPtr mesh = loader.LoadNode(*nodes[i]))
                        decoded += mesh->pointCount;
                }
            });
        }
        for (auto& worker : workers)
            worker.join();
        bench::Report(QStringLiteral("node decode, %1 thread(s)").arg(threads), double(decoded), "points",
                      timer.nsecsElapsed());
    }
}

void HierarchyAndSelection(const QString& folder, size_t nodeCount)
{
    const auto octree = test::GeneratedOctree::Make({0, 0, 0, 1000, 1000, 1000}, nodeCount, 2000, false);
    if (!octree.Write(folder, 4))
        qFatal("cannot write the octree folder %s", qPrintable(folder));
    OctreeMetadata metadata{};
    ReadOctreeMetadata((folder + "/metadata.json").toStdString(), metadata);

    OctreeHierarchy hierarchy;
    QElapsedTimer timer;
    timer.start();
    hierarchy.Load((folder + "/hierarchy.bin").toStdString(), metadata);
    bench::Report(QStringLiteral("hierarchy load, %1 nodes").arg(nodeCount), double(hierarchy.NodeCount()),
                  "nodes", timer.nsecsElapsed());

    // Camera changes orbiting the cloud at a walking-survey distance; no
    // loader, so every selected node stays pending and each update walks
    // the tree afresh.
    BenchViewport viewport;
    viewport.camera.SetFocalPoint(500, 500, 200);
    viewport.camera.SetClippingRange(0.5, 1e5);
    viewport.camera.SetAspect(1920.0 / 1080.0);
    LodRenderManagerGL manager(&viewport, &hierarchy, nullptr, nullptr, "bench");
    const int changes = 100;
    size_t selected = 0;
    qint64 total = 0;
    for (int i = 0; i < changes; ++i) {
        const double angle = 2.0 * std::numbers::pi * i / changes;
        viewport.camera.SetPosition(500 + 600 * std::cos(angle), 500 + 600 * std::sin(angle), 400);
        timer.restart();
        manager.Update();
        total += timer.nsecsElapsed();
        selected += manager.SelectedNodes().size();
    }
    QTextStream(stdout) << QStringLiteral("lod selection, %1 nodes: %2 ms per camera change, %3 nodes selected on average\n")
                               .arg(nodeCount)
                               .arg(double(total) / changes / 1e6, 0, 'f', 3)
                               .arg(selected / changes);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const size_t decodeNodes = args.size() > 1 ? args[1].toULongLong() : 2000;
    const int pointsPerNode = args.size() > 2 ? args[2].toInt() : 5000;
    std::vector<size_t> hierarchies{100000, 1000000};
    if (args.size() > 3) {
        hierarchies.clear();
        for (int i = 3; i < args.size(); ++i)
            hierarchies.push_back(args[i].toULongLong());
    }

    QTemporaryDir dir;
    Decode(dir.path() + "/decode", decodeNodes, pointsPerNode);
    for (size_t nodes : hierarchies)
        HierarchyAndSelection(dir.path() + QStringLiteral("/h%1").arg(nodes), nodes);
    QTextStream(stdout) << QStringLiteral("peak memory: %1 MiB\n").arg(bench::PeakMemoryMiB(), 0, 'f', 1);
    return 0;
}
