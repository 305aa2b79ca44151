/*
 * Tests the reading of octree metadata files into OctreeMetadata, the class-count side file, the
 * scan that counts classes from point data, and the summing of counts across octrees. Most tests
 * write JSON into a temporary folder through WriteMetadata, call ReadOctreeMetadata and compare
 * the fields it filled in. fieldRules starts each row from the Minimal document and overlays a
 * small patch, so every row checks one rule at a time. The class-count tests use classcounts.json
 * inside a folder and check both the exact compact text written and the inputs that must be
 * refused.
 */
#include "OctreeFixture.h"
#include "octree/ClassCounts.h"
#include "octree/OctreeMetadata.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QtTest>

using namespace korvane;
using namespace korvane::test;
using nlohmann::json;

namespace {

// Smallest document the rows of fieldRules expect to load: a spacing, a bounding box and one
// position attribute. A patch can add to it, replace a member or, with null, remove one.
json Minimal()
{
    return json{{"spacing", 2.5},
                {"boundingBox", {{"min", {1, 2, 3}}, {"max", {4, 5, 6}}}},
                {"attributes", json::array({{{"name", "position"}, {"size", 12}, {"numElements", 3}, {"type", "int32"}}})}};
}

} // namespace

class OctreeMetadataTest : public QObject
{
    Q_OBJECT

private:
    // One folder for the whole class, so each WriteMetadata call overwrites the same
    // metadata.json.
    QTemporaryDir m_Dir;

    // Writes the text to metadata.json in the shared folder and returns the path for
    // ReadOctreeMetadata.
    std::string WriteMetadata(const QByteArray& text)
    {
        const QString path = m_Dir.path() + "/metadata.json";
        WriteBytes(path, text.toStdString());
        return path.toStdString();
    }

private slots:
    void resultNames()
    {
        QCOMPARE(OctreeLoadResultName(Success), "Success");
        QCOMPARE(OctreeLoadResultName(FileNotFound), "File not found");
        QCOMPARE(OctreeLoadResultName(ParseError), "Parse error");
        QCOMPARE(OctreeLoadResultName(InvalidFormat), "Invalid format");
        QCOMPARE(OctreeLoadResultName(ReadFailed), "Read failed");
        // Any value outside the five named results, above or below, maps to the same fallback
        // text.
        QCOMPARE(OctreeLoadResultName(5), "Unknown error");
        QCOMPARE(OctreeLoadResultName(-1), "Unknown error");
    }

    void readsStandardMetadata()
    {
        BoundingBox box{10, 20, 30, 110, 120, 130};
        // The tight box is left out of this document, so the reader is expected to copy the outer
        // box into tightBoundingBox.
        json document = StandardMetadata(box, 12345678901ull, {0.01, 0.02, 0.03}, {1, 2, 3});
        document["hierarchy"] = {{"stepSize", 4}, {"depth", 7}};
        const std::string path = WriteMetadata(QByteArray::fromStdString(document.dump()));

        OctreeMetadata md{};
        QCOMPARE(ReadOctreeMetadata(path, md), Success);
        QCOMPARE(md.spacing, 1.0);
        QCOMPARE(md.scale[1], 0.02);
        QCOMPARE(md.offset[2], 3.0);
        QVERIFY(md.boundingBox == box);
        QVERIFY(md.tightBoundingBox == box); // absent: a copy
        QCOMPARE(md.points, 12345678901ull);
        QCOMPARE(md.depth, 7);
        QCOMPARE(md.hierarchyStepSize, 4);
        // The 25 bytes per point and the rgb offset of 17 come from the seven attributes
        // StandardMetadata writes, summed in order.
        QCOMPARE(md.bytesPerPoint, 25);
        QCOMPARE(md.encoding, std::string("DEFAULT"));
        QCOMPARE(md.attributes.size(), size_t(7));
        QCOMPARE(md.attributes[5].name, std::string("rgb"));
        QCOMPARE(md.attributes[5].elementSize, 2);
        QCOMPARE(md.AttributeOffset("rgb"), 17);
        // Attribute lookup by name is case-sensitive: "Rgb" does not find "rgb".
        QCOMPARE(md.AttributeOffset("Rgb"), -1);
        QCOMPARE(md.AttributeIndex("classification"), 4);
        QCOMPARE(md.AttributeIndex("gps time"), -1);
        QVERIFY(!md.hasClassCounts);
    }

