#pragma once

#include <cstdint>
#include <memory>

class QIODevice;

namespace korvane {

// One entry of the chunk table at the end of a chunked LAZ file.
struct LazChunkEntry {
    std::uint32_t points = 0; // 0 where every chunk holds the record's chunk size
    std::uint32_t bytes = 0;
};

// Decodes a LAZ chunk table's entries one at a time from a device placed just
// after the table's version and chunk count. The entries are arithmetic coded
// as differences from the entry before, the point counts only in tables of
// chunks of varying size; reading them is the one way to know where LASzip
// will seek before it does.
class LazChunkTableDecoder
{
public:
    LazChunkTableDecoder(QIODevice& device, bool withPoints);
    ~LazChunkTableDecoder();
    LazChunkTableDecoder(const LazChunkTableDecoder&) = delete;
    LazChunkTableDecoder& operator=(const LazChunkTableDecoder&) = delete;

    // The next entry; false when the device ends before the entry's code does.
    bool Next(LazChunkEntry* entry);

private:
    struct State;
    std::unique_ptr<State> m_State;
};

} // namespace korvane
