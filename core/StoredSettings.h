#pragma once

#include <QString>

class QSettings;

namespace korvane {

// A stored switch: a boolean, or the text "true"/"false"/"1"/"0" an INI file
// gives back. Anything else (absent, a typo, a number) is `fallback`.
bool StoredBool(const QSettings& settings, const QString& key, bool fallback);

} // namespace korvane
