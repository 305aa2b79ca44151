// The widgets in column 1 of the project files tree: colour-mode combos,
// control-point layer combos, opacity sliders and conversion progress bars.
// A large project lists thousands of files, and a combo costs about as much
// as a whole row, so combos and sliders are made only for the rows in view
// and one page either side, and given back once their row leaves that
// window; their values live in the row's roles, so a row's widget can be
// made again at any time. Progress bars are few and stay until their
// conversion ends.
#include "panels/ControlPanel.h"
#include "panels/ControlPanelPrivate.h"
#include "panels/ProjectTreeRows.h"
#include "project/LayerTable.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QProgressBar>
#include <QScrollBar>
#include <QSlider>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane {

using namespace projecttree;

namespace {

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

// The narrowest the row widgets' column is made.
constexpr int kMinimumWidgetColumn = 110;

// Rows kept with widgets beyond the view, at least, on either side.
constexpr int kSpareRows = 32;

bool WantsRowWidget(const QTreeWidgetItem* item)
{
    const QString kind = item->data(0, KindRole).toString();
    return IsPointCloudKind(kind) || IsOrthoKind(kind);
}

// The view deletes a replaced cell widget only later; hidden now, it never
// shows behind its successor.
void SetCellWidget(QTreeWidget* tree, QTreeWidgetItem* item, QWidget* widget)
{
    if (QWidget* old = tree->itemWidget(item, 1))
        old->hide();
    tree->setItemWidget(item, 1, widget);
}

void RemoveCellWidget(QTreeWidget* tree, QTreeWidgetItem* item)
{
    if (QWidget* old = tree->itemWidget(item, 1))
        old->hide();
    tree->removeItemWidget(item, 1);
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

RowWidgetDelegate::RowWidgetDelegate(QTreeWidget* tree)
    : QStyledItemDelegate(tree)
    , m_Tree(tree)
{
}

void RowWidgetDelegate::Measure()
{
    QComboBox combo(m_Tree->viewport());
    QPixmap swatch(12, 12);
    swatch.fill(Qt::white);
    combo.addItem(QIcon(swatch), QStringLiteral("0 — Xg"));
    QSlider slider(Qt::Horizontal, m_Tree->viewport());
    m_Reserved = std::max(combo.sizeHint().height(), slider.sizeHint().height());

    // The column is as wide as a colour-mode combo that shows its longest
    // mode ("Intensity Gradient") whole, in the current language.
    QComboBox modes(m_Tree->viewport());
    for (const ColorModeEntry& entry : kColorModes)
        modes.addItem(QCoreApplication::translate("korvane::ControlPanel", entry.text));
    m_Tree->header()->resizeSection(1, std::max(kMinimumWidgetColumn, modes.sizeHint().width()));
}

QSize RowWidgetDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize hint = QStyledItemDelegate::sizeHint(option, index);
    hint.setHeight(std::max(hint.height(), m_Reserved));
    return hint;
}

void ControlPanel::SetupRowWidgets()
{
    QTreeWidget* tree = d->projectTree;
    // The top row is the scroll bar's value only when scrolling goes by item.
    // Every row is as high as a row widget (the delegate below), so the
    // view may take one height for all: placing a widget far down the list,
    // such as a conversion's bar, then costs no walk over the rows above it.
    tree->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    tree->setUniformRowHeights(true);
    d->rowWidgetDelegate = new RowWidgetDelegate(tree);
    d->rowWidgetDelegate->Measure();
    tree->setItemDelegateForColumn(1, d->rowWidgetDelegate);
    connect(tree->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { SyncRowWidgets(); });
    connect(tree->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { SyncRowWidgets(); });
}

void ControlPanel::SyncRowWidgets()
{
    QTreeWidget* tree = d->projectTree;
    if (!tree || d->rowWidgetsHeld)
        return;
    const int count = tree->topLevelItemCount();
    const int top = std::clamp(tree->verticalScrollBar()->value(), 0, std::max(0, count - 1));
    // No row is lower than a line of text: this page is never too short.
    const int page = tree->viewport()->height() / std::max(1, tree->fontMetrics().height()) + 1;
    const int spare = std::max(kSpareRows, page);
    const int first = std::max(0, top - spare);
    const int last = std::min(count - 1, top + page + spare);

    // Rows that left the window give their widget back, unless the user is
    // in it; progress bars stay.
    const QWidget* focus = QApplication::focusWidget();
    for (int row = d->rowWidgetFirst; row <= std::min(d->rowWidgetLast, count - 1); ++row) {
        if (row >= first && row <= last)
            continue;
        QTreeWidgetItem* item = tree->topLevelItem(row);
        QWidget* widget = tree->itemWidget(item, 1);
        if (!widget || ProgressBarIn(widget) || (focus && (widget == focus || widget->isAncestorOf(focus))))
            continue;
        RemoveCellWidget(tree, item);
    }
    bool deferred = false;
    for (int row = first; row <= last; ++row) {
        QTreeWidgetItem* item = tree->topLevelItem(row);
        if (tree->itemWidget(item, 1) || !WantsRowWidget(item))
            continue;
        if (!deferred) {
            static_cast<ProjectTreeWidget*>(tree)->DeferLayout();
            deferred = true;
        }
        InstallRowWidget(item);
    }
    d->rowWidgetFirst = first;
    d->rowWidgetLast = last;
}

// Row widgets hold their texts from when they were made: all are made again,
// so that rows scrolled into view later never speak another language.
void ControlPanel::RetranslateRowWidgets()
{
    QTreeWidget* tree = d->projectTree;
    if (!tree)
        return;
    for (int row = d->rowWidgetFirst; row <= std::min(d->rowWidgetLast, tree->topLevelItemCount() - 1); ++row) {
        QTreeWidgetItem* item = tree->topLevelItem(row);
        QWidget* widget = tree->itemWidget(item, 1);
        if (widget && !ProgressBarIn(widget))
            InstallRowWidget(item);
    }
}

void ControlPanel::InstallRowWidget(QTreeWidgetItem* item)
{
    if (!WantsRowWidget(item))
        return;
    const std::string id = IdOf(item);
    if (!IsPointCloudKind(item->data(0, KindRole).toString()))
        InstallOrthoOpacitySlider(item, id, item->data(0, OrthoOpacityRole).toInt());
    else if (item->data(0, ControlPointFileRole).toBool())
        InstallControlPointLayerCombo(item, id, item->data(0, ControlPointLayerRole).toInt());
    else
        InstallRenderModeCombo(item, id, item->data(0, ColorModeRole).toInt());
}

// Row widgets are made inside the tree's viewport: handed over from outside
// they would take on the panel's style only on arrival, and a combo that
// changes style builds its whole popup list there and then.
void ControlPanel::InstallRenderModeCombo(QTreeWidgetItem* item, const std::string& fileId, int mode)
{
    if (!d->projectTree || !item)
        return;
    auto* combo = new QComboBox(d->projectTree->viewport());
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
    auto* combo = new QComboBox(d->projectTree->viewport());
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
    auto* slider = new QSlider(Qt::Horizontal, d->projectTree->viewport());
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
    // A row out of view gets its combo, with or without "Splats", when it
    // comes into view. Control points keep their layer combo.
    QTreeWidgetItem* row = FindTopLevelRow(fileId);
    if (row && !row->data(0, ControlPointFileRole).toBool() &&
        qobject_cast<QComboBox*>(d->projectTree->itemWidget(row, 1)))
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
    QTreeWidget* tree = d->projectTree;
    if (percent < 0) {
        RemoveCellWidget(tree, row);
        const QString kind = row->data(0, KindRole).toString();
        SetSpanned(row, !IsPointCloudKind(kind) && !IsOrthoKind(kind));
        // The row's own widget comes back now when the row is in view, else
        // when it scrolls into view.
        const int index = tree->indexOfTopLevelItem(row);
        if (index >= d->rowWidgetFirst && index <= d->rowWidgetLast)
            InstallRowWidget(row);
        return;
    }
    SetSpanned(row, false);
    QProgressBar* bar = ProgressBarIn(tree->itemWidget(row, 1));
    if (!bar) {
        auto* container = new QWidget(tree->viewport());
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

} // namespace korvane
