// The control panel's display settings: the viewer shows each change at
// once, and the open project stores the ones that belong to it. Without a
// project nothing is stored, so the next project starts from its own values.
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "editing/EditedAttribsInspector.h"
#include "mainwindow/project/ProjectCommands.h"
#include "panels/ControlPanel.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

namespace korvane {

void MainWindow::WireSettingRelays()
{
    ControlPanel* panel = d->controlPanel;
    if (!panel)
        return;
    ProjectDocument* project = d->project;

    // The point budget goes through the window's own handler, not straight to the viewer, so it
    // stays connected even when there is no viewer.
    connect(panel, &ControlPanel::PointBudgetChanged, this, &MainWindow::OnPointBudgetChanged);
    // These settings only change the display; the viewer applies them and nothing here writes them
    // to the project.
    if (ViewerWidget* viewer = d->viewer) {
        connect(panel, &ControlPanel::LodDetailThresholdChanged, viewer, &ViewerWidget::SetLodDetailThreshold);
        connect(panel, &ControlPanel::FreezeToggled, viewer, &ViewerWidget::SetFrozen);
        connect(panel, &ControlPanel::PointSizeFloatChanged, viewer, &ViewerWidget::SetPointSizeFloat);
        connect(panel, &ControlPanel::FieldOfViewChanged, viewer, &ViewerWidget::SetFieldOfView);
        connect(panel, &ControlPanel::LodRefreshIntervalChanged, viewer, &ViewerWidget::SetLodRefreshInterval);
        connect(panel, &ControlPanel::OpacityChanged, viewer, &ViewerWidget::SetOpacity);
        connect(panel, &ControlPanel::PointSizingChanged, viewer, &ViewerWidget::SetPointSizingMode);
        connect(panel, &ControlPanel::QualityChanged, viewer, &ViewerWidget::SetQualityMode);
        connect(panel, &ControlPanel::EdlToggled, viewer, &ViewerWidget::SetEdlEnabled);
        connect(panel, &ControlPanel::EdlRadiusChanged, viewer, &ViewerWidget::SetEdlRadius);
        connect(panel, &ControlPanel::StereoEyeAngleChanged, viewer, &ViewerWidget::SetStereoEyeAngle);
        connect(panel, &ControlPanel::EdlStrengthChanged, viewer, &ViewerWidget::SetEdlStrength);
        connect(panel, &ControlPanel::BackgroundChanged, viewer, &ViewerWidget::SetBackgroundMode);
        connect(panel, &ControlPanel::BenchmarkModeChanged, viewer, &ViewerWidget::SetBenchmarkMode);
        connect(panel, &ControlPanel::VSyncEnabledChanged, viewer, &ViewerWidget::SetVSyncEnabled);
    }
    // This is a second connection to the stereo angle signal: the viewer one above shows the
    // angle, and this one stores it while a project is open. Qt runs the two in the order they
    // were connected.
    connect(panel, &ControlPanel::StereoEyeAngleChanged, this, [project](float degrees) {
        if (project->IsOpen())
            project->SetStereoEyeAngle(degrees);
    });

    // Looked up once while wiring and captured by value, so the handlers below use the GL widget
    // that existed at this point, or skip the viewport if it was null.
    PointCloudGLWidget* viewport = d->viewer ? d->viewer->GlWidget() : nullptr;
    connect(panel, &ControlPanel::EditedLineWidthChanged, this, [project, viewport](float pixels) {
        if (viewport)
            viewport->SetLineWidth(pixels);
        if (project->IsOpen())
            project->SetLineWidth(pixels);
    });
    connect(panel, &ControlPanel::EditedPointRadiusChanged, this, [project, viewport](float pixels) {
        if (viewport)
            viewport->SetPointRadius(pixels);
        if (project->IsOpen())
            project->SetPointRadius(pixels);
    });
    connect(panel, &ControlPanel::EditedVertexRadiusChanged, this, [project, viewport](float pixels) {
        if (viewport)
            viewport->SetVertexRadius(pixels);
        if (project->IsOpen())
            project->SetVertexRadius(pixels);
    });
    // The panel sends opacity as a percentage and the viewport takes a fraction, so 40 becomes
    // 0.4f. The project keeps the integer percent.
    connect(panel, &ControlPanel::PolygonFillChanged, this, [project, viewport](bool enabled, int opacityPercent) {
        if (viewport)
            viewport->SetPolygonFill(enabled, static_cast<float>(opacityPercent) / 100.0f);
        if (project->IsOpen())
            project->SetFillPolygons(enabled, opacityPercent);
    });
    // The drag of a width or fill slider is stored once, when it is let go.
    connect(panel, &ControlPanel::EditedDrawSettingsCommitted, this, [this, project] {
        // No save happens without an open project, or when nothing has made the document dirty
        // since it was last saved.
        if (!project->IsOpen() || !project->IsDirty())
            return;
        // The camera is captured first, so the immediate save also records the current view along
        // with the draw settings.
        CaptureCameraIntoProject();
        // On failure SaveNow fills the error text, which is shown after the generic message with a
        // space between them.
        if (QString error; !project->SaveNow(&error))
            ShowToastError(tr("Failed to save project.") + QLatin1Char(' ') + error);
    });
    connect(panel, &ControlPanel::EditAttributesEnabledChanged, this, [this, project](bool enabled) {
        if (project->IsOpen())
            project->SetEditAttributes(enabled);
        // Turning attribute editing off clears and hides the inspector even when no project is
        // open, so no attributes from earlier stay on screen.
        if (!enabled && d->attribsInspector) {
            d->attribsInspector->Clear();
            d->attribsInspector->hide();
        }
    });

    // The viewport's fence outlines follow the fence rows; these run after
    // the rows' own handlers have remembered the selection.
    connect(panel, &ControlPanel::FenceSelected, this, &MainWindow::SyncFencesToViewport);
    // Every fence action re-runs the same full sync instead of updating one outline.
    connect(panel, &ControlPanel::FenceEditRequested, this, &MainWindow::SyncFencesToViewport);
    connect(panel, &ControlPanel::FenceRotateRequested, this, &MainWindow::SyncFencesToViewport);
    connect(panel, &ControlPanel::FenceVisibilityToggled, this, &MainWindow::SyncFencesToViewport);
    connect(panel, &ControlPanel::FenceBoxVisibilityToggled, this, &MainWindow::SyncFencesToViewport);
    // Opening or closing a project also redraws the fence outlines against the document that is
    // now current.
    connect(d->projectCommands, &ProjectCommands::ProjectChanged, this, &MainWindow::SyncFencesToViewport);
}

} // namespace korvane
