/*
 * Finds where an orthophoto TIFF sits in world coordinates. libtiff is taught the GeoTIFF
 * pixel-scale and tie-point tags, and when those tags are missing, a sibling .tfw world file
 * supplies the scale and corner instead. ReadOrthoGeoreference also requires a tiled image,
 * refuses rotation, skew and non-positive scales, and copies a sibling .prj file's text as the CRS
 * label. The tag extender must be installed before TIFFOpen, which ReadOrthoGeoreference does
 * itself.
 */
#include "importers/OrthoPlacement.h"

#include "core/AsciiCase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <tiffio.h>

#include <cmath>
#include <fstream>
#include <mutex>

namespace korvane {

namespace {

constexpr ttag_t kGeoPixelScaleTag = 33550;
constexpr ttag_t kGeoTiePointsTag = 33922;

// The extender that was registered before ours, called after our fields are merged so it keeps
// working.
TIFFExtendProc g_PreviousExtender = nullptr;

void GeoTiffTagExtender(TIFF* tiff)
{
    // Both tags take any number of doubles, which lets TIFFGetField return a count and an array
    // pointer.
    static const TIFFFieldInfo fields[] = {
        {kGeoPixelScaleTag, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1,
         const_cast<char*>("GeoPixelScale")},
        {kGeoTiePointsTag, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1,
         const_cast<char*>("GeoTiePoints")},
    };
    TIFFMergeFieldInfo(tiff, fields, sizeof fields / sizeof fields[0]);
    if (g_PreviousExtender)
        g_PreviousExtender(tiff);
}

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Stem and extension the way file systems split a name: a leading dot
// belongs to the stem.
void SplitName(const QString& name, QString& stem, QString& extension)
{
    // For example, "a.b.tif" splits into "a.b" and ".tif", while ".prj" has its dot at 0 and stays
    // entirely stem.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (name == QLatin1String(".") || name == QLatin1String("..") || dot <= 0) {
        stem = name;
        extension.clear();
        return;
    }
    stem = name.left(dot);
    extension = name.mid(dot);
}

std::string Lowered(const QString& text)
{
    // Names are compared as file-system-encoded bytes passed through ToLowerCopy.
    return ToLowerCopy(QFile::encodeName(text).toStdString());
}

} // namespace

void InstallGeoTiffTagExtender()
{
    static std::once_flag once;
    // call_once keeps the chain from holding GeoTiffTagExtender twice; otherwise
    // g_PreviousExtender would point at the extender itself and it would call itself without end.
    std::call_once(once, [] { g_PreviousExtender = TIFFSetTagExtender(GeoTiffTagExtender); });
}

std::optional<QString> FindSiblingFile(const QString& imagePath, const QString& extension)
{
    const QFileInfo image(imagePath);
    QString stem;
    QString ignored;
    SplitName(image.fileName(), stem, ignored);
    const std::string wantedStem = Lowered(stem);
    const std::string wantedExtension = Lowered(extension);

    QDir dir = image.dir();
    // Hidden and system entries are included and the list is unsorted. When several names match
    // regardless of case, the first in directory order wins.
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& entry : entries) {
        QString entryStem;
        QString entryExtension;
        SplitName(entry, entryStem, entryExtension);
        if (Lowered(entryStem) != wantedStem)
            continue;
        std::string lowered = Lowered(entryExtension);
        // Entry extensions keep their dot while the wanted one is given without it, so the dot is
        // stripped before comparing.
        if (!lowered.empty() && lowered.front() == '.')
            lowered.erase(0, 1);
        if (lowered == wantedExtension)
            return dir.filePath(entry);
    }
    return std::nullopt;
}

bool ReadWorldFile(const QString& worldPath, double& xScale, double& yScale, double& originX, double& originY,
                   double& secondTerm, double& thirdTerm, QString* error)
{
    std::ifstream in(QFile::encodeName(worldPath).toStdString());
    if (!in) {
        SetError(error, QStringLiteral("Could not open world file: ") + worldPath);
        return false;
    }
    double a = 0, d = 0, b = 0, e = 0, c = 0, f = 0;
    // World files list the six terms in the order A, D, B, E, C, F. E is negated so that a
    // north-up file's negative E yields a positive yScale.
    if (!(in >> a >> d >> b >> e >> c >> f)) {
        SetError(error, QStringLiteral("World file is malformed (expected 6 numbers): ") + worldPath);
        return false;
    }
    xScale = a;
    secondTerm = d;
    thirdTerm = b;
    yScale = -e;
    originX = c;
    originY = f;
    return true;
}

