#pragma once

#include "core/OrthoGeoreference.h"
#include "octree/OrthoTileLoader.h"

#include <cstdint>
#include <string>
#include <vector>

typedef struct tiff TIFF;

namespace korvane {

// Why an open TIFF cannot be read as the tiled image its placement
// describes, or null when it can: the file must be tiled with non-zero
// sizes that agree with the placement, and its tiles may hold at most
// 8192 x 8192 pixels. Only then may a tile buffer be sized from the tags.
const char* TiledTiffProblem(TIFF* tiff, const OrthoGeoreference& georeference);

// Reads the tile at pixel (x, y) into `raster` (tile width x height packed
// RGBA, bottom row first). Fails on any read or decode error, so that a
// damaged tile is never taken for a picture of whatever the decoder left.
bool ReadRgbaTile(TIFF* tiff, uint32_t x, uint32_t y, uint32_t* raster);

// The open tiled TIFF of one orthophoto tile thread. The tile buffer is
// sized from the file's own tile tags, and a file whose tags disagree with
// the placement it was opened for is not read at all: the placement decides
// where tiles go, the file decides how many bytes a tile has.
class TiledTiffReader
{
public:
    TiledTiffReader(const std::string& path, const OrthoGeoreference& georeference);
    ~TiledTiffReader();
    TiledTiffReader(const TiledTiffReader&) = delete;
    TiledTiffReader& operator=(const TiledTiffReader&) = delete;

    bool IsOpen() const { return m_Tiff != nullptr; }
    // The tile as top-down RGBA, or null when it lies outside the image or
    // cannot be read.
    OrthoTileDataPtr ReadTile(uint32_t tileX, uint32_t tileY);

private:
    TIFF* m_Tiff = nullptr;
    uint32_t m_ImageWidth = 0;
    uint32_t m_ImageHeight = 0;
    uint32_t m_TileWidth = 0;
    uint32_t m_TileHeight = 0;
    std::vector<uint32_t> m_Raster;
};

} // namespace korvane
