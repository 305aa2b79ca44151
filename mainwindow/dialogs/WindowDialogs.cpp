#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "core/ActionIds.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/LayersDataDialog.h"
#include "dialogs/ProjectInfoDialog.h"
#include "dialogs/ProjectSettingsDialog.h"
#include "dialogs/ToolReferenceDialog.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "project/ProjectDocument.h"

#include <unordered_set>

namespace korvane {

namespace {

// The layer codes that drawn or loaded features use; the layers dialog does
// not let them be deleted.
std::unordered_set<int> UsedLayerCodes(const LoadedClouds& clouds, const PendingEdits& edits)
{
    std::unordered_set<int> codes;
    for (const auto& cloud : clouds) {
        if (!cloud->geometry)
            continue;
        for (const LinePolyline& polyline : cloud->geometry->m_Polylines)
            codes.insert(polyline.m_LayerCode);
    }
    for (const auto& point : edits.points)
        codes.insert(point.layerCode);
    for (const auto& line : edits.polylines)
        codes.insert(line.layerCode);
    for (const auto& polygon : edits.polygons)
        codes.insert(polygon.layerCode);
    for (const auto& rectangle : edits.rectangles)
        codes.insert(rectangle.layerCode);
    return codes;
}

} // namespace

void MainWindow::WireWindowDialogs()
{
    d->actions.Connect(ids::ProjectInfo, this, &MainWindow::OnProjectInfo);
    d->actions.Connect(ids::ProjectSettings, this, &MainWindow::OnProjectSettings);
    d->actions.Connect(ids::LayersData, this, &MainWindow::OnLayersData);
    d->actions.Connect(ids::About, this, &MainWindow::OnAbout);
    d->actions.Connect(ids::ToolReference, this, &MainWindow::OnToolReference);
    WireSettingsWindows();
}

void MainWindow::OnProjectInfo()
{
    if (!d->project->IsOpen())
        return;
    ProjectInfoDialog dialog(*d->project, this);
    d->prompts->Exec(dialog);
}

void MainWindow::OnProjectSettings()
{
    if (!d->project->IsOpen())
        return;
    ProjectSettingsDialog dialog(*d->project, this);
    d->prompts->Exec(dialog);
}

void MainWindow::OnLayersData()
{
    if (!d->project->IsOpen())
        return;
    LayersDataDialog dialog(d->project, UsedLayerCodes(d->loadedClouds, d->pendingEdits), this);
    d->prompts->Exec(dialog);
}

void MainWindow::OnAbout()
{
    AboutDialog dialog(this);
    d->prompts->Exec(dialog);
}

void MainWindow::OnToolReference()
{
    // One window at a time; asking again brings it forward.
    if (!d->toolReference) {
        d->toolReference = new ToolReferenceDialog(this);
        d->toolReference->setAttribute(Qt::WA_DeleteOnClose);
    }
    d->toolReference->show();
    d->toolReference->raise();
    d->toolReference->activateWindow();
}

} // namespace korvane
