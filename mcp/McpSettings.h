#pragma once

#include <QtGlobal>

namespace korvane::mcp {

inline constexpr quint16 kDefaultPort = 47891;

// "mcp/enabled", false when absent or not a boolean.
bool IsEnabledInSettings();
void SetEnabledInSettings(bool enabled);
// "mcp/port" cut to 16 bits; the default port when absent, 0 (any free port)
// when it is not a number.
quint16 ConfiguredPort();

} // namespace korvane::mcp
