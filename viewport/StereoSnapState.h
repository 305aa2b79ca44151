#pragma once

#include <cstdint>

namespace korvane {

// Momentary snapping in the stereo modes: while stereo is on, the stored
// snap mask is parked here and keys switch snap elements on only while they
// matter. Cloud points and terrain are always snapped to unless z control is
// on (then the operator sets the height and only the momentary bits apply).
class StereoSnapState
{
public:
    // Entering stereo with the current snap element mask.
    void Enter(std::uint8_t savedMask);
    // Leaving stereo: returns the mask to restore and clears everything.
    std::uint8_t Exit();

    // The mask snapping uses: while active the momentary bits (plus cloud
    // points and terrain unless z control is on), otherwise storedMask.
    std::uint8_t EffectiveMask(std::uint8_t storedMask) const;
    // The momentary bits while active, 0 otherwise.
    std::uint8_t MomentaryBits() const;
    // Switches momentary bits on or off, keeping the mask within 0x0f.
    void SetBits(std::uint8_t bits, bool on);
    // Both are ignored while not active.
    void SetZControl(bool on);
    // Replaces the mask that Exit will restore (a snap setting changed while
    // in stereo).
    void SetSavedMask(std::uint8_t mask);

    bool IsActive() const { return m_Active != 0; }
    bool ZControl() const { return m_ZControl != 0; }
    std::uint8_t SavedMask() const { return m_SavedMask; }

private:
    std::uint8_t m_Active = 0;
    std::uint8_t m_ZControl = 0;
    std::uint8_t m_SavedMask = 0;
    std::uint8_t m_MomentaryBits = 0;
};

} // namespace korvane
