#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "core/ActionIds.h"
#include "mainwindow/export/ExportCommands.h"
#include "mainwindow/camera/CameraCommands.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/files/ProjectFileCommands.h"
#include "mainwindow/wiring/EdgeDetectionWiring.h"
#include "panels/ControlPanel.h"
#include "sessions/SemanticHooks.h"
#include "mainwindow/files/WelcomeScene.h"
#include "mainwindow/project/ProjectCommands.h"
#include "project/ProjectDocument.h"
#include "viewport/ViewerWidget.h"

#include <QToolBar>

#include <algorithm>

namespace korvane {

void MainWindow::WireProjectDocument()
{
    // Queued: the catalog is rebuilt once the change that announced it is done.
    connect(d->project, &ProjectDocument::LayerCatalogChanged, this, &MainWindow::OnLayerCatalogChanged,
            Qt::QueuedConnection);
    connect(d->project, &ProjectDocument::DirtyChanged, this, &MainWindow::UpdateWindowTitle);

    d->actions.Connect(ids::NewProject, this, &MainWindow::OnNewProject);
    d->actions.Connect(ids::OpenProject, this, &MainWindow::OnOpenProject);
    d->actions.Connect(ids::SaveProject, this, &MainWindow::OnSaveProject);
    d->actions.Connect(ids::CloseProject, this, &MainWindow::OnCloseProject);
    d->actions.Connect(ids::ConvertToOctree, this, &MainWindow::OnConvertToOctree);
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
    connect(d->projectCommands, &ProjectCommands::Unloading, d->camera, &CameraCommands::ForgetCloud);
    connect(d->projectCommands, &ProjectCommands::Saved, this, [this] {
        UpdateWindowTitle();
        UpdateProjectActions();
    });
    d->projectCommands->SetDialogParent(this);
    // The project files' rows.
    if (ControlPanel* panel = d->controlPanel) {
        ProjectFileCommands* rows = d->fileCommands;
        connect(panel, &ControlPanel::ProjectFileVisibilityChanged, rows, &ProjectFileCommands::SetVisible);
        connect(panel, &ControlPanel::ProjectAddFilesClicked, this, &MainWindow::OnAddFiles);
        connect(panel, &ControlPanel::ProjectRemoveFileClicked, rows, &ProjectFileCommands::Remove);
        connect(panel, &ControlPanel::MakeShapefileCurrentClicked, rows, &ProjectFileCommands::MakeCurrent);
        connect(panel, &ControlPanel::RebuildOctreeRequested, rows, &ProjectFileCommands::RebuildOctree);
        connect(panel, &ControlPanel::ProjectFileErrorClicked, rows, &ProjectFileCommands::ShowLoadError);
        connect(panel, &ControlPanel::ProjectFileDoubleClicked, this,
                [this](const std::string& id) {
                    RecordingEvents().ResetCameraToCloud(QString::fromStdString(id));
                    d->camera->ResetToCloud(id);
                });
    }
    d->fileCommands->SetEdgeDetectionBusy([this] { return d->edgeDetectionFlow && d->edgeDetectionFlow->Busy(); });
    connect(d->fileCommands, &ProjectFileCommands::Refused, this, &MainWindow::ShowToastError);
    connect(d->projectCommands, &ProjectCommands::FilesStarted, this, [this] {
        SetLodControlsAvailable(true);
        for (QToolBar* bar : {d->navigationToolBar, d->renderingToolBar, d->drawingToolBar, d->selectToolBar,
                              d->snapToolBar}) {
            if (bar)
                bar->show();
        }
    });
    connect(d->files, &FileLoading::FarCloudsHidden, this, &MainWindow::ShowToastInfo);
    // Loading or dropping a shapefile changes which exports are available.
    connect(d->files, &FileLoading::FileStateChanged, this, [this] { UpdateProjectActions(); });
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
