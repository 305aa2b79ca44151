#include "viewport/StereoSnapState.h"

#include "core/SnapElementMask.h"

namespace korvane {

void StereoSnapState::Enter(std::uint8_t savedMask)
{
    m_Active = 1;
    m_ZControl = 0;
    m_SavedMask = savedMask;
    m_MomentaryBits = 0;
}

std::uint8_t StereoSnapState::Exit()
{
    const std::uint8_t saved = m_SavedMask;
    *this = StereoSnapState{};
    return saved;
}

std::uint8_t StereoSnapState::EffectiveMask(std::uint8_t storedMask) const
{
    if (m_Active == 0)
        return storedMask;
    if (m_ZControl != 0)
        return m_MomentaryBits;
    return std::uint8_t(m_MomentaryBits | SnapCloudPoints | SnapTerrain);
}

std::uint8_t StereoSnapState::MomentaryBits() const
{
    return m_Active != 0 ? m_MomentaryBits : 0;
}

void StereoSnapState::SetBits(std::uint8_t bits, bool on)
{
    m_MomentaryBits = std::uint8_t((on ? (m_MomentaryBits | bits) : (m_MomentaryBits & ~bits)) & 0x0f);
}

void StereoSnapState::SetZControl(bool on)
{
    if (m_Active != 0)
        m_ZControl = on ? 1 : 0;
}

void StereoSnapState::SetSavedMask(std::uint8_t mask)
{
    if (m_Active != 0)
        m_SavedMask = mask;
}

} // namespace korvane
