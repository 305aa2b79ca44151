#pragma once

#include "editing/ToolState.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QTimer;

namespace korvane {

class ActionHub;
class ControlPanel;
class EditingSession;
class PointCloudGLWidget;
class PolylineDrawingTool;
class ProjectDocument;
struct ToolIndicator;

// Arms one editing tool at a time and puts the others away, each arming with
// its own list of tools to put away. The panel is changed only through its
// silent setters and the tool actions with their signals blocked, so nothing
// echoes back. Works without a viewport or panel: those steps are skipped.
// Also the Escape and Delete keys, the panel's vertex-tool mode slots, the
// draw object with View and Edit mode, and the status-bar indicators.
class ToolArming : public QObject
{
    Q_OBJECT
public:
    struct Hooks {
        std::function<PointCloudGLWidget*()> viewport;
        std::function<bool()> edgeDetectionArmed;
        std::function<bool()> edgeDetectionRunning;
        // Shown when edge detection refuses another tool.
        std::function<void()> edgeDetectionBusy;
        std::function<void(bool)> setEdgeDetectionArmed;
        // Escape while edge detection is armed: cancel its job or result,
        // drop its guide, or put it away.
        std::function<void()> edgeDetectionEscape;
        std::function<bool()> stereoActive;
        // A pending record transform: drop it reverting its preview, or
        // cancel it as Escape does.
        std::function<void()> cancelTransform;
        std::function<void(const QString&)> toastError;
        // The layer-kind filter changed: the layer lists enable what fits.
        std::function<void(std::uint16_t)> layerFilterChanged;
        // The profile tool was armed or put away: the profile dock follows.
        std::function<void(bool)> profileArmedChanged;
        // A fence tool was armed or put away: the viewport's fence outlines
        // follow (they show while one is armed).
        std::function<void()> syncFences;
    };

    ToolArming(ToolState& state, ActionHub& actions, ProjectDocument& document, EditingSession& session,
               Hooks hooks, QObject* parent = nullptr);

    // While one lives, the layer an armed tool needs is taken only when the
    // last one ends: one user step may arm a drawing tool on its way to
    // another tool (entering Edit mode re-arms the draw object, a vertex tool
    // put away re-arms it, then the new tool puts it away again), and only
    // the tool left armed may take a layer.
    class Settling
    {
    public:
        explicit Settling(ToolArming& arming);
        ~Settling();
        Settling(const Settling&) = delete;
        Settling& operator=(const Settling&) = delete;

    private:
        ToolArming& m_Arming;
    };

    void SetControlPanel(ControlPanel* panel) { m_Panel = panel; }
    ToolState& State() { return m_State; }
    void SetIndicatorLabels(QLabel* armedTool, QLabel* snap);

    // Vertex tools, the profile tool, fences, explode and join.
    void ApplyDeleteMode(bool on, bool dropDrawObject);
    void ApplyMoveMode(bool on, bool dropDrawObject);
    void ApplyInsertMode(bool on, bool dropDrawObject);
    void ApplyProfileMode(bool on);
    void SetDrawFenceArmed(bool on);
    void SetFenceAdjustArmed(bool on);
    void SetFenceRotateArmed(bool on);
    // Rotate Fence turns the selected fence about the centre it shows.
    void SyncFenceRotatePivot();
    void SetExplodeArmed(bool on);
    void SetJoinArmed(bool on);
    // Edge detection was armed or put away: arming puts every other tool
    // away and limits the layer lists to polyline layers.
    void OnEdgeDetectionArmed(bool armed);

    // The select tool: kinds 0 any, 1 point, 2 polyline, 3 polygon.
    void SetSelectKind(int kind);
    void DisarmSelectTool();
    std::optional<int> GetArmedSelectKind() const;
    void OnSelectGroupTriggered();
    void OnSelectKindChanged(int kind);
    void OnSelectShortcut(const QString& id);

    void ClearPickCycling();
    void RevertPendingMove();
    // Drops a pending transform without restoring its record.
    void DisarmTransform();
    void SyncVertexToolActions();
    void UncheckOtherToolActions();

