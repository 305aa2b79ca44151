// The project files tree of the Project section: the geometry bundle, the
// shape sets, the data files and the control points, each file row with its
// colour-mode combo, control-point layer combo, opacity slider or conversion
// progress bar in column 1. Rebuilt wholesale by the window; single rows
// change through the setters; the user's actions leave as panel signals.
#include "panels/ControlPanel.h"
#include "panels/ControlPanelPrivate.h"
#include "project/LayerTable.h"
#include "project/ProjectPaths.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QPainter>
#include <QProgressBar>
#include <QSlider>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korvane {

namespace {

const QString kBundleId = QStringLiteral("__bundle__");

struct ColorModeEntry {
    const char* text;
    int mode;
};
const ColorModeEntry kColorModes[] = {
    {QT_TRANSLATE_NOOP("korvane::ControlPanel", "RGB"), 0},
    {QT_TRANSLATE_NOOP("korvane::ControlPanel", "Color"), 1},
    {QT_TRANSLATE_NOOP("korvane::ControlPanel", "Elevation"), 2},
    {QT_TRANSLATE_NOOP("korvane::ControlPanel", "Intensity"), 3},
    {QT_TRANSLATE_NOOP("korvane::ControlPanel", "Intensity Gradient"), 4},
    {QT_TRANSLATE_NOOP("korvane::ControlPanel", "Classification"), 5},
    {QT_TRANSLATE_NOOP("korvane::ControlPanel", "Return Number"), 6},
    {QT_TRANSLATE_NOOP("korvane::ControlPanel", "Source"), 7},
    {QT_TRANSLATE_NOOP("korvane::ControlPanel", "Phong"), 8},
    {QT_TRANSLATE_NOOP("korvane::ControlPanel", "Level of Detail"), 9},
};
constexpr int kSplatsMode = 11;
constexpr int kElevationMode = 2;

// Marks the current sink with a green frame.
class CurrentShapefileDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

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
        return QStyledItemDelegate::sizeHint(option, index) + QSize(0, 4);
    }
};

std::string IdOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, IdRole).toString().toStdString() : std::string();
}

bool IsPointCloudKind(const QString& kind)
{
    return IsPointCloudFile(kind.toStdString());
}

bool IsOrthoKind(const QString& kind)
{
    return kind == QLatin1String("tif") || kind == QLatin1String("tiff");
}

void SetBold(QTreeWidgetItem* item, bool bold)
{
    QFont font = item->font(0);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    item->setFont(0, font);
}

// Splats only for clouds that have them; anything outside the modes is RGB.
int NormalisedColorMode(int mode, bool hasSplats)
{
    if (mode == kSplatsMode)
        return hasSplats ? mode : 0;
    return mode >= 0 && mode <= 9 ? mode : 0;
}

// The view deletes a replaced cell widget only later; hidden now, it never
// shows behind its successor.
void SetCellWidget(QTreeWidget* tree, QTreeWidgetItem* item, QWidget* widget)
{
    if (QWidget* old = tree->itemWidget(item, 1))
        old->hide();
    tree->setItemWidget(item, 1, widget);
}

// Only on a change: every span change lays out the whole tree first.
void SetSpanned(QTreeWidgetItem* item, bool spanned)
{
    if (item->isFirstColumnSpanned() != spanned)
        item->setFirstColumnSpanned(spanned);
}

QProgressBar* ProgressBarIn(QWidget* widget)
{
    if (!widget)
        return nullptr;
    if (auto* bar = qobject_cast<QProgressBar*>(widget))
        return bar;
    return widget->findChild<QProgressBar*>();
}

} // namespace

