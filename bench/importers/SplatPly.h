#pragma once

#include <QString>

#include <cstdint>

namespace korvane::bench {

// Writes a binary Gaussian-splat PLY of `splats` splats (centres spread
// normally 5 m around the origin, one colour, opacity, scale and rotation).
// False when the file cannot be written.
bool WriteSplatPly(const QString& path, std::uint64_t splats);

} // namespace korvane::bench
