#pragma once

#include <cstdint>

namespace korvane {

// Conversions of sample values read from files to the integers stored in LAS
// records. Damaged files deliver NaN and infinities, whose conversion to an
// integer type is undefined; such a value carries no information and is
// treated as absent (0) rather than clamped to an extreme.

// `value` clamped to 0..65535 and truncated.
std::uint16_t ClampToChannel(double value);

// A value of 0..1 as a 16-bit channel: clamp, scale to 0..65535, round.
std::uint16_t UnitToChannel(double value);

// `value` truncated toward zero; 0 when it does not fit a 64-bit integer.
std::int64_t TruncateToInt64(double value);

} // namespace korvane
