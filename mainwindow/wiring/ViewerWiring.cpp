#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "core/ActionIds.h"
#include "core/StoredSettings.h"
#include "mainwindow/editing/ToolArming.h"
#include "mainwindow/files/FileLoading.h"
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
    WireStereoControls(viewport);

    connect(viewer, &ViewerWidget::PointPicked, this,
            [this](float x, float y, float z) { OnPointPicked(x, y, z); });
    connect(viewer, &ViewerWidget::MouseWorldCoordinates, this, &MainWindow::OnMouseWorldCoordinates);
    connect(viewer, &ViewerWidget::MouseWorldCoordinatesCleared, this,
            &MainWindow::OnMouseWorldCoordinatesCleared);
    connect(viewer, &ViewerWidget::LodStatisticsGLUpdated, this, &MainWindow::OnLodStatisticsGLUpdated);
    connect(viewer, &ViewerWidget::FocalPointAxisVisibilityChanged, this,
            &MainWindow::OnFocalPointAxisVisibilityChanged);

    connect(viewport, &PointCloudGLWidget::KeyPressedDebug, this, &MainWindow::OnKeyPressedDebug);
    // A vertex picked on screen was picked in the old view: a camera move
    // drops it, the record as it was.
    connect(viewport, &PointCloudGLWidget::CameraChanged, this, &MainWindow::ClearPendingEdit);
    connect(viewport, &PointCloudGLWidget::ViewportEntered, this, [this] {
        if (d->arming)
            d->arming->SyncViewportCursor();
    });
    // A cloud's first node decides its colour mode when the project holds none.
    connect(viewport, &PointCloudGLWidget::CloudFirstUpload, this,
            [this](const std::string& id, bool hasClassification) {
                d->files->ApplyFirstUploadColorMode(id, hasClassification);
            });

    // The panel offers only what the driver can do; a probe or a failure
    // that came before this wiring is handed over at once.
    if (ControlPanel* panel = d->controlPanel) {
        connect(viewport, &PointCloudGLWidget::CircleSplatSupportProbed, panel, &ControlPanel::SetCirclesAvailable);
        panel->SetCirclesAvailable(viewport->CircleSplatsSupported());
        connect(viewport, &PointCloudGLWidget::EdlUnavailable, panel, &ControlPanel::SetEdlUnavailable,
                Qt::QueuedConnection);
        if (viewport->IsEdlDisabled())
            panel->SetEdlUnavailable();
    }
    if (!StoredBool(d->settings, QStringLiteral("view/focalPointAxisVisible"), true))
        viewport->SetFocalPointAxisVisible(false);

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
    if (d->controlPanel)
        d->controlPanel->SetStereoSnapActive(stereo);
    // The snap indicator tells the stereo keys apart from held elements.
    if (d->arming)
        d->arming->SyncArmedToolLabel();
}

// The status bar's Z Control box and the viewport's Z key are one switch;
// in stereo the snap elements show the keys held, in the menu and the panel.
void MainWindow::WireStereoControls(PointCloudGLWidget* viewport)
{
    if (QCheckBox* box = d->zControlBox) {
        connect(viewport, &PointCloudGLWidget::StereoZControlChanged, this, [box](bool enabled) {
            if (box->isChecked() == enabled)
                return;
            const QSignalBlocker blocker(box);
            box->setChecked(enabled);
        });
        connect(box, &QCheckBox::toggled, viewport, &PointCloudGLWidget::SetStereoZControl);
        const QSignalBlocker blocker(box);
        box->setEnabled(viewport->GetStereoMode() != 0);
        box->setChecked(viewport->IsStereoZControl());
    }
    connect(viewport, &PointCloudGLWidget::StereoSnapMomentaryChanged, this, [this](int activeBits) {
        if (!d->stereoModeOn)
            return;
        for (const char* id : ids::SnapElementIds) {
            for (QAction* action : d->actions.Actions(id)) {
                const QSignalBlocker blocker(action);
                action->setChecked(activeBits & ControlPanel::SnapElementBit(id));
            }
        }
        if (d->controlPanel)
            d->controlPanel->SetSnapElementsInStereo(activeBits);
    });
}

} // namespace korvane
