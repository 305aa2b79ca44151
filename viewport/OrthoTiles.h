#pragma once

#include "core/OrthoGeoreference.h"

#include <cstdint>
#include <list>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace korvane {

// The native tiles an orthophoto needs for one view.
struct OrthoTileRange {
    enum class Outcome {
        Clear,     // too far or no view of the plane: drop outstanding requests
        Unchanged, // nothing to request, keep what is queued
        Tiles,
    };
    Outcome outcome = Outcome::Clear;
    uint32_t c0 = 0;
    uint32_t c1 = 0;
    uint32_t r0 = 0;
    uint32_t r1 = 0;
};

// Which tiles of the image intersect the view whose footprint on the
// orthophoto plane spans [x0, x1] x [y0, y1], for a framebuffer deviceWidth
// pixels wide. Tiles narrower than 24 pixels on screen are not worth reading.
OrthoTileRange VisibleOrthoTiles(const OrthoGeoreference& georeference, double x0, double x1, double y0, double y1,
                                 int deviceWidth);

// Tile textures of one orthophoto in order of last sight. A tile seen in the
// current frame is never evicted: with more tiles in view than the budget,
// evicting a visible tile would only have it read again at once.
class OrthoTileRecency
{
public:
    explicit OrthoTileRecency(size_t budget)
        : m_Budget(budget)
    {
    }

    void BeginFrame() { ++m_Frame; }
    // Marks a resident tile as seen in this frame (most recent first).
    void Touch(uint64_t key);
    // A new tile texture, seen now.
    void Insert(uint64_t key) { Touch(key); }
    bool Contains(uint64_t key) const { return m_Position.contains(key); }
    size_t Size() const { return m_Order.size(); }
    size_t Budget() const { return m_Budget; }
    // How many more tiles may be made resident without evicting a tile in
    // view, given that seenNow tiles of this frame are resident.
    size_t Room(size_t seenNow) const { return seenNow >= m_Budget ? 0 : m_Budget - seenNow; }
    // Least recently seen keys beyond the budget that were not seen in this
    // frame; they are forgotten here and their textures must be deleted.
    std::vector<uint64_t> Evict();
    void Remove(uint64_t key);

private:
    struct Entry {
        uint64_t key;
        uint64_t frame;
    };
    size_t m_Budget;
    uint64_t m_Frame = 0;
    std::list<Entry> m_Order; // most recently seen first
    std::unordered_map<uint64_t, std::list<Entry>::iterator> m_Position;
};

} // namespace korvane