bool ReadOrthoGeoreference(const QString& path, OrthoGeoreference& out, QString* error, OrthoRefusal* refusal)
{
    // Placement is the refusal for every failure except an untiled image.
    if (refusal)
        *refusal = OrthoRefusal::Placement;
    InstallGeoTiffTagExtender();
    const QString fileName = QFileInfo(path).fileName();
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tiff) {
        SetError(error, QStringLiteral("Could not open TIFF file: ") + path);
        return false;
    }
    OrthoGeoreference result;
    // If a tag is absent, TIFFGetField leaves the field at its default in result.
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &result.imageWidth);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &result.imageHeight);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &result.samplesPerPixel);
    if (!TIFFIsTiled(tiff)) {
        TIFFClose(tiff);
        if (refusal)
            *refusal = OrthoRefusal::NotTiled;
        SetError(error, QStringLiteral("Orthophoto file must be tile-organized (strip-based TIFFs are not supported): ")
                            + fileName);
        return false;
    }
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &result.tileWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &result.tileHeight);

    double xScale = 0.0;
    double yScale = 0.0;
    double secondTerm = 0.0;
    std::uint16_t scaleCount = 0;
    double* scale = nullptr;
    std::uint16_t tieCount = 0;
    double* tie = nullptr;
    const bool geoTiff = TIFFGetField(tiff, kGeoPixelScaleTag, &scaleCount, &scale) && scale && scaleCount >= 2
                         && TIFFGetField(tiff, kGeoTiePointsTag, &tieCount, &tie) && tie && tieCount >= 6;
    if (geoTiff) {
        xScale = scale[0];
        yScale = scale[1];
        // The tie point maps raster (tie[0], tie[1]) to world (tie[3], tie[4]), and the origin is
        // moved back to pixel (0, 0), with y decreasing down the rows. For example, a tie of (10,
        // 20) to (5000, 8000) at scale 0.5 gives an origin of (4995, 8010).
        result.originWorldX = tie[3] - tie[0] * scale[0];
        result.originWorldY = tie[4] + tie[1] * scale[1];
    }
    // The TIFF is closed before any world-file lookup, so every later return leaves nothing open.
    TIFFClose(tiff);

    if (!geoTiff) {
        const std::optional<QString> world = FindSiblingFile(path, QStringLiteral("tfw"));
        if (!world) {
            SetError(error,
                     QStringLiteral("Orthophoto has no embedded GeoTIFF placement tags and no sibling .tfw world file: ")
                         + fileName);
            return false;
        }
        double thirdTerm = 0.0;
        double centreX = 0.0;
        double centreY = 0.0;
        if (!ReadWorldFile(*world, xScale, yScale, centreX, centreY, secondTerm, thirdTerm, error))
            return false;
        // A world file names the centre of the upper-left pixel, while the
        // origin here is that pixel's outer corner (as with GeoTIFF tags).
        result.originWorldX = centreX - xScale / 2.0;
        result.originWorldY = centreY + yScale / 2.0;
        if (std::fabs(thirdTerm) > 1e-9) {
            SetError(error, QStringLiteral("Orthophoto world file specifies a rotated/skewed placement, which is not "
                                           "supported: ")
                                + QFileInfo(*world).fileName());
            return false;
        }
    }
    // Only a world file can set secondTerm, because the GeoTIFF path leaves it at 0.
    if (std::fabs(secondTerm) > 1e-9) {
        SetError(error, QStringLiteral("Orthophoto placement is rotated/skewed, which is not supported: ") + fileName);
        return false;
    }
    // Written as negations so a NaN scale is refused too.
    if (!(xScale > 0.0) || !(yScale > 0.0)) {
        SetError(error, QStringLiteral("Orthophoto has an invalid (non-positive) pixel scale: ") + fileName);
        return false;
    }
    // An unreadable .prj is skipped, and crsLabel keeps its default.
    if (const std::optional<QString> prj = FindSiblingFile(path, QStringLiteral("prj"))) {
        QFile file(*prj);
        if (file.open(QIODevice::ReadOnly))
            result.crsLabel = file.readAll().toStdString();
    }
    result.pixelScaleX = xScale;
    result.pixelScaleY = yScale;
    // out is assigned only here, so a failure leaves the caller's value untouched.
    out = result;
    return true;
}

} // namespace korvane
