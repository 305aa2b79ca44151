/*
 * Creates the per-kind file helpers (drawings, orthophotos, splats, control points, file details)
 * on top of the shared project, the loaded-cloud list and FileLoading, and connects them to each
 * other, the viewer and the control panel. The helpers share small lambdas for framing the camera,
 * toasts and the Edge Detection check. FileLoading offers each file to the drawing and orthophoto
 * loaders before its octree path. An opened octree then pulls in its splats and control-point
 * markers, and FileDetails gets its save, busy and copy hooks from the window.
 */
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "core/Camera.h"
#include "mainwindow/editing/EditingSession.h"
#include "mainwindow/files/CadEntries.h"
#include "mainwindow/files/ControlPoints.h"
#include "mainwindow/files/ConversionQueue.h"
#include "mainwindow/files/FileDetails.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/files/OrthoEntries.h"
#include "mainwindow/files/SplatEntries.h"
#include "mainwindow/project/ProjectCommands.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "mainwindow/wiring/EdgeDetectionWiring.h"
#include "panels/ControlPanel.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

namespace korvane {

void MainWindow::SetupFileKinds()
{
    const auto frame = [this](const BoundingBox& box) { FrameCameraOnBoundingBox(box); };
    const auto toastError = [this](const QString& text) { ShowToastError(text); };
    const auto toastInfo = [this](const QString& text) { ShowToastInfo(text); };
    // False when there is no Edge Detection flow at all.
    const auto edgeDetectionBusy = [this] { return d->edgeDetectionFlow && d->edgeDetectionFlow->Busy(); };

    d->files->SetFrameCamera(frame);
    d->cadEntries = new CadEntries(*d->project, d->loadedClouds, *d->files, frame, this);
    d->cadEntries->SetViewer(d->viewer);
    d->cadEntries->SetDialogParent(this);
    d->orthoEntries = new OrthoEntries(*d->project, d->loadedClouds, *d->files, {frame, toastError}, this);
    d->orthoEntries->SetViewer(d->viewer);
    d->splatEntries = new SplatEntries(*d->project, d->loadedClouds, *d->files, *d->prompts,
                                       {toastInfo, toastError, edgeDetectionBusy}, this);
    d->splatEntries->SetViewer(d->viewer);
    // ControlPoints asks the splat entries whether an import is refused. It is therefore built
    // after splatEntries, which the lambda reads when called.
    d->controlPoints = new ControlPoints(
        *d->project, *d->files,
        {toastInfo, toastError, edgeDetectionBusy,
         [this](const std::string& id) { return d->splatEntries->ImportRefusal(id); }},
        this);
    d->controlPoints->SetViewer(d->viewer);

    d->files->AddKindLoader([this](const std::string& id, const QString& path, const QString& suffix) {
        // The || short-circuits, so the orthophoto loader is tried only when the drawing loader
        // declines. If both decline, FileLoading sends the file on to the octree path.
        return d->cadEntries->Load(id, path, suffix) || d->orthoEntries->Load(id, path, suffix);
    });
    // An opened octree brings its splats and its control-point markers.
    connect(d->files, &FileLoading::CloudOpened, this, [this](const std::string& id) {
        const LoadedCloud* cloud = FindLoadedOctree(d->loadedClouds, id);
        // Nothing happens unless an octree for the id is loaded and the file is still in the
        // project. The cloud is looked up here because CloudOpened is emitted after it joins the
        // list.
        if (!cloud || !d->project->FindFile(id))
            return;
        d->splatEntries->LoadSplats(id, QString::fromStdString(cloud->path),
                                    QString::fromStdString(cloud->octreeFolder));
        d->controlPoints->RefreshGcpMarkers(id);
    });
    d->fileDetails = new FileDetails(
        *d->project, *d->files, *d->prompts, this,
        {[this] { d->projectCommands->Save(); }, edgeDetectionBusy,
         [this](const std::string& id) {
             // A file counts as preparing while the conversion queue holds it or while the drawing
             // helper is converting it. FileDetails then refuses to move it.
             return d->files->Conversions().Contains(id) || d->cadEntries->IsConverting(id);
         },
         [this](std::shared_ptr<std::atomic<bool>> cancel) { BeginFileCopy(std::move(cancel)); },
         [this] { EndFileCopy(); }});
    // Any change of a file's load state refreshes the open details dialogs.
    connect(d->files, &FileLoading::FileStateChanged, d->fileDetails, &FileDetails::RefreshFileDetailsDialogs);

    // The logo's fixed view means nothing in a project: a project without a
    // stored camera starts from the ordinary one.
    connect(d->projectCommands, &ProjectCommands::WelcomeSceneRemoved, this, [this] {
        if (!d->viewer)
            return;
        PointCloudGLWidget* gl = d->viewer->GlWidget();
        // A default-constructed Camera supplies the ordinary position, focal point and up vector,
        // which are copied onto the viewport's camera.
        const Camera initial;
        Camera& camera = gl->GetCamera();
        camera.SetPosition(initial.Position().x, initial.Position().y, initial.Position().z);
        camera.SetFocalPoint(initial.FocalPoint().x, initial.FocalPoint().y, initial.FocalPoint().z);
        camera.SetViewUp(initial.ViewUp().x, initial.ViewUp().y, initial.ViewUp().z);
        gl->update();
    });
    // Closing a project closes the details.
    connect(d->projectCommands, &ProjectCommands::ProjectChanged, d->fileDetails,
            &FileDetails::RefreshFileDetailsDialogs);
    // The panel is optional; without it none of these panel connections are made.
    if (d->controlPanel) {
        ControlPanel* panel = d->controlPanel;
        connect(panel, &ControlPanel::OrthoZeroZRequested, d->orthoEntries, &OrthoEntries::OnZeroZ);
        connect(panel, &ControlPanel::OrthoAdjustZRequested, d->orthoEntries, &OrthoEntries::OnAdjustZ);
        connect(panel, &ControlPanel::SplatScaleRequested, d->splatEntries, &SplatEntries::OnSplatScaleRequested);
        connect(panel, &ControlPanel::SplatMoveRequested, d->splatEntries, &SplatEntries::OnSplatMoveRequested);
        // A cloud's "Splats" colour mode and splat menu entries exist while
        // its splats are loaded. Its row was built before they came, when
        // "Splats" could not be shown yet: a file kept in that mode is drawn
        // as splats from now on, and its row says so.
        connect(d->splatEntries, &SplatEntries::SplatsLoaded, panel, [this, panel](const std::string& id) {
            // The row learns about the splats first. Showing the stored colour mode afterwards
            // lets a file kept in Splats mode display it now that it exists.
            panel->SetFileHasSplats(id, true);
            if (const ProjectFileEntry* file = d->project->FindFile(id))
                panel->ShowFileColorMode(id, file->colorMode);
        });
        connect(d->files, &FileLoading::EntryUnloading, panel,
                [panel](const std::string& id) { panel->SetFileHasSplats(id, false); });
        // Clearing the whole project also empties the panel's per-file cache.
        connect(d->files, &FileLoading::AllUnloading, panel, &ControlPanel::ClearFileCache);
        connect(panel, &ControlPanel::GcpSwitchXyRequested, d->controlPoints, &ControlPoints::SwitchGcpXy);
        connect(panel, &ControlPanel::ProjectFileDetailsRequested, d->fileDetails, &FileDetails::OnShowFileDetails);
    }
    // Height changes are undo steps beside the record edits.
    connect(d->orthoEntries, &OrthoEntries::OrthoZEdited, this, [this](const OrthoZEdit& edit) {
        // Height edits are recorded only while an editing session exists.
        if (d->editing)
            d->editing->History().PushOrthoZEdit(edit);
    });
}

} // namespace korvane
