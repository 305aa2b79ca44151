#pragma once

#include "core/StateSnapshot.h"

#include <functional>
#include <utility>

namespace korvane {

// Adapts a callable to the snapshot-provider interface the self-test uses.
class LambdaSnapshotProvider : public IStateSnapshotProvider
{
public:
    using Callable = std::function<void(StateSnapshot&, int)>;

    explicit LambdaSnapshotProvider(Callable callable) : m_Callable(std::move(callable)) {}

    void Capture(StateSnapshot& out, int eventIndex) override
    {
        if (m_Callable)
            m_Callable(out, eventIndex);
    }

private:
    Callable m_Callable;
};

} // namespace korvane
