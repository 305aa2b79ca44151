/*
 * Keeps released node buffers in a vector used as a stack: Push adds at the back, TakeForUpload
 * pops the back and splits it into what one upload may reuse, and TakeAll hands everything over
 * for deletion.
 */
#include "viewport/NodeBufferRecycler.h"

namespace korvane {

void NodeBufferRecycler::Push(const RecycledBufferSet& set)
{
    if (!set.IsEmpty())
        m_Sets.push_back(set);
}

BufferReuse NodeBufferRecycler::TakeForUpload(bool withClassification)
{
    if (m_Sets.empty())
        return {};
    const RecycledBufferSet set = m_Sets.back();
    m_Sets.pop_back();

    BufferReuse reuse;
    reuse.positionBuffer = set.positionBuffer;
    // A capacity is zeroed when its buffer is absent, so a reuse never claims room it does not
    // have.
    reuse.capacity.position = set.positionBuffer != 0 ? set.capacity.position : 0;
    reuse.colorBufferToDelete = set.colorBuffer;
    if (withClassification) {
        reuse.classBuffer = set.classBuffer;
        reuse.capacity.classes = set.classBuffer != 0 ? set.capacity.classes : 0;
    } else if (set.classBuffer != 0) {
        // The class buffer goes back alone, with a zero position capacity.
        Push({0, 0, set.classBuffer, {0, set.capacity.classes}});
    }
    return reuse;
}

std::vector<RecycledBufferSet> NodeBufferRecycler::TakeAll()
{
    return std::exchange(m_Sets, {});
}

} // namespace korvane
