#include "Oracles.h"
#include "ShapefileFixtures.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "vectorstore/IdSidecar.h"
#include "vectorstore/PendingAppend.h"
#include "vectorstore/ShapefileReader.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <cmath>

using namespace korvane;
namespace ex = korvane::EditedGeometryShapeExporter;
using test::DbfDouble;
using test::DbfInteger;
using test::DbfString;
using test::ReadAll;
using test::ShpVertices;

namespace {

const std::vector<QString> kSchema = {"ATRIBUT1", "ATRIBUT2"};
const LayerDbfInfoMap kLayers = {{7, {"Road edge", 2, 0xFF00FF00u}}, {9, {"Building", 4, 0x80FF0000u}}};

struct Bundle {
    QTemporaryDir dir;
    GeometryBundlePaths paths;
    std::string folder;

    Bundle()
    {
        folder = test::MakeTempDir(dir).toStdString();
        paths.lines = ex::SlotPath(folder, "site", kSlotPolylines);
        paths.polygons = ex::SlotPath(folder, "site", kSlotPolygons);
        paths.points = ex::SlotPath(folder, "site", kSlotPoints);
    }
    bool CreateAll()
    {
        return ex::CreateSlotShapefile(paths.lines, kSchema, kSlotPolylines)
               && ex::CreateSlotShapefile(paths.polygons, kSchema, kSlotPolygons)
               && ex::CreateSlotShapefile(paths.points, kSchema, kSlotPoints);
    }
    std::string Base(const std::string& path) const { return StripShpSuffix(path); }
};

PendingPoint Point(double x, double y, double z, int layer = 7, std::vector<QString> attributes = {})
{
    PendingPoint point;
    point.x = x;
    point.y = y;
    point.z = z;
    point.layerCode = layer;
    point.attributes = std::move(attributes);
    return point;
}

} // namespace

class PendingAppendTest : public QObject {
    Q_OBJECT

private slots:
    void writesEveryKindWithMeasuresAndColumns()
    {
        Bundle bundle;
        QVERIFY(bundle.CreateAll());
        PendingEdits edits;
        edits.points.push_back(Point(1, 2, 3, 7, {"a"}));
        PendingPolyline open;
        open.layerCode = 7;
        open.coords = {0, 0, 1, 3, 0, 1, 3, 4, 1};
        PendingPolyline closed = open;
        closed.closed = true;
        edits.polylines = {open, closed};
        PendingPolygon triangle;
        triangle.layerCode = 9;
        triangle.coords = {0, 0, 0, 4, 0, 0, 0, 3, 0};
        PendingPolygon ring = triangle;
        ring.coords.insert(ring.coords.end(), {0, 0, 0});
        ring.attributes = {"x", "y", "ignored beyond schema"};
        edits.polygons = {triangle, ring};
        PendingRectangle rectangle;
        rectangle.layerCode = 55; // not in the catalog
        rectangle.x1 = 2;
        rectangle.y1 = 3;
        rectangle.z = 5;
        edits.rectangles = {rectangle};

        const ShapeWriteResult result = ex::AppendPendingEdits(bundle.paths, edits, kLayers, kSchema);
        QVERIFY2(result.ok, result.error.c_str());
        QCOMPARE(result.pointCount, 1);
        QCOMPARE(result.polylineCount, 2);
        QCOMPARE(result.polygonCount, 2);
        QCOMPARE(result.rectangleCount, 1);
        QCOMPARE(result.duplicateCount, 0);
        QVERIFY(result.recreatedSlots.empty());

        const std::string points = bundle.Base(bundle.paths.points);
        QCOMPARE(ShpVertices(points, 0), (std::vector<double>{1, 2, 3}));
        QCOMPARE(DbfInteger(points, 0, "ID"), 1);
        QCOMPARE(DbfInteger(points, 0, "LAYER"), 7);
        QCOMPARE(DbfInteger(points, 0, "KIND"), 0);
        QCOMPARE(DbfString(points, 0, "LNAME"), std::string("Road edge"));
        QCOMPARE(DbfInteger(points, 0, "LTYPE"), 2);
        QCOMPARE(DbfString(points, 0, "LCOLOR"), std::string("#FF00FF00"));
        QCOMPARE(DbfString(points, 0, "ATRIBUT1"), std::string("a"));
        QCOMPARE(DbfString(points, 0, "ATRIBUT2"), std::string());
        QCOMPARE(edits.points[0].objectId, 1);
        QCOMPARE(edits.points[0].recordIndex, 0);

        const std::string lines = bundle.Base(bundle.paths.lines);
        QCOMPARE(ShpVertices(lines, 0).size(), std::size_t(9));
        QCOMPARE(DbfDouble(lines, 0, "LENGTH"), 7.0);
        QCOMPARE(ShpVertices(lines, 1), (std::vector<double>{0, 0, 1, 3, 0, 1, 3, 4, 1, 0, 0, 1}));
        QCOMPARE(DbfDouble(lines, 1, "LENGTH"), 12.0);
        QCOMPARE(DbfInteger(lines, 1, "ID"), 2);
        QCOMPARE(edits.polylines[1].recordIndex, 1);

        const std::string polygons = bundle.Base(bundle.paths.polygons);
        QCOMPARE(ShpVertices(polygons, 0).size(), std::size_t(12));
        QCOMPARE(ShpVertices(polygons, 1).size(), std::size_t(12));
        QCOMPARE(DbfDouble(polygons, 0, "AREA"), 6.0);
        QCOMPARE(DbfInteger(polygons, 0, "KIND"), 2);
        QCOMPARE(DbfString(polygons, 0, "LCOLOR"), std::string("#80FF0000"));
        QCOMPARE(DbfString(polygons, 1, "ATRIBUT2"), std::string("y"));
        QCOMPARE(test::DbfLayout(polygons).size(), std::size_t(9));
        QCOMPARE(ShpVertices(polygons, 2), // clockwise, as the format winds outer rings
                 (std::vector<double>{0, 0, 5, 0, 3, 5, 2, 3, 5, 2, 0, 5, 0, 0, 5}));
        QCOMPARE(DbfInteger(polygons, 2, "KIND"), 3);
        QCOMPARE(DbfDouble(polygons, 2, "AREA"), 6.0);
        QCOMPARE(DbfString(polygons, 2, "LNAME"), std::string());
        QCOMPARE(DbfInteger(polygons, 2, "LTYPE"), 0);
        QCOMPARE(DbfString(polygons, 2, "LCOLOR"), std::string("#FFCCCCCC"));
        QCOMPARE(edits.rectangles[0].objectId, 3);
    }

