#pragma once

#include "project/ProjectFolderOps.h"

#include <QString>

namespace korvane::RevealInFileManager {

// Shows the file in the desktop's file manager (Explorer selects it); true
// when the file manager started.
bool Reveal(const QString& path);
// "Show in Explorer", translated.
QString RevealLabel();

} // namespace korvane::RevealInFileManager
