#include "importers/E57Import.h"
#include "importers/e57/E57Paging.h"
#include "importers/e57/E57Reader.h"
#include "importers/e57/E57Writer.h"
#include "LasTestFile.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace korvane;
using e57::WriterField;
using e57::WriterScan;

namespace {

WriterField Float(const char* name, bool single = false)
{
    WriterField field;
    field.name = QLatin1String(name);
    field.kind = WriterField::Kind::Float;
    field.singlePrecision = single;
    return field;
}

WriterField Integer(const char* name, std::int64_t minimum, std::int64_t maximum)
{
    WriterField field;
    field.name = QLatin1String(name);
    field.kind = WriterField::Kind::Integer;
    field.minimum = minimum;
    field.maximum = maximum;
    return field;
}

WriterField Scaled(const char* name, std::int64_t minimum, std::int64_t maximum, double scale, double offset)
{
    WriterField field = Integer(name, minimum, maximum);
    field.kind = WriterField::Kind::ScaledInteger;
    field.scale = scale;
    field.offset = offset;
    return field;
}

// A scan whose records come from a table of rows, one value per field.
WriterScan TableScan(std::vector<WriterField> fields, std::vector<std::vector<double>> rows)
{
    WriterScan scan;
    scan.name = "scan";
    scan.fields = std::move(fields);
    scan.recordCount = rows.size();
    scan.value = [rows](std::size_t field, std::uint64_t record) { return rows[record][field]; };
    return scan;
}

e57::RigidBodyTransform Pose(double w, double x, double y, double z, double tx, double ty, double tz)
{
    e57::RigidBodyTransform pose;
    pose.rotation = {w, x, y, z};
    pose.translation = {tx, ty, tz};
    return pose;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

// Writes fresh checksums into every page after an edit, so only the
// intended damage remains.
void Reseal(QByteArray& bytes)
{
    for (qsizetype page = 0; page + 1024 <= bytes.size(); page += 1024) {
        const std::uint32_t crc = e57::Crc32c(reinterpret_cast<const std::uint8_t*>(bytes.constData() + page), 1020);
        bytes[page + 1020] = char(crc >> 24);
        bytes[page + 1021] = char(crc >> 16);
        bytes[page + 1022] = char(crc >> 8);
        bytes[page + 1023] = char(crc);
    }
}

// A paged file whose XML section is `xml`: damage the writer cannot produce.
QByteArray PagedFile(const QByteArray& xml)
{
    QByteArray logical(qsizetype(e57::kPagePayload), '\0');
    logical.replace(0, 8, QByteArray(e57::kFileSignature, 8));
    logical += xml;
    while (logical.size() % qsizetype(e57::kPagePayload))
        logical += ' ';
    const std::uint64_t pages = std::uint64_t(logical.size()) / e57::kPagePayload;
    const std::uint64_t fields[] = {1 | std::uint64_t(0) << 32, pages * e57::kPageSize, e57::kPageSize,
                                    std::uint64_t(xml.size()), e57::kPageSize};
    for (int f = 0; f < 5; ++f) {
        for (int i = 0; i < 8; ++i)
            logical[8 + 8 * f + i] = char(fields[f] >> (8 * i));
    }
    QByteArray bytes;
    for (std::uint64_t page = 0; page < pages; ++page)
        bytes += logical.mid(qsizetype(page * e57::kPagePayload), qsizetype(e57::kPagePayload)) + QByteArray(4, '\0');
    Reseal(bytes);
    return bytes;
}

} // namespace

class E57ImportTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Dir;

    QString Write(const QString& name, const std::vector<WriterScan>& scans)
    {
        const QString path = test::MakeTempDir(m_Dir) + "/" + name;
        QString error;
        if (!e57::WriteE57File(path, scans, &error))
            qFatal("%s", qPrintable(error));
        return path;
    }

    test::LasTestFile Convert(const QString& e57Path)
    {
        QString error;
        const QString las = e57Path + ".las";
        if (!ConvertE57ToLas(e57Path, las, &error))
            qWarning("%s", qPrintable(error));
        return test::LasTestFile::Read(las);
    }

private slots:
    void QuaternionRotation()
    {
        const korvane::RotationMatrix identity = QuaternionToRotationMatrix(0, 0, 0, 0);
        QCOMPARE(identity[0][0], 1.0);
        QCOMPARE(identity[1][1], 1.0);
        QCOMPARE(identity[0][1], 0.0);
        // 90 degrees about Z, given unnormalised.
        const korvane::RotationMatrix r = QuaternionToRotationMatrix(2, 0, 0, 2);
        QVERIFY(qAbs(r[0][1] + 1.0) < 1e-12);
        QVERIFY(qAbs(r[1][0] - 1.0) < 1e-12);
        QVERIFY(qAbs(r[2][2] - 1.0) < 1e-12);
    }