void ControlPanel::SetupProjectTree(QBoxLayout* layout)
{
    auto* tree = new QTreeWidget(this);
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
    tree->header()->resizeSection(1, 110);
    tree->setItemDelegateForColumn(0, new CurrentShapefileDelegate(tree));
    tree->installEventFilter(this);
    tree->viewport()->installEventFilter(this);
    layout->addWidget(tree);
    d->projectTree = tree;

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
    connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        SyncElevationBinding();
        emit CurrentProjectFileChanged(IdOf(current));
    });
    connect(tree, &QTreeWidget::customContextMenuRequested, this, &ControlPanel::OnTreeContextMenu);
}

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
        if (iconWidth <= 0)
            iconWidth = 16;
        if (x < rect.left() + checkWidth + iconWidth + 12) {
            emit ProjectFileErrorClicked(id);
            return;
        }
    }
    emit ProjectFileClicked(id);
}

QTreeWidgetItem* ControlPanel::FindTopLevelRow(const std::string& id) const
{
    if (!d->projectTree || id.empty())
        return nullptr;
    const QString key = QString::fromStdString(id);
    for (int i = 0; i < d->projectTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = d->projectTree->topLevelItem(i);
        if (item->data(0, IdRole).toString() == key)
            return item;
    }
    return nullptr;
}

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
    const QString remembered = tree->currentItem() ? tree->currentItem()->data(0, IdRole).toString() : QString();
    const bool blocked = tree->blockSignals(true);
    tree->setUpdatesEnabled(false);
    tree->clear();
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

    for (const ShapeSetRow& set : shapeSets) {
        auto* item = new QTreeWidgetItem({tr("%1 GDB").arg(set.name)});
        item->setData(0, IdRole, QString::fromStdString(set.id));
        item->setData(0, KindRole, QStringLiteral("shapeset"));
        item->setFlags(checkable);
        item->setCheckState(0, set.visible ? Qt::Checked : Qt::Unchecked);
        item->setData(0, CurrentSinkRole, set.current);
        SetBold(item, set.current);
        QStringList errors;
        for (const ProjectFileEntry& entry : files) {
            if (entry.shapeSetId != set.id)
                continue;
            if (const auto error = loadErrors.find(entry.id); error != loadErrors.end())
                errors << QStringLiteral("%1: %2").arg(QString::fromStdString(entry.localName), error->second);
        }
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
    for (const ProjectFileEntry& entry : files) {
        if (entry.role == kRoleControlPoints)
            anyControlPoints = true;
        else if (entry.shapeSetId.empty())
            rows << MakeFileRow(entry, loadErrors, currentExternalSinkFileId, warning);
    }
    if (anyControlPoints) {
        auto* header = new QTreeWidgetItem({tr("Control Points")});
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

    // Spans first, then the row widgets: a widget asks for a layout that the
    // next span change would run at once.
    for (QTreeWidgetItem* item : std::as_const(rows)) {
        const QString kind = item->data(0, KindRole).toString();
        if (!IsPointCloudKind(kind) && !IsOrthoKind(kind))
            item->setFirstColumnSpanned(true);
    }
    for (QTreeWidgetItem* item : std::as_const(rows)) {
        const QString kind = item->data(0, KindRole).toString();
        const std::string id = IdOf(item);
        if (IsPointCloudKind(kind) && item->data(0, ControlPointFileRole).toBool())
            InstallControlPointLayerCombo(item, id, item->data(0, ControlPointLayerRole).toInt());
        else if (IsPointCloudKind(kind))
            InstallRenderModeCombo(item, id, item->data(0, ColorModeRole).toInt());
        else if (IsOrthoKind(kind))
            InstallOrthoOpacitySlider(item, id, item->data(0, OrthoOpacityRole).toInt());
    }

    if (!remembered.isEmpty()) {
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            if ((*it)->data(0, IdRole).toString() == remembered) {
                tree->setCurrentItem(*it);
                break;
            }
        }
    }
    tree->setUpdatesEnabled(true);
    tree->blockSignals(blocked);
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
    if (pointCloud || drawable.contains(format)) {
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, entry.visible ? Qt::Checked : Qt::Unchecked);
    } else {
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setForeground(0, QColor(128, 128, 128));
        item->setToolTip(0, tr("Format not supported for rendering"));
    }
    if (pointCloud && !controlPoints) {
        item->setData(0, ColorModeRole, NormalisedColorMode(entry.colorMode, d->splatFileIds.count(entry.id) > 0));
        item->setData(0, SplatScaleRole, entry.splatScale);
    } else if (IsOrthoKind(format)) {
        // Not kept in the project: every rebuild starts opaque.
        item->setData(0, OrthoOpacityRole, 100);
    }

    if (const auto error = loadErrors.find(entry.id); error != loadErrors.end()) {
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

void ControlPanel::InstallRenderModeCombo(QTreeWidgetItem* item, const std::string& fileId, int mode)
{
    if (!d->projectTree || !item)
        return;
    auto* combo = new QComboBox;
    if (d->splatFileIds.count(fileId))
        combo->addItem(tr("Splats"), kSplatsMode);
    for (const ColorModeEntry& entry : kColorModes)
        combo->addItem(tr(entry.text), entry.mode);
    const int index = combo->findData(mode);
    combo->setCurrentIndex(index >= 0 ? index : combo->findData(0));
    combo->installEventFilter(this);
    connect(combo, &QComboBox::currentIndexChanged, this, [this, combo, fileId](int index) {
        const int newMode = combo->itemData(index).toInt();
        if (QTreeWidgetItem* row = FindTopLevelRow(fileId)) {
            row->setData(0, ColorModeRole, newMode);
            d->projectTree->setCurrentItem(row);
        }
        emit FileColorModeChanged(fileId, newMode);
        SyncElevationBinding();
    });
    SetCellWidget(d->projectTree, item, combo);
}

void ControlPanel::InstallControlPointLayerCombo(QTreeWidgetItem* item, const std::string& fileId, int layerCode)
{
    if (!d->projectTree || !item)
        return;
    auto* combo = new QComboBox;
    combo->setToolTip(tr("Layer — drives the control points' colour"));
    if (d->layerCatalog) {
        for (const LayerDefinition& layer : d->layerCatalog->Layers()) {
            QPixmap swatch(12, 12);
            swatch.fill(layer.color);
            combo->addItem(QIcon(swatch), QStringLiteral("%1 — %2").arg(layer.code).arg(layer.name), layer.code);
        }
    }
    if (const int index = combo->findData(layerCode); index >= 0)
        combo->setCurrentIndex(index);
    combo->installEventFilter(this);
    connect(combo, &QComboBox::currentIndexChanged, this, [this, combo, fileId](int index) {
        if (index < 0)
            return;
        const int code = combo->itemData(index).toInt();
        if (QTreeWidgetItem* row = FindTopLevelRow(fileId))
            row->setData(0, ControlPointLayerRole, code);
        emit ControlPointSetLayerRequested(fileId, code);
    });
    SetCellWidget(d->projectTree, item, combo);
}

void ControlPanel::InstallOrthoOpacitySlider(QTreeWidgetItem* item, const std::string& fileId, int percent)
{
    if (!d->projectTree || !item)
        return;
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 100);
    slider->setValue(percent >= 0 && percent <= 100 ? percent : 100);
    slider->setToolTip(tr("Opacity"));
    slider->installEventFilter(this);
    connect(slider, &QSlider::valueChanged, this, [this, fileId](int value) {
        if (QTreeWidgetItem* row = FindTopLevelRow(fileId))
            row->setData(0, OrthoOpacityRole, value);
        emit OrthoOpacityChanged(fileId, value);
    });
    SetCellWidget(d->projectTree, item, slider);
}

