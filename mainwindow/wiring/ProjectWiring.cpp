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
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QDir>
#include <QToolBar>

#include <algorithm>
#include <set>
#include <unordered_set>

namespace korvane {

void MainWindow::WireProjectDocument()
{
    // Queued: the catalog is rebuilt once the change that announced it is done.
    connect(d->project, &ProjectDocument::LayerCatalogChanged, this, &MainWindow::OnLayerCatalogChanged,
            Qt::QueuedConnection);
    connect(d->project, &ProjectDocument::DirtyChanged, this, &MainWindow::UpdateWindowTitle);
    connect(d->projectCommands, &ProjectCommands::PendingChanged, this, &MainWindow::ShowUnsavedFeatures);
    WireDocumentEchoes();
    // A background save that failed keeps the document dirty; the user hears
    // why, since nothing else shows that the disk refused the write.
    connect(d->project, &ProjectDocument::SaveFailed, this, [this](const QString& path, const QString& message) {
        ShowToastError(tr("The project could not be saved to %1: %2. The changes are kept and saved again with the "
                          "next change.")
                           .arg(QDir::toNativeSeparators(path), message));
    });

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
        // After the reset, which forgets every cloud loaded before: the logo
        // of a closed project's window is streamed in, not left at its
        // first few nodes.
        if (!d->project->IsOpen())
            ShowWelcomeScene();
    });
    connect(d->projectCommands, &ProjectCommands::Opened, this, [this] {
        RestoreProjectView();
        SyncFencesToViewport();
        UpdateProjectActions();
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
        connect(panel, &ControlPanel::LocateFileRequested, rows, &ProjectFileCommands::LocateMissingFile);
        connect(rows, &ProjectFileCommands::FilesRelocated, this, &MainWindow::RefreshProjectFilesPanel);
        rows->SetDialogParent(this);
        connect(rows, &ProjectFileCommands::ShapeSetAdded, this, [this](const std::string& setId) {
            BoundingBox box;
            if (d->camera->LoadedGeometryBounds(setId, box))
                d->camera->FrameOnBoundingBox(box);
        });
        // A click on a file's row flies to it; the bundle and the sets
        // have their framing on the double click only.
        connect(panel, &ControlPanel::ProjectFileClicked, this, [this](const std::string& id) {
            if (id.empty() || id == "__bundle__" || d->project->FindShapeSet(id))
                return;
            RecordingEvents().NavigateToCloud(QString::fromStdString(id));
            NavigateToCloud(id);
        });
        connect(panel, &ControlPanel::FenceDoubleClicked, this, [this](const std::string& id) {
            d->tools.selectedFenceId = id;
            SyncFencesToViewport();
            const ProjectFence* fence = d->project->FindFence(id);
            if (!fence)
                return;
            const auto& c = fence->footprint;
            const auto [minX, maxX] = std::minmax({c[0], c[2], c[4], c[6]});
            const auto [minY, maxY] = std::minmax({c[1], c[3], c[5], c[7]});
            FocusCameraOn((minX + maxX) / 2.0, (minY + maxY) / 2.0, (fence->bottomZ + fence->topZ) / 2.0);
        });
        connect(panel, &ControlPanel::ProjectFileDoubleClicked, this,
                [this](const std::string& id) {
                    RecordingEvents().ResetCameraToCloud(QString::fromStdString(id));
                    d->camera->ResetToCloud(id);
                });
    }
    d->fileCommands->SetEdgeDetectionBusy([this] { return d->edgeDetectionFlow && d->edgeDetectionFlow->Busy(); });
    connect(d->fileCommands, &ProjectFileCommands::Refused, this, &MainWindow::ShowToastError);
    // The clouds the file's load hid show again before the view turns to
    // what remains.
    connect(d->fileCommands, &ProjectFileCommands::Removing, this, [this](const std::string& id) {
        RecordingEvents().FileRemoved(QString::fromStdString(id));
        d->files->ShowCloudsHiddenFor(id);
        d->camera->LeaveRemovedFile(id);
    });
    // Data in the view brings the level-of-detail controls and the tool bars
    // that work on it; they go with the last loaded entry.
    const auto dataShown = [this] {
        SetLodControlsAvailable(true);
        for (QToolBar* bar : {d->navigationToolBar, d->renderingToolBar, d->drawingToolBar, d->selectToolBar,
                              d->snapToolBar}) {
            if (bar)
                bar->show();
        }
    };
    connect(d->projectCommands, &ProjectCommands::FilesStarted, this, dataShown);
    connect(d->project, &ProjectDocument::FileAdded, this, [this, dataShown](const std::string& id) {
        const ProjectFileEntry* file = d->project->FindFile(id);
        if (file && !d->files->IsOpeningProject()
            && FileLoading::IsRenderableFile(d->project->AbsolutePath(file->path)))
            dataShown();
    });
    connect(d->project, &ProjectDocument::FileRemoved, this, [this] {
        // The bundle's drawings stay loaded in every project; the controls
        // are the point clouds'.
        if (std::any_of(d->loadedClouds.begin(), d->loadedClouds.end(),
                        [](const auto& cloud) { return cloud->metadata != nullptr; }))
            return;
        // The tracking itself goes on: the next cloud added joins it.
        SetLodControlsAvailable(false);
    });
    connect(d->projectCommands, &ProjectCommands::ProjectChanged, this, [this] {
        if (!d->project->IsOpen())
            SetLodControlsAvailable(false);
    });
    connect(d->files, &FileLoading::FarCloudsHidden, this, &MainWindow::ShowToastInfo);
    // Loading or dropping a shapefile changes which exports are available.
    connect(d->files, &FileLoading::FileStateChanged, this, [this] { UpdateProjectActions(); });
    // Every octree the user brings in is framed: the first becomes the
    // cloud the camera belongs to, a later one is shown where it lies so the
    // user sees what was added.
    connect(d->files, &FileLoading::CloudOpened, this, [this](const std::string& id) {
        UpdateProjectActions();
        // The welcome scene sets its own fixed view, and an opened project
        // the view it was saved with.
        if (id == kWelcomeEntryId || d->files->IsOpeningProject())
            return;
        const auto octrees = std::count_if(d->loadedClouds.begin(), d->loadedClouds.end(), [](const auto& cloud) {
            return cloud->metadata != nullptr && cloud->id != kWelcomeEntryId;
        });
        if (octrees == 1) {
            NavigateToCloud(id);
            return;
        }
        const auto opened = std::find_if(d->loadedClouds.begin(), d->loadedClouds.end(),
                                         [&id](const auto& cloud) { return cloud->id == id; });
        if (opened != d->loadedClouds.end()) {
            const double* b = (*opened)->bounds;
            FrameCameraOnBoundingBox(BoundingBox{b[0], b[1], b[2], b[3], b[4], b[5]});
        }
    });
}