    void PageChecksum()
    {
        // The standard CRC-32C check value, and a page-sized input.
        QCOMPARE(e57::Crc32c(reinterpret_cast<const std::uint8_t*>("123456789"), 9), 0xE3069283u);
        QCOMPARE(e57::Crc32c(nullptr, 0), 0u);
        std::vector<std::uint8_t> page(1020);
        for (std::size_t i = 0; i < page.size(); ++i)
            page[i] = std::uint8_t(i * 7);
        std::uint32_t bitwise = 0xFFFFFFFFu;
        for (std::uint8_t byte : page) {
            bitwise ^= byte;
            for (int bit = 0; bit < 8; ++bit)
                bitwise = (bitwise & 1) ? (bitwise >> 1) ^ 0x82F63B78u : bitwise >> 1;
        }
        QCOMPARE(e57::Crc32c(page.data(), page.size()), ~bitwise);
    }

    void ReaderDecodesEveryFieldEncoding()
    {
        // 1500 records span several packets and pages; odd bit widths make
        // values straddle bytes.
        const std::uint64_t count = 1500;
        WriterScan scan;
        scan.name = "mixed";
        scan.fields = {Scaled("cartesianX", -100000, 100000, 0.001, 5.0), Float("cartesianY", true),
                       Float("cartesianZ"), Integer("cartesianInvalidState", 0, 2), Integer("intensity", -5, 1000),
                       Integer("colorRed", 0, 255), Integer("colorGreen", 7, 7), Integer("colorBlue", 0, 65535)};
        scan.recordCount = count;
        scan.value = [](std::size_t field, std::uint64_t r) {
            const double v = double(r);
            switch (field) {
            case 0: return 5.0 + (v - 750.0) * 0.123;
            case 1: return v * 0.5;
            case 2: return -v / 3.0;
            case 3: return double(r % 3);
            case 4: return double(r % 1006) - 5.0;
            case 5: return double(r % 256);
            case 6: return 7.0;
            default: return double((r * 977) % 65536);
            }
        };
        const QString path = Write("mixed.e57", {scan});

        e57::Reader reader(path, {});
        QVERIFY2(reader.IsOpen(), qPrintable(reader.ErrorText()));
        QCOMPARE(reader.GetData3DCount(), std::int64_t(1));
        e57::Data3D header;
        QVERIFY(reader.ReadData3D(0, header));
        QCOMPARE(header.name, std::string("mixed"));
        QCOMPARE(header.pointCount, std::int64_t(count));
        QVERIFY(header.pointFields.cartesianXField && header.pointFields.intensityField);
        QVERIFY(!header.pointFields.sphericalRangeField);
        QCOMPARE(header.intensityLimits.intensityMaximum, 1000.0);
        QCOMPARE(header.colorLimits.colorRedMaximum, 255.0);

        const std::size_t batch = 700;
        std::vector<double> x(batch), y(batch), z(batch), intensity(batch);
        std::vector<std::int8_t> invalid(batch);
        std::vector<std::uint16_t> red(batch), green(batch), blue(batch);
        e57::Data3DPointsData_t buffers;
        buffers.cartesianX = x.data();
        buffers.cartesianY = y.data();
        buffers.cartesianZ = z.data();
        buffers.cartesianInvalidState = invalid.data();
        buffers.intensity = intensity.data();
        buffers.colorRed = red.data();
        buffers.colorGreen = green.data();
        buffers.colorBlue = blue.data();
        e57::CompressedVectorReader points = reader.SetUpData3DPointsData(0, batch, buffers);
        std::uint64_t seen = 0;
        while (const std::int64_t n = points.read()) {
            QVERIFY2(n > 0, qPrintable(points.ErrorText()));
            for (std::int64_t i = 0; i < n; ++i) {
                const std::uint64_t r = seen + std::uint64_t(i);
                QVERIFY(qAbs(x[i] - (5.0 + (double(r) - 750.0) * 0.123)) <= 0.0005);
                QCOMPARE(y[i], double(float(double(r) * 0.5)));
                QCOMPARE(z[i], -double(r) / 3.0);
                QCOMPARE(int(invalid[i]), int(r % 3));
                QCOMPARE(intensity[i], double(r % 1006) - 5.0);
                QCOMPARE(int(red[i]), int(r % 256));
                QCOMPARE(int(green[i]), 7);
                QCOMPARE(int(blue[i]), int((r * 977) % 65536));
            }
            seen += std::uint64_t(n);
        }
        QCOMPARE(seen, count);
    }

