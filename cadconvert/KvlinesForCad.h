#pragma once

#include "cadconvert/CadDocument.h"

namespace korvane {

// The converter's side of the .kvlines exchange file. Both return 0 on success
// and 1 after printing the failure.
int ReadKvlinesForCad(const char* path, CadDocument& document);
int WriteKvlinesForCad(const char* path, const CadDocument& document);

} // namespace korvane
