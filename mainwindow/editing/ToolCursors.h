#pragma once

#include <QCursor>

#include <array>

namespace korvane {

// The animated select cursor: a cross whose arms carry black and white
// dashes that march one step per frame, eight frames to a period. Painted
// once per process on first use.
const std::array<QCursor, 8>& BuildToolCursors();
// Frame `index` modulo 8; negative indices count back from the last frame.
QCursor ToolCursorFrame(int index);

} // namespace korvane