    void identicalRecordsAreSkippedAndNearCopiesWritten()
    {
        Bundle bundle;
        QVERIFY(bundle.CreateAll());
        PendingEdits first;
        first.points = {Point(10, 20, 30, 7, {"v"})};
        QVERIFY(ex::AppendPendingEdits(bundle.paths, first, kLayers, kSchema).ok);

        PendingEdits again;
        again.points = {Point(10, 20, 30, 7, {"v", ""})}; // a missing value equals an empty one
        const ShapeWriteResult skipped = ex::AppendPendingEdits(bundle.paths, again, kLayers, kSchema);
        QVERIFY(skipped.ok);
        QCOMPARE(skipped.duplicateCount, 1);
        QCOMPARE(skipped.pointCount, 0);
        QCOMPARE(again.points[0].recordIndex, -1);
        QCOMPARE(again.points[0].objectId, 0);

        PendingEdits near;
        near.points = {Point(10, 20, std::nextafter(30.0, 31.0), 7, {"v"}), Point(10, 20, 30, 7, {"w"}),
                       Point(10, 20, 30, 9, {"v"})};
        const ShapeWriteResult written = ex::AppendPendingEdits(bundle.paths, near, kLayers, kSchema);
        QVERIFY(written.ok);
        QCOMPARE(written.pointCount, 3);
        QCOMPARE(written.duplicateCount, 0);
        QCOMPARE(near.points[2].objectId, 4);
        QCOMPARE(test::ShpRecordCount(bundle.Base(bundle.paths.points)), 4);
    }

