/*
 * Checks how viewport nodes are coloured per point: the colour ramp, each colour mode with its
 * attribute present or absent, elevation ranges, attribute vectors shorter than the point count,
 * the level-of-detail fill and the node key helpers. The helpers build a one-point mesh with every
 * attribute (FullPoint) or with only a position (BarePoint). ColorOf runs ComputeNodePointColors
 * with a fixed palette and layer colour and returns one point's RGB. The data-driven slots pair
 * each row with an expected colour, compared by Near within 1e-5, and Show prints the colour that
 * was actually produced when a check fails.
 */
#include "support/TestRegistry.h"
#include "viewport/NodeKey.h"
#include "viewport/PointColors.h"

#include <QtTest>

#include <limits>

using namespace korvane;

namespace {

using Rgb = std::array<float, 3>;

// Palette entries are looked up by classification: every entry is black except class 2 (red) and
// class 6 (0, 51, 255), so the "class" row for class 6 expects 51/255 = 0.2 green.
std::array<QColor, 256> Palette()
{
    std::array<QColor, 256> palette;
    palette.fill(QColor(0, 0, 0));
    palette[2] = QColor(255, 0, 0);
    palette[6] = QColor(0, 51, 255);
    return palette;
}

// One point with every attribute: colour (255, 0, 51), intensity 0.5, class
// 6, return number 2, source id 1, z = 10.
NodeMeshData FullPoint()
{
    NodeMeshData mesh;
    mesh.pointCount = 1;
    mesh.positions = {1.0, 2.0, 10.0};
    // Colours are 8-bit per channel, so 255, 0, 51 becomes 1, 0, 0.2 in the rgb rows.
    mesh.colors = {255, 0, 51};
    mesh.intensities = {0.5f};
    mesh.classifications = {6};
    mesh.returnNumbers = {2};
    mesh.numberOfReturns = {3};
    mesh.pointSourceIds = {1};
    return mesh;
}

// Every optional attribute vector stays empty, which is what the "absent" rows rely on to pick
// each mode's constant colour.
NodeMeshData BarePoint()
{
    NodeMeshData mesh;
    mesh.pointCount = 1;
    mesh.positions = {1.0, 2.0, 10.0};
    return mesh;
}

// Null lo and hi make elevation use the node's own z range; both pointers set use the given cloud
// range instead.
Rgb ColorOf(const NodeMeshData& mesh, CloudColorMode mode, std::size_t point = 0, const double* lo = nullptr,
            const double* hi = nullptr)
{
    std::vector<float> out;
    // The layer colour (51, 102, 204) passed here is what the "layer" row sees as 0.2, 0.4, 0.8.
    ComputeNodePointColors(mesh, mode, Palette(), out, lo, hi, QColor(51, 102, 204));
    // A wrong output length yields a triple that no row expects, so the check fails instead of
    // indexing past out.
    if (out.size() != mesh.pointCount * 3)
        return {-1, -1, -1};
    return {out[point * 3], out[point * 3 + 1], out[point * 3 + 2]};
}

// A tolerance of 1e-5 per channel absorbs float rounding in values such as 51/255.
bool Near(const Rgb& a, const Rgb& b)
{
    for (int i = 0; i < 3; ++i) {
        if (std::abs(a[std::size_t(i)] - b[std::size_t(i)]) > 1e-5f)
            return false;
    }
    return true;
}

QByteArray Show(const Rgb& c)
{
    return QByteArray::number(c[0]) + ", " + QByteArray::number(c[1]) + ", " + QByteArray::number(c[2]);
}

} // namespace

Q_DECLARE_METATYPE(Rgb)
Q_DECLARE_METATYPE(korvane::CloudColorMode)

