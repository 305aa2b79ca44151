#include "ShapefileFixtures.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "vectorstore/IdSidecar.h"
#include "vectorstore/PendingAppend.h"
#include "vectorstore/Purge.h"
#include "vectorstore/RecordRewrite.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <shapefil.h>

using namespace korvane;
namespace ex = korvane::EditedGeometryShapeExporter;
using test::ReadAll;

namespace {

const std::vector<test::FixtureField>& kFields = test::SlotFrameworkFields();

// Four points with identifiers 1..4; the listed records become NULL shapes.
void WriteFixture(const std::string& base, const std::vector<int>& deleted, bool withId = true)
{
    std::vector<test::FixtureShape> shapes;
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 4; ++i) {
        const bool isDeleted = std::find(deleted.begin(), deleted.end(), i) != deleted.end();
        shapes.push_back(isDeleted ? test::FixtureShape{SHPT_NULL, {}, {}}
                                   : test::FixtureShape{SHPT_POINTZ, {}, {double(i), 0, 0}});
        rows.push_back({std::to_string(i + 1), "7", "0", "p" + std::to_string(i), "1", "#FF000000"});
    }
    std::vector<test::FixtureField> fields = kFields;
    if (!withId) {
        fields.erase(fields.begin());
        for (auto& row : rows)
            row.erase(row.begin());
    }
    QVERIFY(test::WriteShapefile(base, SHPT_POINTZ, shapes, fields, rows));
    QVERIFY(test::WriteAll(QString::fromStdString(base + ".cpg"), "UTF-8"));
}

QStringList PurgeLeftovers(const QString& folder)
{
    return QDir(folder).entryList({"*__kvpurge*"}, QDir::Files);
}

void Copy(const std::string& from, const std::string& to)
{
    QFile::remove(QString::fromStdString(to));
    QVERIFY2(QFile::copy(QString::fromStdString(from), QString::fromStdString(to)), to.c_str());
}

} // namespace

class PurgeTest : public QObject {
    Q_OBJECT

private slots:
    void cleanFileIsLeftByteForByte()
    {
        QTemporaryDir dir;
        const std::string base = test::MakeTempDir(dir).toStdString() + "/site_points";
        WriteFixture(base, {});
        const QByteArray shp = ReadAll(base + ".shp");
        const QByteArray dbf = ReadAll(base + ".dbf");
        int removed = -1;
        std::string error;
        QVERIFY(ex::PurgeDeletedRecords(base + ".shp", &removed, &error));
        QCOMPARE(removed, 0);
        QCOMPARE(ReadAll(base + ".shp"), shp);
        QCOMPARE(ReadAll(base + ".dbf"), dbf);
        QVERIFY(!QFile::exists(QString::fromStdString(base + ".kvid")));
    }

    void deletedRecordsGoAndTheHighestIdStays()
    {
        QTemporaryDir dir;
        const QString folder = test::MakeTempDir(dir);
        const std::string base = folder.toStdString() + "/site_points";
        WriteFixture(base, {1, 3});
        int removed = 0;
        std::string error;
        QVERIFY2(ex::PurgeDeletedRecords(base + ".shp", &removed, &error), error.c_str());
        QCOMPARE(removed, 2);
        QCOMPARE(test::ShpRecordCount(base), 2);
        QCOMPARE(test::DbfRecordCount(base), 2);
        QCOMPARE(test::DbfInteger(base, 0, "ID"), 1);
        QCOMPARE(test::DbfInteger(base, 1, "ID"), 3);
        QCOMPARE(test::DbfString(base, 1, "LNAME"), std::string("p2"));
        QCOMPARE(test::ShpVertices(base, 1), (std::vector<double>{2, 0, 0}));
        QCOMPARE(ex::ReadIdSidecar(base + ".shp"), 4);
        QCOMPARE(ReadAll(base + ".kvid"), QByteArray("4\n"));
        QCOMPARE(ReadAll(base + ".cpg"), QByteArray("UTF-8"));
        QVERIFY(PurgeLeftovers(folder).isEmpty());

        // The removed identifier 4 is never handed out again.
        GeometryBundlePaths paths;
        paths.points = base + ".shp";
        PendingEdits edits;
        edits.points.push_back({});
        edits.points[0].x = 99;
        const ShapeWriteResult result = ex::AppendPendingEdits(paths, edits, {}, {});
        QVERIFY2(result.ok, result.error.c_str());
        QCOMPARE(edits.points[0].objectId, 5);
    }

