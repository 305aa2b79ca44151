/*
 * Connects the input-device role store to the point-cloud viewport and to the main window's
 * trackball label, then starts trackball input. WireRolesToViewport copies each stored value into
 * its receiver first and then connects the matching change signal. That way receivers hold the
 * stored value at once and follow later edits. WireDeviceRoles reaches the GL widget through the
 * viewer and wires it when present. It starts the trackball only after every connection exists.
 */
#include "mainwindow/wiring/DeviceWiring.h"

#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "viewport/InputDeviceRoleStore.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/StereoCursorZ.h"
#include "viewport/TrackballInput.h"
#include "viewport/ViewerWidget.h"

namespace korvane {

void WireRolesToViewport(InputDeviceRoleStore* roles, PointCloudGLWidget* gl)
{
    StereoCursorZ* cursorZ = &gl->GetStereoCursorZ();
    // Seeded before the connection below, so the cursor uses the stored sensitivity even if it
    // never changes.
    cursorZ->OnSensitivityChanged(roles->TrackballZSensitivity());
    QObject::connect(roles, &InputDeviceRoleStore::trackballDelta, cursorZ, &StereoCursorZ::OnTrackballDelta);
    QObject::connect(roles, &InputDeviceRoleStore::trackballZSensitivityChanged, cursorZ,
                     &StereoCursorZ::OnSensitivityChanged);
    // The lambda ignores the delta's arguments. With gl as the context object, the connection ends
    // when gl is destroyed.
    QObject::connect(roles, &InputDeviceRoleStore::trackballDelta, gl, [gl] { gl->MarkTrackballMotion(); });

    gl->SetPrimaryMouseSensitivity(roles->PrimaryMouseSensitivity());
    gl->SetPrimaryMouseRawInput(roles->PrimaryMouseRawInput());
    gl->SetHideOsCursorInStereo(roles->HideOsCursorInStereo());
    // An empty device id means no device holds the primary-mouse role.
    gl->SetPrimaryMouseAssigned(!roles->DeviceIdForRole(PrimaryMouseRole).isEmpty());

    QObject::connect(roles, &InputDeviceRoleStore::mouseDelta, gl, &PointCloudGLWidget::OnPrimaryMouseDelta);
    QObject::connect(roles, &InputDeviceRoleStore::trackballDelta, gl, [gl] { gl->OnTrackballStereoDelta(); });
    QObject::connect(roles, &InputDeviceRoleStore::primaryMouseSensitivityChanged, gl,
                     &PointCloudGLWidget::SetPrimaryMouseSensitivity);
    QObject::connect(roles, &InputDeviceRoleStore::primaryMouseRawInputChanged, gl,
                     &PointCloudGLWidget::SetPrimaryMouseRawInput);
    QObject::connect(roles, &InputDeviceRoleStore::hideOsCursorInStereoChanged, gl,
                     &PointCloudGLWidget::SetHideOsCursorInStereo);
    // Fires for every role, but only the primary-mouse role changes the flag; clearing its device
    // (an empty id) sets it false.
    QObject::connect(roles, &InputDeviceRoleStore::roleAssignmentChanged, gl,
                     [gl](int role, const QString& deviceId) {
                         if (role == PrimaryMouseRole)
                             gl->SetPrimaryMouseAssigned(!deviceId.isEmpty());
                     });
}

void MainWindow::WireDeviceRoles()
{
    InputDeviceRoleStore* roles = d->deviceRoles.get();
    // qobject_cast yields null when d->viewer is not a ViewerWidget. The viewport wiring is then
    // skipped, but the label connections below are still made.
    auto* viewer = qobject_cast<ViewerWidget*>(d->viewer);
    if (PointCloudGLWidget* gl = viewer ? viewer->GlWidget() : nullptr)
        WireRolesToViewport(roles, gl);

    // The stereo hint asks for a trackball only while none is assigned.
    connect(roles, &InputDeviceRoleStore::roleAssignmentChanged, this, &MainWindow::SyncTrackballLabel);
    connect(d->trackball.get(), &TrackballInput::deviceRemoved, this, &MainWindow::SyncTrackballLabel);

    // After the connections, so the devices present at start are announced
    // to them. Without raw input (no X11, no XInput 2) the system mouse works
    // alone; the input has said so in the log.
    d->trackball->Start();
}

} // namespace korvane
