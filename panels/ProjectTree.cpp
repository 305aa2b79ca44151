// The project files tree of the Project section: the geometry bundle, the
// shape sets, the data files and the control points (their column-1 widgets
// are in ProjectTreeRowWidgets.cpp). Rebuilt wholesale by the window; single
// rows change through the setters; the user's actions leave as panel signals.
#include "panels/ControlPanel.h"
#include "panels/ControlPanelPrivate.h"
#include "panels/ProjectTreeRows.h"
#include "project/LayerTable.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>

namespace korvane {

using namespace projecttree;

namespace {

// The IdRole value of the geometry bundle row, so that it too can be found and reported by id.
const QString kBundleId = QStringLiteral("__bundle__");

// The colour-mode value that SyncElevationBinding treats as elevation colouring, read from the
// row's combo or ColorModeRole.
constexpr int kElevationMode = 2;

// Marks the current sink with a green frame.
class CurrentShapefileDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Default painting first, then a frame inset by one pixel so the 2-pixel pen stays inside the
    // cell.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (!index.isValid() || !index.data(CurrentSinkRole).toBool())
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QPen(QColor(QStringLiteral("#2ecc71")), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option.rect.adjusted(1, 1, -2, -2));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Four extra pixels of height leave room for the frame.
        return QStyledItemDelegate::sizeHint(option, index) + QSize(0, 4);
    }
};

// Only column 0 changes weight.
void SetBold(QTreeWidgetItem* item, bool bold)
{
    QFont font = item->font(0);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    item->setFont(0, font);
}

} // namespace

// Column 0 holds the names and stretches; column 1 has a fixed width for the row widgets. The
// viewport gets the event filter too, since mouse presses land on the viewport rather than on the
// tree widget.
void ControlPanel::SetupProjectTree(QBoxLayout* layout)
{
    auto* tree = new ProjectTreeWidget(this);
    tree->setObjectName(QStringLiteral("panel.project.tree"));
    tree->setColumnCount(2);
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(false);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    tree->setMinimumHeight(60);
    tree->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    tree->setItemDelegateForColumn(0, new CurrentShapefileDelegate(tree));
    tree->installEventFilter(this);
    tree->viewport()->installEventFilter(this);
    layout->addWidget(tree);
    d->projectTree = tree;
    SetupRowWidgets();

    // Column 1 checks only mean something on fence rows, where they toggle the fence's box. Column
    // 0 checks toggle a fence or a file. RefreshProjectTree blocks signals, so rebuilding rows
    // never arrives here.
    connect(tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        const std::string id = IdOf(item);
        const bool fence = item->data(0, KindRole).toString() == QLatin1String("fence");
        const bool checked = item->checkState(column) == Qt::Checked;
        if (column == 1) {
            if (fence)
                emit FenceBoxVisibilityToggled(id, checked);
            return;
        }
        if (column != 0)
            return;
        if (fence)
            emit FenceVisibilityToggled(id, checked);
        else
            emit ProjectFileVisibilityChanged(id, checked);
    });
    connect(tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { OnTreeItemClicked(item); });
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item->data(0, KindRole).toString() == QLatin1String("fence"))
            emit FenceDoubleClicked(IdOf(item));
        else
            emit ProjectFileDoubleClicked(IdOf(item));
    });
    // The elevation binding is updated before the new current id is announced.
    connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        SyncElevationBinding();
        emit CurrentProjectFileChanged(IdOf(current));
    });
    connect(tree, &QTreeWidget::customContextMenuRequested, this, &ControlPanel::OnTreeContextMenu);
}

