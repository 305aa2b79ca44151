#pragma once

namespace korvane {

inline constexpr const char* kCadConvertVersion = "0.1.0";

// One line on the standard error stream, after the tool's prefix
// "korvane-cad-convert v0.1.0: "; the line break is added.
void CadMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace korvane