class PointColorsTest : public QObject
{
    Q_OBJECT

private slots:
    // The ramp runs blue, cyan, green, yellow, red at quarter steps and is not clamped: 0.125 lies
    // halfway from blue to cyan (green 0.5), -0.25 extends the first segment to green -1, and 2
    // extends the last segment to green 1 - 4 × 1.25 = -4.
    void Ramp_data()
    {
        QTest::addColumn<float>("t");
        QTest::addColumn<Rgb>("expected");
        QTest::newRow("0 blue") << 0.0f << Rgb{0, 0, 1};
        QTest::newRow("0.125") << 0.125f << Rgb{0, 0.5f, 1};
        QTest::newRow("0.25 cyan") << 0.25f << Rgb{0, 1, 1};
        QTest::newRow("0.5 green") << 0.5f << Rgb{0, 1, 0};
        QTest::newRow("0.75 yellow") << 0.75f << Rgb{1, 1, 0};
        QTest::newRow("1 red") << 1.0f << Rgb{1, 0, 0};
        QTest::newRow("below 0 extends") << -0.25f << Rgb{0, -1, 1};
        QTest::newRow("2 extends") << 2.0f << Rgb{1, -4, 0};
    }
    void Ramp()
    {
        QFETCH(float, t);
        QFETCH(Rgb, expected);
        Rgb c{};
        // RampColor writes the three channels through its reference parameters.
        RampColor(t, c[0], c[1], c[2]);
        QVERIFY2(Near(c, expected), Show(c));
    }

    // Every mode with its attribute present and absent.
    void Modes_data()
    {
        QTest::addColumn<CloudColorMode>("mode");
        QTest::addColumn<bool>("full");
        QTest::addColumn<Rgb>("expected");
        using M = CloudColorMode;
        // FullPoint's colour (255, 0, 51) scaled to 0..1.
        QTest::newRow("rgb") << M::Rgb << true << Rgb{1, 0, 0.2f};
        // With neither colour nor intensity, RGB mode falls back to a 0.7 grey.
        QTest::newRow("rgb absent") << M::Rgb << false << Rgb{0.7f, 0.7f, 0.7f};
        QTest::newRow("splats as rgb") << M::Splats << true << Rgb{1, 0, 0.2f};
        QTest::newRow("color") << M::Color << true << Rgb{0.9f, 0.9f, 0.9f};
        QTest::newRow("intensity") << M::Intensity << true << Rgb{0.5f, 0.5f, 0.5f};
        QTest::newRow("intensity absent") << M::Intensity << false << Rgb{0.3f, 0.3f, 0.3f};
        QTest::newRow("gradient") << M::IntensityGradient << true << Rgb{0.55f, 0.15f, 0.75f};
        QTest::newRow("gradient absent") << M::IntensityGradient << false << Rgb{0.4f, 0.1f, 0.6f};
        QTest::newRow("class") << M::Classification << true << Rgb{0, 0.2f, 1};
        QTest::newRow("class absent") << M::Classification << false << Rgb{0.5f, 0.5f, 0.5f};
        QTest::newRow("return 2") << M::ReturnNumber << true << Rgb{0.88f, 0.74f, 0.08f};
        QTest::newRow("return absent") << M::ReturnNumber << false << Rgb{0.9f, 0.8f, 0.1f};
        QTest::newRow("source 1") << M::Source << true << Rgb{0.472136f, 1, 0};
        QTest::newRow("source absent") << M::Source << false << Rgb{0.4f, 0.2f, 0.6f};
        QTest::newRow("phong") << M::Phong << true << Rgb{0.15f, 0.15f, 0.15f};
        // In this call the level-of-detail mode gives a constant; per-level colours come from
        // FillLevelOfDetailColors, tested below.
        QTest::newRow("lod placeholder") << M::LevelOfDetail << true << Rgb{0.4f, 0.8f, 0.2f};
        QTest::newRow("layer") << M::LayerColor << false << Rgb{0.2f, 0.4f, 0.8f};
        // Enum values outside the named modes, above or below, get the same 0.7 grey as RGB
        // without colours.
        QTest::newRow("unknown mode") << M(42) << true << Rgb{0.7f, 0.7f, 0.7f};
        QTest::newRow("negative mode") << M(-1) << true << Rgb{0.7f, 0.7f, 0.7f};
    }
    void Modes()
    {
        QFETCH(CloudColorMode, mode);
        QFETCH(bool, full);
        QFETCH(Rgb, expected);
        const Rgb c = ColorOf(full ? FullPoint() : BarePoint(), mode);
        QVERIFY2(Near(c, expected), Show(c));
    }

