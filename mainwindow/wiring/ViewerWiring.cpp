#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "core/ActionIds.h"
#include "core/StoredSettings.h"
#include "panels/ControlPanel.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QAction>
#include <QCheckBox>
#include <QSignalBlocker>

namespace korvane {

// What the viewer and its GL window report, and the view settings read once.
// Rows whose receivers belong to feature editing, edge detection and the
// height profile are connected by those parts.
void MainWindow::WireViewer()
{
    ViewerWidget* viewer = d->viewer;
    if (!viewer)
        return;
    PointCloudGLWidget* viewport = viewer->GlWidget();

    connect(viewport, &PointCloudGLWidget::StereoModeChanged, this, [this](int mode) {
        SyncTrackballLabel();
        SetStereoSnapState(mode != 0);
    });
    SetStereoSnapState(viewport->GetStereoMode() != 0);

    connect(viewer, &ViewerWidget::PointPicked, this,
            [this](float x, float y, float z) { OnPointPicked(x, y, z); });
    connect(viewer, &ViewerWidget::MouseWorldCoordinates, this, &MainWindow::OnMouseWorldCoordinates);
    connect(viewer, &ViewerWidget::MouseWorldCoordinatesCleared, this,
            &MainWindow::OnMouseWorldCoordinatesCleared);
    connect(viewer, &ViewerWidget::LodStatisticsGLUpdated, this, &MainWindow::OnLodStatisticsGLUpdated);
    connect(viewer, &ViewerWidget::FocalPointAxisVisibilityChanged, this,
            &MainWindow::OnFocalPointAxisVisibilityChanged);

    connect(viewport, &PointCloudGLWidget::KeyPressedDebug, this, &MainWindow::OnKeyPressedDebug);

    if (QAction* boxes = d->actions.Action(ids::OctreeBoxes)) {
        connect(boxes, &QAction::toggled, viewer, &ViewerWidget::SetShowOctreeBoxes);
        d->actions.MarkBound(boxes);
    }
}

void MainWindow::SetStereoSnapState(bool stereo)
{
    d->stereoModeOn = stereo;
    // In stereo the snap elements are momentary keys: no element shows as
    // held; outside it the actions show the panel's elements again.
    const int mask = (!stereo && d->controlPanel) ? d->controlPanel->GetSnapElements() : 0;
    for (const char* id : ids::SnapElementIds) {
        for (QAction* action : d->actions.Actions(id)) {
            const QSignalBlocker blocker(action);
            action->setChecked(mask & ControlPanel::SnapElementBit(id));
        }
    }
    if (d->zControlBox) {
        const QSignalBlocker blocker(d->zControlBox);
        d->zControlBox->setEnabled(stereo);
    }
}

} // namespace korvane
