#include "mainwindow/editing/ToolArming.h"

#include "core/ActionIds.h"
#include "core/logging/LogStream.h"
#include "mainwindow/editing/EditingSession.h"
#include "panels/ControlPanel.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/PolylineDrawingTool.h"

#include <QCoreApplication>
#include <QLabel>

namespace korvane {

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("korvane::ToolArming", text);
}

} // namespace

// One level of pending interaction per press, the first rule that applies.
void ToolArming::EscapePressed()
{
    PointCloudGLWidget* viewport = Viewport();
    PolylineDrawingTool* tool = DrawingTool();

    if (m_State.pendingTransform) {
        PendingTransform& transform = *m_State.pendingTransform;
        const bool turned = transform.kind == TransformKind::Rotate && (transform.angle != 0.0 || transform.dragging);
        const bool scaled = transform.kind == TransformKind::Scale && transform.scale != 1.0;
        if (turned || scaled) {
            // The preview goes back; the transform stays armed about its pivot.
            const VectorFileRef file = m_Session.FindVectorFile(transform.fileId);
            if (file && transform.polylineIndex >= 0
                && static_cast<std::size_t>(transform.polylineIndex) < file.geometry->m_Polylines.size()) {
                file.geometry->m_Polylines[static_cast<std::size_t>(transform.polylineIndex)] = transform.saved;
                m_Session.GeometryChanged(transform.fileId);
            }
            transform.baseCoords = transform.saved.m_Coords;
            transform.angle = 0.0;
            transform.dragging = false;
            transform.scale = 1.0;
        } else if (m_Hooks.cancelTransform) {
            m_Hooks.cancelTransform();
        }
        return;
    }
    if (m_State.deleteArmed) {
        if (m_Panel)
            m_Panel->ApplyCommand(QString::fromLatin1(ids::DeleteTool));
        return;
    }
    if (m_State.moveArmed || m_State.insertArmed) {
        if (m_State.pendingVertex)
            RevertPendingMove();
        else if (m_Panel)
            m_Panel->ApplyCommand(QString::fromLatin1(m_State.moveArmed ? ids::MoveVertex : ids::InsertVertex));
        return;
    }
    if (m_State.profileArmed) {
        if (viewport && viewport->ProfileBandState() == 1)
            viewport->AbortProfileBandDefinition();
        else
            ApplyProfileMode(false);
        return;
    }
    if (viewport && viewport->IsPfpPickMode()) {
        viewport->SetPfpPickMode(false);
        viewport->SetChainStopMarkers({});
        viewport->SetPfpPreview({}, {});
        SyncDrawObjectActions(-1);
        m_State.drawObject = -1;
        SyncArmedToolLabel();
        return;
    }
    if (m_Hooks.edgeDetectionArmed && m_Hooks.edgeDetectionArmed()) {
        // The flow knows its job, result and guide: it takes one level back.
        if (m_Hooks.edgeDetectionEscape)
            m_Hooks.edgeDetectionEscape();
        else if (m_Hooks.setEdgeDetectionArmed)
            m_Hooks.setEdgeDetectionArmed(false);
        return;
    }
    if (m_State.explodeArmed) {
        SetExplodeArmed(false);
        return;
    }
    if (m_State.joinArmed) {
        if (m_State.joinFirstIndex < 0) {
            SetJoinArmed(false);
        } else {
            m_State.joinFirstFileId.clear();
            m_State.joinFirstIndex = -1;
            m_Session.SetGeometrySelection({}, -1);
        }
        return;
    }
    if (m_State.drawFenceArmed) {
        if (tool && tool->VertexCount() > 0)
            tool->Cancel();
        else
            SetDrawFenceArmed(false);
        Repaint();
        return;
    }
    if (m_State.fenceAdjustArmed) {
        SetFenceAdjustArmed(false);
        return;
    }
    if (m_State.fenceRotateArmed) {
        SetFenceRotateArmed(false);
        return;
    }
    if (tool && tool->IsArmed()) {
        if (tool->VertexCount() == 0) {
            tool->Disarm();
            SyncDrawObjectActions(-1);
            m_State.drawObject = -1;
            SyncArmedToolLabel();
        } else {
            tool->Cancel();
        }
        Repaint();
        return;
    }
    if (GetArmedSelectKind()) {
        DisarmSelectTool();
        return;
    }
    m_Session.SetGeometrySelection({}, -1);
    if (viewport)
        viewport->SetEdgeGuidePolyline({});
    ClearPickCycling();
}

