/*
 * Handles layer-key presses, the layer-key editor dialog and changes to the project's layer
 * catalogue. OnLayerKeyPressed resolves the pressed key's slot against the open project's
 * catalogue, its current layer and the drawing-kind filter. It then either shows an error toast or
 * switches the current layer through the panel. OnLayerKeyShortcuts opens one editor at a time.
 * OnLayerCatalogChanged refreshes the layer combo, the viewer's layer names and colours, and the
 * editing overlay after the catalogue changes.
 */
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "dialogs/LayerKeyShortcutsDialog.h"
#include "editing/LayerKeyShortcuts.h"
#include "editing/StylePalette.h"
#include "mainwindow/editing/EditingSession.h"
#include "mainwindow/editing/ToolArming.h"
#include "panels/ControlPanel.h"
#include "project/LayerTable.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

namespace korvane {

void MainWindow::OnLayerKeyPressed(int index)
{
    // Unsigned, so a negative index is refused too.
    if (!d->layerKeys || static_cast<unsigned>(index) > 9u)
        return;
    const QString label = LayerKeyShortcuts::KeyLabel(index);
    const bool open = d->project && d->project->IsOpen();
    const LayerTable* table = open ? &d->project->LayerCatalog() : nullptr;
    // With no open project, the resolver gets no table and -1 as the current layer code.
    const int current = open ? d->project->CurrentLayerCode() : -1;
    // Resolved afresh at every press: a key may name a code this project lacks.
    const LayerKeyResolution resolution =
        LayerKeyShortcuts::Resolve(d->layerKeys->Slot(index), table, current, d->tools.drawKindFilter);
    // Statuses 0, 2 and 3 act; every other status returns silently.
    switch (resolution.status) {
    case 0:
        ShowToastError(tr("%1 Key not allocated to a layer").arg(label));
        return;
    case 2:
        ShowToastError(tr("%1: layer '%2' cannot be used with the active tool").arg(label, resolution.layer->name));
        return;
    case 3: {
        const int code = resolution.layer->code;
        // Exactly what a click on the layer's row in the panel does.
        if (ControlPanel* panel = d->controlPanel) {
            panel->SetCurrentLayer(code);
            // CurrentLayerChanged is emitted after SetCurrentLayer so the panel's listeners run;
            // without a panel, only the arming hears of the change.
            emit panel->CurrentLayerChanged(code);
        } else if (d->arming) {
            d->arming->OnCurrentLayerChanged(code);
        }
        return;
    }
    default:
        return; // already current
    }
}

void MainWindow::OnLayerKeyShortcuts()
{
    // Only one editor at a time: a second request raises the open one.
    if (d->layerKeysDialog) {
        d->layerKeysDialog->raise();
        d->layerKeysDialog->activateWindow();
        return;
    }
    // A snapshot: the dialog does not follow later catalogue changes.
    std::vector<LayerKeyChoice> layers;
    if (d->project && d->project->IsOpen()) {
        for (const LayerDefinition& layer : d->project->LayerCatalog().Layers())
            layers.push_back({layer.code, layer.name, layer.color});
    }
    // The dialog gets the window's layer-key store and the layer list, moved in.
    auto* dialog = new LayerKeyShortcutsDialog(d->layerKeys.get(), std::move(layers), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    d->layerKeysDialog = dialog;
    dialog->show();
}

void MainWindow::OnLayerCatalogChanged()
{
    // There is nothing to refresh without an open project.
    if (!d->project || !d->project->IsOpen())
        return;
    PopulateLayerCombo();
    const LayerTable& catalog = d->project->LayerCatalog();
    if (d->viewer) {
        PointCloudGLWidget* gl = d->viewer->GlWidget();
        // Unsaved drawings take the new names and colours.
        gl->SetVectorLayers(&d->pendingEdits, &catalog);
        if (const LayerDefinition* layer = catalog.FindByCode(d->project->CurrentLayerCode()))
            gl->SetDrawingColor(layer->color);
        for (const auto& cloud : d->loadedClouds) {
            // Only clouds for which PaletteFromLayerCatalog returns true are sent to the viewer
            // again.
            if (cloud && cloud->geometry && PaletteFromLayerCatalog(*cloud->geometry, catalog))
                gl->SetLineGeometry(cloud->id, *cloud->geometry);
        }
        // One repaint after all the layer updates.
        gl->update();
    }
    if (d->editing)
        d->editing->RebuildGeometryOverlay();
}

} // namespace korvane
