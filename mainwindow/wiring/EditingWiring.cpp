/*
 * WireEditing builds the editing objects in dependency order: the session first, then tool arming,
 * drawing commits, vertex tools, record transforms and topology commands. Each object gets a Hooks
 * struct of lambdas that read the window's private data only when they are called, so an early
 * object's hook may refer to an object made later in this method. It then installs the follow-up
 * that runs after the project commands append geometry, resets the session whenever the project is
 * unloaded, reloaded or changed, and hands over to the remaining wiring functions. The accessors
 * and Undo/Redo below dereference the objects made here, so they need WireEditing to have run
 * first.
 */
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "core/ActionIds.h"
#include "mainwindow/files/OrthoEntries.h"
#include "mainwindow/editing/DrawingCommits.h"
#include "mainwindow/editing/EditingSession.h"
#include "mainwindow/editing/GeometryOverlay.h"
#include "mainwindow/editing/ShapeDataWindow.h"
#include "mainwindow/editing/RecordTransforms.h"
#include "mainwindow/editing/ToolArming.h"
#include "mainwindow/editing/TopologyCommands.h"
#include "mainwindow/editing/VertexTools.h"
#include "mainwindow/project/ProjectCommands.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "mainwindow/statusbar/ElidingLabel.h"
#include "mainwindow/wiring/AnalysisWiring.h"
#include "mainwindow/wiring/EdgeDetectionWiring.h"
#include "panels/ControlPanel.h"
#include "project/ProjectDocument.h"
#include "viewport/PackedLineGeometry.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/PolylineDrawingTool.h"
#include "viewport/ViewerWidget.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>

#include <algorithm>