    void TwoPosedScansShareOneFrame()
    {
        WriterScan first = TableScan({Float("cartesianX"), Float("cartesianY"), Float("cartesianZ"),
                                      Integer("cartesianInvalidState", 0, 1)},
                                     {{1, 0, 0, 0}, {0, 2, 0, 0}, {9, 9, 9, 1}});
        first.pose = Pose(std::sqrt(0.5), 0, 0, std::sqrt(0.5), 100, 200, 10); // 90 degrees about Z
        WriterScan second = TableScan({Float("cartesianX"), Float("cartesianY"), Float("cartesianZ"),
                                       Integer("colorRed", 0, 255), Integer("colorGreen", 0, 255),
                                       Integer("colorBlue", 0, 255)},
                                      {{1, 1, 1, 255, 128, 0}});
        second.pose = Pose(0, 0, 0, 0, -50, 0, 0); // zero quaternion: translation alone
        const test::LasTestFile las = Convert(Write("posed.e57", {first, second}));
        QVERIFY(las.ok);
        QCOMPARE(las.pointFormat, 2);
        QCOMPARE(las.count, std::uint64_t(3));
        const double expected[3][3] = {{100, 201, 10}, {98, 200, 10}, {-49, 1, 1}};
        for (int i = 0; i < 3; ++i) {
            QVERIFY(qAbs(las.points[i].x - expected[i][0]) <= 0.0005);
            QVERIFY(qAbs(las.points[i].y - expected[i][1]) <= 0.0005);
            QVERIFY(qAbs(las.points[i].z - expected[i][2]) <= 0.0005);
        }
        QCOMPARE(las.points[0].red, std::uint16_t(0));
        QCOMPARE(las.points[2].red, std::uint16_t(65535));
        QCOMPARE(las.points[2].green, std::uint16_t(128 * 257));
        QCOMPARE(las.min[0], -49.0);
        QCOMPARE(las.max[1], 201.0);
    }

    void IntensityScaling_data()
    {
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("raw");
        QTest::addColumn<int>("expected");
        QTest::newRow("max") << 0.0 << 100.0 << 100.0 << 65535;
        QTest::newRow("half") << 0.0 << 100.0 << 50.0 << 32768;
        QTest::newRow("min") << 0.0 << 100.0 << 0.0 << 0;
        QTest::newRow("above max") << 0.0 << 100.0 << 150.0 << 65535;
        QTest::newRow("equal limits clamp") << 5.0 << 5.0 << 0.25 << 16384;
        QTest::newRow("equal limits large") << 5.0 << 5.0 << 7.0 << 65535;
        // A non-finite intensity carries no value: it is stored as absent.
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("NaN raw") << 0.0 << 100.0 << std::numeric_limits<double>::quiet_NaN() << 0;
        QTest::newRow("infinite raw") << 0.0 << 100.0 << inf << 0;
        QTest::newRow("infinite raw, no limits") << 0.0 << 0.0 << inf << 0;
        QTest::newRow("infinite limits") << -inf << 100.0 << 5.0 << 0;
    }
    void IntensityScaling()
    {
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(double, raw);
        QFETCH(int, expected);
        WriterScan scan = TableScan({Float("cartesianX"), Float("cartesianY"), Float("cartesianZ"), Float("intensity")},
                                    {{0, 0, 0, raw}});
        scan.intensityLimits = e57::IntensityLimits{minimum, maximum};
        const test::LasTestFile las = Convert(Write("intensity.e57", {scan}));
        QVERIFY(las.ok);
        QCOMPARE(las.pointFormat, 0);
        QCOMPARE(int(las.points[0].intensity), expected);
    }

    void ColourScaleFromRedMaximum()
    {
        WriterScan scan = TableScan({Float("cartesianX"), Float("cartesianY"), Float("cartesianZ"),
                                     Integer("colorRed", 0, 65535), Integer("colorGreen", 0, 65535),
                                     Integer("colorBlue", 0, 65535)},
                                    {{0, 0, 0, 1000, 500, 2000}});
        scan.colorLimits = e57::ColorLimits{0, 1000, 0, 1000, 0, 1000};
        const test::LasTestFile las = Convert(Write("colour.e57", {scan}));
        QCOMPARE(int(las.points[0].red), 65535);
        QCOMPARE(int(las.points[0].green), 32767);
        QCOMPARE(int(las.points[0].blue), 65535);
    }

