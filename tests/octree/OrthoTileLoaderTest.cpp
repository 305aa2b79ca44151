/*
 * Tests OrthoTileLoader against a tiled RGB TIFF written with libtiff, whose every tile carries a
 * recognisable pattern. Load requests tiles, starts the loader, waits until one TileLoaded signal
 * per request has arrived, then stops it. Each signal carries tile x, tile y and an
 * OrthoTileDataPtr that is null when no picture is delivered. The tests cover key packing,
 * top-down RGBA output, newest-first order, duplicate and cleared requests, and damaged tiles.
 * They also cover files or placements the loader refuses with a warning.
 */
#include "octree/OrthoTileLoader.h"
#include "support/DamagedTiff.h"
#include "support/ReceivedSignals.h"
#include "support/TestRegistry.h"

#include <QtTest>

#include <tiffio.h>

using namespace korvane;
using korvane::test::ReceivedSignals;

namespace {

// A 1000 x 600 RGB image in 256-pixel tiles, deflated when asked. In every
// tile the top row is blue, the bottom row red, and the other rows hold
// (tileX, tileY, 128).
bool WriteTiledTiff(const QString& path, bool tiled = true, bool deflate = false)
{
    // 1000 x 600 in 256-pixel tiles gives 4 tile columns (0, 256, 512, 768) and 3 tile rows (0,
    // 256, 512). The last column and row run past the image edge.
    TIFF* tiff = TIFFOpen(path.toLocal8Bit().constData(), "w");
    if (!tiff)
        return false;
    const uint32_t width = 1000;
    const uint32_t height = 600;
    const uint32_t tile = 256;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    if (deflate)
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    // The blue top row and red bottom row reveal whether a reader flips rows. The middle rows
    // encode the tile's own coordinates.
    auto pixel = [](uint32_t tx, uint32_t ty, uint32_t row, uint8_t* rgb) {
        if (row == 0) {
            rgb[0] = 0, rgb[1] = 0, rgb[2] = 255;
        } else if (row == tile - 1) {
            rgb[0] = 255, rgb[1] = 0, rgb[2] = 0;
        } else {
            rgb[0] = uint8_t(tx), rgb[1] = uint8_t(ty), rgb[2] = 128;
        }
    };
    bool ok = true;
    if (tiled) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, tile);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, tile);
        std::vector<uint8_t> buffer(tile * tile * 3);
        // Edge tiles are written as full 256 x 256 buffers. Pixels beyond the image lie outside
        // its width and height.
        for (uint32_t ty = 0; ty * tile < height; ++ty) {
            for (uint32_t tx = 0; tx * tile < width; ++tx) {
                for (uint32_t row = 0; row < tile; ++row) {
                    for (uint32_t column = 0; column < tile; ++column)
                        pixel(tx, ty, row, &buffer[(row * tile + column) * 3]);
                }
                ok = ok && TIFFWriteTile(tiff, buffer.data(), tx * tile, ty * tile, 0, 0) >= 0;
            }
        }
    } else {
        // The strip layout writes the same pattern per pixel, with x / 256, y / 256 and y % 256,
        // so only the storage differs. The loader refuses this layout.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
        std::vector<uint8_t> line(width * 3);
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x)
                pixel(x / tile, y / tile, y % tile, &line[x * 3]);
            ok = ok && TIFFWriteScanline(tiff, line.data(), y, 0) >= 0;
        }
    }
    TIFFClose(tiff);
    return ok;
}

// Placement that matches the written file: same image and tile sizes, 3 samples, and a positive
// pixel size. refusedFiles alters one field of it at a time.
OrthoGeoreference Placement()
{
    OrthoGeoreference g;
    g.pixelScaleX = 0.05;
    g.pixelScaleY = 0.05;
    g.originWorldX = 500000;
    g.originWorldY = 4000000;
    g.imageWidth = 1000;
    g.imageHeight = 600;
    g.tileWidth = 256;
    g.tileHeight = 256;
    g.samplesPerPixel = 3;
    return g;
}

} // namespace

class OrthoTileLoaderTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Dir;
    QString m_Tiff;

    // Requests the tiles, starts the loader and waits for every delivery.
    QList<QList<QVariant>> Load(const OrthoGeoreference& placement, const QList<QPoint>& tiles,
                                const QString& path = {})
    {
        OrthoTileLoader loader((path.isEmpty() ? m_Tiff : path).toStdString(), placement);
        ReceivedSignals spy(&loader, &OrthoTileLoader::TileLoaded);
        for (const QPoint& t : tiles)
            loader.RequestTile(uint32_t(t.x()), uint32_t(t.y()));
        loader.Start();
        // QTRY_COMPARE returns from the enclosing function on failure, which cannot compile in a
        // function that returns a list, so it runs inside a void lambda.
        [&] { QTRY_COMPARE(spy.count(), int(tiles.size())); }();
        loader.Stop();
        return spy;
    }

