/*
 * Creates the window-wide keyboard shortcuts from a fixed table of rows and hooks four of them to
 * the window's handlers. Each row becomes a QAction through the action hub, is scoped to this
 * window, and is added to the window so its key is live. The F1 to F10 rows get their actions
 * here, but no handler is connected to them in this method.
 */
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "core/ActionIds.h"
#include "mainwindow/editing/ToolArming.h"

#include <QAction>

namespace korvane {

namespace {

// Window-wide keys, live wherever the focus is inside the window. The layer
// keys are connected with the settings windows (mainwindow/settings/).
const ActionRow kShortcutRows[] = {
    {.id = "shortcut.escape", .key = "Esc"},
    {.id = "shortcut.undo", .standardKey = QKeySequence::Undo},
    {.id = "shortcut.redo", .standardKey = QKeySequence::Redo},
    {.id = "shortcut.delete-selection", .standardKey = QKeySequence::Delete},
    {.id = "shortcut.layer-key.f1", .key = "F1"},
    {.id = "shortcut.layer-key.f2", .key = "F2"},
    {.id = "shortcut.layer-key.f3", .key = "F3"},
    {.id = "shortcut.layer-key.f4", .key = "F4"},
    {.id = "shortcut.layer-key.f5", .key = "F5"},
    {.id = "shortcut.layer-key.f6", .key = "F6"},
    {.id = "shortcut.layer-key.f7", .key = "F7"},
    {.id = "shortcut.layer-key.f8", .key = "F8"},
    {.id = "shortcut.layer-key.f9", .key = "F9"},
    {.id = "shortcut.layer-key.f10", .key = "F10"},
};

} // namespace

void MainWindow::WireWindowShortcuts()
{
    ActionHub& hub = d->actions;
    for (const ActionRow& row : kShortcutRows) {
        QAction* action = hub.Create(row);
        // WindowShortcut lets the key fire from any child widget that has focus inside this
        // window, but not from another top-level window.
        action->setShortcutContext(Qt::WindowShortcut);
        // An action's shortcut only works once the action belongs to a widget; adding it to the
        // window does that without putting it in any menu or toolbar.
        addAction(action);
    }
    hub.Connect("shortcut.escape", this, &MainWindow::EscapePressed);
    hub.Connect("shortcut.delete-selection", this, &MainWindow::OnDeleteSelectionShortcut);
    hub.Connect("shortcut.undo", this, &MainWindow::Undo);
    hub.Connect("shortcut.redo", this, &MainWindow::Redo);
}

void MainWindow::OnDeleteSelectionShortcut()
{
    // The delete key is passed straight on to the tool arming object, with no check made here.
    d->arming->OnDeleteSelectionShortcut();
}

} // namespace korvane
