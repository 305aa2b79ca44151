#include "geometry/TerrainHeight.h"
#include "octree/OctreeFixture.h"
#include "octree/OctreeHierarchy.h"
#include "octree/OctreeLoader.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QtTest>

using namespace korvane;

namespace {

NodeMeshDataPtr Mesh(const std::vector<std::array<double, 3>>& points, std::vector<std::uint8_t> classes = {})
{
    auto mesh = std::make_shared<NodeMeshData>();
    for (const auto& p : points)
        mesh->positions.insert(mesh->positions.end(), p.begin(), p.end());
    mesh->pointCount = points.size();
    mesh->classifications = std::move(classes);
    return mesh;
}

using PlanPoints = std::vector<std::array<double, 2>>;

// z = 1 + 0.5 x + 0.25 y
double Plane(double x, double y)
{
    return 1.0 + 0.5 * x + 0.25 * y;
}

} // namespace

Q_DECLARE_METATYPE(PlanPoints)

class TerrainHeightTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString folder = korvane::test::MakeTempDir(m_Dir) + "/cloud_octree";
        // A root over [-50, 50]^2 with eight children and no points of its own on disk.
        const auto octree = korvane::test::GeneratedOctree::Make({-50, -50, -50, 50, 50, 50}, 9, 0, false);
        QVERIFY(octree.Write(folder));
        QCOMPARE(ReadOctreeMetadata((folder + "/metadata.json").toStdString(), m_Metadata), Success);
        m_Hierarchy = std::make_shared<OctreeHierarchy>();
        QCOMPARE(m_Hierarchy->Load((folder + "/hierarchy.bin").toStdString(), m_Metadata), Success);
        m_Loader = std::make_shared<OctreeLoader>(folder.toStdString(), &m_Metadata);
    }

    void keepsTheTenNearestInOfferOrder()
    {
        NearestSurfaceCandidates c;
        for (int i = 12; i >= 1; --i)
            OfferTerrainCandidate(c, i, 0, i, 0, 0);
        QCOMPARE(c.count, 10);
        QCOMPARE(c.entries[0].x, 1.0);
        QCOMPARE(c.entries[9].x, 10.0);
        QCOMPARE(c.worstSquaredDistance, 100.0);

        NearestSurfaceCandidates ties;
        OfferTerrainCandidate(ties, 0, 2, 1, 0, 0);
        OfferTerrainCandidate(ties, 2, 0, 2, 0, 0);
        OfferTerrainCandidate(ties, 0, -2, 3, 0, 0);
        QCOMPARE(ties.entries[0].z, 1.0);
        QCOMPARE(ties.entries[2].z, 3.0);
        QCOMPARE(ties.worstSquaredDistance, std::numeric_limits<double>::max());
    }

    void fitsThePlaneOfTheNearestNonCollinearTriple_data()
    {
        QTest::addColumn<PlanPoints>("points");
        QTest::addColumn<bool>("onPlane");
        QTest::newRow("first three") << PlanPoints{{1, 0}, {0, 1}, {-1, -1}, {5, 5}} << true;
        QTest::newRow("first three collinear") << PlanPoints{{1, 0}, {2, 0}, {3, 0}, {0, 4}}
                                               << true;
        QTest::newRow("all on one line") << PlanPoints{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5},
                                                                                {6, 6}, {7, 7}, {8, 8}, {9, 9}}
                                         << false;
    }
    void fitsThePlaneOfTheNearestNonCollinearTriple()
    {
        QFETCH(PlanPoints, points);
        QFETCH(bool, onPlane);
        NearestSurfaceCandidates c;
        for (const auto& p : points)
            OfferTerrainCandidate(c, p[0], p[1], Plane(p[0], p[1]), 0, 0);
        double z = -99;
        QVERIFY(FitTerrainPlane(c.entries.data(), c.count, 0.5, 0.5, z));
        const double mean = (c.entries[0].z + c.entries[1].z + c.entries[2].z) / 3.0;
        QVERIFY(std::abs(z - (onPlane ? Plane(0.5, 0.5) : mean)) < 1e-12);

        z = -99;
        QVERIFY(!FitTerrainPlane(c.entries.data(), 2, 0, 0, z));
        QCOMPARE(z, -99.0);
    }

    void findsHeightWithinTheFirstRadius()
    {
        // Twelve points within 1 m on a plane, the rest of the node far away.
        std::vector<std::array<double, 3>> points;
        for (int i = 0; i < 12; ++i) {
            const double a = i * 0.5, r = 0.2 + 0.05 * i;
            points.push_back({r * std::cos(a), r * std::sin(a), Plane(r * std::cos(a), r * std::sin(a))});
        }
        points.push_back({30, 30, 500});
        double z = 0;
        QVERIFY(TerrainSurfaceZAt(0, 0, {Source({{"r", Mesh(points)}})}, {1.0, 64.0}, {}, z));
        QVERIFY(std::abs(z - Plane(0, 0)) < 1e-9);
    }

    void widensTheSearchUntilItFindsPoints_data()
    {
        QTest::addColumn<double>("distance");
        QTest::addColumn<double>("initial");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<bool>("found");
        QTest::newRow("3 m away: passes at 1, 2, 4") << 3.0 << 1.0 << 64.0 << true;
        QTest::newRow("initial radius 0 starts at 1") << 3.0 << 0.0 << 64.0 << true;
        QTest::newRow("beyond the maximum") << 70.0 << 1.0 << 64.0 << false;
        QTest::newRow("maximum below the initial: one pass") << 3.0 << 2.0 << 1.0 << false;
        QTest::newRow("maximum not a number: one pass") << 3.0 << 2.0 << std::nan("") << false;
    }
    void widensTheSearchUntilItFindsPoints()
    {
        QFETCH(double, distance);
        QFETCH(double, initial);
        QFETCH(double, maximum);
        QFETCH(bool, found);
        // Three points in a child node, each `distance` from the query.
        const auto points = {std::array<double, 3>{distance, 0, Plane(distance, 0)},
                             std::array<double, 3>{0, distance, Plane(0, distance)},
                             std::array<double, 3>{-distance, 0, Plane(-distance, 0)}};
        double z = -99;
        QCOMPARE(TerrainSurfaceZAt(0, 0, {Source({{"r0", Mesh(points)}, {"r7", Mesh(points)}})}, {initial, maximum}, {},
                                   z),
                 found);
        if (found)
            QVERIFY(std::abs(z - Plane(0, 0)) < 1e-9);
        else
            QCOMPARE(z, -99.0);
    }

    void equalDistancesKeepTheDepthFirstOrder()
    {
        // Four points 1 m away: child 7 is visited before child 0, so its two
        // points and the first of child 0 make the plane.
        const auto seventh = Mesh({{1, 0, 0}, {-1, 0, 0}});
        const auto first = Mesh({{0, 1, 6}, {0, -1, 12}});
        double z = -99;
        QVERIFY(TerrainSurfaceZAt(0, 0, {Source({{"r0", first}, {"r7", seventh}})}, {1.0, 1.0}, {}, z));
        QCOMPARE(z, 0.0);
    }

    void classesAndFilterDecideWhichPointsCount()
    {
        const auto mesh = Mesh({{1, 0, 10}, {0, 1, 10}, {-1, 0, 10}, {0.5, 0.5, 99}}, {2, 2, 2, 6});
        TerrainSurfaceSource source = Source({{"r", mesh}});
        source.classMask = {1ull << 2, 0, 0, 0}; // ground only
        double z = 0;
        QVERIFY(TerrainSurfaceZAt(0, 0, {source}, {1.0, 1.0}, {}, z));
        QCOMPARE(z, 10.0);

        // A point exactly on the radius counts; the filter can refuse points.
        const auto onRadius = Mesh({{1, 0, 5}, {0, 1, 5}, {-1, 0, 5}});
        QVERIFY(TerrainSurfaceZAt(0, 0, {Source({{"r", onRadius}})}, {1.0, 1.0}, {}, z));
        QCOMPARE(z, 5.0);
        const TerrainPointFilter refuseWest = [](const double* p) { return p[0] >= 0; };
        QVERIFY(!TerrainSurfaceZAt(0, 0, {Source({{"r", onRadius}})}, {1.0, 1.0}, refuseWest, z));

        // Unclassified points are class 0.
        TerrainSurfaceSource noGround = Source({{"r", onRadius}});
        noGround.classMask = {~1ull, ~0ull, ~0ull, ~0ull};
        QVERIFY(!TerrainSurfaceZAt(0, 0, {noGround}, {1.0, 1.0}, {}, z));
    }

    // One index answers many searches exactly as a walk over every point
    // would: grid points give many equal distances, classes and a filter
    // refuse some, one point has no plan position, and queries far outside
    // the cloud widen the search.
    void indexedSearchesMatchAWalkOverEveryPoint()
    {
        std::vector<std::array<double, 3>> points;
        std::vector<std::uint8_t> classes;
        std::uint32_t seed = 7;
        const auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
        for (int i = 0; i < 3000; ++i) {
            const double x = int(next() % 81) - 40, y = int(next() % 81) - 40;
            points.push_back({x, y, Plane(x, y) + (next() % 100) * 0.01});
            classes.push_back(static_cast<std::uint8_t>(next() % 4));
        }
        points.push_back({std::nan(""), 3, 1000});
        classes.push_back(0);
        TerrainSurfaceSource source = Source({{"r", Mesh(points, classes)}});
        source.classMask = {0b0101, 0, 0, 0};
        const TerrainPointFilter filter = [](const double* p) { return !(p[0] > 30); };
        const std::vector<TerrainSurfaceSource> sources{source};
        TerrainSurfaceIndex index(sources);
        int found = 0;
        for (int q = 0; q < 300; ++q) {
            const double x = (int(next() % 2000) - 1000) * 0.07, y = (int(next() % 2000) - 1000) * 0.07;
            double expected = -99, actual = -99;
            const bool expectedFound = WalkEveryPoint(points, classes, 0b0101, filter, x, y, expected);
            QCOMPARE(index.ZAt(x, y, {1.0, 16.0}, filter, actual), expectedFound);
            QCOMPARE(actual, expected);
            found += expectedFound;
        }
        QVERIFY(found > 100 && found < 300);
    }

    void missingPartsAreSkipped()
    {
        double z = -99;
        QVERIFY(!TerrainSurfaceZAt(0, 0, {}, {1.0, 64.0}, {}, z));
        TerrainSurfaceSource noLoader = Source({{"r", Mesh({{1, 0, 5}, {0, 1, 5}, {-1, 0, 5}})}});
        noLoader.loader.reset();
        QVERIFY(!TerrainSurfaceZAt(0, 0, {noLoader}, {1.0, 4.0}, {}, z));
        QCOMPARE(z, -99.0);
    }

    void readsNodesMissingFromTheSnapshot()
    {
        const QString folder = m_Dir.path() + "/stored_octree";
        const auto octree = korvane::test::GeneratedOctree::Make({0, 0, 0, 8, 8, 8}, 9, 200, true);
        QVERIFY(octree.Write(folder));
        OctreeMetadata metadata;
        QCOMPARE(ReadOctreeMetadata((folder + "/metadata.json").toStdString(), metadata), Success);
        TerrainSurfaceSource source;
        source.hierarchy = std::make_shared<OctreeHierarchy>();
        QCOMPARE(source.hierarchy->Load((folder + "/hierarchy.bin").toStdString(), metadata), Success);
        source.loader = std::make_shared<OctreeLoader>(folder.toStdString(), &metadata);
        QCOMPARE(source.loader->Open(), int(Success));
        double z = -99;
        QVERIFY(TerrainSurfaceZAt(4, 4, {source}, {1.0, 8.0}, {}, z));
        QVERIFY(z >= 0.0 && z <= 8.0);
    }