    // Without colours but with intensity, RGB mode shows the intensity as grey (0.25) rather than
    // the constant 0.7.
    void RgbFallsBackToIntensityGrey()
    {
        NodeMeshData mesh = BarePoint();
        mesh.intensities = {0.25f};
        QVERIFY(Near(ColorOf(mesh, CloudColorMode::Rgb), {0.25f, 0.25f, 0.25f}));
    }

    // Return numbers 5, 9 and 255 all give one colour, so values at or above 5 share the colour of
    // 5.
    void ReturnNumberSaturatesAtFive()
    {
        NodeMeshData mesh = FullPoint();
        for (std::uint8_t r : {5, 9, 255}) {
            mesh.returnNumbers = {r};
            QVERIFY(Near(ColorOf(mesh, CloudColorMode::ReturnNumber), {1.0f, 0.8f, 0.2f}));
        }
    }

    // Source id 0 maps to pure blue, distinct from id 1's colour in Modes.
    void SourceZeroIsBlue()
    {
        NodeMeshData mesh = FullPoint();
        mesh.pointSourceIds = {0};
        QVERIFY(Near(ColorOf(mesh, CloudColorMode::Source), {0, 0, 1}));
    }

    // z values 10 (t 0), 15 (t 0.5) and 20 (t 1) over the node's own range,
    // or over a given cloud range.
    void Elevation_data()
    {
        QTest::addColumn<QList<double>>("zs");
        QTest::addColumn<bool>("withRange");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<Rgb>("first");
        QTest::addColumn<Rgb>("last");
        QTest::newRow("node range") << QList<double>{10, 15, 20} << false << 0.0 << 0.0 << Rgb{0, 0, 1}
                                    << Rgb{1, 0, 0};
        // A node whose points share one z has zero range; every point lands at t 0, blue.
        QTest::newRow("flat node is blue") << QList<double>{7, 7, 7} << false << 0.0 << 0.0 << Rgb{0, 0, 1}
                                           << Rgb{0, 0, 1};
        // Over the cloud range 0..40, z 10 is t 0.25 (cyan) and z 20 is t 0.5 (green).
        QTest::newRow("cloud range") << QList<double>{10, 15, 20} << true << 0.0 << 40.0 << Rgb{0, 1, 1}
                                     << Rgb{0, 1, 0};
        // A range with min = max divides by 1: 0.5 above is green, 2 above
        // runs off the ramp.
        QTest::newRow("flat range") << QList<double>{5.5, 6, 7} << true << 5.0 << 5.0 << Rgb{0, 1, 0}
                                    << Rgb{1, -4, 0};
    }
    void Elevation()
    {
        QFETCH(QList<double>, zs);
        QFETCH(bool, withRange);
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(Rgb, first);
        QFETCH(Rgb, last);
        NodeMeshData mesh;
        // Positions are pushed as x, y, z triples with x and y at zero, one triple per z.
        mesh.pointCount = std::uint64_t(zs.size());
        for (double z : zs)
            mesh.positions.insert(mesh.positions.end(), {0.0, 0.0, z});
        // The same range pointers are passed for the first and last point; null pointers select
        // the node range.
        const Rgb a = ColorOf(mesh, CloudColorMode::Elevation, 0, withRange ? &lo : nullptr, withRange ? &hi : nullptr);
        const Rgb b = ColorOf(mesh, CloudColorMode::Elevation, std::size_t(zs.size() - 1), withRange ? &lo : nullptr,
                              withRange ? &hi : nullptr);
        QVERIFY2(Near(a, first), Show(a));
        QVERIFY2(Near(b, last), Show(b));
    }

    void ElevationNeedsBothRangeEnds()
    {
        NodeMeshData mesh;
        mesh.pointCount = 2;
        mesh.positions = {0, 0, 10, 0, 0, 20};
        const double lo = -100.0;
        // With only lo given, the last point (z 20) still comes out red, the same as the node's
        // own range 10..20 gives.
        QVERIFY(Near(ColorOf(mesh, CloudColorMode::Elevation, 1, &lo, nullptr), {1, 0, 0}));
    }