    // Indicators.
    void SyncArmedToolLabel();
    // The armed-tool and snap indicators in the current language, without
    // logging or clearing anything: the tool has not changed.
    void RetranslateIndicators();
    void SyncDrawObjectActions(int drawObject);
    void SyncViewportCursor();
    // The controls dialog's two pick-circle choices.
    void SetPickCircles(bool vertexTool, bool select);

    // Draw object and View / Edit mode.
    void OnEditObjectChanged(int drawObject);
    // `layerChange`: called for a new current layer, which puts no tool away
    // in View mode.
    void SyncDrawingTool(bool layerChange);
    void SetActiveDrawKind(std::uint16_t filter);
    void DiscardPendingDrawing();
    void OnCurrentLayerChanged(int code);
    void OnAppModeChanged(int mode);
    void OnDrawingToolArmedChanged(bool armed, DrawingKind kind);
    // A drawing tool-bar action was unchecked: the tool is disarmed, its
    // vertices dropped, and no draw object stays chosen.
    void DropDrawObject(bool leavePickMode);
    // The panel's draw objects and the drawing actions offer only what the
    // current sink can take: an external shapefile takes its own shape type.
    void UpdateAllowedDrawKinds();

    // Keys and panel mode slots.
    void EscapePressed();
    void OnDeleteSelectionShortcut();
    void OnDeleteModeChanged(int mode);
    void OnMoveModeChanged(int mode);
    void OnInsertModeChanged(int mode);
    void OnRightClickIgnoredByDrawingTool();
    // A left click of the armed drawing tool placed no vertex: nothing was
    // under the pointer, or the button was held too long for a click.
    void OnDrawingClickRefused(bool heldTooLong);
    void OnDisallowedDrawKind(int kind);

signals:
    // Emitted on the panel's behalf when arming changes the current layer.
    void CurrentLayerSwitched(int code);

private:
    void ShowIndicators(const ToolIndicator& indicator);
    // Makes the first catalog layer that fits the layer-kind filter current
    // when the current one does not, on the panel's behalf.
    void TakeLayerForFilter();
    void PutAwayForPolygonTool(bool explode);
    void PutAwayForFenceHandleTool(bool adjust);
    enum class VertexTool { Delete, Move, Insert };
    void ApplyVertexMode(VertexTool tool, bool on, bool dropDrawObject);
    // Mode -1 of the panel's slots: put away and forget the draw object.
    void DropVertexTool(VertexTool tool);
    // Puts Move Vertex away keeping the draw object, committing its edit.
    void PutMoveAwayKeepingDrawObject();
    void RestoreDrawObjectAfterVertexTool(bool dropped);
    // False when edge detection refuses the arming.
    bool PassEdgeGate(bool uncheckOnRefusal);
    void PutAwayVertexTools(std::optional<VertexTool> except);
    void PutAwayFenceTools(bool drawFence, bool adjust, bool rotate);
    void DisarmDrawingTool();
    void CheckAction(const char* id, bool on);
    void Repaint();
    // The viewport, the armed-tool indicator and the cursor after a change
    // of armed state.
    void ShowArmedState();
    PointCloudGLWidget* Viewport() const;
    PolylineDrawingTool* DrawingTool() const;
    int CurrentLayerCode() const;
    // One tick of the animated select cursor.
    void StepCursorFrame();

    ToolState& m_State;
    ActionHub& m_Actions;
    ProjectDocument& m_Document;
    EditingSession& m_Session;
    Hooks m_Hooks;
    ControlPanel* m_Panel = nullptr;
    QLabel* m_ArmedLabel = nullptr;
    QLabel* m_SnapLabel = nullptr;
    bool m_VertexCircleVisible = true;
    bool m_FeatureCircleVisible = true;
    QTimer* m_CursorTimer = nullptr;
    int m_CursorFrame = 0;
    int m_SettlingDepth = 0;
    bool m_LayerTakeWaits = false;
};

} // namespace korvane
