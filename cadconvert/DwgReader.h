#pragma once

#include "cadconvert/CadDrawing.h"

namespace korvane {

// Reads a DWG drawing's layers and the entity kinds the converter takes.
CadReadResult ReadDwgFile(const char* path, const CadEntityVisitor& visit);

} // namespace korvane
