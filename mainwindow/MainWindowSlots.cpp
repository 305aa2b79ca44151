#include "mainwindow/MainWindow.h"

#include "mainwindow/MainWindowPrivate.h"

#include "dialogs/ControlsDialog.h"
#include "mainwindow/camera/CameraCommands.h"
#include "mainwindow/editing/ToolArming.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QSettings>

namespace korvane {

void MainWindow::OnPointPicked(double x, double y, double z)
{
    emit PointPicked(x, y, z);
}

void MainWindow::ReplayNavigateToCloud(const QString& cloudId)
{
    NavigateToCloud(cloudId.toStdString());
}

void MainWindow::OnFocalPointAxisVisibilityChanged(bool visible)
{
    d->settings.setValue(QStringLiteral("view/focalPointAxisVisible"), visible);
    if (d->controlsDialog)
        d->controlsDialog->SetDisplayFocalPointAxis(visible);
}

void MainWindow::FrameCameraOnBoundingBox(const BoundingBox& box)
{
    d->camera->FrameOnBoundingBox(box);
}

void MainWindow::NavigateToCloud(const std::string& cloudId)
{
    d->camera->NavigateToCloud(cloudId);
}

void MainWindow::FocusCameraOn(double x, double y, double z)
{
    d->camera->FocusOn(x, y, z);
}

void MainWindow::FlashSelection()
{
    if (d->viewer)
        d->viewer->GlWidget()->RestartSelectionBlink();
}

void MainWindow::ClearPendingEdit()
{
    if (d->arming)
        d->arming->RevertPendingMove();
}

void MainWindow::CaptureCameraIntoProject()
{
    d->camera->CaptureIntoProject();
}

void MainWindow::ShowGoToDialog()
{
    d->camera->ShowGoToDialog();
}

} // namespace korvane