    // What the editor leaves: records nulled where they lie and one rewritten
    // longer, so its bytes moved to the file's end and the records are no
    // longer in file order.
    void recordsDeletedAndMovedInPlaceAreTold()
    {
        QTemporaryDir dir;
        const std::string base = test::MakeTempDir(dir).toStdString() + "/site_lines";
        std::vector<test::FixtureShape> shapes;
        std::vector<std::vector<std::string>> rows;
        for (int i = 0; i < 5; ++i) {
            shapes.push_back({SHPT_ARCZ, {0}, {double(i), 0, 0, double(i), 1, 0, double(i), 2, 1}});
            rows.push_back({std::to_string(i + 1), "7", "1", "l" + std::to_string(i), "1", "#FF000000"});
        }
        QVERIFY(test::WriteShapefile(base, SHPT_ARCZ, shapes, kFields, rows));
        std::string error;
        const std::vector<double> longer{9, 0, 0, 9, 1, 0, 9, 2, 0, 9, 3, 0, 9, 4, 0};
        QVERIFY2(RewriteShapefileRecord(base + ".shp", 3, longer, error), error.c_str());
        for (const int nulled : {0, 2})
            QVERIFY2(MarkNull(base + ".shp", nulled, error), error.c_str());
        int removed = 0;
        QVERIFY2(ex::PurgeDeletedRecords(base + ".shp", &removed, &error), error.c_str());
        QCOMPARE(removed, 2);
        QCOMPARE(test::ShpRecordCount(base), 3);
        QCOMPARE(test::DbfInteger(base, 0, "ID"), 2);
        QCOMPARE(test::DbfInteger(base, 1, "ID"), 4);
        QCOMPARE(test::ShpVertices(base, 1), longer);
        QCOMPARE(test::ShpVertices(base, 2), (std::vector<double>{4, 0, 0, 4, 1, 0, 4, 2, 1}));
    }

    void everyRecordDeletedKeepsTheFields()
    {
        QTemporaryDir dir;
        const std::string base = test::MakeTempDir(dir).toStdString() + "/site_points";
        WriteFixture(base, {0, 1, 2, 3});
        const auto layout = test::DbfLayout(base);
        QVERIFY(ex::PurgeDeletedRecords(base + ".shp"));
        QCOMPARE(test::ShpRecordCount(base), 0);
        QCOMPARE(test::DbfRecordCount(base), 0);
        QCOMPARE(test::DbfLayout(base), layout);
    }

    void identifierSidecarNeedsAnIdColumnAndPositiveIds()
    {
        QTemporaryDir dir;
        const std::string folder = test::MakeTempDir(dir).toStdString();
        WriteFixture(folder + "/noid", {0}, false);
        QVERIFY(ex::PurgeDeletedRecords(folder + "/noid.shp"));
        QCOMPARE(test::ShpRecordCount(folder + "/noid"), 3);
        QVERIFY(!QFile::exists(QString::fromStdString(folder + "/noid.kvid")));

        QVERIFY(test::WriteShapefile(folder + "/zero", SHPT_POINTZ,
                                     {{SHPT_NULL, {}, {}}, {SHPT_POINTZ, {}, {1, 1, 1}}}, kFields,
                                     {{"0", "1", "0", "", "0", ""}, {"-3", "1", "0", "", "0", ""}}));
        QVERIFY(ex::PurgeDeletedRecords(folder + "/zero.shp"));
        QVERIFY(!QFile::exists(QString::fromStdString(folder + "/zero.kvid")));
    }

