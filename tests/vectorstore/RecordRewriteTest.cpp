#include "Oracles.h"
#include "ShapefileFixtures.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include "vectorstore/RecordRewrite.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <shapefil.h>

#include <cmath>
#include <limits>

#ifdef Q_OS_UNIX
#include "support/FileSizeLimit.h"
#endif

using namespace korvane;
using korvane::test::FixtureShape;

namespace {

struct FileBytes {
    QByteArray shp, shx, dbf;
    friend bool operator==(const FileBytes&, const FileBytes&) = default;
};

FileBytes Snapshot(const std::string& base)
{
    return {test::ReadAll(base + ".shp"), test::ReadAll(base + ".shx"), test::ReadAll(base + ".dbf")};
}

// Three records of the given type, each row naming its record in NAME.
std::string MakeFile(const QString& dir, const char* name, int type)
{
    const std::string base = QDir(dir).filePath(name).toStdString();
    std::vector<FixtureShape> shapes;
    for (int i = 0; i < 3; ++i) {
        const double o = 10.0 * i;
        if (type == SHPT_POINTZ)
            shapes.push_back({type, {}, {o, o, 1.0}});
        else if (type == SHPT_POLYGONZ)
            shapes.push_back({type, {0}, {o, 0, 1, o, 5, 2, o + 5, 5, 3, o, 0, 1}});
        else
            shapes.push_back({type, {0}, {o, 0, 1, o + 1, 1, 2}});
    }
    const bool ok = test::WriteShapefile(base, type, shapes, {{"NAME", FTString, 10, 0}},
                                         {{"first"}, {"second"}, {"third"}});
    if (!ok)
        qFatal("cannot write the fixture %s", base.c_str());
    return base;
}

// shapelib's own validator and GDAL must both read the file back whole.
void ExpectReadableByOthers(const std::string& base, int records)
{
    const QString shpdump = test::FindProgram("shpdump");
    QVERIFY2(!shpdump.isEmpty(), "shpdump (shapelib tools) is not installed");
    QString out;
    QVERIFY(test::RunProgram(shpdump, {"-validate", QString::fromStdString(base + ".shp")}, &out));
    QVERIFY2(out.contains(QString("# of Shapes: %1").arg(records)), qPrintable(out));
    QVERIFY2(!out.contains("wrong direction"), qPrintable(out));
    const QString dbfdump = test::FindProgram("dbfdump");
    QVERIFY2(!dbfdump.isEmpty(), "dbfdump (shapelib tools) is not installed");
    QVERIFY(test::RunProgram(dbfdump, {QString::fromStdString(base + ".dbf")}, &out));
    QCOMPARE(out.count("first") + out.count("second") + out.count("third"), 3);
    const QString ogrinfo = test::FindProgram("ogrinfo");
    QVERIFY2(!ogrinfo.isEmpty(), "ogrinfo (Debian package gdal-bin) is not on the PATH");
    QVERIFY(test::RunProgram(ogrinfo, {"-ro", "-al", "-so", QString::fromStdString(base + ".shp")}, &out));
    QVERIFY2(out.contains(QString("Feature Count: %1").arg(records)), qPrintable(out));
}

} // namespace

class RecordRewriteTest : public QObject
{
    Q_OBJECT

private slots:
    void rewrite_keepsCountAndDbf_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<std::vector<double>>("coords");
        QTest::addColumn<std::vector<double>>("expected");
        // A point record is two equal vertices in memory and one on disk.
        QTest::newRow("PointZ") << int(SHPT_POINTZ) << std::vector<double>{7, 8, 9, 7, 8, 9}
                                << std::vector<double>{7, 8, 9};
        QTest::newRow("PolyLineZ, more vertices") << int(SHPT_ARCZ)
                                                  << std::vector<double>{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}
                                                  << std::vector<double>{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
        QTest::newRow("PolyLineZ, fewer vertices") << int(SHPT_ARCZ) << std::vector<double>{5, 5, 5, 6, 6, 6}
                                                   << std::vector<double>{5, 5, 5, 6, 6, 6};
        const std::vector<double> ring{0, 0, 1, 0, 9, 1, 9, 9, 2, 9, 0, 2, 0, 0, 1};
        QTest::newRow("PolygonZ") << int(SHPT_POLYGONZ) << ring << ring;
    }

