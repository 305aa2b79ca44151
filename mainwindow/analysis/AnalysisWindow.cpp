#include "mainwindow/analysis/AnalysisWindow.h"

#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "mainwindow/docks/DockWidth.h"
#include "mainwindow/docks/ScrollableDock.h"
#include "mainwindow/editing/DrawingCommits.h"
#include "mainwindow/editing/EditingSession.h"
#include "mainwindow/editing/ToolArming.h"
#include "mainwindow/project/ProjectCommands.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "mainwindow/wiring/AnalysisWiring.h"
#include "mainwindow/wiring/EdgeDetectionWiring.h"

#include "analysis/EdgeDetectionDock.h"
#include "analysis/HeightProfileDock.h"
#include "core/ActionIds.h"
#include "geometry/FeaturePicking.h"
#include "panels/ControlPanel.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QAction>
#include <QApplication>
#include <QSignalBlocker>

namespace korvane {

namespace {

constexpr int kDefaultPickRadiusPx = 12;

PointCloudGLWidget* Viewport(ViewerWidget* viewer)
{
    return viewer ? viewer->GlWidget() : nullptr;
}

// Keeps a checkable tool action in step with its tool without sending the
// change back.
void Mirror(QAction* action, bool checked)
{
    if (!action || action->isChecked() == checked)
        return;
    const QSignalBlocker blocker(action);
    action->setChecked(checked);
}

} // namespace

GuidePick PickGuideAt(const LoadedClouds& clouds, const PointCloudGLWidget& viewport, QPoint widgetPos,
                      float tolerancePx, const std::set<int>& hiddenLayers)
{
    std::vector<VectorPickSource> sources;
    for (const auto& cloud : clouds) {
        if (cloud->visible && cloud->geometry && QString::fromStdString(cloud->path).endsWith(
                                                      QLatin1String(".shp"), Qt::CaseInsensitive))
            sources.push_back({cloud->id, cloud->geometry.get()});
    }
    const std::unordered_set<std::int32_t> hidden(hiddenLayers.begin(), hiddenLayers.end());
    const std::vector<FeatureHit> hits =
        PickFeatures(widgetPos, 2, sources, viewport.GetCamera(), viewport.ReferenceOrigin(), viewport.width(),
                     viewport.height(), viewport.devicePixelRatioF(), tolerancePx, hidden);
    GuidePick pick;
    if (hits.empty())
        return pick;
    const FeatureHit& hit = hits.front();
    const LoadedCloud* cloud = FindLoadedCloud(clouds, hit.sourceId);
    const auto& records = cloud->geometry->m_Polylines;
    if (hit.polylineIndex < 0 || size_t(hit.polylineIndex) >= records.size()) {
        // A store that changed under the pick: nothing to say about it.
        pick.outcome = GuidePick::Dropped;
        return pick;
    }
    const LinePolyline& record = records[size_t(hit.polylineIndex)];
    if (record.m_Closed || record.VertexCount() < 2) {
        pick.outcome = GuidePick::NotOpen;
        return pick;
    }
    pick.outcome = GuidePick::Picked;
    for (size_t i = 0; i + 2 < record.m_Coords.size(); i += 3)
        pick.vertices.push_back({record.m_Coords[i], record.m_Coords[i + 1], record.m_Coords[i + 2]});
    pick.cloudId = hit.sourceId;
    pick.record = hit.polylineIndex;
    return pick;
}

void ColourProfileSources(std::vector<OctreeQuerySource>& sources, const LoadedClouds& clouds,
                          const PointCloudGLWidget* viewport)
{
    if (!viewport)
        return;
    for (OctreeQuerySource& source : sources) {
        const auto cloud = std::find_if(clouds.begin(), clouds.end(),
                                        [&](const auto& c) { return c->path == source.path; });
        if (cloud == clouds.end())
            continue;
        const std::string& id = (*cloud)->id;
        source.colorMode = CloudColorMode(viewport->GetCloudColorMode(id));
        source.classColors = viewport->GetClassificationColors();
        source.hasElevationRange = viewport->GetCloudElevationRange(id, source.elevationMin, source.elevationMax);
        source.classVisible = viewport->GetClassificationVisibility();
    }
}

// The band comes from the viewport's band tool, which hands every change to
// the flow; the plot follows the viewport's colours.
void MainWindow::WireHeightProfile()
{
    PointCloudGLWidget* viewport = Viewport(d->viewer);
    HeightProfileFlow::Hooks hooks;
    hooks.sources = [this](const ProfileBand& band) {
        std::vector<OctreeQuerySource> sources = ProfileSourcesFor(d->loadedClouds, band);
        ColourProfileSources(sources, d->loadedClouds, Viewport(d->viewer));
        return sources;
    };
    hooks.loadedPaths = [this] {
        std::vector<std::string> paths;
        for (const auto& cloud : d->loadedClouds)
            paths.push_back(cloud->path);
        return paths;
    };
    hooks.askLasPath = [this] {
        return d->prompts->SaveFile(this, HeightProfileFlow::tr("Save profile as LAS"), QString(),
                                    HeightProfileFlow::tr("LAS files (*.las)"));
    };
    hooks.warn = [this](const QString& title, const QString& text) {
        d->prompts->Ask(QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok);
    };
    hooks.toastInfo = [this](const QString& text) { ShowToastInfo(text); };
    hooks.toastSuccess = [this](const QString& text) { ShowToastSuccess(text); };
    if (viewport) {
        hooks.armBandTool = [viewport](bool armed) { viewport->SetProfileToolArmed(armed); };
        hooks.clearBand = [viewport] { viewport->ClearProfileBand(); };
        hooks.abortBandStart = [viewport] {
            if (viewport->ProfileBandState() != 1)
                return false;
            viewport->AbortProfileBandDefinition();
            return true;
        };
        hooks.setBandWidth = [viewport](double metres) { viewport->SetProfileBandWidth(metres); };
    }
    auto* flow = new HeightProfileFlow(d->heightProfileDock, std::move(hooks), this);
    d->heightProfileFlow = flow;
    flow->setObjectName(QStringLiteral("heightProfileFlow"));
    // Queries still running at quit are stopped before the application goes.
    connect(qApp, &QCoreApplication::aboutToQuit, flow, &HeightProfileFlow::Shutdown);

    if (viewport) {
        connect(viewport, &PointCloudGLWidget::ProfileBandChanged, flow, &HeightProfileFlow::OnProfileBandChanged);
        connect(viewport, &PointCloudGLWidget::ProfileBandDefined, flow, &HeightProfileFlow::OnProfileBandDefined);
        connect(viewport, &PointCloudGLWidget::ProfileSkyClickRejected, this,
                [this] { ShowToastError(tr("Place the endpoint on existing geometry.")); });
    }
    // The plot is coloured as the viewport colours the cloud.
    connect(d->project, &ProjectDocument::FileColorModeChanged, flow, &HeightProfileFlow::OnViewColoursChanged);
    connect(d->project, &ProjectDocument::ClassificationMaskChanged, flow, &HeightProfileFlow::OnViewColoursChanged);
    if (d->controlPanel)
        connect(d->controlPanel, &ControlPanel::ElevationRangeChanged, flow, &HeightProfileFlow::OnViewColoursChanged);
    connect(d->projectCommands, &ProjectCommands::ProjectChanged, flow, [this] {
        if (d->project->IsOpen())
            d->heightProfileDock->SetBackgroundColor(d->project->ProfileBackgroundColor());
    });
    connect(d->projectCommands, &ProjectCommands::Unloading, flow, &HeightProfileFlow::OnProjectUnloading);

    for (QAction* action : d->actions.Actions(ids::ProfileArm)) {
        connect(action, &QAction::triggered, flow, [this, action](bool checked) {
            // A running edge detection keeps every other tool away.
            if (checked && d->edgeDetectionFlow && d->edgeDetectionFlow->RefusesOtherTool()) {
                Mirror(action, false);
                return;
            }
            d->heightProfileFlow->SetToolArmed(checked);
        });
        connect(flow, &HeightProfileFlow::ToolArmedChanged, action, [this, action](bool armed) {
            Mirror(action, armed);
            // Put away from the dock or by an unload: the tool arming follows.
            if (d->arming && d->tools.profileArmed != armed)
                d->arming->ApplyProfileMode(armed);
        });
        d->actions.MarkBound(action);
    }
}

// The guide comes from a click in the viewport. The accepted polylines join
// the features drawn since the last save, on the current layer, and the
// drawing commit's save writes them into the current sink at once: one undo
// step for all of them, the newest selected.
void MainWindow::WireEdgeDetection()
{
    PointCloudGLWidget* viewport = Viewport(d->viewer);
    EdgeDetectionFlow::Hooks hooks;
    hooks.addDock = [this](EdgeDetectionDock* dock) {
        addDockWidget(Qt::RightDockWidgetArea, dock);
        ScrollDockContent(dock);
        WidenDockOnFirstShow(this, dock, d->controlPanelDock, d->viewportDock);
    };
    hooks.sources = [this](const std::vector<EdgePoint>& guide, double margin) {
        std::vector<OctreeQuerySource> sources = EdgeSourcesFor(d->loadedClouds, guide, margin);
        if (PointCloudGLWidget* gl = Viewport(d->viewer)) {
            for (OctreeQuerySource& source : sources)
                source.classVisible = gl->GetClassificationVisibility();
        }
        return sources;
    };
    hooks.commit = [this](const std::vector<std::vector<EdgePoint>>& polylines) {
        if (!d->project || !d->project->IsOpen())
            return -1;
        const int layer = d->project->CurrentLayerCode();
        for (const auto& line : polylines) {
            PendingPolyline record;
            record.layerCode = layer;
            for (const EdgePoint& p : line)
                record.coords.insert(record.coords.end(), {p.x, p.y, p.z});
            d->pendingEdits.polylines.push_back(std::move(record));
        }
        if (PointCloudGLWidget* gl = Viewport(d->viewer)) {
            gl->SetVectorLayers(&d->pendingEdits, &d->project->LayerCatalog());
            gl->update();
        }
        UpdateProjectActions();
        // The save records each polyline it adds to the loaded sink as an
        // added record; the group makes them one step. A failed save says
        // why and keeps the polylines pending for the next.
        UndoHistory& history = d->editing->History();
        const bool ownGroup = !history.IsGroupOpen();
        if (ownGroup)
            history.BeginEditGroup();
        d->drawing->CommitTail(0);
        if (ownGroup)
            history.EndEditGroup();
        return layer;
    };
    hooks.showBusyMessage = [this, open = std::make_shared<bool>(false)] {
        if (*open)
            return;
        *open = true;
        d->prompts->AskNamed(QStringLiteral("dialog.edge-detection-busy"), QMessageBox::Information,
                             EdgeDetectionFlow::tr("Edge Detection is working"),
                             EdgeDetectionFlow::tr("Edge Detection is working hard on the selected polyline.\n\n"
                                                   "To use other tools, Pause and Accept the result, or Cancel "
                                                   "the process."),
                             QMessageBox::Close, QMessageBox::Close);
        *open = false;
    };
    hooks.toastError = [this](const QString& text) { ShowToastError(text); };
    hooks.selectGuide = [this](const std::string& cloudId, int record) {
        d->editing->SetGeometrySelection(cloudId, record);
    };
    hooks.clearGuideSelection = [this](const std::string& cloudId, int record) {
        EditingSession& editing = *d->editing;
        if (editing.SelectedFileId() == cloudId && editing.SelectedPosition() == record)
            editing.SetGeometrySelection({}, -1);
    };
    if (viewport) {
        hooks.pickGuide = [this, viewport](QPoint widgetPos) {
            const float radius = float(d->controlPanel ? d->controlPanel->GetSnapRadiusPx() : kDefaultPickRadiusPx);
            return PickGuideAt(d->loadedClouds, *viewport, widgetPos, radius, d->project->HiddenLayers());
        };
        hooks.showOverlay = [viewport](const EdgeDetectionOverlay& overlay) {
            viewport->SetEdgeDetectionOverlay(overlay);
        };
        hooks.clearOverlay = [viewport] { viewport->ClearEdgeDetectionOverlay(); };
        hooks.showProfileCircles = [viewport](bool visible) { viewport->SetEdgeProfileCirclesVisible(visible); };
    }
    auto* flow = new EdgeDetectionFlow(this, std::move(hooks), this);
    d->edgeDetectionFlow = flow;
    flow->setObjectName(QStringLiteral("edgeDetectionFlow"));
    connect(qApp, &QCoreApplication::aboutToQuit, flow, &EdgeDetectionFlow::Shutdown);
    connect(d->projectCommands, &ProjectCommands::Unloading, flow, &EdgeDetectionFlow::OnProjectUnloading);
    if (viewport) {
        connect(viewport, &PointCloudGLWidget::LeftClickedInViewport, flow, &EdgeDetectionFlow::OnViewportClick);
        connect(viewport, &PointCloudGLWidget::LeftDoubleClickedInViewport, flow,
                &EdgeDetectionFlow::OnViewportDoubleClick);
    }

    d->actions.Connect(ids::GeometryEdgeDetection, this, &MainWindow::SetEdgeDetectionArmed);
    for (QAction* action : d->actions.Actions(ids::GeometryEdgeDetection))
        connect(flow, &EdgeDetectionFlow::ArmedChanged, action, [action](bool armed) { Mirror(action, armed); });
    // However it was armed or put away (its action, Escape, another tool).
    connect(flow, &EdgeDetectionFlow::ArmedChanged, this, [this](bool armed) {
        if (d->arming)
            d->arming->OnEdgeDetectionArmed(armed);
    });
}

void MainWindow::SetEdgeDetectionArmed(bool armed)
{
    // Edge detection and the band tool never run together.
    if (armed && d->heightProfileFlow && d->heightProfileFlow->ToolArmed())
        d->heightProfileFlow->SetToolArmed(false);
    if (d->edgeDetectionFlow)
        d->edgeDetectionFlow->SetArmed(armed);
}

bool MainWindow::EdgeDetectionBusy() const
{
    return d->edgeDetectionFlow && d->edgeDetectionFlow->Busy();
}

bool MainWindow::EdgeDetectionRefusesOtherTool()
{
    return d->edgeDetectionFlow && d->edgeDetectionFlow->RefusesOtherTool();
}

bool MainWindow::EscapeAnalysisTools()
{
    if (d->heightProfileFlow && d->heightProfileFlow->OnEscape())
        return true;
    return d->edgeDetectionFlow && d->edgeDetectionFlow->OnEscape();
}

} // namespace korvane
