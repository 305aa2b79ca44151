#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "viewport/InputDeviceRoleStore.h"

namespace korvane {

void MainWindow::WireDeviceRoles()
{
    // The stereo hint asks for a trackball only while none is assigned.
    connect(d->deviceRoles.get(), &InputDeviceRoleStore::roleAssignmentChanged, this,
            &MainWindow::SyncTrackballLabel);
}

} // namespace korvane