namespace korvane {

// Creates the editing classes and connects them. The drawing tool's commit
// handlers connect before anything else listens to those signals.
void MainWindow::WireEditing()
{
    // Yields null when there is no viewer, so every object given this hook has to cope with a
    // missing viewport.
    const auto viewport = [this]() -> PointCloudGLWidget* { return d->viewer ? d->viewer->GlWidget() : nullptr; };

    EditingSession::Hooks sessionHooks;
    sessionHooks.viewport = viewport;
    sessionHooks.inspector = [this] { return d->attribsInspector; };
    sessionHooks.toastError = [this](const QString& text) { ShowToastError(text); };
    // Both the session and tool arming ask the same question, whether an edge detection is busy,
    // and get false when no edge-detection flow exists.
    sessionHooks.edgeDetectionRunning = [this] { return d->edgeDetectionFlow && d->edgeDetectionFlow->Busy(); };
    sessionHooks.edgeDetectionBusy = [this] {
        if (d->edgeDetectionFlow)
            d->edgeDetectionFlow->RefusesOtherTool();
    };
    // Reports false only when there are no ortho entries to apply the height to; otherwise it
    // reports true whatever ApplyOrthoZ did.
    sessionHooks.applyOrthoZ = [this](const std::string& id, bool hasZ, double z) {
        if (!d->orthoEntries)
            return false;
        d->orthoEntries->ApplyOrthoZ(id, hasZ, z);
        return true;
    };
    sessionHooks.refreshShapeDataDialog = [this] {
        if (d->shapeData)
            d->shapeData->Refresh();
    };
    sessionHooks.rebuildOverlay = [this] {
        if (d->overlay)
            d->overlay->Rebuild();
    };
    // Clears both the feature and the point pick cycles together.
    sessionHooks.clearPickCycling = [this] {
        d->tools.featureCycle.Clear();
        d->tools.pointCycle.Clear();
    };
    // The project and the prompts are dereferenced here, so both must exist before editing is
    // wired.
    d->editing = std::make_unique<EditingSession>(d->loadedClouds, *d->project, *d->prompts, this,
                                                  std::move(sessionHooks));

    ToolArming::Hooks armingHooks;
    armingHooks.viewport = viewport;
    armingHooks.edgeDetectionArmed = [this] { return d->edgeDetectionFlow && d->edgeDetectionFlow->Armed(); };
    armingHooks.edgeDetectionRunning = [this] { return d->edgeDetectionFlow && d->edgeDetectionFlow->Busy(); };
    armingHooks.edgeDetectionBusy = [this] {
        if (d->edgeDetectionFlow)
            d->edgeDetectionFlow->RefusesOtherTool();
    };
    armingHooks.setEdgeDetectionArmed = [this](bool on) {
        if (d->edgeDetectionFlow)
            d->edgeDetectionFlow->SetArmed(on);
    };
    armingHooks.edgeDetectionEscape = [this] {
        if (d->edgeDetectionFlow)
            d->edgeDetectionFlow->OnEscape();
    };
    armingHooks.profileArmedChanged = [this](bool on) {
        if (d->heightProfileFlow && d->heightProfileFlow->ToolArmed() != on)
            d->heightProfileFlow->SetToolArmed(on);
    };
    armingHooks.stereoActive = [this] { return d->stereoModeOn; };
    armingHooks.toastError = [this](const QString& text) { ShowToastError(text); };
    // d->transforms is created further down in this method, so this hook must not be called before
    // construction has finished.
    armingHooks.cancelTransform = [this] { d->transforms->CancelTransform(); };
    // Ignores the mask it is passed and reapplies the kind mask from the layer combo.
    armingHooks.layerFilterChanged = [this](std::uint16_t) { ApplyLayerComboKindMask(); };
    armingHooks.syncFences = [this] { SyncFencesToViewport(); };
    // Takes the session by reference, so it has to come after the session is created.
    d->arming = std::make_unique<ToolArming>(d->tools, d->actions, *d->project, *d->editing, std::move(armingHooks));
    d->arming->SetControlPanel(d->controlPanel);
    d->arming->SetIndicatorLabels(d->armedToolLabel, d->snapLabel);

    DrawingCommits::Hooks drawingHooks;
    drawingHooks.viewport = viewport;
    drawingHooks.save = [this] { OnSaveProject(); };
    drawingHooks.updateActions = [this] { UpdateProjectActions(); };
    drawingHooks.toastError = [this](const QString& text) { ShowToastError(text); };
    // d->arming already exists here, because tool arming is created before drawing commits.
    drawingHooks.setFenceAdjustArmed = [this](bool on) { d->arming->SetFenceAdjustArmed(on); };
    // Topology commands are created later; until then an accepted drawing gets no conforming
    // inserts.
    drawingHooks.drawingAccepted = [this] {
        if (d->topology)
            d->topology->ApplyConformingInserts();
    };
    drawingHooks.fencesChanged = [this] {
        RefreshProjectFilesPanel();
        SyncFencesToViewport();
    };
    d->drawing = std::make_unique<DrawingCommits>(*d->project, d->pendingEdits, d->loadedClouds, *d->editing,
                                                  d->tools, std::move(drawingHooks));

    VertexTools::Hooks vertexHooks;
    vertexHooks.viewport = viewport;
    // Falls back to 12 px when there is no control panel. This is the same default used for the
    // stored snap radius.
    vertexHooks.snapRadiusPx = [this] { return d->controlPanel ? d->controlPanel->GetSnapRadiusPx() : 12; };
    vertexHooks.armedSelectKind = [this] { return d->arming->GetArmedSelectKind(); };
    vertexHooks.edgeDetectionArmed = [this] { return d->edgeDetectionFlow && d->edgeDetectionFlow->Armed(); };
    // The transform click, explode and join hooks reach objects made later in this method through
    // d, so they are only valid once WireEditing has finished.
    vertexHooks.transformClick = [this](QPoint position) { d->transforms->OnLeftClick(position); };
    vertexHooks.explodeAt = [this](QPoint position) { d->topology->ExplodePolygonAt(position); };
    vertexHooks.joinAt = [this](QPoint position) { d->topology->JoinPolygonsAt(position); };
    d->vertexTools = std::make_unique<VertexTools>(d->tools, d->loadedClouds, *d->project, *d->editing,
                                                   std::move(vertexHooks), this);
    d->vertexTools->setObjectName(QStringLiteral("vertexTools"));

    RecordTransforms::Hooks transformHooks;
    transformHooks.viewport = viewport;
    // Passes when there is no edge-detection flow, or when the flow does not refuse another tool.
    transformHooks.passEdgeGate = [this] {
        return !d->edgeDetectionFlow || !d->edgeDetectionFlow->RefusesOtherTool();
    };
    // Only tools that are actually armed are disarmed, so an unarmed one gets no call.
    transformHooks.disarmExplodeAndJoin = [this] {
        if (d->tools.explodeArmed)
            d->arming->SetExplodeArmed(false);
        if (d->tools.joinArmed)
            d->arming->SetJoinArmed(false);
    };
    transformHooks.syncCursor = [this] { d->arming->SyncViewportCursor(); };
    transformHooks.disarm = [this] { d->arming->DisarmTransform(); };
    d->transforms = std::make_unique<RecordTransforms>(d->tools, *d->editing, std::move(transformHooks), this);
    d->transforms->setObjectName(QStringLiteral("recordTransforms"));

    TopologyCommands::Hooks topologyHooks;
    topologyHooks.viewport = viewport;
    topologyHooks.snapRadiusPx = [this] { return d->controlPanel ? d->controlPanel->GetSnapRadiusPx() : 12; };
    // Falls back to mode 1 without a panel. This is the same value the stored-setting reader uses
    // for 3D snapping.
    topologyHooks.snapMode = [this] { return d->controlPanel ? d->controlPanel->SnapMode() : 1; };
    topologyHooks.conformingInsert = [this] { return d->controlPanel && d->controlPanel->GetConformingSnapInsert(); };
    // Gives the stereo cursor's Z only when stereo mode is on, the Z control box is checked, the
    // panel reports snap mode 0 and a viewport exists. For example, stereo on and box checked but
    // snap mode 1 gives nullopt.
    topologyHooks.stereoFlatZ = [this, viewport]() -> std::optional<double> {
        PointCloudGLWidget* glWidget = viewport();
        const bool flat = d->stereoModeOn && d->zControlBox && d->zControlBox->isChecked() && d->controlPanel
                          && d->controlPanel->SnapMode() == 0;
        return flat && glWidget ? std::optional<double>(glWidget->GetStereoCursorZ().Z()) : std::nullopt;
    };
    topologyHooks.toastInfo = [this](const QString& text) { ShowToastInfo(text); };
    topologyHooks.toastSuccess = [this](const QString& text) { ShowToastSuccess(text); };
    topologyHooks.updateActions = [this] { UpdateProjectActions(); };
    topologyHooks.edgeDetectionArmed = [this] { return d->edgeDetectionFlow && d->edgeDetectionFlow->Armed(); };
    topologyHooks.disarmEdgeDetection = [this] {
        if (d->edgeDetectionFlow)
            d->edgeDetectionFlow->SetArmed(false);
    };
    // Needs both the session and the drawing commits, so it is created last.
    d->topology = std::make_unique<TopologyCommands>(d->loadedClouds, *d->project, d->pendingEdits, *d->editing,
                                                     *d->drawing, d->tools, std::move(topologyHooks));
    d->topology->setObjectName(QStringLiteral("topologyCommands"));

    // The save adds what it wrote to the loaded copies of the sink's files,
    // each record an undoable step, made on the save's worker and moved in at
    // once; a switch of project starts afresh.
    d->projectCommands->SetAfterAppend([this](const GeometryBundlePaths& target) {
        // Shared by both callbacks: the first fills it on the save's worker from what was written,
        // the second adopts it.
        auto provision = std::make_shared<SaveProvision>(d->editing->Copies().PrepareAfterSave(target));
        // The first callback fills this list of hand-overs and the second moves it out.
        auto handOvers = std::make_shared<std::vector<std::shared_ptr<PreparedLineHandOver>>>();
        return ProjectCommands::AppendFollowUp{
            [provision, handOvers](const PendingEdits& written) {
                RecordCopy::BuildAfterSave(*provision, written);
                // The viewport copies every grown file once it is adopted;
                // the copy of the records built here is made here too, the
                // largest file's first, into the arrays the last copy left.
                // Not for a few records added to a large file: the room for
                // its records would cost the worker more than the GUI thread
                // saves, and a short save is waited for.
                std::vector<const ProvisionBatch*> grown;
                // These track the largest batch that is not grown, counting its records and
                // coordinates after the additions.
                std::size_t largestCoords = 0, largestRecords = 0;
                for (const ProvisionBatch& batch : provision->batches) {
                    std::size_t added = 0;
                    for (const LinePolyline& record : batch.added)
                        added += record.m_Coords.size();
                    // A batch counts as grown when it has a store, is not unsure, and adds at
                    // least an eighth of its present coordinates. For example, 800 coordinates
                    // plus 100 added gives 800 ≥ 800, so it is grown; 99 added gives 792, so it is
                    // not, and it competes as largest with 899 coordinates.
                    if (batch.store && !batch.unsure && added > 0 && 8 * added >= batch.coords)
                        grown.push_back(&batch);
                    else if (batch.coords + added > largestCoords) {
                        largestCoords = batch.coords + added;
                        largestRecords = batch.records + batch.added.size();
                    }
                }
                // Orders the grown batches by number of added records, most first; the stable sort
                // keeps provision order for ties.
                std::stable_sort(grown.begin(), grown.end(), [](const ProvisionBatch* a, const ProvisionBatch* b) {
                    return a->added.size() > b->added.size();
                });
                // Each grown batch gets its own prepared hand-over, in the sorted order.
                for (const ProvisionBatch* batch : grown)
                    handOvers->push_back(PrepareLineHandOver(batch->store, batch->records, batch->coords, batch->added));
                // The others are copied whole; the largest one's arrays are
                // mapped here.
                if (grown.empty())
                    PrepareLineHandOver(largestCoords, largestRecords);
            },
            [this, provision, handOvers](const PendingEdits& written) {
                // The offer holds the prepared hand-overs while AdoptAfterSave runs and is
                // destroyed when this lambda returns.
                const LineHandOverOffer offer(std::move(*handOvers));
                d->editing->Copies().AdoptAfterSave(*provision, written);
            }};
    });
    // No undo step or selection may reach the files of a project unloaded.
    connect(d->projectCommands, &ProjectCommands::Unloaded, d->editing.get(), &EditingSession::ResetForProject);
    connect(d->projectCommands, &ProjectCommands::RecordsReloading, d->editing.get(),
            &EditingSession::ResetForProject);
    // The session is reset on every project change; the tools are disarmed only when no project
    // remains open.
    connect(d->projectCommands, &ProjectCommands::ProjectChanged, this, [this] {
        d->editing->ResetForProject();
        if (d->project->IsOpen())
            return;
        // A closed project leaves no tool armed on its files.
        ToolState& tools = d->tools;
        // Each mode is switched off only if it is armed, so the arming calls for unarmed tools
        // never run.
        if (tools.deleteArmed)
            d->arming->ApplyDeleteMode(false, false);
        if (tools.moveArmed)
            d->arming->ApplyMoveMode(false, false);
        if (tools.insertArmed)
            d->arming->ApplyInsertMode(false, false);
        if (tools.drawFenceArmed)
            d->arming->SetDrawFenceArmed(false);
        if (tools.fenceAdjustArmed)
            d->arming->SetFenceAdjustArmed(false);
        if (tools.fenceRotateArmed)
            d->arming->SetFenceRotateArmed(false);
        // A fence id from the closed project must not stay selected.
        d->tools.selectedFenceId.clear();
        // Nor a drawing tool, nor one remembered to come back with Edit mode:
        // without a project the window is in View mode, as at its start.
        d->arming->DropDrawObject(true);
        tools.savedVertexTool.reset();
        // The viewer may be missing, and leaving editing mode needs its GL widget.
        if (d->viewer)
            d->viewer->GlWidget()->LeaveEditingMode();
    });

    // These need every editing object created above to exist already.
    WireEditingActions();
    WireEditingViewport();
    WireSnapSettings();
    WireAttributeWindows();
    // The select tool is armed as the window opens.
    d->arming->SetSelectKind(0);
}

// Each accessor dereferences its object without a check, so it is only valid after WireEditing.
EditingSession& MainWindow::Editing()
{
    return *d->editing;
}

ToolArming& MainWindow::Tools()
{
    return *d->arming;
}

DrawingCommits& MainWindow::Drawing()
{
    return *d->drawing;
}

TopologyCommands& MainWindow::Topology()
{
    return *d->topology;
}

// Undo and Redo go straight to the session's history, which holds the undoable steps.
void MainWindow::Undo()
{
    d->editing->History().Undo();
}

void MainWindow::Redo()
{
    d->editing->History().Redo();
}

} // namespace korvane
