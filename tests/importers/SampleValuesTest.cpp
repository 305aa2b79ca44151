#include "importers/ImportGuard.h"
#include "importers/PlyReader.h"
#include "importers/SampleValues.h"
#include "support/TestRegistry.h"

#include <QtTest>

#include <limits>
#include <new>
#include <stdexcept>

using namespace korvane;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

// Samples from damaged files reach these conversions as NaN or infinities;
// every input must give a defined value (the importers build with the
// float-cast check of the sanitizer, which aborts on an undefined cast).
class SampleValuesTest : public QObject
{
    Q_OBJECT

private slots:
    void Channels_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("clamped");
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("ply8");
        QTest::addColumn<int>("plyFloat");
        QTest::newRow("zero") << 0.0 << 0 << 0 << 0 << 0;
        QTest::newRow("half") << 0.5 << 0 << 32768 << 128 << 32768;
        QTest::newRow("one") << 1.0 << 1 << 65535 << 257 << 65535;
        QTest::newRow("255") << 255.0 << 255 << 65535 << 65535 << 255;
        QTest::newRow("above range") << 1e300 << 65535 << 65535 << 65535 << 65535;
        QTest::newRow("negative") << -3.0 << 0 << 0 << 0 << 0;
        QTest::newRow("NaN") << kNaN << 0 << 0 << 0 << 0;
        QTest::newRow("+inf") << kInf << 0 << 0 << 0 << 0;
        QTest::newRow("-inf") << -kInf << 0 << 0 << 0 << 0;
    }
    void Channels()
    {
        QFETCH(double, value);
        QFETCH(int, clamped);
        QFETCH(int, unit);
        QFETCH(int, ply8);
        QFETCH(int, plyFloat);
        QCOMPARE(int(ClampToChannel(value)), clamped);
        QCOMPARE(int(UnitToChannel(value)), unit);
        QCOMPARE(int(splat::ScalePlyChannel(value, splat::PlyUInt8)), ply8);
        QCOMPARE(int(splat::ScalePlyChannel(value, splat::PlyFloat32)), plyFloat);
    }

    void Truncation()
    {
        QCOMPARE(TruncateToInt64(-7.9), std::int64_t(-7));
        QCOMPARE(TruncateToInt64(9.2e18), std::int64_t(9200000000000000000));
        QCOMPARE(TruncateToInt64(-9223372036854775808.0), std::numeric_limits<std::int64_t>::min());
        QCOMPARE(TruncateToInt64(9223372036854775808.0), std::int64_t(0));
        QCOMPARE(TruncateToInt64(kNaN), std::int64_t(0));
        QCOMPARE(TruncateToInt64(-kInf), std::int64_t(0));
    }

    // What escapes an importer's body becomes its message, naming the file.
    void GuardTurnsExceptionsIntoMessages()
    {
        const QString message = QStringLiteral("Error reading %1: %2");
        const QString path = QStringLiteral("/data/%2 scan.e57");
        QString error;
        QVERIFY(!GuardImport(message, path, &error, []() -> bool { throw std::bad_alloc(); }));
        QCOMPARE(error, QStringLiteral("Error reading /data/%2 scan.e57: not enough memory"));
        QVERIFY(!GuardImport(message, path, &error, []() -> bool { throw std::length_error("vector too long"); }));
        QCOMPARE(error, QStringLiteral("Error reading /data/%2 scan.e57: vector too long"));
        QVERIFY(!GuardImport(message, path, &error, []() -> bool { throw 42; }));
        QCOMPARE(error, QStringLiteral("Error reading /data/%2 scan.e57: unknown error"));
        QVERIFY(!GuardImport(message, path, nullptr, []() -> bool { throw std::bad_alloc(); }));
        error = QStringLiteral("untouched");
        QVERIFY(GuardImport(message, path, &error, [] { return true; }));
        QCOMPARE(error, QStringLiteral("untouched"));
    }
};

KORVANE_TEST(SampleValuesTest)
#include "SampleValuesTest.moc"
