/*
 * Applies and edits a control-point file's marker style in the viewport. ReapplyGcpStyle sends the
 * file's stored size, shape and colour to the GL widget, and rebuilds the labels when a label mode
 * is on. RunGcpShapeSizeDialog opens a modal dialog whose callbacks preview the glyph and the
 * label mode live. On acceptance it writes size, shape and label mode to the document, copies the
 * mode into every open ControlsDialog under the parent, and then reapplies the stored style.
 */
#include "mainwindow/editing/GcpStyleFlow.h"

#include "dialogs/ControlsDialog.h"
#include "dialogs/GcpShapeSizeDialog.h"
#include "dialogs/UserPrompts.h"
#include "mainwindow/editing/GeometryOverlay.h"
#include "mainwindow/files/ControlPoints.h"
#include "panels/ControlPanel.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"

#include <QScopeGuard>

namespace korvane {

namespace {

// Returns the entry only when a project is open and the id names a file with the control-point
// role; otherwise null, so callers skip other vector files and ids no longer in the project.
const ProjectFileEntry* ControlPointFile(const ProjectDocument& document, const std::string& fileId)
{
    const ProjectFileEntry* file = document.IsOpen() ? document.FindFile(fileId) : nullptr;
    return file && file->role == kRoleControlPoints ? file : nullptr;
}

} // namespace

void GcpStyleFlow::ReapplyGcpStyle(const std::string& fileId) const
{
    const ProjectFileEntry* file = ControlPointFile(document, fileId);
    PointCloudGLWidget* gl = viewport ? viewport() : nullptr;
    if (!file || !gl || !controlPoints)
        return;
    gl->SetGcpStyle(fileId, controlPoints->MarkerColor(*file), file->gcpSize, static_cast<int>(file->gcpShape));
    gl->update();
    if (document.GcpLabelMode() != GcpLabelMode::None)
        overlay.Rebuild();
}

void GcpStyleFlow::RunGcpShapeSizeDialog(const std::string& fileId) const
{
    const ProjectFileEntry* file = ControlPointFile(document, fileId);
    if (!file || !controlPoints)
        return;
    const QColor color = controlPoints->MarkerColor(*file);
    // The colour and id are captured by value, and the preview only touches the viewport; nothing
    // reaches the document until OK.
    const auto stylePreview = [this, fileId, color](int size, GcpShape shape) {
        if (PointCloudGLWidget* gl = viewport ? viewport() : nullptr) {
            gl->SetGcpStyle(fileId, color, size, static_cast<int>(shape));
            gl->update();
        }
    };
    const auto labelPreview = [this](GcpLabelMode mode) {
        overlay.SetPreviewLabelMode(mode);
        overlay.Rebuild();
    };
    GcpShapeSizeDialog dialog(QString::fromStdString(file->localName), file->gcpSize, static_cast<int>(file->gcpShape),
                              color, stylePreview, static_cast<int>(document.GcpLabelMode()), labelPreview, parent);
    // The guard rebuilds the labels on every exit from here, Cancel included, and runs after the
    // preview mode below is cleared, so the stored mode is what gets drawn.
    const auto rebuild = qScopeGuard([this] { overlay.Rebuild(); });
    const int result = prompts.Exec(dialog);
    // Cleared before the result is checked, so both OK and Cancel drop the previewed label mode.
    overlay.SetPreviewLabelMode(std::nullopt);
    if (result != QDialog::Accepted)
        return;
    const int size = dialog.Size();
    const auto shape = static_cast<GcpShape>(dialog.Shape());
    document.SetFileGcpStyle(fileId, size, shape);
    const auto labelMode = static_cast<GcpLabelMode>(dialog.LabelMode());
    document.SetGcpLabelMode(labelMode);
    // An open Controls window shows the same choice.
    if (parent) {
        for (ControlsDialog* controls : parent->findChildren<ControlsDialog*>())
            controls->SetGcpLabelMode(labelMode);
    }
    ReapplyGcpStyle(fileId);
    // Reads the stored values back after the setters, so the panel shows what the project now
    // holds.
    if (const ProjectFileEntry* stored = ControlPointFile(document, fileId); stored && panel)
        panel->SetGcpStyle(fileId, stored->gcpSize, static_cast<int>(stored->gcpShape), color);
}

} // namespace korvane