    // A retried save must find the records it wrote although the DBF gave
    // their texts back cut to the column width or without their blanks.
    void retriedSaveSkipsRecordsStoredCutOrTrimmed()
    {
        Bundle bundle;
        QVERIFY(bundle.CreateAll());
        const QString tooLong = QString(200, QChar(0x00FC)); // 400 bytes for a 254-byte column
        PendingEdits edits;
        edits.points = {Point(1, 1, 1, 7, {tooLong, "x"}), Point(2, 2, 2, 7, {"trailing  ", " leading"}),
                        Point(3, 3, 3, 7, {QString(254, 'a') + "b", "   "})};
        PendingPolyline line;
        line.layerCode = 9;
        line.coords = {0, 0, 0, 1, 1, 1};
        line.attributes = {tooLong};
        edits.polylines.push_back(line);
        ShapeWriteResult result = ex::AppendPendingEdits(bundle.paths, edits, kLayers, kSchema);
        QVERIFY2(result.ok, result.error.c_str());
        QCOMPARE(result.pointCount, 3);
        QCOMPARE(result.polylineCount, 1);
        const std::string points = bundle.Base(bundle.paths.points);
        QCOMPARE(DbfString(points, 0, "ATRIBUT1"), QString(127, QChar(0x00FC)).toStdString());

        result = ex::AppendPendingEdits(bundle.paths, edits, kLayers, kSchema);
        QVERIFY2(result.ok, result.error.c_str());
        QCOMPARE(result.duplicateCount, 4);
        QCOMPARE(result.pointCount, 0);
        QCOMPARE(result.polylineCount, 0);
        QCOMPARE(test::ShpRecordCount(points), 3);
        QCOMPARE(test::ShpRecordCount(bundle.Base(bundle.paths.lines)), 1);
        QCOMPARE(edits.points[2].objectId, 3); // identifiers kept, none handed out again
    }

    // Column names from project files written before the limit was counted
    // in bytes: a DBF column holds only their first 10 bytes.
    void nonAsciiColumnNamesKeepTheirValues()
    {
        const std::vector<QString> schema = {QString::fromUtf8("ÜBERPRÜFT"), QString::fromUtf8("ÎNĂLȚIME"),
                                             "ATRIBUT1"};
        Bundle bundle; // no slot yet: the append creates it
        PendingEdits edits;
        edits.points = {Point(1, 2, 3, 7, {"da", "2.5", "x"})};
        const ShapeWriteResult result = ex::AppendPendingEdits(bundle.paths, edits, kLayers, schema);
        QVERIFY2(result.ok, result.error.c_str());

        const QString dbfdump = test::FindProgram("dbfdump");
        QVERIFY2(!dbfdump.isEmpty(), "dbfdump (shapelib tools) is not installed");
        QString out;
        const auto multiline = QRegularExpression::MultilineOption;
        QVERIFY(test::RunProgram(dbfdump, {"-m", QString::fromStdString(bundle.Base(bundle.paths.points) + ".dbf")},
                                 &out));
        QVERIFY2(out.contains(QRegularExpression(QString::fromUtf8("^ÜBERPRÜF: da *$"), multiline)), qPrintable(out));
        QVERIFY2(out.contains(QRegularExpression(QString::fromUtf8("^ÎNĂLȚIM: 2\\.5 *$"), multiline)), qPrintable(out));
        QVERIFY2(out.contains(QRegularExpression("^ATRIBUT1: x *$", multiline)), qPrintable(out));

        LineGeometry read;
        QVERIFY(LoadShapefile(bundle.paths.points, read, nullptr, nullptr, schema));
        QCOMPARE(read.m_Polylines[0].m_Attributes, (std::vector<QString>{"da", "2.5", "x"}));
    }

    // Names that earlier writers cut to the same 10 bytes share one column:
    // the save fails rather than write one attribute over the other.
    void attributesSharingOneColumnFailTheSave()
    {
        Bundle bundle;
        const std::vector<QString> schema = {"ABCDEFGHIJ_OLD", "ABCDEFGHIJ_NEW"};
        std::vector<test::FixtureField> fields = test::SlotFrameworkFields();
        fields.push_back({"ABCDEFGHIJ", FTString, 254, 0});
        fields.push_back({"ABCDEFGHIJ", FTString, 254, 0});
        const std::string points = bundle.Base(bundle.paths.points);
        QVERIFY(test::WriteShapefile(points, SHPT_POINTZ, {}, fields, {}));
        PendingEdits edits;
        edits.points = {Point(1, 2, 3, 7, {"old", "new"})};
        const ShapeWriteResult result = ex::AppendPendingEdits(bundle.paths, edits, kLayers, schema);
        QVERIFY(!result.ok);
        QCOMPARE(result.error, "Bundle slot DBF has no column of its own for attribute \"ABCDEFGHIJ_NEW\": "
                                   + bundle.paths.points);
        QCOMPARE(test::ShpRecordCount(points), 0);

        // A slot is never created with two such columns.
        std::string error;
        QVERIFY(!ex::CreateSlotShapefile(bundle.paths.lines, schema, kSlotPolylines, &error));
        QCOMPARE(error, "Failed to add DBF fields to: " + bundle.Base(bundle.paths.lines) + ".dbf");
        QVERIFY(QDir(QString::fromStdString(bundle.folder)).entryList({"site_polylines.*"}).isEmpty());
    }

