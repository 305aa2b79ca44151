#include "converter/ConvertLasToOctree.h"
#include "converter/ConverterSupport.h"
#include "octree/OctreeHierarchy.h"
#include "octree/OctreeMetadata.h"

#include "LasFixture.h"
#include "OctreeChecker.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <map>
#include <set>

using korvane::test::CheckedRecord;
using korvane::test::FixtureOptions;
using korvane::test::FixturePoint;
using korvane::test::OctreeContents;

Q_DECLARE_METATYPE(FixtureOptions)

namespace {

std::string Convert(const QString& input, const QString& output, std::atomic<bool>* cancel = nullptr,
                    const korvane::ConversionProgressCallback& progress = {})
{
    return korvane::ConvertLasToOctree(input.toStdString(), output.toStdString(), cancel, progress);
}

// Converts and checks the octree against its source, record by record.
void ConvertAndVerify(const QString& source, const QString& output, std::size_t expectedPoints,
                      OctreeContents* contents = nullptr)
{
    const std::string result = Convert(source, output);
    QVERIFY2(result.empty(), result.c_str());
    OctreeContents local;
    OctreeContents& octree = contents ? *contents : local;
    QString error;
    QVERIFY2(korvane::test::CheckOctreeFolder(output, &octree, &error), qPrintable(error));
    std::vector<CheckedRecord> expected;
    QVERIFY2(korvane::test::ExpectedRecords(source, octree, &expected, &error), qPrintable(error));
    QCOMPARE(octree.records.size(), expectedPoints);
    QCOMPARE(octree.metadata["points"].toInteger(), qint64(expected.size()));
    QVERIFY2(octree.records == expected, "the octree's records differ from the source's points");
    const QStringList leftovers = QDir(output).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(leftovers, QStringList({"hierarchy.bin", "metadata.json", "octree.bin"}));
}

// Each node's records, sorted: what the octree holds, whatever order the
// workers happened to write the nodes in.
std::map<std::string, std::vector<QByteArray>> RecordsPerNode(const QString& folder, const OctreeContents& octree)
{
    QFile file(folder + "/octree.bin");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    std::map<std::string, std::vector<QByteArray>> nodes;
    for (const auto& [name, node] : octree.nodes) {
        std::vector<QByteArray>& records = nodes[name];
        for (std::uint32_t i = 0; i < node.numPoints; ++i)
            records.push_back(bytes.mid(node.byteOffset + qint64(i) * octree.recordSize, octree.recordSize));
        std::sort(records.begin(), records.end());
    }
    return nodes;
}

QStringList TemporariesIn(const QString& folder)
{
    QStringList found;
    for (const char* name : {"chunks", ".hierarchyChunks", "tmpChunkRoots.bin", "octree.bin", "hierarchy.bin", "metadata.json"}) {
        if (QFileInfo::exists(folder + "/" + name))
            found << name;
    }
    return found;
}

} // namespace

class ConvertLasToOctreeTest : public QObject
{
    Q_OBJECT

private slots:
    void everyPointFormat_data()
    {
        QTest::addColumn<FixtureOptions>("options");
        for (int format = 0; format <= 7; ++format) {
            for (bool compressed : {false, true}) {
                FixtureOptions options;
                options.pointFormat = format;
                options.compressed = compressed;
                const QByteArray name = QByteArray("format ") + QByteArray::number(format) + (compressed ? " laz" : " las");
                QTest::newRow(name.constData()) << options;
            }
        }
        FixtureOptions extra;
        extra.pointFormat = 3;
        extra.extraAttributes = {{3, "extra_u16"}, {9, "extra_float"}, {10, "extra_double"}};
        QTest::newRow("format 3 with extra bytes") << extra;
        extra.compressed = true;
        extra.pointFormat = 7;
        QTest::newRow("format 7 laz with extra bytes") << extra;
        FixtureOptions noColour;
        noColour.pointFormat = 1;
        noColour.extraAttributes = {{2, "extra_i8"}};
        QTest::newRow("format 1 laz, no colour, extra byte") << noColour;
    }
    void everyPointFormat()
    {
        QFETCH(FixtureOptions, options);
        QTemporaryDir dir;
        const QString folder = korvane::test::MakeTempDir(dir);
        const QString source = folder + (options.compressed ? "/cloud.laz" : "/cloud.las");
        std::vector<FixturePoint> points = korvane::test::MakeRandomPoints(30000, 7);
        for (FixturePoint& p : points) {
            for (std::size_t e = 0; e < options.extraAttributes.size() * 8; ++e)
                p.extraBytes.push_back(static_cast<std::uint8_t>(p.intensity + e));
        }
        QString error;
        QVERIFY2(korvane::test::WriteLasFixture(source, options, points, &error), qPrintable(error));
        OctreeContents octree;
        ConvertAndVerify(source, folder + "/cloud_octree", points.size(), &octree);
        QCOMPARE(octree.metadata["name"].toString(), QString("cloud"));
        QVERIFY(octree.metadata.contains("tightBoundingBox"));
        korvane::OctreeMetadata viewerMetadata;
        QCOMPARE(korvane::ReadOctreeMetadata((folder + "/cloud_octree/metadata.json").toStdString(), viewerMetadata),
                 korvane::OctreeLoadResult::Success);
        QCOMPARE(viewerMetadata.bytesPerPoint, octree.recordSize);
        const bool hasClassification = std::any_of(octree.metadata["attributes"].toArray().begin(),
                                                   octree.metadata["attributes"].toArray().end(),
                                                   [](const QJsonValue& v) {
                                                       return v.toObject()["name"] == "classification"
                                                           && v.toObject()["histogram"].toArray().size() == 256;
                                                   });
        QVERIFY(hasClassification);
    }

