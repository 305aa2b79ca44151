#include "OctreeFixture.h"
#include "octree/AsyncNodeLoader.h"
#include "octree/LodRenderManagerGL.h"
#include "octree/LodSelection.h"
#include "octree/LodViewport.h"
#include "octree/NodeMeshCache.h"
#include "octree/OctreeHierarchy.h"
#include "octree/OctreeLoader.h"
#include "support/TestRegistry.h"

#include <QSet>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <queue>
#include <thread>

using namespace korvane;
using namespace korvane::test;

namespace {

// Records what a manager asks of the viewport.
class FakeViewport : public LodViewport
{
public:
    Camera camera;
    int width = 800;
    int height = 600;
    Vec3d origin;
    bool acceptUploads = true;
    bool uploadsInBackground = false;
    QStringList uploads;
    QStringList releases;
    int releaseBatches = 0;
    QSet<QString> drawn; // what the uploads and releases leave on screen

    Camera& GetCamera() override { return camera; }
    int ViewportWidth() const override { return width; }
    int ViewportHeight() const override { return height; }
    Vec3d ReferenceOrigin() const override { return origin; }
    bool CanAcceptUpload() const override { return acceptUploads; }
    bool UploadsInBackground() const override { return uploadsInBackground; }
    void UploadNodeMesh(const std::string& cloudId, const std::string& node, NodeMeshDataPtr) override
    {
        uploads << QString::fromStdString(cloudId + "/" + node);
        drawn.insert(QString::fromStdString(node));
    }
    void QueueNodeUpload(const std::string& node, NodeMeshDataPtr) override
    {
        uploads << QString::fromStdString("/" + node);
    }
    void ReleaseNodeBuffers(const std::string& cloudId, std::span<const OctreeNode* const> nodes) override
    {
        ++releaseBatches;
        for (const OctreeNode* node : nodes) {
            releases << QString::fromStdString(cloudId + "/" + node->name);
            drawn.remove(QString::fromStdString(node->name));
        }
    }
    void ReleaseCloudNodeBuffers(const std::string& cloudId) override
    {
        releases << QString::fromStdString(cloudId + "/*");
        drawn.clear();
    }
    void ReleaseAllNodeBuffers() override { releases << "/*"; }

    // Looks at the centre of the 64 m test cube from distance along -y.
    void LookFrom(double distance)
    {
        camera.SetFocalPoint(32, 32, 32);
        camera.SetPosition(32, 32 - distance, 32);
        camera.SetViewUp(0, 0, 1);
        camera.SetClippingRange(0.5, 1e6);
    }
    void LookAway()
    {
        camera.SetFocalPoint(32, -1000, 32);
        camera.SetPosition(32, -100, 32);
    }
};

NodeMeshDataPtr MeshOf(uint64_t points)
{
    auto mesh = std::make_shared<NodeMeshData>();
    mesh->pointCount = points;
    return mesh;
}

// The selection rule written out plainly: largest projected size first,
// levels 0 to 2 always, then nodes until the budget is used; below level 3
// children no larger than the threshold are left out.
QSet<QString> PlainSelection(const OctreeHierarchy& hierarchy, const Camera& camera, int width, int height,
                             int pointBudget, double threshold)
{
    const Frustum frustum = Frustum::FromCamera(camera);
    const ProjectedSizer size(camera, height);
    const OctreeNode* root = hierarchy.Root();
    const double share = std::min(1.0, std::max(0.1, size(root->box) / std::hypot(double(width), double(height))));
    const auto budget = uint64_t(double(pointBudget) * share);
    // Ties in size go the way the heap takes them, as in the manager.
    using Entry = std::pair<double, const OctreeNode*>;
    auto smaller = [](const Entry& a, const Entry& b) { return a.first < b.first; };
    std::priority_queue<Entry, std::vector<Entry>, decltype(smaller)> queue(smaller);
    if (!frustum.IsOutside(root->box))
        queue.push({size(root->box), root});
    QSet<QString> selected;
    uint64_t points = 0;
    while (!queue.empty()) {
        const OctreeNode* node = queue.top().second;
        queue.pop();
        if (node->level > 2 && points >= budget)
            break;
        selected.insert(QString::fromStdString(node->name));
        points += node->numPoints;
        for (const OctreeNode* child : node->children) {
            if (child && !frustum.IsOutside(child->box) && (node->level < 3 || size(child->box) > threshold))
                queue.push({size(child->box), child});
        }
    }
    return selected;
}

QSet<QString> NamesOf(const std::unordered_set<std::string>& names)
{
    QSet<QString> set;
    for (const std::string& name : names)
        set.insert(QString::fromStdString(name));
    return set;
}

} // namespace