void ControlPanel::SetFileHasSplats(const std::string& fileId, bool hasSplats)
{
    if (d->splatFileIds.count(fileId) == size_t(hasSplats))
        return;
    if (hasSplats)
        d->splatFileIds.insert(fileId);
    else
        d->splatFileIds.erase(fileId);
    QTreeWidgetItem* row = FindTopLevelRow(fileId);
    if (row && qobject_cast<QComboBox*>(d->projectTree->itemWidget(row, 1)))
        InstallRenderModeCombo(row, fileId, row->data(0, ColorModeRole).toInt());
}

void ControlPanel::ShowFileColorMode(const std::string& fileId, int colorMode)
{
    QTreeWidgetItem* row = FindTopLevelRow(fileId);
    if (!row || row->data(0, ControlPointFileRole).toBool())
        return;
    const int mode = NormalisedColorMode(colorMode, d->splatFileIds.count(fileId) > 0);
    row->setData(0, ColorModeRole, mode);
    if (auto* combo = qobject_cast<QComboBox*>(d->projectTree->itemWidget(row, 1))) {
        const int index = combo->findData(mode);
        if (index >= 0 && index != combo->currentIndex()) {
            const QSignalBlocker blocker(combo);
            combo->setCurrentIndex(index);
        }
    }
    SyncElevationBinding();
}

