#pragma once

class QDockWidget;
class QMainWindow;

namespace korvane {

// The first time `dock` shows docked, it is made as wide as its controls
// want (their size hints: whole button texts, whole combo entries), within a
// share of the window, unless it is already that wide. `keep` holds the width
// it had before the dock came, and `give`, which shares its area, gives up
// the room: the viewport shrinks, the control panel is not squeezed into
// scrolling sideways. Later showings keep the width the user left.
void WidenDockOnFirstShow(QMainWindow* window, QDockWidget* dock, QDockWidget* keep, QDockWidget* give);

// The width the dock's controls want, frame and vertical scroll bar
// included: the width at which nothing of them is cut off.
int DockWidthForControls(const QDockWidget* dock);

} // namespace korvane
