/*
 * Exercises orthophoto tiling in the viewport: a small tiled RGB TIFF is written with libtiff and
 * placed centred on the site, then checked against the pure helpers and the live window.
 * VisibleOrthoTiles picks the tile columns for a view or gives up when tiles shrink on screen, and
 * OrthoTileRecency chooses which resident tiles to evict. The window test then streams the file,
 * counting uploads at each frameSwapped, and checks snapping onto the ortho plane and a file that
 * cannot be read.
 */
#include "ViewportFixture.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "viewport/OrthoTiles.h"

#include <QtTest>

#include <tiffio.h>

using namespace korvane;
using namespace korvane::test;

namespace {

constexpr uint32_t kTile = 64;
constexpr uint32_t kImage = 256; // 4 x 4 tiles of 0.1 m pixels: a 25.6 m square

// Every tile one flat colour: red rises with the column, green with the row.
bool WriteTiledTiff(const QString& path)
{
    // TIFFOpen returns null when the file cannot be created, so the caller's QVERIFY fails early.
    TIFF* tiff = TIFFOpen(path.toLocal8Bit().constData(), "w");
    if (!tiff)
        return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kImage);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kImage);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, kTile);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, kTile);
    // ok stays false after the first failed tile; TIFFWriteTile returns -1 on error, and the &&
    // skips later writes once ok is false.
    bool ok = true;
    std::vector<uint8_t> buffer(kTile * kTile * 3);
    for (uint32_t ty = 0; ty < kImage / kTile; ++ty) {
        for (uint32_t tx = 0; tx < kImage / kTile; ++tx) {
            for (size_t i = 0; i < buffer.size(); i += 3) {
                // tx and ty run 0..3, so red and green take 60, 120, 180 or 240, all within a
                // byte; blue stays 0 so tiles differ from the grey overview.
                buffer[i] = uint8_t(60 + 60 * tx);
                buffer[i + 1] = uint8_t(60 + 60 * ty);
                buffer[i + 2] = 0;
            }
            ok = ok && TIFFWriteTile(tiff, buffer.data(), tx * kTile, ty * kTile, 0, 0) >= 0;
        }
    }
    // Closed on both paths, since the written tiles only reach the file when it closes.
    TIFFClose(tiff);
    return ok;
}

// 12.8 m is 128 pixels of 0.1 m, half the image, so kSiteCenter is the image centre; the origin is
// the north-west corner, hence +12.8 in y.
OrthoGeoreference Placement()
{
    OrthoGeoreference g;
    g.pixelScaleX = 0.1;
    g.pixelScaleY = 0.1;
    g.originWorldX = kSiteCenter.x - 12.8;
    g.originWorldY = kSiteCenter.y + 12.8;
    g.imageWidth = kImage;
    g.imageHeight = kImage;
    g.tileWidth = kTile;
    g.tileHeight = kTile;
    g.samplesPerPixel = 3;
    return g;
}

} // namespace

class ViewportOrthoTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a world x range, the expected outcome and, for Tiles, the expected last
    // column c1; the first column is always 0.
    void visibleTiles_data()
    {
        QTest::addColumn<double>("x0");
        QTest::addColumn<double>("x1");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("c1");
        // A 256-pixel tile of 1 m pixels, a 1000 pixel wide framebuffer.
        QTest::newRow("24 px tile requested") << 0.0 << 256.0 * 1000 / 24 << int(OrthoTileRange::Outcome::Tiles) << 3;
        QTest::newRow("23.9 px tile cleared") << 0.0 << 256.0 * 1000 / 23.9 << int(OrthoTileRange::Outcome::Clear)
                                              << 0;
        // Column 255 still lies in tile 0; column 256 starts tile 1.
        QTest::newRow("columns 0..255: one tile") << 0.0 << 255.5 << int(OrthoTileRange::Outcome::Tiles) << 0;
        QTest::newRow("columns 0..256: two tiles") << 0.0 << 256.5 << int(OrthoTileRange::Outcome::Tiles) << 1;
        // 5000 m lies past the 1024 m wide image, so earlier requests are left as they were.
        QTest::newRow("outside the image keeps requests") << 5000.0 << 5100.0
                                                          << int(OrthoTileRange::Outcome::Unchanged) << 0;
    }
    void visibleTiles()
    {
        QFETCH(double, x0);
        QFETCH(double, x1);
        QFETCH(int, outcome);
        QFETCH(int, c1);
        OrthoGeoreference g;
        g.pixelScaleX = g.pixelScaleY = 1.0;
        g.originWorldX = 0.0;
        // The origin is the top edge, so y 900..1000 falls inside the 1024 m image.
        g.originWorldY = 1024.0;
        g.imageWidth = g.imageHeight = 1024;
        g.tileWidth = g.tileHeight = 256;
        const OrthoTileRange range = VisibleOrthoTiles(g, x0, x1, 900.0, 1000.0, 1000);
        QCOMPARE(int(range.outcome), outcome);
        if (range.outcome == OrthoTileRange::Outcome::Tiles) {
            QCOMPARE(int(range.c0), 0);
            QCOMPARE(int(range.c1), c1);
        }
    }

    // The least recently seen tile goes first, and never one seen in the
    // current frame, however many are resident.
    void recencyEvictsLeastRecentlySeen()
    {
        OrthoTileRecency recency(3);
        // Each BeginFrame starts a frame; tiles inserted or touched in it count as seen now.
        recency.BeginFrame();
        recency.Insert(1);
        recency.Insert(2);
        recency.Insert(3);
        recency.BeginFrame();
        recency.Touch(1);
        recency.Insert(4);
        // 1 was touched and 4 inserted this frame; of 2 and 3, both last seen a frame earlier, 2
        // went in first.
        QCOMPARE(recency.Evict(), std::vector<uint64_t>{2});
        QVERIFY(!recency.Contains(2));
        // All four in view: nothing may go, and no room is left for more.
        recency.BeginFrame();
        recency.Insert(5);
        for (uint64_t key : {1, 3, 4})
            recency.Touch(key);
        QVERIFY(recency.Evict().empty());
        QCOMPARE(recency.Size(), size_t(4));
        QCOMPARE(recency.Room(4), size_t(0));
        QCOMPARE(recency.Room(1), size_t(2));
    }

    void tilesArriveFourPerFrameAndAStillViewReadsNone()
    {
        QTemporaryDir dir;
        MakeTempDir(dir);
        const QString tiff = dir.path() + "/ortho.tif";
        QVERIFY(WriteTiledTiff(tiff));
        auto window = MakeShownWindow(320, 240);
        QVERIFY(window);
        window->SetReferenceOrigin(kSiteCenter.x, kSiteCenter.y, kSiteCenter.z);
        LookDown(window->GetCamera(), kSiteCenter, 40.0);
        // 4 by 4 RGBA overview, every channel 200 and alpha set to 255 at each fourth byte.
        std::vector<uint8_t> overview(4 * 4 * 4, 200);
        for (size_t i = 3; i < overview.size(); i += 4)
            overview[i] = 255;
        // The last argument gives the height of the plane that snapping lands on.
        window->SetCloudOrthoTiles("ortho", tiff.toStdString(), Placement(), overview, 4, 4, kSiteCenter.z);
        QVERIFY(window->HasOrthophoto("ortho"));

        std::vector<uint64_t> perFrame;
        connect(window.get(), &QOpenGLWindow::frameSwapped, this,
                [&] { perFrame.push_back(window->OrthoTilesUploaded()); });
        window->update();
        // 16 textures is all 4 x 4 tiles resident.
        QVERIFY(QTest::qWaitFor([&] { return window->OrthoTileTextureCount("ortho") == 16; }, 10000));
        for (size_t i = 1; i < perFrame.size(); ++i)
            QVERIFY(perFrame[i] - perFrame[i - 1] <= 4);

        // Still: frames go by, nothing is read or uploaded.
        const uint64_t settled = window->OrthoTilesUploaded();
        for (int i = 0; i < 5; ++i) {
            window->update();
            QTest::qWait(30);
        }
        QCOMPARE(window->OrthoTilesUploaded(), settled);
        QCOMPARE(window->PendingOrthoTileCount(), size_t(0));

        // The tile at the view centre shows its own colour over the overview.
        const QColor centre = PixelAt(CaptureFrame(*window).image, 0.47, 0.47);
        // Low blue tells a tile from the overview, whose blue is 200.
        QVERIFY2(centre.blue() < 30 && centre.red() > 100, qPrintable(centre.name()));

        // With only the orthophoto bit, the cursor lands on its plane.
        window->SetSnapElementsMask(SnapOrthophoto);
        window->SetSnapMode(1);
        const SnapResult snap = window->UpdateSnap(100, 80);
        QVERIFY(snap.valid);
        QCOMPARE(int(snap.kind), int(SnapKind::Orthophoto));
        QCOMPARE(snap.point.z, kSiteCenter.z);
        // A corner cursor either misses the plane or lands east of the image's west edge.
        QVERIFY(!window->UpdateSnap(1, 1).valid || window->UpdateSnap(1, 1).point.x >= Placement().originWorldX);

        // A missing file: tiles fail once, the overview stays, no retries.
        window->SetCloudOrthoTiles("ortho", (dir.path() + "/gone.tif").toStdString(), Placement(), overview, 4, 4,
                                   kSiteCenter.z);
        // The unreadable file must log its warning; ignoreMessage also lets the test fail if it
        // never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be read"));
        for (int i = 0; i < 10; ++i) {
            window->update();
            QTest::qWait(30);
        }
        QCOMPARE(window->OrthoTileTextureCount("ortho"), size_t(0));
        // With no tiles the grey 200 overview alone shows at the centre.
        QCOMPARE(PixelAt(CaptureFrame(*window).image, 0.5, 0.5), QColor(200, 200, 200));
        window->RemoveCloudOrtho("ortho");
        QVERIFY(!window->HasOrthophoto("ortho"));
    }
};

KORVANE_TEST(ViewportOrthoTest)
#include "ViewportOrthoTest.moc"