    // A clustered cloud splits deep enough for hierarchy proxies and chunks
    // that are split again inside their own box.
    void deepClusteredCloud()
    {
        QTemporaryDir dir;
        const QString folder = korvane::test::MakeTempDir(dir);
        std::vector<FixturePoint> points = korvane::test::MakeRandomPoints(60000, 11, 2000, 2000, 50);
        const std::vector<FixturePoint> cluster = korvane::test::MakeRandomPoints(140000, 12, 2, 2, 2, 500900, 4000900, 110);
        points.insert(points.end(), cluster.begin(), cluster.end());
        FixtureOptions options;
        options.compressed = true;
        QString error;
        QVERIFY2(korvane::test::WriteLasFixture(folder + "/deep.laz", options, points, &error), qPrintable(error));
        OctreeContents octree;
        ConvertAndVerify(folder + "/deep.laz", folder + "/deep_octree", points.size(), &octree);
        QVERIFY2(octree.deepestLevel > 8, qPrintable(QString::number(octree.deepestLevel)));

        // The viewer's own reader sees the same tree.
        const std::string out = (folder + "/deep_octree").toStdString();
        korvane::OctreeMetadata metadata;
        QCOMPARE(korvane::ReadOctreeMetadata(out + "/metadata.json", metadata), korvane::OctreeLoadResult::Success);
        QCOMPARE(metadata.depth, octree.deepestLevel);
        korvane::OctreeHierarchy hierarchy;
        QCOMPARE(hierarchy.Load(out + "/hierarchy.bin", metadata), korvane::OctreeLoadResult::Success);
        QCOMPARE(hierarchy.NodeCount(), octree.nodes.size());
        for (const auto& [name, node] : octree.nodes) {
            const korvane::OctreeNode* loaded = hierarchy.FindNode(name);
            QVERIFY2(loaded, name.c_str());
            QCOMPARE(loaded->numPoints, std::uint64_t(node.numPoints));
            QCOMPARE(loaded->byteOffset, node.byteOffset);
        }
    }

    // The passes split the work by the number of cores (batches, the top of
    // the tree sampled subtree by subtree); one thread must make the same tree.
    void sameOctreeOnOneThreadAndOnAll()
    {
        QTemporaryDir dir;
        const QString folder = korvane::test::MakeTempDir(dir);
        std::vector<FixturePoint> points = korvane::test::MakeRandomPoints(150000, 21, 3000, 3000, 60);
        const std::vector<FixturePoint> cluster = korvane::test::MakeRandomPoints(100000, 22, 5, 5, 5, 501500, 4001500, 120);
        points.insert(points.end(), cluster.begin(), cluster.end());
        FixtureOptions options;
        options.compressed = true;
        options.pointFormat = 3;
        QString error;
        QVERIFY2(korvane::test::WriteLasFixture(folder + "/survey.laz", options, points, &error), qPrintable(error));
        OctreeContents one, all;
        korvane::setThreadLimit(1);
        const std::string single = Convert(folder + "/survey.laz", folder + "/one");
        korvane::setThreadLimit(0);
        QVERIFY2(single.empty(), single.c_str());
        ConvertAndVerify(folder + "/survey.laz", folder + "/all", points.size(), &all);
        QVERIFY2(korvane::test::CheckOctreeFolder(folder + "/one", &one, &error), qPrintable(error));
        QVERIFY(all.nodes.size() > 100);
        QCOMPARE(one.metadata, all.metadata);
        const auto oneNodes = RecordsPerNode(folder + "/one", one);
        const auto allNodes = RecordsPerNode(folder + "/all", all);
        QCOMPARE(oneNodes.size(), all.nodes.size());
        for (const auto& [name, records] : allNodes)
            QVERIFY2(oneNodes.count(name) && oneNodes.at(name) == records, name.c_str());
    }