class LodRenderManagerTest : public QObject
{
    Q_OBJECT

private:
    // A hierarchy of up to maxNodes nodes in the cube (0..64), breadth-first.
    struct Cloud {
        QTemporaryDir dir;
        OctreeMetadata metadata{};
        OctreeHierarchy hierarchy;
        NodeMeshCache cache{4000};
        std::unique_ptr<OctreeLoader> reader;
        std::unique_ptr<AsyncNodeLoader> loader;

        bool Make(size_t maxNodes, int pointsPerNode, bool withRecords = false)
        {
            const auto octree = GeneratedOctree::Make({0, 0, 0, 64, 64, 64}, maxNodes, pointsPerNode, withRecords);
            if (!octree.Write(dir.path())
                || ReadOctreeMetadata((dir.path() + "/metadata.json").toStdString(), metadata) != Success
                || hierarchy.Load((dir.path() + "/hierarchy.bin").toStdString(), metadata) != Success)
                return false;
            reader = std::make_unique<OctreeLoader>(dir.path().toStdString(), &metadata);
            loader = std::make_unique<AsyncNodeLoader>(reader.get(), &hierarchy);
            return reader->Open() == Success;
        }
    };

private slots:
    void settersClamp()
    {
        LodRenderManagerGL manager(nullptr, nullptr, nullptr, nullptr, "c");
        QCOMPARE(manager.PointBudget(), 8000000);
        manager.SetPointBudget(50000);
        QCOMPARE(manager.PointBudget(), 100000);
        manager.SetPointBudget(100001);
        QCOMPARE(manager.PointBudget(), 100001);
        QCOMPARE(manager.DetailThreshold(), 10.0);
        manager.SetDetailThreshold(-5);
        QCOMPARE(manager.DetailThreshold(), 0.0);
        manager.SetDetailThreshold(std::nan(""));
        QCOMPARE(manager.DetailThreshold(), 0.0);
        manager.SetDetailThreshold(2.5);
        QCOMPARE(manager.DetailThreshold(), 2.5);
        manager.Update(); // no window, no hierarchy: nothing happens
        QCOMPARE(manager.Statistics(), LodStatisticsGL{});
    }

    void nothingWithoutAWindowArea()
    {
        Cloud cloud;
        QVERIFY(cloud.Make(73, 10));
        FakeViewport viewport;
        viewport.LookFrom(200);
        viewport.height = 0;
        LodRenderManagerGL manager(&viewport, &cloud.hierarchy, cloud.loader.get(), &cloud.cache, "c");
        QSignalSpy stats(&manager, &LodRenderManagerGL::StatisticsUpdated);
        manager.Update();
        QCOMPARE(stats.count(), 0);
        QVERIFY(manager.PendingNodes().empty());
    }

    void topLevelsAlwaysTakePart()
    {
        // Every node alone exceeds the budget, yet levels 0 to 2 are all
        // selected; the first level-3 node ends the walk.
        Cloud cloud;
        QVERIFY(cloud.Make(585, 100000));
        FakeViewport viewport;
        viewport.LookFrom(200);
        LodRenderManagerGL manager(&viewport, &cloud.hierarchy, cloud.loader.get(), &cloud.cache, "c");
        manager.SetPointBudget(100000);
        manager.SetDetailThreshold(0);
        QSignalSpy stats(&manager, &LodRenderManagerGL::StatisticsUpdated);
        manager.Update();
        QCOMPARE(manager.SelectedNodes().size(), size_t(73));
        for (const std::string& name : manager.SelectedNodes())
            QVERIFY(name.size() <= 3);
        // Nothing cached: every selected node is requested once.
        QCOMPARE(manager.PendingNodes(), manager.SelectedNodes());
        QCOMPARE(stats.count(), 1);
        const auto s = stats.at(0).at(0).value<LodStatisticsGL>();
        QCOMPARE(s.nodes, 73);
        QCOMPARE(s.pendingLoads, 73);
        QCOMPARE(s.gpuPoints, 0ull);
    }

