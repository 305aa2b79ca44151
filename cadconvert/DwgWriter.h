#pragma once

#include "cadconvert/CadDocument.h"

namespace korvane {

// The version code of an AutoCAD 2000 (AC1015) drawing.
inline constexpr int kDwgVersionR2000 = 25;

// Writes the document as a DWG drawing; 0 on success, 1 after printing why not.
int WriteDwgFromKvlines(const char* outputPath, const CadDocument& document, int versionCode);

} // namespace korvane