    void rewrite_keepsCountAndDbf()
    {
        QFETCH(int, type);
        QFETCH(std::vector<double>, coords);
        QFETCH(std::vector<double>, expected);
        QTemporaryDir dir;
        const std::string base = MakeFile(test::MakeTempDir(dir), "slot", type);
        const FileBytes before = Snapshot(base);
        const std::vector<double> untouched0 = test::ShpVertices(base, 0);
        const std::vector<double> untouched2 = test::ShpVertices(base, 2);

        std::string error;
        QVERIFY2(RewriteShapefileRecord(base + ".shp", 1, coords, error), error.c_str());
        int shapeType = -1;
        QCOMPARE(test::ShpVertices(base, 1, &shapeType), expected);
        QCOMPARE(shapeType, type);
        QCOMPARE(test::ShpVertices(base, 0), untouched0);
        QCOMPARE(test::ShpVertices(base, 2), untouched2);
        QCOMPARE(test::ShpRecordCount(base), 3);
        QCOMPARE(test::ReadAll(base + ".dbf"), before.dbf);
        ExpectReadableByOthers(base, 3);
    }

    void nullAndUnNull_keepTheSlot()
    {
        QTemporaryDir dir;
        const std::string base = MakeFile(test::MakeTempDir(dir), "lines", SHPT_ARCZ);
        const QByteArray dbf = test::ReadAll(base + ".dbf");
        std::string error;
        QVERIFY2(MarkNull(base + ".shp", 1, error), error.c_str());
        int shapeType = -1;
        QVERIFY(test::ShpVertices(base, 1, &shapeType).empty());
        QCOMPARE(shapeType, int(SHPT_NULL));
        QCOMPARE(test::ShpRecordCount(base), 3);
        ExpectReadableByOthers(base, 3);

        const std::vector<double> back{1, 2, 3, 4, 5, 6};
        QVERIFY2(RewriteShapefileRecord(base + ".shp", 1, back, error), error.c_str());
        QCOMPARE(test::ShpVertices(base, 1, &shapeType), back);
        QCOMPARE(shapeType, int(SHPT_ARCZ));
        QCOMPARE(test::ShpRecordCount(base), 3);
        QCOMPARE(test::ReadAll(base + ".dbf"), dbf);
        ExpectReadableByOthers(base, 3);
    }

    // "survey.2024" must not be taken for "survey" with an extension.
    void dottedName_leavesTheDecoyAlone()
    {
        QTemporaryDir dir;
        const QString folder = test::MakeTempDir(dir);
        const std::string decoy = MakeFile(folder, "survey", SHPT_ARCZ);
        const std::string dotted = MakeFile(folder, "survey.2024", SHPT_ARCZ);
        const FileBytes decoyBefore = Snapshot(decoy);
        std::string error;
        QVERIFY2(RewriteShapefileRecord(dotted + ".shp", 0, {9, 9, 9, 8, 8, 8}, error), error.c_str());
        QVERIFY2(MarkNull(dotted + ".shp", 2, error), error.c_str());
        QCOMPARE(test::ShpVertices(dotted, 0), (std::vector<double>{9, 9, 9, 8, 8, 8}));
        QVERIFY(Snapshot(decoy) == decoyBefore);
    }

    void upperCaseSuffix_opensTheSameFile()
    {
        QTemporaryDir dir;
        const std::string base = MakeFile(test::MakeTempDir(dir), "roads", SHPT_ARCZ);
        std::string error;
        QVERIFY2(RewriteShapefileRecord(base + ".SHP", 2, {1, 1, 1, 2, 2, 2}, error), error.c_str());
        QCOMPARE(test::ShpVertices(base, 2), (std::vector<double>{1, 1, 1, 2, 2, 2}));
    }