    void smallCloudGetsAtLeastATenthOfTheBudget()
    {
        // Root at about 1% of the window diagonal: the budget shrinks to the
        // 10% floor, 10000 points. Levels 0-2 (73 nodes of 100 points) use
        // 7300; 27 level-3 nodes fill the rest.
        Cloud cloud;
        QVERIFY(cloud.Make(585, 100));
        FakeViewport viewport;
        viewport.LookFrom(5000);
        const double rootShare = ProjectedSizer(viewport.camera, viewport.height)(cloud.hierarchy.Root()->box) / 1000.0;
        QVERIFY(rootShare < 0.02);
        LodRenderManagerGL manager(&viewport, &cloud.hierarchy, cloud.loader.get(), &cloud.cache, "c");
        manager.SetPointBudget(100000);
        manager.Update();
        QCOMPARE(manager.SelectedNodes().size(), size_t(100));
    }

    void detailThresholdPrunesBelowLevelThree()
    {
        Cloud cloud;
        QVERIFY(cloud.Make(4681, 1)); // complete to level 4
        FakeViewport viewport;
        viewport.LookFrom(150);
        LodRenderManagerGL manager(&viewport, &cloud.hierarchy, cloud.loader.get(), &cloud.cache, "c");
        manager.SetPointBudget(std::numeric_limits<int>::max());

        manager.SetDetailThreshold(0);
        manager.Update();
        QCOMPARE(manager.SelectedNodes().size(), size_t(4681));

        // A threshold of exactly one level-4 node's projected size drops
        // that node (not greater than the threshold) but keeps larger ones.
        const OctreeNode* node = cloud.hierarchy.FindNode("r0000");
        const double size = ProjectedSizer(viewport.camera, viewport.height)(node->box);
        manager.SetDetailThreshold(size);
        manager.Update();
        QVERIFY(!manager.SelectedNodes().contains("r0000"));
        QVERIFY(manager.SelectedNodes().contains("r000")); // level 3 is never pruned
        QVERIFY(manager.SelectedNodes().size() > 585);
        QVERIFY(manager.SelectedNodes().size() < 4681);

        manager.SetDetailThreshold(1e9);
        manager.Update();
        QCOMPARE(manager.SelectedNodes().size(), size_t(585));
    }

    void frustumCulls()
    {
        Cloud cloud;
        QVERIFY(cloud.Make(73, 10));
        FakeViewport viewport;
        // Close in front of the low-x half, looking along +y: the far x half
        // is outside the view.
        viewport.camera.SetPosition(8, -20, 16);
        viewport.camera.SetFocalPoint(8, 0, 16);
        viewport.camera.SetClippingRange(0.5, 1e6);
        LodRenderManagerGL manager(&viewport, &cloud.hierarchy, cloud.loader.get(), &cloud.cache, "c");
        manager.SetDetailThreshold(0);
        manager.Update();
        QVERIFY(manager.SelectedNodes().contains("r0"));
        QVERIFY(!manager.SelectedNodes().contains("r7"));
        QVERIFY(!manager.SelectedNodes().contains("r4"));
    }

    void uploadsAreLimitedPerUpdate_data()
    {
        // Uploads made on the GUI thread are spread over updates; passed to
        // an upload thread, a whole view goes up at once, or a view of a
        // thousand nodes would take over a hundred updates to be drawn.
        QTest::addColumn<bool>("inBackground");
        QTest::addColumn<int>("firstUpdate");
        QTest::newRow("on the GUI thread") << false << 8;
        QTest::newRow("on the upload thread") << true << 10;
    }

    void uploadsAreLimitedPerUpdate()
    {
        QFETCH(bool, inBackground);
        QFETCH(int, firstUpdate);
        Cloud cloud;
        QVERIFY(cloud.Make(10, 10));
        for (const char* name : {"r", "r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r00"})
            cloud.cache.Put(name, MeshOf(10));
        FakeViewport viewport;
        viewport.LookFrom(200);
        viewport.uploadsInBackground = inBackground;
        LodRenderManagerGL manager(&viewport, &cloud.hierarchy, cloud.loader.get(), &cloud.cache, "c");
        manager.SetDetailThreshold(0);

        viewport.acceptUploads = false;
        manager.Update();
        QCOMPARE(viewport.uploads.size(), 0);
        QCOMPARE(manager.SelectedNodes().size(), size_t(10));
        QVERIFY(manager.PendingNodes().empty()); // cached: not requested
        QVERIFY(!manager.IsSettled());

        viewport.acceptUploads = true;
        manager.Update();
        QCOMPARE(viewport.uploads.size(), firstUpdate);
        QCOMPARE(viewport.uploads.first(), QString("c/r")); // largest first
        QCOMPARE(manager.IsSettled(), firstUpdate == 10);
        manager.Update();
        QCOMPARE(viewport.uploads.size(), 10);
        QVERIFY(manager.IsSettled());
        QCOMPARE(manager.ResidentNodes().size(), size_t(10));
        QCOMPARE(manager.Statistics().gpuPoints, 100ull);
        QCOMPARE(manager.Statistics().budgetPercent, float(100.0 / 8000000 * 100));
        manager.Update();
        QCOMPARE(viewport.uploads.size(), 10); // resident nodes are not sent again
    }

