#pragma once

#include <cstdint>

namespace korvane {

// While a tool is armed the layer lists offer only the layers that take what
// it makes. The filter: high byte 1 (on), low byte the layer type bits the
// tool needs (1 point, 2 polyline, 4 polygon); 0 leaves every layer open.
constexpr std::uint16_t KindFilter(int typeMask)
{
    return static_cast<std::uint16_t>(0x100 | (typeMask & 0xff));
}

constexpr bool FilterIsOn(std::uint16_t filter)
{
    return filter >= 0x100;
}

// Whether a layer of that type mask may be chosen under the filter.
constexpr bool LayerFitsKindFilter(unsigned layerTypeMask, std::uint16_t filter)
{
    return !FilterIsOn(filter) || (layerTypeMask & filter & 0xffu) != 0;
}

} // namespace korvane
