/*
 * Keeps the editing tools apart. Each Apply or Set method that turns its tool on first passes the
 * edge-detection gate, then puts away the tools on its own list, then writes its flag into the
 * shared ToolState and mirrors it to the control panel, the tool actions and the viewport. Putting
 * tools away calls the same methods with false, so one arming can run several nested disarmings,
 * and most arming methods hold a Settling guard for their whole run. Most action changes are made
 * under QSignalBlocker so that action handlers do not re-enter arming. The viewport, drawing tool
 * and panel may each be absent; every step that uses one checks it first.
 */
#include "mainwindow/editing/ToolArming.h"

#include "core/ActionIds.h"
#include "editing/ToolTables.h"
#include "mainwindow/actions/ActionHub.h"
#include "mainwindow/editing/EditingSession.h"
#include "panels/ControlPanel.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/PolylineDrawingTool.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QSignalBlocker>
#include <QTimer>

namespace korvane {

namespace {

// The index in this array is the select kind (0 any, 1 point, 2 polyline, 3 polygon);
// GetArmedSelectKind, SetSelectKind and OnSelectGroupTriggered all index it by kind.
constexpr const char* kSelectIds[] = {ids::SelectAny, ids::SelectPoint, ids::SelectPolyline, ids::SelectPolygon};

} // namespace

ToolArming::ToolArming(ToolState& state, ActionHub& actions, ProjectDocument& document, EditingSession& session,
                       Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_State(state)
    , m_Actions(actions)
    , m_Document(document)
    , m_Session(session)
    , m_Hooks(std::move(hooks))
{
}

void ToolArming::SetIndicatorLabels(QLabel* armedTool, QLabel* snap)
{
    m_ArmedLabel = armedTool;
    m_SnapLabel = snap;
}

PointCloudGLWidget* ToolArming::Viewport() const
{
    // Null when the hook is unset; every caller checks the result before use.
    return m_Hooks.viewport ? m_Hooks.viewport() : nullptr;
}

PolylineDrawingTool* ToolArming::DrawingTool() const
{
    PointCloudGLWidget* viewport = Viewport();
    return viewport ? viewport->DrawingTool() : nullptr;
}

int ToolArming::CurrentLayerCode() const
{
    // Gives -1 when no project is open; this is the layer code passed to Arm.
    return m_Document.IsOpen() ? m_Document.CurrentLayerCode() : -1;
}

void ToolArming::Repaint()
{
    if (PointCloudGLWidget* viewport = Viewport())
        viewport->update();
}

void ToolArming::ShowArmedState()
{
    Repaint();
    SyncArmedToolLabel();
    SyncViewportCursor();
}

// Every tool action a change of armed state touches is changed quietly: its
// handler would arm the tool a second time.
void ToolArming::CheckAction(const char* id, bool on)
{
    // Every action registered under the id is set, and copies already in the wanted state are
    // skipped.
    for (QAction* action : m_Actions.Actions(id)) {
        if (action->isChecked() == on)
            continue;
        const QSignalBlocker blocker(action);
        action->setChecked(on);
    }
}

bool ToolArming::PassEdgeGate(bool uncheckOnRefusal)
{
    // The gate passes at once when edge detection is not armed or cannot be queried.
    if (!m_Hooks.edgeDetectionArmed || !m_Hooks.edgeDetectionArmed())
        return true;
    // While an edge-detection job runs, the arming is refused. If uncheckOnRefusal is set, the
    // tool actions the user just checked are unchecked again.
    if (m_Hooks.edgeDetectionRunning && m_Hooks.edgeDetectionRunning()) {
        if (m_Hooks.edgeDetectionBusy)
            m_Hooks.edgeDetectionBusy();
        if (uncheckOnRefusal)
            UncheckOtherToolActions();
        return false;
    }
    // Arming edge detection drops a pending transform: its preview would stay.
    if (m_Hooks.setEdgeDetectionArmed)
        m_Hooks.setEdgeDetectionArmed(false);
    return true;
}

void ToolArming::DisarmDrawingTool()
{
    // Only an armed drawing tool is disarmed; an idle one is left as it is.
    if (PolylineDrawingTool* tool = DrawingTool(); tool && tool->IsArmed())
        tool->Disarm();
}

void ToolArming::PutAwayVertexTools(std::optional<VertexTool> except)
{
    // The order of each list is Delete, Move, Insert with the arming tool left out.
    if (except != VertexTool::Delete && m_State.deleteArmed)
        ApplyDeleteMode(false, false);
    if (except != VertexTool::Move && m_State.moveArmed)
        ApplyMoveMode(false, false);
    if (except != VertexTool::Insert && m_State.insertArmed)
        ApplyInsertMode(false, false);
}

void ToolArming::PutAwayFenceTools(bool drawFence, bool adjust, bool rotate)
{
    // Each flag chooses one fence tool to put away. For example, SetDrawFenceArmed passes (false,
    // true, true), which keeps Draw Fence itself.
    if (drawFence && m_State.drawFenceArmed)
        SetDrawFenceArmed(false);
    if (adjust && m_State.fenceAdjustArmed)
        SetFenceAdjustArmed(false);
    if (rotate && m_State.fenceRotateArmed)
        SetFenceRotateArmed(false);
}

void ToolArming::ApplyDeleteMode(bool on, bool dropDrawObject)
{
    ApplyVertexMode(VertexTool::Delete, on, dropDrawObject);
}

void ToolArming::ApplyMoveMode(bool on, bool dropDrawObject)
{
    ApplyVertexMode(VertexTool::Move, on, dropDrawObject);
}

void ToolArming::ApplyInsertMode(bool on, bool dropDrawObject)
{
    ApplyVertexMode(VertexTool::Insert, on, dropDrawObject);
}

void ToolArming::ApplyVertexMode(VertexTool tool, bool on, bool dropDrawObject)
{
    // The guard covers the whole call, including the nested put-aways below.
    const Settling settling(*this);
    if (on) {
        // On refusal nothing is changed: the tool's flag, the panel and the actions keep their old
        // state.
        if (!PassEdgeGate(true))
            return;
        // The tool being armed is left out, so it is not put away only to be armed again.
        PutAwayVertexTools(tool);
        if (m_State.profileArmed)
            ApplyProfileMode(false);
        PutAwayFenceTools(true, true, true);
        if (m_State.explodeArmed)
            SetExplodeArmed(false);
        if (m_State.joinArmed)
            SetJoinArmed(false);
        DiscardPendingDrawing();
        DisarmSelectTool();
        ClearPickCycling();
    } else if (tool != VertexTool::Delete && m_State.pendingVertex) {
        if (dropDrawObject)
            RevertPendingMove();
        else
            m_Session.Commands().CommitMove(m_State.pendingVertex);
    }

    // Chooses the ToolState flag that belongs to the tool.
    bool* flag = tool == VertexTool::Delete ? &m_State.deleteArmed
                 : tool == VertexTool::Move ? &m_State.moveArmed
                                            : &m_State.insertArmed;
    *flag = on;
    if (m_Panel) {
        switch (tool) {
        case VertexTool::Delete: on ? m_Panel->ArmDeleteTool() : m_Panel->DisarmDeleteTool(); break;
        case VertexTool::Move: on ? m_Panel->ArmMoveTool() : m_Panel->DisarmMoveTool(); break;
        case VertexTool::Insert: on ? m_Panel->ArmInsertTool() : m_Panel->DisarmInsertTool(); break;
        }
    }
    SyncVertexToolActions();
    SyncArmedToolLabel();
    // The draw object is forgotten only when the tool is put away with dropping. Arming keeps the
    // stored value and only hides it.
    if (!on && dropDrawObject)
        m_State.drawObject = -1;
    // dropped is true on arming and on a dropping put-away. Example: ApplyMoveMode(false, false)
    // passes false, so the stored draw object is shown again and re-armed.
    RestoreDrawObjectAfterVertexTool(on || dropDrawObject);
}

// Steps 6 to 9 of putting a vertex tool away: the panel, the menu and the
// drawing tool show the draw object again, or none.
void ToolArming::RestoreDrawObjectAfterVertexTool(bool dropped)
{
    if (m_Panel)
        m_Panel->SetDrawObject(dropped ? -1 : m_State.drawObject);
    // On a drop every draw-object action in the group is unchecked.
    for (QAction* action : m_Actions.Group({.group = "draw-object"})->actions()) {
        if (dropped)
            action->setChecked(false);
    }
    // The draw object also serves as the index into the group's actions. It is re-checked only
    // when it lies in 0..7, exists in the group and is enabled.
    if (!dropped && m_State.drawObject >= 0 && m_State.drawObject <= 7) {
        const QList<QAction*> menu = m_Actions.Group({.group = "draw-object"})->actions();
        if (m_State.drawObject < menu.size() && menu[m_State.drawObject]->isEnabled())
            menu[m_State.drawObject]->setChecked(true);
    }
    PolylineDrawingTool* tool = DrawingTool();
    if (!tool)
        return;
    if (dropped) {
        tool->Disarm();
    } else if (m_State.appMode == 1) {
        if (const auto kind = RearmKindForObject(m_State.drawObject))
            tool->Arm(CurrentLayerCode(), *kind);
    }
    ShowArmedState();
}

void ToolArming::ApplyProfileMode(bool on)
{
    const Settling settling(*this);
    if (on) {
        if (!PassEdgeGate(true))
            return;
        PutAwayVertexTools(std::nullopt);
        if (m_State.explodeArmed)
            SetExplodeArmed(false);
        if (m_State.joinArmed)
            SetJoinArmed(false);
        DiscardPendingDrawing();
        DisarmSelectTool();
        ClearPickCycling();
        // Unlike the vertex tools, the profile tool disarms the drawing tool outright instead of
        // hiding the draw object.
        DisarmDrawingTool();
    }
    m_State.profileArmed = on;
    if (PointCloudGLWidget* viewport = Viewport()) {
        viewport->SetProfileToolArmed(on);
        // Putting the tool away also clears the profile band from the view.
        if (!on)
            viewport->ClearProfileBand();
    }
    CheckAction(ids::ProfileArm, on);
    SyncArmedToolLabel();
    if (m_Hooks.profileArmedChanged)
        m_Hooks.profileArmedChanged(on);
}

void ToolArming::SetDrawFenceArmed(bool on)
{
    if (on) {
        if (!PassEdgeGate(true))
            return;
        // Fence drawing clears the draw object and its menu first, so the drawing tool serves only
        // the fence.
        SyncDrawObjectActions(-1);
        m_State.drawObject = -1;
        PutAwayVertexTools(std::nullopt);
        if (m_State.profileArmed)
            ApplyProfileMode(false);
        DisarmSelectTool();
        ClearPickCycling();
        if (PointCloudGLWidget* viewport = Viewport())
            viewport->SetPfpPickMode(false);
        PutAwayFenceTools(false, true, true);
        if (m_State.explodeArmed)
            SetExplodeArmed(false);
        if (m_State.joinArmed)
            SetJoinArmed(false);
        m_State.drawFenceArmed = true;
        if (PointCloudGLWidget* viewport = Viewport()) {
            viewport->EnterEditingMode();
            // The viewport enters editing mode before the tool is armed, and the fence footprint
            // is drawn on the current layer.
            if (PolylineDrawingTool* tool = viewport->DrawingTool())
                tool->Arm(CurrentLayerCode(), DrawingKind::FenceFootprint);
        }
    } else {
        m_State.drawFenceArmed = false;
        // Disarming touches the drawing tool only while it draws a fence footprint, so another
        // drawing is not cut short. An unfinished footprint is cancelled before the tool is
        // disarmed.
        if (PolylineDrawingTool* tool = DrawingTool(); tool && tool->Kind() == DrawingKind::FenceFootprint) {
            if (tool->VertexCount() > 0)
                tool->Cancel();
            tool->Disarm();
        }
    }
    // Both actions mirror the same state.
    CheckAction(ids::DrawFence, on);
    CheckAction(ids::EditDrawFence, on);
    ShowArmedState();
}

void ToolArming::OnEdgeDetectionArmed(bool armed)
{
    // There is no gate here because edge detection itself is the tool being armed. Its list is
    // longer than the others: a pending transform is cancelled, a pending vertex move is reverted
    // rather than committed, and unfinished drawing is cancelled.
    if (armed) {
        SyncDrawObjectActions(-1);
        m_State.drawObject = -1;
        PutAwayVertexTools(std::nullopt);
        if (m_State.profileArmed)
            ApplyProfileMode(false);
        PutAwayFenceTools(true, true, true);
        if (m_State.joinArmed)
            SetJoinArmed(false);
        if (m_State.explodeArmed)
            SetExplodeArmed(false);
        if (m_State.pendingTransform && m_Hooks.cancelTransform)
            m_Hooks.cancelTransform();
        DisarmSelectTool();
        RevertPendingMove();
        DiscardPendingDrawing();
        if (PolylineDrawingTool* tool = DrawingTool()) {
            if (tool->VertexCount() > 0)
                tool->Cancel();
            DisarmDrawingTool();
        }
    }
    // Its guides are polylines: the layer lists offer the layers that take them.
    SetActiveDrawKind(armed ? KindFilter(2) : 0);
    ShowArmedState();
}

// Adjust and Rotate put away the same tools, each the other one in its place.
void ToolArming::PutAwayForFenceHandleTool(bool adjust)
{
    const Settling settling(*this);
    // Example: adjust=true passes (true, false, true), which puts away Draw Fence and Rotate and
    // keeps Adjust.
    PutAwayFenceTools(true, !adjust, adjust);
    if (m_State.explodeArmed)
        SetExplodeArmed(false);
    if (m_State.joinArmed)
        SetJoinArmed(false);
    PutAwayVertexTools(std::nullopt);
    if (m_State.profileArmed)
        ApplyProfileMode(false);
    DisarmSelectTool();
    ClearPickCycling();
    if (PointCloudGLWidget* viewport = Viewport())
        viewport->SetPfpPickMode(false);
    SyncDrawObjectActions(-1);
    m_State.drawObject = -1;
    DisarmDrawingTool();
}

void ToolArming::SetFenceAdjustArmed(bool on)
{
    if (on) {
        if (!PassEdgeGate(true))
            return;
        PutAwayForFenceHandleTool(true);
    }
    m_State.fenceAdjustArmed = on;
    if (PointCloudGLWidget* viewport = Viewport())
        viewport->SetFenceAdjustMode(on);
    // The hook runs after the flag and the viewport mode change, so the fence outlines read the
    // new state.
    if (m_Hooks.syncFences)
        m_Hooks.syncFences();
    CheckAction(ids::FenceAdjust, on);
    ShowArmedState();
}

void ToolArming::SetFenceRotateArmed(bool on)
{
    if (on) {
        if (!PassEdgeGate(true))
            return;
        PutAwayForFenceHandleTool(false);
    }
    m_State.fenceRotateArmed = on;
    if (PointCloudGLWidget* viewport = Viewport())
        viewport->SetFenceRotateMode(on);
    SyncFenceRotatePivot();
    if (m_Hooks.syncFences)
        m_Hooks.syncFences();
    CheckAction(ids::FenceRotate, on);
    ShowArmedState();
}

void ToolArming::SyncFenceRotatePivot()
{
    PointCloudGLWidget* viewport = Viewport();
    if (!viewport)
        return;
    if (m_State.fenceRotateArmed && m_Document.IsOpen()) {
        // The pivot is the selected fence's centre. The footprint is read as four x,y pairs, so it
        // needs at least eight values. Example: corners (0,0), (2,0), (2,2), (0,2) with bottom 10
        // and top 20 give the pivot (1, 1, 15).
        for (const ProjectFence& fence : m_Document.Fences()) {
            if (fence.id != m_State.selectedFenceId)
                continue;
            const auto& c = fence.footprint;
            viewport->SetTransformPivot((c[0] + c[2] + c[4] + c[6]) / 4.0, (c[1] + c[3] + c[5] + c[7]) / 4.0,
                                        (fence.bottomZ + fence.topZ) / 2.0);
            return;
        }
    }
    // The pivot is cleared when Rotate is off, no project is open, or no fence has the selected
    // id.
    viewport->ClearTransformPivot();
}

// Explode and Join put away the same tools, each the other one in its place.
void ToolArming::PutAwayForPolygonTool(bool explode)
{
    SyncDrawObjectActions(-1);
    m_State.drawObject = -1;
    PutAwayVertexTools(std::nullopt);
    if (m_State.profileArmed)
        ApplyProfileMode(false);
    // Rotate Fence is left armed by Explode and Join, while Draw Fence and Adjust are put away.
    PutAwayFenceTools(true, true, false);
    if (explode && m_State.joinArmed)
        SetJoinArmed(false);
    if (!explode && m_State.explodeArmed)
        SetExplodeArmed(false);
    // The preview is taken back first: the file still holds the record as it
    // was, and a Copy's temporary record must not stay behind.
    if (m_State.pendingTransform && m_Hooks.cancelTransform)
        m_Hooks.cancelTransform();
    // The transform state is cleared after the cancel hook, which may still need it.
    DisarmTransform();
    DisarmSelectTool();
    ClearPickCycling();
    DiscardPendingDrawing();
    if (PolylineDrawingTool* tool = DrawingTool()) {
        if (tool->VertexCount() > 0)
            tool->Cancel();
        tool->Disarm();
    }
}

void ToolArming::SetExplodeArmed(bool on)
{
    if (on) {
        if (!PassEdgeGate(true))
            return;
        PutAwayForPolygonTool(true);
    }
    m_State.explodeArmed = on;
    CheckAction(ids::GeometryExplode, on);
    // Explode limits the layer lists with filter 2 and Join with filter 4; putting either away
    // passes 0.
    SetActiveDrawKind(on ? KindFilter(2) : 0);
    ShowArmedState();
}

void ToolArming::SetJoinArmed(bool on)
{
    if (on) {
        if (!PassEdgeGate(true))
            return;
        PutAwayForPolygonTool(false);
    }
    m_State.joinArmed = on;
    // Join's first picked record is forgotten on both arming and disarming, so each Join starts
    // from its first pick.
    m_State.joinFirstFileId.clear();
    m_State.joinFirstIndex = -1;
    // Putting Join away also clears the geometry selection, using an empty file id and -1.
    if (!on)
        m_Session.SetGeometrySelection({}, -1);
    CheckAction(ids::GeometryJoin, on);
    SetActiveDrawKind(on ? KindFilter(4) : 0);
    ShowArmedState();
}

std::optional<int> ToolArming::GetArmedSelectKind() const
{
    // Returns the lowest kind whose action is checked.
    for (int kind = 0; kind < 4; ++kind) {
        if (QAction* action = m_Actions.Action(kSelectIds[kind]); action && action->isChecked())
            return kind;
    }
    return std::nullopt;
}

void ToolArming::SetSelectKind(int kind)
{
    // Kinds outside 0..3 are ignored. An already-checked kind returns early, so picking it again
    // changes nothing.
    if (kind < 0 || kind > 3)
        return;
    QAction* action = m_Actions.Action(kSelectIds[kind]);
    if (!action || action->isChecked())
        return;
    // No unchecking on refusal: the select actions have not been changed yet.
    if (!PassEdgeGate(false))
        return;
    const Settling settling(*this);
    PutAwayVertexTools(std::nullopt);
    if (m_State.profileArmed)
        ApplyProfileMode(false);
    PutAwayFenceTools(true, true, false);
    if (m_State.explodeArmed)
        SetExplodeArmed(false);
    if (m_State.joinArmed)
        SetJoinArmed(false);
    DisarmDrawingTool();
    {
        // With its signals blocked the group cannot keep itself exclusive:
        // the kind checked before is unchecked here.
        for (const char* id : kSelectIds) {
            QAction* other = m_Actions.Action(id);
            if (other && other != action && other->isChecked()) {
                const QSignalBlocker otherBlocker(other);
                other->setChecked(false);
            }
        }
        // The group is blocked as well, so checking this action emits nothing through the group
        // either.
        const QSignalBlocker groupBlocker(action->actionGroup());
        const QSignalBlocker blocker(action);
        action->setChecked(true);
    }
    if (m_Panel)
        m_Panel->SetSelectKind(kind);
    SyncViewportCursor();
    SyncArmedToolLabel();
}

void ToolArming::DisarmSelectTool()
{
    // Every copy of every kind: the menu's and the tool bar's buttons are
    // separate actions, and a blocked group cannot keep them exclusive.
    bool armed = false;
    for (const char* id : kSelectIds) {
        for (QAction* action : m_Actions.Actions(id)) {
            if (!action->isChecked())
                continue;
            const QSignalBlocker groupBlocker(action->actionGroup());
            const QSignalBlocker blocker(action);
            action->setChecked(false);
            armed = true;
        }
    }
    // When no select action was checked, the panel, cursor and label are left untouched.
    if (!armed)
        return;
    if (m_Panel)
        m_Panel->DisarmSelectKind();
    SyncViewportCursor();
    SyncArmedToolLabel();
}

void ToolArming::OnSelectGroupTriggered()
{
    const std::optional<int> kind = GetArmedSelectKind();
    // This runs after the group has already checked the action. If the gate refuses, that action
    // is unchecked again silently and the panel's select kind is disarmed.
    if (kind && !PassEdgeGate(false)) {
        if (m_Panel)
            m_Panel->DisarmSelectKind();
        QAction* action = m_Actions.Action(kSelectIds[*kind]);
        const QSignalBlocker groupBlocker(action->actionGroup());
        const QSignalBlocker blocker(action);
        action->setChecked(false);
        return;
    }
    ClearPickCycling();
    SyncViewportCursor();
    const Settling settling(*this);
    // A newly checked kind puts the vertex tools and the drawing tool away. Move's pending edit is
    // committed and the draw object is kept.
    if (kind) {
        if (m_State.deleteArmed)
            ApplyDeleteMode(false, false);
        if (m_State.moveArmed)
            PutMoveAwayKeepingDrawObject();
        if (m_State.insertArmed)
            ApplyInsertMode(false, false);
        DisarmDrawingTool();
        if (m_Panel)
            m_Panel->SetSelectKind(*kind);
    } else if (m_Panel) {
        m_Panel->DisarmSelectKind();
    }
    SyncArmedToolLabel();
}

void ToolArming::PutMoveAwayKeepingDrawObject()
{
    // The pending edit is committed before the flag is cleared.
    if (m_State.pendingVertex)
        m_Session.Commands().CommitMove(m_State.pendingVertex);
    m_State.moveArmed = false;
    if (m_Panel)
        m_Panel->DisarmMoveTool();
    SyncVertexToolActions();
    RestoreDrawObjectAfterVertexTool(false);
}

void ToolArming::OnSelectKindChanged(int kind)
{
    // A negative kind from the panel means the select tool is turned off.
    if (kind < 0)
        DisarmSelectTool();
    else
        SetSelectKind(kind);
}

void ToolArming::OnSelectShortcut(const QString& id)
{
    if (id != QLatin1String(ids::SelectAny))
        return;
    const std::optional<int> kind = GetArmedSelectKind();
    // Only the Select Any shortcut is handled, and it toggles. Example: with the point kind armed
    // it switches to any; with any armed it disarms the select tool.
    if (!kind || *kind != 0)
        SetSelectKind(0);
    else
        DisarmSelectTool();
}

void ToolArming::ClearPickCycling()
{
    m_State.featureCycle.Clear();
    m_State.pointCycle.Clear();
}

void ToolArming::RevertPendingMove()
{
    if (!m_State.pendingVertex)
        return;
    // The edit is taken out and the pending state cleared first, so nothing stays pending even if
    // its file is gone.
    const EditTarget edit = std::move(*m_State.pendingVertex);
    m_State.pendingVertex.reset();
    if (PointCloudGLWidget* viewport = Viewport())
        viewport->ClearEditTarget();
    const VectorFileRef file = m_Session.FindVectorFile(edit.fileId);
    // The saved polyline is written back only when the file is still loaded and the index is in
    // range; GeometryChanged then reports the change.
    if (file && edit.polylineIndex >= 0
        && static_cast<std::size_t>(edit.polylineIndex) < file.geometry->m_Polylines.size()) {
        file.geometry->m_Polylines[static_cast<std::size_t>(edit.polylineIndex)] = edit.saved;
        m_Session.GeometryChanged(edit.fileId);
    }
}

void ToolArming::DisarmTransform()
{
    // The pending transform is dropped without restoring its record, and every viewport mode it
    // used is turned off.
    m_State.pendingTransform.reset();
    if (PointCloudGLWidget* viewport = Viewport()) {
        viewport->SetWheelScaleMode(false);
        viewport->SetRotateDragMode(false);
        viewport->ClearTransformPivot();
        viewport->SetSelectionBlink(false);
        viewport->ClearEditTarget();
    }
    SyncViewportCursor();
}

void ToolArming::SyncVertexToolActions()
{
    // The tool bar's twins only: the menu's radio rows belong to the panel.
    const std::pair<const char*, bool> tools[] = {{ids::DeleteTool, m_State.deleteArmed},
                                                  {ids::MoveVertex, m_State.moveArmed},
                                                  {ids::InsertVertex, m_State.insertArmed}};
    for (const auto& [id, armed] : tools) {
        for (QAction* action : m_Actions.Actions(id)) {
            // Grouped actions are skipped, and so are copies already in the state being set.
            if (action->actionGroup() || action->isChecked() == armed)
                continue;
            const QSignalBlocker blocker(action);
            action->setChecked(armed);
        }
    }
}

void ToolArming::UncheckOtherToolActions()
{
    for (const char* id : {ids::DeleteTool, ids::MoveVertex, ids::InsertVertex, ids::DrawFence, ids::FenceAdjust,
                           ids::FenceRotate, ids::GeometryJoin, ids::GeometryExplode, ids::ProfileArm}) {
        for (QAction* action : m_Actions.Actions(id)) {
            // The menu's radio rows of the vertex tools belong to the panel.
            if (!action->isChecked() || action->actionGroup())
                continue;
            const QSignalBlocker blocker(action);
            action->setChecked(false);
        }
    }
    // The select and drawing groups are cleared in full, with each group's signals blocked along
    // with its actions.
    for (const char* group : {"select", "drawing"}) {
        QActionGroup* actions = m_Actions.Group({.group = group, .flags = kOptionalGroup});
        const QSignalBlocker groupBlocker(actions);
        for (QAction* action : actions->actions()) {
            const QSignalBlocker blocker(action);
            action->setChecked(false);
        }
    }
    SyncDrawObjectActions(-1);
    // Vertex tools still armed in ToolState get their tool-bar copies re-checked, so only actions
    // the state does not hold stay unchecked.
    SyncVertexToolActions();
    SyncArmedToolLabel();
}

} // namespace korvane
