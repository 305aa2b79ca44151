// The fence rows at the end of the project files tree, the context menus of
// its rows, and its Delete and Backspace keys. Every entry leaves as a panel
// signal; a menu captures the row's id when it opens and never reads the row
// again, since the window may rebuild the tree while the menu is up.
#include "panels/ControlPanel.h"
#include "panels/ControlPanelPrivate.h"
#include "panels/ContextMenu.h"
#include "panels/PanelPrompts.h"
#include "project/ProjectPaths.h"

#include <QActionGroup>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>

#include <algorithm>

namespace korvane {

namespace {

// A reserved row id. OnTreeContextMenu tests it after the fence kind but before the "shapeset"
// kind, so this row gets the sink menu without Remove, whatever its kind role holds.
const QString kBundleId = QStringLiteral("__bundle__");

// The column-0 font is copied and only its weight is changed, so the row keeps its other font
// settings; column 1 stays as it was.
void SetBoldRow(QTreeWidgetItem* item)
{
    QFont font = item->font(0);
    font.setWeight(QFont::Bold);
    item->setFont(0, font);
}

QMenu* NewMenu(QWidget* parent, const char* objectName)
{
    return NewContextMenu(parent, QLatin1String(objectName));
}

// The object name lets an entry be found by name; callers connect to the returned action's
// triggered signal.
QAction* AddEntry(QMenu* menu, const QString& text, const char* objectName)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(QLatin1String(objectName));
    return action;
}

} // namespace

// Appends a "Fences" header and then one top-level row per fence after the rows already in the
// tree. An empty list adds nothing, not even the header. Signals are blocked while check states
// and selection are set, and the earlier blocking state is put back rather than cleared, so a
// caller's own blocking still holds afterwards.
void ControlPanel::PopulateFences(const std::vector<FenceRow>& fences, const std::string& selectedFenceId)
{
    QTreeWidget* tree = d->projectTree;
    if (!tree || fences.empty())
        return;
    const bool blocked = tree->blockSignals(true);
    // The header only has ItemIsEnabled, so it can't be selected or checked, and its
    // "fence-header" kind makes the context menu skip it.
    auto* header = new QTreeWidgetItem(tree, {tr("Fences")});
    header->setFirstColumnSpanned(true);
    header->setFlags(Qt::ItemIsEnabled);
    header->setData(0, KindRole, QStringLiteral("fence-header"));
    SetBoldRow(header);
    for (const FenceRow& fence : fences) {
        auto* item = new QTreeWidgetItem(tree, {fence.name, tr("Box")});
        // The row just appended is the last top-level item, so its index is count - 1. For
        // example, with 5 file rows and the header at index 5, the first fence gets index 6.
        // emplace keeps an existing key, so a repeated fence id keeps its first index.
        d->rowById.emplace(fence.id, tree->topLevelItemCount() - 1);
        item->setData(0, IdRole, QString::fromStdString(fence.id));
        item->setData(0, KindRole, QStringLiteral("fence"));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // Column 0's check box carries the fence's enabled state and column 1's carries its box
        // visibility, as the two tooltips say.
        item->setCheckState(0, fence.enabled ? Qt::Checked : Qt::Unchecked);
        item->setToolTip(0, tr("Show fence (clip the LAS to this box)"));
        item->setCheckState(1, fence.boxVisible ? Qt::Checked : Qt::Unchecked);
        item->setToolTip(1, tr("Show this fence's bounding box"));
        // An empty selection id selects nothing, even for a fence whose id is also empty.
        if (!selectedFenceId.empty() && selectedFenceId == fence.id) {
            item->setSelected(true);
            SetBoldRow(item);
        }
    }
    tree->blockSignals(blocked);
}