    void tinyAndDegenerateClouds_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("identical");
        QTest::addColumn<int>("expectedPoints");
        QTest::newRow("one point") << 1 << false << 1;
        QTest::newRow("19 points, threshold 0") << 19 << false << 19;
        QTest::newRow("100 identical points") << 100 << true << 100;
        QTest::newRow("25000 identical points are thinned") << 25000 << true << 1;
    }
    void tinyAndDegenerateClouds()
    {
        QFETCH(int, count);
        QFETCH(bool, identical);
        QFETCH(int, expectedPoints);
        QTemporaryDir dir;
        const QString folder = korvane::test::MakeTempDir(dir);
        std::vector<FixturePoint> points = korvane::test::MakeRandomPoints(count, 3);
        if (identical) {
            for (FixturePoint& p : points)
                p = points.front();
        }
        QVERIFY(korvane::test::WriteLasFixture(folder + "/tiny.las", {}, points));
        const std::string result = Convert(folder + "/tiny.las", folder + "/out");
        QVERIFY2(result.empty(), result.c_str());
        OctreeContents octree;
        QString error;
        QVERIFY2(korvane::test::CheckOctreeFolder(folder + "/out", &octree, &error), qPrintable(error));
        QCOMPARE(int(octree.records.size()), expectedPoints);
        // The root always describes the whole cloud cube, however few chunks.
        QVERIFY(octree.nodes.count("r"));
        QVERIFY(octree.metadata["hierarchy"].toObject()["depth"].toInt() > 0 || count == 1);
        if (!identical) {
            std::vector<CheckedRecord> expected;
            QVERIFY(korvane::test::ExpectedRecords(folder + "/tiny.las", octree, &expected, &error));
            QVERIFY(octree.records == expected);
        }
    }

    void headerBoundsTooSmallAreMeasured()
    {
        QTemporaryDir dir;
        const QString folder = korvane::test::MakeTempDir(dir);
        const std::vector<FixturePoint> points = korvane::test::MakeRandomPoints(5000, 5);
        FixtureOptions options;
        options.headerBounds = {{{500010.0, 4000010.0, 105.0}, {500050.0, 4000050.0, 110.0}}};
        QVERIFY(korvane::test::WriteLasFixture(folder + "/narrow.las", options, points));
        OctreeContents octree;
        ConvertAndVerify(folder + "/narrow.las", folder + "/out", points.size(), &octree);
        const QJsonObject tight = octree.metadata["tightBoundingBox"].toObject();
        QVERIFY(tight["min"].toArray()[0].toDouble() < 500001.0);
        QVERIFY(tight["max"].toArray()[0].toDouble() > 500090.0);
    }

    void nameIsEscapedInMetadata()
    {
        QTemporaryDir dir;
        const QString folder = korvane::test::MakeTempDir(dir);
        const QString source = folder + "/say \"hi\" \\ there.las";
        QVERIFY(korvane::test::WriteLasFixture(source, {}, korvane::test::MakeRandomPoints(100, 1)));
        OctreeContents octree;
        ConvertAndVerify(source, folder + "/out", 100, &octree);
        QCOMPARE(octree.metadata["name"].toString(), QString("say \"hi\" \\ there"));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expectedPrefix");
        QTest::newRow("missing input") << "missing" << "Input file does not exist: ";
        QTest::newRow("no points") << "empty" << "Input file contains no points: ";
        QTest::newRow("not a LAS file") << "garbage" << "Conversion failed: PotreeConverter: could not open '";
        // Bounds that would reach the margin's logarithm as a NaN, or make a
        // cube of negative size.
        QTest::newRow("NaN header bounds") << "nan bounds"
                                           << "Conversion failed: The LAS header of <path> declares bounds that are "
                                              "not finite numbers.";
        QTest::newRow("inverted header bounds") << "inverted bounds"
                                                << "Conversion failed: The LAS header of <path> declares a z minimum "
                                                   "above its maximum.";
    }
    void failures()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expectedPrefix);
        QTemporaryDir dir;
        const QString folder = korvane::test::MakeTempDir(dir);
        const QString source = folder + "/in.las";
        if (kind == "empty") {
            QVERIFY(korvane::test::WriteLasFixture(source, {}, {}));
        } else if (kind == "garbage") {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(400, 'x'));
        } else if (kind.endsWith("bounds")) {
            korvane::test::FixtureOptions options;
            options.headerBounds = kind == "nan bounds"
                ? std::pair<std::vector<double>, std::vector<double>>{{std::nan(""), 0, 0}, {1e6, 1e7, 1e3}}
                : std::pair<std::vector<double>, std::vector<double>>{{0, 0, 500}, {1e6, 1e7, 100}};
            QVERIFY(korvane::test::WriteLasFixture(source, options, korvane::test::MakeRandomPoints(100, 1)));
        }
        const QString result = QString::fromStdString(Convert(source, folder + "/out"));
        QVERIFY2(result.startsWith(expectedPrefix.replace("<path>", source)), qPrintable(result));
        QCOMPARE(TemporariesIn(folder + "/out"), QStringList());
    }

    void cancelBeforeStartRemovesOutputs()
    {
        QTemporaryDir dir;
        const QString folder = korvane::test::MakeTempDir(dir);
        QVERIFY(korvane::test::WriteLasFixture(folder + "/a.las", {}, korvane::test::MakeRandomPoints(1000, 2)));
        QDir().mkpath(folder + "/out");
        for (const char* stale : {"/out/octree.bin", "/out/metadata.json", "/out/hierarchy.bin"}) {
            QFile file(folder + stale);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        std::atomic<bool> cancel{true};
        QCOMPARE(Convert(folder + "/a.las", folder + "/out", &cancel), std::string("Conversion cancelled"));
        QCOMPARE(TemporariesIn(folder + "/out"), QStringList());
    }

    // A cancel requested from the first progress report ends the conversion as
    // cancelled and leaves no temporary files. Header bounds that miss some
    // points send the converter to measure them, which reports progress before
    // it reads the first point, so a report comes however fast the machine is;
    // a timed report during the first attempt cancels it just the same.
    void cancelFromFirstProgressReport()
    {
        QTemporaryDir dir;
        const QString folder = korvane::test::MakeTempDir(dir);
        FixtureOptions options;
        options.compressed = true;
        options.headerBounds = {{{500010.0, 4000010.0, 105.0}, {500050.0, 4000050.0, 110.0}}};
        QVERIFY(korvane::test::WriteLasFixture(folder + "/narrow.laz", options,
                                               korvane::test::MakeRandomPoints(20000, 9)));
        std::atomic<bool> cancel{false};
        std::atomic<int> reports{0};
        const std::string result = Convert(folder + "/narrow.laz", folder + "/out", &cancel,
                                           [&](const korvane::ConversionProgress&) {
                                               ++reports;
                                               cancel = true;
                                           });
        QVERIFY(reports > 0);
        QCOMPARE(result, std::string("Conversion cancelled"));
        QCOMPARE(TemporariesIn(folder + "/out"), QStringList());
    }

    void progressAndLogAdapter()
    {
        korvane::ConversionLogContext context("a.las", {});
        std::vector<int> percents;
        korvane::ConversionLogContext relay("a.las", [&percents](const korvane::ConversionProgress& report) {
            percents.push_back(report.percent);
        });
        for (int percent : {5, 15, 12, 35}) {
            korvane::ConversionProgress report;
            report.phase = 1;
            report.percent = percent;
            relay.OnProgress(report);
        }
        QCOMPARE(percents, (std::vector<int>{5, 15, 12, 35}));
        korvane::ConversionProgress indexing;
        indexing.phase = 3;
        indexing.chunksTotal = 12;
        QCOMPARE(korvane::ConversionPhaseText(indexing), QString("indexing 12 chunks"));
        QCOMPARE(korvane::FormatPoint({1.0, -2.5, 1234.56789}), QString("1.000, -2.500, 1234.568"));
    }
};

KORVANE_TEST(ConvertLasToOctreeTest)
#include "ConvertLasToOctreeTest.moc"
