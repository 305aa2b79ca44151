/*
 * Checks the capture side of the mcp tools. One part is a cache that hands out increasing ids and
 * drops the oldest record once it is full. The other is the per-record conversion from image
 * pixels to world points through a stored depth array, with its metres-per-pixel estimate.
 * TopDownRecord builds the shared fixture, and preset camera poses fitted to a box and colour mode
 * names are checked as well.
 */
#include "mcp/McpCapture.h"
#include "support/TestRegistry.h"

#include <QtTest>

#include <cmath>
#include <numbers>

using namespace korvane;

namespace {

// A top-down orthographic view of a 4 x 4 depth array, every pixel drawn but
// the top-left one.
CaptureRecord TopDownRecord()
{
    CaptureRecord record;
    record.camera.SetPosition(0, 0, 100);
    record.camera.SetFocalPoint(0, 0, 0);
    record.camera.SetViewUp(0, 1, 0);
    record.camera.SetOrthographic(true);
    record.camera.SetClippingRange(1, 1000);
    record.depthWidth = 4;
    record.depthHeight = 4;
    record.depth.assign(16, 0.5f);
    record.depth[3 * 4 + 0] = 0.0f; // top row (stored last), first column
    // The image is 8 x 8 over a 4 x 4 depth array, so under the scaling the pixel tests expect,
    // each depth cell covers 2 x 2 image pixels.
    record.imageWidth = 8;
    record.imageHeight = 8;
    return record;
}

} // namespace

// The capture cache and the pixel conversion that pixels_to_world uses.
class McpCaptureTest : public QObject
{
    Q_OBJECT

private slots:
    // Ids start at 1 and an evicted id of 0 means nothing was dropped. The ninth add drops id 1,
    // and ids never issued are not found.
    void ninthCaptureEvictsTheFirst()
    {
        McpCaptureCache cache(8);
        std::int32_t evicted = -1;
        for (int i = 1; i <= 8; ++i) {
            QCOMPARE(cache.Add(CaptureRecord(), evicted), i);
            QCOMPARE(evicted, 0);
        }
        QCOMPARE(cache.Add(CaptureRecord(), evicted), 9);
        QCOMPARE(evicted, 1);
        QVERIFY(!cache.Find(1));
        QVERIFY(cache.Find(2));
        QVERIFY(cache.Find(9));
        QVERIFY(!cache.Find(10));

        // A zero capacity still keeps the newest record: the second add reports id 1 as evicted.
        McpCaptureCache none(0);
        none.Add(CaptureRecord(), evicted);
        QCOMPARE(none.Add(CaptureRecord(), evicted), 2);
        QCOMPARE(evicted, 1);
    }

    void pixelsMapTopDownOntoTheDepthArray()
    {
        const CaptureRecord record = TopDownRecord();
        Vec3d world;
        float depth = 0.0f;
        // The top-left image pixel reads the top row of the array: nothing there.
        QVERIFY(!record.PixelToWorld(0, 0, world, depth));
        QVERIFY(record.PixelToWorld(2, 0, world, depth));
        QCOMPARE(depth, 0.5f);
        // Fractional pixels just inside the far edge are hits, while the edge itself (x = 8) is
        // outside.
        QVERIFY(record.PixelToWorld(7.9, 7.9, world, depth));
        // Outside the image is a miss, not a clamp.
        QVERIFY(!record.PixelToWorld(8, 3, world, depth));
        QVERIFY(!record.PixelToWorld(3, -0.1, world, depth));

        // A depth array one value short of 4 x 4 makes even a pixel inside the image miss.
        CaptureRecord shortDepth = TopDownRecord();
        shortDepth.depth.resize(15);
        QVERIFY(!shortDepth.PixelToWorld(5, 5, world, depth));
    }

    void metresPerPixel()
    {
        CaptureRecord record = TopDownRecord();
        // 2·tan(15°)·100/8 ≈ 6.70 is the width seen at distance 100 with a 30-degree view angle,
        // spread over 8 image pixels. In orthographic mode the same value holds at any point.
        const double expected = 2.0 * std::tan(15.0 * std::numbers::pi / 180.0) * 100.0 / 8.0;
        QVERIFY(std::abs(record.MetresPerPixel() - expected) < 1e-9);
        QVERIFY(std::abs(record.MetresPerPixelAt(Vec3d{5, 5, 0}) - expected) < 1e-9);
        record.camera.SetOrthographic(false);
        // In perspective there is no single scale, so the plain form returns 0 and only the
        // per-point form answers. At z = 50 the point is half as far away, giving half the size.
        QCOMPARE(record.MetresPerPixel(), 0.0);
        QVERIFY(std::abs(record.MetresPerPixelAt(Vec3d{0, 0, 50}) - expected / 2.0) < 1e-9);
        // Behind the camera nothing can be told.
        QCOMPARE(record.MetresPerPixelAt(Vec3d{0, 0, 150}), 0.0);
    }

    void presetPoses()
    {
        // Box 100 x 50 x 10 around the origin, 30 degrees, aspect 2.
        const mcp::Vec3 min{-50, -25, -5};
        const mcp::Vec3 max{50, 25, 5};
        const double t = std::tan(15.0 * std::numbers::pi / 180.0);
        const mcp::McpCameraPose top = mcp::PresetCameraPose(0, min, max, 30, 2);
        // With t ≈ 0.268, the box needs 50/(2t) ≈ 93.3 across (aspect 2 doubles the horizontal
        // tangent) and 25/t ≈ 93.3 up and down. The camera sits 1.1 times that above the box top
        // at z = 5, about 107.6.
        const double w = std::max({50.0 / (2 * t), 25.0 / t, 1.0});
        QVERIFY(std::abs(top.position[2] - (5 + 1.1 * w)) < 1e-9);
        QCOMPARE(top.viewUp, (mcp::Vec3{0, 1, 0}));
        QCOMPARE(top.focalPoint, (mcp::Vec3{0, 0, 0}));

        const mcp::McpCameraPose iso = mcp::PresetCameraPose(5, min, max, 30, 2);
        // The iso preset looks from the -x, -y, +z side, symmetric in x and y, with +Z up.
        QVERIFY(iso.position[0] < 0 && iso.position[1] < 0 && iso.position[2] > 0);
        QVERIFY(std::abs(iso.position[0] - iso.position[1]) < 1e-9);
        QCOMPARE(iso.viewUp, (mcp::Vec3{0, 0, 1}));
        // A bad angle or aspect falls back to 30 degrees and 1.
        const mcp::McpCameraPose odd = mcp::PresetCameraPose(1, min, max, 0, -3);
        const mcp::McpCameraPose plain = mcp::PresetCameraPose(1, min, max, 30, 1);
        QCOMPARE(odd.position, plain.position);
        // Preset 1 places the camera on the -y side with x = 0.
        QVERIFY(plain.position[1] < 0 && plain.position[0] == 0);
    }

    void colourModeNames()
    {
        // Codes without a name, negative ones included, come back as 'other:' followed by the
        // number.
        QCOMPARE(mcp::ColorModeName(0), QStringLiteral("rgb"));
        QCOMPARE(mcp::ColorModeName(5), QStringLiteral("classification"));
        QCOMPARE(mcp::ColorModeName(6), QStringLiteral("other:6"));
        QCOMPARE(mcp::ColorModeName(-1), QStringLiteral("other:-1"));
    }
};

KORVANE_TEST(McpCaptureTest)
#include "McpCaptureTest.moc"
