#include "OctreeFixture.h"
#include "octree/OctreeHierarchy.h"
#include "octree/OctreeLoader.h"
#include "support/TestRegistry.h"

#include <QtTest>

#include <atomic>
#include <cmath>
#include <thread>

using namespace korvane;
using namespace korvane::test;
using nlohmann::json;

namespace {

// One octree folder with a single node holding the given points.
struct SingleNodeOctree {
    QTemporaryDir dir;
    OctreeMetadata metadata{};
    OctreeNode node;

    bool Write(const std::vector<FixturePoint>& points, json metadataJson)
    {
        std::string bytes;
        for (const auto& point : points)
            bytes += EncodeRecord(point);
        if (!WriteBytes(dir.path() + "/octree.bin", bytes) || !WriteJson(dir.path() + "/metadata.json", metadataJson))
            return false;
        node.name = "r";
        node.numPoints = points.size();
        node.byteSize = int64_t(bytes.size());
        return ReadOctreeMetadata((dir.path() + "/metadata.json").toStdString(), metadata) == Success;
    }
    std::string Folder() const { return dir.path().toStdString(); }
};

json Metadata(std::array<double, 3> scale = {0.5, 0.5, 0.5}, std::array<double, 3> offset = {100, 200, 300})
{
    return StandardMetadata({0, 0, 0, 10, 10, 10}, 1, scale, offset);
}

FixturePoint Point(int32_t x, int32_t y, int32_t z)
{
    FixturePoint point;
    point.position = {x, y, z};
    return point;
}

} // namespace

class OctreeLoaderTest : public QObject
{
    Q_OBJECT

private slots:
    void decodesEveryAttribute()
    {
        FixturePoint a = Point(1, -2, 3);
        a.intensity = 65535;
        a.returnNumber = 2;
        a.numberOfReturns = 3;
        a.classification = 6;
        a.rgb = {51200, 256, 65535};
        a.pointSourceId = 4321;
        FixturePoint b = Point(-2147483647 - 1, 2147483647, 0);
        b.intensity = 0;
        b.classification = 255;

        SingleNodeOctree octree;
        QVERIFY(octree.Write({a, b}, Metadata()));
        OctreeLoader loader(octree.Folder(), &octree.metadata);
        QCOMPARE(loader.Open(), int(Success));
        const NodeMeshDataPtr mesh = loader.LoadNode(octree.node);
        QVERIFY(mesh);
        QCOMPARE(mesh->pointCount, 2ull);
        const std::vector<double> positions{100.5, 199.0, 301.5, 100 - 1073741824.0, 200 + 1073741823.5, 300.0};
        QCOMPARE(mesh->positions, positions);
        QVERIFY(!mesh->pointTree.IsEmpty()); // built with the node, for snapping
        QCOMPARE(mesh->colors, (std::vector<uint8_t>{200, 1, 255, 0, 0, 0})); // high bytes
        QCOMPARE(mesh->intensities, (std::vector<float>{1.0f, 0.0f}));
        QCOMPARE(mesh->classifications, (std::vector<uint8_t>{6, 255}));
        QCOMPARE(mesh->returnNumbers, (std::vector<uint8_t>{2, 1}));
        QCOMPARE(mesh->numberOfReturns, (std::vector<uint8_t>{3, 1}));
        QCOMPARE(mesh->pointSourceIds, (std::vector<uint16_t>{4321, 0}));
    }

    void colorShift_data()
    {
        QTest::addColumn<QByteArray>("max"); // JSON, or empty for none
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("red");
        QTest::newRow("8-bit maximum") << QByteArray("[255,255,255]") << 200 << 200;
        QTest::newRow("16-bit maximum") << QByteArray("[65280,65280,65280]") << 51200 << 200;
        QTest::newRow("one channel above 255") << QByteArray("[255,256,255]") << 51200 << 200;
        QTest::newRow("no maximum") << QByteArray() << 51200 << 200;
        QTest::newRow("short maximum") << QByteArray("[255,255]") << 51200 << 200;
    }

