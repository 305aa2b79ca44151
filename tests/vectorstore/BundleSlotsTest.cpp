/*
 * Tests the helpers that name, create, open and check the three slot shapefiles of one base name
 * (polylines, polygons and points), and the DBF writing helpers they rely on. The kind integers in
 * the tables are 0 for polylines, 1 for polygons and 2 for points. SlotPath builds a name,
 * CreateSlotShapefile makes the files, and ReadShapeType, DbfLayout and HasFrameworkFields read
 * them back. Each test works in its own QTemporaryDir, so no files carry over from one test to the
 * next. The ShapefileFixtures helpers write raw shapefiles for the cases the slot code itself
 * would not produce.
 */
#include "ShapefileFixtures.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "vectorstore/BundleSlots.h"
#include "vectorstore/RecordRewrite.h"
#include "vectorstore/ShapelibSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <shapefil.h>

#include <cerrno>
#include <cstring>

using namespace korvane;
namespace ex = korvane::EditedGeometryShapeExporter;
using korvane::test::DbfLayout;
using korvane::test::ReadAll;

// QtTest runs each private slot in turn. A slot with a matching _data slot runs once for each row
// of that table.
class BundleSlotsTest : public QObject {
    Q_OBJECT

private slots:
    // A trailing '/' or '\\' on the folder is not doubled. An unknown kind (7) falls back to
    // polylines, and an empty folder gives the bare file name with no leading separator.
    void slotPathJoinsFolderBaseAndSuffix_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("polygons") << "C:/p" << 1 << "C:/p/site_polygons.shp";
        QTest::newRow("trailing slash kept single") << "C:/p/" << 1 << "C:/p/site_polygons.shp";
        QTest::newRow("trailing backslash") << "C:\\p\\" << 2 << "C:\\p\\site_points.shp";
        QTest::newRow("unknown kind is polylines") << "C:/p" << 7 << "C:/p/site_polylines.shp";
        // Kind 0 is polylines as well, so only 1 and 2 pick the other suffixes.
        QTest::newRow("empty folder") << "" << 0 << "site_polylines.shp";
    }
    void slotPathJoinsFolderBaseAndSuffix()
    {
        QFETCH(QString, folder);
        QFETCH(int, kind);
        QFETCH(QString, expected);
        // SlotPath takes and returns std::string, so the QString columns are converted on the way
        // in and out.
        QCOMPARE(QString::fromStdString(ex::SlotPath(folder.toStdString(), "site", kind)), expected);
    }

    void parseSlotPathRecognisesSuffixes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("base");
        // Matching ignores case in both the kind suffix and the .shp extension. The base keeps the
        // caller's spelling and drops the underscore.
        QTest::newRow("points any case") << "X/Site_POINTS.SHP" << 2 << "X/Site";
        QTest::newRow("polylines") << "X/a_polylines.shp" << 0 << "X/a";
        QTest::newRow("polygons") << "X/a_Polygons.Shp" << 1 << "X/a";
        // A name with no recognised suffix gives no kind, and the out parameter must keep its
        // previous value.
        QTest::newRow("plain shapefile") << "X/site.shp" << -1 << "untouched";
    }
    void parseSlotPathRecognisesSuffixes()
    {
        QFETCH(QString, path);
        QFETCH(int, kind);
        QFETCH(QString, base);
        // Pre-filled so the test can see that ParseSlotPath does not write the base when nothing
        // matches.
        QString out = "untouched";
        const auto parsed = ex::ParseSlotPath(path, &out);
        // An empty optional becomes -1 so that the no-match row compares as an int.
        QCOMPARE(parsed ? int(*parsed) : -1, kind);
        QCOMPARE(out, base);
    }

    void createdSlotHasTypeColumnsAndCodePage_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("shapeType");
        QTest::addColumn<QString>("measure");
        // The types 13, 15 and 11 are shapelib's SHPT_ARCZ, SHPT_POLYGONZ and SHPT_POINTZ.
        // Polylines also get a LENGTH column, polygons an AREA column, and points get no measure
        // column.
        QTest::newRow("polylines") << 0 << 13 << "LENGTH:N:20:6";
        QTest::newRow("polygons") << 1 << 15 << "AREA:N:20:6";
        QTest::newRow("points") << 2 << 11 << "";
    }
    void createdSlotHasTypeColumnsAndCodePage()
    {
        QFETCH(int, kind);
        QFETCH(int, shapeType);
        QFETCH(QString, measure);
        QTemporaryDir dir;
        const std::string path = ex::SlotPath(test::MakeTempDir(dir).toStdString(), "site", kind);
        std::string error;
        // The user attribute names become 254-wide character columns, in the order given, after
        // the six framework columns ID to LCOLOR.
        QVERIFY2(ex::CreateSlotShapefile(path, {"ATRIBUT1", "WIDTH"}, kind, &error), error.c_str());
        QCOMPARE(ex::ReadShapeType(path), shapeType);
        std::vector<std::string> expected = {"ID:N:10:0",    "LAYER:N:10:0", "KIND:N:10:0", "LNAME:C:80:0",
                                             "LTYPE:N:10:0", "LCOLOR:C:9:0", "ATRIBUT1:C:254:0", "WIDTH:C:254:0"};
        // The measure column comes last, after the user attributes.
        if (!measure.isEmpty())
            expected.push_back(measure.toStdString());
        const std::string base = StripShpSuffix(path);
        QCOMPARE(DbfLayout(base), expected);
        // The .cpg sidecar declares UTF-8 as the encoding of the character columns.
        QCOMPARE(ReadAll(base + ".cpg"), QByteArray("UTF-8"));
        QVERIFY(QFile::exists(QString::fromStdString(base + ".shx")));
        QVERIFY(ex::HasFrameworkFields(path));
    }

    // A slot that lost a sidecar still holds the user's drawings: creating the
    // slot again must report it and leave every existing file as it was.
    void creationNeverReplacesExistingDrawings_data()
    {
        QTest::addColumn<QString>("removed");
        QTest::newRow("missing shx") << "shx";
        QTest::newRow("missing dbf") << "dbf";
        // With nothing missing, a complete slot must also be refused, not only a broken one.
        QTest::newRow("nothing missing") << "";
    }
    void creationNeverReplacesExistingDrawings()
    {
        QFETCH(QString, removed);
        QTemporaryDir dir;
        const std::string base = test::MakeTempDir(dir).toStdString() + "/site_points";
        // Writes a points slot holding one point and a LAYER value of 5.
        QVERIFY(test::WriteShapefile(base, SHPT_POINTZ, {{SHPT_POINTZ, {}, {1, 2, 3}}},
                                     {{"LAYER", FTInteger, 10, 0}}, {{"5"}}));
        if (!removed.isEmpty())
            QVERIFY(QFile::remove(QString::fromStdString(base + "." + removed.toStdString())));
        // The snapshots are taken after the removal, so the checks compare only the files that are
        // still there.
        const QByteArray shpBefore = ReadAll(base + ".shp");
        const QByteArray dbfBefore = ReadAll(base + ".dbf");

        std::string error;
        QVERIFY(!ex::CreateSlotShapefile(base + ".shp", {}, kSlotPoints, &error));
        // The error names the files by their shared stem, which covers whichever sidecar is
        // absent.
        QVERIFY2(QString::fromStdString(error).contains("site_points."), error.c_str());
        QCOMPARE(ReadAll(base + ".shp"), shpBefore);
        QCOMPARE(ReadAll(base + ".dbf"), dbfBefore);
    }

    // shapelib drops whatever follows the last dot of the name it is given.
    void dottedNamesOpenTheirOwnFiles()
    {
        QTemporaryDir dir;
        const std::string folder = test::MakeTempDir(dir).toStdString();
        // Both calls name the same stem "survey" up to the first dot. If the inner dot were lost,
        // the second call would overwrite the first set's sidecars.
        QVERIFY(ex::CreateShapefileFiles(folder + "/survey.shp", {}, SHPT_POINTZ, nullptr));
        QVERIFY(ex::CreateShapefileFiles(folder + "/survey.2024.shp", {}, SHPT_POLYGONZ, "AREA"));
        QVERIFY(QFile::exists(QString::fromStdString(folder + "/survey.2024.dbf")));
        QVERIFY(QFile::exists(QString::fromStdString(folder + "/survey.2024.cpg")));
        QCOMPARE(ex::ReadShapeType(folder + "/survey.2024.shp"), SHPT_POLYGONZ);
        // AREA, the fourth argument above, ends up as the last DBF column.
        QCOMPARE(ex::ReadDbfFieldNames(folder + "/survey.2024.shp").back(), std::string("AREA"));
        // The first set still reports its point type, so the second creation left it untouched.
        QCOMPARE(ex::ReadShapeType(folder + "/survey.shp"), SHPT_POINTZ);
    }

    void readShapeTypeReportsFailures()
    {
        std::string error;
        // An empty path is refused before any open is tried.
        QCOMPARE(ex::ReadShapeType("", &error), -1);
        QCOMPARE(error, std::string("Shapefile path is empty."));
        QTemporaryDir dir;
        const std::string path = test::MakeTempDir(dir).toStdString() + "/none.shp";
        QCOMPARE(ex::ReadShapeType(path, &error), -1);
        // An rfind at position 0 acts as a starts-with test: the message opens with the fixed text
        // and the full path.
        QVERIFY2(error.rfind("Failed to open shapefile: " + path, 0) == 0, error.c_str());
        // The system's reason follows: a missing file, a "folder" that is a
        // file, a "shapefile" that is a folder.
        QVERIFY2(error.find(std::strerror(ENOENT)) != std::string::npos, error.c_str());
        const QString folder = test::MakeTempDir(dir);
        QFile plain(folder + QStringLiteral("/plain"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        // A path that runs through a plain file must carry the ENOTDIR reason.
        QCOMPARE(ex::ReadShapeType(plain.fileName().toStdString() + "/x.shp", &error), -1);
        QVERIFY2(error.find(std::strerror(ENOTDIR)) != std::string::npos, error.c_str());
        // A directory named like a shapefile. RewriteShapefileRecord reports through a string
        // reference, and its message must carry EISDIR.
        QVERIFY(QDir(folder).mkdir(QStringLiteral("held.shp")));
        std::string editError;
        QVERIFY(!RewriteShapefileRecord((folder + QStringLiteral("/held.shp")).toStdString(), 0, {1.0, 2.0, 3.0},
                                        editError));
        QVERIFY2(editError.find(std::strerror(EISDIR)) != std::string::npos, editError.c_str());
    }

    // Given any one member, ResolveShapeSet finds the other two slots whatever the case of the
    // stem or suffix, and returns each path as it is spelled on disk.
    void resolveShapeSetFindsMixedCaseTrio()
    {
        QTemporaryDir dir;
        const std::string folder = test::MakeTempDir(dir).toStdString();
        QVERIFY(ex::CreateShapefileFiles(folder + "/SITE_Points.shp", {}, SHPT_POINTZ, nullptr));
        QVERIFY(ex::CreateShapefileFiles(folder + "/site_polylines.shp", {}, SHPT_ARCZ, "LENGTH"));
        // Renamed after creation so that the extension itself is upper case, which
        // CreateShapefileFiles is never asked to produce.
        QVERIFY(QFile::rename(QString::fromStdString(folder + "/site_polylines.shp"),
                              QString::fromStdString(folder + "/site_polylines.SHP")));
        QVERIFY(ex::CreateShapefileFiles(folder + "/Site_polygons.shp", {}, SHPT_POLYGONZ, "AREA"));
        // Each member, whatever its kind, must resolve to the same three paths.
        for (const char* name : {"/SITE_Points.shp", "/site_polylines.SHP", "/Site_polygons.shp"}) {
            const ResolvedShapeSet set = ex::ResolveShapeSet(QString::fromStdString(folder + name));
            QVERIFY(set.found);
            QCOMPARE(set.paths.points, folder + "/SITE_Points.shp");
            QCOMPARE(set.paths.lines, folder + "/site_polylines.SHP");
            QCOMPARE(set.paths.polygons, folder + "/Site_polygons.shp");
        }
        // A name whose base before the suffix is empty resolves to nothing.
        QVERIFY(!ex::ResolveShapeSet(QString::fromStdString(folder + "/_points.shp")).found);
    }

    void resolveShapeSetRefusesIncompleteOrWrongTypedTrio()
    {
        QTemporaryDir dir;
        const std::string folder = test::MakeTempDir(dir).toStdString();
        // Set a has no polygons file, so it cannot resolve.
        QVERIFY(ex::CreateShapefileFiles(folder + "/a_points.shp", {}, SHPT_POINTZ, nullptr));
        QVERIFY(ex::CreateShapefileFiles(folder + "/a_polylines.shp", {}, SHPT_ARCZ, nullptr));
        QVERIFY(!ex::ResolveShapeSet(QString::fromStdString(folder + "/a_points.shp")).found);

        // Set b is complete, but its points file holds polylines. The type check therefore refuses
        // the set, even when it is resolved from the correctly typed polygons file.
        QVERIFY(ex::CreateShapefileFiles(folder + "/b_points.shp", {}, SHPT_ARCZ, nullptr));
        QVERIFY(ex::CreateShapefileFiles(folder + "/b_polylines.shp", {}, SHPT_ARCZ, nullptr));
        QVERIFY(ex::CreateShapefileFiles(folder + "/b_polygons.shp", {}, SHPT_POLYGONZ, nullptr));
        QVERIFY(!ex::ResolveShapeSet(QString::fromStdString(folder + "/b_polygons.shp")).found);
    }

    // Lengths are in bytes against the 254-byte NOTE column. The clamps column counts the values
    // that had to be cut.
    void clampedStringsStopAtCharacterBoundary_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("expectedLength");
        QTest::addColumn<int>("clamps");
        QTest::newRow("fits") << QByteArray(254, 'a') << 254 << 0;
        // 300 ASCII bytes are cut to 254, and one clamp is counted.
        QTest::newRow("ascii cut") << QByteArray(300, 'a') << 254 << 1;
        // 253 bytes plus the two-byte UTF-8 sequence would need 255 bytes, so the cut falls before
        // the sequence and leaves 253.
        QTest::newRow("two-byte char across the edge") << QByteArray(253, 'a') + "\xC3\xA9" + "bbb" << 253 << 1;
        // 252 + 2 = 254 fits exactly, so the sequence is kept whole and only the trailing bytes
        // are dropped.
        QTest::newRow("two-byte char at the edge") << QByteArray(252, 'a') + "\xC3\xA9" + "bbb" << 254 << 1;
    }
    void clampedStringsStopAtCharacterBoundary()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, expectedLength);
        QFETCH(int, clamps);
        QTemporaryDir dir;
        const std::string path = test::MakeTempDir(dir).toStdString() + "/c_points.shp";
        QVERIFY(ex::CreateSlotShapefile(path, {"NOTE"}, kSlotPoints));
        const std::string base = StripShpSuffix(path);
        {
            DbfPtr dbf = ex::OpenDbf(base, "rb+");
            QVERIFY(dbf);
            int counter = 0;
            // QTest::ignoreMessage both silences the clamp warning and fails the test if that
            // warning is never emitted.
            if (clamps)
                QTest::ignoreMessage(QtWarningMsg,
                                     QRegularExpression("value too long for DBF column 'NOTE' \\(width 254\\)"));
            // Field 6 is NOTE, after the six framework columns 0 to 5. A points slot has no
            // measure column.
            QVERIFY(ex::WriteClampedString(dbf.get(), 0, 6, text.constData(), &counter));
            QCOMPARE(counter, clamps);
            // A negative field index returns true without writing anything.
            QVERIFY(ex::WriteClampedString(dbf.get(), 0, -1, "ignored", &counter));
        }
        QCOMPARE(int(test::DbfString(base, 0, "NOTE").size()), expectedLength);
    }

    // Reads and writes interleave on one handle opened for update; the writer
    // hooks reposition the stream only where a read came last, and every value
    // must land in its row.
    void updateInterleavesReadsAndWrites()
    {
        QTemporaryDir dir;
        const std::string path = test::MakeTempDir(dir).toStdString() + "/u_points.shp";
        QVERIFY(ex::CreateSlotShapefile(path, {"NOTE"}, kSlotPoints));
        const std::string base = StripShpSuffix(path);
        {
            DbfPtr dbf = ex::OpenDbf(base, "rb+");
            QVERIFY(dbf);
            // A separate handle writes three rows first, giving the interleaved reads something to
            // find.
            for (int row = 0; row < 3; ++row)
                QVERIFY(DBFWriteStringAttribute(dbf.get(), row, 6, ("first " + std::to_string(row)).c_str()));
        }
        {
            DbfPtr dbf = ex::OpenDbf(base, "rb+");
            QVERIFY(dbf);
            QCOMPARE(QByteArray(DBFReadStringAttribute(dbf.get(), 0, 6)), QByteArray("first 0"));
            // A write straight after a read, to a row beyond the one just read.
            QVERIFY(DBFWriteStringAttribute(dbf.get(), 2, 6, "second 2"));
            QCOMPARE(QByteArray(DBFReadStringAttribute(dbf.get(), 1, 6)), QByteArray("first 1"));
            QVERIFY(DBFWriteStringAttribute(dbf.get(), 1, 6, "second 1"));
            // Row 3 equals the current record count, so this write appends a record.
            QVERIFY(DBFWriteStringAttribute(dbf.get(), 3, 6, "appended 3"));
            // A read after the append must see the earlier overwrite of row 2, not its first
            // value.
            QCOMPARE(QByteArray(DBFReadStringAttribute(dbf.get(), 2, 6)), QByteArray("second 2"));
            QVERIFY(DBFWriteStringAttribute(dbf.get(), 4, 6, "appended 4"));
        }
        const std::vector<std::string> expected = {"first 0", "second 1", "second 2", "appended 3", "appended 4"};
        for (int row = 0; row < int(expected.size()); ++row)
            QCOMPARE(test::DbfString(base, row, "NOTE"), expected[std::size_t(row)]);
        DbfPtr dbf = ex::OpenDbf(base, "rb");
        // Two appends raised the count from 3 to 5.
        QCOMPARE(DBFGetRecordCount(dbf.get()), 5);
    }

    void layerInfoDefaultsAndColourText()
    {
        // ColorToHex prints all eight hex digits in upper case, top byte first, keeping leading
        // zeros.
        QCOMPARE(ex::ColorToHex(0xFF00FF00u), std::string("#FF00FF00"));
        QCOMPARE(ex::ColorToHex(0x80FF0000u), std::string("#80FF0000"));
        QCOMPARE(ex::ColorToHex(0x0000000Au), std::string("#0000000A"));
        const LayerDbfInfoMap layers = {{12, {"Kerb", 2, 0xFF112233u}}};
        const LayerDbfInfo known = ex::LookupLayerDbfInfo(layers, 12);
        QCOMPARE(known.name, std::string("Kerb"));
        // An unknown layer id gives defaults: an empty name, a zero type mask and the colour
        // 0xFFCCCCCC.
        const LayerDbfInfo unknown = ex::LookupLayerDbfInfo(layers, 99);
        QCOMPARE(unknown.name, std::string());
        QCOMPARE(unknown.typeMask, 0);
        QCOMPARE(ex::ColorToHex(unknown.color), std::string("#FFCCCCCC"));
    }

    // HasFrameworkFields needs LAYER, KIND, LNAME, LTYPE and LCOLOR. ID is not required, and a
    // lower-case lname still counts.
    void frameworkFieldsNeedFiveColumnsButNotId()
    {
        QTemporaryDir dir;
        const std::string folder = test::MakeTempDir(dir).toStdString();
        using test::FixtureField;
        const std::vector<FixtureField> five = {{"LAYER", FTInteger, 10, 0}, {"KIND", FTInteger, 10, 0},
                                                {"lname", FTString, 80, 0},  {"LTYPE", FTInteger, 10, 0},
                                                {"LCOLOR", FTString, 9, 0}};
        QVERIFY(test::WriteShapefile(folder + "/five", SHPT_ARCZ, {}, five, {}));
        QVERIFY(ex::HasFrameworkFields(folder + "/five.shp"));
        // Dropping only LCOLOR, the last column, is enough to fail the check.
        std::vector<FixtureField> four(five.begin(), five.end() - 1);
        QVERIFY(test::WriteShapefile(folder + "/four", SHPT_ARCZ, {}, four, {}));
        QVERIFY(!ex::HasFrameworkFields(folder + "/four.shp"));
        // A missing file and an empty path both give false rather than an error.
        QVERIFY(!ex::HasFrameworkFields(folder + "/missing.shp"));
        QVERIFY(!ex::HasFrameworkFields(""));
        // Names come back in column order and as stored, with no case folding.
        QCOMPARE(ex::ReadDbfFieldNames(folder + "/four.shp"),
                 (std::vector<std::string>{"LAYER", "KIND", "lname", "LTYPE"}));
        QVERIFY(ex::ReadDbfFieldNames(folder + "/missing.shp").empty());
    }

    // The argument is the base without an extension. An existing .cpg is kept even when it names
    // another code page, and a missing one is written as UTF-8.
    void codePageIsWrittenOnlyWhenMissing()
    {
        QTemporaryDir dir;
        const QString folder = test::MakeTempDir(dir);
        QVERIFY(test::WriteAll(folder + "/a.cpg", "1252"));
        ex::WriteCpgIfMissing((folder + "/a").toStdString());
        QCOMPARE(ReadAll(folder + "/a.cpg"), QByteArray("1252"));
        ex::WriteCpgIfMissing((folder + "/b").toStdString());
        QCOMPARE(ReadAll(folder + "/b.cpg"), QByteArray("UTF-8"));
    }
};

KORVANE_TEST(BundleSlotsTest)
#include "BundleSlotsTest.moc"
