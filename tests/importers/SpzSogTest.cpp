#include "importers/SampleValues.h"
#include "importers/SogReader.h"
#include "importers/SplatFileLoader.h"
#include "importers/SpzReader.h"
#include "importers/ZipArchive.h"
#include "SplatFixtures.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cmath>

using namespace korvane;
using namespace korvane::splat;

namespace {

using namespace korvane::test;

QJsonArray Numbers(std::initializer_list<double> values)
{
    QJsonArray array;
    for (double v : values)
        array.append(v);
    return array;
}

QJsonArray Codebook(double step)
{
    QJsonArray array;
    for (int i = 0; i < 256; ++i)
        array.append((i - 128) * step);
    return array;
}

std::vector<OutPoint> StreamAll(const QString& path, bool* ok, QString* error)
{
    std::vector<OutPoint> points;
    QString message;
    *ok = SplatFileLoader::Stream(path, [&points](const OutPoint& p) { points.push_back(p); }, message);
    *error = message;
    return points;
}

} // namespace

class SpzSogTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Dir;

    QString Path(const QString& name) { return test::MakeTempDir(m_Dir) + "/" + name; }

private slots:
    void SmallestThree()
    {
        const std::uint8_t identity[4] = {0, 0, 0, 0xC0};
        double q[4];
        DecodeSmallestThree(identity, q);
        QCOMPARE(QList<double>(q, q + 4), QList<double>({0, 0, 0, 1}));
        // Largest x; w, z, y stored from the low bits: w = 511, sign set on z.
        const std::uint32_t packed = 511u | (1u << 19) | (511u << 10);
        const std::uint8_t bytes[4] = {std::uint8_t(packed), std::uint8_t(packed >> 8), std::uint8_t(packed >> 16),
                                       std::uint8_t(packed >> 24)};
        DecodeSmallestThree(bytes, q);
        QVERIFY(qAbs(q[3] - 0.7071067811865476) < 1e-12);
        QVERIFY(qAbs(q[2] + 0.7071067811865476) < 1e-12);
        QCOMPARE(q[0], 0.0);
    }

    void SpzVersionsDecode_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("gzip v2") << 2;
        QTest::newRow("gzip v3") << 3;
        QTest::newRow("zstd v4") << 4;
    }
    void SpzVersionsDecode()
    {
        QFETCH(int, version);
        const std::vector<SpzSplat> splats = {
            {{0x001000, 0xFFF000, 0x002000}, 26, {255, 0, 128}, {160, 160, 0}, {128, 128, 128, 0}},
            {{0, 0, 0}, 25, {0, 0, 0}, {0, 0, 0}, {0, 0, 0, 0}},
        };
        std::vector<SpzSplat> adjusted = splats;
        if (version == 4 || version == 3)
            std::memcpy(adjusted[0].rotation, "\x00\x00\x00\xC0", 4);
        const QString path = Path(QString("v%1.spz").arg(version));
        QByteArray parts[5];
        if (version == 4) {
            test::WriteBytes(path, SpzV4(adjusted, 7, 2, 2));
        } else {
            WriteGzip(path, SpzHeaderBytes(0x5053474E, std::uint32_t(version), 2, 12) + SpzArrays(adjusted, version, parts));
        }
        SplatFileInfo info;
        QString message;
        QVERIFY2(SplatFileLoader::ReadInfo(path, info, &message), qPrintable(message));
        QCOMPARE(info.kind, 3);
        QCOMPARE(info.info.count, std::uint64_t(2));
        bool ok = false;
        const std::vector<OutPoint> points = StreamAll(path, &ok, &message);
        QVERIFY2(ok, qPrintable(message));
        QCOMPARE(int(points.size()), 1);
        const OutPoint& p = points[0];
        // (1, -1, 2) with y up becomes (1, -2, -1).
        QCOMPARE(QList<double>({p.x, p.y, p.z}), QList<double>({1, -2, -1}));
        QCOMPARE(p.alpha, std::uint16_t(6682));
        QCOMPARE(p.red, std::uint16_t(65535));
        QCOMPARE(p.green, std::uint16_t(0));
        QVERIFY(p.blue > 32767 && p.blue < 34000);
        QVERIFY(qAbs(p.maxScale - 1.0) < 1e-12);
        QVERIFY(p.hasCovariance);
        QVERIFY(qAbs(p.covariance[0] - 1.0f) < 1e-3f);
    }

    void SpzVersionOneHalfPositions()
    {
        // Splat 0 at (1.5, -2, 0.5) in halves; splat 1 has an infinite x.
        QByteArray body;
        for (std::uint16_t half : {std::uint16_t(0x3E00), std::uint16_t(0xC000), std::uint16_t(0x3800),
                                   std::uint16_t(0x7C00), std::uint16_t(0), std::uint16_t(0)})
            test::Append(body, half);
        body += QByteArray("\xFF\xFF", 2);                 // alphas
        body += QByteArray(6, char(128));                    // colours
        body += QByteArray(6, char(160));                    // scales
        body += QByteArray("\x80\x80\x80\xFF\x00\x00", 6); // rotations, three bytes each
        const QString path = Path("v1.spz");
        test::WriteGzip(path, test::SpzHeaderBytes(0x5053474E, 1, 2, 0) + body);
        bool ok = false;
        QString message;
        const std::vector<OutPoint> points = StreamAll(path, &ok, &message);
        QVERIFY2(ok, qPrintable(message));
        QCOMPARE(int(points.size()), 1);
        QCOMPARE(QList<double>({points[0].x, points[0].y, points[0].z}), QList<double>({1.5, -0.5, -2}));
        QVERIFY(points[0].hasCovariance);
    }

    void SpzFailures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("gzip wrong magic") << "gzmagic" << "Not an SPZ file (missing NGSP magic).";
        QTest::newRow("plain wrong magic") << "magic" << "Not an SPZ file (missing NGSP magic).";
        QTest::newRow("short plain") << "short" << "SPZ file is truncated (header).";
        QTest::newRow("gzip v4") << "gz4" << "Unsupported SPZ version 4 in a gzip container (expected 1\u20133).";
        QTest::newRow("plain v2") << "plain2" << "Unsupported SPZ version 2 (supported: 1\u20133 gzip, 4 ZSTD).";
        QTest::newRow("no splats") << "empty" << "SPZ file contains no splats.";
        QTest::newRow("four streams") << "streams" << "SPZ file has too few streams.";
        QTest::newRow("gzip body short") << "gzshort" << "SPZ file is truncated or corrupt (gzip data).";
        QTest::newRow("huge count") << "huge" << "SPZ file is truncated or corrupt (gzip data).";
        QTest::newRow("stream size") << "size" << "SPZ stream 0 has an unexpected size (9 bytes, expected 18).";
        QTest::newRow("stream cut") << "cut" << "SPZ file is truncated (stream 4).";
        QTest::newRow("table outside") << "table" << "SPZ file is truncated (stream table).";
        QTest::newRow("missing") << "missing" << "Cannot open file: ";
    }
    void SpzFailures()
    {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        const QString path = Path(kind + ".spz");
        const SpzSplat one{{0, 0, 0}, 255, {1, 2, 3}, {4, 5, 6}, {7, 8, 9, 10}};
        QByteArray parts[5];
        if (kind == "gzmagic")
            WriteGzip(path, QByteArray(40, 'x'));
        else if (kind == "magic")
            test::WriteBytes(path, QByteArray(40, 'x'));
        else if (kind == "short")
            test::WriteBytes(path, SpzHeaderBytes(0x5053474E, 4, 1, 0));
        else if (kind == "gz4")
            WriteGzip(path, SpzHeaderBytes(0x5053474E, 4, 1, 0));
        else if (kind == "plain2")
            test::WriteBytes(path, SpzHeaderBytes(0x5053474E, 2, 1, 0, 5, 32, true));
        else if (kind == "empty")
            test::WriteBytes(path, SpzV4({}, 5, 0));
        else if (kind == "streams")
            test::WriteBytes(path, SpzV4({one}, 4, 1));
        else if (kind == "gzshort")
            WriteGzip(path, SpzHeaderBytes(0x5053474E, 2, 3, 0) + SpzArrays({one}, 2, parts));
        else if (kind == "huge")
            WriteGzip(path, SpzHeaderBytes(0x5053474E, 2, 0xFFFFFFFF, 0));
        else if (kind == "size")
            test::WriteBytes(path, SpzV4({one}, 5, 2));
        else if (kind == "cut")
            test::WriteBytes(path, SpzV4({one}, 5, 1).chopped(3));
        else if (kind == "table")
            test::WriteBytes(path, SpzHeaderBytes(0x5053474E, 4, 1, 0, 5, 4000, true));
        QString message;
        bool ok = true;
        const std::vector<OutPoint> points = StreamAll(path, &ok, &message);
        QVERIFY(!ok);
        QVERIFY(points.empty());
        QCOMPARE(message, kind == "missing" ? error + path : error);
    }

    void ZipArchiveEdges()
    {
        ZipArchive archive;
        QString error;
        QVERIFY(OpenZipArchive(archive, test::WriteBytes(Path("empty.zip"), Zip({}, false)), error));
        QVERIFY(archive.entries.empty());
        std::vector<std::uint8_t> out;
        QVERIFY(!ReadZipEntry(archive, "meta.json", out, error));
        QCOMPARE(error, QString("Zip archive has no entry 'meta.json'."));
        QVERIFY(!OpenZipArchive(archive, test::WriteBytes(Path("tiny.zip"), QByteArray(21, 'x')), error));
        QCOMPARE(error, QString("Not a zip archive (file too small)."));
        QVERIFY(!OpenZipArchive(archive, test::WriteBytes(Path("none.zip"), QByteArray(100, 'x')), error));
        QCOMPARE(error, QString("Not a zip archive (no end-of-central-directory record)."));

        for (bool deflate : {false, true}) {
            const QByteArray zip = Zip({{"META.JSON", "upper"}, {"meta.json", "first"}, {"meta.json", "second"}}, deflate);
            QVERIFY(OpenZipArchive(archive, test::WriteBytes(Path("dup.zip"), zip), error));
            QVERIFY2(ReadZipEntry(archive, "meta.json", out, error), qPrintable(error));
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(out.size())), QByteArray("first"));
        }
        // A comment of 65535 bytes still lets the record be found.
        QByteArray commented = Zip({{"a", "x"}}, false);
        commented[commented.size() - 2] = char(0xFF);
        commented[commented.size() - 1] = char(0xFF);
        commented += QByteArray(65535, 'c');
        QVERIFY(OpenZipArchive(archive, test::WriteBytes(Path("comment.zip"), commented), error));

        QByteArray encrypted = Zip({{"a", "x"}}, false);
        const qsizetype central = encrypted.indexOf(QByteArray("PK\x01\x02", 4));
        encrypted[central + 8] = 1;
        QVERIFY(!OpenZipArchive(archive, test::WriteBytes(Path("enc.zip"), encrypted), error));
        QCOMPARE(error, QString("Encrypted zip entries are not supported."));

        QByteArray wrongSize = Zip({{"a", "hello"}}, true);
        const qsizetype directory = wrongSize.indexOf(QByteArray("PK\x01\x02", 4));
        wrongSize[directory + 24] = 6; // declared larger than what inflates
        QVERIFY(OpenZipArchive(archive, test::WriteBytes(Path("size.zip"), wrongSize), error));
        QVERIFY(!ReadZipEntry(archive, "a", out, error));
        QCOMPARE(error, QString("Zip entry 'a' failed to decompress."));
    }

    void SogDecodes()
    {
        // Three splats in a 2 x 2 image; the fourth pixel is unused.
        std::vector<std::uint8_t> low(16, 0), high(16, 0), sh0(16, 0), scales(16, 128), quats(16, 0);
        // Lossless WebP may drop the colour of fully transparent pixels.
        for (int i = 3; i < 16; i += 4)
            low[i] = high[i] = scales[i] = 255;
        high[0] = 255;
        low[0] = 255; // x: q = 65535 -> maxs
        sh0[0] = 255;
        sh0[1] = 128;
        sh0[3] = 26;
        sh0[4 + 3] = 25; // dropped
        sh0[8 + 3] = 255;
        quats[3] = 251; // identity
        quats[8 + 3] = 255;
        quats[8] = quats[9] = quats[10] = 128;
        QJsonObject meta{{"version", 2},
                         {"count", 3},
                         {"means", QJsonObject{{"mins", Numbers({0, 0, 0})}, {"maxs", Numbers({std::log(11.0), 0, 0})},
                                               {"files", QJsonArray{"means_l.webp", "means_u.webp"}}}},
                         {"sh0", QJsonObject{{"codebook", Codebook(0.05)}, {"files", QJsonArray{"sh0.webp"}}}},
                         {"scales", QJsonObject{{"codebook", Codebook(0.01)}, {"files", QJsonArray{"scales.webp"}}}},
                         {"quats", QJsonObject{{"files", QJsonArray{"quats.webp"}}}}};
        const QByteArray zip = Zip({{"meta.json", QJsonDocument(meta).toJson()},
                                    {"means_l.webp", Webp(2, 2, low)},
                                    {"means_u.webp", Webp(2, 2, high)},
                                    {"sh0.webp", Webp(2, 2, sh0)},
                                    {"scales.webp", Webp(2, 2, scales)},
                                    {"quats.webp", Webp(2, 2, quats)}},
                                   true);
        const QString path = test::WriteBytes(Path("cloud.sog"), zip);
        SplatFileInfo info;
        QString message;
        QVERIFY2(SplatFileLoader::ReadInfo(path, info, &message), qPrintable(message));
        QCOMPARE(info.kind, 4);
        QCOMPARE(info.info.count, std::uint64_t(3));
        bool ok = false;
        const std::vector<OutPoint> points = StreamAll(path, &ok, &message);
        QVERIFY2(ok, qPrintable(message));
        QCOMPARE(int(points.size()), 2);
        QVERIFY(qAbs(points[0].x - 10.0) < 1e-9);
        QCOMPARE(points[0].alpha, std::uint16_t(6682));
        QCOMPARE(points[0].red, UnitToChannel(127 * 0.05 * 0.28209479177387814 + 0.5));
        QCOMPARE(points[0].maxScale, 1.0);
        QVERIFY(points[0].hasCovariance);
        QCOMPARE(points[0].covariance[1], 0.0f);
        QVERIFY(points[1].hasCovariance);
    }

    void SogFailures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("no meta") << "nometa" << "Not a SOG archive: Zip archive has no entry 'meta.json'.";
        QTest::newRow("bad json") << "json" << "SOG meta.json is not valid JSON: ";
        QTest::newRow("string version") << "version" << "Unsupported SOG version 1 (supported: 2).";
        QTest::newRow("short codebook") << "codebook" << "SOG meta.json is missing count, means or sh0 data.";
        QTest::newRow("count beyond pixels") << "count" << "SOG images do not match each other or the splat count.";
        QTest::newRow("not webp") << "webp" << "Failed to decode WebP image 'means_l.webp'.";
        QTest::newRow("missing image") << "image" << "Zip archive has no entry 'sh0.webp'.";
    }
    void SogFailures()
    {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        std::vector<std::uint8_t> pixels(4, 200);
        QJsonObject meta{{"version", kind == "version" ? QJsonValue("2") : QJsonValue(2)},
                         {"count", kind == "count" ? 2 : 1},
                         {"means", QJsonObject{{"mins", Numbers({0, 0, 0})}, {"maxs", Numbers({1, 1, 1})},
                                               {"files", QJsonArray{"means_l.webp", "means_u.webp"}}}},
                         {"sh0", QJsonObject{{"codebook", Codebook(kind == "codebook" ? 0 : 0.1)},
                                             {"files", QJsonArray{"sh0.webp"}}}}};
        if (kind == "codebook") {
            QJsonObject sh0 = meta["sh0"].toObject();
            QJsonArray book = sh0["codebook"].toArray();
            book.removeLast();
            sh0["codebook"] = book;
            meta["sh0"] = sh0;
        }
        QList<QPair<QByteArray, QByteArray>> entries;
        if (kind != "nometa")
            entries.append({"meta.json", kind == "json" ? QByteArray("{broken") : QJsonDocument(meta).toJson()});
        entries.append({"means_l.webp", kind == "webp" ? QByteArray("RIFFnope") : Webp(1, 1, pixels)});
        entries.append({"means_u.webp", Webp(1, 1, pixels)});
        if (kind != "image")
            entries.append({"sh0.webp", Webp(1, 1, pixels)});
        const QString path = test::WriteBytes(Path(kind + ".sog"), Zip(entries, false));
        bool ok = true;
        QString message;
        const std::vector<OutPoint> points = StreamAll(path, &ok, &message);
        QVERIFY(!ok);
        QVERIFY(points.empty());
        QVERIFY2(message.startsWith(error), qPrintable(message));
    }
};

KORVANE_TEST(SpzSogTest)
#include "SpzSogTest.moc"