// The position of the last press decides the action. Take a check width of 13, an icon width of 16
// and a row left edge of 0. Then x below 21 is the check box, which is ignored. On a row with an
// icon, x below 41 is the warning icon. Anything further right selects the file. Fence rows skip
// the icon test.
void ControlPanel::OnTreeItemClicked(QTreeWidgetItem* item)
{
    const QRect rect = d->projectTree->visualItemRect(item);
    const int checkWidth = d->projectTree->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, d->projectTree);
    const int x = d->lastTreePress.x();
    // A click on the check box only toggles it.
    if (x < rect.left() + checkWidth + 8)
        return;
    const std::string id = IdOf(item);
    if (item->data(0, KindRole).toString() == QLatin1String("fence")) {
        emit FenceSelected(id);
        return;
    }
    if (!item->icon(0).isNull()) {
        int iconWidth = d->projectTree->iconSize().width();
        // Falls back to 16 pixels when the tree reports no icon size.
        if (iconWidth <= 0)
            iconWidth = 16;
        if (x < rect.left() + checkWidth + iconWidth + 12) {
            emit ProjectFileErrorClicked(id);
            return;
        }
    }
    emit ProjectFileClicked(id);
}

// Every row the panel adds is indexed by its id, so an id without a row (a
// shape set's member file, say) costs no walk over the tree either.
QTreeWidgetItem* ControlPanel::FindTopLevelRow(const std::string& id) const
{
    if (!d->projectTree || id.empty())
        return nullptr;
    const auto known = d->rowById.find(id);
    if (known == d->rowById.end())
        return nullptr;
    // The stored index is checked against the row's own id, so an index left over from an older
    // build yields null rather than the wrong row.
    QTreeWidgetItem* item = d->projectTree->topLevelItem(known->second);
    return item && item->data(0, IdRole).toString() == QString::fromStdString(id) ? item : nullptr;
}

// Stored only; the bundle row reflects it at the next RefreshProjectTree.
void ControlPanel::SetGeometryBundleInfo(bool present, bool visible, bool isCurrentSink, const QString& name)
{
    d->bundlePresent = present;
    d->bundleVisible = visible;
    d->bundleIsCurrentSink = isCurrentSink;
    d->bundleName = name;
}

