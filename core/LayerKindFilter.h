#pragma once

#include <cstdint>

namespace korvane {

// Whether a layer with `typeMask` takes what the armed tool draws. The
// filter's high byte says whether it is on, its low byte holds the kinds the
// tool draws; without a filter every layer fits.
constexpr bool LayerFitsKindFilter(unsigned typeMask, std::uint16_t filter)
{
    return (filter >> 8) == 0 || (typeMask & filter & 0xffu) != 0;
}

} // namespace korvane
