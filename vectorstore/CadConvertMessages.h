#pragma once

#include "vectorstore/CadConvertLauncher.h"

#include <QString>

namespace korvane {

// What the user is told about a drawing that korvane-cad-convert refused:
// the drawing's name, what is wrong with it as far as the evidence goes (the
// tool's exit code and messages, the version mark a DWG file starts with)
// and what to do about it. Empty when the run did not end in a refusal of
// the tool's own (not found, not started, stopped): the launcher's message
// then says it best.
QString DescribeCadRefusal(const QString& drawingPath, const CadConvertReport& report);

// The same for a drawing that was converted although it was read with
// errors; empty when the tool said nothing.
QString DescribeCadReadErrors(const CadConvertReport& report);

} // namespace korvane
