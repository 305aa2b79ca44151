#pragma once

#include <QtGlobal>

namespace korvane::mcp {

inline constexpr quint16 kDefaultPort = 47891;

// "mcp/enabled", false when absent or not a boolean.
bool IsEnabledInSettings();
void SetEnabledInSettings(bool enabled);
// "mcp/port": the default port when absent, not a number or out of 1..65535.
quint16 ConfiguredPort();

} // namespace korvane::mcp
