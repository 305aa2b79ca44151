#pragma once

#include <string>

namespace korvane {

// The AutoCAD release of the version mark a DWG file starts with, such as
// "AC1015" ("AutoCAD 2000"); empty when the mark names no release known here.
std::string DwgReleaseName(const std::string& mark);

// Whether korvane-cad-convert reads drawings of the release with this mark
// (AutoCAD R13 to 2018). Korvane uses it to tell a drawing of a release that
// is not read from a damaged one when the tool refuses it.
bool IsDwgReleaseRead(const std::string& mark);

} // namespace korvane