void ControlPanel::RefreshProjectTree(const std::vector<ProjectFileEntry>& files,
                                      const std::unordered_map<std::string, QString>& loadErrors,
                                      const std::string& currentExternalSinkFileId,
                                      const std::vector<ShapeSetRow>& shapeSets)
{
    QTreeWidget* tree = d->projectTree;
    if (!tree)
        return;
    // The current row is remembered by id, since every item is deleted by clear below.
    const QString remembered = tree->currentItem() ? tree->currentItem()->data(0, IdRole).toString() : QString();
    // Signals stay blocked for the whole rebuild, so clearing and refilling emits neither
    // itemChanged nor currentItemChanged.
    const bool blocked = tree->blockSignals(true);
    tree->setUpdatesEnabled(false);
    d->rowWidgetsHeld = true;
    tree->clear();
    d->rowById.clear();
    // The range of rows with widgets is reset to empty (last before first) along with the cleared
    // tree.
    d->rowWidgetFirst = 0;
    d->rowWidgetLast = -1;
    if (d->rowWidgetDelegate)
        d->rowWidgetDelegate->Measure();
    const Qt::ItemFlags checkable = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    const QIcon warning = style()->standardIcon(QStyle::SP_MessageBoxWarning);

    // Rows are filled before they join the tree, then added at once: every
    // change to a row in a tree lays the whole tree out again.
    QList<QTreeWidgetItem*> rows;
    if (d->bundlePresent) {
        auto* item = new QTreeWidgetItem({tr("%1 GDB").arg(d->bundleName)});
        item->setData(0, IdRole, kBundleId);
        item->setData(0, KindRole, QStringLiteral("bundle"));
        item->setFlags(checkable);
        item->setCheckState(0, d->bundleVisible ? Qt::Checked : Qt::Unchecked);
        item->setData(0, CurrentSinkRole, d->bundleIsCurrentSink);
        SetBold(item, d->bundleIsCurrentSink);
        rows << item;
    }

    // Each shape set lists the failures of its member files.
    std::unordered_map<std::string, QStringList> setErrors;
    // Only shape sets list member failures. For example, a failing member "a.shp" with "bad
    // header" adds the line "a.shp: bad header" under its set's id.
    if (!shapeSets.empty()) {
        for (const ProjectFileEntry& entry : files) {
            if (entry.shapeSetId.empty())
                continue;
            if (const auto error = loadErrors.find(entry.id); error != loadErrors.end())
                setErrors[entry.shapeSetId] << QStringLiteral("%1: %2").arg(QString::fromStdString(entry.localName),
                                                                             error->second);
        }
    }
    for (const ShapeSetRow& set : shapeSets) {
        auto* item = new QTreeWidgetItem({tr("%1 GDB").arg(set.name)});
        item->setData(0, IdRole, QString::fromStdString(set.id));
        item->setData(0, KindRole, QStringLiteral("shapeset"));
        item->setFlags(checkable);
        item->setCheckState(0, set.visible ? Qt::Checked : Qt::Unchecked);
        item->setData(0, CurrentSinkRole, set.current);
        SetBold(item, set.current);
        const auto found = setErrors.find(set.id);
        const QStringList errors = found != setErrors.end() ? found->second : QStringList();
        item->setToolTip(0, set.folder);
        if (!errors.isEmpty()) {
            item->setIcon(0, warning);
            item->setToolTip(0, set.folder + QLatin1Char('\n') +
                                    tr("Failed to load:\n%1").arg(errors.join(QLatin1Char('\n'))));
            item->setForeground(0, QColor(192, 96, 96));
        }
        rows << item;
    }

    bool anyControlPoints = false;
    // Control-point files are held back for their own group. Members of a shape set get no row of
    // their own, so FindTopLevelRow finds nothing for them.
    for (const ProjectFileEntry& entry : files) {
        if (entry.role == kRoleControlPoints)
            anyControlPoints = true;
        else if (entry.shapeSetId.empty())
            rows << MakeFileRow(entry, loadErrors, currentExternalSinkFileId, warning);
    }
    if (anyControlPoints) {
        auto* header = new QTreeWidgetItem({tr("Control Points")});
        // The header is neither selectable nor checkable and has no id, so it is never indexed or
        // reported.
        header->setFlags(Qt::ItemIsEnabled);
        header->setData(0, KindRole, QStringLiteral("controlpoint-header"));
        SetBold(header, true);
        rows << header;
        for (const ProjectFileEntry& entry : files) {
            if (entry.role == kRoleControlPoints)
                rows << MakeFileRow(entry, loadErrors, currentExternalSinkFileId, warning);
        }
    }
    tree->addTopLevelItems(rows);

    for (int row = 0; row < rows.size(); ++row) {
        QTreeWidgetItem* item = rows.at(row);
        const QString kind = item->data(0, KindRole).toString();
        // Only point-cloud and ortho rows keep column 1 for their widgets; every other row spans
        // both columns.
        if (!IsPointCloudKind(kind) && !IsOrthoKind(kind))
            item->setFirstColumnSpanned(true);
        const QString id = item->data(0, IdRole).toString();
        // The index matches the order given to addTopLevelItems, which is what FindTopLevelRow
        // relies on.
        if (!id.isEmpty())
            d->rowById.emplace(id.toStdString(), row);
    }

    // If the remembered row no longer exists, the tree is left with no current row.
    if (!remembered.isEmpty()) {
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            if ((*it)->data(0, IdRole).toString() == remembered) {
                tree->setCurrentItem(*it);
                break;
            }
        }
    }
    d->rowWidgetsHeld = false;
    SyncRowWidgets();
    tree->setUpdatesEnabled(true);
    tree->blockSignals(blocked);
    // Called directly because currentItemChanged was blocked while the current row was restored.
    SyncElevationBinding();
}

