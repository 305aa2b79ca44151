/*
 * Connects the editing tools' actions, the control panel and the viewport to the editing objects
 * held in d: ToolArming, DrawingCommits, TopologyCommands, VertexTools and RecordTransforms.
 * WireEditingActions routes the drawing group and the delete, move and insert actions through the
 * panel after entering Edit mode. It binds the fence, explode, join, profile and select actions
 * straight to ToolArming and marks each bound action in the action hub. WireEditingViewport routes
 * the drawing tool's commits to the commit and topology objects, logs its vertices, and routes the
 * viewport's mouse, key and mode signals. Without a viewer, panel or drawing tool, the connections
 * from it are skipped.
 */
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "core/ActionIds.h"
#include "core/FindObjectByName.h"
#include "core/logging/Descriptions.h"
#include "core/logging/LogStream.h"
#include "mainwindow/editing/DrawingCommits.h"
#include "mainwindow/editing/DrawingVertexLog.h"
#include "mainwindow/editing/EditingSession.h"
#include "mainwindow/editing/RecordTransforms.h"
#include "mainwindow/editing/ToolArming.h"
#include "mainwindow/editing/TopologyCommands.h"
#include "mainwindow/editing/VertexTools.h"
#include "panels/ControlPanel.h"
#include "project/LayerTable.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/PolylineDrawingTool.h"
#include "viewport/ViewerWidget.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>