private slots:
    void initTestCase()
    {
        m_Tiff = m_Dir.path() + "/ortho.tif";
        QVERIFY(WriteTiledTiff(m_Tiff));
    }

    void tileKey()
    {
        // x fills the high 32 bits and y the low 32, so (1, 2) is (1 << 32) | 2.
        QCOMPARE(OrthoTileLoader::TileKey(1, 2), (uint64_t(1) << 32) | 2u);
        QCOMPARE(OrthoTileLoader::TileKey(0xffffffffu, 0), 0xffffffff00000000ull);
    }

    void readsTopDownRgba()
    {
        // Column 3 starts at 768 inside the 1000-pixel width; column 4 at
        // 1024 is outside. Served newest first.
        const auto delivered = Load(Placement(), {QPoint(1, 2), QPoint(3, 1), QPoint(4, 0)});
        // Deliveries come newest request first, so index 0 is (4, 0), index 1 is (3, 1) and index
        // 2 is (1, 2).
        QCOMPARE(delivered.at(0).at(0).toUInt(), 4u);
        // Tile column 4 lies outside the image yet is still signalled, with null data.
        QVERIFY(!delivered.at(0).at(2).value<OrthoTileDataPtr>());
        QVERIFY(delivered.at(2).at(2).value<OrthoTileDataPtr>()); // row 2 starts at 512 < 600
        QCOMPARE(delivered.at(2).at(1).toUInt(), 2u);

        const OrthoTileDataPtr tile = delivered.at(1).at(2).value<OrthoTileDataPtr>();
        QVERIFY(tile);
        QCOMPARE(tile->tileX, 3u);
        QCOMPARE(tile->tileY, 1u);
        QCOMPARE(tile->width, 256);
        QCOMPARE(tile->height, 256);
        // Four bytes per pixel: RGB from the file plus an alpha of 255.
        QCOMPARE(tile->pixels.size(), size_t(256 * 256 * 4));
        auto at = [&](int row, int column) {
            const uint8_t* p = &tile->pixels[size_t(row * 256 + column) * 4];
            return QList<int>{p[0], p[1], p[2], p[3]};
        };
        QCOMPARE(at(0, 0), (QList<int>{0, 0, 255, 255}));     // blue top row first
        QCOMPARE(at(255, 100), (QList<int>{255, 0, 0, 255})); // red bottom row last
        // Row 10, column 200 is a middle row, so it holds the tile coordinates (3, 1) and 128.
        QCOMPARE(at(10, 200), (QList<int>{3, 1, 128, 255}));
    }

    void partialTileRowIsRead()
    {
        // Tile row 2 covers image rows 512 to 767, of which only 512 to 599 exist.
        const auto delivered = Load(Placement(), {QPoint(0, 2)});
        const OrthoTileDataPtr tile = delivered.at(0).at(2).value<OrthoTileDataPtr>();
        QVERIFY(tile);
        QCOMPARE(tile->tileY, 2u);
        const uint8_t* top = &tile->pixels[0];
        // The first pixel is from the blue top row of that tile, so blue is 255 even though the
        // tile is cut short below.
        QCOMPARE(int(top[2]), 255);
    }

    void duplicateRequestsAreServedOnce()
    {
        OrthoTileLoader loader(m_Tiff.toStdString(), Placement());
        ReceivedSignals spy(&loader, &OrthoTileLoader::TileLoaded);
        loader.RequestTile(1, 2);
        // Two identical pending requests produce a single delivery.
        loader.RequestTile(1, 2);
        loader.Start();
        QTRY_COMPARE(spy.count(), 1);
        loader.RequestTile(1, 2); // delivered already: served again
        QTRY_COMPARE(spy.count(), 2);
        // The wait confirms that no late duplicate follows.
        QTest::qWait(50);
        QCOMPARE(spy.count(), 2);

        loader.Stop();
        loader.RequestTile(0, 0);
        loader.RequestTile(1, 0);
        // Requests made while stopped are dropped by ClearRequests, so only (2, 0) is served after
        // the restart.
        loader.ClearRequests();
        loader.RequestTile(2, 0);
        loader.Start();
        QTRY_COMPARE(spy.count(), 3);
        QTest::qWait(50);
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy.last().at(0).toUInt(), 2u);
    }

    // A tile whose data is gone or garbled is not delivered as a picture of
    // whatever the decoder left: the viewport keeps the overview there. Its
    // neighbours are read as ever.
    void damagedTilesAreNotDelivered_data()
    {
        QTest::addColumn<int>("damage");
        QTest::newRow("data missing") << int(korvane::test::TileDamage::Missing);
        QTest::newRow("deflated data garbled") << int(korvane::test::TileDamage::Scrambled);
    }
    void damagedTilesAreNotDelivered()
    {
        QFETCH(int, damage);
        const QString path = m_Dir.path() + "/torn.tif";
        // Written tiled and deflated so the Scrambled damage hits compressed data.
        QVERIFY(WriteTiledTiff(path, true, true));
        // Tile (1, 1) of 4 x 3.
        QVERIFY(korvane::test::DamageTiffTile(path, 5, korvane::test::TileDamage(damage)));
        // Newest first again: (0, 1) is delivered at index 0 and the damaged (1, 1) at index 1.
        const auto delivered = Load(Placement(), {QPoint(1, 1), QPoint(0, 1)}, path);
        QCOMPARE(delivered.at(0).at(0).toUInt(), 0u);
        const OrthoTileDataPtr neighbour = delivered.at(0).at(2).value<OrthoTileDataPtr>();
        QVERIFY(neighbour);
        const uint8_t* p = &neighbour->pixels[size_t(10 * 256 + 200) * 4];
        // The neighbour's middle-row pixel holds its own coordinates (0, 1) and 128, so the damage
        // did not spill over.
        QCOMPARE((QList<int>{p[0], p[1], p[2]}), (QList<int>{0, 1, 128}));
        QCOMPARE(delivered.at(1).at(0).toUInt(), 1u);
        // The damaged tile is still signalled, but with null data.
        QVERIFY(!delivered.at(1).at(2).value<OrthoTileDataPtr>());
    }

    void refusedFiles_data()
    {
        QTest::addColumn<QString>("file");
        // Change codes: 1 tile width 512, 2 image height 700, 3 tile height 0, 4 pixel width 0, 5
        // negative pixel height, 6 NaN pixel width. 0 leaves the placement as written.
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("warning");
        // The missing file and the empty text.tif expect no warning message from this check.
        QTest::newRow("missing file") << "missing.tif" << 0 << "";
        QTest::newRow("not a tiff") << "text.tif" << 0 << "";
        QTest::newRow("stripped image") << "strips.tif" << 0 << "not a tiled image";
        QTest::newRow("tile width differs") << "ortho.tif" << 1 << "differs from its placement";
        QTest::newRow("image height differs") << "ortho.tif" << 2 << "differs from its placement";
        QTest::newRow("zero tile size") << "ortho.tif" << 3 << "size is zero";
        QTest::newRow("zero pixel size") << "ortho.tif" << 4 << "pixel size is not positive";
        QTest::newRow("negative pixel size") << "ortho.tif" << 5 << "pixel size is not positive";
        QTest::newRow("NaN pixel size") << "ortho.tif" << 6 << "pixel size is not positive";
    }

    void refusedFiles()
    {
        QFETCH(QString, file);
        QFETCH(int, change);
        QFETCH(QString, warning);
        // Creates an empty text.tif each run, for the not-a-TIFF row.
        QFile(m_Dir.path() + "/text.tif").open(QIODevice::WriteOnly);
        if (file == "strips.tif")
            QVERIFY(WriteTiledTiff(m_Dir.path() + "/strips.tif", false));
        OrthoGeoreference placement = Placement();
        switch (change) {
        case 1: placement.tileWidth = 512; break;
        case 2: placement.imageHeight = 700; break;
        case 3: placement.tileHeight = 0; break;
        case 4: placement.pixelScaleX = 0; break;
        case 5: placement.pixelScaleY = -0.05; break;
        case 6: placement.pixelScaleX = std::nan(""); break;
        default: break;
        }
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[ortho\\] Tiles of '.*" + file + "' are not read: .*" + warning));
        const QString path = m_Dir.path() + "/" + file;
        // Refused files still answer every request, so Load gets its two signals, each with null
        // data.
        const auto delivered = Load(placement, {QPoint(0, 0), QPoint(1, 1)}, path);
        for (const auto& arguments : delivered)
            QVERIFY(!arguments.at(2).value<OrthoTileDataPtr>());
    }
};

KORVANE_TEST(OrthoTileLoaderTest)
#include "OrthoTileLoaderTest.moc"
