#include "converter/OrthoOverviewConverter.h"

#include "support/DamagedTiff.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <tiffio.h>

#include <vector>

Q_DECLARE_METATYPE(std::string)

namespace {

std::uint32_t PixelAt(std::uint32_t x, std::uint32_t y)
{
    const std::uint32_t r = x % 256, g = y % 256, b = (x * 7 + y) % 256, a = 200 + (x % 50);
    return r | (g << 8) | (b << 16) | (a << 24);
}

// An RGBA TIFF whose pixel (x, y) is PixelAt(x, y), in square tiles, or in
// one strip when `tile` is 0; its tiles deflated when asked.
bool WriteTiledTiff(const QString& path, std::uint32_t width, std::uint32_t height, std::uint32_t tile,
                    bool deflate = false)
{
    TIFF* tiff = TIFFOpen(path.toUtf8().constData(), "w");
    if (!tiff)
        return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    const std::uint16_t extra[] = {EXTRASAMPLE_ASSOCALPHA};
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    if (deflate)
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    if (tile == 0) {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
        std::vector<std::uint32_t> strip(std::size_t(width) * height);
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x)
                strip[std::size_t(y) * width + x] = PixelAt(x, y);
        const bool ok = TIFFWriteEncodedStrip(tiff, 0, strip.data(), tmsize_t(strip.size() * 4)) >= 0;
        TIFFClose(tiff);
        return ok;
    }
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, tile);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, tile);
    std::vector<std::uint8_t> buffer(std::size_t(tile) * tile * 4);
    for (std::uint32_t ty = 0; ty < height; ty += tile) {
        for (std::uint32_t tx = 0; tx < width; tx += tile) {
            std::fill(buffer.begin(), buffer.end(), 0);
            for (std::uint32_t r = 0; r < tile && ty + r < height; ++r) {
                for (std::uint32_t c = 0; c < tile && tx + c < width; ++c) {
                    const std::uint32_t p = PixelAt(tx + c, ty + r);
                    std::memcpy(buffer.data() + (std::size_t(r) * tile + c) * 4, &p, 4);
                }
            }
            if (TIFFWriteTile(tiff, buffer.data(), tx, ty, 0, 0) < 0) {
                TIFFClose(tiff);
                return false;
            }
        }
    }
    TIFFClose(tiff);
    return true;
}

korvane::OrthoGeoreference Georeference(std::uint32_t width, std::uint32_t height, std::uint32_t tile)
{
    korvane::OrthoGeoreference g;
    g.imageWidth = width;
    g.imageHeight = height;
    g.tileWidth = tile;
    g.tileHeight = tile;
    g.pixelScaleX = 0.05;
    g.pixelScaleY = 0.05;
    g.originWorldX = 500000.0;
    g.originWorldY = 4000000.0;
    g.crsLabel = "EPSG:3844";
    return g;
}

} // namespace

class OrthoOverviewTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_folder;