    void deliveriesOnTheUploadThreadAreNotLimited()
    {
        // Between two updates every delivered node of the view goes up, so
        // the view is drawn as soon as its last node is read.
        Cloud cloud;
        QVERIFY(cloud.Make(73, 10));
        FakeViewport viewport;
        viewport.LookFrom(200);
        viewport.uploadsInBackground = true;
        LodRenderManagerGL manager(&viewport, &cloud.hierarchy, cloud.loader.get(), &cloud.cache, "c");
        manager.SetDetailThreshold(0);
        manager.Update();
        QCOMPARE(manager.PendingNodes().size(), size_t(73));
        for (const std::string& name : std::unordered_set<std::string>(manager.SelectedNodes()))
            manager.OnNodeMeshLoaded(name, MeshOf(10));
        QCOMPARE(viewport.uploads.size(), 73);
        QVERIFY(manager.IsSettled());
    }

    void theLoaderReadsTheLargestNodesFirst()
    {
        // Until the last node of a view arrives, the view shows what came:
        // the coarse nodes that cover it all, not detail in a corner.
        Cloud cloud;
        QVERIFY(cloud.Make(585, 10, /*withRecords=*/true));
        FakeViewport viewport;
        viewport.LookFrom(200);
        LodRenderManagerGL manager(&viewport, &cloud.hierarchy, cloud.loader.get(), &cloud.cache, "c");
        manager.SetDetailThreshold(0);
        // Asked for before the thread runs, so it takes them in the order
        // of the queue.
        manager.Update();
        QCOMPARE(manager.PendingNodes().size(), size_t(585));
        QStringList order;
        QObject receiver;
        connect(cloud.loader.get(), &AsyncNodeLoader::NodeMeshLoaded, &receiver,
                [&](const std::string& name, const NodeMeshDataPtr&) { order << QString::fromStdString(name); },
                Qt::QueuedConnection);
        cloud.loader->Start();
        QTRY_COMPARE_WITH_TIMEOUT(order.size(), 585, 20000);
        cloud.loader->Stop();
        QCOMPARE(order.first(), QString("r"));
        // Level by level: a node never comes before one of a coarser level.
        for (qsizetype i = 1; i < order.size(); ++i)
            QVERIFY2(order[i].size() >= order[i - 1].size(), qPrintable(order[i - 1] + " before " + order[i]));
    }

