#include "mainwindow/editing/FeatureContextMenu.h"

#include "core/ActionIds.h"
#include "editing/ToolState.h"
#include "mainwindow/actions/ActionHub.h"
#include "mainwindow/actions/ActionTable.h"
#include "mainwindow/editing/EditingSession.h"
#include "mainwindow/editing/RecordTransforms.h"
#include "mainwindow/editing/VertexTools.h"
#include "panels/ContextMenu.h"
#include "project/FeatureMeasures.h"
#include "project/ProjectDocument.h"
#include "vectorstore/ShapelibSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QListWidget>
#include <QMenu>
#include <QWidgetAction>
#include <QWindow>

#include <algorithm>

namespace korvane {

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate(kWindowContext, text);
}

// The tools of the polygon commands, armed from the menu as from their
// tool-bar buttons; an entry whose tool is not built yet stays disabled.
struct ToolEntry {
    const char* objectName;
    const char* text;
    const char* actionId;
};
const ToolEntry kToolEntries[] = {
    {"feature-context.polygon-from-polylines", QT_TRANSLATE_NOOP("korvane::MainWindow", "Polygon from Polylines"),
     ids::ObjectPolygonFromPolylines},
    {"feature-context.auto-complete", QT_TRANSLATE_NOOP("korvane::MainWindow", "Auto-complete Polygon"),
     ids::ObjectPolygonAuto},
    {"feature-context.cut", QT_TRANSLATE_NOOP("korvane::MainWindow", "Cut Polygon"), ids::ObjectCutPolygon},
    {"feature-context.explode", QT_TRANSLATE_NOOP("korvane::MainWindow", "Explode"), ids::GeometryExplode},
    {"feature-context.join", QT_TRANSLATE_NOOP("korvane::MainWindow", "Join"), ids::GeometryJoin},
};

} // namespace

FeatureContextMenu::FeatureContextMenu(ToolState& state, LoadedClouds& clouds, ProjectDocument& document,
                                       EditingSession& session, VertexTools& vertexTools,
                                       RecordTransforms& transforms, const ActionHub& actions, QWidget* window,
                                       Hooks hooks)
    : QObject(window)
    , m_State(state)
    , m_Clouds(clouds)
    , m_Document(document)
    , m_Session(session)
    , m_VertexTools(vertexTools)
    , m_Transforms(transforms)
    , m_Actions(actions)
    , m_Window(window)
    , m_Hooks(std::move(hooks))
{
}

void FeatureContextMenu::OnContextMenuRequestedInViewport(QPoint widgetPos)
{
    QWindow* viewport = m_Hooks.viewportWindow ? m_Hooks.viewportWindow() : nullptr;
    if (!viewport)
        return;
    // A pending transform is never carried into a menu: the right click
    // commits a Scale or Rotate and drops a Move or Copy.
    if (m_State.pendingTransform) {
        const TransformKind kind = m_State.pendingTransform->kind;
        if (kind == TransformKind::Scale || kind == TransformKind::Rotate)
            m_Transforms.CommitPendingRotateScale();
        else
            m_Transforms.CancelTransform();
        return;
    }
    const std::optional<int> armed = m_Hooks.armedSelectKind ? m_Hooks.armedSelectKind() : std::nullopt;
    const std::vector<FeatureHit> hits = m_VertexTools.PickFeaturesAt(widgetPos, armed.value_or(0));
    if (hits.empty())
        return;
    const FeatureHit& hit = hits.front();
    LoadedCloud* cloud = FindLoadedCloud(m_Clouds, hit.sourceId);
    if (!cloud || hit.polylineIndex < 0
        || static_cast<std::size_t>(hit.polylineIndex) >= cloud->geometry->m_Polylines.size()
        || cloud->geometry->m_Polylines[static_cast<std::size_t>(hit.polylineIndex)].m_Coords.empty())
        return;
    m_Session.SetGeometrySelection(cloud->id, hit.polylineIndex);

    QMenu* menu = NewContextMenu(m_Window, QStringLiteral("feature-context.menu"));
    Populate(*menu, *cloud, hit.polylineIndex, widgetPos);
    m_Menu = menu;
    menu->popup(viewport->mapToGlobal(widgetPos));
}