    void fieldRules_data()
    {
        // Each row gives the patch, the expected load result and an optional check string; an
        // empty check means only the result is compared.
        QTest::addColumn<QByteArray>("patch"); // merged into the minimal document
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("check");

        QTest::newRow("no hierarchy") << QByteArray("{}") << int(Success) << "depth=0 step=0";
        // With no stepSize, the step size takes the depth, giving 7 and 7.
        QTest::newRow("depth without step") << QByteArray(R"({"hierarchy":{"depth":7}})") << int(Success) << "depth=7 step=7";
        QTest::newRow("two-element scale") << QByteArray(R"({"scale":[0.001,0.001]})") << int(InvalidFormat) << "";
        QTest::newRow("short offset") << QByteArray(R"({"offset":[1]})") << int(InvalidFormat) << "";
        QTest::newRow("scale absent") << QByteArray("{}") << int(Success) << "scale=1";
        QTest::newRow("box without max") << QByteArray(R"({"boundingBox":{"min":[0,0,0]}})") << int(InvalidFormat) << "";
        QTest::newRow("box not object") << QByteArray(R"({"boundingBox":[0,0,0]})") << int(InvalidFormat) << "";
        QTest::newRow("spacing absent") << QByteArray(R"({"spacing":null})") << int(InvalidFormat) << "";
        // A tight box with no max is dropped entirely, min included. With a max of one number, the
        // min is still read and only the max stays zero.
        QTest::newRow("tight without max") << QByteArray(R"({"tightBoundingBox":{"min":[7,8,9]}})") << int(Success) << "tight=0,0,0/0,0,0";
        QTest::newRow("tight with short max") << QByteArray(R"({"tightBoundingBox":{"min":[7,8,9],"max":[1]}})") << int(Success) << "tight=7,8,9/0,0,0";
        QTest::newRow("no attributes") << QByteArray(R"({"attributes":null})") << int(InvalidFormat) << "";
        QTest::newRow("zero sizes") << QByteArray(R"({"attributes":[{"name":"position","size":0}]})") << int(InvalidFormat) << "";
        QTest::newRow("negative size") << QByteArray(R"({"attributes":[{"name":"a","size":-12},{"name":"position","size":24}]})") << int(InvalidFormat) << "";
        // Each size fits an int, but 2147483647 + 2147483647 overflows the per-point byte total,
        // so the file is refused.
        QTest::newRow("overflowing sizes") << QByteArray(R"({"attributes":[{"name":"a","size":2147483647},{"name":"b","size":2147483647}]})") << int(InvalidFormat) << "";
        QTest::newRow("uint16 x3") << QByteArray(R"({"attributes":[{"name":"c","type":"uint16","size":6,"numElements":3}]})") << int(Success) << "elementSize=2";
        // An unknown type still gives an element size of size / numElements, 6 / 3 = 2. With
        // numElements 0 it gives 0 rather than a division.
        QTest::newRow("unknown type x3") << QByteArray(R"({"attributes":[{"name":"c","type":"weird","size":6,"numElements":3}]})") << int(Success) << "elementSize=2";
        QTest::newRow("unknown type x0") << QByteArray(R"({"attributes":[{"name":"c","type":"weird","size":6,"numElements":0}]})") << int(Success) << "elementSize=0";
        QTest::newRow("encoding not string") << QByteArray(R"({"encoding":5})") << int(Success) << "encoding=DEFAULT";
        // The histogram in these two patches is replaced in fieldRules by a generated array of 255
        // or 256 entries. Only a full 256-entry histogram sets the class counts.
        QTest::newRow("histogram 255") << QByteArray(R"({"attributes":[{"name":"classification","size":1,"histogram":[]}]})") << int(Success) << "counts=no";
        QTest::newRow("histogram 256") << QByteArray(R"({"attributes":[{"name":"classification","size":1,"histogram":"H256"}]})") << int(Success) << "counts=yes";
    }

