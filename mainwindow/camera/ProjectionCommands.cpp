#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "core/ActionIds.h"
#include "mainwindow/camera/CameraCommands.h"
#include "mainwindow/camera/CameraFraming.h"
#include "panels/ControlPanel.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QAction>
#include <QComboBox>

#include <array>

namespace korvane {

namespace {

// The arrow-key and view actions; the projection switches them together.
constexpr std::array<const char*, 5> kViewActions = {ids::ArrowKeyPan, ids::ArrowKeySteer, ids::NavSide,
                                                     ids::NavFront, ids::NavTop};

// Camera presets of the view actions: looking along X, Y and Z.
constexpr int kSideView = 5;
constexpr int kFrontView = 4;
constexpr int kTopView = 3;

} // namespace

void MainWindow::BindNavigationToolBar()
{
    ActionHub& hub = d->actions;
    const auto bindView = [this, &hub](const char* id, int view) {
        for (QAction* action : hub.Actions(id)) {
            connect(action, &QAction::triggered, this, [this, view] { d->camera->PositionAlongAxis(view); });
            hub.MarkBound(action);
        }
    };
    bindView(ids::NavSide, kSideView);
    bindView(ids::NavFront, kFrontView);
    bindView(ids::NavTop, kTopView);
    // The arrow-key modes: pan strafes with Left/Right, steer turns about
    // the focal point; Up/Down drive in both.
    const auto bindArrowMode = [this, &hub](const char* id, int mode) {
        for (QAction* action : hub.Actions(id)) {
            connect(action, &QAction::triggered, this, [this, mode] {
                if (d->viewer)
                    d->viewer->GlWidget()->SetArrowKeyMode(mode);
            });
            hub.MarkBound(action);
        }
    };
    bindArrowMode(ids::ArrowKeyPan, 0);
    bindArrowMode(ids::ArrowKeySteer, 1);
    hub.Connect(ids::ProjectionPerspective, this, &MainWindow::SetPerspectiveProjection);
    hub.Connect(ids::ProjectionOrtho, this, &MainWindow::SetOrthographicProjection);
}

void MainWindow::SetPerspectiveProjection()
{
    if (d->viewer)
        d->viewer->SetProjectionOrthographic(false);
    ApplyProjectionControls(false);
    // Back in 3D the navigation starts from the ordinary mode again.
    if (d->controlPanel)
        d->controlPanel->SetNavigationMode(2);
}

void MainWindow::SetOrthographicProjection()
{
    if (d->viewer)
        d->viewer->SetProjectionOrthographic(true);
    d->camera->PositionAlongAxis(kTopView);
    ApplyProjectionControls(true);
}

void MainWindow::ApplyProjectionControls(bool orthographic)
{
    // A parallel projection has no view angle: its slider would do nothing.
    if (d->controlPanel)
        d->controlPanel->SetOrthographicProjection(orthographic);
    for (const char* id : kViewActions) {
        for (QAction* action : d->actions.Actions(id))
            action->setEnabled(!orthographic && !d->actions.Waits(action));
    }
    // Stereo needs a perspective: leave it first, then lock the choice.
    if (orthographic && d->controlPanel)
        d->controlPanel->SetStereoMode(0);
    if (d->stereoModeCombo)
        d->stereoModeCombo->setEnabled(!orthographic);
    if (d->controlPanel)
        d->controlPanel->SetStereoModeEnabled(!orthographic);
}

void MainWindow::RestoreProjectView()
{
    if (!d->viewer || !d->project->IsOpen())
        return;
    const ProjectCamera stored = d->project->Camera();
    PointCloudGLWidget* gl = d->viewer->GlWidget();
    Camera& camera = gl->GetCamera();
    ApplyProjectCamera(camera, stored);
    camera.SetOrthographic(stored.orthographic);
    // Checking the action alone: its trigger would turn the view to the top.
    const char* projection = stored.orthographic ? ids::ProjectionOrtho : ids::ProjectionPerspective;
    for (QAction* action : d->actions.Actions(projection)) {
        if (!action->isChecked())
            action->setChecked(true);
    }
    ApplyProjectionControls(stored.orthographic);
    d->viewer->SetReferenceOrigin(stored.focalPoint.x, stored.focalPoint.y, stored.focalPoint.z);
    const float eyeAngle = d->project->StereoEyeAngle();
    d->viewer->SetStereoEyeAngle(eyeAngle);
    if (d->controlPanel)
        d->controlPanel->SetStereoEyeAngle(eyeAngle);
    gl->NotifyCameraChanged();
}

} // namespace korvane
