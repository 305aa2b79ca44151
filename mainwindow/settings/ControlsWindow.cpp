/*
 * Wires the Controls, Appearance and layer-key actions and opens the Controls dialog, routing the
 * dialog's changes into the project, the viewer, the tool arming and the stored settings.
 * WireSettingsWindows runs at setup: it creates the layer-key store over the window's settings,
 * connects one action per layer key, loads the two pick-circle flags and hooks the trackball's
 * hot-plug signals. OnControls reuses an open dialog instead of making a second one. Otherwise it
 * seeds a new dialog from the current state and connects each of its signals to a lambda that
 * updates that state. RefreshControlsDevices pushes the device list to the dialog only while one
 * is open.
 */
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "core/ActionIds.h"
#include "core/StoredSettings.h"
#include "dialogs/ControlsDialog.h"
#include "editing/LayerKeyShortcuts.h"
#include "mainwindow/editing/EditingSession.h"
#include "mainwindow/editing/ToolArming.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/TrackballInput.h"
#include "viewport/ViewerWidget.h"

namespace korvane {

namespace {

// These keys are shared by the startup read in WireSettingsWindows and the writes from the
// dialog's toggles, so both use one name.
const char kVertexCircleKey[] = "picking/vertexCircleVisible";
const char kFeatureCircleKey[] = "picking/featureCircleVisible";

// Returns an empty list when there is no trackball, so the dialog can still be given a device
// list.
InputDeviceList DeviceList(const TrackballInput* trackball)
{
    return trackball ? trackball->ListDevices() : InputDeviceList();
}

} // namespace

void MainWindow::WireSettingsWindows()
{
    d->layerKeys = std::make_unique<LayerKeyShortcuts>(&d->settings);
    d->actions.Connect(ids::Controls, this, &MainWindow::OnControls);
    d->actions.Connect(ids::Appearance, this, &MainWindow::OnAppearance);
    d->actions.Connect(ids::LayerKeyShortcuts, this, &MainWindow::OnLayerKeyShortcuts);
    // Layer keys are numbered from zero but their action ids from one: i = 0 connects
    // "shortcut.layer-key.f1", i = 1 connects "f2".
    for (int i = 0; i < LayerKeyShortcuts::kKeyCount; ++i) {
        const std::string id = "shortcut.layer-key.f" + std::to_string(i + 1);
        d->actions.Connect(id, this, [this, i] { OnLayerKeyPressed(i); });
    }

    // Both circles default to visible when nothing is stored; the arming receives them here so
    // picking follows the saved choice before any dialog is opened.
    d->vertexPickCircleVisible = StoredBool(d->settings, QString::fromLatin1(kVertexCircleKey), true);
    d->featurePickCircleVisible = StoredBool(d->settings, QString::fromLatin1(kFeatureCircleKey), true);
    if (d->arming)
        d->arming->SetPickCircles(d->vertexPickCircleVisible, d->featurePickCircleVisible);

    // Hot-plug signals refresh the device list of an open Controls dialog; RefreshControlsDevices
    // does nothing when none is open.
    if (TrackballInput* trackball = d->trackball.get()) {
        connect(trackball, &TrackballInput::deviceAdded, this, &MainWindow::RefreshControlsDevices);
        connect(trackball, &TrackballInput::deviceRemoved, this, &MainWindow::RefreshControlsDevices);
    }
}

void MainWindow::RefreshControlsDevices()
{
    if (d->controlsDialog && d->trackball)
        d->controlsDialog->SetDevices(d->trackball->ListDevices());
}

void MainWindow::OnControls()
{
    if (d->controlsDialog) {
        d->controlsDialog->raise();
        d->controlsDialog->activateWindow();
        return;
    }
    // Without a viewer, the dialog's focal-axis option starts checked.
    const bool focalAxis = d->viewer ? d->viewer->GlWidget()->IsFocalPointAxisVisible() : true;
    auto* dialog = new ControlsDialog(focalAxis, d->vertexPickCircleVisible, d->featurePickCircleVisible,
                                      d->toolbarNamesVisible, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    d->controlsDialog = dialog;
    // Device roles and live movement feedback are attached only when device roles exist. Each raw
    // trackball delta tells the dialog which device moved, and using the dialog as the
    // connection's context ends the connection along with the dialog.
    if (d->deviceRoles) {
        dialog->AttachDeviceRoles(d->deviceRoles.get(), DeviceList(d->trackball.get()));
        if (d->trackball) {
            connect(d->trackball.get(), &TrackballInput::rawDelta, dialog,
                    [dialog](const QString& deviceId, int, int) { dialog->OnDeviceMoved(deviceId); });
        }
    }
    ProjectDocument* project = d->project;
    // Label settings are passed only for an open project; otherwise SetLabelSettings is not
    // called.
    if (project && project->IsOpen()) {
        QStringList attributes;
        for (const QString& name : project->AttributeSchema())
            attributes << name;
        dialog->SetLabelSettings(attributes, project->LabelAttrPoint(), project->LabelAttrPolyline(),
                                 project->LabelAttrPolygon(), project->LabelTextSize(), project->GcpLabelMode());
    }

    // Shared by the two label handlers, so a label change appears in the editing overlay once the
    // project holds it.
    const auto rebuildOverlay = [this] {
        if (d->editing)
            d->editing->RebuildGeometryOverlay();
    };
    connect(dialog, &ControlsDialog::gcpLabelModeChanged, this, [this, rebuildOverlay](GcpLabelMode mode) {
        if (d->project)
            d->project->SetGcpLabelMode(mode);
        rebuildOverlay();
    });
    connect(dialog, &ControlsDialog::labelAttributesChanged, this,
            [this, rebuildOverlay](const QString& point, const QString& polyline, const QString& polygon) {
                if (d->project)
                    d->project->SetLabelAttributes(point, polyline, polygon);
                rebuildOverlay();
            });
    // The text size goes to both the project and the viewer directly, with no overlay rebuild.
    connect(dialog, &ControlsDialog::labelTextSizeChanged, this, [this](int px) {
        if (d->project)
            d->project->SetLabelTextSize(px);
        if (d->viewer)
            d->viewer->GlWidget()->SetLabelTextSize(px);
    });
    connect(dialog, &ControlsDialog::displayFocalPointAxisChanged, this, [this](bool checked) {
        // The viewer reports the change back, which stores the setting.
        if (d->viewer)
            d->viewer->GlWidget()->SetFocalPointAxisVisible(checked);
    });
    // Each pick-circle toggle updates the window's flag, stores it under the same key read at
    // startup, and hands both flags to the arming together, so one toggle never resets the other.
    connect(dialog, &ControlsDialog::vertexPickCircleVisibleChanged, this, [this](bool visible) {
        d->vertexPickCircleVisible = visible;
        d->settings.setValue(QString::fromLatin1(kVertexCircleKey), visible);
        if (d->arming)
            d->arming->SetPickCircles(d->vertexPickCircleVisible, d->featurePickCircleVisible);
    });
    connect(dialog, &ControlsDialog::featurePickCircleVisibleChanged, this, [this](bool visible) {
        d->featurePickCircleVisible = visible;
        d->settings.setValue(QString::fromLatin1(kFeatureCircleKey), visible);
        if (d->arming)
            d->arming->SetPickCircles(d->vertexPickCircleVisible, d->featurePickCircleVisible);
    });
    // The toolbar names are applied first, then stored under "ui/toolbarNamesVisible".
    connect(dialog, &ControlsDialog::toolbarNamesVisibleChanged, this, [this](bool visible) {
        SetToolbarNamesVisible(visible);
        d->settings.setValue(QStringLiteral("ui/toolbarNamesVisible"), visible);
    });
    dialog->show();
}

} // namespace korvane
