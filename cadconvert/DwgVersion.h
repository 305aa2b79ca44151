#pragma once

#include <string>

namespace korvane {

// The release name of a DWG version string such as "AC1015" ("AutoCAD 2000");
// empty when it is not a DWG version.
std::string DwgReleaseName(const std::string& version);

} // namespace korvane