    // A decoder that dropped an attribute part-way must not make colouring
    // read past the vector: the mode's constant is used instead.
    void ShortAttributeVectorsCountAsAbsent_data()
    {
        QTest::addColumn<CloudColorMode>("mode");
        QTest::addColumn<Rgb>("expected");
        // Colours cover only point 0, while intensities of 0.5 cover all three, so RGB mode falls
        // back to a 0.5 grey.
        QTest::newRow("rgb") << CloudColorMode::Rgb << Rgb{0.5f, 0.5f, 0.5f};
        QTest::newRow("class") << CloudColorMode::Classification << Rgb{0.5f, 0.5f, 0.5f};
        QTest::newRow("source") << CloudColorMode::Source << Rgb{0.4f, 0.2f, 0.6f};
        QTest::newRow("return") << CloudColorMode::ReturnNumber << Rgb{0.9f, 0.8f, 0.1f};
        QTest::newRow("elevation") << CloudColorMode::Elevation << Rgb{0, 0, 1};
    }
    void ShortAttributeVectorsCountAsAbsent()
    {
        QFETCH(CloudColorMode, mode);
        QFETCH(Rgb, expected);
        NodeMeshData mesh;
        // Three points are declared, but each attribute holds fewer entries; point 2 is queried,
        // which lies past all of them except intensities.
        mesh.pointCount = 3;
        mesh.positions = {0, 0, 1};
        mesh.colors = {255, 255, 255};
        mesh.intensities = {0.5f, 0.5f, 0.5f};
        mesh.classifications = {2};
        mesh.pointSourceIds = {1};
        mesh.returnNumbers = {1, 1};
        QVERIFY2(Near(ColorOf(mesh, mode, 2), expected), Show(ColorOf(mesh, mode, 2)));
    }

    void OutputIsResizedAndOverwritten()
    {
        std::vector<float> out(100, 9.0f);
        NodeMeshData mesh = FullPoint();
        // out starts with 100 values of 9; afterwards it holds exactly the one point's three
        // floats.
        ComputeNodePointColors(mesh, CloudColorMode::Phong, Palette(), out, nullptr, nullptr, Qt::white);
        QCOMPARE(out, std::vector<float>(3, 0.15f));
    }

    void LevelOfDetailColours()
    {
        std::vector<float> out;
        // Level 0 of a range of 4 is t 0, blue, written once for each of the 2 points.
        FillLevelOfDetailColors(NodeLevelOfKey("cloud/r"), 4, 2, out);
        QCOMPARE(out, (std::vector<float>{0, 0, 1, 0, 0, 1}));
        // "r0123" is level 4, t 1, red; out shrinks from two points' floats to one point's.
        FillLevelOfDetailColors(NodeLevelOfKey("cloud/r0123"), 4, 1, out);
        QCOMPARE(out, (std::vector<float>{1, 0, 0}));
        // A cloud with only a root node: the level range counts as 1.
        FillLevelOfDetailColors(0, 0, 1, out);
        QCOMPARE(out, (std::vector<float>{0, 0, 1}));
    }

    void NodeKeys()
    {
        // A key is the cloud id, a slash, then the node name; the level counts the characters
        // after "r", so "r0127" is 4.
        QCOMPARE(MakeNodeKey("abc", "r01"), std::string("abc/r01"));
        QCOMPARE(CloudIdOfKey("abc/r01"), std::string_view("abc"));
        QCOMPARE(CloudIdOfKey("r01"), std::string_view());
        QVERIFY(KeyBelongsToCloud("abc/r", "abc"));
        // Membership needs the exact id followed by a slash, so a longer id or a bare id without a
        // node name does not match.
        QVERIFY(!KeyBelongsToCloud("abcd/r", "abc"));
        QVERIFY(!KeyBelongsToCloud("abc", "abc"));
        QCOMPARE(NodeLevelOfKey("abc/r"), 0);
        QCOMPARE(NodeLevelOfKey("abc/r0127"), 4);
    }
};

KORVANE_TEST(PointColorsTest)
#include "PointColorsTest.moc"
