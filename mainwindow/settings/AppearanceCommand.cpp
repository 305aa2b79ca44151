#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "dialogs/AppearanceWindow.h"
#include "panels/AppearanceControls.h"
#include "panels/ControlPanel.h"

namespace korvane {

// A second, floating set of the panel's appearance controls; at most one.
void MainWindow::OnAppearance()
{
    if (d->appearanceWindow) {
        d->appearanceWindow->raise();
        d->appearanceWindow->activateWindow();
        return;
    }
    ControlPanel* panel = d->controlPanel;
    if (!panel)
        return;
    auto* window = new AppearanceWindow(
        [panel](QWidget* parent) -> QWidget* { return panel->CreateDetachedAppearanceControls(parent); }, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    d->appearanceWindow = window;
    window->show();
    // The keys go to the new window at once (Esc closes it), also where no
    // window manager hands it the focus.
    window->raise();
    window->activateWindow();
}

} // namespace korvane
