#pragma once

#include <QString>

namespace korvane {

inline constexpr char kWelcomeEntryId[] = "__welcome_demo__";

// The folder holding korvane_logo_octree near the program in `base`: beside
// an install, in a macOS bundle, or in the build tree two or five levels up;
// empty when none has it.
QString FindWelcomeFolder(const QString& base);

} // namespace korvane