    void refusalsLeaveTheFileUnchanged_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("dbf missing") << "nodbf" << "Attribute file missing for %1.shp; left unchanged";
        QTest::newRow("row count") << "rows" << "Attribute rows of %1.dbf do not match its shapes; left unchanged";
        QTest::newRow("shx missing") << "noshx" << "Shapefile not found: %1.shp";
        QTest::newRow("truncated") << "truncated" << "Corrupt record 3 in %1.shp; left unchanged";
    }
    void refusalsLeaveTheFileUnchanged()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString folder = test::MakeTempDir(dir);
        const std::string base = folder.toStdString() + "/site_points";
        WriteFixture(base, {1});
        if (damage == "nodbf") {
            QVERIFY(QFile::remove(QString::fromStdString(base + ".dbf")));
        } else if (damage == "noshx") {
            QVERIFY(QFile::remove(QString::fromStdString(base + ".shx")));
        } else if (damage == "rows") {
            QVERIFY(test::WriteShapefile(base + "x", SHPT_POINTZ, {}, kFields, {{"1"}, {"2"}, {"3"}}));
            Copy(base + "x.dbf", base + ".dbf");
        } else if (damage == "truncated") {
            QByteArray shp = ReadAll(base + ".shp");
            shp.chop(10);
            QVERIFY(test::WriteAll(QString::fromStdString(base + ".shp"), shp));
        }
        const QStringList filesBefore = QDir(folder).entryList(QDir::Files);
        const QByteArray shp = ReadAll(base + ".shp");
        const QByteArray dbf = ReadAll(base + ".dbf");
        std::string error;
        int removed = -1;
        QVERIFY(!ex::PurgeDeletedRecords(base + ".shp", &removed, &error));
        QCOMPARE(QString::fromStdString(error), message.arg(QString::fromStdString(base)));
        QCOMPARE(removed, 0);
        QCOMPARE(ReadAll(base + ".shp"), shp);
        QCOMPARE(ReadAll(base + ".dbf"), dbf);
        QCOMPARE(QDir(folder).entryList(QDir::Files), filesBefore);
    }

    void dbfMissingIsFineWithoutDeletedRecords()
    {
        QTemporaryDir dir;
        const std::string base = test::MakeTempDir(dir).toStdString() + "/a";
        WriteFixture(base, {});
        QVERIFY(QFile::remove(QString::fromStdString(base + ".dbf")));
        QVERIFY(ex::PurgeDeletedRecords(base + ".shp"));
    }

    void sidecarValues_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << QByteArray("42\n") << 42;
        QTest::newRow("crlf and blanks") << QByteArray("  \t17\r\n") << 17;
        QTest::newRow("trailing text") << QByteArray("8 ids") << 8;
        QTest::newRow("largest") << QByteArray("2147483647") << 2147483647;
        QTest::newRow("zero") << QByteArray("0\n") << 0;
        QTest::newRow("negative") << QByteArray("-5\n") << 0;
        QTest::newRow("too large") << QByteArray("2147483648\n") << 0;
        QTest::newRow("word") << QByteArray("seven\n") << 0;
        QTest::newRow("empty") << QByteArray() << 0;
    }
    void sidecarValues()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, value);
        QTemporaryDir dir;
        const std::string base = test::MakeTempDir(dir).toStdString() + "/s";
        QVERIFY(test::WriteAll(QString::fromStdString(base + ".kvid"), content));
        QCOMPARE(ex::ReadIdSidecar(base + ".SHP"), value);
        QCOMPARE(ex::ReadIdSidecar(base + ".missing.shp"), 0);
    }

    void upperCaseFilesKeepTheirNames()
    {
        QTemporaryDir dir;
        const QString folder = test::MakeTempDir(dir);
        const std::string lower = folder.toStdString() + "/tmpname";
        WriteFixture(lower, {2});
        const std::string base = folder.toStdString() + "/SITE_POINTS";
        for (const char* ext : {"shp", "shx", "dbf"}) {
            std::string upper = ext;
            for (char& c : upper)
                c = char(std::toupper(c));
            QVERIFY(QFile::rename(QString::fromStdString(lower + "." + ext),
                                  QString::fromStdString(base + "." + upper)));
        }
        int removed = 0;
        std::string error;
        QVERIFY2(ex::PurgeDeletedRecords(base + ".SHP", &removed, &error), error.c_str());
        QCOMPARE(removed, 1);
        QCOMPARE(QDir(folder).entryList({"SITE_POINTS*"}, QDir::Files, QDir::Name),
                 (QStringList{"SITE_POINTS.DBF", "SITE_POINTS.SHP", "SITE_POINTS.SHX", "SITE_POINTS.kvid"}));
        QCOMPARE(test::ShpRecordCount(base), 3);
    }

    // What a crash leaves at each step of a purge, and what the next purge
    // must make of it: always the purged file, with no leftovers.
    void interruptedPurgesAreRecovered_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("upperCase");
        QTest::newRow("while writing the copy") << "copy" << false;
        QTest::newRow("while moving live files aside") << "aside" << false;
        QTest::newRow("while moving copies in") << "in" << false;
        QTest::newRow("all live files aside") << "allaside" << false;
        QTest::newRow("after the commit marker") << "marker" << false;
        QTest::newRow("moving aside, upper-case names") << "aside" << true;
        QTest::newRow("moving in, upper-case names") << "in" << true;
    }
    void interruptedPurgesAreRecovered()
    {
        QFETCH(QString, state);
        QFETCH(bool, upperCase);
        QTemporaryDir dir;
        const QString folder = test::MakeTempDir(dir);
        const std::string root = folder.toStdString();
        // The original with two deleted records, and the purged result.
        const std::string original = root + "/orig";
        const std::string cleaned = root + "/clean";
        WriteFixture(original, {0, 2});
        WriteFixture(cleaned, {0, 2});
        QVERIFY(ex::PurgeDeletedRecords(cleaned + ".shp"));
        QVERIFY(QDir(folder).mkdir("live"));
        const std::string base = root + "/live/site";
        auto live = [&](const char* ext) {
            std::string e = ext;
            if (upperCase)
                for (char& c : e)
                    c = char(std::toupper(c));
            return base + "." + e;
        };
        const char* exts[] = {"shp", "shx", "dbf"};
        if (upperCase) {
            QFile names(QString::fromStdString(ex::PurgeNamesPath(base)));
            QVERIFY(names.open(QIODevice::WriteOnly));
            names.write("SHP\nSHX\nDBF\n");
        }
        if (state == "copy") {
            for (const char* e : exts)
                Copy(original + "." + e, live(e));
            QVERIFY(test::WriteAll(QString::fromStdString(ex::PurgeTempPath(base, "shp")), "partial"));
            QFile::remove(QString::fromStdString(ex::PurgeNamesPath(base)));
        } else if (state == "aside") {
            Copy(original + ".shp", ex::PurgeBackupPath(base, "shp"));
            Copy(original + ".shx", live("shx"));
            Copy(original + ".dbf", live("dbf"));
            for (const char* e : exts)
                Copy(cleaned + "." + e, ex::PurgeTempPath(base, e));
        } else if (state == "allaside") {
            for (const char* e : exts) {
                Copy(original + "." + e, ex::PurgeBackupPath(base, e));
                Copy(cleaned + "." + e, ex::PurgeTempPath(base, e));
            }
        } else if (state == "in") {
            for (const char* e : exts)
                Copy(original + "." + e, ex::PurgeBackupPath(base, e));
            Copy(cleaned + ".shp", live("shp"));
            Copy(cleaned + ".shx", ex::PurgeTempPath(base, "shx"));
            Copy(cleaned + ".dbf", ex::PurgeTempPath(base, "dbf"));
        } else if (state == "marker") {
            for (const char* e : exts)
                Copy(cleaned + "." + e, live(e));
            Copy(original + ".shx", ex::PurgeBackupPath(base, "shx"));
            QVERIFY(test::WriteAll(QString::fromStdString(ex::PurgeCommitMarkerPath(base)), {}));
        }

        int removed = -1;
        std::string error;
        QVERIFY2(ex::PurgeDeletedRecords(live("shp"), &removed, &error), error.c_str());
        QCOMPARE(removed, state == "marker" ? 0 : 2);
        const QStringList expected = upperCase ? QStringList{"site.DBF", "site.SHP", "site.SHX", "site.kvid"}
                                               : QStringList{"site.dbf", "site.kvid", "site.shp", "site.shx"};
        QStringList files = QDir(QString::fromStdString(root + "/live")).entryList(QDir::Files);
        if (state == "marker")
            files.append("site.kvid"); // nothing was purged in this run, so no sidecar was written
        files.sort();
        QStringList sortedExpected = expected;
        sortedExpected.sort();
        QCOMPARE(files, sortedExpected);
        QCOMPARE(test::ShpRecordCount(base), 2);
        QCOMPARE(test::DbfRecordCount(base), 2);
        QCOMPARE(test::DbfInteger(base, 0, "ID"), 2);
        QCOMPARE(test::DbfInteger(base, 1, "ID"), 4);
    }

    // A move that fails part way through the swap puts back what was moved.
    void failedSwapRollsBack()
    {
        QTemporaryDir dir;
        const QString folder = test::MakeTempDir(dir);
        const std::string base = folder.toStdString() + "/site";
        WriteFixture(base, {1});
        const QByteArray shp = ReadAll(base + ".shp");
        const QByteArray shx = ReadAll(base + ".shx");
        // A folder where the .shx backup would go makes that move fail.
        const QString blocker = QString::fromStdString(ex::PurgeBackupPath(base, "shx"));
        QVERIFY(QDir().mkpath(blocker + "/keep"));
        std::string error;
        QVERIFY(!ex::PurgeDeletedRecords(base + ".shp", nullptr, &error));
        QVERIFY2(QString::fromStdString(error).startsWith(QString::fromStdString("Could not replace " + base + ".shx: ")),
                 error.c_str());
        QVERIFY(QString::fromStdString(error).endsWith("; left unchanged"));
        QCOMPARE(ReadAll(base + ".shp"), shp);
        QCOMPARE(ReadAll(base + ".shx"), shx);
        QVERIFY(!QFile::exists(QString::fromStdString(ex::PurgeBackupPath(base, "shp"))));
        QCOMPARE(QDir(folder).entryList({"*__kvpurge_tmp*", "*__kvpurge_names"}, QDir::Files), QStringList());
    }

    void failedRecoveryStopsBeforeTheShapefile()
    {
        QTemporaryDir dir;
        const QString folder = test::MakeTempDir(dir);
        const std::string base = folder.toStdString() + "/site";
        WriteFixture(base, {1});
        Copy(base + ".shp", ex::PurgeBackupPath(base, "shp"));
        QVERIFY(QFile::remove(QString::fromStdString(base + ".shp")));
        QVERIFY(QDir().mkpath(QString::fromStdString(base + ".shp/keep")));
        std::string error;
        QVERIFY(!ex::PurgeDeletedRecords(base + ".shp", nullptr, &error));
        QVERIFY2(QString::fromStdString(error).startsWith(
                     QString::fromStdString("Could not restore " + base + ".shp from an interrupted cleanup: ")),
                 error.c_str());
        QVERIFY(QFile::exists(QString::fromStdString(ex::PurgeBackupPath(base, "shp"))));
    }
};

KORVANE_TEST(PurgeTest)
#include "PurgeTest.moc"