private:
    // The search of one node by plain walking, in point order.
    static bool WalkEveryPoint(const std::vector<std::array<double, 3>>& points,
                               const std::vector<std::uint8_t>& classes, std::uint64_t mask,
                               const TerrainPointFilter& filter, double x, double y, double& z)
    {
        NearestSurfaceCandidates candidates;
        for (double r = 1.0;; r *= 2.0) {
            candidates = {};
            for (std::size_t i = 0; i < points.size(); ++i) {
                const auto& p = points[i];
                const double dx = p[0] - x, dy = p[1] - y;
                if (!((mask >> classes[i]) & 1u) || dx * dx + dy * dy > r * r || !filter(p.data()))
                    continue;
                OfferTerrainCandidate(candidates, p[0], p[1], p[2], x, y);
            }
            if ((candidates.count == 10 && candidates.worstSquaredDistance <= r * r) || !(r < 16.0))
                break;
        }
        return FitTerrainPlane(candidates.entries.data(), candidates.count, x, y, z);
    }

    TerrainSurfaceSource Source(std::unordered_map<std::string, NodeMeshDataPtr> nodes) const
    {
        TerrainSurfaceSource source;
        source.hierarchy = m_Hierarchy;
        source.loader = m_Loader;
        source.cachedNodes = std::move(nodes);
        return source;
    }

    QTemporaryDir m_Dir;
    OctreeMetadata m_Metadata;
    std::shared_ptr<OctreeHierarchy> m_Hierarchy;
    std::shared_ptr<OctreeLoader> m_Loader;
};

KORVANE_TEST(TerrainHeightTest)
#include "TerrainHeightTest.moc"
