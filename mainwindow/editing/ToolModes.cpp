#include "mainwindow/editing/ToolArming.h"

#include "core/ActionIds.h"
#include "editing/ToolTables.h"
#include "mainwindow/actions/ActionHub.h"
#include "mainwindow/editing/EditingSession.h"
#include "panels/ControlPanel.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/PolylineDrawingTool.h"
#include "vectorstore/BundleSlots.h"

#include <QActionGroup>
#include <QTimer>

namespace korvane {

void ToolArming::OnEditObjectChanged(int drawObject)
{
    if (drawObject >= 0 && m_Hooks.edgeDetectionArmed && m_Hooks.edgeDetectionArmed()) {
        if (m_Hooks.edgeDetectionRunning && m_Hooks.edgeDetectionRunning()) {
            if (m_Hooks.edgeDetectionBusy)
                m_Hooks.edgeDetectionBusy();
            m_State.drawObject = -1;
            QTimer::singleShot(0, this, &ToolArming::UncheckOtherToolActions);
            return;
        }
        if (m_Hooks.setEdgeDetectionArmed)
            m_Hooks.setEdgeDetectionArmed(false);
    }
    m_State.drawObject = drawObject;
    if (m_State.deleteArmed)
        ApplyDeleteMode(false, false);
    if (m_State.moveArmed) {
        RevertPendingMove();
        PutMoveAwayKeepingDrawObject();
    }
    if (m_State.insertArmed) {
        RevertPendingMove();
        ApplyInsertMode(false, false);
    }
    SyncDrawingTool(false);
}

void ToolArming::SyncDrawingTool(bool layerChange)
{
    const std::optional<DrawingKind> kind = DrawingKindForObject(m_State.drawObject);
    const bool edit = m_State.appMode == 1;
    const bool view = !edit;
    const bool pick = edit && m_State.drawObject == static_cast<int>(DrawObject::PolygonFromPolylines);
    PointCloudGLWidget* viewport = Viewport();
    if (viewport) {
        viewport->SetPfpPickMode(pick);
        if (!pick) {
            viewport->SetChainStopMarkers({});
            viewport->SetPfpPreview({}, {});
        }
    }
    // View mode puts the polygon and fence tools away when it is entered, not
    // when the layer changes: the layer lists then offer only what the armed
    // tool takes, and arming Join may itself have switched to a polygon layer.
    if ((view && !layerChange) || kind || pick) {
        if (m_State.drawFenceArmed)
            SetDrawFenceArmed(false);
        if (m_State.explodeArmed)
            SetExplodeArmed(false);
        if (m_State.joinArmed)
            SetJoinArmed(false);
    }
    if (kind || pick)
        PutAwayFenceTools(false, true, true);
    // A vertex tool or the profile keeps the clicks while it is armed: a
    // layer chosen meanwhile is the one the draw object gets when that tool
    // is put away, not a reason to arm a second tool that would take the
    // clicks, and another layer with them.
    const bool clicksTaken = layerChange && (m_State.deleteArmed || m_State.moveArmed || m_State.insertArmed
                                             || m_State.profileArmed);
    PolylineDrawingTool* tool = DrawingTool();
    if (edit && kind) {
        if (!clicksTaken) {
            if (tool)
                tool->Arm(CurrentLayerCode(), *kind);
            DisarmSelectTool();
            ClearPickCycling();
        }
    } else if (pick) {
        DisarmDrawingTool();
        DisarmSelectTool();
        ClearPickCycling();
        SetActiveDrawKind(KindFilter(4));
    } else {
        if (!m_State.drawFenceArmed)
            DisarmDrawingTool();
        if (!m_State.drawFenceArmed && !m_State.explodeArmed && !m_State.joinArmed)
            SetActiveDrawKind(0);
    }
    Repaint();
    SyncArmedToolLabel();
}

void ToolArming::OnDrawingToolArmedChanged(bool armed, DrawingKind kind)
{
    // A fence is no layer feature: drawing one leaves the layers as they are.
    const bool takesLayer = armed && kind != DrawingKind::FenceFootprint;
    SetActiveDrawKind(takesLayer ? KindFilter(LayerTypeBitForTool(kind)) : 0);
}

ToolArming::Settling::Settling(ToolArming& arming)
    : m_Arming(arming)
{
    ++m_Arming.m_SettlingDepth;
}

ToolArming::Settling::~Settling()
{
    if (--m_Arming.m_SettlingDepth > 0 || !m_Arming.m_LayerTakeWaits)
        return;
    m_Arming.m_LayerTakeWaits = false;
    m_Arming.TakeLayerForFilter();
}

void ToolArming::SetActiveDrawKind(std::uint16_t filter)
{
    // While edge detection is armed the layer lists stay with its guides'
    // kind, whatever tool is put away after it (some report that late).
    if (!FilterIsOn(filter) && m_Hooks.edgeDetectionArmed && m_Hooks.edgeDetectionArmed())
        filter = KindFilter(2);
    m_State.drawKindFilter = filter;
    if (m_Panel)
        m_Panel->SetLayerKindFilter(filter);
    if (m_Hooks.layerFilterChanged)
        m_Hooks.layerFilterChanged(filter);
    if (m_SettlingDepth > 0)
        m_LayerTakeWaits = true;
    else
        TakeLayerForFilter();
}

void ToolArming::TakeLayerForFilter()
{
    const std::uint16_t filter = m_State.drawKindFilter;
    if (!FilterIsOn(filter) || !m_Document.IsOpen())
        return;
    const int mask = filter & 0xff;
    const LayerTable& catalog = m_Document.LayerCatalog();
    const LayerDefinition* current = catalog.FindByCode(m_Document.CurrentLayerCode());
    if (current && (current->typeMask & mask))
        return;
    for (const LayerDefinition& layer : catalog.Layers()) {
        if (!(layer.typeMask & mask))
            continue;
        if (current && layer.code == current->code)
            return;
        if (m_Panel)
            m_Panel->SetCurrentLayer(layer.code);
        emit CurrentLayerSwitched(layer.code);
        return;
    }
}

void ToolArming::DropDrawObject(bool leavePickMode)
{
    if (PointCloudGLWidget* viewport = Viewport()) {
        if (leavePickMode)
            viewport->SetPfpPickMode(false);
        viewport->SetChainStopMarkers({});
        viewport->SetPfpPreview({}, {});
        if (PolylineDrawingTool* tool = DrawingTool()) {
            if (tool->VertexCount() > 0)
                tool->Cancel();
            tool->Disarm();
        }
        viewport->update();
    }
    SyncDrawObjectActions(-1);
    m_State.drawObject = -1;
    SyncArmedToolLabel();
}

void ToolArming::UpdateAllowedDrawKinds()
{
    int mask = 31;
    if (m_Document.IsOpen() && m_Document.CurrentSink() == CurrentSinkKind::External) {
        const ProjectFileEntry* file = m_Document.FindFile(m_Document.CurrentSinkExternalFileId());
        const int type = file ? EditedGeometryShapeExporter::ReadShapeType(m_Document.AbsolutePath(file->path).toStdString()) : -1;
        // PointZ, PolyLineZ, PolygonZ; anything else takes nothing.
        mask = type == 11 ? ControlPanel::DrawKindPoint
             : type == 13 ? ControlPanel::DrawKindPolyline
             : type == 15 ? ControlPanel::DrawKindPolygon | ControlPanel::DrawKindRectangle
                          : 0;
    }
    if (m_Panel)
        m_Panel->SetAllowedDrawKinds(mask);
    const QList<QAction*> bar = m_Actions.Group({.group = "drawing", .flags = kOptionalGroup})->actions();
    for (QAction* action : bar) {
        const int drawObject = DrawObjectOfCommand(action->objectName());
        const bool allowed = mask & DrawObjectKindBit(drawObject);
        action->setEnabled(allowed && !m_Actions.Waits(action));
    }
    // A draw object the sink refuses is dropped with what it has drawn: it
    // could never be saved.
    if (m_State.drawObject >= 0 && !(mask & DrawObjectKindBit(m_State.drawObject)))
        DropDrawObject(m_State.drawObject == static_cast<int>(DrawObject::PolygonFromPolylines));
}

void ToolArming::DiscardPendingDrawing()
{
    PointCloudGLWidget* viewport = Viewport();
    if (!viewport || !viewport->IsPfpPickMode())
        return;
    viewport->SetPfpPickMode(false);
    viewport->SetChainStopMarkers({});
    viewport->SetPfpPreview({}, {});
    if (m_State.drawObject == static_cast<int>(DrawObject::PolygonFromPolylines))
        m_State.drawObject = -1;
    SyncDrawObjectActions(-1);
}

void ToolArming::OnCurrentLayerChanged(int code)
{
    if (m_Document.IsOpen())
        m_Document.SetCurrentLayerCode(code);
    SyncDrawingTool(true);
    if (!m_Document.IsOpen())
        return;
    if (const LayerDefinition* layer = m_Document.LayerCatalog().FindByCode(code)) {
        if (PointCloudGLWidget* viewport = Viewport())
            viewport->SetDrawingColor(layer->color);
    }
}

void ToolArming::OnAppModeChanged(int mode)
{
    const Settling settling(*this);
    // First half: the panel, the menu and what is kept across the modes.
    if (m_Panel)
        m_Panel->SetEditingControlsEnabled(mode == 1);
    SyncViewportCursor();
    if (mode == 1) {
        m_State.savedSelectKind = GetArmedSelectKind();
    } else {
        m_State.savedVertexTool.reset();
        if (m_State.deleteArmed)
            m_State.savedVertexTool = 0;
        else if (m_State.moveArmed)
            m_State.savedVertexTool = 1;
        else if (m_State.insertArmed)
            m_State.savedVertexTool = 2;
        else if (PolylineDrawingTool* tool = DrawingTool(); tool && tool->IsArmed())
            m_State.savedVertexTool = 3;
        if (m_State.deleteArmed)
            ApplyDeleteMode(false, false);
        if (m_State.moveArmed)
            DropVertexTool(VertexTool::Move);
        if (m_State.insertArmed)
            ApplyInsertMode(false, true);
        if (m_State.savedSelectKind)
            SetSelectKind(*m_State.savedSelectKind);
        else
            DisarmSelectTool();
    }
    SyncViewportCursor();

    // Second half: the mode itself and the drawing tool.
    m_State.appMode = mode;
    SyncDrawingTool(false);
    PointCloudGLWidget* viewport = Viewport();
    if (mode != 1 || (viewport && viewport->IsEditingModeChangeFromProgram()))
        return;
    if (!m_State.savedVertexTool) {
        DisarmDrawingTool();
        SyncDrawObjectActions(-1);
        SyncArmedToolLabel();
        return;
    }
    switch (*m_State.savedVertexTool) {
    case 0: ApplyDeleteMode(true, false); break;
    case 1: ApplyMoveMode(true, false); break;
    case 2: ApplyInsertMode(true, false); break;
    default: break;
    }
}

} // namespace korvane
