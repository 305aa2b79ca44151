/*
 * Tests the shapefile exports of edited geometry: the single export that writes every record as a
 * 3D line into one file, the split export that writes points, polylines and polygons into separate
 * files, and the helpers for paths and layer codes. Most cases build a Project, whose constructor
 * saves one record of each kind through AppendPendingEdits. They then export it together with
 * SomePending() and read the results back with the DBF and SHP oracles, the project's own reader
 * and GDAL's ogrinfo. Other cases write foreign or damaged source shapefiles directly, to check
 * routing by KIND and the error reported for each failure.
 */
#include "Oracles.h"
#include "ShapefileFixtures.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "vectorstore/ShapefileExport.h"
#include "vectorstore/ShapefileReader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <shapefil.h>

using namespace korvane;
namespace ex = korvane::EditedGeometryShapeExporter;
using test::DbfDouble;
using test::DbfInteger;
using test::DbfString;

namespace {

// The only user attribute column; it appears as NOTE:C:254 after the six framework columns.
const std::vector<QString> kSchema = {"NOTE"};
// Maps each layer code to a name, a type and an ARGB colour. Codes missing from this table are
// exported with an empty name, type 0 and colour #FFCCCCCC.
const LayerDbfInfoMap kLayers = {{7, {"Road", 2, 0xFF00FF00u}}, {9, {"House", 4, 0xFF0000FFu}},
                                 {3, {"Tree", 1, 0xFF112233u}}};
// Export flags, in the order points, polylines, polygons.
const bool kAll[3] = {true, true, true};

struct Project {
    QTemporaryDir dir;
    std::string folder;
    GeometryBundlePaths paths;

    // A bundle holding one record of every kind, the way a save writes it.
    Project()
    {
        // The bundle lives in the temporary directory, which QTemporaryDir removes when the
        // Project is destroyed.
        folder = test::MakeTempDir(dir).toStdString();
        paths.points = ex::SlotPath(folder, "site", kSlotPoints);
        paths.lines = ex::SlotPath(folder, "site", kSlotPolylines);
        paths.polygons = ex::SlotPath(folder, "site", kSlotPolygons);
        PendingEdits edits;
        // A layer 3 point with NOTE "tree" at (1,2,3).
        edits.points.push_back({3, {"tree"}, 0, -1, 1, 2, 3});
        PendingPolyline line;
        line.layerCode = 7;
        // A 3-4-5 line from (0,0) to (3,4), so its LENGTH is 5.
        line.coords = {0, 0, 0, 3, 4, 0};
        line.attributes = {"kerb"};
        edits.polylines.push_back(line);
        PendingPolygon polygon;
        polygon.layerCode = 9;
        // An open triangle (0,0),(2,0),(2,2) on layer 9.
        polygon.coords = {0, 0, 1, 2, 0, 1, 2, 2, 1};
        edits.polygons.push_back(polygon);
        PendingRectangle rectangle;
        rectangle.layerCode = 9;
        // x0 and y0 keep their defaults. The rectangle is stored in the polygons slot beside the
        // triangle.
        rectangle.x1 = 1;
        rectangle.y1 = 1;
        edits.rectangles.push_back(rectangle);
        const ShapeWriteResult written = ex::AppendPendingEdits(paths, edits, kLayers, kSchema);
        // qFatal aborts the whole run, since every case that builds a Project depends on this
        // save.
        if (!written.ok)
            qFatal("fixture append failed: %s", written.error.c_str());
    }
    // The single export numbers records in this source order, so points come first.
    std::vector<std::string> Sources() const { return {paths.points, paths.lines, paths.polygons}; }
    std::string Out(const char* name) const { return folder + "/out/" + name; }
};

PendingEdits SomePending()
{
    PendingEdits pending;
    // The second value has no schema column and must be dropped.
    pending.points.push_back({3, {"p", "beyond schema"}, 0, -1, 5, 5, 5});
    PendingPolyline closed;
    closed.layerCode = 7;
    closed.closed = true;
    // Three vertices (0,0),(3,0),(3,4) at z 2. Once closed, the ring measures 3 + 4 + 5 = 12.
    closed.coords = {0, 0, 2, 3, 0, 2, 3, 4, 2};
    closed.attributes = {"ring", "beyond schema"};
    pending.polylines.push_back(closed);
    pending.polylines.push_back({}); // no vertices: skipped
    PendingPolygon polygon;
    polygon.layerCode = 55; // not in the catalog
    // A triangle (0,0),(4,0),(0,4) with area 8 whose first vertex is already repeated at the end.
    polygon.coords = {0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 0};
    pending.polygons.push_back(polygon);
    return pending;
}

} // namespace

class ShapefileExportTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(QDir::temp().exists()); }

    void everySlotKindRoundTripsThroughReaderAndSingleExport()
    {
        Project project;
        QVERIFY(QDir().mkpath(QString::fromStdString(project.folder + "/out")));
        // The reader sees what the append wrote.
        LineGeometry slot;
        std::string error;
        // The polygons slot holds the triangle and the rectangle. The rectangle reads back closed,
        // with 4 corners plus the repeated first.
        QVERIFY2(LoadShapefile(project.paths.polygons, slot, &error, nullptr, kSchema), error.c_str());
        QCOMPARE(slot.m_Polylines.size(), std::size_t(2));
        QVERIFY(slot.m_Polylines[1].m_Closed);
        QCOMPARE(slot.m_Polylines[1].VertexCount(), std::size_t(5));
        QCOMPARE(slot.m_Styles[0].m_LayerName, std::string("House"));
        QCOMPARE(slot.m_Styles[0].m_Color, 0xFF0000FFu);
        QVERIFY(LoadShapefile(project.paths.points, slot, &error, nullptr, kSchema));
        QCOMPARE(slot.m_Polylines[0].m_Coords, (std::vector<double>{1, 2, 3, 1, 2, 3}));
        QCOMPARE(slot.m_Polylines[0].m_Attributes, std::vector<QString>{"tree"});

        PendingEdits pending = SomePending();
        const ShapeWriteResult result = ex::ExportToShapefile(project.Sources(), project.Out("all.SHP"), pending,
                                                              kLayers, kSchema, {}, kAll);
        QVERIFY2(result.ok, result.error.c_str());
        // These counts cover pending records only: one each, with the vertexless polyline skipped
        // and no pending rectangle.
        QCOMPARE(result.pointCount, 1);
        QCOMPARE(result.polylineCount, 1);
        QCOMPARE(result.polygonCount, 1);
        QCOMPARE(result.rectangleCount, 0);
        // The extension is lowercased, so all.SHP comes back as all.shp.
        QCOMPARE(result.outputPath, project.Out("all.shp"));
        // New ids continue after the 4 saved records, from 5 to 7. The skipped polyline keeps id
        // 0, and the point's recordIndex stays -1.
        QCOMPARE(pending.points[0].objectId, 5);
        QCOMPARE(pending.polylines[0].objectId, 6);
        QCOMPARE(pending.polylines[1].objectId, 0);
        QCOMPARE(pending.polygons[0].objectId, 7);
        QCOMPARE(pending.points[0].recordIndex, -1);

        const std::string out = project.Out("all");
        // The single export stores every kind as SHPT_ARCZ lines.
        QCOMPARE(ex::ReadShapeType(result.outputPath), int(SHPT_ARCZ));
        QCOMPARE(test::ReadAll(out + ".cpg"), QByteArray("UTF-8"));
        // Six framework columns precede the schema's NOTE; LCOLOR is 9 wide, the length of a value
        // such as #FFCCCCCC.
        QCOMPARE(test::DbfLayout(out),
                 (std::vector<std::string>{"ID:N:10:0", "LAYER:N:10:0", "KIND:N:10:0", "LNAME:C:80:0",
                                           "LTYPE:N:10:0", "LCOLOR:C:9:0", "NOTE:C:254:0"}));
        QCOMPARE(test::ShpRecordCount(out), 7);
        // The saved point, line, polygon and rectangle come first with KIND 0 to 3, then the
        // pending point, ring and polygon. IDs run from 1 to 7.
        const int kinds[] = {0, 1, 2, 3, 0, 1, 2};
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(DbfInteger(out, i, "ID"), i + 1);
            QCOMPARE(DbfInteger(out, i, "KIND"), kinds[i]);
        }
        // A stored point is a line of its vertex twice, like a pending one.
        QCOMPARE(test::ShpVertices(out, 0), (std::vector<double>{1, 2, 3, 1, 2, 3}));
        QCOMPARE(test::ShpVertices(out, 4), (std::vector<double>{5, 5, 5, 5, 5, 5}));
        // The open ring gets its first vertex appended, giving 3 + 1 vertices and 12 values.
        QCOMPARE(test::ShpVertices(out, 5).size(), std::size_t(12));
        QCOMPARE(test::ShpVertices(out, 6).size(), std::size_t(12)); // already closed: not closed twice
        QCOMPARE(DbfString(out, 0, "NOTE"), std::string("tree"));
        QCOMPARE(DbfString(out, 4, "NOTE"), std::string("p"));
        // Layer 55 is not in kLayers, so the default name, type and colour apply.
        QCOMPARE(DbfString(out, 6, "LNAME"), std::string());
        QCOMPARE(DbfInteger(out, 6, "LTYPE"), 0);
        QCOMPARE(DbfString(out, 6, "LCOLOR"), std::string("#FFCCCCCC"));

        LineGeometry exported;
        QVERIFY2(LoadShapefile(result.outputPath, exported, &error, nullptr, kSchema), error.c_str());
        QCOMPARE(exported.m_Polylines.size(), std::size_t(7));
        QVERIFY(exported.m_Polylines[3].m_Closed); // a rectangle in a polyline file is closed by its KIND
        QVERIFY(!exported.m_Polylines[1].m_Closed);

        // GDAL reads the file back as an independent check; scripts/install-deps.sh installs it.
        const QString ogrinfo = QStandardPaths::findExecutable("ogrinfo");
        QVERIFY2(!ogrinfo.isEmpty(), "ogrinfo (Debian package gdal-bin) is not on the PATH");
        QProcess process;
        process.start(ogrinfo, {"-ro", "-so", "-al", QString::fromStdString(result.outputPath)});
        QVERIFY(process.waitForFinished(60000));
        const QString summary = QString::fromUtf8(process.readAllStandardOutput());
        // GDAL must see all 7 features, and they must be 3D line strings.
        QVERIFY2(summary.contains("Feature Count: 7"), qPrintable(summary));
        QVERIFY2(summary.contains("3D Line String"), qPrintable(summary));
    }

    // A line needs two vertices: GDAL must see saved and pending points alike.
    void singleExportWritesEveryPointAsTwoVertices()
    {
        Project project;
        QVERIFY(QDir().mkpath(QString::fromStdString(project.folder + "/out")));
        PendingEdits pending = SomePending();
        // Points only: the saved point and the pending point.
        const bool pointsOnly[3] = {true, false, false};
        const ShapeWriteResult result = ex::ExportToShapefile(project.Sources(), project.Out("points.shp"), pending,
                                                              kLayers, kSchema, {}, pointsOnly);
        QVERIFY2(result.ok, result.error.c_str());
        const QString ogrinfo = test::FindProgram("ogrinfo");
        QVERIFY2(!ogrinfo.isEmpty(), "ogrinfo (GDAL) is not installed");
        QString out;
        QVERIFY(test::RunProgram(ogrinfo, {"-ro", "-al", "-q", QString::fromStdString(result.outputPath)}, &out));
        QVERIFY2(out.contains("LINESTRING Z (1 2 3,1 2 3)"), qPrintable(out)); // saved
        QVERIFY2(out.contains("LINESTRING Z (5 5 5,5 5 5)"), qPrintable(out)); // pending
        // Exactly two features, so no record of another kind slips into a points-only export.
        QCOMPARE(out.count("LINESTRING"), 2);
    }

    void splitExportWritesOneFilePerKind()
    {
        Project project;
        QVERIFY(QDir().mkpath(QString::fromStdString(project.folder + "/out")));
        PendingEdits pending = SomePending();
        const SplitShapefileExportResult result = ex::ExportSplitShapefiles(
            project.Sources(), project.Out("road.Shp"), pending, kLayers, kSchema, {}, kAll);
        QVERIFY2(result.ok, result.error.c_str());
        // Unlike the single export, these counts include saved records. The 3 polygons are the
        // saved triangle and rectangle plus the pending triangle.
        QCOMPARE(result.pointCount, 2);
        QCOMPARE(result.polylineCount, 2);
        QCOMPARE(result.polygonCount, 3);
        QCOMPARE(result.clampedCount, 0);
        // road.Shp loses its extension whatever its case, and each kind gets its own suffix.
        QCOMPARE(result.pointsPath, project.Out("road_points.shp"));
        QCOMPARE(result.polylinesPath, project.Out("road_polylines.shp"));
        QCOMPARE(result.polygonsPath, project.Out("road_polygons.shp"));

        const std::string points = project.Out("road_points");
        const std::string lines = project.Out("road_polylines");
        const std::string polygons = project.Out("road_polygons");
        QCOMPARE(ex::ReadShapeType(result.pointsPath), int(SHPT_POINTZ));
        // Record 1, after the saved point, is the pending point, written once as a POINTZ vertex
        // rather than twice.
        QCOMPARE(test::ShpVertices(points, 1), (std::vector<double>{5, 5, 5}));
        // IDs restart at 1 in each file, so the pending point and the pending ring each get id 2.
        QCOMPARE(DbfInteger(points, 1, "ID"), 2);
        QCOMPARE(pending.points[0].objectId, 2);
        QCOMPARE(DbfDouble(lines, 0, "LENGTH"), 5.0);
        QCOMPARE(DbfDouble(lines, 1, "LENGTH"), 12.0);
        QCOMPARE(DbfString(lines, 1, "NOTE"), std::string("ring"));
        QCOMPARE(pending.polylines[0].objectId, 2);
        // The saved rectangle keeps KIND 3 in the polygons file. The pending triangle's AREA is 4
        // * 4 / 2 = 8.
        QCOMPARE(DbfInteger(polygons, 1, "KIND"), 3);
        QCOMPARE(DbfDouble(polygons, 2, "AREA"), 8.0);
        QCOMPARE(DbfString(polygons, 2, "LCOLOR"), std::string("#FFCCCCCC"));
        // The polygons file ends with AREA, a numeric field with 6 decimals.
        QCOMPARE(test::DbfLayout(polygons).back(), std::string("AREA:N:20:6"));
        for (const std::string& base : {points, lines, polygons})
            QCOMPARE(test::ReadAll(base + ".cpg"), QByteArray("UTF-8"));

        // Every split file reads back through the reader.
        LineGeometry geometry;
        QVERIFY(LoadShapefile(result.polygonsPath, geometry, nullptr, nullptr, kSchema));
        QCOMPARE(geometry.m_Polylines.size(), std::size_t(3));
    }

    // A value beyond the schema has no column; in the polylines file the
    // next column is LENGTH, which must keep the measured length.
    void splitExportDropsValuesBeyondTheSchema()
    {
        QTemporaryDir dir;
        const std::string target = test::MakeTempDir(dir).toStdString() + "/x";
        PendingEdits pending;
        PendingPolyline line;
        line.layerCode = 7;
        line.coords = {0, 0, 0, 3, 4, 0};
        // The second value is numeric. Written one column too far, it would land in LENGTH as
        // 999999 instead of 5.
        line.attributes = {"a", "999999", "more"};
        pending.polylines.push_back(line);
        const SplitShapefileExportResult result =
            ex::ExportSplitShapefiles({}, target, pending, kLayers, kSchema, {}, kAll);
        QVERIFY2(result.ok, result.error.c_str());
        QCOMPARE(DbfString(target + "_polylines", 0, "NOTE"), std::string("a"));
        QCOMPARE(DbfDouble(target + "_polylines", 0, "LENGTH"), 5.0);
    }

    void nothingToExport()
    {
        QTemporaryDir dir;
        const std::string folder = test::MakeTempDir(dir).toStdString();
        PendingEdits pending;
        // A default point, with the points export disabled, so nothing qualifies.
        pending.points.push_back({});
        const bool none[3] = {false, true, true};
        // An empty source path is accepted and contributes nothing.
        const ShapeWriteResult single = ex::ExportToShapefile({""}, folder + "/e", pending, kLayers, kSchema, {}, none);
        QVERIFY(single.ok);
        // The single export still writes an empty file, with all 7 columns and a .cpg.
        QCOMPARE(test::ShpRecordCount(folder + "/e"), 0);
        QCOMPARE(test::DbfLayout(folder + "/e").size(), std::size_t(7));
        QVERIFY(QFile::exists(QString::fromStdString(folder + "/e.cpg")));

        const SplitShapefileExportResult split =
            ex::ExportSplitShapefiles({}, folder + "/s", pending, kLayers, kSchema, {}, none);
        QVERIFY(split.ok);
        QCOMPARE(split.pointCount + split.polylineCount + split.polygonCount, 0);
        QVERIFY(split.pointsPath.empty() && split.polylinesPath.empty() && split.polygonsPath.empty());
        QCOMPARE(QDir(QString::fromStdString(folder)).entryList({"s*"}, QDir::Files), QStringList());
    }

    // Foreign sources: KIND chooses the file, the split keeps the source's own
    // layer columns, deleted and excluded records vanish, missing ID is fine.
    void sourceRecordsFollowTheirKindColumn()
    {
        QTemporaryDir dir;
        const std::string folder = test::MakeTempDir(dir).toStdString();
        const std::string source = folder + "/foreign";
        const std::vector<test::FixtureField> fields = {
            {"LAYER", FTInteger, 10, 0}, {"KIND", FTInteger, 10, 0}, {"LNAME", FTString, 100, 0},
            {"LTYPE", FTInteger, 10, 0}, {"LCOLOR", FTString, 9, 0}, {"OTHER", FTString, 10, 0}};
        // The source records are a line tagged KIND 0, one with KIND 5, a deleted null record, a
        // KIND 3 record, and a layer 13 record for the exclusion set. The source has no ID column,
        // a 100-wide LNAME and an extra OTHER column.
        QVERIFY(test::WriteShapefile(source, SHPT_ARCZ,
                                     {{SHPT_ARCZ, {0}, {1, 1, 1, 2, 2, 2}},
                                      {SHPT_ARCZ, {0}, {0, 0, 0, 1, 0, 0}},
                                      {SHPT_NULL, {}, {}},
                                      {SHPT_ARCZ, {0}, {0, 0, 0, 0, 1, 0}},
                                      {SHPT_ARCZ, {0}, {0, 0, 0, 0, 9, 0}}},
                                     fields,
                                     {{"77", "0", std::string(100, 'n'), "1", "#FF010203", "x"},
                                      {"77", "5", "Fence", "2", "#FF040506", "x"},
                                      {"77", "2", "Gone", "4", "#FF000000", "x"},
                                      {"77", "3", "Lot", "4", "#FF070809", "x"},
                                      {"13", "1", "Excluded", "2", "#FF000000", "x"}}));
        PendingEdits pending;
        // The 100-character LNAME is cut to the output width of 80 and must log this warning;
        // QTest fails the case if the message never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("column 'LNAME' \\(width 80\\)"));
        const SplitShapefileExportResult split = ex::ExportSplitShapefiles(
            {source + ".shp"}, folder + "/s", pending, kLayers, kSchema, {13}, kAll);
        QVERIFY2(split.ok, split.error.c_str());
        QCOMPARE(split.pointCount, 1);
        QCOMPARE(split.polylineCount, 1);
        QCOMPARE(split.polygonCount, 1);
        QCOMPARE(split.clampedCount, 1);
        // A line tagged KIND 0 becomes a point at its first vertex.
        QCOMPARE(test::ShpVertices(folder + "/s_points", 0), (std::vector<double>{1, 1, 1}));
        QCOMPARE(DbfString(folder + "/s_points", 0, "LNAME"), std::string(80, 'n'));
        QCOMPARE(DbfString(folder + "/s_polylines", 0, "LNAME"), std::string("Fence"));
        // KIND 5 lands in the polylines file and keeps its value.
        QCOMPARE(DbfInteger(folder + "/s_polylines", 0, "KIND"), 5);
        QCOMPARE(DbfString(folder + "/s_polygons", 0, "LCOLOR"), std::string("#FF070809"));
        QCOMPARE(DbfString(folder + "/s_polygons", 0, "NOTE"), std::string());
        // The missing ID column is filled by numbering from 1, and OTHER is not carried into the
        // output.
        QCOMPARE(DbfInteger(folder + "/s_polygons", 0, "ID"), 1);
        QCOMPARE(DbfString(folder + "/s_polygons", 0, "OTHER"), std::string("<no field>"));

        const bool polygonsOnly[3] = {false, false, true};
        const ShapeWriteResult single = ex::ExportToShapefile({source + ".shp"}, folder + "/one", pending, kLayers,
                                                              kSchema, {}, polygonsOnly);
        QVERIFY(single.ok);
        QCOMPARE(test::ShpRecordCount(folder + "/one"), 1);
        QCOMPARE(DbfString(folder + "/one", 0, "LNAME"), std::string()); // layer 77 is not in the table
        QCOMPARE(DbfInteger(folder + "/one", 0, "KIND"), 3);
        // Layer 13 appears because no exclusion set is passed here. The missing file adds nothing
        // and causes no failure.
        QCOMPARE(ex::CollectLayerCodes({source + ".shp", folder + "/missing.shp"}, pending),
                 (std::unordered_set<int>{77, 13}));
    }

    void sourceRefusals_data()
    {
        QTest::addColumn<bool>("split");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        // Each row names a damage applied to the source and the exact error expected, where %1 is
        // the source path without extension. The single and split exports word the missing-field
        // error differently.
        QTest::newRow("single, no LCOLOR") << false << "nocolor" << "Source DBF is missing framework fields: %1.shp";
        QTest::newRow("split, no LCOLOR") << true << "nocolor"
                                          << "Source DBF is missing one or more framework fields (LAYER, KIND, "
                                             "LNAME, LTYPE, LCOLOR): %1.shp";
        QTest::newRow("single, no source") << false << "missing" << "Failed to open source shapefile: %1.shp";
        QTest::newRow("split, no DBF") << true << "nodbf" << "Failed to open source DBF: %1.dbf";
        QTest::newRow("split, corrupt") << true << "corrupt" << "Corrupt record 1 in: %1.shp";
    }
    void sourceRefusals()
    {
        QFETCH(bool, split);
        QFETCH(QString, damage);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const std::string folder = test::MakeTempDir(dir).toStdString();
        const std::string source = folder + "/src";
        std::vector<test::FixtureField> fields = {{"LAYER", FTInteger, 10, 0}, {"KIND", FTInteger, 10, 0},
                                                  {"LNAME", FTString, 10, 0},  {"LTYPE", FTInteger, 10, 0},
                                                  {"LCOLOR", FTString, 9, 0}};
        // Dropping the last field removes LCOLOR.
        if (damage == "nocolor")
            fields.pop_back();
        if (damage != "missing")
            QVERIFY(test::WriteShapefile(source, SHPT_ARCZ,
                                         {{SHPT_ARCZ, {0}, {0, 0, 0, 1, 1, 1}}, {SHPT_ARCZ, {0}, {0, 0, 0, 2, 2, 2}}},
                                         fields, {{"1"}, {"1"}}));
        if (damage == "nodbf")
            QVERIFY(QFile::remove(QString::fromStdString(source + ".dbf")));
        if (damage == "corrupt") {
            QByteArray shp = test::ReadAll(source + ".shp");
            // Cutting 8 bytes off the end truncates the second record, index 1.
            shp.chop(8);
            QVERIFY(test::WriteAll(QString::fromStdString(source + ".shp"), shp));
        }
        // A refused export must leave the source .shp byte for byte as it was.
        const QByteArray before = test::ReadAll(source + ".shp");
        PendingEdits pending;
        std::string error;
        if (split) {
            const auto result = ex::ExportSplitShapefiles({source + ".shp"}, folder + "/o", pending, {}, {}, {}, kAll);
            QVERIFY(!result.ok);
            // On failure, the split reports no output paths.
            QVERIFY(result.pointsPath.empty());
            error = result.error;
        } else {
            const auto result = ex::ExportToShapefile({source + ".shp"}, folder + "/o", pending, {}, {}, {}, kAll);
            QVERIFY(!result.ok);
            error = result.error;
        }
        QCOMPARE(QString::fromStdString(error), message.arg(QString::fromStdString(source)));
        QCOMPARE(test::ReadAll(source + ".shp"), before);
    }

    void splitPathsDropShpOfAnyCase()
    {
        // .SHP is removed whatever its case, and each enabled kind gets _points, _polylines or
        // _polygons with a lowercase .shp.
        QCOMPARE(ex::SplitExportPaths("C:/out/roads.SHP", kAll),
                 (std::vector<std::string>{"C:/out/roads_points.shp", "C:/out/roads_polylines.shp",
                                           "C:/out/roads_polygons.shp"}));
        const bool polygons[3] = {false, false, true};
        QCOMPARE(ex::SplitExportPaths("C:/out/roads.SHP", polygons),
                 std::vector<std::string>{"C:/out/roads_polygons.shp"});
        const bool none[3] = {false, false, false};
        // With no kind enabled there are no paths, even for a base name without an extension.
        QVERIFY(ex::SplitExportPaths("roads", none).empty());
    }

    void existingCodePageIsKept()
    {
        QTemporaryDir dir;
        const std::string base = test::MakeTempDir(dir).toStdString() + "/o";
        // A code page file already present is left as it is rather than overwritten with UTF-8.
        QVERIFY(test::WriteAll(QString::fromStdString(base + ".cpg"), "1252"));
        PendingEdits pending;
        QVERIFY(ex::ExportToShapefile({}, base, pending, {}, {}, {}, kAll).ok);
        QCOMPARE(test::ReadAll(base + ".cpg"), QByteArray("1252"));
    }

    void layerCodesOfPendingRecords()
    {
        PendingEdits pending;
        pending.points.push_back({1, {}, 0, -1, 0, 0, 0});
        // This polyline has no vertices, so its layer 2 is left out.
        pending.polylines.push_back({});
        pending.polylines[0].layerCode = 2;
        pending.polygons.push_back({});
        pending.polygons[0].layerCode = 3;
        // A single vertex is enough for the polygon's layer 3 to count.
        pending.polygons[0].coords = {1, 1, 1};
        pending.rectangles.push_back({});
        // The rectangle counts with its default corners, so layer 4 is included.
        pending.rectangles[0].layerCode = 4;
        QCOMPARE(ex::CollectLayerCodes({}, pending), (std::unordered_set<int>{1, 3, 4}));
    }
};

KORVANE_TEST(ShapefileExportTest)
#include "ShapefileExportTest.moc"
