#include "Oracles.h"
#include "ShapefileFixtures.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "vectorstore/ShapefileReader.h"

#include <QFile>
#include <QTest>

#include <shapefil.h>

using namespace korvane;
using test::FixtureField;
using test::FixtureShape;

namespace {

const std::vector<FixtureField> kFramework = {{"LAYER", FTInteger, 10, 0}, {"KIND", FTInteger, 10, 0},
                                              {"LNAME", FTString, 80, 0},  {"LTYPE", FTInteger, 10, 0},
                                              {"LCOLOR", FTString, 9, 0}};

void PatchInt32(const std::string& path, int offset, qint32 value)
{
    QFile file(QString::fromStdString(path));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(offset));
    QVERIFY(file.write(reinterpret_cast<const char*>(&value), 4) == 4); // little-endian host
}

// Reads the NAME column of the first record as we do and, where GDAL
// agrees, as ogrinfo does.
void CheckNameReadsAs(const std::string& base, const QString& expected, bool sameInGdal)
{
    LineGeometry geometry;
    std::string error;
    QVERIFY2(LoadShapefile(base + ".shp", geometry, &error, nullptr, {"NAME"}), error.c_str());
    QCOMPARE(geometry.m_Polylines[0].m_Attributes[0], expected);

    if (!sameInGdal)
        return;
    const QString ogrinfo = test::FindProgram("ogrinfo");
    QVERIFY2(!ogrinfo.isEmpty(), "ogrinfo (GDAL) is not installed");
    QString out;
    QVERIFY(test::RunProgram(ogrinfo, {"-ro", "-al", "-q", QString::fromStdString(base + ".shp")}, &out));
    QVERIFY2(out.contains("NAME (String) = " + expected + "\n"), qPrintable(out));
}

} // namespace

class ShapefileReaderTest : public QObject {
    Q_OBJECT

private slots:
    void pointZRecordsAreClosedPairs()
    {
        QTemporaryDir dir;
        const std::string base = test::MakeTempDir(dir).toStdString() + "/pts";
        QVERIFY(test::WriteShapefile(base, SHPT_POINTZ,
                                     {{SHPT_POINTZ, {}, {1, 2, 5}}, {SHPT_NULL, {}, {}}, {SHPT_POINTZ, {}, {3, 4, -2}}},
                                     {{"ID", FTInteger, 10, 0}, {"LAYER", FTInteger, 10, 0}},
                                     {{"0", "4"}, {"0", "4"}, {"0", "4"}}));
        LineGeometry geometry;
        bool is2D = true;
        std::string error;
        ShapefileLoadReport report;
        QVERIFY2(LoadShapefile(base + ".shp", geometry, &error, &is2D, {}, &report), error.c_str());
        QVERIFY(!is2D);
        QCOMPARE(geometry.m_Polylines.size(), std::size_t(2));
        const LinePolyline& first = geometry.m_Polylines[0];
        QVERIFY(first.m_Closed);
        QCOMPARE(first.m_Coords, (std::vector<double>{1, 2, 5, 1, 2, 5}));
        QCOMPARE(first.m_ObjectId, 1);
        // A deleted record makes no record, yet the next keeps its own index.
        QCOMPARE(geometry.m_Polylines[1].m_RecordIndex, 2);
        QCOMPARE(geometry.m_Polylines[1].m_ObjectId, 3);
        QCOMPARE(geometry.m_BoundsMin[2], -2.0);
        QCOMPARE(geometry.m_BoundsMax[2], 5.0);
        QCOMPARE(geometry.m_BoundsMax[0], 3.0);
        QCOMPARE(geometry.m_Styles.size(), std::size_t(1));
        QCOMPARE(geometry.m_Styles[0].m_LayerName, std::string("Layer 4"));
        QCOMPARE(report.droppedColumns, 1); // ID
        QVERIFY(!report.noIdColumn);
    }