    void colorShift()
    {
        QFETCH(QByteArray, max);
        QFETCH(int, stored);
        QFETCH(int, red);
        json metadata = Metadata();
        if (!max.isEmpty())
            metadata["attributes"][5]["max"] = json::parse(max.toStdString());
        FixturePoint point = Point(0, 0, 0);
        point.rgb = {uint16_t(stored), 0, 0};
        SingleNodeOctree octree;
        QVERIFY(octree.Write({point}, metadata));
        OctreeLoader loader(octree.Folder(), &octree.metadata);
        QCOMPARE(loader.Open(), int(Success));
        QCOMPARE(int(loader.LoadNode(octree.node)->colors[0]), red);
    }

    // Intensities fill 0..1 over the cloud's own range: a 12-bit scanner's
    // 0..4095 is not a picture in 1/16 of the grey scale.
    void intensityRange_data()
    {
        QTest::addColumn<QByteArray>("min"); // JSON, or empty for none
        QTest::addColumn<QByteArray>("max");
        QTest::addColumn<QList<int>>("stored");
        QTest::addColumn<QList<float>>("decoded");
        QTest::newRow("12-bit range") << QByteArray("[0]") << QByteArray("[4095]") << QList<int>{0, 4095, 1365}
                                      << QList<float>{0.0f, 1.0f, 1365.0f / 4095.0f};
        QTest::newRow("offset range") << QByteArray("[1000]") << QByteArray("[3000]") << QList<int>{1000, 2000, 3000}
                                      << QList<float>{0.0f, 0.5f, 1.0f};
        QTest::newRow("outside the range is clamped") << QByteArray("[100]") << QByteArray("[200]")
                                                      << QList<int>{50, 250} << QList<float>{0.0f, 1.0f};
        QTest::newRow("no range: 16 bits") << QByteArray() << QByteArray() << QList<int>{0, 65535, 4095}
                                           << QList<float>{0.0f, 1.0f, 4095.0f / 65535.0f};
        QTest::newRow("empty range: 16 bits") << QByteArray("[7]") << QByteArray("[7]") << QList<int>{7, 65535}
                                              << QList<float>{7.0f / 65535.0f, 1.0f};
    }

    void intensityRange()
    {
        QFETCH(QByteArray, min);
        QFETCH(QByteArray, max);
        QFETCH(QList<int>, stored);
        QFETCH(QList<float>, decoded);
        json metadata = Metadata();
        if (!min.isEmpty()) {
            metadata["attributes"][1]["min"] = json::parse(min.toStdString());
            metadata["attributes"][1]["max"] = json::parse(max.toStdString());
        }
        std::vector<FixturePoint> points;
        for (int value : stored) {
            points.push_back(Point(0, 0, 0));
            points.back().intensity = uint16_t(value);
        }
        SingleNodeOctree octree;
        QVERIFY(octree.Write(points, metadata));
        OctreeLoader loader(octree.Folder(), &octree.metadata);
        QCOMPARE(loader.Open(), int(Success));
        const NodeMeshDataPtr mesh = loader.LoadNode(octree.node);
        QVERIFY(mesh);
        QCOMPARE(mesh->intensities.size(), size_t(decoded.size()));
        for (qsizetype i = 0; i < decoded.size(); ++i)
            QVERIFY2(std::abs(mesh->intensities[size_t(i)] - decoded[i]) < 1e-6f,
                     qPrintable(QStringLiteral("%1: %2").arg(i).arg(mesh->intensities[size_t(i)])));
    }

    void positionRangeCheck()
    {
        // scale 0.5, position max x = 10: 10.5 (max + scale) stays, 11 goes.
        json metadata = Metadata({0.5, 0.5, 0.5}, {0, 0, 0});
        metadata["attributes"][0]["min"] = {0, 0, 0};
        metadata["attributes"][0]["max"] = {10, 10, 10};
        FixturePoint kept = Point(21, 0, 0);
        kept.classification = 1;
        FixturePoint dropped = Point(22, 0, 0);
        dropped.classification = 2;
        FixturePoint low = Point(-1, 0, 0); // min - scale: kept
        low.classification = 3;
        SingleNodeOctree octree;
        QVERIFY(octree.Write({kept, dropped, low}, metadata));
        OctreeLoader loader(octree.Folder(), &octree.metadata);
        QCOMPARE(loader.Open(), int(Success));
        const NodeMeshDataPtr mesh = loader.LoadNode(octree.node);
        QCOMPARE(mesh->pointCount, 2ull);
        QCOMPARE(mesh->positions.size(), size_t(6));
        QCOMPARE(mesh->colors.size(), size_t(6));
        QCOMPARE(mesh->intensities.size(), size_t(2));
        QCOMPARE(mesh->pointSourceIds.size(), size_t(2));
        QCOMPARE(mesh->classifications, (std::vector<uint8_t>{1, 3}));
    }