// Returns true only for a Delete or Backspace it acts on, which takes that key from the tree.
// Every other event goes on to the tree as usual.
bool ControlPanel::HandleTreeEvent(QObject* watched, QEvent* event)
{
    QTreeWidget* tree = d->projectTree;
    if (!tree)
        return false;
    if (watched == tree->viewport() && event->type() == QEvent::MouseButtonPress) {
        // The press position is in viewport coordinates. Returning false leaves the press for the
        // tree to handle as normal.
        d->lastTreePress = static_cast<QMouseEvent*>(event)->position().toPoint();
        return false;
    }
    // A taller or newly shown view shows rows that may still lack their widget.
    if (watched == tree->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        SyncRowWidgets();
        return false;
    }
    // Only key presses sent to the tree itself reach the Delete and Backspace handling below.
    if (watched != tree || event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    QTreeWidgetItem* current = tree->currentItem();
    if ((key != Qt::Key_Delete && key != Qt::Key_Backspace) || !current)
        return false;
    const std::string id = current->data(0, IdRole).toString().toStdString();
    // Any current row whose kind is not "fence" is removed as a project file by its id.
    if (current->data(0, KindRole).toString() == QLatin1String("fence"))
        emit FenceDeleted(id);
    else
        emit ProjectRemoveFileClicked(id);
    return true;
}

void ControlPanel::OnTreeContextMenu(const QPoint& position)
{
    // The position is in viewport coordinates, the same ones itemAt expects, so it is mapped to
    // global through the viewport as well.
    QTreeWidgetItem* item = d->projectTree ? d->projectTree->itemAt(position) : nullptr;
    if (!item)
        return;
    const QString id = item->data(0, IdRole).toString();
    const QString kind = item->data(0, KindRole).toString();
    // Header rows have no menu.
    if (kind == QLatin1String("fence-header") || kind == QLatin1String("controlpoint-header"))
        return;
    const QPoint global = d->projectTree->viewport()->mapToGlobal(position);
    if (kind == QLatin1String("fence"))
        ShowFenceMenu(id.toStdString(), item->text(0), global);
    else if (id == kBundleId)
        ShowSinkMenu(id.toStdString(), false, item->data(0, CurrentSinkRole).toBool(), global);
    else if (kind == QLatin1String("shapeset"))
        ShowSinkMenu(id.toStdString(), true, item->data(0, CurrentSinkRole).toBool(), global);
    else
        ShowFileMenu(item, global);
}

void ControlPanel::ShowFenceMenu(const std::string& id, const QString& name, const QPoint& globalPos)
{
    QMenu* menu = NewMenu(this, "projecttree.fence-menu");
    // The lambdas capture the id and name by value. popup returns at once, so the entries fire
    // later through these connections.
    connect(AddEntry(menu, tr("Rename…"), "projecttree.fence.rename"), &QAction::triggered, this, [this, id, name] {
        const std::optional<QString> text = d->prompts->Text(this, tr("Rename Fence"), tr("Name:"), name);
        // A cancelled prompt gives no value and a name of only spaces trims to empty; either way
        // no rename is sent. The fence's current name fills the field to start with.
        const QString trimmed = text ? text->trimmed() : QString();
        if (!trimmed.isEmpty())
            emit FenceRenamed(id, trimmed);
    });
    connect(AddEntry(menu, tr("Adjust Sides…"), "projecttree.fence.adjust-sides"), &QAction::triggered, this,
            [this, id] { emit FenceEditRequested(id); });
    connect(AddEntry(menu, tr("Rotate Fence…"), "projecttree.fence.rotate"), &QAction::triggered, this,
            [this, id] { emit FenceRotateRequested(id); });
    connect(AddEntry(menu, tr("Delete Fence"), "projecttree.fence.delete"), &QAction::triggered, this,
            [this, id] { emit FenceDeleted(id); });
    menu->popup(globalPos);
}

void ControlPanel::ShowSinkMenu(const std::string& id, bool shapeSet, bool current, const QPoint& globalPos)
{
    // With shapeSet false (the bundle row), the menu holds only "Make it Current".
    QMenu* menu = NewMenu(this, shapeSet ? "projecttree.shapeset-menu" : "projecttree.bundle-menu");
    QAction* makeCurrent = AddEntry(menu, tr("Make it Current"),
                                    shapeSet ? "projecttree.shapeset.make-current" : "projecttree.bundle.make-current");
    makeCurrent->setEnabled(!current);
    // The entry is disabled for the current sink, and the captured flag guards the emit as well.
    connect(makeCurrent, &QAction::triggered, this, [this, id, current] {
        if (!current)
            emit MakeShapefileCurrentClicked(id);
    });
    if (shapeSet) {
        menu->addSeparator();
        // This entry uses the same object name as the file menu's Remove.
        connect(AddEntry(menu, tr("Remove"), "projecttree.file.remove"), &QAction::triggered, this,
                [this, id] { emit ProjectRemoveFileClicked(id); });
    }
    menu->popup(globalPos);
}

// Builds the menu in sections, each closed by a separator. The row's kind role serves as its file
// format here. "Details…" and "Remove" always come last.
void ControlPanel::ShowFileMenu(QTreeWidgetItem* item, const QPoint& globalPos)
{
    const std::string id = item->data(0, IdRole).toString().toStdString();
    const QString format = item->data(0, KindRole).toString();
    const bool ortho = format == QLatin1String("tif") || format == QLatin1String("tiff");
    QMenu* menu = NewMenu(this, "projecttree.file-menu");
    // Connects an action so that it emits the given signal member with this row's captured id,
    // which saves writing a lambda for each entry.
    const auto emitting = [this, id](QAction* action, void (ControlPanel::*signal)(std::string)) {
        connect(action, &QAction::triggered, this, [this, id, signal] { emit(this->*signal)(id); });
    };

    if (format == QLatin1String("shp")) {
        QAction* makeCurrent = AddEntry(menu, tr("Make it Current"), "projecttree.file.make-current");
        const bool current = item->data(0, CurrentSinkRole).toBool();
        makeCurrent->setEnabled(!current);
        emitting(makeCurrent, &ControlPanel::MakeShapefileCurrentClicked);
        menu->addSeparator();
    }
    if (ortho) {
        QMenu* adjust = AddSubmenu(*menu, tr("Adjust Z"));
        adjust->setObjectName(QStringLiteral("projecttree.file.adjust-z-menu"));
        emitting(AddEntry(adjust, tr("Set Z to 0"), "projecttree.file.zero-z"), &ControlPanel::OrthoZeroZRequested);
        adjust->addSeparator();
        // The Z sources are the point-cloud rows in the tree at the moment the menu opens. If
        // there are none, the submenu holds only "Set Z to 0" and a separator.
        for (int i = 0; i < d->projectTree->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = d->projectTree->topLevelItem(i);
            if (!IsPointCloudFile(row->data(0, KindRole).toString().toStdString()))
                continue;
            QAction* source = adjust->addAction(tr("Min Z of %1").arg(row->text(0)));
            const std::string sourceId = row->data(0, IdRole).toString().toStdString();
            source->setData(QString::fromStdString(sourceId));
            connect(source, &QAction::triggered, this,
                    [this, id, sourceId] { emit OrthoAdjustZRequested(id, sourceId); });
        }
        menu->addSeparator();
    }
    if (d->splatFileIds.count(id)) {
        QMenu* scale = AddSubmenu(*menu, tr("Scale"));
        scale->setObjectName(QStringLiteral("projecttree.file.splat-scale-menu"));
        // The exclusive group keeps a single factor checked. It is parented to the submenu, so it
        // goes away with the submenu.
        auto* group = new QActionGroup(scale);
        group->setExclusive(true);
        // A missing role reads as 0 and is clamped to 1; a stored 14 is clamped to 10. Either way,
        // one entry starts out checked.
        const int stored = std::clamp(item->data(0, SplatScaleRole).toInt(), 1, 10);
        for (int factor = 1; factor <= 10; ++factor) {
            QAction* entry = scale->addAction(factor == 1 ? tr("1× (original)") : tr("%1×").arg(factor));
            entry->setObjectName(QStringLiteral("projecttree.file.splat-scale.%1").arg(factor));
            entry->setCheckable(true);
            entry->setChecked(factor == stored);
            entry->setData(factor);
            group->addAction(entry);
            // Each lambda captures its own factor by value, so every entry sends its own factor.
            connect(entry, &QAction::triggered, this, [this, id, factor] { emit SplatScaleRequested(id, factor); });
        }
        emitting(AddEntry(menu, tr("Move to Position…"), "projecttree.file.splat-move"),
                 &ControlPanel::SplatMoveRequested);
        menu->addSeparator();
    }
    // Control-point files get entries for their shape, size and axis order.
    if (item->data(0, ControlPointFileRole).toBool()) {
        emitting(AddEntry(menu, tr("Set Shape && Size…"), "projecttree.file.gcp-shape-size"),
                 &ControlPanel::GcpShapeSizeRequested);
        emitting(AddEntry(menu, tr("Switch X with Y"), "projecttree.file.gcp-switch-xy"),
                 &ControlPanel::GcpSwitchXyRequested);
        menu->addSeparator();
    }
    // "Locate File…" appears only for a file that failed to load.
    if (item->data(0, LoadFailedRole).toBool())
        emitting(AddEntry(menu, tr("Locate File…"), "projecttree.file.locate"), &ControlPanel::LocateFileRequested);
    if (IsPointCloudFile(format.toStdString()))
        emitting(AddEntry(menu, tr("Rebuild Octree"), "projecttree.file.rebuild-octree"),
                 &ControlPanel::RebuildOctreeRequested);
    emitting(AddEntry(menu, tr("Details…"), "projecttree.file.details"), &ControlPanel::ProjectFileDetailsRequested);
    emitting(AddEntry(menu, tr("Remove"), "projecttree.file.remove"), &ControlPanel::ProjectRemoveFileClicked);
    menu->popup(globalPos);
}

} // namespace korvane