    void badInput_namesThePathAndChangesNothing_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("index");
        QTest::addColumn<std::vector<double>>("coords"); // empty: MarkNull
        QTest::addColumn<QString>("errorStart");
        const std::vector<double> line{1, 1, 1, 2, 2, 2};
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("missing .shp") << "no-shp" << 0 << line << "Failed to open shapefile for in-place edit: ";
        QTest::newRow("missing .shx") << "no-shx" << 0 << line << "Failed to open shapefile for in-place edit: ";
        QTest::newRow("folder as .shp") << "dir-shp" << 0 << line << "Failed to open shapefile for in-place edit: ";
        QTest::newRow("truncated .shp") << "cut-shp" << 0 << line << "The shapefile is damaged";
        QTest::newRow("truncated .shx") << "cut-shx" << 0 << line << "Failed to open shapefile for in-place edit: ";
        QTest::newRow("index past the end") << "" << 3 << line << "Record index 3 is outside the 3 records";
        QTest::newRow("NULL past the end") << "" << 3 << std::vector<double>{} << "Record index 3 is outside";
        QTest::newRow("negative index") << "" << -1 << line << "Record index -1 is outside";
        QTest::newRow("zero vertices") << "" << 0 << std::vector<double> { 1, 2 }
                                       << "Cannot rewrite a record with zero vertices";
        QTest::newRow("infinite z") << "" << 0 << std::vector<double> { 1, 1, inf, 2, 2, 2 }
                                    << "Cannot write record 0 of ";
        QTest::newRow("NaN z") << "" << 0 << std::vector<double>{1, 1, 1, 2, 2, nan} << "Cannot write record 0 of ";
    }

    void badInput_namesThePathAndChangesNothing()
    {
        QFETCH(QString, damage);
        QFETCH(int, index);
        QFETCH(std::vector<double>, coords);
        QFETCH(QString, errorStart);
        QTemporaryDir dir;
        const std::string base = MakeFile(test::MakeTempDir(dir), "slot", SHPT_ARCZ);
        const QString shp = QString::fromStdString(base + ".shp");
        const QString shx = QString::fromStdString(base + ".shx");
        if (damage == "no-shp") {
            QVERIFY(QFile::remove(shp));
        } else if (damage == "no-shx") {
            QVERIFY(QFile::remove(shx));
        } else if (damage == "dir-shp") {
            QVERIFY(QFile::remove(shp));
            QVERIFY(QDir().mkdir(shp));
        } else if (damage == "cut-shp") {
            QByteArray bytes = test::ReadAll(shp);
            bytes.chop(20); // into the last record, which the test edits first
            QVERIFY(test::WriteAll(shp, bytes));
        } else if (damage == "cut-shx") {
            QByteArray bytes = test::ReadAll(shx);
            bytes.chop(12);
            QVERIFY(test::WriteAll(shx, bytes));
        }
        if (damage == "cut-shp")
            index = 2;
        const FileBytes before = Snapshot(base);
        std::string error;
        const bool ok = coords.empty() ? MarkNull(base + ".shp", index, error)
                                       : RewriteShapefileRecord(base + ".shp", index, coords, error);
        QVERIFY(!ok);
        const QString text = QString::fromStdString(error);
        QVERIFY2(text.startsWith(errorStart), qPrintable(text));
        QVERIFY2(text.contains(shp), qPrintable(text));
        QVERIFY(Snapshot(base) == before);
        QCOMPARE(QFileInfo(shp).isDir(), damage == "dir-shp");
    }

#ifdef Q_OS_UNIX
    // A disk that fills up during the write (here: a file-size limit a few
    // bytes past the .shp's end, so part of the grown record lands) must
    // leave all three files exactly as they were.
    void failedWrite_isTakenBack()
    {
        QTemporaryDir dir;
        const std::string base = MakeFile(test::MakeTempDir(dir), "slot", SHPT_ARCZ);
        const FileBytes before = Snapshot(base);
        const std::vector<double> longer{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5};

        test::FileSizeLimit limit(qint64(before.shp.size()) + 10);
        QVERIFY(limit.IsSet());
        std::string error;
        const bool ok = RewriteShapefileRecord(base + ".shp", 0, longer, error);
        limit.Lift();

        QVERIFY(!ok);
        QVERIFY2(QString::fromStdString(error).startsWith("SHPWriteObject failed for record 0"), error.c_str());
        QVERIFY(Snapshot(base) == before);
    }
#endif
};

KORVANE_TEST(RecordRewriteTest)
#include "RecordRewriteTest.moc"
