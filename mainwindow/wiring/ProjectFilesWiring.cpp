// The control panel's project side: the project files tree fed from the
// project's lists and the file loading's errors and conversion progress, the
// classification and layer rows fed from the project and the loaded clouds,
// and the panel's signals about them handled here.
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "core/logging/LogStream.h"
#include "mainwindow/files/ConversionQueue.h"
#include "mainwindow/editing/ToolArming.h"
#include "mainwindow/files/ControlPoints.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/project/ProjectCommands.h"
#include "mainwindow/prompts/WindowPanelPrompts.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "octree/OctreeMetadata.h"
#include "panels/ControlPanel.h"
#include "project/ProjectDocument.h"
#include "sessions/SemanticHooks.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QComboBox>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

namespace korvane {

void MainWindow::UpdateGcpControls()
{
    ControlPanel* panel = d->controlPanel;
    if (!panel)
        return;
    const ProjectFileEntry* file = nullptr;
    if (d->project->IsOpen()) {
        file = d->project->FindFile(panel->CurrentProjectFileId());
        if (!file || file->role != kRoleControlPoints) {
            // Without a choice in the tree, a project's only control-point
            // file is the one meant; with several, none is.
            file = nullptr;
            int count = 0;
            for (const ProjectFileEntry& entry : d->project->Files()) {
                if (entry.role == kRoleControlPoints && ++count == 1)
                    file = &entry;
            }
            if (count != 1)
                file = nullptr;
        }
    }
    if (!file || !d->controlPoints) {
        panel->SetGcpStyle({}, 3, 0, QColor());
        return;
    }
    panel->SetGcpStyle(file->id, file->gcpSize, int(file->gcpShape), d->controlPoints->MarkerColor(*file));
}

void MainWindow::RefreshProjectFilesPanel()
{
    ControlPanel* panel = d->controlPanel;
    if (!panel || !d->project)
        return;
    const ProjectDocument& project = *d->project;
    const bool open = project.IsOpen();
    panel->SetGeometryBundleInfo(open, project.GeometryBundleVisible(), open && project.IsCurrentSinkBundle(),
                                 project.Name());

    std::vector<ControlPanel::ShapeSetRow> sets;
    std::vector<ControlPanel::FenceRow> fences;
    std::unordered_map<std::string, QString> errors;
    static const std::vector<ProjectFileEntry> noFiles;
    if (open) {
        const std::string currentSet = project.CurrentSinkSetId();
        for (const ProjectShapeSet& set : project.ShapeSets()) {
            // The row names the folder of the set's points file.
            const QString points = QString::fromStdString(project.ShapeSetPaths(set.id).points);
            sets.push_back({set.id, set.name, QFileInfo(points).absolutePath(), project.IsShapeSetVisible(set.id),
                            set.id == currentSet});
        }
        for (const ProjectFence& fence : project.Fences())
            fences.push_back({fence.id, fence.name, fence.enabled, fence.boxVisible});
        const QHash<QString, QString>& loadErrors = d->files->LoadErrors();
        for (auto it = loadErrors.cbegin(); it != loadErrors.cend(); ++it)
            errors.emplace(it.key().toStdString(), it.value());
    }
    panel->RefreshProjectTree(open ? project.Files() : noFiles, errors,
                              open ? project.CurrentSinkExternalFileId() : std::string(), sets);
    // The rebuild gave every row its own widget; running conversions get
    // their bars back at their last percentage, the running one its phase.
    const QHash<QString, int>& progress = d->files->FileProgress();
    for (auto it = progress.cbegin(); it != progress.cend(); ++it)
        panel->SetFileProgress(it.key().toStdString(), it.value());
    const ConversionQueue& conversions = d->files->Conversions();
    if (const QString phase = conversions.CurrentPhase(); !phase.isEmpty())
        panel->SetFileToolTip(conversions.Current()->fileId, phase);
    panel->PopulateFences(fences, d->tools.selectedFenceId);
    if (d->arming)
        d->arming->UpdateAllowedDrawKinds();
}

// The class counts of the loaded octrees; classes without points are hidden
// by the panel and the viewport follows its mask.
void MainWindow::RefreshClassificationCounts()
{
    ControlPanel* panel = d->controlPanel;
    if (!panel)
        return;
    std::uint64_t counts[256] = {};
    bool any = false;
    bool all = true;
    for (const auto& cloud : d->loadedClouds) {
        if (!cloud->metadata)
            continue;
        any = true;
        all = all && cloud->metadata->hasClassCounts;
        for (int code = 0; code < 256; ++code)
            counts[code] += cloud->metadata->classCounts[size_t(code)];
    }
    panel->SetClassificationCounts(counts, any && all);
    if (d->viewer)
        d->viewer->GlWidget()->SetClassificationVisibility(panel->GetClassificationMask());
}

void MainWindow::WireProjectFilesPanel()
{
    ControlPanel* panel = d->controlPanel;
    if (!panel)
        return;
    d->panelPrompts = std::make_unique<WindowPanelPrompts>(*d->prompts);
    panel->SetPrompts(d->panelPrompts.get());
    ProjectDocument* project = d->project;
    PointCloudGLWidget* gl = d->viewer ? d->viewer->GlWidget() : nullptr;

    connect(d->projectCommands, &ProjectCommands::ProjectChanged, this, [this, panel, project, gl] {
        const bool open = project->IsOpen();
        panel->SetProjectSectionVisible(open);
        panel->SetEditingControlsVisible(open);
        if (open) {
            panel->ApplyClassificationMask(project->ClassificationMask());
            panel->ApplyClassificationPalette(project->ClassificationPalette().data());
            if (gl)
                gl->SetClassificationColors(project->ClassificationPalette());
        } else {
            panel->ClearLayers();
            panel->ClearFileCache();
            panel->SetGcpStyle({}, 3, 0, QColor());
            std::bitset<256> all;
            panel->ApplyClassificationMask(all.set());
        }
        RefreshProjectFilesPanel();
        RefreshClassificationCounts();
    });
    // A new row exists before its conversion reports; progress steps touch
    // only their row, every other change rebuilds the tree.
    connect(project, &ProjectDocument::FileAdded, this, &MainWindow::RefreshProjectFilesPanel);
    connect(project, &ProjectDocument::FileRemoved, this, &MainWindow::RefreshProjectFilesPanel);
    connect(project, &ProjectDocument::CurrentSinkChanged, this, &MainWindow::RefreshProjectFilesPanel);
    // The control points' layer combos list the catalog; queued like the
    // layer rows, after the change that announced it.
    connect(project, &ProjectDocument::LayerCatalogChanged, this, &MainWindow::RefreshProjectFilesPanel,
            Qt::QueuedConnection);
    connect(d->files, &FileLoading::FileStateChanged, this, [this, panel](const std::string& id) {
        const QHash<QString, int>& progress = d->files->FileProgress();
        if (const auto it = progress.constFind(QString::fromStdString(id)); it != progress.cend())
            panel->SetFileProgress(id, it.value());
        else
            RefreshProjectFilesPanel();
    });
    connect(d->files, &FileLoading::CloudOpened, this, &MainWindow::RefreshClassificationCounts);
    // The opened cloud has its height range now: a selected row in
    // Elevation mode binds the range slider to it.
    connect(d->files, &FileLoading::CloudOpened, panel, &ControlPanel::SyncElevationBinding);
    connect(&d->files->Conversions(), &ConversionQueue::JobPhase, panel,
            [panel](const std::string& id, const QString& phase) { panel->SetFileToolTip(id, phase); });

    // The rows' own commands (show, remove, make current, errors) are the
    // project file commands'; the tree and counts follow what they change.
    connect(project, &ProjectDocument::FileRemoved, this, [this] {
        RefreshClassificationCounts();
        UpdateProjectActions();
    });
    connect(panel, &ControlPanel::FileColorModeChanged, this, [project, gl](const std::string& id, int mode) {
        if (project->IsOpen())
            project->SetFileColorMode(id, mode);
        if (gl)
            gl->SetCloudColorMode(id, mode);
    });

    connect(panel, &ControlPanel::ElevationBindingRequested, this, [this, panel, gl](const std::string& id) {
        const LoadedCloud* cloud = FindLoadedOctree(d->loadedClouds, id);
        double lower = 0.0;
        double upper = 0.0;
        if (cloud && cloud->metadata && gl && gl->GetCloudElevationRange(id, lower, upper) &&
            cloud->bounds[2] < cloud->bounds[5])
            panel->SetSelectedElevationRange(id, cloud->bounds[2], cloud->bounds[5], lower, upper);
        else
            panel->ClearRangeSlider();
    });
    connect(panel, &ControlPanel::ElevationRangeChanged, this,
            [project, gl](const std::string& id, double minZ, double maxZ) {
                if (gl)
                    gl->SetCloudElevationRange(id, minZ, maxZ);
                if (project->IsOpen())
                    project->SetFileElevationRange(id, minZ, maxZ);
            });

    connect(panel, &ControlPanel::FenceVisibilityToggled, project, &ProjectDocument::SetFenceEnabled);
    connect(panel, &ControlPanel::FenceBoxVisibilityToggled, project, &ProjectDocument::SetFenceBoxVisible);
    connect(panel, &ControlPanel::FenceRenamed, this, [this, project](const std::string& id, const QString& name) {
        project->SetFenceName(id, name);
        RefreshProjectFilesPanel();
        RecordingEvents().FenceRenamed(QString::fromStdString(id), name);
    });
    connect(panel, &ControlPanel::FenceDeleted, this, [this, project](const std::string& id) {
        if (id.empty() || !project->FindFence(id))
            return;
        project->RemoveFence(id);
        if (d->tools.selectedFenceId == id)
            d->tools.selectedFenceId.clear();
        RefreshProjectFilesPanel();
        SyncFencesToViewport();
    });
    // The selected fence is shown bold. Queued: the rebuild replaces the row
    // whose click or menu asked for it.
    for (const auto signal : {&ControlPanel::FenceSelected, &ControlPanel::FenceEditRequested,
                              &ControlPanel::FenceRotateRequested})
        connect(panel, signal, this, &MainWindow::RefreshProjectFilesPanel, Qt::QueuedConnection);

    // The editing section shows the glyph of the control-point file chosen
    // in the tree, or of the project's only one, in its layer's colour. A
    // file added or removed counts once the change that announced it is over.
    connect(panel, &ControlPanel::CurrentProjectFileChanged, this, &MainWindow::UpdateGcpControls);
    for (const auto signal : {&ProjectDocument::FileAdded, &ProjectDocument::FileRemoved})
        connect(project, signal, this, [this] { QTimer::singleShot(0, this, &MainWindow::UpdateGcpControls); });

    connect(panel, &ControlPanel::ClassificationVisibilityChanged, this,
            [panel, project, gl](std::uint8_t code, bool visible) {
                if (project->IsOpen())
                    project->SetClassVisible(code, visible);
                if (gl)
                    gl->SetClassificationVisibility(panel->GetClassificationMask());
            });
    connect(panel, &ControlPanel::ClassificationColorChanged, this,
            [project, gl](std::uint8_t first, std::uint8_t last, const QColor& color) {
                // A range the wrong way round names no class.
                if (first > last)
                    return;
                ClassificationPalette palette = project->ClassificationPalette();
                std::fill(palette.begin() + first, palette.begin() + last + 1, color);
                if (project->IsOpen())
                    project->SetClassificationPalette(palette);
                if (gl)
                    gl->SetClassificationColors(palette);
            });

    connect(panel, &ControlPanel::LayerVisibilityChanged, this, [project](int code, bool visible) {
        if (project->IsOpen())
            project->SetLayerVisible(code, visible);
    });
    connect(panel, &ControlPanel::LayerColorChanged, project, &ProjectDocument::SetLayerColor);
    connect(panel, &ControlPanel::CurrentLayerChanged, this, [this, project](int code) {
        if (!project->IsOpen())
            return;
        project->SetCurrentLayerCode(code);
        const QSignalBlocker blocker(d->layerCombo);
        d->layerCombo->setCurrentIndex(d->layerCombo->findData(code));
    });
}

} // namespace korvane
