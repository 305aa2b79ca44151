#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace korvane {

// Points a node's position buffer (12 bytes a point) and class buffer (1 byte
// a point) can hold. The two are kept apart: a class buffer may have been
// created for fewer points than the position buffer it travels with.
struct NodeBufferCapacity {
    std::uint64_t position = 0;
    std::uint64_t classes = 0;
};

// Buffers of a released node, kept for the next upload.
struct RecycledBufferSet {
    std::uint32_t positionBuffer = 0;
    std::uint32_t colorBuffer = 0;
    std::uint32_t classBuffer = 0;
    NodeBufferCapacity capacity;

    bool IsEmpty() const { return positionBuffer == 0 && colorBuffer == 0 && classBuffer == 0; }
};

// What one node upload may overwrite, and a colour buffer the caller must
// delete (colour buffers are never reused).
struct BufferReuse {
    std::uint32_t positionBuffer = 0;
    std::uint32_t classBuffer = 0;
    NodeBufferCapacity capacity;
    std::uint32_t colorBufferToDelete = 0;
};

// The viewport's stack of released node buffers, newest first. Reusing the
// most recently released buffers keeps the working set warm in the driver.
class NodeBufferRecycler
{
public:
    // Sets with no buffer at all are not kept.
    void Push(const RecycledBufferSet& set);
    // Pops the newest set for an upload. A node without classifications
    // cannot use a class buffer: it goes back on the stack with its own
    // capacity. An empty stack gives an all-zero reuse.
    BufferReuse TakeForUpload(bool withClassification);
    // Empties the stack, for the final GL clean-up.
    std::vector<RecycledBufferSet> TakeAll();

    std::size_t Size() const { return m_Sets.size(); }
    bool IsEmpty() const { return m_Sets.empty(); }
    // Oldest first, newest last.
    const std::vector<RecycledBufferSet>& Sets() const { return m_Sets; }

private:
    std::vector<RecycledBufferSet> m_Sets;
};

} // namespace korvane