    void absentAttributesStayEmpty()
    {
        json metadata = Metadata();
        // Rename instead of removing, so the record layout stays the same.
        metadata["attributes"][1]["name"] = "intensity2";
        metadata["attributes"][6]["name"] = "user data";
        SingleNodeOctree octree;
        QVERIFY(octree.Write({Point(1, 1, 1), Point(2, 2, 2), Point(3, 3, 3)}, metadata));
        OctreeLoader loader(octree.Folder(), &octree.metadata);
        QCOMPARE(loader.Open(), int(Success));
        const NodeMeshDataPtr mesh = loader.LoadNode(octree.node);
        QVERIFY(mesh->intensities.empty());
        QVERIFY(mesh->pointSourceIds.empty());
        QCOMPARE(mesh->colors.size(), size_t(9));
        QCOMPARE(mesh->classifications.size(), size_t(3));
    }

    void attributeThatDoesNotFitIsAbsent()
    {
        // "rgb" declared 2 bytes wide as the record's last attribute: reading
        // it with its fixed width of 6 would run past the record.
        json metadata = Metadata();
        metadata["attributes"] = json::array({metadata["attributes"][0], metadata["attributes"][1],
                                              {{"name", "rgb"}, {"size", 2}, {"type", "uint16"}}});
        SingleNodeOctree octree;
        std::string bytes;
        for (int i = 0; i < 2; ++i)
            bytes += EncodeRecord(Point(i, i, i)).substr(0, 16);
        QVERIFY(WriteBytes(octree.dir.path() + "/octree.bin", bytes));
        QVERIFY(WriteJson(octree.dir.path() + "/metadata.json", metadata));
        QCOMPARE(ReadOctreeMetadata((octree.dir.path() + "/metadata.json").toStdString(), octree.metadata), Success);
        octree.node.numPoints = 2;
        octree.node.byteSize = 32;
        OctreeLoader loader(octree.Folder(), &octree.metadata);
        QCOMPARE(loader.AttributeLayout().rgb, -1);
        QCOMPARE(loader.Open(), int(Success));
        const NodeMeshDataPtr mesh = loader.LoadNode(octree.node);
        QVERIFY(mesh);
        QVERIFY(mesh->colors.empty());
        QCOMPARE(mesh->intensities.size(), size_t(2));
    }

    void unusablePositionIsInvalidFormat_data()
    {
        QTest::addColumn<QByteArray>("attributes");
        QTest::newRow("no position") << QByteArray(R"([{"name":"intensity","size":2}])");
        QTest::newRow("short position") << QByteArray(R"([{"name":"position","size":6},{"name":"intensity","size":2}])");
    }

    void unusablePositionIsInvalidFormat()
    {
        QFETCH(QByteArray, attributes);
        json metadata = Metadata();
        metadata["attributes"] = json::parse(attributes.toStdString());
        SingleNodeOctree octree;
        QVERIFY(octree.Write({}, metadata));
        OctreeLoader loader(octree.Folder(), &octree.metadata);
        QCOMPARE(loader.Open(), int(InvalidFormat));
        octree.node.numPoints = 1;
        octree.node.byteSize = 8;
        QVERIFY(!loader.LoadNode(octree.node));
    }

    void nothingToRead()
    {
        SingleNodeOctree octree;
        QVERIFY(octree.Write({Point(1, 2, 3)}, Metadata()));
        OctreeLoader loader(octree.Folder(), &octree.metadata);
        QVERIFY(!loader.LoadNode(octree.node)); // before Open
        QCOMPARE(loader.Open(), int(Success));
        QCOMPARE(loader.Open(), int(Success)); // already open
        OctreeNode empty = octree.node;
        empty.numPoints = 0;
        QVERIFY(!loader.LoadNode(empty));
        empty = octree.node;
        empty.byteSize = 0;
        QVERIFY(!loader.LoadNode(empty));
        QVERIFY(loader.LoadNode(octree.node));

        OctreeLoader missing((octree.dir.path() + "/elsewhere").toStdString(), &octree.metadata);
        QCOMPARE(missing.Open(), int(FileNotFound));
        QCOMPARE(OctreeLoadResultName(missing.Open()), "File not found");
    }

