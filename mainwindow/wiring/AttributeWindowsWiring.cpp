#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "core/ActionIds.h"
#include "core/CloudColorMode.h"
#include "editing/EditedAttribsInspector.h"
#include "editing/RecordCommands.h"
#include "mainwindow/editing/EditingSession.h"
#include "mainwindow/editing/FeatureContextMenu.h"
#include "mainwindow/editing/GcpStyleFlow.h"
#include "mainwindow/files/ControlPoints.h"
#include "panels/ControlPanel.h"
#include "mainwindow/editing/GeometryOverlay.h"
#include "mainwindow/editing/RecordTransforms.h"
#include "mainwindow/editing/ShapeDataWindow.h"
#include "mainwindow/editing/ToolArming.h"
#include "mainwindow/editing/TopologyCommands.h"
#include "mainwindow/editing/VertexTools.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/project/ProjectCommands.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QTimer>

namespace korvane {

namespace {

// The record of a loaded file at that position, or null.
LinePolyline* RecordAt(LoadedClouds& clouds, const std::string& fileId, int position)
{
    LoadedCloud* cloud = FindLoadedCloud(clouds, fileId);
    if (!cloud || position < 0 || static_cast<std::size_t>(position) >= cloud->geometry->m_Polylines.size())
        return nullptr;
    return &cloud->geometry->m_Polylines[static_cast<std::size_t>(position)];
}

} // namespace

// The Shape DBF Data dialog, the Edit Attributes dock's edits of written
// records, the labels and the feature context menu. Runs after WireEditing:
// it needs the editing session, the arming and the vertex tools.
void MainWindow::WireAttributeWindows()
{
    const auto viewport = [this]() -> PointCloudGLWidget* { return d->viewer ? d->viewer->GlWidget() : nullptr; };

    GeometryOverlay::Hooks overlayHooks;
    overlayHooks.viewport = viewport;
    overlayHooks.controlPoints = [this] { return d->controlPoints; };
    d->overlay = new GeometryOverlay(d->loadedClouds, *d->project, std::move(overlayHooks), this);

    ShapeDataWindow::Hooks shapeHooks;
    shapeHooks.armSelectKind = [this](int kind) { d->arming->SetSelectKind(kind); };
    shapeHooks.focusCameraOn = [this](double x, double y, double z) { FocusCameraOn(x, y, z); };
    shapeHooks.flashSelection = [this] { FlashSelection(); };
    shapeHooks.editSelectedZ = [this](const std::string& fileId, const std::vector<int>& positions, int op,
                                      double value, std::vector<RecordChange>& changes, std::string& error) {
        return d->topology->EditSelectedZ(fileId, std::vector<std::int32_t>(positions.begin(), positions.end()),
                                          static_cast<FeatureCoordsWindow::ZEditOp>(op), value, changes, error);
    };
    shapeHooks.applyRecordChanges = [this](const std::vector<RecordChange>& changes, bool redo, std::string& error) {
        return d->topology->ApplyRecordChanges(changes, redo, error);
    };
    d->shapeData = new ShapeDataWindow(d->loadedClouds, *d->project, *d->editing, *d->prompts, this,
                                       std::move(shapeHooks));
    d->shapeData->setObjectName(QStringLiteral("shapeDataWindow"));
    d->actions.Connect(ids::ViewShapeData, d->shapeData, &ShapeDataWindow::Open);
    connect(d->files, &FileLoading::FileStateChanged, d->shapeData, &ShapeDataWindow::RefreshLater);
    connect(d->files, &FileLoading::EntryUnloading, d->shapeData, &ShapeDataWindow::RefreshLater);
    connect(d->files, &FileLoading::AllUnloading, d->shapeData, &ShapeDataWindow::RefreshLater);
    connect(d->project, &ProjectDocument::FileVisibilityChanged, this, [this] { d->overlay->Rebuild(); });
    connect(d->project, &ProjectDocument::LayerCatalogChanged, this, [this] {
        d->overlay->Rebuild();
        d->shapeData->Refresh();
    });

    // A new or opened project brings its own attribute columns.
    connect(d->projectCommands, &ProjectCommands::ProjectChanged, this, [this] {
        const std::vector<QString> schema = d->project->IsOpen() ? d->project->AttributeSchema()
                                                                 : std::vector<QString>{};
        if (d->attribsInspector) {
            d->attribsInspector->SetAttributeSchema(schema);
            if (!d->project->IsOpen())
                d->attribsInspector->hide();
        }
        if (ShapeDataDialog* dialog = d->shapeData->Dialog())
            dialog->SetAttributeSchema(schema);
        d->shapeData->Refresh();
        d->overlay->Rebuild();
    });

    if (EditedAttribsInspector* inspector = d->attribsInspector) {
        connect(inspector, &EditedAttribsInspector::ShapefileAttribsEdited, this,
                [this](const std::string& cloudId, int position, const QStringList& attributes) {
                    LinePolyline* record = RecordAt(d->loadedClouds, cloudId, position);
                    if (!record)
                        return;
                    record->m_Attributes.assign(attributes.begin(), attributes.end());
                    const LoadedCloud* cloud = FindLoadedCloud(d->loadedClouds, cloudId);
                    if (!cloud->path.empty() && record->m_RecordIndex >= 0)
                        d->project->SetPendingAttributeEdit(cloud->path, record->m_RecordIndex,
                                                            record->m_Attributes);
                    d->shapeData->Refresh();
                    OnSaveProject();
                    d->overlay->Rebuild();
                });
        connect(inspector, &EditedAttribsInspector::ShapefileLayerEdited, this,
                [this](const std::string& cloudId, int position, int code) {
                    // The change shows the record in the dock again: not
                    // while the dock's view is committing the combo's choice.
                    QTimer::singleShot(0, this, [this, cloudId, position, code] {
                        d->editing->Commands().ChangeRecordLayerByCode(cloudId, position, code);
                    });
                });
        connect(inspector, &EditedAttribsInspector::ShowCoordsRequested, this,
                [this](const std::string& cloudId, int position) {
                    d->editing->Coords().BindCoordsWindow(cloudId, position, true);
                });
    }

    // The control-point dialog of the project tree, and a restyle whenever a
    // control-point file's glyph or the catalogue's colours change.
    if (ControlPanel* panel = d->controlPanel) {
        // Turning the edit-attributes setting off empties and hides the dock.
        connect(panel, &ControlPanel::EditAttributesEnabledChanged, this, [this](bool on) {
            if (d->project->IsOpen())
                d->project->SetEditAttributes(on);
            if (!on && d->attribsInspector) {
                d->attribsInspector->Clear();
                d->attribsInspector->hide();
            }
        });
        const auto gcpStyle = [this, viewport] {
            return GcpStyleFlow{*d->project, d->controlPoints, *d->overlay, *d->prompts, viewport, d->controlPanel,
                                this};
        };
        connect(panel, &ControlPanel::GcpShapeSizeRequested, this,
                [gcpStyle](const std::string& id) { gcpStyle().RunGcpShapeSizeDialog(id); });
        // A style chosen in the panel is stored and drawn at once.
        connect(panel, &ControlPanel::GcpStyleChanged, this,
                [this, gcpStyle](const std::string& id, int size, GcpShape shape) {
                    d->project->SetFileGcpStyle(id, size, shape);
                    gcpStyle().ReapplyGcpStyle(id);
                });
        // The glyphs take their layer's colour: a catalogue change (queued
        // like the layer rows, after the change that announced it) or a new
        // layer for a control-point file restyles them.
        connect(d->project, &ProjectDocument::LayerCatalogChanged, this, [this, gcpStyle] {
            if (!d->project->IsOpen())
                return;
            for (const ProjectFileEntry& file : d->project->Files()) {
                if (file.role == kRoleControlPoints)
                    gcpStyle().ReapplyGcpStyle(file.id);
            }
        }, Qt::QueuedConnection);
        // A control-point file moved to another layer: its points take the
        // layer's colour, in the viewport and in the panel's glyph.
        connect(panel, &ControlPanel::ControlPointSetLayerRequested, this,
                [this, gcpStyle](const std::string& id, int code) {
                    const LayerDefinition* layer = d->project->LayerCatalog().FindByCode(code);
                    if (!layer || !d->project->FindFile(id))
                        return;
                    if (d->viewer)
                        d->viewer->SetCloudLayerColor(id, layer->color);
                    d->project->SetFileLayerCode(id, true, code);
                    d->project->SetFileColorMode(id, int(CloudColorMode::LayerColor));
                    gcpStyle().ReapplyGcpStyle(id);
                    UpdateGcpControls();
                });
    }
    if (d->controlPoints) {
        connect(d->controlPoints, &ControlPoints::MarkersChanged, this, [this] { d->overlay->Rebuild(); });
    }

    FeatureContextMenu::Hooks menuHooks;
    menuHooks.viewportWindow = [viewport]() -> QWindow* { return viewport(); };
    menuHooks.armedSelectKind = [this] { return d->arming->GetArmedSelectKind(); };
    menuHooks.projectToTerrain = [this](const std::string& fileId, int position) {
        d->topology->ProjectToTerrain(fileId, position);
    };
    d->contextMenu = new FeatureContextMenu(d->tools, d->loadedClouds, *d->project, *d->editing, *d->vertexTools,
                                            *d->transforms, d->actions, this, std::move(menuHooks));
    d->contextMenu->setObjectName(QStringLiteral("featureContextMenu"));
    if (PointCloudGLWidget* glWidget = viewport()) {
        connect(glWidget, &PointCloudGLWidget::ContextMenuRequestedInViewport, d->contextMenu,
                &FeatureContextMenu::OnContextMenuRequestedInViewport);
    }
}

} // namespace korvane
