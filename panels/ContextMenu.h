#pragma once

#include <QString>

class QMenu;
class QWidget;

namespace korvane {

// A context menu that deletes itself once it has closed, opened with popup().
//
// Its entries may open a modal box or dialog, whose event loop runs while
// QMenu is still delivering the chosen entry and writes into the menu once
// that entry returns. The deletion is therefore asked for from inside the
// event that closes the menu, never from a queued call: Qt then runs it only
// when control is back in the event loop that delivered that event, so no
// nested loop frees the menu under its own entry.
QMenu* NewContextMenu(QWidget* parent, const QString& objectName);

} // namespace korvane
