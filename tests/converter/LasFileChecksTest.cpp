#include "importers/LasFileChecks.h"

#include "converter/ConvertLasToOctree.h"
#include "converter/LasReader.h"

#include "LasFixture.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QFile>
#include <QtTest>

#include <functional>
#include <numeric>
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

// A real LAZ file of a few points, written by LASzip (chunkSize 0: LASzip's
// default chunks).
QByteArray SmallLaz(const QString& folder, int pointFormat = 0, std::size_t points = 10, quint32 chunkSize = 0)
{
    const QString path = folder + "/small" + QString::number(pointFormat) + "-" + QString::number(chunkSize) + ".laz";
    korvane::test::FixtureOptions options;
    options.pointFormat = pointFormat;
    options.compressed = true;
    options.chunkSize = chunkSize;
    if (!korvane::test::WriteLasFixture(path, options, korvane::test::MakeRandomPoints(points, 3)))
        qFatal("cannot write %s", qPrintable(path));
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

template <typename T>
T Get(const QByteArray& bytes, qint64 offset)
{
    T value;
    std::memcpy(&value, bytes.constData() + offset, sizeof(T));
    return value;
}

// Where a chunked LAZ file's chunks start (after the table position) and
// where its chunk table is.
int FirstChunk(const QByteArray& laz)
{
    return int(Get<quint32>(laz, 96)) + 8;
}
int ChunkTable(const QByteArray& laz)
{
    return int(Get<qint64>(laz, FirstChunk(laz) - 8));
}

// A copy whose chunk table sits `shift` bytes later (zero bytes inserted
// before it) or earlier (the last chunk's last bytes removed).
QByteArray TableShifted(const QByteArray& laz, int shift)
{
    const int table = ChunkTable(laz);
    QByteArray bytes = shift > 0 ? laz.left(table) + QByteArray(shift, '\0') + laz.mid(table)
                                 : laz.left(table + shift) + laz.mid(table);
    Put<qint64>(bytes, FirstChunk(laz) - 8, table + shift);
    return bytes;
}

// Sound forms of a chunked LAZ file: as written, with the table's position
// stored at the end of the file instead (-1 in front), and as a writer left it
// when it stopped before the table (the position pointing at itself), which
// LASzip reads by finding chunks of one size one after the other.
std::vector<std::pair<const char*, QByteArray>> ChunkTableVariants(const QByteArray& laz)
{
    const int at = FirstChunk(laz) - 8;
    return {
        {"sound chunked LAZ", laz},
        {"chunk table position at the end",
         With(laz, [at, table = ChunkTable(laz)](QByteArray& b) { Put<qint64>(b, at, -1); b.append(QByteArray(8, '\0')); Put<qint64>(b, int(b.size()) - 8, table); })},
        {"chunk table never written, chunks of one size", With(laz, [at](QByteArray& b) { Put<qint64>(b, at, at); })},
    };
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
        QTest::newRow("fuzzed: layers of gigabytes in the first chunk, behind a table position past the end")
            << "a.laz" << DamagedFixture("laz14-huge-chunk-layers.laz")
            << "the chunk table at byte 1120 lies outside the point data from byte 729 to the end of the 1124-byte file";

        // LASzip seeks to the chunks its table lists and allocates an entry
        // per listed chunk: the table is read and checked against the file
        // and the header before LASzip reads it.
        const QByteArray chunked = SmallLaz(m_folder, 1, 100, 16);
        const int first = FirstChunk(chunked);
        const int table = ChunkTable(chunked);
        for (const auto& [row, bytes] : ChunkTableVariants(chunked))
            QTest::newRow(row) << "a.laz" << bytes << QString();
        QTest::newRow("chunk table past the end of the file")
            << "a.laz" << With(chunked, [first](QByteArray& b) { Put<qint64>(b, first - 8, b.size() + 1000); })
            << "the chunk table at byte " + QString::number(chunked.size() + 1000)
                   + " lies outside the point data from byte " + QString::number(first);
        QTest::newRow("chunk table inside the header")
            << "a.laz" << With(chunked, [first](QByteArray& b) { Put<qint64>(b, first - 8, 100); })
            << "the chunk table at byte 100 lies outside";
        QTest::newRow("chunk table before the point data")
            << "a.laz" << With(chunked, [first](QByteArray& b) { Put<qint64>(b, first - 8, -8); })
            << "the chunk table at byte -8 lies outside";
        QTest::newRow("chunk table in the file's last 7 bytes")
            << "a.laz" << With(chunked, [first](QByteArray& b) { Put<qint64>(b, first - 8, b.size() - 7); })
            << "lies outside the point data";
        QTest::newRow("chunk table position -1 and none at the end")
            << "a.laz" << With(chunked, [first](QByteArray& b) { Put<qint64>(b, first - 8, -1); b.append(QByteArray(8, char(0x7F))); })
            << "the chunk table at byte 9187201950435737471 lies outside";
        QTest::newRow("chunk table position one byte early")
            << "a.laz" << With(chunked, [first, table](QByteArray& b) { Put<qint64>(b, first - 8, table - 1); })
            << "the chunk table lists 1792 chunks in";
        QTest::newRow("chunk table of version 1")
            << "a.laz" << With(chunked, [table](QByteArray& b) { Put<quint32>(b, table, 1); })
            << "the chunk table at byte " + QString::number(table) + " has version 1";
        QTest::newRow("chunk table listing a chunk too many")
            << "a.laz" << With(chunked, [table](QByteArray& b) { Put<quint32>(b, table + 4, 8); })
            << "the chunk table lists 8 chunks, but 100 points in chunks of 16 make 7";
        QTest::newRow("chunk table listing a chunk too few")
            << "a.laz" << With(chunked, [table](QByteArray& b) { Put<quint32>(b, table + 4, 6); })
            << "the chunk table lists 6 chunks, but 100 points in chunks of 16 make 7";
        QTest::newRow("header counting fewer points than the chunks hold")
            << "a.laz" << With(chunked, [](QByteArray& b) { Put<quint32>(b, 107, 90); })
            << "the chunk table lists 7 chunks, but 90 points in chunks of 16 make 6";
        QTest::newRow("chunks ending before the table")
            << "a.laz" << TableShifted(chunked, 5)
            << "the chunk table's 7 chunks end at byte " + QString::number(table) + ", but the chunk table starts at byte "
                   + QString::number(table + 5);
        QTest::newRow("chunks running past the table")
            << "a.laz" << TableShifted(chunked, -5) << "runs past the chunk table at byte " + QString::number(table - 5);
        QTest::newRow("chunk table entries cut by the end of the file")
            << "a.laz" << chunked.left(table + 8 + 2)
            << "the chunk table's entry for chunk 0 runs past the end of the file";
        QTest::newRow("chunk table entries damaged")
            << "a.laz" << With(chunked, [table](QByteArray& b) { b[table + 9] = char(b[table + 9] ^ 0x40); })
            << "chunk 1 of 397831 bytes at byte " + QString::number(first + 349) + " runs past the chunk table";

        const QByteArray varying = SmallLaz(m_folder, 1, 100, 0xFFFFFFFFu);
        QTest::newRow("sound LAZ of chunks of varying size") << "a.laz" << varying << QString();
        QTest::newRow("varying chunks holding more points than the header")
            << "a.laz" << With(varying, [](QByteArray& b) { Put<quint32>(b, 107, 99); })
            << "chunk 0 holds 100 points, where 99 of the header's 99 are left";
        QTest::newRow("varying chunks holding fewer points than the header")
            << "a.laz" << With(varying, [](QByteArray& b) { Put<quint32>(b, 107, 101); })
            << "the chunk table's chunks hold 100 points, but the header declares 101";
        QTest::newRow("varying chunks whose table was never written")
            << "a.laz" << With(varying, [at = FirstChunk(varying) - 8](QByteArray& b) { Put<qint64>(b, at, at); })
            << "the chunk table was never written";

        // A LAS 1.4 chunk states its point count and its layers' sizes too.
        const QByteArray layered = SmallLaz(m_folder, 6, 300, 100);
        const int layeredFirst = FirstChunk(layered);
        QTest::newRow("sound LAZ 1.4 of three small chunks") << "a.laz" << layered << QString();
        QTest::newRow("LAZ 1.4 chunk stating another point count")
            << "a.laz" << With(layered, [layeredFirst](QByteArray& b) { Put<quint32>(b, layeredFirst + 30, 99); })
            << "chunk 0 says it holds 99 points, where 100 belong in it";
        QTest::newRow("LAZ 1.4 chunk asking for gigabytes of layers")
            << "a.laz" << With(layered, [layeredFirst](QByteArray& b) { Put<quint32>(b, layeredFirst + 34, 0xF0000000u); })
            << "chunk 0 asks for ";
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

    // The sound forms of chunked files: the converter's reader gets every
    // point right, read in turn and after seeks into later chunks, and the
    // conversion succeeds.
    void soundChunkTablesReadTheirPoints_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("chunkSize");
        for (const auto& [row, bytes] : ChunkTableVariants(SmallLaz(m_folder, 1, 100, 16)))
            QTest::newRow(row) << bytes << 100 << 16;
        QTest::newRow("chunks of varying size") << SmallLaz(m_folder, 1, 100, 0xFFFFFFFFu) << 100 << 100;
        for (const auto& [row, bytes] : ChunkTableVariants(SmallLaz(m_folder, 6, 300, 100)))
            QTest::newRow(qPrintable(QStringLiteral("LAS 1.4, ") + QLatin1String(row))) << bytes << 300 << 100;
    }
    void soundChunkTablesReadTheirPoints()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, points);
        QFETCH(int, chunkSize);
        QTemporaryDir dir;
        const QString folder = korvane::test::MakeTempDir(dir);
        const QString path = WriteFile(folder, "a.laz", bytes);
        std::string error;
        QVERIFY2(korvane::CheckLasHeaderAgainstFile(path.toStdString(), &error), error.c_str());

        const std::vector<korvane::test::FixturePoint> expected
            = korvane::test::MakeRandomPoints(std::size_t(points), 3);
        korvane::LasReader reader(path.toStdString());
        const laszip_header* header = reader.header();
        QCOMPARE(qint64(std::max<laszip_U64>(header->number_of_point_records, header->extended_number_of_point_records)),
                 qint64(points));
        std::vector<int> order(static_cast<std::size_t>(points));
        std::iota(order.begin(), order.end(), 0);
        // Into a later chunk, into the middle of one, back into the first
        // (the reader's seek to 0 is left to a fresh reader).
        for (const int target : {std::min(2 * chunkSize, points - 1), points - 1, chunkSize / 2, 1})
            order.push_back(target);
        for (std::size_t i = 0; i < order.size(); ++i) {
            const int index = order[i];
            if (i >= std::size_t(points))
                reader.seek(index);
            reader.readPoint();
            const laszip_point* p = reader.point();
            const double position[3] = {p->X * header->x_scale_factor + header->x_offset,
                                        p->Y * header->y_scale_factor + header->y_offset,
                                        p->Z * header->z_scale_factor + header->z_offset};
            const double wanted[3] = {expected[index].x, expected[index].y, expected[index].z};
            for (int a = 0; a < 3; ++a)
                QVERIFY2(std::abs(position[a] - wanted[a]) < 0.0006,
                         qPrintable(QStringLiteral("point %1, axis %2: %3 instead of %4")
                                        .arg(index).arg(a).arg(position[a], 0, 'f', 4).arg(wanted[a], 0, 'f', 4)));
        }
        const std::string converted
            = korvane::ConvertLasToOctree(path.toStdString(), (folder + "/out").toStdString(), nullptr, {});
        QVERIFY2(converted.empty(), converted.c_str());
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