    void selectionFollowsTheViewStepByStep()
    {
        // A camera path in and out of the cube, partly outside it, with
        // deliveries, refused uploads and setting changes between updates:
        // after each update the selection is what the plain rule selects for
        // that view, the viewport shows exactly the resident nodes, and the
        // statistics add up.
        Cloud cloud;
        QVERIFY(cloud.Make(4681, 400));
        FakeViewport viewport;
        LodRenderManagerGL manager(&viewport, &cloud.hierarchy, cloud.loader.get(), &cloud.cache, "c");
        manager.SetPointBudget(300000);
        const QSet<QString> unreadable{"r3", "r51", "r162"};
        for (int step = 0; step < 60; ++step) {
            const double angle = step * 0.37;
            const double distance = 20 + 180 * std::abs(std::sin(step * 0.21));
            viewport.camera.SetFocalPoint(32 + 30 * std::sin(step * 0.5), 32, 32);
            viewport.camera.SetPosition(32 + distance * std::cos(angle), 32 + distance * std::sin(angle), 40);
            viewport.acceptUploads = step % 4 != 3;
            manager.Update();
            // The same view again, or with one setting changed.
            if (step == 20)
                manager.SetDetailThreshold(40);
            if (step == 35)
                manager.SetPointBudget(2000000);
            if (step == 45)
                viewport.width = 300;
            if (step % 5 == 0)
                manager.Update();

            const QSet<QString> selected = NamesOf(manager.SelectedNodes());
            const QSet<QString> plain = PlainSelection(cloud.hierarchy, viewport.camera, viewport.width,
                                                       viewport.height, manager.PointBudget(), manager.DetailThreshold());
            if (selected != plain)
                qWarning() << "step" << step << QSet<QString>(selected).subtract(plain) << QSet<QString>(plain).subtract(selected);
            QCOMPARE(selected, plain);
            const QSet<QString> resident = NamesOf(manager.ResidentNodes());
            const QSet<QString> pending = NamesOf(manager.PendingNodes());
            QCOMPARE(viewport.drawn, resident);
            QVERIFY(selected.contains(resident));
            QVERIFY(selected.contains(pending));
            QVERIFY(!resident.intersects(pending));
            uint64_t points = 0;
            for (const QString& name : resident)
                points += cloud.hierarchy.FindNode(name.toStdString())->numPoints;
            QCOMPARE(manager.Statistics().gpuPoints, points);
            QCOMPARE(manager.Statistics().nodes, int32_t(selected.size()));
            QCOMPARE(manager.Statistics().pendingLoads, int32_t(pending.size()));

            // Every other pending node arrives before the next update.
            int i = 0;
            for (const QString& name : pending) {
                if (i++ % 2 == 0)
                    manager.OnNodeMeshLoaded(name.toStdString(), unreadable.contains(name) ? nullptr : MeshOf(400));
            }
            QVERIFY(!NamesOf(manager.ResidentNodes()).intersects(unreadable));
        }
    }

    void walksSideBySideSelectAsOneByOne()
    {
        // Three clouds updated one by one, and three like them whose walks
        // run on threads of their own between BeginUpdate and FinishUpdate:
        // along a camera path with deliveries and refused uploads, both sets
        // select, stream and release the same nodes, and the viewport sees
        // the same calls in the same order.
        constexpr int kClouds = 3;
        std::array<Cloud, kClouds> alone;
        std::array<Cloud, kClouds> together;
        FakeViewport aloneView;
        FakeViewport togetherView;
        std::vector<std::unique_ptr<LodRenderManagerGL>> aloneManagers;
        std::vector<std::unique_ptr<LodRenderManagerGL>> togetherManagers;
        for (int i = 0; i < kClouds; ++i) {
            QVERIFY(alone[i].Make(585 + 800 * i, 300));
            QVERIFY(together[i].Make(585 + 800 * i, 300));
            const std::string id = "c" + std::to_string(i);
            aloneManagers.push_back(std::make_unique<LodRenderManagerGL>(&aloneView, &alone[i].hierarchy, nullptr,
                                                                        &alone[i].cache, id));
            togetherManagers.push_back(std::make_unique<LodRenderManagerGL>(&togetherView, &together[i].hierarchy,
                                                                           nullptr, &together[i].cache, id));
            aloneManagers.back()->SetPointBudget(100000 + 60000 * i);
            togetherManagers.back()->SetPointBudget(100000 + 60000 * i);
        }
        size_t walked = 0;
        for (int step = 0; step < 30; ++step) {
            for (FakeViewport* view : {&aloneView, &togetherView}) {
                const double distance = 15 + 150 * std::abs(std::sin(step * 0.23));
                view->camera.SetFocalPoint(32 + 25 * std::sin(step * 0.4), 32, 32);
                view->camera.SetPosition(32 + distance * std::cos(step * 0.41), 32 + distance * std::sin(step * 0.41), 36);
                view->camera.SetClippingRange(0.5, 1e6);
                view->acceptUploads = step % 3 != 2;
            }
            for (auto& manager : aloneManagers)
                manager->Update();
            std::vector<LodRenderManagerGL*> due;
            for (auto& manager : togetherManagers) {
                if (manager->BeginUpdate())
                    due.push_back(manager.get());
            }
            walked += due.size();
            std::vector<std::thread> walks;
            for (LodRenderManagerGL* manager : due)
                walks.emplace_back([manager] { manager->Walk(); });
            for (std::thread& walk : walks)
                walk.join();
            for (auto& manager : togetherManagers)
                manager->FinishUpdate();

            QCOMPARE(togetherView.uploads, aloneView.uploads);
            QCOMPARE(togetherView.releases, aloneView.releases);
            for (int i = 0; i < kClouds; ++i) {
                const LodRenderManagerGL& a = *aloneManagers[i];
                const LodRenderManagerGL& b = *togetherManagers[i];
                QCOMPARE(NamesOf(b.SelectedNodes()), NamesOf(a.SelectedNodes()));
                QCOMPARE(NamesOf(b.ResidentNodes()), NamesOf(a.ResidentNodes()));
                QCOMPARE(NamesOf(b.PendingNodes()), NamesOf(a.PendingNodes()));
                QCOMPARE(b.Statistics(), a.Statistics());
                // Every other pending node arrives, at both.
                int n = 0;
                for (const QString& name : NamesOf(a.PendingNodes())) {
                    if (n++ % 2 == 0) {
                        aloneManagers[i]->OnNodeMeshLoaded(name.toStdString(), MeshOf(300));
                        togetherManagers[i]->OnNodeMeshLoaded(name.toStdString(), MeshOf(300));
                    }
                }
            }
        }
        QVERIFY(walked > 60);
        QVERIFY(!aloneView.releases.isEmpty());
    }

