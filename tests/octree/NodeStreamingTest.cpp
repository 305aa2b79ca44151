#include "OctreeFixture.h"
#include "octree/AsyncNodeLoader.h"
#include "octree/NodeMeshCache.h"
#include "octree/OctreeHierarchy.h"
#include "octree/OctreeLoader.h"
#include "support/ReceivedSignals.h"
#include "support/TestRegistry.h"

#include <QtTest>

#include <atomic>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace korvane;
using namespace korvane::test;

namespace {

NodeMeshDataPtr MeshOf(uint64_t points)
{
    auto mesh = std::make_shared<NodeMeshData>();
    mesh->pointCount = points;
    return mesh;
}

QStringList Names(const ReceivedSignals& spy)
{
    QStringList names;
    for (const auto& arguments : spy)
        names << QString::fromStdString(arguments.at(0).value<std::string>());
    return names;
}

} // namespace

// The node mesh cache and the node-loading thread.
class NodeStreamingTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Dir;
    OctreeMetadata m_Metadata{};
    OctreeHierarchy m_Hierarchy;
    std::unique_ptr<OctreeLoader> m_Loader;

private slots:
    void initTestCase()
    {
        const auto octree = GeneratedOctree::Make({0, 0, 0, 16, 16, 16}, 73, 5);
        QVERIFY(octree.Write(m_Dir.path()));
        QCOMPARE(ReadOctreeMetadata((m_Dir.path() + "/metadata.json").toStdString(), m_Metadata), Success);
        QCOMPARE(m_Hierarchy.Load((m_Dir.path() + "/hierarchy.bin").toStdString(), m_Metadata), Success);
        m_Loader = std::make_unique<OctreeLoader>(m_Dir.path().toStdString(), &m_Metadata);
        QCOMPARE(m_Loader->Open(), int(Success));
    }

    void cacheEvictsLeastRecentlyUsed()
    {
        NodeMeshCache cache(2);
        const auto a = MeshOf(1);
        cache.Put("a", a);
        cache.Put("b", MeshOf(2));
        QCOMPARE(cache.Get("a"), a);
        const auto before = cache.Snapshot();
        cache.Put("c", MeshOf(3));
        QVERIFY(cache.Get("a"));
        QVERIFY(!cache.Get("b"));
        QVERIFY(cache.Get("c"));
        QCOMPARE(cache.Size(), size_t(2));
        // A snapshot taken before the eviction still holds the evicted mesh.
        QCOMPARE(before.size(), size_t(2));
        QCOMPARE(before.at("b")->pointCount, 2ull);
    }

    void cachePutReplaces()
    {
        NodeMeshCache cache(2);
        cache.Put("a", MeshOf(1));
        cache.Put("b", MeshOf(2));
        cache.Put("a", MeshOf(10)); // replaces and becomes most recent
        QCOMPARE(cache.Size(), size_t(2));
        QCOMPARE(cache.Get("a")->pointCount, 10ull);
        cache.Put("c", MeshOf(3));
        QVERIFY(!cache.Get("b"));
        QVERIFY(!cache.Get("never"));
        QCOMPARE(cache.Size(), size_t(2));
    }

    void servesNewestRequestFirst()
    {
        AsyncNodeLoader loader(m_Loader.get(), &m_Hierarchy);
        ReceivedSignals spy(&loader, &AsyncNodeLoader::NodeMeshLoaded);
        // Queued before the thread runs, as when it is busy decoding.
        loader.RequestNode("r0");
        loader.RequestNode("r1");
        loader.RequestNode("r2");
        loader.RequestNode("r1"); // still queued: keeps its place
        loader.RequestNode("r99");
        loader.Start();
        QTRY_COMPARE(spy.count(), 4);
        QCOMPARE(Names(spy), (QStringList{"r99", "r2", "r1", "r0"}));
        QVERIFY(!spy.at(0).at(1).value<NodeMeshDataPtr>()); // unknown name: null mesh
        QCOMPARE(spy.at(1).at(1).value<NodeMeshDataPtr>()->pointCount, 5ull);

        loader.RequestNode("r1"); // taken already: queued anew
        QTRY_COMPARE(spy.count(), 5);
        QCOMPARE(Names(spy).last(), QString("r1"));

        // A batch is queued whole before the thread takes from it: newest
        // first, a name repeated in it keeps its first place.
        const std::vector<const OctreeNode*> batch{m_Hierarchy.FindNode("r3"), m_Hierarchy.FindNode("r4"),
                                                   m_Hierarchy.FindNode("r3"), m_Hierarchy.FindNode("r5")};
        loader.RequestNodes(batch);
        QTRY_COMPARE(spy.count(), 8);
        QCOMPARE(Names(spy).mid(5), (QStringList{"r5", "r4", "r3"}));
        loader.Stop();
    }

    void deliversToTheReceiverThread()
    {
        AsyncNodeLoader loader(m_Loader.get(), &m_Hierarchy);
        QThread* deliveredOn = nullptr;
        NodeMeshDataPtr mesh;
        QObject receiver;
        connect(&loader, &AsyncNodeLoader::NodeMeshLoaded, &receiver,
                [&](std::string, NodeMeshDataPtr data) {
                    deliveredOn = QThread::currentThread();
                    mesh = data;
                },
                Qt::QueuedConnection);
        loader.Start();
        loader.RequestNode("r3");
        QTRY_VERIFY(mesh);
        QCOMPARE(deliveredOn, QThread::currentThread());
    }

    void decodesBelowTheWindowPriority()
    {
        // One loader per open cloud: with many decoding at once, the GUI
        // thread must still come first.
        AsyncNodeLoader loader(m_Loader.get(), &m_Hierarchy);
        std::atomic<bool> below = false;
        std::atomic<bool> delivered = false;
        connect(&loader, &AsyncNodeLoader::NodeMeshLoaded, this,
                [&](std::string, NodeMeshDataPtr) {
#ifdef Q_OS_LINUX
                    below = getpriority(PRIO_PROCESS, id_t(gettid())) > getpriority(PRIO_PROCESS, id_t(getpid()));
#else
                    below = QThread::currentThread()->priority() < QThread::NormalPriority;
#endif
                    delivered = true;
                },
                Qt::DirectConnection);
        loader.Start();
        loader.RequestNode("r");
        QTRY_VERIFY(delivered);
        QVERIFY(below);
        loader.Stop();
    }

    void startAndStop()
    {
        AsyncNodeLoader loader(m_Loader.get(), &m_Hierarchy);
        loader.Stop(); // never started: returns at once
        QVERIFY(!loader.IsRunning());
        loader.Start();
        loader.Start();
        QVERIFY(loader.IsRunning());
        loader.Stop();
        QVERIFY(!loader.IsRunning());

        // A stop with a long queue does not serve it.
        ReceivedSignals spy(&loader, &AsyncNodeLoader::NodeMeshLoaded);
        for (int i = 0; i < 8; ++i) {
            for (int j = 0; j < 8; ++j)
                loader.RequestNode("r" + std::to_string(i) + std::to_string(j));
        }
        loader.Start();
        loader.Stop();
        spy.Flush();
        const int served = spy.count();
        QVERIFY(served < 64);
        loader.Start();
        loader.RequestNode("r");
        QTRY_COMPARE(spy.count(), served + 1); // the dropped names stay dropped
        QCOMPARE(Names(spy).last(), QString("r"));
    }
};

KORVANE_TEST(NodeStreamingTest)
#include "NodeStreamingTest.moc"