QTreeWidgetItem* ControlPanel::MakeFileRow(const ProjectFileEntry& entry,
                                           const std::unordered_map<std::string, QString>& loadErrors,
                                           const std::string& currentExternalSinkFileId, const QIcon& warning) const
{
    const QString format = QString::fromStdString(entry.format);
    const bool controlPoints = entry.role == kRoleControlPoints;
    auto* item = new QTreeWidgetItem({QString::fromStdString(entry.localName)});
    item->setData(0, IdRole, QString::fromStdString(entry.id));
    item->setData(0, KindRole, format);
    item->setData(0, ControlPointFileRole, controlPoints);

    // A control-point file uses its own layer code, else the code of the catalog's first point
    // layer, else -1.
    int layerCode = -1;
    if (controlPoints) {
        if (entry.hasLayerCode)
            layerCode = entry.layerCode;
        else if (const LayerDefinition* layer =
                     d->layerCatalog ? d->layerCatalog->FirstWithType(kLayerTypePoint) : nullptr)
            layerCode = layer->code;
    }
    item->setData(0, ControlPointLayerRole, layerCode);

    const bool pointCloud = IsPointCloudFile(entry.format);
    static const QStringList drawable = {QStringLiteral("dxf"), QStringLiteral("dwg"), QStringLiteral("shp"),
                                         QStringLiteral("tif"), QStringLiteral("tiff")};
    // Only point clouds and the listed drawable formats get a visibility check box. Other files
    // are greyed out and cannot be toggled.
    if (pointCloud || drawable.contains(format)) {
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, entry.visible ? Qt::Checked : Qt::Unchecked);
    } else {
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setForeground(0, QColor(128, 128, 128));
        item->setToolTip(0, tr("Format not supported for rendering"));
    }
    if (pointCloud && !controlPoints) {
        // Point clouds outside the control-point group carry a colour mode, normalised according
        // to whether the file is in splatFileIds.
        item->setData(0, ColorModeRole, NormalisedColorMode(entry.colorMode, d->splatFileIds.count(entry.id) > 0));
        item->setData(0, SplatScaleRole, entry.splatScale);
    } else if (IsOrthoKind(format)) {
        item->setData(0, OrthoOpacityRole, entry.orthoOpacity);
    }

    if (const auto error = loadErrors.find(entry.id); error != loadErrors.end()) {
        // The warning icon is what makes OnTreeItemClicked treat a click near the row's start as
        // an error click.
        item->setIcon(0, warning);
        item->setData(0, LoadFailedRole, true);
        item->setToolTip(0, tr("Failed to load — click the warning icon for details:\n%1").arg(error->second));
        item->setForeground(0, QColor(192, 96, 96));
    }
    const bool currentSink =
        !currentExternalSinkFileId.empty() && currentExternalSinkFileId == entry.id && format == QLatin1String("shp");
    item->setData(0, CurrentSinkRole, currentSink);
    SetBold(item, currentSink);
    return item;
}

std::string ControlPanel::CurrentProjectFileId() const
{
    // Empty before the tree exists.
    return d->projectTree ? IdOf(d->projectTree->currentItem()) : std::string();
}

void ControlPanel::SyncElevationBinding()
{
    if (!d->elevationRangeSlider)
        return;
    QTreeWidgetItem* current = d->projectTree ? d->projectTree->currentItem() : nullptr;
    const std::string id = IdOf(current);
    // Control-point rows never bind the slider.
    if (!id.empty() && !current->data(0, ControlPointFileRole).toBool()) {
        auto* combo = qobject_cast<QComboBox*>(d->projectTree->itemWidget(current, 1));
        // The row's combo, when present, is read first so the user's live choice counts; otherwise
        // the stored ColorModeRole is used.
        const int mode = combo ? combo->currentData().toInt() : current->data(0, ColorModeRole).toInt();
        if (mode == kElevationMode) {
            emit ElevationBindingRequested(id);
            return;
        }
    }
    // Any other current row, or none, unbinds the slider.
    ClearRangeSlider();
}

} // namespace korvane