    void leavingTheViewReleasesEverything()
    {
        Cloud cloud;
        QVERIFY(cloud.Make(9, 10));
        for (const char* name : {"r", "r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7"})
            cloud.cache.Put(name, MeshOf(10));
        FakeViewport viewport;
        viewport.LookFrom(200);
        LodRenderManagerGL manager(&viewport, &cloud.hierarchy, cloud.loader.get(), &cloud.cache, "c");
        manager.Update();
        manager.Update();
        QCOMPARE(manager.ResidentNodes().size(), size_t(9));

        viewport.LookAway();
        QSignalSpy stats(&manager, &LodRenderManagerGL::StatisticsUpdated);
        manager.Update();
        QCOMPARE(viewport.releases.size(), 9);
        QCOMPARE(viewport.releaseBatches, 1);
        QVERIFY(viewport.releases.contains("c/r7"));
        QVERIFY(manager.ResidentNodes().empty());
        QCOMPARE(stats.count(), 1);
        QCOMPARE(stats.at(0).at(0).value<LodStatisticsGL>(), LodStatisticsGL{});
    }

    void lateDeliveries()
    {
        Cloud cloud;
        QVERIFY(cloud.Make(9, 10));
        FakeViewport viewport;
        viewport.LookFrom(200);
        LodRenderManagerGL manager(&viewport, &cloud.hierarchy, cloud.loader.get(), &cloud.cache, "c");
        manager.Update();
        QCOMPARE(manager.PendingNodes().size(), size_t(9));

        // A selected node arrives: cached and uploaded at once.
        manager.OnNodeMeshLoaded("r", MeshOf(10));
        QCOMPARE(viewport.uploads, QStringList{"c/r"});
        QVERIFY(!manager.PendingNodes().contains("r"));
        // A node that loads as nothing (unreadable) is not asked for again
        // on the next updates; after Clear it is, as a rebuilt cloud may have it.
        manager.OnNodeMeshLoaded("r1", nullptr);
        QVERIFY(!manager.PendingNodes().contains("r1"));
        QVERIFY(!cloud.cache.Get("r1"));
        manager.Update();
        manager.Update();
        QVERIFY(!manager.PendingNodes().contains("r1"));
        QCOMPARE(manager.PendingNodes().size(), size_t(7));

        // Deselected meanwhile: cached, not uploaded, no longer pending.
        viewport.LookAway();
        manager.Update();
        QVERIFY(manager.PendingNodes().empty());
        manager.OnNodeMeshLoaded("r2", MeshOf(10));
        QVERIFY(cloud.cache.Get("r2"));
        QCOMPARE(viewport.uploads, QStringList{"c/r"});

        manager.Clear();
        viewport.LookFrom(200);
        manager.Update();
        QVERIFY(manager.PendingNodes().contains("r1"));
    }

