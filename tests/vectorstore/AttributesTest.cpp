#include "ShapefileFixtures.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "vectorstore/AttributeRewrite.h"
#include "vectorstore/AttributeSchema.h"
#include "vectorstore/PendingAppend.h"

#include <QRegularExpression>
#include <QTest>

#include <shapefil.h>

using namespace korvane;
namespace ex = korvane::EditedGeometryShapeExporter;

class AttributesTest : public QObject {
    Q_OBJECT

private slots:
    void rewriteChangesOnlyTheLayerColumns()
    {
        QTemporaryDir dir;
        const std::string path = ex::SlotPath(test::MakeTempDir(dir).toStdString(), "site", kSlotPolygons);
        GeometryBundlePaths paths;
        paths.polygons = path;
        PendingEdits edits;
        PendingRectangle rectangle;
        rectangle.layerCode = 1;
        rectangle.x1 = rectangle.y1 = 2;
        rectangle.attributes = {"keep"};
        edits.rectangles = {rectangle, rectangle};
        edits.rectangles[1].x1 = 3;
        QVERIFY(ex::AppendPendingEdits(paths, edits, {{1, {"Old", 4, 0xFF000000u}}}, {"NOTE"}).ok);
        const std::string base = StripShpSuffix(path);
        const QByteArray shp = test::ReadAll(base + ".shp");

        std::string error;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("value too long for DBF column 'LNAME' \\(width 80\\)"));
        QVERIFY2(ex::RewriteRecordAttributes(path, 1, 42, std::string(100, 'n'), 0x80FF0000u, &error), error.c_str());
        QCOMPARE(test::DbfInteger(base, 1, "LAYER"), 42);
        QCOMPARE(test::DbfString(base, 1, "LNAME"), std::string(80, 'n'));
        QCOMPARE(test::DbfString(base, 1, "LCOLOR"), std::string("#80FF0000"));
        QCOMPARE(test::DbfInteger(base, 1, "KIND"), 3);
        QCOMPARE(test::DbfInteger(base, 1, "LTYPE"), 4);
        QCOMPARE(test::DbfInteger(base, 1, "ID"), 2);
        QCOMPARE(test::DbfDouble(base, 1, "AREA"), 6.0);
        QCOMPARE(test::DbfString(base, 1, "NOTE"), std::string("keep"));
        QCOMPARE(test::DbfInteger(base, 0, "LAYER"), 1);
        QCOMPARE(test::ReadAll(base + ".shp"), shp);
    }

    void rewriteRefusals_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty path") << "" << 0 << "Shapefile path is empty.";
        QTest::newRow("negative index") << "missing.shp" << -1 << "Record index is negative.";
        QTest::newRow("index equals count") << "a.shp" << 1 << "Record index out of range.";
        QTest::newRow("no dbf") << "missing.SHP" << 0 << "Could not open DBF for writing: %1/missing.dbf";
    }
    void rewriteRefusals()
    {
        QFETCH(QString, path);
        QFETCH(int, index);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString folder = test::MakeTempDir(dir);
        QVERIFY(test::WriteShapefile((folder + "/a").toStdString(), SHPT_POINTZ, {{SHPT_POINTZ, {}, {0, 0, 0}}},
                                     {{"LAYER", FTInteger, 10, 0}, {"LCOLOR", FTString, 9, 0}}, {{"1", "#00000000"}}));
        const std::string full = path.isEmpty() ? std::string() : (folder + "/" + path).toStdString();
        std::string error;
        QVERIFY(!ex::RewriteRecordAttributes(full, index, 5, "x", 0, &error));
        QCOMPARE(QString::fromStdString(error), message.contains("%1") ? message.arg(folder) : message);
    }

    void rewriteWithoutLayerNameColumn()
    {
        QTemporaryDir dir;
        const std::string base = test::MakeTempDir(dir).toStdString() + "/a";
        QVERIFY(test::WriteShapefile(base, SHPT_POINTZ, {{SHPT_POINTZ, {}, {0, 0, 0}}},
                                     {{"layer", FTInteger, 10, 0}, {"LCOLOR", FTString, 9, 0}}, {{"1", "#00000000"}}));
        QVERIFY(ex::RewriteRecordAttributes(base + ".shp", 0, 5, "x", 0xFF00FF00u));
        QCOMPARE(test::DbfInteger(base, 0, "LAYER"), 5);
        QCOMPARE(test::DbfString(base, 0, "LCOLOR"), std::string("#FF00FF00"));
    }

    void schemaNames()
    {
        QCOMPARE(DefaultAttributeSchema(), (std::vector<QString>{"ATRIBUT1", "ATRIBUT2", "ATRIBUT3"}));
        QCOMPARE(NormalizeDbfFieldName("  road_type "), QString("ROAD_TYPE"));
        QCOMPARE(NormalizeDbfFieldName("surface_material"), QString("SURFACE_MA"));
        QCOMPARE(NormalizeDbfFieldName("   "), QString());
        // The limit is the 10 bytes a DBF column name holds, cut between letters.
        QCOMPARE(NormalizeDbfFieldName(QString::fromUtf8("überprüfte")), QString::fromUtf8("ÜBERPRÜF"));
        QCOMPARE(NormalizeDbfFieldName(QString::fromUtf8("înălțime")), QString::fromUtf8("ÎNĂLȚIM"));
        QCOMPARE(NormalizeDbfFieldName(QString::fromUtf8("abcdefghiș")), QString("ABCDEFGHI"));
    }

    void schemaFromDbf()
    {
        QTemporaryDir dir;
        const QString folder = test::MakeTempDir(dir);
        const std::string path = ex::SlotPath(folder.toStdString(), "site", kSlotPolylines);
        std::vector<test::FixtureField> fields;
        for (const char* name : {"ID", "LAYER", "KIND", "LNAME", "LTYPE", "LCOLOR", "ATRIBUT1", "atribut1", "LENGTH"})
            fields.push_back({name, FTString, 10, 0});
        QVERIFY(test::WriteShapefile(ex::ShapefileBasePath(path), SHPT_ARCZ, {}, fields, {}));
        QString error;
        QCOMPARE(ReadAttributeSchemaFromDbf(QString::fromStdString(path), &error),
                 (std::vector<QString>{"ATRIBUT1", "LENGTH"}));
        QVERIFY(error.isEmpty());
        QVERIFY(ReadAttributeSchemaFromDbf(folder + "/lonely.shp", &error).empty());
        QCOMPARE(error, QString::fromUtf8("Cannot open DBF sidecar for lonely.shp \u2014 make sure .dbf exists next "
                                          "to the .shp."));
    }

    void schemaFromCsv_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("error");
        QTest::newRow("lines comments cells") << QByteArray("# columns\nname, width\n\n  name2 ,,\n")
                                              << QStringList{"NAME", "WIDTH", "NAME2"} << "";
        QTest::newRow("quotes are characters") << QByteArray("\"a\"") << QStringList{"\"A\""} << "";
        QTest::newRow("duplicate") << QByteArray("width,Width\n") << QStringList{}
                                   << "Duplicate attribute name in CSV after normalisation: \"WIDTH\"";
        QTest::newRow("inner blank") << QByteArray("ok,road type\n") << QStringList{}
                                     << "Attribute name \"road type\" contains whitespace. Shapefile DBF column names "
                                        "cannot contain spaces \u2014 please replace them with an underscore (e.g. "
                                        "\"my_field\") and try again.";
        QTest::newRow("too long") << QByteArray("abcdefghijk") << QStringList{}
                                  << "Attribute name \"abcdefghijk\" is 11 characters long. Shapefile DBF column names "
                                     "are limited to 10 characters \u2014 please shorten this name in the CSV and try "
                                     "again.";
        QTest::newRow("too many bytes") << QByteArray("ÎNĂLȚIME") << QStringList{}
                                        << QString::fromUtf8(
                                               "Attribute name \"ÎNĂLȚIME\" takes 11 bytes. Shapefile DBF column "
                                               "names are limited to 10 bytes, and letters such as \u00dc take two "
                                               "\u2014 please shorten this name in the CSV and try again.");
        QTest::newRow("only comments") << QByteArray("# a\n\n   \n#b") << QStringList{} << "";
    }
    void schemaFromCsv()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QStringList, names);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = test::MakeTempDir(dir) + "/schema.csv";
        QVERIFY(test::WriteAll(path, csv));
        QString message;
        const std::vector<QString> result = ImportAttributeSchemaCsv(path, &message);
        QCOMPARE(QStringList(result.begin(), result.end()), names);
        QCOMPARE(message, error);
        QVERIFY(ImportAttributeSchemaCsv(path + ".missing", &message).empty());
        QCOMPARE(message, "Cannot open attribute schema CSV: " + path + ".missing");
    }
};

KORVANE_TEST(AttributesTest)
#include "AttributesTest.moc"