    void idColumnIsAddedAndIdentifiersNeverReused_data()
    {
        QTest::addColumn<int>("sidecar");
        QTest::addColumn<int>("expectedId");
        QTest::newRow("no sidecar") << 0 << 3;
        QTest::newRow("sidecar above rows") << 10 << 11;
        QTest::newRow("sidecar one below the highest identifier") << 2147483646 << 2147483647;
    }
    void idColumnIsAddedAndIdentifiersNeverReused()
    {
        QFETCH(int, sidecar);
        QFETCH(int, expectedId);
        Bundle bundle;
        const std::string base = bundle.Base(bundle.paths.points);
        QVERIFY(test::WriteShapefile(base, 11, {{11, {}, {0, 0, 0}}, {11, {}, {1, 1, 1}}},
                                     {{"LAYER", 1, 10, 0}, {"KIND", 1, 10, 0}, {"LNAME", 0, 80, 0},
                                      {"LTYPE", 1, 10, 0}, {"LCOLOR", 0, 9, 0}},
                                     {{"7", "0", "a", "1", "#FF000000"}, {"7", "0", "b", "1", "#FF000000"}}));
        if (sidecar)
            QVERIFY(ex::WriteIdSidecar(base, sidecar));
        PendingEdits edits;
        edits.points = {Point(5, 5, 5)};
        const ShapeWriteResult result = ex::AppendPendingEdits(bundle.paths, edits, kLayers, kSchema);
        QVERIFY2(result.ok, result.error.c_str());
        QCOMPARE(DbfInteger(base, 0, "ID"), 1);
        QCOMPARE(DbfInteger(base, 1, "ID"), 2);
        QCOMPARE(DbfInteger(base, 2, "ID"), expectedId);
        QCOMPARE(DbfString(base, 0, "LNAME"), std::string("a"));
        QCOMPARE(edits.points[0].objectId, expectedId);
    }

    void onlyNeededSlotsAreOpenedAndMissingOnesCreated()
    {
        Bundle bundle;
        PendingEdits edits;
        edits.points = {Point(1, 1, 1)};
        const ShapeWriteResult result = ex::AppendPendingEdits(bundle.paths, edits, kLayers, kSchema);
        QVERIFY2(result.ok, result.error.c_str());
        QCOMPARE(result.recreatedSlots, std::vector<std::string>{bundle.paths.points});
        QCOMPARE(test::ShpRecordCount(bundle.Base(bundle.paths.points)), 1);
        QVERIFY(!QFile::exists(QString::fromStdString(bundle.paths.lines)));
        QVERIFY(!QFile::exists(QString::fromStdString(bundle.paths.polygons)));

        GeometryBundlePaths onlyPoints;
        onlyPoints.points = bundle.paths.points;
        PendingEdits copy;
        copy.points = {Point(2, 2, 2)};
        QVERIFY(ex::AppendPendingEdits(onlyPoints, copy, kLayers, kSchema).ok);

        PendingEdits none;
        QVERIFY(ex::AppendPendingEdits({}, none, kLayers, kSchema).ok);
        PendingEdits polyline;
        polyline.polylines.push_back({});
        polyline.polylines[0].coords = {0, 0, 0, 1, 1, 1};
        const ShapeWriteResult empty = ex::AppendPendingEdits(onlyPoints, polyline, kLayers, kSchema);
        QVERIFY(!empty.ok);
        QCOMPARE(empty.error, std::string("Bundle slot path is empty."));
    }