    void deliveredWhileRefusedGoesUpWithTheNextView()
    {
        // A node that arrives while the viewport takes no uploads waits in
        // the cache: not asked for again while the view moves and uploads
        // are still refused, handed over once they are taken again.
        Cloud cloud;
        QVERIFY(cloud.Make(9, 10));
        FakeViewport viewport;
        viewport.LookFrom(200);
        LodRenderManagerGL manager(&viewport, &cloud.hierarchy, nullptr, &cloud.cache, "c");
        manager.Update();
        QCOMPARE(manager.PendingNodes().size(), size_t(9));
        viewport.acceptUploads = false;
        manager.OnNodeMeshLoaded("r0", MeshOf(10));
        QVERIFY(viewport.uploads.isEmpty());
        viewport.LookFrom(190);
        manager.Update();
        QVERIFY(viewport.uploads.isEmpty());
        QVERIFY(!manager.PendingNodes().contains("r0"));
        viewport.acceptUploads = true;
        viewport.LookFrom(180);
        manager.Update();
        QCOMPARE(viewport.uploads, QStringList{"c/r0"});
        QVERIFY(manager.ResidentNodes().contains("r0"));
    }

    void nodesWithoutPointsAreNeverRequested()
    {
        Cloud cloud;
        QVERIFY(cloud.Make(9, 0));
        FakeViewport viewport;
        viewport.LookFrom(200);
        LodRenderManagerGL manager(&viewport, &cloud.hierarchy, cloud.loader.get(), &cloud.cache, "c");
        manager.Update();
        QCOMPARE(manager.SelectedNodes().size(), size_t(9));
        QVERIFY(manager.PendingNodes().empty());
        QVERIFY(viewport.uploads.isEmpty());
    }

    void freezeKeepsTheSelection()
    {
        Cloud cloud;
        QVERIFY(cloud.Make(9, 10));
        FakeViewport viewport;
        viewport.LookFrom(200);
        LodRenderManagerGL manager(&viewport, &cloud.hierarchy, cloud.loader.get(), &cloud.cache, "c");
        manager.Update();
        const auto selected = manager.SelectedNodes();
        const LodStatisticsGL before = manager.Statistics();

        manager.SetFrozen(true);
        viewport.LookAway();
        QSignalSpy stats(&manager, &LodRenderManagerGL::StatisticsUpdated);
        manager.Update();
        QCOMPARE(stats.count(), 0);
        QCOMPARE(manager.SelectedNodes(), selected);
        QCOMPARE(manager.Statistics(), before);
        QVERIFY(viewport.releases.isEmpty());
        manager.OnNodeMeshLoaded("r3", MeshOf(10)); // still uploaded while frozen
        QCOMPARE(viewport.uploads, QStringList{"c/r3"});

        manager.SetFrozen(false);
        manager.Update();
        QVERIFY(manager.SelectedNodes().empty());
        QCOMPARE(viewport.releases, QStringList{"c/r3"});
    }

    void clearForgetsEverythingStreamed()
    {
        Cloud cloud;
        QVERIFY(cloud.Make(9, 10));
        cloud.cache.Put("r", MeshOf(10));
        FakeViewport viewport;
        viewport.LookFrom(200);
        {
            LodRenderManagerGL manager(&viewport, &cloud.hierarchy, cloud.loader.get(), &cloud.cache, "c");
            manager.Update();
            QCOMPARE(viewport.uploads, QStringList{"c/r"});
            QCOMPARE(manager.PendingNodes().size(), size_t(8));

            manager.Clear();
            QCOMPARE(viewport.releases, QStringList{"c/*"});
            QVERIFY(manager.SelectedNodes().empty() && manager.PendingNodes().empty());
            QCOMPARE(manager.Statistics(), LodStatisticsGL{});

            manager.Update(); // uploads again from the cache, requests the rest again
            QCOMPARE(viewport.uploads, (QStringList{"c/r", "c/r"}));
            QCOMPARE(manager.PendingNodes().size(), size_t(8));
        }
        QCOMPARE(viewport.releases, (QStringList{"c/*", "c/*"})); // the destructor releases too
    }

