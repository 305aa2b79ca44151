/*
 * Carries snap and drawing settings between the control panel, the stored user settings, the open
 * project and the GL viewport. The wiring method connects panel signals so that each change
 * reaches the viewport at once and is written to the project only while one is open. The
 * conforming-insert choice is also kept in user settings. When a project change leaves a project
 * open, the sync method pushes that project's stored values back into the panel and the viewport.
 * Nothing is wired without a panel, while the viewport is optional.
 */
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "core/StoredSettings.h"
#include "core/logging/LogStream.h"
#include "mainwindow/editing/ToolArming.h"
#include "mainwindow/project/ProjectCommands.h"
#include "panels/ControlPanel.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

namespace korvane {

// The snap and drawing settings between the panel, the user settings, the
// open project and the viewport. The mode and radius are stored by the
// panel's own wiring (PanelWiring.cpp); these handlers come after it.
void MainWindow::WireSnapSettings()
{
    ControlPanel* panel = d->controlPanel;
    if (!panel)
        return;
    PointCloudGLWidget* viewport = d->viewer ? d->viewer->GlWidget() : nullptr;
    if (viewport) {
        // Panel modes 3 and above reach the viewport as mode 1, and lower modes pass through
        // unchanged. For example, mode 4 becomes 1 and mode 2 stays 2.
        connect(panel, &ControlPanel::SnapModeChanged, viewport,
                [viewport](int mode) { viewport->SetSnapMode(mode >= 3 ? 1 : mode); });
        connect(panel, &ControlPanel::SnapRadiusPxChanged, viewport, &PointCloudGLWidget::SetSnapRadiusPx);
    }
    connect(panel, &ControlPanel::snapBlockedInStereo, this, &MainWindow::ShowStereoSnapHint);
    connect(panel, &ControlPanel::ConformingSnapInsertChanged, this, [this](bool on) {
        // Written to user settings whether or not a project is open, so the panel's startup value
        // below follows the user's last choice.
        d->settings.setValue(QStringLiteral("snap/conformingInsert"), on);
        if (d->project->IsOpen())
            d->project->SetConformingSnapInsert(on);
    });
    // The project keeps the mask as one byte, so the cast keeps only the low 8 bits of the panel's
    // int.
    connect(panel, &ControlPanel::SnapElementsChanged, this, [this](int mask) {
        if (d->viewer)
            d->viewer->GlWidget()->SetSnapElementsMask(mask);
        if (d->project->IsOpen())
            d->project->SetSnapElementsMask(static_cast<std::uint8_t>(mask));
    });
    // Defaults to true when the key has never been stored.
    panel->SetConformingSnapInsert(StoredBool(d->settings, QStringLiteral("snap/conformingInsert"), true));
    // Only a project that is open gets synced; after a close, the panel and viewport keep the
    // values they already have.
    connect(d->projectCommands, &ProjectCommands::ProjectChanged, this, [this] {
        if (d->project->IsOpen())
            SyncEditingSettings();
    });
}

// A project was created or opened: its editing settings reach the panel and
// the viewport.
void MainWindow::SyncEditingSettings()
{
    ControlPanel* panel = d->controlPanel;
    const ProjectDocument& project = *d->project;
    PointCloudGLWidget* viewport = d->viewer ? d->viewer->GlWidget() : nullptr;
    if (panel) {
        panel->SetEditedLineWidth(project.LineWidth());
        panel->SetEditedVertexRadius(project.VertexRadius());
        panel->SetEditedPointRadius(project.PointRadius());
        panel->SetPolygonFill(project.FillPolygons(), project.FillOpacity());
        UpdateGcpControls();
        panel->SetEditAttributesEnabled(project.EditAttributes());
        panel->ApplySnapElements(project.SnapElementsMask());
    }
    if (viewport) {
        viewport->ResetStuckStereoSnap();
        viewport->SetSnapElementsMask(project.SnapElementsMask());
    }
    logging::LogDebug().noquote() << "[snapdiag] project load applied snapMask=0x"
                                  << QString::number(project.SnapElementsMask(), 16);
    if (panel) {
        panel->ApplySnapMode(project.SnapMode());
        panel->ApplySnapRadiusPx(project.SnapRadiusPx());
        panel->SetConformingSnapInsert(project.ConformingSnapInsert());
    }
    if (viewport) {
        viewport->SetLineWidth(project.LineWidth());
        viewport->SetVertexRadius(project.VertexRadius());
        viewport->SetPointRadius(project.PointRadius());
        // The project stores fill opacity as a percent, and the viewport wants a fraction: 75
        // becomes 0.75f.
        viewport->SetPolygonFill(project.FillPolygons(), static_cast<float>(project.FillOpacity()) / 100.0f);
        viewport->SetSnapElementsMask(project.SnapElementsMask());
    }
    // Done last, once every setting above is in place.
    d->arming->SyncArmedToolLabel();
}

} // namespace korvane