private slots:
    void initTestCase()
    {
        qRegisterMetaType<std::string>();
        m_folder = korvane::test::MakeTempDir(m_dir);
    }

    // Each overview pixel is the truncated mean of the source pixels mapping to it.
    void overviewIsTheBoxFilteredImage_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("tile");
        QTest::addColumn<int>("overviewWidth");
        QTest::addColumn<int>("overviewHeight");
        QTest::newRow("same size, partial tiles") << 300 << 200 << 64 << 300 << 200;
        QTest::newRow("wide, reduced") << 4100 << 10 << 16 << 2048 << 4;
        QTest::newRow("tall, reduced") << 10 << 4100 << 16 << 4 << 2048;
        QTest::newRow("never a zero side") << 100000 << 10 << 256 << 2048 << 1;
    }
    void overviewIsTheBoxFilteredImage()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, tile);
        QFETCH(int, overviewWidth);
        QFETCH(int, overviewHeight);
        const QString source = m_folder + QStringLiteral("/img_%1x%2.tif").arg(width).arg(height);
        QVERIFY(WriteTiledTiff(source, width, height, tile));
        const std::string out = korvane::OrthoFolderForSource(source.toStdString());
        std::string error;
        bool cancelled = true;
        std::vector<int> percents;
        QVERIFY2(korvane::BuildOrthoOverview(source.toStdString(), Georeference(width, height, tile), out, nullptr,
                                             [&percents](int p) { percents.push_back(p); }, &error, &cancelled),
                 error.c_str());
        QVERIFY(!cancelled);
        QCOMPARE(percents.back(), 100);
        QFile metadataFile(QString::fromStdString(out) + "/ortho_metadata.json");
        QVERIFY(metadataFile.open(QIODevice::ReadOnly));
        const QJsonObject metadata = QJsonDocument::fromJson(metadataFile.readAll()).object();
        QCOMPARE(metadata["overviewWidth"].toInt(), overviewWidth);
        QCOMPARE(metadata["overviewHeight"].toInt(), overviewHeight);
        QCOMPARE(metadata["crsLabel"].toString(), QString("EPSG:3844"));
        QFile pixels(QString::fromStdString(out) + "/overview.rgba");
        QVERIFY(pixels.open(QIODevice::ReadOnly));
        const QByteArray rgba = pixels.readAll();
        QCOMPARE(rgba.size(), qsizetype(overviewWidth) * overviewHeight * 4);

        std::vector<std::uint64_t> sums(std::size_t(overviewWidth) * overviewHeight * 4, 0), counts(sums.size() / 4, 0);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::size_t index = std::size_t(std::uint64_t(y) * overviewHeight / height) * overviewWidth
                    + std::uint64_t(x) * overviewWidth / width;
                const std::uint32_t p = PixelAt(x, y);
                for (int c = 0; c < 4; ++c)
                    sums[index * 4 + c] += (p >> (8 * c)) & 0xFF;
                ++counts[index];
            }
        }
        for (std::size_t i = 0; i < counts.size(); ++i) {
            for (int c = 0; c < 4; ++c) {
                if (std::uint8_t(rgba[qsizetype(i * 4 + c)]) != sums[i * 4 + c] / counts[i])
                    QFAIL(qPrintable(QStringLiteral("pixel %1 channel %2 differs").arg(i).arg(c)));
            }
        }
        QVERIFY(korvane::IsOrthoOverviewFresh(source.toStdString(), out));
        QFile::remove(QString::fromStdString(out) + "/ortho_metadata.json");
        QVERIFY(!korvane::IsOrthoOverviewFresh(source.toStdString(), out));
    }

    void failures()
    {
        std::string error;
        bool cancelled = false;
        QVERIFY(!korvane::BuildOrthoOverview((m_folder + "/none.tif").toStdString(), Georeference(10, 10, 16),
                                             (m_folder + "/none_ortho").toStdString(), nullptr, {}, &error, &cancelled));
        QCOMPARE(QString::fromStdString(error), "Could not open TIFF file: " + m_folder + "/none.tif");
        QVERIFY(!korvane::BuildOrthoOverview((m_folder + "/none.tif").toStdString(), Georeference(10, 10, 0),
                                             (m_folder + "/none_ortho").toStdString(), nullptr, {}, &error, &cancelled));
        QVERIFY(!cancelled);
    }

    // A tile that cannot be read, its data gone or garbled, leaves a hole in
    // the overview instead of costing the whole orthophoto, and the metadata
    // lists it so that every load can say where the image is damaged. Only
    // an image of which not one tile reads fails.
    void damagedTilesAreLeftEmptyAndListed_data()
    {
        QTest::addColumn<int>("damage");
        QTest::addColumn<bool>("deflate");
        QTest::addColumn<bool>("everyTile");
        QTest::newRow("data missing") << int(korvane::test::TileDamage::Missing) << false << false;
        QTest::newRow("deflated data garbled") << int(korvane::test::TileDamage::Scrambled) << true << false;
        QTest::newRow("every tile missing") << int(korvane::test::TileDamage::Missing) << false << true;
    }
    void damagedTilesAreLeftEmptyAndListed()
    {
        QFETCH(int, damage);
        QFETCH(bool, deflate);
        QFETCH(bool, everyTile);
        // 5 x 4 tiles of 64 pixels; the overview has the image's own size.
        const int width = 300;
        const int height = 200;
        const QString source = m_folder + QStringLiteral("/torn_%1.tif").arg(QTest::currentDataTag()).replace(' ', '_');
        QVERIFY(WriteTiledTiff(source, width, height, 64, deflate));
        for (std::uint32_t tile = everyTile ? 0 : 7; tile < (everyTile ? 20u : 8u); ++tile)
            QVERIFY(korvane::test::DamageTiffTile(source, tile, korvane::test::TileDamage(damage)));
        const std::string out = korvane::OrthoFolderForSource(source.toStdString());
        std::string error;
        bool cancelled = true;
        const bool built = korvane::BuildOrthoOverview(source.toStdString(), Georeference(width, height, 64), out,
                                                       nullptr, {}, &error, &cancelled);
        QVERIFY(!cancelled);
        if (everyTile) {
            QVERIFY(!built);
            QCOMPARE(QString::fromStdString(error),
                     "Not one of the 20 tiles of " + source
                         + " can be read: the file is damaged. Copy or export it again from its source.");
            QVERIFY(!korvane::IsOrthoOverviewFresh(source.toStdString(), out));
            return;
        }
        QVERIFY2(built, error.c_str());
        QFile metadataFile(QString::fromStdString(out) + "/ortho_metadata.json");
        QVERIFY(metadataFile.open(QIODevice::ReadOnly));
        const QJsonObject metadata = QJsonDocument::fromJson(metadataFile.readAll()).object();
        QCOMPARE(metadata[korvane::OrthoOverviewConverter::DamagedTilesKey()].toArray(),
                 (QJsonArray{QJsonArray{2, 1}}));
        QFile pixels(QString::fromStdString(out) + "/overview.rgba");
        QVERIFY(pixels.open(QIODevice::ReadOnly));
        const QByteArray rgba = pixels.readAll();
        // Tile (2, 1) covers x 128-191, y 64-127: empty, while its
        // neighbours keep their pixels.
        auto at = [&](int x, int y) {
            std::uint32_t p = 0;
            std::memcpy(&p, rgba.constData() + (qsizetype(y) * width + x) * 4, 4);
            return p;
        };
        for (const auto& [x, y] : {std::pair{128, 64}, std::pair{191, 127}, std::pair{160, 100}})
            QCOMPARE(at(x, y), 0u);
        for (const auto& [x, y] : {std::pair{127, 64}, std::pair{192, 127}, std::pair{160, 63}, std::pair{160, 128}})
            QCOMPARE(at(x, y), PixelAt(x, y));
    }

    // The tile buffer is sized from the file's tags only after they pass the
    // checks of the tile reader; a damaged file fails with its name.
    void damagedTileTags_data()
    {
        QTest::addColumn<int>("fileTile");
        QTest::addColumn<int>("placementTile");
        QTest::addColumn<bool>("tiled");
        QTest::addColumn<QString>("problem");
        QTest::newRow("tiles of 2^40 pixels") << (1 << 20) << (1 << 20) << true << "its tiles are too large";
        QTest::newRow("tiles above 8192 x 8192") << 8208 << 8208 << true << "its tiles are too large";
        QTest::newRow("tags differ from placement")
            << 16 << 32 << true << "its image or tile size differs from its placement";
        QTest::newRow("not tiled") << 16 << 16 << false << "the file is not a tiled image with non-zero sizes";
    }
    void damagedTileTags()
    {
        QFETCH(int, fileTile);
        QFETCH(int, placementTile);
        QFETCH(bool, tiled);
        QFETCH(QString, problem);
        const QString source = m_folder + "/damaged.tif";
        QFile::remove(source);
        QVERIFY(WriteTiledTiff(source, 16, 16, tiled ? 16 : 0));
        if (tiled && fileTile != 16)
            QVERIFY(korvane::test::SetTiffTileSize(source, std::uint32_t(fileTile)));
        const std::string out = (m_folder + "/damaged_ortho").toStdString();
        const QString expected = "Could not build the overview of " + source + ": " + problem;
        std::string error;
        bool cancelled = true;
        QVERIFY(!korvane::BuildOrthoOverview(source.toStdString(), Georeference(16, 16, placementTile), out, nullptr,
                                             {}, &error, &cancelled));
        QVERIFY(!cancelled);
        QCOMPARE(QString::fromStdString(error), expected);
        QVERIFY(!QFileInfo::exists(QString::fromStdString(out)));

        // The same through the converter's worker thread.
        korvane::OrthoOverviewConverter converter;
        QSignalSpy finished(&converter, &korvane::OrthoOverviewConverter::ConversionFinished);
        converter.Convert(source.toStdString(), Georeference(16, 16, placementTile), out);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(QString::fromStdString(finished.at(0).at(1).value<std::string>()), expected);
    }

    void converterRunsOneBuildAtATime()
    {
        const QString source = m_folder + "/async.tif";
        QVERIFY(WriteTiledTiff(source, 640, 480, 64));
        korvane::OrthoOverviewConverter converter;
        QSignalSpy finished(&converter, &korvane::OrthoOverviewConverter::ConversionFinished);
        QSignalSpy progress(&converter, &korvane::OrthoOverviewConverter::ProgressUpdated);
        const std::string out = korvane::OrthoFolderForSource(source.toStdString());
        converter.Convert(source.toStdString(), Georeference(640, 480, 64), out);
        converter.Convert(source.toStdString(), Georeference(640, 480, 64), out);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 30000);
        QCOMPARE(finished.at(1).at(0).toBool(), true);
        QCOMPARE(progress.last().at(0).toInt(), 100);
    }
};

KORVANE_TEST(OrthoOverviewTest)
#include "OrthoOverviewTest.moc"
