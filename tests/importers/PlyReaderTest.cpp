#include "importers/PlyReader.h"
#include "importers/SampleValues.h"
#include "importers/SplatFileLoader.h"
#include "SplatFixtures.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QtTest>

#include <cmath>

using namespace korvane;
using namespace korvane::splat;

namespace {

std::vector<OutPoint> StreamAll(const QString& path, bool* ok, QString* error)
{
    std::vector<OutPoint> points;
    QString message;
    *ok = SplatFileLoader::Stream(path, [&points](const OutPoint& p) { points.push_back(p); }, message);
    if (error)
        *error = message;
    return points;
}

test::GaussianVertex Vertex(float x, float y, float z, float opacity, float dc0 = 0)
{
    return {x, y, z, {dc0, 0, 0}, opacity, {0, std::log(2.0f), std::log(3.0f)}, {1, 0, 0, 0}};
}

} // namespace

class PlyReaderTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Dir;

    QString Fixture(const QByteArray& bytes, const QString& name = "cloud.ply")
    {
        return test::WriteBytes(test::MakeTempDir(m_Dir) + "/" + name, bytes);
    }

private slots:
    void CovarianceAndFrame()
    {
        OutPoint p;
        SetCovariance(p, 0, 0, 0, 0, 1, 2, 3);
        QCOMPARE(QList<float>(p.covariance, p.covariance + 6), QList<float>({1, 0, 0, 4, 0, 9}));
        SetCovariance(p, 0, 0, 0, 1, 1, 2, 3); // 180 degrees about Z
        QVERIFY(qAbs(p.covariance[0] - 1) < 1e-6 && qAbs(p.covariance[3] - 4) < 1e-6 && qAbs(p.covariance[5] - 9) < 1e-6);
        SetCovariance(p, 0.9, 0.1, 0.3, -0.2, 1, 2, 3);
        p.x = 1;
        p.y = 2;
        p.z = 3;
        const OutPoint start = p;
        ToZUp(p);
        QCOMPARE(QList<double>({p.x, p.y, p.z}), QList<double>({1, 3, -2}));
        QCOMPARE(p.covariance[1], start.covariance[2]);
        QCOMPARE(p.covariance[2], -start.covariance[1]);
        ToZUp(p);
        ToZUp(p);
        ToZUp(p);
        QCOMPARE(QList<double>({p.x, p.y, p.z}), QList<double>({1, 2, 3}));
        QCOMPARE(QList<float>(p.covariance, p.covariance + 6), QList<float>(start.covariance, start.covariance + 6));
    }

    void HeaderFailures_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << QByteArray() << "Not a PLY file (missing 'ply' magic).";
        QTest::newRow("capitals") << QByteArray("PLY\n") << "Not a PLY file (missing 'ply' magic).";
        QTest::newRow("unterminated") << QByteArray("ply\nformat ascii 1.0\n") << "PLY header is not terminated by 'end_header'.";
        QTest::newRow("big endian") << QByteArray("ply\nformat binary_big_endian 1.0\nend_header\n")
                                    << "Unsupported PLY encoding: binary_big_endian (only binary_little_endian and ascii are supported).";
        QTest::newRow("unknown format") << QByteArray("ply\nformat utf8 1.0\nend_header\n") << "Unknown PLY format 'utf8'.";
        QTest::newRow("element without count") << QByteArray("ply\nformat ascii 1.0\nelement vertex\nend_header\n")
                                               << "Malformed PLY element line: element vertex";
        QTest::newRow("property first") << QByteArray("ply\nformat ascii 1.0\nproperty float x\nend_header\n")
                                        << "PLY property before any element.";
        QTest::newRow("bad list type") << QByteArray("ply\nformat ascii 1.0\nelement vertex 1\nproperty list uchar long i\nend_header\n")
                                       << "Unknown PLY list type in: property list uchar long i";
        QTest::newRow("bad type") << QByteArray("ply\nformat ascii 1.0\nelement vertex 1\nproperty half x\nend_header\n")
                                  << "Unknown PLY property type 'half'.";
        QTest::newRow("no name") << QByteArray("ply\nformat ascii 1.0\nelement vertex 1\nproperty float\nend_header\n")
                                 << "Malformed PLY property line: property float";
        QTest::newRow("no format") << QByteArray("ply\nelement vertex 1\nproperty float x\nend_header\n")
                                   << "PLY header has no 'format' line.";
        QTest::newRow("no vertex") << QByteArray("ply\nformat ascii 1.0\nelement face 1\nend_header\n")
                                   << "PLY file has no 'vertex' element.";
        QTest::newRow("list in vertex") << QByteArray("ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\nproperty float z\nproperty list uchar int i\nend_header\n")
                                        << "PLY vertex element has list properties (unsupported).";
        QTest::newRow("no z") << QByteArray("ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\nend_header\n")
                              << "PLY vertex element has no x / y / z properties.";
        QTest::newRow("ascii short line") << QByteArray("ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\nproperty float y\nproperty float z\nend_header\n1 2 3\n4 5\n")
                                          << "Malformed PLY vertex line 2.";
        QTest::newRow("ascii missing vertices") << QByteArray("ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\nend_header\n1 2 3\n")
                                                << "PLY file is truncated: expected 3 vertices.";
        QTest::newRow("binary face element short") << QByteArray("ply\nformat binary_little_endian 1.0\nelement face 2\nproperty list uchar int i\nelement vertex 1\nproperty float x\nproperty float y\nproperty float z\nend_header\n\x03")
                                                   << "PLY file is truncated (element 'face').";
        QTest::newRow("binary fixed element short") << QByteArray("ply\nformat binary_little_endian 1.0\nelement other 1000\nproperty double a\nelement vertex 1\nproperty float x\nproperty float y\nproperty float z\nend_header\n")
                                                    << "PLY file is truncated (element 'other').";
    }
    void HeaderFailures()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        bool ok = true;
        QString message;
        StreamAll(Fixture(content), &ok, &message);
        QVERIFY(!ok);
        QCOMPARE(message, error);
    }

    void GaussianValues()
    {
        // Opacity -2.2 (logistic 0.0998) is dropped; -2.19 is kept.
        const QByteArray bytes = test::GaussianPly({Vertex(1, 2, 3, -2.19f, 10), Vertex(5, 5, 5, -2.2f),
                                                    Vertex(1, 1, 1, 5, -10), Vertex(NAN, 0, 0, 5)},
                                                   true);
        const QString path = Fixture(bytes);
        SplatFileInfo info;
        QVERIFY(SplatFileLoader::ReadInfo(path, info, nullptr));
        QCOMPARE(info.kind, 0);
        QCOMPARE(info.info.count, std::uint64_t(4));
        bool ok = false;
        const std::vector<OutPoint> points = StreamAll(path, &ok, nullptr);
        QVERIFY(ok);
        QCOMPARE(int(points.size()), 2);
        QCOMPARE(QList<double>({points[0].x, points[0].y, points[0].z}), QList<double>({1, 3, -2}));
        QCOMPARE(points[0].red, std::uint16_t(65535));
        QCOMPARE(points[1].red, std::uint16_t(0));
        QCOMPARE(points[0].green, std::uint16_t(32768));
        QCOMPARE(points[0].alpha, UnitToChannel(1.0 / (1.0 + std::exp(2.19f))));
        QVERIFY(qAbs(points[0].maxScale - 3.0) < 1e-5);
        QVERIFY(points[0].hasCovariance);
        // Identity rotation, scales (1, 2, 3), then the turn: yy <- zz.
        QVERIFY(qAbs(points[0].covariance[3] - 9) < 1e-4 && qAbs(points[0].covariance[5] - 4) < 1e-4);
    }

    void PlainValues_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("red");
        QTest::newRow("uchar 255") << QByteArray("uchar") << QByteArray("255") << 65535;
        QTest::newRow("float 0.5") << QByteArray("float") << QByteArray("0.5") << 32768;
        QTest::newRow("float 200") << QByteArray("float") << QByteArray("200") << 200;
        QTest::newRow("ushort 255") << QByteArray("ushort") << QByteArray("255") << 255;
        QTest::newRow("char -5") << QByteArray("char") << QByteArray("-5") << 0;
    }
    void PlainValues()
    {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, value);
        QFETCH(int, red);
        const QByteArray text = "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\n"
                                "comment between properties\nproperty float z\nproperty " + type + " red\nproperty "
                                + type + " green\nproperty " + type + " blue\nproperty uchar scalar_intensity\n"
                                "end_header\n1 2 3 " + value + " 0 0 128 extra tokens\n";
        const QString path = Fixture(text);
        SplatFileInfo info;
        QVERIFY(SplatFileLoader::ReadInfo(path, info, nullptr));
        QCOMPARE(info.kind, 1);
        QVERIFY(info.info.hasColor && info.info.hasAlpha);
        QVERIFY(!SplatFileLoader::HasSplats(path));
        bool ok = false;
        const std::vector<OutPoint> points = StreamAll(path, &ok, nullptr);
        QVERIFY(ok);
        QCOMPARE(QList<double>({points[0].x, points[0].y, points[0].z}), QList<double>({1, 2, 3}));
        QCOMPARE(int(points[0].red), red);
        QCOMPARE(int(points[0].alpha), 128 * 257);
        QVERIFY(!points[0].hasCovariance);
    }

    void BinaryFacesSkippedAndBlocks()
    {
        const int count = 65537; // two blocks
        QByteArray bytes = "ply\nformat binary_little_endian 1.0\nelement face 2\nproperty list uchar int vertex_indices\n"
                           "element vertex " + QByteArray::number(count) + "\nproperty float x\nproperty float y\n"
                           "property float z\nelement face2 1\nproperty list uchar int i\nend_header\n";
        for (int f = 0; f < 2; ++f) {
            test::Append<std::uint8_t>(bytes, 3);
            for (int i = 0; i < 3; ++i)
                test::Append<std::int32_t>(bytes, i);
        }
        for (int v = 0; v < count; ++v)
            for (float c : {float(v), 0.0f, 1.0f})
                test::Append(bytes, c);
        const QString path = Fixture(bytes);
        bool ok = false;
        std::vector<OutPoint> points = StreamAll(path, &ok, nullptr);
        QVERIFY(ok);
        QCOMPARE(int(points.size()), count);
        QCOMPARE(points.back().x, double(count - 1));

        // Cut inside the second block: the first block stays handed over.
        bytes.chop(6);
        QString message;
        points = StreamAll(Fixture(bytes, "cut.ply"), &ok, &message);
        QVERIFY(!ok);
        QCOMPARE(message, QString("PLY file is truncated: expected %1 vertices.").arg(count));
        QCOMPARE(int(points.size()), 65536);
    }

    void KindsAndScalesWithoutRotation()
    {
        QByteArray text = "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\nproperty float z\n"
                          "property float f_dc_0\nproperty float f_dc_1\nproperty float f_dc_2\nproperty float red\n"
                          "property float green\nproperty float blue\nend_header\n0 0 0 0 0 0 1 1 1\n";
        SplatFileInfo info;
        QVERIFY(SplatFileLoader::ReadInfo(Fixture(text, "noopacity.ply"), info, nullptr));
        QCOMPARE(info.kind, 1);
        text = "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\nproperty float z\n"
               "property float f_dc_0\nproperty float f_dc_1\nproperty float f_dc_2\nproperty float opacity\n"
               "property float scale_0\nproperty float scale_1\nproperty float scale_2\nend_header\n0 0 0 0 0 0 3 0 1 0\n";
        const QString path = Fixture(text, "scales.ply");
        bool ok = false;
        std::vector<OutPoint> points = StreamAll(path, &ok, nullptr);
        QVERIFY(ok);
        QVERIFY(qAbs(points[0].maxScale - std::exp(1.0)) < 1e-9);
        QVERIFY(!points[0].hasCovariance);
    }
};

KORVANE_TEST(PlyReaderTest)
#include "PlyReaderTest.moc"
