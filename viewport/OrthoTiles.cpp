/*
 * Decides which orthophoto tiles a view needs, and orders resident tile textures by when they were
 * last seen. VisibleOrthoTiles clips the view footprint to the image, converts it to pixel columns
 * and rows, then to tile indices. OrthoTileRecency pairs a list ordered by last Touch with a map
 * from key to list position, so touching, removing and evicting need no search.
 */
#include "viewport/OrthoTiles.h"

#include <algorithm>
#include <cmath>

namespace korvane {

OrthoTileRange VisibleOrthoTiles(const OrthoGeoreference& g, double x0, double x1, double y0, double y1,
                                 int deviceWidth)
{
    OrthoTileRange range;
    if (!(x1 - x0 > 0.0) || g.tileWidth == 0 || g.tileHeight == 0 || g.pixelScaleX <= 0.0 || g.pixelScaleY <= 0.0
        || g.imageWidth == 0 || g.imageHeight == 0)
        return range;
    // This is one tile's width on screen. For example, 1000 pixels over 500 world units with
    // 256-pixel tiles at 0.1 units a pixel gives 2 * 25.6 = 51.2.
    const double tilePixels = double(deviceWidth) / (x1 - x0) * g.tileWidth * g.pixelScaleX;
    if (tilePixels < 24.0)
        return range;
    range.outcome = OrthoTileRange::Outcome::Unchanged;
    const double minX = g.originWorldX;
    const double maxX = g.originWorldX + g.imageWidth * g.pixelScaleX;
    // Rows run downward from the origin, so the origin is the top edge and the bottom lies
    // imageHeight rows below it.
    const double maxY = g.originWorldY;
    const double minY = g.originWorldY - g.imageHeight * g.pixelScaleY;
    const double a = std::max(x0, minX);
    const double b = std::min(x1, maxX);
    const double c = std::max(y0, minY);
    const double d = std::min(y1, maxY);
    if (a >= b || c >= d)
        return range;
    const double firstColumn = std::max(0.0, std::trunc((a - g.originWorldX) / g.pixelScaleX));
    const double lastColumn = std::min(double(g.imageWidth - 1), std::trunc((b - g.originWorldX) / g.pixelScaleX));
    const double firstRow = std::max(0.0, std::trunc((g.originWorldY - d) / g.pixelScaleY));
    const double lastRow = std::min(double(g.imageHeight - 1), std::trunc((g.originWorldY - c) / g.pixelScaleY));
    if (lastColumn < firstColumn || lastRow < firstRow)
        return range;
    range.c0 = uint32_t(firstColumn) / g.tileWidth;
    range.c1 = uint32_t(lastColumn) / g.tileWidth;
    range.r0 = uint32_t(firstRow) / g.tileHeight;
    range.r1 = uint32_t(lastRow) / g.tileHeight;
    // More than 64 tiles across or down is reported as Unchanged instead of as a request.
    if (range.c1 - range.c0 + 1 > 64 || range.r1 - range.r0 + 1 > 64)
        return range;
    range.outcome = OrthoTileRange::Outcome::Tiles;
    return range;
}

void OrthoTileRecency::Touch(uint64_t key)
{
    if (const auto it = m_Position.find(key); it != m_Position.end())
        m_Order.erase(it->second);
    m_Order.push_front({key, m_Frame});
    m_Position[key] = m_Order.begin();
}

std::vector<uint64_t> OrthoTileRecency::Evict()
{
    std::vector<uint64_t> evicted;
    // Entries nearer the front were touched no earlier than the back one. Once the back entry is
    // from this frame, every entry is, and nothing more can go.
    while (m_Order.size() > m_Budget && m_Order.back().frame != m_Frame) {
        evicted.push_back(m_Order.back().key);
        m_Position.erase(m_Order.back().key);
        m_Order.pop_back();
    }
    return evicted;
}

void OrthoTileRecency::Remove(uint64_t key)
{
    if (const auto it = m_Position.find(key); it != m_Position.end()) {
        m_Order.erase(it->second);
        m_Position.erase(it);
    }
}

} // namespace korvane