    void fieldRules()
    {
        QFETCH(QByteArray, patch);
        QFETCH(int, result);
        QFETCH(QString, check);

        json document = Minimal();
        json overlay = json::parse(patch.toStdString());
        // Top-level merge: a null value removes the key from Minimal, and anything else replaces
        // the member whole.
        for (auto& [key, value] : overlay.items()) {
            if (value.is_null())
                document.erase(key);
            else
                document[key] = value;
        }
        // The histogram rows are picked by data tag, and the array is filled with 0..n-1. Entry
        // 200 is therefore 200, which the counts=yes check reads back.
        if (QByteArray(QTest::currentDataTag()).startsWith("histogram")) {
            const size_t n = QByteArray(QTest::currentDataTag()).endsWith("256") ? 256 : 255;
            json histogram = json::array();
            for (size_t i = 0; i < n; ++i)
                histogram.push_back(i);
            document["attributes"][0]["histogram"] = histogram;
        }
        OctreeMetadata md{};
        // The result is compared as an int because the data column holds it as an int.
        QCOMPARE(int(ReadOctreeMetadata(WriteMetadata(QByteArray::fromStdString(document.dump())), md)), result);
        if (check.startsWith("depth")) {
            QCOMPARE(QString("depth=%1 step=%2").arg(md.depth).arg(md.hierarchyStepSize), check);
        } else if (check == "scale=1") {
            QVERIFY(md.scale == (std::array<double, 3>{1, 1, 1}));
            QVERIFY(md.offset == (std::array<double, 3>{0, 0, 0}));
        } else if (check.startsWith("tight")) {
            const BoundingBox& t = md.tightBoundingBox;
            QCOMPARE(QString("tight=%1,%2,%3/%4,%5,%6").arg(t.minX).arg(t.minY).arg(t.minZ).arg(t.maxX).arg(t.maxY).arg(t.maxZ), check);
        } else if (check.startsWith("elementSize")) {
            QCOMPARE(QString("elementSize=%1").arg(md.attributes.back().elementSize), check);
        } else if (check.startsWith("encoding")) {
            QCOMPARE(md.encoding, std::string("DEFAULT"));
        } else if (check == "counts=no") {
            QVERIFY(!md.hasClassCounts);
        } else if (check == "counts=yes") {
            QVERIFY(md.hasClassCounts);
            QCOMPARE(md.classCounts[200], 200ull);
        }
    }

    void fileErrors()
    {
        OctreeMetadata md{};
        QCOMPARE(ReadOctreeMetadata((m_Dir.path() + "/missing.json").toStdString(), md), FileNotFound);
        // A folder path exists but cannot be read as a file, so it gives ReadFailed rather than
        // FileNotFound.
        QCOMPARE(ReadOctreeMetadata(m_Dir.path().toStdString(), md), ReadFailed); // a folder
        QCOMPARE(ReadOctreeMetadata(WriteMetadata("{\"spacing\": 1,"), md), ParseError);
        QCOMPARE(ReadOctreeMetadata(WriteMetadata(""), md), ParseError);
        // A valid JSON value that is not an object passes parsing and then fails the format
        // checks.
        QCOMPARE(ReadOctreeMetadata(WriteMetadata("[1, 2, 3]"), md), InvalidFormat); // reads as {}
    }

    void classCountsRoundTrip()
    {
        uint64_t counts[256] = {};
        counts[2] = 5;
        counts[6] = 3;
        // 1 << 40 is 1099511627776, the last number in the expected text. It also shows that
        // counts above 32 bits survive.
        counts[255] = 1ull << 40;
        const std::string folder = m_Dir.path().toStdString();
        QVERIFY(WriteClassCounts(folder, counts));

        QFile file(m_Dir.path() + "/classcounts.json");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.startsWith(R"({"classCounts":[0,0,5,0,0,0,3,0,)"));
        QVERIFY(text.endsWith(",1099511627776]}"));
        // The file is written compact: no spaces or line breaks anywhere.
        QVERIFY(!text.contains(' ') && !text.contains('\n'));