    // Damaged samples: a NaN coordinate drops its point in both passes, and a
    // colour whose scale factor reads as NaN is stored as black.
    void NonFiniteSamples()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        WriterScan scan = TableScan({Float("cartesianX"), Float("cartesianY"), Float("cartesianZ"),
                                     Scaled("colorRed", 0, 255, 0.5, 0), Integer("colorGreen", 0, 255),
                                     Integer("colorBlue", 0, 255)},
                                    {{1, 2, 3, 100, 50, 60}, {nan, 0, 0, 1, 1, 1}, {4, 5, 6, 10, 20, 30}});
        const QString path = Write("nonfinite.e57", {scan});
        QByteArray bytes = ReadAll(path);
        QVERIFY(bytes.contains("scale=\"0.5\""));
        bytes.replace("scale=\"0.5\"", "scale=\"nan\"");
        Reseal(bytes);
        WriteAll(path, bytes);
        const test::LasTestFile las = Convert(path);
        QVERIFY(las.ok);
        QCOMPARE(las.points.size(), std::size_t(2));
        QCOMPARE(las.points[1].x, 4.0);
        QCOMPARE(int(las.points[0].red), 0);
        QCOMPARE(int(las.points[0].green), 50 * 257);
        QCOMPARE(int(las.points[1].blue), 30 * 257);
    }

    void SphericalScanBecomesCartesian()
    {
        WriterScan scan = TableScan({Float("sphericalRange"), Float("sphericalAzimuth"), Float("sphericalElevation")},
                                    {{10, M_PI / 2, 0}, {2, 0, M_PI / 2}});
        const test::LasTestFile las = Convert(Write("spherical.e57", {scan}));
        QVERIFY(las.ok);
        QVERIFY(qAbs(las.points[0].y - 10) <= 0.0005 && qAbs(las.points[0].x) <= 0.0005);
        QVERIFY(qAbs(las.points[1].z - 2) <= 0.0005);
    }

    void Failures_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing file") << "missing" << "E57 error: cannot open ";
        QTest::newRow("wrong signature") << "signature" << "is not an E57 file";
        QTest::newRow("bad checksum") << "checksum" << "has a bad checksum in page";
        QTest::newRow("truncated") << "truncate" << "is truncated";
        QTest::newRow("unknown version") << "version" << "unsupported E57 version 2.0";
        QTest::newRow("tiny file") << "tiny" << "is too small to be an E57 file";
        QTest::newRow("no scans") << "noscans" << "E57 file contains no Data3D scans: ";
        QTest::newRow("all invalid") << "invalid" << "E57 file contains no valid points: ";
        QTest::newRow("records beyond data") << "records" << "end before all records were read";
        QTest::newRow("deeply nested XML") << "deep xml" << "has a malformed XML section: elements nested deeper than";
        QTest::newRow("huge XML section") << "huge xml" << "declares an XML section of 1500000000000 bytes";
    }
    void Failures()
    {
        QFETCH(QString, damage);
        QFETCH(QString, error);
        const std::vector<std::vector<double>> rows(3000, std::vector<double>{1, 2, 3, 0});
        WriterScan scan = TableScan({Float("cartesianX"), Float("cartesianY"), Float("cartesianZ"),
                                     Integer("cartesianInvalidState", 0, 2)},
                                    rows);
        if (damage == "invalid")
            scan.value = [](std::size_t field, std::uint64_t) { return field == 3 ? 1.0 : 0.0; };
        std::vector<WriterScan> scans = {scan};
        if (damage == "noscans")
            scans.clear();
        QString path = Write("damaged.e57", scans);
        QByteArray bytes = ReadAll(path);
        if (damage == "missing")
            path += ".none";
        else if (damage == "signature")
            bytes[0] = 'X';
        else if (damage == "checksum")
            bytes[1024 + 100] = char(bytes[1024 + 100] ^ 0x40);
        else if (damage == "truncate")
            bytes.chop(1024);
        else if (damage == "version")
            bytes[8] = 2;
        else if (damage == "tiny")
            bytes = bytes.left(100);
        else if (damage == "deep xml")
            bytes = PagedFile("<e57Root>" + QByteArray("<a>").repeated(200000));
        else if (damage == "records")
            bytes.replace("recordCount=\"3000\"", "recordCount=\"9000\"");
        // A sparse file of 2 TiB whose header claims 1.5 TB of XML: its size no
        // longer bounds the section, and the buffer must not be asked for.
        constexpr std::uint64_t kHugeXml = 1500000000000;
        if (damage == "huge xml") {
            for (int i = 0; i < 8; ++i)
                bytes[32 + i] = char(kHugeXml >> (8 * i));
        }
        if (damage == "version" || damage == "records" || damage == "signature" || damage == "huge xml")
            Reseal(bytes);
        if (damage != "missing")
            WriteAll(path, bytes);
        if (damage == "huge xml") {
            QFile sparse(path);
            QVERIFY2(sparse.resize(qint64(1) << 41), qPrintable(sparse.errorString()));
        }
        QString message;
        QVERIFY(!ConvertE57ToLas(path, path + ".las", &message));
        QVERIFY2(message.contains(error), qPrintable(message));
        if (!message.startsWith("E57 file contains"))
            QVERIFY2(message.contains(path), qPrintable(message));
    }
};

KORVANE_TEST(E57ImportTest)
#include "E57ImportTest.moc"