    void polygonRingsBecomeClosedRecords()
    {
        QTemporaryDir dir;
        const std::string base = test::MakeTempDir(dir).toStdString() + "/poly";
        const std::vector<double> outerAndHole = {0, 0, 0, 0, 10, 0, 10, 10, 0, 10, 0, 0, 0, 0, 0,
                                                  2, 2, 0, 4, 2, 0, 4, 4, 0, 2, 4, 0, 2, 2, 0};
        QVERIFY(test::WriteShapefile(base, SHPT_POLYGON, {{SHPT_POLYGON, {0, 5}, outerAndHole}}, {}, {}));
        LineGeometry geometry;
        bool is2D = false;
        ShapefileLoadReport report;
        QVERIFY(LoadShapefile(base + ".shp", geometry, nullptr, &is2D, {"ATRIBUT1"}, &report));
        QVERIFY(is2D);
        QCOMPARE(geometry.m_Polylines.size(), std::size_t(2));
        for (const LinePolyline& ring : geometry.m_Polylines) {
            QVERIFY(ring.m_Closed);
            QCOMPARE(ring.VertexCount(), std::size_t(5));
            QCOMPARE(ring.m_RecordIndex, 0);
            QCOMPARE(ring.m_Attributes, std::vector<QString>{QString()});
        }
        QCOMPARE(geometry.m_Polylines[1].m_Coords[0], 2.0);
        // Without a LAYER column every record uses the one style named after the file.
        QCOMPARE(geometry.m_Styles.size(), std::size_t(1));
        QCOMPARE(geometry.m_Styles[0].m_LayerName, std::string("poly"));
        QCOMPARE(geometry.m_Styles[0].m_Color, 0xFFCCCCCCu);
        QCOMPARE(report.emptyFilledColumns, 1);
        QVERIFY(report.noIdColumn);
    }

    void kindClosesPolylines_data()
    {
        QTest::addColumn<int>("shapeType");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("closed");
        QTest::newRow("KIND 2") << int(SHPT_ARCZ) << "2" << true;
        QTest::newRow("KIND 3") << int(SHPT_ARCZ) << "3" << true;
        QTest::newRow("KIND 1") << int(SHPT_ARCZ) << "1" << false;
        QTest::newRow("no KIND column") << int(SHPT_ARCZ) << "" << false;
        QTest::newRow("PolyLineM") << int(SHPT_ARCM) << "1" << false;
    }
    void kindClosesPolylines()
    {
        QFETCH(int, shapeType);
        QFETCH(QString, kind);
        QFETCH(bool, closed);
        QTemporaryDir dir;
        const std::string base = test::MakeTempDir(dir).toStdString() + "/l";
        std::vector<FixtureField> fields;
        std::vector<std::vector<std::string>> rows;
        if (!kind.isEmpty()) {
            fields = {{"KIND", FTInteger, 10, 0}};
            rows = {{kind.toStdString()}};
        }
        QVERIFY(test::WriteShapefile(base, shapeType, {{shapeType, {0}, {0, 0, 7, 1, 1, 8}}}, fields, rows));
        LineGeometry geometry;
        QVERIFY(LoadShapefile(base + ".shp", geometry));
        QCOMPARE(geometry.m_Polylines.size(), std::size_t(1));
        QCOMPARE(geometry.m_Polylines[0].m_Closed, closed);
        const double z = shapeType == SHPT_ARCZ ? 7.0 : 0.0;
        QCOMPARE(geometry.m_Polylines[0].m_Coords[2], z);
    }

    void stylesComeFromTheFirstRecordOfEachLayer()
    {
        QTemporaryDir dir;
        const std::string base = test::MakeTempDir(dir).toStdString() + "/s";
        QVERIFY(test::WriteShapefile(
            base, SHPT_POINTZ,
            {{SHPT_POINTZ, {}, {0, 0, 0}}, {SHPT_POINTZ, {}, {1, 0, 0}}, {SHPT_POINTZ, {}, {2, 0, 0}},
             {SHPT_POINTZ, {}, {3, 0, 0}}},
            kFramework,
            {{"12", "0", "Kerb", "259", "#00FF00"}, {"-3", "0", "", "1", "#80112233"},
             {"12", "0", "Other", "1", "#FFFFFFFF"}, {"5", "0", "X", "1", "00FF00"}}));
        LineGeometry geometry;
        QVERIFY(LoadShapefile(base + ".shp", geometry));
        QCOMPARE(geometry.m_Styles.size(), std::size_t(3));
        QCOMPARE(geometry.m_Styles[0].m_LayerName, std::string("Kerb"));
        QCOMPARE(geometry.m_Styles[0].m_Color, 0xFF00FF00u);
        QCOMPARE(int(geometry.m_Styles[0].m_TypeMask), 3); // low 8 bits of 259
        QCOMPARE(geometry.m_Styles[1].m_LayerName, std::string("Layer -3"));
        QCOMPARE(geometry.m_Styles[1].m_Color, 0x80112233u);
        QCOMPARE(geometry.m_Styles[2].m_Color, 0xFFCCCCCCu);
        QCOMPARE(geometry.m_Polylines[2].m_StyleIndex, 0);
        QCOMPARE(geometry.m_Polylines[3].m_StyleIndex, 2);
        QCOMPARE(geometry.m_Polylines[1].m_LayerCode, -3);
    }

