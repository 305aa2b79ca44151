#include "AnalysisFixture.h"

#include "analysis/ProfileQuery.h"
#include "core/logging/LogStream.h"
#include "octree/OctreeHierarchy.h"
#include "octree/OctreeLoader.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QRegularExpression>
#include <QtTest>

#include <atomic>
#include <cmath>

using namespace korvane;
using namespace korvane::test;

namespace {

ProfileBand Band(double x0, double y0, double x1, double y1, double width)
{
    return {x0, y0, 0.0, x1, y1, 0.0, width};
}

BoundingBox Box(double minX, double minY, double maxX, double maxY)
{
    return {minX, minY, 0.0, maxX, maxY, 1.0};
}

// A flat ramp of points over 60 m x 8 m; points with y < 0 are class 2,
// the others class 6.
const std::vector<EdgePoint>& RampPoints()
{
    static const std::vector<EdgePoint> points =
        SurfacePoints([](double x, double) { return 100.0 + 0.01 * x; }, 0.0, 60.0, -4.0, 4.0, 0.1, 3);
    return points;
}

std::uint8_t RampClass(size_t i)
{
    return RampPoints()[i].y < 0.0 ? 2 : 6;
}

} // namespace

class ProfileBandTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_Folder = MakeTempDir(m_Dir);
        m_Octree = TestOctree::Build(m_Folder + "/ramp", RampPoints(), RampClass);
        QVERIFY(m_Octree);
    }

    void containsAndDistance_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<bool>("inside");
        QTest::addColumn<double>("along");
        QTest::newRow("middle edge") << 5.0 << 1.0 << true << 5.0;
        QTest::newRow("start") << 0.0 << 0.0 << true << 0.0;
        QTest::newRow("end corner") << 10.0 << -1.0 << true << 10.0;
        QTest::newRow("just outside side") << 5.0 << 1.0001 << false << 5.0;
        QTest::newRow("just before start") << -0.0001 << 0.0 << false << -0.0001;
        QTest::newRow("just beyond end") << 10.0001 << 0.0 << false << 10.0001;
        QTest::newRow("far before") << -3.0 << 7.0 << false << -3.0;
    }
    void containsAndDistance()
    {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(bool, inside);
        QFETCH(double, along);
        const ProfileBand band = Band(0, 0, 10, 0, 2);
        QVERIFY(band.IsValid());
        QCOMPARE(band.Contains(x, y), inside);
        QVERIFY(std::abs(band.DistanceAlong(x, y) - along) < 1e-12);
    }

    void degenerateBandHoldsNothing()
    {
        const ProfileBand band = Band(3, 4, 3, 4, 10);
        QVERIFY(!band.IsValid());
        QVERIFY(!band.Contains(3, 4));
        QCOMPARE(band.DistanceAlong(7, 7), 0.0);
        QVERIFY(!BandOverlapsBox(band, Box(0, 0, 10, 10)));
        std::vector<ProfileWorldPoint> out;
        QVERIFY(QueryProfileBandOctrees(band, {m_Octree->Source()}, out, 0, nullptr, false));
        QVERIFY(out.empty());
    }

    void boxOverlap_data()
    {
        QTest::addColumn<double>("minX");
        QTest::addColumn<double>("minY");
        QTest::addColumn<double>("maxX");
        QTest::addColumn<double>("maxY");
        QTest::addColumn<bool>("overlaps");
        // The diagonal band from (0,0) to (10,10), 2 m wide.
        QTest::newRow("on the axis") << 4.0 << 4.0 << 5.0 << 5.0 << true;
        QTest::newRow("corner beside the side") << 6.0 << 0.0 << 8.0 << 2.0 << false;
        QTest::newRow("beyond the end") << 11.0 << 11.0 << 12.0 << 12.0 << false;
        QTest::newRow("around the whole band") << -50.0 << -50.0 << 50.0 << 50.0 << true;
        QTest::newRow("inside the bounding box, off the band") << 0.0 << 8.0 << 2.0 << 10.0 << false;
    }
    void boxOverlap()
    {
        QFETCH(double, minX);
        QFETCH(double, minY);
        QFETCH(double, maxX);
        QFETCH(double, maxY);
        QFETCH(bool, overlaps);
        QCOMPARE(BandOverlapsBox(Band(0, 0, 10, 10, 2), Box(minX, minY, maxX, maxY)), overlaps);
    }

    void touchingBoxOverlaps()
    {
        QVERIFY(BandOverlapsBox(Band(0, 0, 10, 0, 2), Box(2, 1, 3, 2)));
        QVERIFY(BandOverlapsBox(Band(0, 0, 10, 0, 2), Box(10, -5, 11, 5)));
        QVERIFY(!BandOverlapsBox(Band(0, 0, 10, 0, 2), Box(2, 1.000001, 3, 2)));
    }

    // Every in-band point of the cloud comes back once, with nothing outside.
    void queryFindsExactlyTheBandPoints()
    {
        const ProfileBand band = Band(5, -3, 45, 2, 1.5);
        std::vector<ProfileWorldPoint> out;
        QVERIFY(QueryProfileBandOctrees(band, {m_Octree->Source()}, out, 0, nullptr, false));
        size_t expected = 0;
        for (const EdgePoint& p : RampPoints())
            expected += band.Contains(p.x, p.y) ? 1 : 0;
        QVERIFY(expected > 1000);
        QCOMPARE(out.size(), expected);
        for (const ProfileWorldPoint& p : out)
            QVERIFY(band.Contains(p.x, p.y));
    }

    void queryHonoursTheClassMask()
    {
        const ProfileBand band = Band(5, -3, 45, 2, 8);
        OctreeQuerySource source = m_Octree->Source();
        source.classVisible.reset(6);
        std::vector<ProfileWorldPoint> out;
        QueryProfileBandOctrees(band, {source}, out, 0, nullptr, false);
        QVERIFY(!out.empty());
        for (const ProfileWorldPoint& p : out)
            QVERIFY(p.y < 0.0);
        source.classVisible.reset();
        out.clear();
        QueryProfileBandOctrees(band, {source}, out, 0, nullptr, false);
        QVERIFY(out.empty());
    }

    void cacheOnlyWithoutCachedNodesFindsNothing()
    {
        std::vector<ProfileWorldPoint> out;
        QueryProfileBandOctrees(Band(0, 0, 60, 0, 8), {m_Octree->Source()}, out, 0, nullptr, true);
        QVERIFY(out.empty());

        // With the root cached, the root's points are found without a disk read.
        OctreeQuerySource source = m_Octree->Source();
        OctreeQuerySource loaded = m_Octree->Source();
        const NodeMeshDataPtr root = loaded.loader->LoadNode(*loaded.hierarchy->Root());
        QVERIFY(root);
        source.cachedNodes["r"] = root;
        const ProfileBand band = Band(0, 0, 60, 0, 8);
        size_t inBand = 0;
        for (size_t i = 0; i < root->pointCount; ++i)
            inBand += band.Contains(root->positions[3 * i], root->positions[3 * i + 1]) ? 1 : 0;
        QueryProfileBandOctrees(band, {source}, out, 0, nullptr, true);
        QVERIFY(inBand > 0);
        QCOMPARE(out.size(), inBand);
    }

    // A 50 m band in 50 bins of at most cap/50 points; a full cap stops the
    // query before later sources are read.
    void capSpreadsPointsAlongTheBand()
    {
        const ProfileBand band = Band(5, 0, 55, 0, 8);
        std::vector<ProfileWorldPoint> out;
        const size_t cap = 5000;
        logging::SetDebugRecordingEnabled(true);
        // One line for the first source only: the full cap stops the query.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(R"(^\[Profile\]   octree-src done in \d+ ms visited= \d+ )"
                                                            R"(pruned= \d+ cache-hits= 0 disk-reads= \d+ in-band= 5000 )"
                                                            R"(\(cap reached\) : .*cloud\.las$)"));
        QueryProfileBandOctrees(band, {m_Octree->Source(), m_Octree->Source()}, out, cap, nullptr, false);
        logging::SetDebugRecordingEnabled(false);
        QCOMPARE(out.size(), cap);
        std::vector<int> perBin(50, 0);
        for (const ProfileWorldPoint& p : out)
            ++perBin[size_t(std::clamp(int(band.DistanceAlong(p.x, p.y)), 0, 49))];
        for (int count : perBin)
            QCOMPARE(count, 100);
    }

    void raisedCancelStopsTheQuery()
    {
        std::atomic<bool> cancel{true};
        std::vector<ProfileWorldPoint> out;
        QVERIFY(QueryProfileBandOctrees(Band(0, 0, 60, 0, 8), {m_Octree->Source()}, out, 0, nullptr, false, &cancel));
        QVERIFY(out.empty());
    }

    void sourceWithoutLoaderIsSkipped()
    {
        OctreeQuerySource broken = m_Octree->Source();
        broken.loader.reset();
        std::vector<ProfileWorldPoint> out;
        QueryProfileBandOctrees(Band(5, 0, 10, 0, 1), {broken, m_Octree->Source()}, out, 0, nullptr, false);
        QVERIFY(!out.empty());
    }

private:
    QTemporaryDir m_Dir;
    QString m_Folder;
    std::unique_ptr<TestOctree> m_Octree;
};

KORVANE_TEST(ProfileBandTest)
#include "ProfileBandTest.moc"