void ToolArming::OnDeleteSelectionShortcut()
{
    if (m_Hooks.edgeDetectionRunning && m_Hooks.edgeDetectionRunning()) {
        if (m_Hooks.edgeDetectionBusy)
            m_Hooks.edgeDetectionBusy();
        return;
    }
    if (PolylineDrawingTool* tool = DrawingTool(); tool && tool->IsArmed() && tool->VertexCount() > 0) {
        tool->RemoveLastVertex();
        Repaint();
        return;
    }
    if (m_Panel)
        m_Panel->ApplyCommand(QString::fromLatin1(ids::DeleteSelection));
    else
        OnDeleteModeChanged(0);
}

void ToolArming::DropVertexTool(VertexTool tool)
{
    if (tool != VertexTool::Delete)
        RevertPendingMove();
    switch (tool) {
    case VertexTool::Delete:
        m_State.deleteArmed = false;
        if (m_Panel)
            m_Panel->DisarmDeleteTool();
        break;
    case VertexTool::Move:
        m_State.moveArmed = false;
        if (m_Panel)
            m_Panel->DisarmMoveTool();
        break;
    case VertexTool::Insert:
        m_State.insertArmed = false;
        if (m_Panel)
            m_Panel->DisarmInsertTool();
        break;
    }
    SyncVertexToolActions();
    SyncArmedToolLabel();
    m_State.drawObject = -1;
    RestoreDrawObjectAfterVertexTool(true);
}

void ToolArming::OnDeleteModeChanged(int mode)
{
    if (mode == 1) {
        ApplyDeleteMode(true, false);
    } else if (mode == -1) {
        DropVertexTool(VertexTool::Delete);
    } else if (mode == 0) {
        if (m_State.deleteArmed)
            ApplyDeleteMode(false, false);
        // The selection, not the select tool's last pick: the context menu,
        // the data table and the automation interface select records too.
        const std::string fileId = m_Session.SelectedFileId();
        const int position = m_Session.SelectedPosition();
        if (!fileId.empty() && position >= 0 && m_Session.FindVectorFile(fileId))
            m_Session.Commands().DeleteRecord(fileId, position, Tr(QT_TRANSLATE_NOOP("korvane::ToolArming", "Delete Selection")));
    }
}

void ToolArming::OnMoveModeChanged(int mode)
{
    if (mode == 1)
        ApplyMoveMode(true, false);
    else if (mode == -1)
        DropVertexTool(VertexTool::Move);
}

void ToolArming::OnInsertModeChanged(int mode)
{
    if (mode == 1)
        ApplyInsertMode(true, false);
    else if (mode == -1)
        DropVertexTool(VertexTool::Insert);
}

void ToolArming::OnRightClickIgnoredByDrawingTool()
{
    const QString tool = m_ArmedLabel && !m_ArmedLabel->text().isEmpty() ? m_ArmedLabel->text() : Tr(QT_TRANSLATE_NOOP("korvane::ToolArming", "A drawing tool"));
    const QString text = Tr(QT_TRANSLATE_NOOP("korvane::ToolArming", "%1 is armed — press Esc to put it away, then right-click to open the menu.")).arg(tool);
    logging::LogInfoText(QStringLiteral("Message: %1").arg(text));
    if (PointCloudGLWidget* viewport = Viewport())
        viewport->ShowViewportMessage(text, 3);
}

// A click never vanishes: one that places nothing says why.
void ToolArming::OnDrawingClickRefused(bool heldTooLong)
{
    const QString text =
        heldTooLong
            ? Tr(QT_TRANSLATE_NOOP("korvane::ToolArming",
                                   "No vertex placed: the button was held too long for a click. Click briefly."))
            : Tr(QT_TRANSLATE_NOOP("korvane::ToolArming", "No vertex placed: nothing under the pointer to place it on. "
                                                          "Click on the point cloud, a drawn line or the terrain."));
    logging::LogInfoText(QStringLiteral("Message: %1").arg(text));
    if (PointCloudGLWidget* viewport = Viewport())
        viewport->ShowViewportMessage(text, 3);
}

void ToolArming::OnDisallowedDrawKind(int kind)
{
    const char* name = nullptr;
    switch (kind) {
    case 1: name = QT_TRANSLATE_NOOP("korvane::ToolArming", "Polyline"); break;
    case 2: name = QT_TRANSLATE_NOOP("korvane::ToolArming", "Polygon"); break;
    case 4: name = QT_TRANSLATE_NOOP("korvane::ToolArming", "Rectangle"); break;
    case 8: name = QT_TRANSLATE_NOOP("korvane::ToolArming", "Point"); break;
    default: return;
    }
    const QString text =
        Tr(QT_TRANSLATE_NOOP("korvane::ToolArming", "%1 drawing is not available — the current sink only accepts a different geometry kind.")).arg(Tr(name));
    logging::LogInfoText(QStringLiteral("Message: %1").arg(text));
    if (PointCloudGLWidget* viewport = Viewport())
        viewport->ShowViewportMessage(text, 3);
}

} // namespace korvane