void FeatureContextMenu::Populate(QMenu& menu, LoadedCloud& cloud, int position, QPoint widgetPos)
{
    // The menu acts on the record that was clicked, whatever the selection
    // becomes while it is open.
    const std::string fileId = cloud.id;
    const LinePolyline& record = cloud.geometry->m_Polylines[static_cast<std::size_t>(position)];
    const bool persisted = EditedGeometryShapeExporter::EndsWithShp(cloud.path) && record.m_RecordIndex >= 0;
    const bool point = FeatureKindOf(record) == FeatureKind::Point;

    AddLayerSubmenu(menu, fileId, position, record);
    const auto add = [&menu](const char* name, const char* text, bool enabled, auto handler) {
        QAction* action = menu.addAction(Tr(text));
        action->setObjectName(QString::fromLatin1(name));
        action->setEnabled(enabled);
        QObject::connect(action, &QAction::triggered, &menu, handler);
        return action;
    };
    add("feature-context.show-coords", QT_TRANSLATE_NOOP("korvane::MainWindow", "Show Coords"), true,
        [this, fileId, position] { m_Session.Coords().BindCoordsWindow(fileId, position, true); });
    add("feature-context.edit-attributes", QT_TRANSLATE_NOOP("korvane::MainWindow", "Edit Attributes"), true,
        [this, fileId, position] { m_Session.OpenAttribsForRecord(fileId, position, true); });
    const auto arm = [this, fileId, position, widgetPos](TransformKind kind) {
        return [this, fileId, position, widgetPos, kind] {
            m_Transforms.ArmRecordTransform(kind, fileId, position, widgetPos);
        };
    };
    add("feature-context.copy", QT_TRANSLATE_NOOP("korvane::MainWindow", "Copy"), persisted, arm(TransformKind::Copy));
    add("feature-context.move", QT_TRANSLATE_NOOP("korvane::MainWindow", "Move"), persisted, arm(TransformKind::Move));
    add("feature-context.scale", QT_TRANSLATE_NOOP("korvane::MainWindow", "Scale"), persisted && !point,
        arm(TransformKind::Scale));
    add("feature-context.rotate", QT_TRANSLATE_NOOP("korvane::MainWindow", "Rotate"), persisted && !point,
        arm(TransformKind::Rotate));
    const bool canDrape = AnyVisibleCloud() && m_Hooks.projectToTerrain;
    QAction* drape = add("feature-context.project-to-terrain", QT_TRANSLATE_NOOP("korvane::MainWindow", "Project to Terrain"),
                         canDrape, [this, fileId, position] {
                             if (m_Hooks.projectToTerrain)
                                 m_Hooks.projectToTerrain(fileId, position);
                         });
    drape->setToolTip(canDrape ? Tr(QT_TRANSLATE_NOOP("korvane::MainWindow",
                                                      "Set each vertex's height from the point cloud above or below "
                                                      "it. The surface follows the active classification filter."))
                               : Tr(QT_TRANSLATE_NOOP("korvane::MainWindow", "No visible point cloud to project onto.")));
    add("feature-context.delete", QT_TRANSLATE_NOOP("korvane::MainWindow", "Delete"), true, [this, fileId, position] {
        m_Session.Commands().DeleteRecord(fileId, position, Tr(QT_TRANSLATE_NOOP("korvane::MainWindow", "Delete")));
    });
    AddToolEntries(menu);
}

void FeatureContextMenu::AddLayerSubmenu(QMenu& menu, const std::string& fileId, int position,
                                         const LinePolyline& record)
{
    QMenu* submenu = AddSubmenu(menu, Tr(QT_TRANSLATE_NOOP("korvane::MainWindow", "Change Layer")));
    submenu->setObjectName(QStringLiteral("feature-context.change-layer"));
    if (!m_Document.IsOpen() || m_Document.LayerCatalog().IsEmpty()) {
        submenu->setEnabled(false);
        return;
    }
    auto* list = new QListWidget(submenu);
    list->setObjectName(QStringLiteral("feature-context.layer-list"));
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setFrameShape(QFrame::NoFrame);
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    const std::optional<std::uint8_t> bit = LayerTypeBitForFeatureKind(static_cast<int>(FeatureKindOf(record)));
    const auto& layers = m_Document.LayerCatalog().Layers();
    for (const LayerDefinition& layer : layers) {
        QPixmap swatch(12, 12);
        swatch.fill(layer.color);
        const bool current = layer.code == record.m_LayerCode;
        auto* item = new QListWidgetItem(QIcon(swatch),
                                         QStringLiteral("%1%2 \u2014 %3")
                                             .arg(current ? QStringLiteral("\u2713 ") : QStringLiteral("    "))
                                             .arg(layer.code)
                                             .arg(layer.name),
                                         list);
        item->setData(Qt::UserRole, layer.code);
        if (bit && !(layer.typeMask & *bit))
            item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
        if (current)
            list->setCurrentItem(item);
    }
    const int rowHeight = std::max(list->sizeHintForRow(0), 16);
    list->setFixedHeight(std::min(static_cast<int>(layers.size()), 10) * rowHeight + 4);
    list->setMinimumWidth(260);
    auto* action = new QWidgetAction(submenu);
    action->setDefaultWidget(list);
    submenu->addAction(action);
    QMenu* top = &menu;
    connect(list, &QListWidget::itemClicked, top, [this, top, fileId, position](QListWidgetItem* item) {
        if (!item || !(item->flags() & Qt::ItemIsEnabled))
            return;
        const int code = item->data(Qt::UserRole).toInt();
        top->close();
        // The click is still being delivered to the list inside the menu:
        // the change (which may ask something) runs once it is over.
        QMetaObject::invokeMethod(
            this, [this, fileId, position, code] { m_Session.Commands().ChangeRecordLayerByCode(fileId, position, code); },
            Qt::QueuedConnection);
    });
}

void FeatureContextMenu::AddToolEntries(QMenu& menu)
{
    menu.addSeparator();
    for (const ToolEntry& entry : kToolEntries) {
        QAction* entryAction = menu.addAction(Tr(entry.text));
        entryAction->setObjectName(QString::fromLatin1(entry.objectName));
        QAction* tool = m_Actions.Action(entry.actionId);
        const bool usable = tool && !m_Actions.Waits(tool) && tool->isEnabled();
        entryAction->setEnabled(usable);
        if (!usable)
            continue;
        QPointer<QAction> target(tool);
        connect(entryAction, &QAction::triggered, &menu, [target] {
            if (!target)
                return;
            // A checkable tool is armed, not toggled off by a second pick.
            if (target->isCheckable() && target->isChecked())
                return;
            target->trigger();
        });
    }
}

bool FeatureContextMenu::AnyVisibleCloud() const
{
    return std::any_of(m_Clouds.begin(), m_Clouds.end(), [](const auto& cloud) {
        return cloud->visible && cloud->hierarchy && cloud->loader;
    });
}

} // namespace korvane
