#pragma once

#include <functional>
#include <utility>

namespace korvane {

struct StateSnapshot;

// One piece of the window's state that a session snapshot holds: how the
// window writes it into a snapshot and how it brings a recorded value back.
// A piece is made with both, so whatever a replay compares it also restores
// before the first event; a field a capture leaves out stays at its default
// on both sides of the comparison.
class SnapshotPart
{
public:
    using Capture = std::function<void(StateSnapshot&)>;
    using Restore = std::function<void(const StateSnapshot&)>;

    SnapshotPart(Capture capture, Restore restore)
        : m_Capture(std::move(capture))
        , m_Restore(std::move(restore))
    {
    }

    void CaptureInto(StateSnapshot& out) const { m_Capture(out); }
    void RestoreFrom(const StateSnapshot& recorded) const { m_Restore(recorded); }

private:
    Capture m_Capture;
    Restore m_Restore;
};

} // namespace korvane
