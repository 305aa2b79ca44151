#include "importers/OrthoPlacement.h"
#include "LasTestFile.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QtTest>

#include <tiffio.h>

using namespace korvane;

namespace {

// A small tiled (or stripped) RGB TIFF, optionally with GeoTIFF placement.
void WriteTiff(const QString& path, bool tiled, const QList<double>& scale, const QList<double>& tie)
{
    InstallGeoTiffTagExtender();
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    QVERIFY(tiff);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 32u);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 48u);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    if (!scale.isEmpty())
        TIFFSetField(tiff, 33550, std::uint16_t(scale.size()), scale.constData());
    if (!tie.isEmpty())
        TIFFSetField(tiff, 33922, std::uint16_t(tie.size()), tie.constData());
    if (tiled) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16u);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16u);
        std::vector<std::uint8_t> tile(16 * 16 * 3, 128);
        for (std::uint32_t t = 0; t < TIFFNumberOfTiles(tiff); ++t)
            TIFFWriteEncodedTile(tiff, t, tile.data(), tsize_t(tile.size()));
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 48u);
        std::vector<std::uint8_t> strip(32 * 48 * 3, 10);
        TIFFWriteEncodedStrip(tiff, 0, strip.data(), tsize_t(strip.size()));
    }
    TIFFClose(tiff);
}

} // namespace

class OrthoPlacementTest : public QObject
{
    Q_OBJECT

private slots:
    void Placement_data()
    {
        QTest::addColumn<QList<double>>("scale");
        QTest::addColumn<QList<double>>("tie");
        QTest::addColumn<QByteArray>("worldFile");
        QTest::addColumn<QList<double>>("expected"); // scale x, scale y, origin x, origin y
        QTest::addColumn<QString>("error");

        QTest::newRow("tie at raster origin") << QList<double>{0.25, 0.25, 0} << QList<double>{0, 0, 0, 500, 800, 0}
                                              << QByteArray() << QList<double>{0.25, 0.25, 500, 800} << "";
        QTest::newRow("tie at raster 100,200") << QList<double>{0.25, 0.25, 0}
                                               << QList<double>{100, 200, 0, 500, 800, 0} << QByteArray()
                                               << QList<double>{0.25, 0.25, 475, 850} << "";
        QTest::newRow("geotiff wins over world file")
            << QList<double>{1, 1} << QList<double>{0, 0, 0, 7, 8, 0} << QByteArray("9 0 0 -9 1 1")
            << QList<double>{1, 1, 7, 8} << "";
        QTest::newRow("five tie values fall back") << QList<double>{1, 1} << QList<double>{0, 0, 0, 7, 8}
                                                   << QByteArray("0.5 0 0 -0.5 1000 2000")
                                                   << QList<double>{0.5, 0.5, 999.75, 2000.25} << "";
        QTest::newRow("world file") << QList<double>{} << QList<double>{} << QByteArray("0.5\n0\n0\n-0.5\n1000\n2000\n")
                                    << QList<double>{0.5, 0.5, 999.75, 2000.25} << "";
        // A world file's C and F name the upper-left pixel's centre; the
        // origin is its corner, where the matching GeoTIFF tags put it.
        QTest::newRow("world file matches geotiff corner")
            << QList<double>{} << QList<double>{} << QByteArray("0.25 0 0 -0.24 500.125 799.88")
            << QList<double>{0.25, 0.24, 500, 800} << "";
        QTest::newRow("geotiff of the same placement")
            << QList<double>{0.25, 0.24, 0} << QList<double>{0, 0, 0, 500, 800, 0} << QByteArray()
            << QList<double>{0.25, 0.24, 500, 800} << "";
        QTest::newRow("tiny second term accepted") << QList<double>{} << QList<double>{}
                                                   << QByteArray("0.5 0.000000001 0 -0.5 1000 2000")
                                                   << QList<double>{0.5, 0.5, 999.75, 2000.25} << "";
        QTest::newRow("seven numbers") << QList<double>{} << QList<double>{} << QByteArray("0.5 0 0 -0.5 1000 2000 7")
                                       << QList<double>{0.5, 0.5, 999.75, 2000.25} << "";
        QTest::newRow("rotated") << QList<double>{} << QList<double>{} << QByteArray("0.5 0.00001 0 -0.5 1000 2000")
                                 << QList<double>{}
                                 << "Orthophoto placement is rotated/skewed, which is not supported: ortho.tif";
        QTest::newRow("skewed") << QList<double>{} << QList<double>{} << QByteArray("0.5 0 0.00001 -0.5 1000 2000")
                                << QList<double>{}
                                << "Orthophoto world file specifies a rotated/skewed placement, which is not "
                                   "supported: ORTHO.TFW";
        QTest::newRow("south up") << QList<double>{} << QList<double>{} << QByteArray("0.5 0 0 0.5 1000 2000")
                                  << QList<double>{}
                                  << "Orthophoto has an invalid (non-positive) pixel scale: ortho.tif";
        QTest::newRow("five numbers") << QList<double>{} << QList<double>{} << QByteArray("0.5 0 0 -0.5 1000")
                                      << QList<double>{} << "World file is malformed (expected 6 numbers): ";
        QTest::newRow("nothing") << QList<double>{} << QList<double>{} << QByteArray() << QList<double>{}
                                 << "Orthophoto has no embedded GeoTIFF placement tags and no sibling .tfw world "
                                    "file: ortho.tif";
    }
    void Placement()
    {
        QFETCH(QList<double>, scale);
        QFETCH(QList<double>, tie);
        QFETCH(QByteArray, worldFile);
        QFETCH(QList<double>, expected);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString image = test::MakeTempDir(dir) + "/ortho.tif";
        WriteTiff(image, true, scale, tie);
        if (!worldFile.isEmpty())
            test::WriteFixture(dir.path(), "ORTHO.TFW", worldFile);
        OrthoGeoreference ref;
        QString message;
        OrthoRefusal refusal = OrthoRefusal::NotTiled;
        const bool ok = ReadOrthoGeoreference(image, ref, &message, &refusal);
        QCOMPARE(ok, error.isEmpty());
        if (!ok) {
            QVERIFY2(message.startsWith(error), qPrintable(message));
            QCOMPARE(refusal, OrthoRefusal::Placement);
            QCOMPARE(ref.imageWidth, 0u);
            return;
        }
        QCOMPARE(ref.pixelScaleX, expected[0]);
        QCOMPARE(ref.pixelScaleY, expected[1]);
        QCOMPARE(ref.originWorldX, expected[2]);
        QCOMPARE(ref.originWorldY, expected[3]);
        QCOMPARE(ref.imageWidth, 32u);
        QCOMPARE(ref.imageHeight, 48u);
        QCOMPARE(ref.tileWidth, 16u);
        QCOMPARE(ref.samplesPerPixel, std::uint16_t(3));
        QVERIFY(ref.crsLabel.empty());
    }

