/*
 * Checks that polygon rings written to shapefiles end up clockwise for outer rings and
 * counter-clockwise for holes. One case calls OrientRings directly on an in-memory shapelib object
 * and measures each part's winding with a shoelace sum. The other cases go through the bundle
 * append, the split export and the purge, then let shpdump -validate judge the files they write.
 * The fixtures draw their shapes counter-clockwise, so each writer has to reverse the outer rings
 * it stores.
 */
#include "Oracles.h"
#include "ShapefileFixtures.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "vectorstore/PendingAppend.h"
#include "vectorstore/Purge.h"
#include "vectorstore/RingOrientation.h"
#include "vectorstore/ShapefileExport.h"

#include <QRegularExpression>
#include <QTest>

#include <shapefil.h>

using namespace korvane;
namespace ex = korvane::EditedGeometryShapeExporter;

namespace {

// One DBF row per fixture record, with values in the column order of test::SlotFrameworkFields();
// both fixture records below reuse it.
const std::vector<std::string> kFrameworkRow = {"1", "7", "2", "Building", "1", "#FF000000"};

// Counter-clockwise, as a user often draws it.
PendingPolygon CounterClockwiseSquare()
{
    PendingPolygon polygon;
    polygon.layerCode = 7;
    // Flat x,y,z triples: (0,0),(4,0),(4,4),(0,4), all at z 1, with the first vertex not repeated.
    // This 4 by 4 square gives the AREA of 16 checked below.
    polygon.coords = {0, 0, 1, 4, 0, 1, 4, 4, 1, 0, 4, 1};
    return polygon;
}

PendingRectangle Rectangle()
{
    PendingRectangle rectangle;
    rectangle.layerCode = 7;
    // The rectangle spans (10,10) to (12,13), clear of the square.
    rectangle.x0 = 10;
    rectangle.y0 = 10;
    rectangle.x1 = 12;
    rectangle.y1 = 13;
    return rectangle;
}

// shapelib's own validator must find every ring wound as the format wants.
void ExpectValidRings(const std::string& shpPath, int expectedShapes)
{
    const QString shpdump = test::FindProgram("shpdump");
    QVERIFY2(!shpdump.isEmpty(), "shpdump (shapelib tools) is not installed");
    QString out;
    QVERIFY(test::RunProgram(shpdump, {"-validate", QString::fromStdString(shpPath)}, &out));
    QVERIFY2(out.contains(QString("# of Shapes: %1").arg(expectedShapes)), qPrintable(out));
    // The pattern accepts both the singular and the plural form of the summary line, and the check
    // requires its count to be 0.
    const QRegularExpressionMatch summary =
        QRegularExpression("^(\\d+) objects? ha\\w+ invalid ring orderings", QRegularExpression::MultilineOption)
            .match(out);
    QVERIFY2(summary.hasMatch(), qPrintable(out));
    QVERIFY2(summary.captured(1) == "0", qPrintable(out));
    QVERIFY2(!out.contains("wrong direction"), qPrintable(out));
}

// Twice the signed area of part `part` of a shape; negative when clockwise.
double SignedArea(const SHPObject& shape, int part)
{
    const int start = shape.panPartStart[part];
    // A part runs up to the next part's start, or up to the vertex count for the last part.
    const int end = part + 1 < shape.nParts ? shape.panPartStart[part + 1] : shape.nVertices;
    double sum = 0;
    // This is the shoelace sum without the wrap-around term, which is zero for a closed ring whose
    // last vertex repeats its first. For example, (0,0),(10,0),(10,10),(0,10),(0,0) gives
    // 0+100+100+0 = 200, twice the area; the reverse order gives -200.
    for (int i = start; i + 1 < end; ++i)
        sum += shape.padfX[i] * shape.padfY[i + 1] - shape.padfX[i + 1] * shape.padfY[i];
    return sum;
}

} // namespace