void ControlPanel::SetFileProgress(const std::string& fileId, int percent)
{
    QTreeWidgetItem* row = FindTopLevelRow(fileId);
    if (!row)
        return;
    const QString kind = row->data(0, KindRole).toString();
    const bool pointCloud = IsPointCloudKind(kind);
    const bool ortho = IsOrthoKind(kind);
    QTreeWidget* tree = d->projectTree;
    if (percent < 0) {
        if (QWidget* old = tree->itemWidget(row, 1))
            old->hide();
        tree->removeItemWidget(row, 1);
        if (pointCloud) {
            SetSpanned(row, false);
            if (row->data(0, ControlPointFileRole).toBool())
                InstallControlPointLayerCombo(row, fileId, row->data(0, ControlPointLayerRole).toInt());
            else
                InstallRenderModeCombo(row, fileId, row->data(0, ColorModeRole).toInt());
        } else if (ortho) {
            InstallOrthoOpacitySlider(row, fileId, row->data(0, OrthoOpacityRole).toInt());
        } else {
            SetSpanned(row, true);
        }
        return;
    }
    SetSpanned(row, false);
    QProgressBar* bar = ProgressBarIn(tree->itemWidget(row, 1));
    if (!bar) {
        auto* container = new QWidget;
        auto* layout = new QVBoxLayout(container);
        layout->setContentsMargins(2, 0, 2, 0);
        layout->setSpacing(0);
        bar = new QProgressBar(container);
        bar->setTextVisible(false);
        bar->setFixedHeight(5);
        layout->addStretch();
        layout->addWidget(bar);
        layout->addStretch();
        SetCellWidget(tree, row, container);
    }
    if (percent < 100) {
        if (bar->maximum() == 0)
            bar->setRange(0, 100);
        bar->setValue(percent);
    } else {
        bar->setRange(0, 0);
    }
}

void ControlPanel::SetFileToolTip(const std::string& fileId, const QString& text)
{
    QTreeWidgetItem* row = FindTopLevelRow(fileId);
    QWidget* widget = row ? d->projectTree->itemWidget(row, 1) : nullptr;
    if (widget && ProgressBarIn(widget))
        widget->setToolTip(text);
}

std::string ControlPanel::CurrentProjectFileId() const
{
    return d->projectTree ? IdOf(d->projectTree->currentItem()) : std::string();
}

void ControlPanel::SyncElevationBinding()
{
    if (!d->elevationRangeSlider)
        return;
    QTreeWidgetItem* current = d->projectTree ? d->projectTree->currentItem() : nullptr;
    const std::string id = IdOf(current);
    if (!id.empty() && !current->data(0, ControlPointFileRole).toBool()) {
        auto* combo = qobject_cast<QComboBox*>(d->projectTree->itemWidget(current, 1));
        const int mode = combo ? combo->currentData().toInt() : current->data(0, ColorModeRole).toInt();
        if (mode == kElevationMode) {
            emit ElevationBindingRequested(id);
            return;
        }
    }
    ClearRangeSlider();
}

} // namespace korvane