    void layerColours_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<uint>("color");
        QTest::newRow("six digits") << QByteArray("#a0B1c2") << 0xFFA0B1C2u;
        QTest::newRow("eight digits") << QByteArray("#80FF0000") << 0x80FF0000u;
        QTest::newRow("no hash") << QByteArray("00FF00") << 0xFFCCCCCCu;
        QTest::newRow("five digits") << QByteArray("#00FF0") << 0xFFCCCCCCu;
        QTest::newRow("not hex") << QByteArray("#00FG00") << 0xFFCCCCCCu;
        QTest::newRow("empty") << QByteArray("") << 0xFFCCCCCCu;
    }
    void layerColours()
    {
        QFETCH(QByteArray, text);
        QFETCH(uint, color);
        QCOMPARE(ParseLayerColor(text.constData()), color);
    }

    void schemaColumnsMatchIgnoringCaseAndDecodeTheCodePage()
    {
        QTemporaryDir dir;
        const std::string base = test::MakeTempDir(dir).toStdString() + "/a";
        QVERIFY(test::WriteShapefile(base, SHPT_POINT, {{SHPT_POINT, {}, {1, 1, 0}}},
                                     {{"atribut1", FTString, 20, 0}, {"WIDTH", FTDouble, 12, 3},
                                      {"COUNT", FTInteger, 6, 0}, {"EXTRA", FTString, 5, 0}},
                                     {{"caf\xE9", "2.5", "42", "x"}}));
        QVERIFY(test::WriteAll(QString::fromStdString(base + ".cpg"), "ISO-8859-1\n"));
        LineGeometry geometry;
        ShapefileLoadReport report;
        QVERIFY(LoadShapefile(base + ".shp", geometry, nullptr, nullptr, {"ATRIBUT1", "WIDTH", "COUNT", "NONE"},
                              &report));
        QCOMPARE(geometry.m_Polylines[0].m_Attributes,
                 (std::vector<QString>{QString::fromUtf8("café"), "2.5", "42", ""}));
        QCOMPARE(report.droppedColumns, 2); // atribut1 (exact names) and EXTRA
        QCOMPARE(report.emptyFilledColumns, 1);
        QCOMPARE(geometry.m_Polylines[0].m_Coords[2], 0.0);

        QVERIFY(test::WriteAll(QString::fromStdString(base + ".cpg"), "no-such-encoding"));
        QVERIFY(LoadShapefile(base + ".shp", geometry, nullptr, nullptr, {"ATRIBUT1"}));
        QCOMPARE(geometry.m_Polylines[0].m_Attributes[0], QString::fromUtf8("caf\xEF\xBF\xBD"));
    }

    // Without a .cpg, legacy DBF text is in the code page that the header's
    // language-driver byte names; GDAL reads these files the same way.
    void legacyTextIsDecodedByTheLanguageDriver_data()
    {
        QTest::addColumn<int>("languageDriver");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("sameInGdal");
        QTest::newRow("0x57 ANSI") << 0x57 << QByteArray("st\xE2lp") << QString::fromUtf8("stâlp") << true;
        QTest::newRow("0x03 Windows ANSI") << 0x03 << QByteArray("st\xE2lp") << QString::fromUtf8("stâlp") << true;
        QTest::newRow("0x01 DOS USA") << 0x01 << QByteArray("caf\x82") << QString::fromUtf8("café") << true;
        QTest::newRow("0x02 DOS multilingual") << 0x02 << QByteArray("\xA5" "and\xA3") << QString::fromUtf8("Ñandú")
                                               << true;
        QTest::newRow("0x64 DOS Eastern European") << 0x64 << QByteArray("s\x88up") << QString::fromUtf8("słup")
                                                   << true;
        QTest::newRow("0xC8 Windows Eastern European") << 0xC8 << QByteArray("st\xE2lp \xFE")
                                                       << QString::fromUtf8("stâlp ţ") << true;
        QTest::newRow("0xC9 Windows Cyrillic") << 0xC9 << QByteArray("\xF1\xF2\xEE\xEB\xE1")
                                               << QString::fromUtf8("столб") << true;
        QTest::newRow("0x26 DOS Russian") << 0x26 << QByteArray("\xE1\xE2\xAE\xAB\xA1")
                                          << QString::fromUtf8("столб") << true;
        // Our own files carry 0x57 beside UTF-8 text; one that lost its .cpg
        // must not turn into mojibake.
        QTest::newRow("0x57 with UTF-8 text") << 0x57 << QByteArray("st\xC3\xA2lp") << QString::fromUtf8("stâlp")
                                              << false;
        QTest::newRow("no code page named") << 0x00 << QByteArray("st\xC3\xA2lp") << QString::fromUtf8("stâlp")
                                            << false;
    }
    void legacyTextIsDecodedByTheLanguageDriver()
    {
        QFETCH(int, languageDriver);
        QFETCH(QByteArray, stored);
        QFETCH(QString, expected);
        QFETCH(bool, sameInGdal);
        QTemporaryDir dir;
        const std::string base = test::MakeTempDir(dir).toStdString() + "/legacy";
        QVERIFY(test::WriteShapefile(base, SHPT_POINT, {{SHPT_POINT, {}, {1, 1, 0}}}, {{"NAME", FTString, 20, 0}},
                                     {{stored.toStdString()}}));
        QByteArray dbf = test::ReadAll(base + ".dbf");
        dbf[29] = static_cast<char>(languageDriver);
        QVERIFY(test::WriteAll(QString::fromStdString(base + ".dbf"), dbf));
        QVERIFY(!QFile::exists(QString::fromStdString(base + ".cpg")));

        CheckNameReadsAs(base, expected, sameInGdal);
    }

    // A .cpg names the code page the way the program that wrote it spells it.
    void codePageNamedByTheCpgFile_data()
    {
        QTest::addColumn<QByteArray>("cpg");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("sameInGdal");
        const QString stalp = QString::fromUtf8("stâlp");
        QTest::newRow("bare number") << QByteArray("1252\n") << QByteArray("st\xE2lp") << stalp << true;
        QTest::newRow("CP prefix") << QByteArray("CP1250") << QByteArray("st\xE2lp \xFE") << QString::fromUtf8("stâlp ţ")
                                   << true;
        QTest::newRow("windows- prefix") << QByteArray("windows-1251") << QByteArray("\xF1\xF2\xEE\xEB\xE1")
                                         << QString::fromUtf8("столб") << false;
        QTest::newRow("ANSI prefix") << QByteArray("ANSI 1250") << QByteArray("st\xE2lp") << stalp << false;
        QTest::newRow("UTF-8") << QByteArray("UTF-8") << QByteArray("st\xC3\xA2lp") << stalp << true;
        QTest::newRow("Latin-1 by name") << QByteArray("ISO-8859-1") << QByteArray("st\xE2lp") << stalp << true;
    }
    void codePageNamedByTheCpgFile()
    {
        QFETCH(QByteArray, cpg);
        QFETCH(QByteArray, stored);
        QFETCH(QString, expected);
        QFETCH(bool, sameInGdal);
        QTemporaryDir dir;
        const std::string base = test::MakeTempDir(dir).toStdString() + "/named";
        QVERIFY(test::WriteShapefile(base, SHPT_POINT, {{SHPT_POINT, {}, {1, 1, 0}}}, {{"NAME", FTString, 20, 0}},
                                     {{stored.toStdString()}}));
        QVERIFY(test::WriteAll(QString::fromStdString(base + ".cpg"), cpg));

        CheckNameReadsAs(base, expected, sameInGdal);
    }

    void sidecarInOtherLetterCaseAndShortDbfAreRead()
    {
        QTemporaryDir dir;
        const std::string folder = test::MakeTempDir(dir).toStdString();
        QVERIFY(test::WriteShapefile(folder + "/roads", SHPT_POINTZ,
                                     {{SHPT_POINTZ, {}, {0, 0, 0}}, {SHPT_POINTZ, {}, {1, 1, 1}}}, kFramework,
                                     {{"3", "0", "R", "1", "#FF0000"}}));
        QVERIFY(QFile::rename(QString::fromStdString(folder + "/roads.shx"),
                              QString::fromStdString(folder + "/ROADS.SHX")));
        LineGeometry geometry;
        std::string error;
        QVERIFY2(LoadShapefile(folder + "/roads.shp", geometry, &error), error.c_str());
        // The DBF holds one row for two shapes: the second record has no attributes.
        QCOMPARE(geometry.m_Polylines.size(), std::size_t(2));
        QCOMPARE(geometry.m_Polylines[0].m_LayerCode, 3);
        QCOMPARE(geometry.m_Polylines[1].m_LayerCode, 0);
        QCOMPARE(geometry.m_Polylines[1].m_ObjectId, 2);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("no shx") << "noshx" << "Shapefile is missing required sidecar: my.file.shx";
        QTest::newRow("no dbf") << "nodbf" << "Shapefile is missing required sidecar: my.file.dbf";
        QTest::newRow("multipatch file") << "multipatch" << "Shape type 31 (MultiPatch) is not supported";
        QTest::newRow("unknown file type") << "filetype" << "Shape type 2 (Unknown) is not supported";
        QTest::newRow("unknown record type") << "recordtype" << "Shapefile record 0 has unsupported shape type 2 (Unknown)";
        QTest::newRow("truncated") << "truncated" << "Corrupt shapefile: record 1 is truncated";
        QTest::newRow("not a shapefile") << "foreign" << "Failed to open shapefile: %1/my.file.shp";
    }
    void refusals()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString folder = test::MakeTempDir(dir);
        const std::string base = folder.toStdString() + "/my.file";
        const int type = damage == "multipatch" ? SHPT_MULTIPATCH : SHPT_ARCZ;
        std::vector<FixtureShape> shapes;
        if (type == SHPT_ARCZ)
            shapes = {{SHPT_ARCZ, {0}, {0, 0, 0, 1, 1, 1}}, {SHPT_ARCZ, {0}, {0, 0, 0, 2, 2, 2}}};
        QVERIFY(test::WriteShapefile(base, type, shapes, kFramework, {}));
        if (damage == "noshx")
            QVERIFY(QFile::remove(QString::fromStdString(base + ".shx")));
        if (damage == "nodbf")
            QVERIFY(QFile::remove(QString::fromStdString(base + ".dbf")));
        if (damage == "filetype") {
            PatchInt32(base + ".shp", 32, 2);
            PatchInt32(base + ".shx", 32, 2);
        }
        if (damage == "recordtype")
            PatchInt32(base + ".shp", 108, 2);
        if (damage == "truncated") {
            QByteArray shp = test::ReadAll(base + ".shp");
            shp.chop(8);
            QVERIFY(test::WriteAll(QString::fromStdString(base + ".shp"), shp));
        }
        if (damage == "foreign")
            QVERIFY(test::WriteAll(QString::fromStdString(base + ".shp"), QByteArray(50, 'x')));
        LineGeometry geometry;
        std::string error;
        QVERIFY(!LoadShapefile(base + ".shp", geometry, &error));
        QCOMPARE(QString::fromStdString(error), message.contains("%1") ? message.arg(folder) : message);
    }

    void dottedNameReadsItsOwnFile()
    {
        QTemporaryDir dir;
        const std::string folder = test::MakeTempDir(dir).toStdString();
        QVERIFY(test::WriteShapefile(folder + "/survey", SHPT_POINTZ, {{SHPT_POINTZ, {}, {1, 1, 1}}}, {}, {}));
        QVERIFY(test::WriteShapefile(folder + "/survey.2024", SHPT_POINTZ,
                                     {{SHPT_POINTZ, {}, {5, 5, 5}}, {SHPT_POINTZ, {}, {6, 6, 6}}}, {}, {}));
        LineGeometry geometry;
        QVERIFY(LoadShapefile(folder + "/survey.2024.shp", geometry));
        QCOMPARE(geometry.m_Polylines.size(), std::size_t(2));
        QCOMPARE(geometry.m_Styles[0].m_LayerName, std::string("survey.2024"));
    }

    void shapeTypeNames()
    {
        QCOMPARE(ShapeTypeName(13), QString("PolyLineZ"));
        QCOMPARE(ShapeTypeName(28), QString("MultiPointM"));
        QCOMPARE(ShapeTypeName(99), QString("Unknown"));
    }
};

KORVANE_TEST(ShapefileReaderTest)
#include "ShapefileReaderTest.moc"