class RingOrientationTest : public QObject {
    Q_OBJECT

private slots:
    void outerRingsTurnClockwiseAndHolesCounterClockwise_data()
    {
        QTest::addColumn<bool>("outerClockwise");
        QTest::addColumn<bool>("holeClockwise");
        // Each row sets the winding of the outer ring and of the hole before orienting; every row
        // expects the same result.
        QTest::newRow("both wrong") << false << true;
        QTest::newRow("both right") << true << false;
        QTest::newRow("both clockwise") << true << true;
    }
    void outerRingsTurnClockwiseAndHolesCounterClockwise()
    {
        QFETCH(bool, outerClockwise);
        QFETCH(bool, holeClockwise);
        std::vector<double> xs, ys, zs;
        auto ring = [&](double lo, double hi, bool clockwise) {
            const double cx[] = {lo, hi, hi, lo, lo};
            const double cy[] = {lo, lo, hi, hi, lo};
            for (int i = 0; i < 5; ++i) {
                // Clockwise walks the counter-clockwise square backwards, from index 4 down to 0,
                // so both directions stay closed.
                const int k = clockwise ? 4 - i : i;
                xs.push_back(cx[k]);
                ys.push_back(cy[k]);
                zs.push_back(100 * cx[k] + cy[k]); // z must travel with its vertex
            }
        };
        ring(0, 10, outerClockwise);
        ring(2, 4, holeClockwise);
        // Part 0 holds the 5 vertices of the outer ring and part 1 the 5 vertices of the hole, 10
        // in all.
        const int starts[] = {0, 5};
        ShpObjectPtr shape(
            SHPCreateObject(SHPT_POLYGONZ, -1, 2, starts, nullptr, 10, xs.data(), ys.data(), zs.data(), nullptr));
        ex::OrientRings(*shape);
        QVERIFY(SignedArea(*shape, 0) < 0);
        QVERIFY(SignedArea(*shape, 1) > 0);
        // With z = 100x + y, each vertex carries its own signature; for example, (10,0) has z
        // 1000. A reversal that left z behind fails here.
        for (int i = 0; i < 10; ++i)
            QCOMPARE(shape->padfZ[i], 100 * shape->padfX[i] + shape->padfY[i]);
    }

    void bundleSlotsStoreRingsInTheFormatsOrientation()
    {
        QTemporaryDir dir;
        GeometryBundlePaths paths;
        paths.polygons = ex::SlotPath(test::MakeTempDir(dir).toStdString(), "site", kSlotPolygons);
        PendingEdits edits;
        edits.polygons = {CounterClockwiseSquare()};
        edits.rectangles = {Rectangle()};
        // Only the polygons slot is set, so the square and the rectangle both go there.
        ShapeWriteResult result = ex::AppendPendingEdits(paths, edits, {}, {});
        QVERIFY2(result.ok, result.error.c_str());
        ExpectValidRings(paths.polygons, 2);
        // AREA stays positive, 16 for the 4 by 4 square, though the ring is stored reversed.
        QCOMPARE(test::DbfDouble(ex::ShapefileBasePath(paths.polygons), 0, "AREA"), 16.0);

        // Saving the same drawings again still finds them stored, though reversed.
        result = ex::AppendPendingEdits(paths, edits, {}, {});
        QVERIFY2(result.ok, result.error.c_str());
        // Both records count as duplicates and nothing new is written, so the comparison has to
        // match a stored ring whatever its direction.
        QCOMPARE(result.duplicateCount, 2);
        QCOMPARE(test::ShpRecordCount(ex::ShapefileBasePath(paths.polygons)), 2);
    }

    void exportsAndPurgeWriteRingsInTheFormatsOrientation()
    {
        QTemporaryDir dir;
        const std::string folder = test::MakeTempDir(dir).toStdString();
        // A slot written before rings were oriented: one counter-clockwise
        // polygon and one deleted record for the purge to remove.
        const std::string slot = folder + "/old_polygons";
        // Flat x,y,z: (0,0),(5,0),(5,5),(0,5), closed back to (0,0), which is counter-clockwise.
        std::vector<test::FixtureShape> shapes = {{SHPT_POLYGONZ, {0}, {0, 0, 0, 5, 0, 0, 5, 5, 0, 0, 5, 0, 0, 0, 0}},
                                                  {SHPT_NULL, {}, {}}};
        QVERIFY(test::WriteShapefile(slot, SHPT_POLYGONZ, shapes, test::SlotFrameworkFields(), {kFrameworkRow, kFrameworkRow}));

        PendingEdits pending;
        pending.polygons = {CounterClockwiseSquare()};
        pending.rectangles = {Rectangle()};
        const bool polygonsOnly[3] = {false, false, true};
        const SplitShapefileExportResult split =
            ex::ExportSplitShapefiles({slot + ".shp"}, folder + "/split.shp", pending, {}, {}, {}, polygonsOnly);
        QVERIFY2(split.ok, split.error.c_str());
        ExpectValidRings(split.polygonsPath, 3);

        int removed = 0;
        std::string error;
        // The purge rewrites the slot, so the remaining counter-clockwise polygon has to come out
        // clockwise too.
        QVERIFY2(ex::PurgeDeletedRecords(slot + ".shp", &removed, &error), error.c_str());
        QCOMPARE(removed, 1);
        ExpectValidRings(slot + ".shp", 1);
    }
};

KORVANE_TEST(RingOrientationTest)
#include "RingOrientationTest.moc"
