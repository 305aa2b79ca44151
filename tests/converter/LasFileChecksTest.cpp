#include "importers/LasFileChecks.h"

#include "converter/ConvertLasToOctree.h"

#include "LasFixture.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QFile>
#include <QtTest>

#include <functional>
#include <random>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

struct HeaderFields {
    int minor = 2;
    int headerSize = 227;
    quint32 offsetToPoints = 227;
    quint16 recordLength = 20;
    quint32 legacyCount = 0;
    quint64 extendedCount = 0;
    const char* signature = "LASF";
};

template <typename T>
void Put(QByteArray& bytes, int offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

QByteArray MakeHeader(const HeaderFields& fields)
{
    QByteArray bytes(fields.headerSize >= 375 ? 375 : 227, '\0');
    std::memcpy(bytes.data(), fields.signature, 4);
    bytes[24] = 1;
    bytes[25] = static_cast<char>(fields.minor);
    Put<quint16>(bytes, 94, static_cast<quint16>(fields.headerSize));
    Put<quint32>(bytes, 96, fields.offsetToPoints);
    Put<quint16>(bytes, 105, fields.recordLength);
    Put<quint32>(bytes, 107, fields.legacyCount);
    for (int a = 0; a < 3; ++a)
        Put<double>(bytes, 131 + 8 * a, 0.01); // scale factors
    Put<double>(bytes, 179, 10.5); // max x
    Put<double>(bytes, 187, -1.5); // min x
    Put<double>(bytes, 195, 20.25);
    Put<double>(bytes, 203, -2.25);
    Put<double>(bytes, 211, 30.0);
    Put<double>(bytes, 219, -3.0);
    if (bytes.size() >= 375)
        Put<quint64>(bytes, 247, fields.extendedCount);
    return bytes;
}

QString WriteFile(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = folder + "/" + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A LAS 1.2 header with ten 20-byte points after it: the base every damaged
// copy below starts from.
QByteArray TenPoints()
{
    HeaderFields fields;
    fields.legacyCount = 10;
    return MakeHeader(fields) + QByteArray(200, '\0');
}

QByteArray With(QByteArray bytes, const std::function<void(QByteArray&)>& change)
{
    change(bytes);
    return bytes;
}

// A LAS 1.4 header without points whose extended records start right after it.
QByteArray ExtendedRecords(quint32 count, quint64 start, quint64 firstLength)
{
    HeaderFields fields;
    fields.minor = 4;
    fields.headerSize = 375;
    fields.offsetToPoints = 375;
    QByteArray bytes = MakeHeader(fields);
    Put<quint64>(bytes, 235, start);
    Put<quint32>(bytes, 243, count);
    QByteArray record(60, '\0');
    Put<quint64>(record, 20, firstLength);
    return bytes + record + QByteArray(16, '\0');
}

// A real LAZ file of a few points, written by LASzip.
QByteArray SmallLaz(const QString& folder, int pointFormat = 0, std::size_t points = 10)
{
    const QString path = folder + "/small" + QString::number(pointFormat) + ".laz";
    korvane::test::FixtureOptions options;
    options.pointFormat = pointFormat;
    options.compressed = true;
    if (!korvane::test::WriteLasFixture(path, options, korvane::test::MakeRandomPoints(points, 3)))
        qFatal("cannot write %s", qPrintable(path));
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// A file of the damaged inputs kept beside the tests.
QByteArray DamagedFixture(const char* name)
{
    QFile file(QStringLiteral(KORVANE_DAMAGED_FIXTURES "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    return file.readAll();
}

// Where the laszip record's data starts in a LAZ file.
int LaszipRecordData(const QByteArray& laz)
{
    return int(laz.indexOf("laszip encoded")) - 2 + 54;
}

} // namespace

class LasFileChecksTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_folder;

private slots:
    void initTestCase() { m_folder = korvane::test::MakeTempDir(m_dir); }

    void pointCount_data()
    {
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("headerSize");
        QTest::addColumn<quint32>("legacy");
        QTest::addColumn<quint64>("extended");
        QTest::addColumn<quint64>("expected");
        QTest::newRow("1.2 legacy") << 2 << 227 << 1234u << quint64(0) << quint64(1234);
        QTest::newRow("1.4 64-bit beyond 32 bits") << 4 << 375 << 0u << quint64(5'000'000'000) << quint64(5'000'000'000);
        QTest::newRow("1.4 short header uses legacy") << 4 << 227 << 0u << quint64(5'000'000'000) << quint64(0);
        QTest::newRow("1.4 zero 64-bit uses legacy") << 4 << 375 << 77u << quint64(0) << quint64(77);
    }
    void pointCount()
    {
        QFETCH(int, minor);
        QFETCH(int, headerSize);
        QFETCH(quint32, legacy);
        QFETCH(quint64, extended);
        QFETCH(quint64, expected);
        QTemporaryDir dir;
        HeaderFields fields;
        fields.minor = minor;
        fields.headerSize = headerSize;
        fields.offsetToPoints = headerSize;
        fields.legacyCount = legacy;
        fields.extendedCount = extended;
        QByteArray bytes = MakeHeader(fields);
        if (headerSize == 227 && minor == 4) {
            // The 64-bit count sits beyond a short header and must be ignored.
            bytes.resize(375);
            Put<quint64>(bytes, 247, extended);
        }
        const QString path = WriteFile(korvane::test::MakeTempDir(dir), "a.las", bytes);
        std::uint64_t count = 99;
        QVERIFY(korvane::ReadLasPointCount(path.toStdString(), &count));
        QCOMPARE(count, expected);
    }

    void boundsAreCopiedAsStored()
    {
        QTemporaryDir dir;
        const QString path = WriteFile(korvane::test::MakeTempDir(dir), "a.las", MakeHeader({}));
        double v[6] = {};
        QVERIFY(korvane::ReadLasHeaderBounds(path.toStdString(), &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]));
        QCOMPARE(v[0], -1.5);
        QCOMPARE(v[1], -2.25);
        QCOMPARE(v[2], -3.0);
        QCOMPARE(v[3], 10.5);
        QCOMPARE(v[4], 20.25);
        QCOMPARE(v[5], 30.0);
    }

    void validate_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expectedError"); // empty: passes

        HeaderFields empty;
        QTest::newRow("227 bytes, no points") << "a.las" << MakeHeader(empty) << QString();
        QTest::newRow("226 bytes") << "a.las" << MakeHeader(empty).left(226)
                                   << "File is too small to be a valid LAS file (header is 227 bytes, file is 226 bytes).";
        HeaderFields lower = empty;
        lower.signature = "lasf";
        QTest::newRow("lower-case signature") << "a.las" << MakeHeader(lower)
                                              << "Not a LAS/LAZ file (missing LASF signature).";
        HeaderFields zeroLength = empty;
        zeroLength.recordLength = 0;
        QTest::newRow("zero record length")
            << "a.las" << MakeHeader(zeroLength)
            << QString::fromUtf8("LAS header reports zero-length point records \u2014 file is malformed.");

        HeaderFields tenPoints = empty;
        tenPoints.legacyCount = 10;
        QByteArray exact = MakeHeader(tenPoints);
        exact.append(QByteArray(200, '\0'));
        QTest::newRow("exact size") << "a.las" << exact << QString();
        QTest::newRow("one byte short")
            << "a.las" << exact.left(exact.size() - 1)
            << QString::fromUtf8("LAS file is truncated. Header expects at least 427 bytes (10 points \u00d7 20 "
                                 "bytes/record after a 227-byte header), but the file is only 426 bytes.");
        QTest::newRow(".laz skips truncation") << "a.laz" << MakeHeader(tenPoints) << QString();
        QTest::newRow(".LAZ skips truncation") << "a.LAZ" << MakeHeader(tenPoints) << QString();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("NaN bound") << "a.las" << With(exact, [nan](QByteArray& b) { Put<double>(b, 179, nan); })
                                   << "The LAS header of <path> declares bounds that are not finite numbers.";
        QTest::newRow("infinite bound, no points")
            << "a.laz" << With(MakeHeader(empty), [inf](QByteArray& b) { Put<double>(b, 219, -inf); })
            << "The LAS header of <path> declares bounds that are not finite numbers.";
        QTest::newRow("inverted box") << "a.laz" << With(MakeHeader(tenPoints), [](QByteArray& b) { Put<double>(b, 203, 99.0); })
                                      << "The LAS header of <path> declares a y minimum above its maximum.";
        QTest::newRow("inverted box, no points")
            << "a.las" << With(MakeHeader(empty), [](QByteArray& b) { Put<double>(b, 203, 99.0); }) << QString();
        QTest::newRow(".Laz is checked") << "a.Laz" << MakeHeader(tenPoints)
                                         << QString::fromUtf8("LAS file is truncated. Header expects at least 427 bytes "
                                                              "(10 points \u00d7 20 bytes/record after a 227-byte "
                                                              "header), but the file is only 227 bytes.");
    }
    void validate()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expectedError);
        QTemporaryDir dir;
        const QString path = WriteFile(korvane::test::MakeTempDir(dir), name, bytes);
        std::string error = "untouched";
        const bool ok = korvane::ValidateLasFile(path.toStdString(), &error);
        if (expectedError.isEmpty()) {
            QVERIFY2(ok, error.c_str());
            QCOMPARE(error, std::string("untouched"));
        } else {
            QVERIFY(!ok);
            QCOMPARE(QString::fromStdString(error), expectedError.replace("<path>", path));
        }
    }

    // Headers that ask LASzip for more than the file holds: each is refused
    // before any reader opens it, by the check itself, by a conversion and by
    // the bounds measuring, naming the file.
    void damagedHeaders_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("detail"); // empty: a sound header that passes

        const QByteArray las = TenPoints();
        QTest::newRow("sound LAS") << "a.las" << las << QString();
        QTest::newRow("not a LAS file is left to LASzip") << "a.las" << QByteArray(400, 'x') << QString();
        QTest::newRow("point data beyond the file")
            << "a.las" << With(las.left(268), [](QByteArray& b) { Put<quint32>(b, 96, 0xF0000000u); Put<quint32>(b, 107, 0); })
            << "the point data offset 4026531840 lies outside the 227-byte header and the 268-byte file";
        QTest::newRow("point data inside the header")
            << "a.las" << With(las, [](QByteArray& b) { Put<quint32>(b, 96, 100); })
            << "the point data offset 100 lies outside";
        QTest::newRow("header larger than the file")
            << "a.las" << With(las, [](QByteArray& b) { Put<quint16>(b, 94, 60000); })
            << "the header size of 60000 bytes exceeds the file size of 427 bytes";
        QTest::newRow("1.4 with a 1.2-sized header")
            << "a.las" << With(las, [](QByteArray& b) { b[25] = 4; })
            << "a LAS 1.4 header needs 375 bytes, but the header size is 227";
        QTest::newRow("records beyond the room before the points")
            << "a.las" << With(las.left(268), [](QByteArray& b) { Put<quint32>(b, 100, 0x04000000u); Put<quint32>(b, 107, 0); })
            << "67108864 variable-length records cannot fit in the 0 bytes before the point data";
        QByteArray vlr = MakeHeader({}).left(227) + QByteArray(54 + 10, '\0');
        Put<quint32>(vlr, 96, 227 + 54 + 10);
        Put<quint32>(vlr, 100, 1);
        Put<quint16>(vlr, 227 + 20, 10);
        QTest::newRow("one sound record") << "a.las" << vlr << QString();
        QTest::newRow("record longer than its room")
            << "a.las" << With(vlr, [](QByteArray& b) { Put<quint16>(b, 227 + 20, 500); })
            << "variable-length record 0 of 500 bytes runs into the point data at byte 291";
        QTest::newRow("second record missing")
            << "a.las" << With(vlr, [](QByteArray& b) { Put<quint32>(b, 96, 227 + 54 + 10 + 54); Put<quint32>(b, 100, 2); b.append(QByteArray(54, '\0')); Put<quint16>(b, 227 + 20, 64); })
            << "variable-length record 1 runs into the point data at byte 345";
        QTest::newRow("more points than the file holds, named .laz")
            << "a.laz" << With(las, [](QByteArray& b) { Put<quint32>(b, 107, 1'000'000); })
            << "1000000 points of 20 bytes do not fit in the 200 bytes after byte 227";
        QTest::newRow("record shorter than its format")
            << "a.las" << With(las, [](QByteArray& b) { b[104] = 2; })
            << "point records of 20 bytes are shorter than the 26 bytes of point format 2";
        QTest::newRow("unknown point format")
            << "a.las" << With(las, [](QByteArray& b) { b[104] = 11; }) << "point format 11 does not exist";
        QTest::newRow("NaN scale")
            << "a.las" << With(las, [](QByteArray& b) { Put<double>(b, 131, std::nan("")); })
            << "the x scale factor or offset is zero or not a finite number";
        QTest::newRow("zero scale")
            << "a.las" << With(las, [](QByteArray& b) { Put<double>(b, 139, 0.0); })
            << "the y scale factor or offset is zero or not a finite number";
        QTest::newRow("compressed without the laszip record")
            << "a.laz" << With(las, [](QByteArray& b) { b[104] = char(0x80); })
            << "the point data is compressed but the laszip record is missing";

        QTest::newRow("1.4 extended record in the file") << "a.las" << ExtendedRecords(1, 375, 16) << QString();
        QTest::newRow("1.4 extended record past the end")
            << "a.las" << ExtendedRecords(1, 375, quint64(1) << 40)
            << "extended record 0 runs past the end of the 451-byte file";
        QTest::newRow("1.4 extended records beyond the room")
            << "a.las" << ExtendedRecords(0x10000000u, 375, 16)
            << "268435456 extended records cannot fit in the 76 bytes after byte 375";
        QTest::newRow("1.4 extended records inside the header")
            << "a.las" << ExtendedRecords(1, 8, 16) << "extended records start at byte 8";

        const QByteArray laz = SmallLaz(m_folder);
        const int laszip = LaszipRecordData(laz);
        QTest::newRow("sound LAZ") << "a.laz" << laz << QString();
        QTest::newRow("LAZ claiming billions of points")
            << "a.laz" << With(laz, [](QByteArray& b) { Put<quint32>(b, 107, 0xFFFFFFFFu); })
            << "4294967295 compressed points cannot fit";
        QTest::newRow("laszip record with the wrong item count")
            << "a.laz" << With(laz, [laszip](QByteArray& b) { Put<quint16>(b, laszip + 32, 40); })
            << "does not hold its 40 item descriptions";
        QTest::newRow("laszip item of a version LASzip cannot decode")
            << "a.laz" << With(laz, [laszip](QByteArray& b) { Put<quint16>(b, laszip + 34 + 4, 5); })
            << "laszip item 0 (type 6, 20 bytes, version 5) cannot be decoded";
        QTest::newRow("laszip coder unknown")
            << "a.laz" << With(laz, [laszip](QByteArray& b) { Put<quint16>(b, laszip + 2, 2); })
            << "the laszip record names compressor 2 with coder 2";
        QTest::newRow("laszip items shorter than the records")
            << "a.laz" << With(laz, [](QByteArray& b) { Put<quint16>(b, 105, 22); })
            << "the laszip items add up to 20 bytes, but point records have 22";
        QTest::newRow("chunk table listing more chunks than bytes")
            << "a.laz" << With(laz, [](QByteArray& b) {
                   quint32 offset = 0;
                   std::memcpy(&offset, b.constData() + 96, 4);
                   qint64 table = 0;
                   std::memcpy(&table, b.constData() + offset, 8);
                   Put<quint32>(b, int(table) + 4, 0xFFFFFFFFu);
               })
            << "the chunk table lists 4294967295 chunks";

        // LAS 1.4 points go in layers, each chunk saying how large each is.
        const QByteArray laz14 = SmallLaz(m_folder, 7, 120000);
        QTest::newRow("sound LAZ 1.4 of three chunks") << "a.laz" << laz14 << QString();
        QTest::newRow("LAZ 1.4 with chunks of 0 points")
            << "a.laz" << With(laz14, [at = LaszipRecordData(laz14)](QByteArray& b) { Put<quint32>(b, at + 12, 0); })
            << "chunked compressor 3 with chunks of 0 points";
        QTest::newRow("fuzzed: chunks of 0 points") << "a.laz" << DamagedFixture("laz14-chunk-size-zero.laz")
                                                    << "chunked compressor 3 with chunks of 0 points";
        QTest::newRow("fuzzed: layers of gigabytes in the first chunk")
            << "a.laz" << DamagedFixture("laz14-huge-chunk-layers.laz")
            << "chunk 0 asks for 3590331159 bytes of compressed layers, but 311 bytes follow it";
    }
    void damagedHeaders()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, detail);
        QTemporaryDir dir;
        const QString folder = korvane::test::MakeTempDir(dir);
        const QString path = WriteFile(folder, name, bytes);
        std::string error;
        const bool sound = korvane::CheckLasHeaderAgainstFile(path.toStdString(), &error);
        if (detail.isEmpty()) {
            QVERIFY2(sound, error.c_str());
            return;
        }
        QVERIFY(!sound);
        const QString damage = "Damaged LAS header in " + path + ": ";
        const QString message = QString::fromStdString(error);
        QVERIFY2(message.startsWith(damage) && message.contains(detail), error.c_str());

        const QString converted = QString::fromStdString(
            korvane::ConvertLasToOctree(path.toStdString(), (folder + "/out").toStdString(), nullptr, {}));
        QVERIFY2(converted.startsWith("Conversion failed: PotreeConverter: " + damage), qPrintable(converted));
        korvane::Vector3 min{INFINITY, INFINITY, INFINITY};
        korvane::Vector3 max{-INFINITY, -INFINITY, -INFINITY};
        const QString measured
            = QString::fromStdString(korvane::MeasureLasBounds(path.toStdString(), nullptr, {}, &min, &max));
        QVERIFY2(measured.startsWith("could not open the file to measure its bounds: " + damage), qPrintable(measured));
    }

    // Random damage to the header and records of real files: every copy is
    // either refused by the check or opened and read by LASzip without a
    // sanitizer report.
    void headerDamageSweep()
    {
        korvane::test::FixtureOptions lasOptions;
        lasOptions.pointFormat = 3;
        const QString lasPath = m_folder + "/sweep-source.las";
        QVERIFY(korvane::test::WriteLasFixture(lasPath, lasOptions, korvane::test::MakeRandomPoints(40, 5)));
        QFile lasFile(lasPath);
        QVERIFY(lasFile.open(QIODevice::ReadOnly));
        const QByteArray las = lasFile.readAll();
        for (const QByteArray& valid : {las, SmallLaz(m_folder)}) {
            quint32 pointOffset = 0;
            std::memcpy(&pointOffset, valid.constData() + 96, 4);
            const int damageable = int(pointOffset) + 8; // the header, its records and a chunk table position
            const QString path = m_folder + "/sweep.laz";
            std::mt19937 random(int(valid.size()));
            for (int round = 0; round < 1000; ++round) {
                QByteArray bytes = valid;
                for (int flips = 0; flips < 1 + round % 4; ++flips) {
                    const int at = int(random() % std::uint32_t(damageable));
                    bytes[at] = round % 2 ? char(0xFF) : char(bytes[at] ^ char(1 << (random() % 8)));
                }
                WriteFile(m_folder, "sweep.laz", bytes);
                std::string error;
                if (!korvane::CheckLasHeaderAgainstFile(path.toStdString(), &error))
                    continue;
                korvane::Vector3 min{INFINITY, INFINITY, INFINITY};
                korvane::Vector3 max{-INFINITY, -INFINITY, -INFINITY};
                korvane::MeasureLasBounds(path.toStdString(), nullptr, {}, &min, &max);
            }
        }
    }

    void tooSmallFileFailsTheReaders()
    {
        QTemporaryDir dir;
        const QString path = WriteFile(korvane::test::MakeTempDir(dir), "a.las", MakeHeader({}).left(226));
        double v[6] = {7, 7, 7, 7, 7, 7};
        QVERIFY(!korvane::ReadLasHeaderBounds(path.toStdString(), &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]));
        QCOMPARE(v[0], 7.0);
        std::uint64_t count = 5;
        QVERIFY(!korvane::ReadLasPointCount(path.toStdString(), &count));
        QCOMPARE(count, std::uint64_t(0));
    }

    void missingPathsAndFolders()
    {
        QTemporaryDir dir;
        const QString folder = korvane::test::MakeTempDir(dir);
        std::string error;
        QVERIFY(!korvane::ValidateLasFile((folder + "/none.las").toStdString(), &error));
        QCOMPARE(QString::fromStdString(error), "File does not exist: " + folder + "/none.las");
        QVERIFY(!korvane::ValidateLasFile(folder.toStdString(), &error));
        QCOMPARE(QString::fromStdString(error), "Cannot stat file: " + folder);
    }
};

KORVANE_TEST(LasFileChecksTest)
#include "LasFileChecksTest.moc"