namespace korvane {

// The tool actions of the menus and tool bars, and the panel's tool signals.
void MainWindow::WireEditingActions()
{
    ActionHub& hub = d->actions;
    ToolArming* arming = d->arming.get();

    // The tool bar's draw objects and vertex tools enter Edit mode and go
    // through the panel, which reports the arming back as its own signals.
    const auto throughPanel = [this](QAction* action, bool always) {
        // Unchecking a drawing action drops the draw object, and the flag is true only for the
        // polygon-from-polylines action. Vertex tools pass always, so even unchecking them enters
        // Edit mode and applies the command.
        connect(action, &QAction::triggered, this, [this, action, always](bool checked) {
            if (!checked && !always) {
                d->arming->DropDrawObject(action->objectName() == QLatin1String(ids::ObjectPolygonFromPolylines));
                return;
            }
            // Entering Edit mode re-arms the draw object chosen before; the
            // tool chosen now decides which layer, if any, is taken.
            const ToolArming::Settling settling(*d->arming);
            if (d->viewer)
                d->viewer->GlWidget()->EnterEditingMode();
            if (d->controlPanel)
                d->controlPanel->ApplyCommand(action->objectName());
        });
        d->actions.MarkBound(action);
    };
    // Every action of the optional drawing group is wired, none of them with always.
    for (QAction* action : hub.Group({.group = "drawing", .flags = kOptionalGroup})->actions())
        throughPanel(action, false);
    for (const char* id : {ids::DeleteTool, ids::MoveVertex, ids::InsertVertex}) {
        for (QAction* action : hub.Actions(id)) {
            // Delete, move and insert actions that belong to an action group are not wired here.
            if (!action->actionGroup())
                throughPanel(action, true);
        }
    }

    // Arms through a member-function pointer with the action's checked state. Several ids may
    // reach one setter, as DrawFence and EditDrawFence do.
    const auto bindChecked = [&hub, arming](const char* id, void (ToolArming::*arm)(bool)) {
        for (QAction* action : hub.Actions(id)) {
            QObject::connect(action, &QAction::triggered, arming, [arming, arm](bool checked) { (arming->*arm)(checked); });
            hub.MarkBound(action);
        }
    };
    bindChecked(ids::DrawFence, &ToolArming::SetDrawFenceArmed);
    bindChecked(ids::EditDrawFence, &ToolArming::SetDrawFenceArmed);
    bindChecked(ids::FenceAdjust, &ToolArming::SetFenceAdjustArmed);
    bindChecked(ids::FenceRotate, &ToolArming::SetFenceRotateArmed);
    bindChecked(ids::GeometryExplode, &ToolArming::SetExplodeArmed);
    bindChecked(ids::GeometryJoin, &ToolArming::SetJoinArmed);
    if (QAction* profile = hub.Action(ids::ProfileArm)) {
        // Uses toggled, which also fires on setChecked from code. The blocker keeps the reset
        // below from re-entering this lambda, and the action ends up matching
        // d->tools.profileArmed.
        connect(profile, &QAction::toggled, arming, [this, profile](bool checked) {
            d->arming->ApplyProfileMode(checked);
            // A refused arming leaves the action unchecked.
            const QSignalBlocker blocker(profile);
            profile->setChecked(d->tools.profileArmed);
        });
        hub.MarkBound(profile);
    }
    QActionGroup* select = hub.Group({.group = "select", .flags = kOptionalGroup});
    // The lambda ignores which action was triggered, so every member of the group leads to the
    // same call.
    connect(select, &QActionGroup::triggered, arming, [arming] { arming->OnSelectGroupTriggered(); });
    for (QAction* action : select->actions())
        hub.MarkBound(action);

    // With a panel, the panel's signal is emitted instead of calling arming directly. The panel's
    // other receivers then see the change too, and arming receives it through the connection made
    // further down. Without a panel, arming is called directly.
    connect(arming, &ToolArming::CurrentLayerSwitched, this, [this](int code) {
        if (d->controlPanel)
            emit d->controlPanel->CurrentLayerChanged(code);
        else
            d->arming->OnCurrentLayerChanged(code);
        // The tool took another layer than the one the user chose: say so
        // where the drawing happens.
        const LayerDefinition* layer = d->project ? d->project->LayerCatalog().FindByCode(code) : nullptr;
        // The toast shows the code and, when the project knows the layer, its name; otherwise the
        // name is empty.
        ShowToastInfo(tr("Drawing on layer %1 — %2: the layer chosen before takes no features of this kind.")
                          .arg(code)
                          .arg(layer ? layer->name : QString()));
    });

    ControlPanel* panel = d->controlPanel;
    // Everything below comes from the panel, so it is skipped without one.
    if (!panel)
        return;
    connect(panel, &ControlPanel::SelectKindChanged, arming, &ToolArming::OnSelectKindChanged);
    connect(panel, &ControlPanel::DeleteModeChanged, arming, &ToolArming::OnDeleteModeChanged);
    connect(panel, &ControlPanel::MoveModeChanged, arming, &ToolArming::OnMoveModeChanged);
    connect(panel, &ControlPanel::InsertModeChanged, arming, &ToolArming::OnInsertModeChanged);
    connect(panel, &ControlPanel::EditObjectChanged, arming, &ToolArming::OnEditObjectChanged);
    connect(panel, &ControlPanel::CurrentLayerChanged, arming, &ToolArming::OnCurrentLayerChanged);
    connect(panel, &ControlPanel::DisallowedDrawKindAttempted, arming,
            [arming](ControlPanel::DrawKindBit kind) { arming->OnDisallowedDrawKind(kind); });
    // Selecting a fence stores its id and updates the rotate pivot. The edit and rotate requests
    // store the id first, so the arming setter sees it.
    connect(panel, &ControlPanel::FenceSelected, arming, [this](std::string id) {
        d->tools.selectedFenceId = id;
        d->arming->SyncFenceRotatePivot();
    });
    connect(panel, &ControlPanel::FenceEditRequested, arming, [this](std::string id) {
        d->tools.selectedFenceId = id;
        d->arming->SetFenceAdjustArmed(true);
    });
    connect(panel, &ControlPanel::FenceRotateRequested, arming, [this](std::string id) {
        d->tools.selectedFenceId = id;
        d->arming->SetFenceRotateArmed(true);
    });
    // Navigation, stereo and snap radius changes each resync the viewport cursor; snap element
    // changes only resync the tool label.
    connect(panel, &ControlPanel::NavigationModeChanged, arming, &ToolArming::SyncViewportCursor);
    connect(panel, &ControlPanel::StereoModeChanged, arming, &ToolArming::SyncViewportCursor);
    connect(panel, &ControlPanel::SnapElementsChanged, arming, &ToolArming::SyncArmedToolLabel);
    connect(panel, &ControlPanel::SnapRadiusPxChanged, arming, &ToolArming::SyncViewportCursor);
}

// The viewport's clicks, keys and modes, and the drawing tool's shapes.
void MainWindow::WireEditingViewport()
{
    // Without a viewer there is nothing to connect.
    if (!d->viewer)
        return;
    PointCloudGLWidget* viewport = d->viewer->GlWidget();
    ToolArming* arming = d->arming.get();
    VertexTools* vertex = d->vertexTools.get();

    // Drawing-tool connections are made only when the viewport has a drawing tool.
    if (PolylineDrawingTool* tool = viewport->DrawingTool()) {
        DrawingCommits* drawing = d->drawing.get();
        connect(tool, &PolylineDrawingTool::PointCommitted, drawing, &DrawingCommits::OnPointCommitted);
        connect(tool, &PolylineDrawingTool::PolylineCommitted, drawing, &DrawingCommits::OnPolylineCommitted);
        connect(tool, &PolylineDrawingTool::PolygonCommitted, drawing, &DrawingCommits::OnPolygonCommitted);
        connect(tool, &PolylineDrawingTool::FenceFootprintCommitted, drawing,
                &DrawingCommits::OnFenceFootprintCommitted);
        TopologyCommands* topology = d->topology.get();
        connect(tool, &PolylineDrawingTool::PolygonAutoCompleteRequested, topology,
                &TopologyCommands::OnPolygonAutoCompleteRequested);
        connect(tool, &PolylineDrawingTool::CutPolygonRequested, topology, &TopologyCommands::OnCutPolygonRequested);
        // A drawing's conforming inserts live and die with it.
        connect(tool, &PolylineDrawingTool::DrawingCancelled, topology, &TopologyCommands::DropConformingInserts);
        // Arming or disarming the tool also drops the conforming inserts, as cancelling does.
        connect(tool, &PolylineDrawingTool::ArmedChanged, topology, &TopologyCommands::DropConformingInserts);
        connect(tool, &PolylineDrawingTool::LastVertexRemoved, topology,
                [topology](DrawingKind, int remaining) { topology->OnDrawingVerticesRemoved(remaining); });
        // Drops the conforming inserts when the signal's int argument equals 1.
        connect(tool, &PolylineDrawingTool::VertexAdded, topology, [topology](DrawingKind, int count) {
            if (count == 1)
                topology->DropConformingInserts();
        });
        // These two receivers run in connection order: the arming state is updated before the tool
        // label is synced.
        connect(tool, &PolylineDrawingTool::ArmedChanged, arming, &ToolArming::OnDrawingToolArmedChanged);
        connect(tool, &PolylineDrawingTool::ArmedChanged, arming, &ToolArming::SyncArmedToolLabel);
        // Every placed vertex is logged with how it was snapped and the one
        // placed before it.
        connect(tool, &PolylineDrawingTool::VertexAdded, this,
                [this, viewport, tool](DrawingKind kind, int index, double x, double y, double z) {
                    // Passes the snap description, loaded clouds, kind, index, position and the
                    // tool's vertices so far, then logs each returned line.
                    const QStringList lines = DrawnVertexLines(viewport->LastSnapDescription(), d->loadedClouds, kind,
                                                               index, Vec3d{x, y, z}, tool->Vertices());
                    for (const QString& line : lines)
                        logging::LogInfoText(line);
                });
        connect(tool, &PolylineDrawingTool::LastVertexRemoved, this, [](DrawingKind kind, int remaining) {
            logging::LogInfoText(logging::DescribeLastPointRemoved(kind, remaining));
        });
        connect(tool, &PolylineDrawingTool::DrawingCancelled, this, [](DrawingKind kind, int discarded) {
            logging::LogInfoText(logging::DescribeDrawingCancelled(kind, discarded));
        });
    }
    // A left click goes to the vertex tools; mouse moves feed both vertex dragging and record
    // transforms.
    connect(viewport, &PointCloudGLWidget::LeftClickedInViewport, vertex, &VertexTools::OnLeftClickedInViewport);
    connect(viewport, &PointCloudGLWidget::PolygonFromPolylinesClicked, d->topology.get(),
            &TopologyCommands::OnPolygonFromPolylinesClicked);
    connect(viewport, &PointCloudGLWidget::ConformingSnapVertexPlaced, d->topology.get(),
            &TopologyCommands::OnConformingSnapVertexPlaced);
    connect(viewport, &PointCloudGLWidget::MouseMovedInWidget, vertex, &VertexTools::OnMouseMovedDragVertex);
    RecordTransforms* transforms = d->transforms.get();
    connect(viewport, &PointCloudGLWidget::MouseMovedInWidget, transforms, &RecordTransforms::OnMouseMovedTransform);
    // Rotate drags, wheel, pivot clicks and commit requests all go to RecordTransforms.
    connect(viewport, &PointCloudGLWidget::TransformRotateDragged, transforms,
            &RecordTransforms::OnTransformRotateDragged);
    connect(viewport, &PointCloudGLWidget::TransformRotateFinished, transforms,
            &RecordTransforms::OnTransformRotateFinished);
    connect(viewport, &PointCloudGLWidget::TransformWheel, transforms, &RecordTransforms::OnTransformWheel);
    connect(viewport, &PointCloudGLWidget::TransformRotatePivotClicked, transforms,
            &RecordTransforms::SetTransformPivotAtCursor);
    connect(viewport, &PointCloudGLWidget::TransformCommitRequested, transforms,
            &RecordTransforms::CommitPendingRotateScale);
    connect(viewport, &PointCloudGLWidget::LeftDoubleClickedInViewport, vertex, &VertexTools::OnDoubleClicked);
    connect(viewport, &PointCloudGLWidget::EscapePressed, this, &MainWindow::EscapePressed);
    connect(viewport, &PointCloudGLWidget::SelectShortcutTriggered, arming, &ToolArming::OnSelectShortcut);
    // Editing shortcuts go through the panel's ApplyCommand, as toolbar actions do; without a
    // panel they do nothing.
    connect(viewport, &PointCloudGLWidget::EditingShortcutTriggered, this, [this](const QString& id) {
        if (d->controlPanel)
            d->controlPanel->ApplyCommand(id);
    });
    connect(viewport, &PointCloudGLWidget::RightClickIgnoredByDrawingTool, arming,
            &ToolArming::OnRightClickIgnoredByDrawingTool);
    connect(viewport, &PointCloudGLWidget::DrawingClickRefused, arming,
            [arming](PointCloudGLWidget::DrawingClickRefusal why) {
                // Only HeldTooLong passes true; any other refusal passes false.
                arming->OnDrawingClickRefused(why == PointCloudGLWidget::DrawingClickRefusal::HeldTooLong);
            });
    connect(viewport, &PointCloudGLWidget::AppModeChanged, this, [this](int mode) {
        // The editing menu is enabled only for mode 1. The mode is stored before SyncModeLabel and
        // the arming update run.
        if (QMenu* editing = findChild<QMenu*>(QStringLiteral("menu.editing")))
            editing->setEnabled(mode == 1);
        d->applicationMode = mode;
        SyncModeLabel();
        d->arming->OnAppModeChanged(mode);
    });
}

} // namespace korvane