    void ProjectionTextAndErrors()
    {
        QTemporaryDir dir;
        const QString image = test::MakeTempDir(dir) + "/ORTHO.TIF";
        WriteTiff(image, true, {1, 1}, {0, 0, 0, 0, 0, 0});
        test::WriteFixture(dir.path(), "Ortho.Prj", "PROJCS[\"x\"]\n");
        OrthoGeoreference ref;
        QVERIFY(ReadOrthoGeoreference(image, ref, nullptr));
        QCOMPARE(ref.crsLabel, std::string("PROJCS[\"x\"]\n"));

        // A strip-organised image is refused for its layout, placed or not,
        // so that the window can say how to re-save it.
        for (const QList<double>& scale : {QList<double>{1, 1}, QList<double>{}}) {
            const QString strips = dir.path() + "/strips.tif";
            WriteTiff(strips, false, scale, scale.isEmpty() ? QList<double>{} : QList<double>{0, 0, 0, 0, 0, 0});
            QString message;
            OrthoRefusal refusal = OrthoRefusal::Placement;
            QVERIFY(!ReadOrthoGeoreference(strips, ref, &message, &refusal));
            QCOMPARE(message, QString("Orthophoto file must be tile-organized (strip-based TIFFs are not supported): "
                                      "strips.tif"));
            QCOMPARE(refusal, OrthoRefusal::NotTiled);
        }
        QString message;
        OrthoRefusal refusal = OrthoRefusal::NotTiled;
        QVERIFY(!ReadOrthoGeoreference(dir.path() + "/none.tif", ref, &message, &refusal));
        QCOMPARE(message, "Could not open TIFF file: " + dir.path() + "/none.tif");
        QCOMPARE(refusal, OrthoRefusal::Placement);
    }

    void SiblingSearch()
    {
        QTemporaryDir dir;
        const QString base = test::MakeTempDir(dir);
        test::WriteFixture(base, "ortho.tif.tfw", "x");
        QVERIFY(!FindSiblingFile(base + "/ortho.tif", "tfw"));
        test::WriteFixture(base, "Ortho.Tfw", "x");
        QCOMPARE(FindSiblingFile(base + "/ORTHO.TIF", "tfw").value_or(QString()), base + "/Ortho.Tfw");
        QVERIFY(!FindSiblingFile("/nonexistent-dir/ortho.tif", "tfw"));
    }
};

KORVANE_TEST(OrthoPlacementTest)
#include "OrthoPlacementTest.moc"