    // Each refusal must leave every slot byte for byte as it was, including
    // slots that would have been opened successfully.
    void brokenSlotsAreReportedAndNothingIsWritten_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong shape type") << "type" << "Bundle slot has wrong shape type (expected 15, got 11): ";
        QTest::newRow("missing shx") << "shx" << "Failed to open bundle slot (its existing files were left untouched): ";
        QTest::newRow("missing dbf") << "dbf" << "Failed to open DBF for bundle slot: ";
        QTest::newRow("row count") << "rows" << "Bundle slot DBF has 2 rows for 1 shapes: ";
        QTest::newRow("no framework") << "framework" << "Bundle slot DBF is missing one or more framework fields";
        QTest::newRow("corrupt record") << "corrupt" << "Corrupt record 0 in: ";
        QTest::newRow("identifiers used up") << "maxid" << "No record can be added to ";
    }
    void brokenSlotsAreReportedAndNothingIsWritten()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        Bundle bundle;
        QVERIFY(bundle.CreateAll());
        PendingEdits seed;
        seed.polygons.push_back({});
        seed.polygons[0].coords = {0, 0, 0, 1, 0, 0, 1, 1, 0};
        QVERIFY(ex::AppendPendingEdits(bundle.paths, seed, kLayers, kSchema).ok);

        const std::string polygons = bundle.Base(bundle.paths.polygons);
        if (damage == "type") {
            QVERIFY(QFile::remove(QString::fromStdString(polygons + ".shp")));
            QFile::remove(QString::fromStdString(polygons + ".shx"));
            QFile::remove(QString::fromStdString(polygons + ".dbf"));
            QVERIFY(test::WriteShapefile(polygons, 11, {}, {{"LAYER", 1, 10, 0}}, {}));
        } else if (damage == "shx" || damage == "dbf") {
            QVERIFY(QFile::remove(QString::fromStdString(polygons + "." + damage.toStdString())));
        } else if (damage == "rows") {
            QVERIFY(test::WriteShapefile(polygons + "_tmp", 15, {}, {{"LAYER", 1, 10, 0}}, {{"1"}, {"2"}}));
            QVERIFY(QFile::remove(QString::fromStdString(polygons + ".dbf")));
            QVERIFY(QFile::rename(QString::fromStdString(polygons + "_tmp.dbf"),
                                  QString::fromStdString(polygons + ".dbf")));
        } else if (damage == "framework") {
            QVERIFY(test::WriteShapefile(polygons + "_tmp", 15, {}, {{"LAYER", 1, 10, 0}}, {{"1"}}));
            QVERIFY(QFile::remove(QString::fromStdString(polygons + ".dbf")));
            QVERIFY(QFile::rename(QString::fromStdString(polygons + "_tmp.dbf"),
                                  QString::fromStdString(polygons + ".dbf")));
        } else if (damage == "maxid") {
            QVERIFY(ex::WriteIdSidecar(polygons, 2147483647));
        } else if (damage == "corrupt") {
            QByteArray shp = ReadAll(polygons + ".shp");
            shp.truncate(shp.size() - 40);
            QVERIFY(test::WriteAll(QString::fromStdString(polygons + ".shp"), shp));
        }
        QMap<QString, QByteArray> before;
        for (const QString& name : QDir(QString::fromStdString(bundle.folder)).entryList(QDir::Files))
            before[name] = ReadAll(QString::fromStdString(bundle.folder) + "/" + name);

        PendingEdits edits;
        edits.points = {Point(1, 1, 1)};
        edits.polylines.push_back({});
        edits.polylines[0].coords = {0, 0, 0, 5, 5, 5};
        edits.rectangles.push_back({});
        const ShapeWriteResult result = ex::AppendPendingEdits(bundle.paths, edits, kLayers, kSchema);
        QVERIFY(!result.ok);
        QVERIFY2(QString::fromStdString(result.error).startsWith(message), result.error.c_str());
        QVERIFY2(QString::fromStdString(result.error).contains("site_polygons"), result.error.c_str());
        QMap<QString, QByteArray> after;
        for (const QString& name : QDir(QString::fromStdString(bundle.folder)).entryList(QDir::Files))
            after[name] = ReadAll(QString::fromStdString(bundle.folder) + "/" + name);
        QCOMPARE(after.keys(), before.keys());
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QVERIFY2(after[it.key()] == it.value(), qPrintable(it.key()));
        QCOMPARE(edits.points[0].recordIndex, -1);
    }

    void measuresArePlanar()
    {
        QCOMPARE(ex::PlanarLength({0, 3, 3}, {0, 0, 4}), 7.0);
        QCOMPARE(ex::PlanarLength({1}, {1}), 0.0);
        QCOMPARE(ex::PlanarArea({0, 2, 2, 0, 0}, {0, 0, 3, 3, 0}), 6.0);
        QCOMPARE(ex::PlanarArea({0, 0, 2, 2}, {0, 3, 3, 0}), 6.0); // clockwise, unclosed
        QCOMPARE(ex::PlanarArea({0, 1}, {0, 1}), 0.0);
    }
};

KORVANE_TEST(PendingAppendTest)
#include "PendingAppendTest.moc"