// What the document stores, whoever changed it (a panel row, a reopened
// project, an agent), is what the viewport and the panel show.
void MainWindow::WireDocumentEchoes()
{
    ProjectDocument* project = d->project;
    ControlPanel* panel = d->controlPanel;
    PointCloudGLWidget* gl = d->viewer ? d->viewer->GlWidget() : nullptr;
    connect(project, &ProjectDocument::LayerVisibilityChanged, this, [this, panel, gl](const std::set<int>& hidden) {
        if (gl)
            gl->SetHiddenLayers(std::unordered_set<int>(hidden.begin(), hidden.end()));
        if (panel)
            panel->SetLayersHidden(hidden);
        // A vertex picked on a layer just hidden would be placed unseen by
        // the next click: the pick goes, the record stays as it was.
        if (d->tools.pendingVertex && hidden.contains(d->tools.pendingVertex->saved.m_LayerCode))
            ClearPendingEdit();
    });
    connect(project, &ProjectDocument::ClassificationPaletteChanged, this,
            [panel, gl](const ClassificationPalette& palette) {
                if (gl)
                    gl->SetClassificationColors(palette);
                if (panel)
                    panel->ApplyClassificationPalette(palette.data());
            });
    connect(project, &ProjectDocument::FileColorModeChanged, this, [this, panel](const std::string& id, int mode) {
        if (d->viewer)
            d->viewer->SetCloudColorMode(id, mode);
        if (panel)
            panel->ShowFileColorMode(id, mode);
    });
    // The row shows the file's new name.
    connect(project, &ProjectDocument::FilePathChanged, this, &MainWindow::RefreshProjectFilesPanel);
}

} // namespace korvane