    void distrustsHierarchyRanges_data()
    {
        QTest::addColumn<qint64>("byteOffset");
        QTest::addColumn<qint64>("byteSize");
        QTest::addColumn<qint64>("numPoints");
        QTest::addColumn<QString>("problem");
        // The file holds 4 records of 25 bytes: 100 bytes.
        QTest::newRow("offset beyond the end") << qint64(101) << qint64(25) << qint64(1) << "beyond the end";
        QTest::newRow("size beyond the end") << qint64(50) << qint64(75) << qint64(1) << "beyond the end";
        QTest::newRow("terabyte size") << qint64(0) << (qint64(1) << 40) << qint64(1) << "beyond the end";
        QTest::newRow("int64 overflow") << qint64(50) << std::numeric_limits<qint64>::max() << qint64(1) << "beyond the end";
        QTest::newRow("negative offset") << qint64(-25) << qint64(25) << qint64(1) << "negative";
        QTest::newRow("count beyond size") << qint64(0) << qint64(50) << qint64(3) << "too small";
        QTest::newRow("count of uint32 max") << qint64(0) << qint64(100) << qint64(4294967295) << "too small";
    }

    void distrustsHierarchyRanges()
    {
        QFETCH(qint64, byteOffset);
        QFETCH(qint64, byteSize);
        QFETCH(qint64, numPoints);
        QFETCH(QString, problem);
        SingleNodeOctree octree;
        QVERIFY(octree.Write({Point(1, 1, 1), Point(2, 2, 2), Point(3, 3, 3), Point(4, 4, 4)}, Metadata()));
        OctreeLoader loader(octree.Folder(), &octree.metadata);
        QCOMPARE(loader.Open(), int(Success));
        OctreeNode node = octree.node;
        node.byteOffset = byteOffset;
        node.byteSize = byteSize;
        node.numPoints = uint64_t(numPoints);
        if (!problem.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[octree\\] Node r of '.*octree.bin' is skipped: .*" + problem));
        QVERIFY(!loader.LoadNode(node));
        // One warning per loader, however many nodes are damaged.
        QVERIFY(!loader.LoadNode(node));
        // A node that is larger than its records is read as far as its count.
        node.byteOffset = 25;
        node.byteSize = 75;
        node.numPoints = 2;
        const NodeMeshDataPtr mesh = loader.LoadNode(node);
        QVERIFY(mesh);
        QCOMPARE(mesh->positions[0], 101.0);
    }

    void generatedOctreeDecodesInParallel()
    {
        QTemporaryDir dir;
        const auto octree = GeneratedOctree::Make({1000, 2000, 30, 1064, 2064, 94}, 300, 40);
        QVERIFY(octree.Write(dir.path(), 2));
        OctreeMetadata metadata{};
        QCOMPARE(ReadOctreeMetadata((dir.path() + "/metadata.json").toStdString(), metadata), Success);
        OctreeHierarchy hierarchy;
        QCOMPARE(hierarchy.Load((dir.path() + "/hierarchy.bin").toStdString(), metadata), Success);
        OctreeLoader loader(dir.path().toStdString(), &metadata);
        QCOMPARE(loader.Open(), int(Success));

        std::atomic_int mismatches = 0;
        std::atomic_size_t next = 0;
        auto work = [&] {
            for (size_t i = next++; i < octree.nodes.size(); i = next++) {
                const auto& expected = octree.nodes[i];
                const NodeMeshDataPtr mesh = loader.LoadNode(*hierarchy.FindNode(expected.name));
                if (!mesh || mesh->pointCount != expected.points.size()) {
                    ++mismatches;
                    continue;
                }
                for (size_t p = 0; p < expected.points.size(); ++p) {
                    const double x = expected.points[p].position[0] * 0.001;
                    if (std::abs(mesh->positions[3 * p] - x) > 1e-9
                        || mesh->classifications[p] != expected.points[p].classification
                        || mesh->pointSourceIds[p] != expected.level)
                        ++mismatches;
                }
            }
        };
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back(work);
        for (auto& thread : threads)
            thread.join();
        QCOMPARE(mismatches.load(), 0);
    }
};

KORVANE_TEST(OctreeLoaderTest)
#include "OctreeLoaderTest.moc"
