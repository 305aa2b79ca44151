#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "core/ActionIds.h"
#include "mainwindow/editing/ToolArming.h"

#include <QAction>

namespace korvane {

namespace {

using enum ActionHandler;

// Window-wide keys, live wherever the focus is inside the window. The layer
// keys act on feature editing and wait for it.
const ActionRow kShortcutRows[] = {
    {.id = "shortcut.escape", .key = "Esc"},
    {.id = "shortcut.undo", .standardKey = QKeySequence::Undo},
    {.id = "shortcut.redo", .standardKey = QKeySequence::Redo},
    {.id = "shortcut.delete-selection", .standardKey = QKeySequence::Delete},
    {.id = "shortcut.layer-key.f1", .handler = Waits, .key = "F1"},
    {.id = "shortcut.layer-key.f2", .handler = Waits, .key = "F2"},
    {.id = "shortcut.layer-key.f3", .handler = Waits, .key = "F3"},
    {.id = "shortcut.layer-key.f4", .handler = Waits, .key = "F4"},
    {.id = "shortcut.layer-key.f5", .handler = Waits, .key = "F5"},
    {.id = "shortcut.layer-key.f6", .handler = Waits, .key = "F6"},
    {.id = "shortcut.layer-key.f7", .handler = Waits, .key = "F7"},
    {.id = "shortcut.layer-key.f8", .handler = Waits, .key = "F8"},
    {.id = "shortcut.layer-key.f9", .handler = Waits, .key = "F9"},
    {.id = "shortcut.layer-key.f10", .handler = Waits, .key = "F10"},
};

} // namespace

void MainWindow::WireWindowShortcuts()
{
    ActionHub& hub = d->actions;
    for (const ActionRow& row : kShortcutRows) {
        QAction* action = hub.Create(row);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    hub.Connect("shortcut.escape", this, &MainWindow::EscapePressed);
    hub.Connect("shortcut.delete-selection", this, &MainWindow::OnDeleteSelectionShortcut);
    hub.Connect("shortcut.undo", this, &MainWindow::Undo);
    hub.Connect("shortcut.redo", this, &MainWindow::Redo);
}

void MainWindow::OnDeleteSelectionShortcut()
{
    d->arming->OnDeleteSelectionShortcut();
}

} // namespace korvane