    void unboundManagerFitsClipPlanes()
    {
        Cloud cloud;
        QVERIFY(cloud.Make(9, 10));
        cloud.cache.Put("r", MeshOf(10));
        FakeViewport viewport;
        viewport.LookFrom(200);
        double nearClip = 0;
        double farClip = 0;
        {
            LodRenderManagerGL manager(&viewport, &cloud.hierarchy, cloud.loader.get(), &cloud.cache, "");
            manager.SetFrozen(true); // fitting happens even while frozen
            manager.Update();
            const double r = cloud.hierarchy.Root()->box.HalfDiagonal();
            viewport.camera.GetClippingRange(nearClip, farClip);
            QCOMPARE(nearClip, (200 - 2 * r) * 0.5);
            QCOMPARE(farClip, 200 + 4 * r);

            viewport.LookFrom(10); // inside the cube: the near plane stays positive
            manager.SetFrozen(false);
            manager.Update();
            viewport.camera.GetClippingRange(nearClip, farClip);
            QCOMPARE(nearClip, 0.1);
            QCOMPARE(viewport.uploads, QStringList{"/r"});
            viewport.LookAway();
            manager.Update();
            QCOMPARE(viewport.releases, QStringList{"/r"});
        }
        QCOMPARE(viewport.releases.last(), QString("/*"));

        // Managers bound to a cloud leave the clip planes to the viewer.
        viewport.LookFrom(200);
        LodRenderManagerGL bound(&viewport, &cloud.hierarchy, cloud.loader.get(), &cloud.cache, "c");
        bound.Update();
        viewport.camera.GetClippingRange(nearClip, farClip);
        QCOMPARE(nearClip, 0.5);
    }

    void nodeBoxLines()
    {
        Cloud cloud;
        QVERIFY(cloud.Make(9, 10));
        cloud.cache.Put("r", MeshOf(10));
        cloud.cache.Put("r7", MeshOf(10));
        FakeViewport viewport;
        viewport.LookFrom(200);
        viewport.origin = {1, 2, 3};
        LodRenderManagerGL manager(&viewport, &cloud.hierarchy, cloud.loader.get(), &cloud.cache, "c");
        manager.Update();
        std::vector<float> positions;
        std::vector<float> colors;
        manager.AppendNodeBoxLines(positions, colors);
        QVERIFY(positions.empty()); // boxes not shown

        manager.SetShowNodeBoxes(true);
        manager.SetClipBox({0, 0, 0, 64, 64, 10}); // r7 (upper z half) is clipped away
        manager.AppendNodeBoxLines(positions, colors);
        QCOMPARE(positions.size(), size_t(24 * 3));
        QCOMPARE(colors.size(), size_t(24 * 3));
        // First edge: (min x, min y) to (max x, min y) on the lower face.
        QCOMPARE(std::vector<float>(positions.begin(), positions.begin() + 6),
                 (std::vector<float>{-1, -2, -3, 63, -2, -3}));
        // The vertical edges come last: (min x, min y, min z) to max z (clipped at 10).
        QCOMPARE(std::vector<float>(positions.end() - 24, positions.end() - 18),
                 (std::vector<float>{-1, -2, -3, -1, -2, 7}));
        QCOMPARE(std::vector<float>(colors.begin(), colors.begin() + 3), (std::vector<float>{1, 0, 0}));

        manager.SetClipBox({0, 0, 0, 64, 64, 64});
        positions.clear();
        colors.clear();
        manager.AppendNodeBoxLines(positions, colors);
        QCOMPARE(positions.size(), size_t(2 * 24 * 3));
        const auto level1 = std::find(positions.begin(), positions.end(), 31.0f); // r7 starts at x 32
        QVERIFY(level1 != positions.end());
        const size_t at = size_t(level1 - positions.begin()) / 3 * 3;
        QCOMPARE(std::vector<float>(colors.begin() + long(at), colors.begin() + long(at) + 3),
                 (std::vector<float>{1, 0.5f, 0}));
    }

    void streamsThroughTheLoaderThread()
    {
        Cloud cloud;
        QVERIFY(cloud.Make(73, 50, /*withRecords=*/true));
        FakeViewport viewport;
        viewport.LookFrom(200);
        LodRenderManagerGL manager(&viewport, &cloud.hierarchy, cloud.loader.get(), &cloud.cache, "cloud-1");
        manager.SetDetailThreshold(0);
        cloud.loader->Start();
        manager.Update();
        QCOMPARE(manager.PendingNodes().size(), size_t(73));
        // Deliveries upload up to 8 between two updates; the periodic
        // updates hand over the rest from the cache.
        QTRY_VERIFY_WITH_TIMEOUT((manager.Update(), manager.ResidentNodes().size() == 73), 20000);
        QCOMPARE(cloud.cache.Size(), size_t(73));
        QCOMPARE(manager.Statistics().gpuPoints, 73ull * 50);
        QCOMPARE(manager.Statistics().pendingLoads, 0);
        QCOMPARE(viewport.uploads.size(), 73);
        cloud.loader->Stop();
    }
};

KORVANE_TEST(LodRenderManagerTest)
#include "LodRenderManagerTest.moc"
