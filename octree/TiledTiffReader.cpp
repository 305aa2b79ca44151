/*
 * Opens one orthophoto's tiled TIFF and hands out its tiles as top-down RGBA. The constructor
 * checks the placement, then opens the file and checks its tags against that placement. Only when
 * both checks pass does it keep the handle and size one raster from the tile size. ReadTile
 * decodes into that shared raster and copies it, flipped, into a new tile, so one reader must not
 * serve two threads at once. A reader that failed a check keeps a null handle, and every ReadTile
 * then returns null.
 */
#include "octree/TiledTiffReader.h"

#include <QDebug>
#include <QString>

#include <tiffio.h>

#include <cmath>

namespace korvane {

namespace {

// 8192 x 8192 pixels: far above real orthophoto tiles (256 or 512), and
// small enough that a crafted tile size cannot exhaust memory.
constexpr uint64_t kMaxTilePixels = uint64_t(1) << 26;

// On Windows the path goes through QString to a wide string for TIFFOpenW; elsewhere the narrow
// path goes to TIFFOpen unchanged.
TIFF* OpenTiff(const std::string& path)
{
#ifdef Q_OS_WIN
    return TIFFOpenW(QString::fromStdString(path).toStdWString().c_str(), "r");
#else
    return TIFFOpen(path.c_str(), "r");
#endif
}

// Why the placement cannot be used to read tiles, or null when it can.
const char* PlacementProblem(const OrthoGeoreference& g)
{
    // The negated comparisons also catch NaN, because NaN > 0 is false; isfinite then rules out
    // infinity.
    if (!(g.pixelScaleX > 0.0) || !(g.pixelScaleY > 0.0) || !std::isfinite(g.pixelScaleX)
        || !std::isfinite(g.pixelScaleY))
        return "its pixel size is not positive";
    if (g.imageWidth == 0 || g.imageHeight == 0 || g.tileWidth == 0 || g.tileHeight == 0)
        return "its image or tile size is zero";
    return nullptr;
}

void Refuse(const std::string& path, const char* problem)
{
    qWarning().noquote() << QStringLiteral("[ortho] Tiles of '%1' are not read: %2.")
                                .arg(QString::fromStdString(path), QString::fromLatin1(problem));
}

} // namespace

const char* TiledTiffProblem(TIFF* tiff, const OrthoGeoreference& georeference)
{
    uint32_t imageWidth = 0;
    uint32_t imageHeight = 0;
    uint32_t tileWidth = 0;
    uint32_t tileHeight = 0;
    const bool tagged = TIFFIsTiled(tiff) && TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &imageWidth)
        && TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &imageHeight)
        && TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth)
        && TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileHeight);
    if (!tagged || imageWidth == 0 || imageHeight == 0 || tileWidth == 0 || tileHeight == 0)
        return "the file is not a tiled image with non-zero sizes";
    if (imageWidth != georeference.imageWidth || imageHeight != georeference.imageHeight
        || tileWidth != georeference.tileWidth || tileHeight != georeference.tileHeight)
        return "its image or tile size differs from its placement";
    // Widening before the multiply keeps 65536 x 65536 from wrapping to 0 in 32 bits; its true
    // product, 2^32, is above 2^26 and is refused.
    if (uint64_t(tileWidth) * tileHeight > kMaxTilePixels)
        return "its tiles are too large";
    return nullptr;
}

bool ReadRgbaTile(TIFF* tiff, uint32_t x, uint32_t y, uint32_t* raster)
{
    // The plain call goes on past a decode error and hands back what it got.
    return TIFFReadRGBATileExt(tiff, x, y, raster, /*stop_on_error=*/1) != 0;
}

TiledTiffReader::TiledTiffReader(const std::string& path, const OrthoGeoreference& georeference)
{
    // A bad placement is refused before any file is opened, so no handle is left to close.
    if (const char* problem = PlacementProblem(georeference)) {
        Refuse(path, problem);
        return;
    }
    TIFF* tiff = OpenTiff(path);
    if (!tiff)
        return;
    if (const char* problem = TiledTiffProblem(tiff, georeference)) {
        Refuse(path, problem);
        TIFFClose(tiff);
        return;
    }
    m_Tiff = tiff;
    m_ImageWidth = georeference.imageWidth;
    m_ImageHeight = georeference.imageHeight;
    m_TileWidth = georeference.tileWidth;
    m_TileHeight = georeference.tileHeight;
    // At most 2^26 pixels of four bytes each, allocated once and reused by every ReadTile.
    m_Raster.resize(size_t(m_TileWidth) * m_TileHeight);
}

TiledTiffReader::~TiledTiffReader()
{
    if (m_Tiff)
        TIFFClose(m_Tiff);
}

OrthoTileDataPtr TiledTiffReader::ReadTile(uint32_t tileX, uint32_t tileY)
{
    if (!m_Tiff)
        return nullptr;
    // Tile indices become pixel origins in 64 bits so a huge index cannot wrap back inside the
    // image. With 256-wide tiles and a 1000-wide image, tile 3 starts at x 768 and is read, while
    // tile 4 starts at x 1024 and gets null.
    const uint64_t x = uint64_t(tileX) * m_TileWidth;
    const uint64_t y = uint64_t(tileY) * m_TileHeight;
    if (x >= m_ImageWidth || y >= m_ImageHeight)
        return nullptr;
    if (!ReadRgbaTile(m_Tiff, uint32_t(x), uint32_t(y), m_Raster.data()))
        return nullptr;

    auto tile = std::make_shared<OrthoTileData>();
    tile->tileX = tileX;
    tile->tileY = tileY;
    tile->width = int32_t(m_TileWidth);
    tile->height = int32_t(m_TileHeight);
    tile->pixels.resize(size_t(m_TileWidth) * m_TileHeight * 4);
    uint8_t* out = tile->pixels.data();
    // The raster starts at the bottom row of the tile.
    for (uint32_t row = 0; row < m_TileHeight; ++row) {
        // Output row 0 takes the raster's last row; with a height of 256, output row 10 reads
        // raster row 245.
        const uint32_t* in = m_Raster.data() + size_t(m_TileHeight - 1 - row) * m_TileWidth;
        for (uint32_t column = 0; column < m_TileWidth; ++column) {
            const uint32_t pixel = in[column];
            *out++ = uint8_t(TIFFGetR(pixel));
            *out++ = uint8_t(TIFFGetG(pixel));
            *out++ = uint8_t(TIFFGetB(pixel));
            *out++ = uint8_t(TIFFGetA(pixel));
        }
    }
    return tile;
}

} // namespace korvane
