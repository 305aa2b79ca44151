#include "converter/OrthoOverviewConverter.h"

#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QFile>
#include <QFileInfo>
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
// one strip when `tile` is 0.
bool WriteTiledTiff(const QString& path, std::uint32_t width, std::uint32_t height, std::uint32_t tile)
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

// Rewrites the tile width and length tags of a little-endian TIFF in place,
// as 32-bit values: a small file whose tags ask for a huge tile buffer.
bool PatchTileTags(const QString& path, std::uint32_t tile)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    if (!bytes.startsWith("II*"))
        return false;
    auto at = [&bytes](qsizetype offset, int size) {
        std::uint32_t value = 0;
        for (int i = size - 1; i >= 0; --i)
            value = value << 8 | std::uint8_t(bytes[offset + i]);
        return value;
    };
    const qsizetype ifd = at(4, 4);
    int patched = 0;
    for (std::uint32_t entry = 0; entry < at(ifd, 2); ++entry) {
        const qsizetype offset = ifd + 2 + 12 * entry;
        const std::uint32_t tag = at(offset, 2);
        if (tag != TIFFTAG_TILEWIDTH && tag != TIFFTAG_TILELENGTH)
            continue;
        const std::uint8_t values[10] = {4, 0, 1, 0, 0, 0, std::uint8_t(tile), std::uint8_t(tile >> 8),
                                         std::uint8_t(tile >> 16), std::uint8_t(tile >> 24)};
        bytes.replace(offset + 2, 10, reinterpret_cast<const char*>(values), 10);
        ++patched;
    }
    return patched == 2 && file.seek(0) && file.write(bytes) == bytes.size();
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
            QVERIFY(PatchTileTags(source, std::uint32_t(fileTile)));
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
