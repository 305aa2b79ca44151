#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "core/ActionIds.h"
#include "mainwindow/export/ExportCommands.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/files/WelcomeScene.h"
#include "mainwindow/project/ProjectCommands.h"
#include "project/ProjectDocument.h"
#include "viewport/ViewerWidget.h"

#include <algorithm>

namespace korvane {

void MainWindow::WireProjectDocument()
{
    // Queued: the catalog is rebuilt once the change that announced it is done.
    connect(d->project, &ProjectDocument::LayerCatalogChanged, this, &MainWindow::PopulateLayerCombo,
            Qt::QueuedConnection);
    connect(d->project, &ProjectDocument::DirtyChanged, this, &MainWindow::UpdateWindowTitle);

    d->actions.Connect(ids::NewProject, this, &MainWindow::OnNewProject);
    d->actions.Connect(ids::OpenProject, this, &MainWindow::OnOpenProject);
    d->actions.Connect(ids::SaveProject, this, &MainWindow::OnSaveProject);
    d->actions.Connect(ids::CloseProject, this, &MainWindow::OnCloseProject);
    d->actions.Connect(ids::ExportShapefileAs, d->exports, &ExportCommands::OnExportShapefileAs);
    d->actions.Connect(ids::ExportCadAs, d->exports, &ExportCommands::OnExportCadAs);
    connect(d->exports, &ExportCommands::Exported, this, &MainWindow::ShowToastSuccess);

    connect(d->projectCommands, &ProjectCommands::ProjectChanged, this, [this] {
        UpdateWindowTitle();
        UpdateProjectActions();
        UpdateRecentProjectsMenu();
        PopulateLayerCombo();
        if (d->viewer)
            d->viewer->ResetLodTracking();
    });
    connect(d->projectCommands, &ProjectCommands::Saved, this, [this] {
        UpdateWindowTitle();
        UpdateProjectActions();
    });
    // The first octree of a window frames the camera; later ones leave the view.
    connect(d->files, &FileLoading::CloudOpened, this, [this](const std::string& id) {
        UpdateProjectActions();
        // The welcome scene sets its own fixed view.
        if (id == kWelcomeEntryId)
            return;
        const auto octrees = std::count_if(d->loadedClouds.begin(), d->loadedClouds.end(), [](const auto& cloud) {
            return cloud->metadata != nullptr && cloud->id != kWelcomeEntryId;
        });
        if (octrees == 1)
            NavigateToCloud(id);
    });
}

} // namespace korvane