        uint64_t read[256] = {};
        QVERIFY(ReadClassCounts(folder, read));
        QVERIFY(std::equal(read, read + 256, counts));
    }

    void classCountsRejected_data()
    {
        QTest::addColumn<QByteArray>("text");
        QString many;
        // Builds 0..256, one number more than the 256 classes.
        for (int i = 0; i < 257; ++i)
            many += (i ? "," : "") + QString::number(i);
        QTest::newRow("257 numbers") << QByteArray(R"({"classCounts":[)" + many.toLatin1() + "]}");
        QTest::newRow("top-level array") << QByteArray("[1,2,3]");
        QTest::newRow("not json") << QByteArray("classCounts");
        QTest::newRow("member missing") << QByteArray(R"({"counts":[]})");
        // One damaged count among 255 sound ones: cast, it would be garbage.
        const auto withCount = [](const char* count) {
            QByteArray text = R"({"classCounts":[)";
            for (int i = 0; i < 256; ++i)
                text += (i ? "," : "") + (i == 2 ? QByteArray(count) : QByteArray::number(i));
            return text + "]}";
        };
        // Every withCount row alters only entry 2 and each must be refused. That includes 2^64 − 1
        // and 2^53 + 1 (9007199254740993), the first integer a double cannot hold exactly.
        QTest::newRow("count of 3.3e29") << withCount("3.3e29");
        QTest::newRow("count above 2^64") << withCount("18446744073709551616");
        QTest::newRow("largest 64-bit count") << withCount("18446744073709551615");
        QTest::newRow("count beyond any octree") << withCount("9007199254740993");
        QTest::newRow("count too large for a double") << withCount("1e400");
        QTest::newRow("negative count") << withCount("-1");
        QTest::newRow("negative fraction") << withCount("-0.5");
        QTest::newRow("fractional count") << withCount("2.5");
        QTest::newRow("count as text") << withCount(R"("5")");
    }

    void classCountsRejected()
    {
        QFETCH(QByteArray, text);
        QTemporaryDir dir;
        WriteBytes(dir.path() + "/classcounts.json", text.toStdString());
        uint64_t counts[256];
        // Pre-filled with 7 so the check below can prove a refused read writes nothing into the
        // output.
        std::fill(counts, counts + 256, 7);
        QVERIFY(!ReadClassCounts(dir.path().toStdString(), counts));
        QVERIFY(std::all_of(counts, counts + 256, [](uint64_t c) { return c == 7; }));
        // A folder with no classcounts.json is also refused.
        QVERIFY(!ReadClassCounts((dir.path() + "/nowhere").toStdString(), counts));
    }

    void scanCountsEveryRecord()
    {
        QTemporaryDir dir;
        const auto octree = GeneratedOctree::Make({0, 0, 0, 64, 64, 64}, 73, 30);
        QVERIFY(octree.Write(dir.path()));
        uint64_t expected[256] = {};
        // Expected totals are tallied straight from the generated points, independent of the scan.
        for (const auto& node : octree.nodes) {
            for (const auto& point : node.points)
                ++expected[point.classification];
        }
        OctreeMetadata md{};
        QCOMPARE(ReadOctreeMetadata((dir.path() + "/metadata.json").toStdString(), md), Success);
        uint64_t counts[256] = {};
        QVERIFY(ScanOctreeClassCounts(md, dir.path().toStdString(), counts));
        QVERIFY(std::equal(counts, counts + 256, expected));

        // A file shorter than points x bytesPerPoint, or a compressed one,
        // leaves the counts alone.
        uint64_t untouched[256] = {};
        // One extra point makes the expected data longer than the file, so the scan must fail.
        md.points += 1;
        QVERIFY(!ScanOctreeClassCounts(md, dir.path().toStdString(), untouched));
        md.points -= 1;
        md.encoding = "BROTLI";
        QVERIFY(!ScanOctreeClassCounts(md, dir.path().toStdString(), untouched));
        md.encoding = "DEFAULT";
        // With no classification attribute there is nothing to count, so the scan fails.
        md.attributes.erase(md.attributes.begin() + md.AttributeIndex("classification"));
        QVERIFY(!ScanOctreeClassCounts(md, dir.path().toStdString(), untouched));
        // None of the three failing scans wrote into the array.
        QVERIFY(std::all_of(untouched, untouched + 256, [](uint64_t c) { return c == 0; }));
    }

    void sumClassCounts()
    {
        // An empty list contributes nothing.
        QCOMPARE(SumClassCounts({}).contributed, false);
        OctreeMetadata a{};
        OctreeMetadata b{};
        OctreeMetadata none{};
        a.classCounts[2] = 5;
        a.hasClassCounts = true;
        b.classCounts[2] = 1;
        b.classCounts[9] = 4;
        b.hasClassCounts = true;
        // Counts are ignored unless hasClassCounts is set, so this 1000 never reaches the total.
        none.classCounts[2] = 1000; // not marked as counted
        // Null entries are skipped. Only a and b add up: 5 + 1 = 6 for class 2, and 4 for class 9.
        const ClassCountTotals totals = SumClassCounts({&a, nullptr, &b, &none});
        QVERIFY(totals.contributed);
        QCOMPARE(totals.counts[2], 6ull);
        QCOMPARE(totals.counts[9], 4ull);
        QVERIFY(!SumClassCounts({&none, nullptr}).contributed);
    }
};

KORVANE_TEST(OctreeMetadataTest)
#include "OctreeMetadataTest.moc"
