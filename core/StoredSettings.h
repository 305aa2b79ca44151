#pragma once

#include <QString>

#include <cstdint>

class QSettings;

namespace korvane {

// A stored switch: a boolean, or the text "true"/"false"/"1"/"0" an INI file
// gives back. Anything else (absent, a typo, a number) is `fallback`.
bool StoredBool(const QSettings& settings, const QString& key, bool fallback);

// "rendering/splatBudget": splats drawn per splat cloud. Absent, zero,
// negative or not a whole number gives the default of 3 000 000.
inline constexpr std::uint64_t kDefaultSplatBudget = 3000000;
std::uint64_t StoredSplatBudget(const QSettings& settings);

} // namespace korvane
