#include "AnalysisFixture.h"

#include "analysis/ProfileLas.h"
#include "importers/LasTestFile.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <cmath>

using namespace korvane;
using namespace korvane::test;

namespace {

const ProfileBand kBand{0.0, 0.0, 0.0, 10.0, 0.0, 0.0, 2.0};

QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class ProfileLasTest : public QObject
{
    Q_OBJECT

private slots:
    void lasExtension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("las");
        QTest::newRow("lower") << "a.las" << true;
        QTest::newRow("upper") << "b.LAS" << true;
        QTest::newRow("laz") << "c.laz" << false;
        QTest::newRow("only the extension") << ".las" << true;
        QTest::newRow("too short") << "las" << false;
        QTest::newRow("no dot") << "alas" << false;
    }
    void lasExtension()
    {
        QFETCH(QString, path);
        QFETCH(bool, las);
        QCOMPARE(HasLasExtension(path.toStdString()), las);
    }

    // The header values of the export, read back through LASzip.
    void exportWritesTheBandPoints()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        const QString source = folder + "/a.las";
        QVERIFY(WriteTestLas(source, {{1.0, 0.5, 10.0}, {2.0, -0.5, 11.0}, {4.0, 0.0, 12.5}, {5.0, 3.0, 9.0}}));
        const QString target = folder + "/band.las";
        std::string error;
        size_t count = 99;
        QVERIFY(ExportProfileBandLas(kBand, {source.toStdString()}, target.toStdString(), &error, &count));
        QCOMPARE(count, size_t(3));
        const LasTestFile file = LasTestFile::Read(target);
        QVERIFY(file.ok);
        QCOMPARE(file.versionMinor, 2);
        QCOMPARE(file.pointFormat, 1);
        QCOMPARE(file.recordLength, 28);
        QCOMPARE(file.software, QByteArray("Korvane (profile export)").leftJustified(32, '\0'));
        QCOMPARE(file.count, std::uint64_t(3));
        QCOMPARE(file.scale[0], 0.001);
        QCOMPARE(file.offset[0], 2.5);
        QCOMPARE(file.min[0], 1.0);
        QCOMPARE(file.max[0], 4.0);
        QCOMPARE(file.offset[2], 11.25);
        QCOMPARE(file.points[2].x, 4.0);
        QCOMPARE(file.points[2].z, 12.5);
        QCOMPARE(int(file.points[1].intensity), 1);
        QCOMPARE(FolderEntries(folder), QStringList({"a.las", "band.las"}));
    }

    // An unreadable .las source is reported and skipped; a .laz is not read.
    void brokenSourceDoesNotStopTheExport()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        QFile broken(folder + "/a.las");
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a LAS file");
        broken.close();
        QVERIFY(WriteTestLas(folder + "/b.LAS", {{3.0, 0.0, 1.0}, {6.0, 0.9, 2.0}}));
        QVERIFY(WriteTestLas(folder + "/c.laz", {{4.0, 0.0, 1.0}}));
        std::string error;
        size_t count = 0;
        const std::vector<std::string> sources{(folder + "/a.las").toStdString(), (folder + "/b.LAS").toStdString(),
                                               (folder + "/c.laz").toStdString()};
        QVERIFY(ExportProfileBandLas(kBand, sources, (folder + "/out.las").toStdString(), &error, &count));
        QCOMPARE(count, size_t(2));
        QVERIFY2(error.find("a.las") != std::string::npos, error.c_str());
    }

    // A truncated source keeps the points before the fault.
    void truncatedSourceKeepsItsFirstPoints()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        std::vector<EdgePoint> points;
        for (int i = 0; i < 100; ++i)
            points.push_back({0.05 * i, 0.0, 1.0});
        const QString path = folder + "/t.las";
        QVERIFY(WriteTestLas(path, points));
        QFile file(path);
        QVERIFY(file.resize(file.size() - 28 * 40 - 5));
        std::vector<ProfileLasPoint> out;
        std::string error;
        QVERIFY(ScanLasForProfileBand(path.toStdString(), kBand, out, 0, &error));
        QVERIFY(out.size() >= 50 && out.size() < 100);
        QCOMPARE(out[10].gpsTime, 1.0);
    }

    void scanStopsAtTheCap()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        const QString path = folder + "/c.las";
        QVERIFY(WriteTestLas(path, {{1, 0, 0}, {20, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
        std::vector<ProfileLasPoint> out;
        QVERIFY(ScanLasForProfileBand(path.toStdString(), kBand, out, 2, nullptr));
        QCOMPARE(out.size(), size_t(2));
        QCOMPARE(out[1].x, 2.0);
        std::string error;
        QVERIFY(!ScanLasForProfileBand((folder + "/missing.las").toStdString(), kBand, out, 0, &error));
        QCOMPARE(QString::fromStdString(error), "Failed to open LAS file: " + folder + "/missing.las");
    }

    // Failed exports leave no partial file and never replace an existing one.
    void failedExportLeavesTheTargetAlone_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("invalid band") << 0 << "No valid profile band to export.";
        QTest::newRow("no points") << 1 << "No points fell inside the profile band \u2014 nothing to export.";
        QTest::newRow("folder is a file") << 2 << "Failed to open LAS writer: cannot create a file in";
        QTest::newRow("target is a folder") << 3 << "Failed to close LAS writer: cannot replace";
    }
    void failedExportLeavesTheTargetAlone()
    {
        QFETCH(int, failure);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        const QString source = folder + "/s.las";
        QVERIFY(WriteTestLas(source, {{1.0, 0.0, 1.0}, {30.0, 30.0, 1.0}}));
        const QString outFolder = folder + "/out";
        QVERIFY(QDir().mkpath(outFolder));
        QString target = outFolder + "/band.las";
        if (failure == 2)
            target = outFolder + "/band.las/inner.las";
        if (failure == 3)
            QVERIFY(QDir().mkpath(outFolder + "/band.las"));
        else
            QVERIFY(WriteTestLas(outFolder + "/band.las", {{7.0, 7.0, 7.0}}));
        ProfileBand band = kBand;
        if (failure == 0)
            band.endX = band.startX;
        if (failure == 1)
            band.startY = band.endY = 20.0;
        std::string error;
        size_t count = 7;
        QVERIFY(!ExportProfileBandLas(band, {source.toStdString()}, target.toStdString(), &error, &count));
        QCOMPARE(count, size_t(0));
        QVERIFY2(QString::fromStdString(error).startsWith(message), error.c_str());
        QCOMPARE(QDir(outFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({"band.las"}));
        if (failure != 3)
            QCOMPARE(LasTestFile::Read(outFolder + "/band.las").points.at(0).x, 7.0);
    }

    // A successful export replaces an existing file as a whole.
    void exportReplacesAnExistingFile()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        QVERIFY(WriteTestLas(folder + "/s.las", {{1.0, 0.0, 1.0}}));
        QFile existing(folder + "/band.las");
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write(QByteArray(5000, 'x'));
        existing.close();
        std::string error;
        size_t count = 0;
        QVERIFY(ExportProfileBandLas(kBand, {(folder + "/s.las").toStdString()}, (folder + "/band.las").toStdString(),
                                     &error, &count));
        QCOMPARE(LasTestFile::Read(folder + "/band.las").count, std::uint64_t(1));
        QCOMPARE(FolderEntries(folder), QStringList({"band.las", "s.las"}));
    }
};

KORVANE_TEST(ProfileLasTest)
#include "ProfileLasTest.moc"
