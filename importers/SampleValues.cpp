#include "importers/SampleValues.h"

#include <algorithm>
#include <cmath>

namespace korvane {

std::uint16_t ClampToChannel(double value)
{
    if (!std::isfinite(value))
        return 0;
    return std::uint16_t(std::trunc(std::clamp(value, 0.0, 65535.0)));
}

std::uint16_t UnitToChannel(double value)
{
    if (!std::isfinite(value))
        return 0;
    return ClampToChannel(std::clamp(value, 0.0, 1.0) * 65535.0 + 0.5);
}

std::int64_t TruncateToInt64(double value)
{
    // 2^63 itself does not fit; everything strictly inside does.
    constexpr double kLimit = 9223372036854775808.0;
    if (!std::isfinite(value) || value >= kLimit || value < -kLimit)
        return 0;
    return std::int64_t(value);
}

} // namespace korvane
