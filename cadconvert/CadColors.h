#pragma once

#include <cstdint>

namespace korvane {

// The ARGB colour of a layer's colour index: the table of indices 0..15,
// 0xFFCCCCCC for any other.
std::uint32_t AciToArgb(int index);

// The colour index 1..15 nearest to an ARGB colour (alpha ignored); the lower
// index wins a tie.
int NearestAciColor(std::uint32_t argb);

} // namespace korvane
