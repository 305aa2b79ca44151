// The Layers section: one row per layer of the project's catalog with the
// current-layer radio, the visibility box, the colour swatch, code and name.
// The catalog, the current layer and the hidden layers stay the project's;
// the setters reflect them silently and the user's changes leave as signals.
#include "panels/ControlPanel.h"
#include "panels/ControlPanelPrivate.h"
#include "panels/PanelPrompts.h"
#include "core/LayerKindFilter.h"
#include "project/LayerTable.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QTableWidget>
#include <QVBoxLayout>

namespace korvane {

namespace {

// Settings key that keeps the name-or-code row order across sessions; the order box reads it when
// built and writes it on each toggle.
const QString kOrderSetting = QStringLiteral("layers/orderAlphabetically");

// A table that asks for room for a fair number of layers.
class LayerTableWidget final : public QTableWidget
{
public:
    using QTableWidget::QTableWidget;

    // Keeps the base width but always asks for 400 pixels of height, so the Expanding table gets
    // room for about twenty 20-pixel rows before the layout shares space out.
    QSize sizeHint() const override { return {QTableWidget::sizeHint().width(), 400}; }
};

// Wraps a control in a container so it sits centred in its table cell. Because the cell widget is
// this container, later lookups use findChild on the cell rather than the cell widget itself.
QWidget* Centred(QWidget* widget, QWidget* parent)
{
    auto* container = new QWidget(parent);
    auto* layout = new QHBoxLayout(container);
    // Two pixels either side keep neighbouring cell controls apart; no vertical margin, so the
    // control fits the 20-pixel row height.
    layout->setContentsMargins(2, 0, 2, 0);
    layout->addWidget(widget, 0, Qt::AlignCenter);
    return container;
}


} // namespace

QString LayerSwatchStyle(const QColor& color)
{
    // HexRgb yields "#rrggbb", so any alpha in the layer colour is dropped from the swatch.
    return QStringLiteral("background-color: %1; border: 1px solid #888;").arg(color.name(QColor::HexRgb));
}

void ControlPanel::SetupLayersSection(QBoxLayout* layout)
{
    auto* box = new QGroupBox(tr("Layers"), this);
    auto* boxLayout = new QVBoxLayout(box);
    auto* row = new QHBoxLayout;
    d->layersAllVisible = new QCheckBox(box);
    SetTexts(d->texts, d->layersAllVisible, QT_TR_NOOP("Make all visible"),
             QT_TR_NOOP("Show every layer's geometry. Auto-unchecks if any layer is hidden."));
    d->layersAllVisible->setObjectName(QStringLiteral("panel.layers.make-all-visible"));
    d->layersAllVisible->setChecked(true);
    d->layersOrderAlphabetically = new QCheckBox(box);
    SetTexts(d->texts, d->layersOrderAlphabetically, QT_TR_NOOP("Order alphabetically"),
             QT_TR_NOOP("List the layers by name. Unchecked, they are listed by code."));
    d->layersOrderAlphabetically->setObjectName(QStringLiteral("panel.layers.order-alphabetically"));
    // Unset means false, so a fresh install lists layers by code.
    d->layersOrderAlphabetically->setChecked(QSettings().value(kOrderSetting, false).toBool());
    row->addWidget(d->layersAllVisible);
    row->addWidget(d->layersOrderAlphabetically);
    row->addStretch();
    boxLayout->addLayout(row);

    auto* table = new LayerTableWidget(0, 5, box);
    table->setObjectName(QStringLiteral("panel.layers.table"));
    const char* const headers[] = {nullptr, nullptr, QT_TR_NOOP("Color"), QT_TR_NOOP("Code"), QT_TR_NOOP("Name")};
    // Empty labels create the header items, so the translation callbacks below have an item to set
    // text on. Columns 0 and 1 keep null entries and get no translated header.
    table->setHorizontalHeaderLabels({QString(), QString(), QString(), QString(), QString()});
    for (int column = 2; column < 5; ++column) {
        d->texts.Set(table, headers[column], [table, column](const QString& text) {
            table->horizontalHeaderItem(column)->setText(text);
        });
    }
    for (int column = 0; column < 4; ++column)
        table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    // The header is hidden, so the translated header texts never show.
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(20);
    table->setShowGrid(false);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // At least three 20-pixel rows plus the frame above and below, e.g. 60 + 2 × 1 = 62 pixels for
    // a one-pixel frame.
    table->setMinimumHeight(3 * 20 + 2 * table->frameWidth());
    table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    boxLayout->addWidget(table);
    d->layerTable = table;

    d->layerGroup = new QButtonGroup(this);
    // Button ids are layer codes (see BuildLayerRows), so checkedId() answers the current layer's
    // code directly.
    d->layerGroup->setExclusive(true);
    connect(d->layerGroup, &QButtonGroup::idClicked, this, [this](int code) {
        // A current layer is always visible: show it first.
        if (QCheckBox* visibility = d->layerVisibilityBoxes.value(code); visibility && !visibility->isChecked())
            visibility->setChecked(true);
        // Emitted after the visibility box is checked, so listeners get
        // LayerVisibilityChanged(code, true) before CurrentLayerChanged(code).
        emit CurrentLayerChanged(code);
    });
    connect(d->layersAllVisible, &QCheckBox::toggled, this, [this](bool visible) {
        // In display order, so the signals come as the user reads the table.
        d->layerBulkUpdate = true;
        for (int row = 0; d->layerTable && row < d->layerTable->rowCount(); ++row) {
            QWidget* cell = d->layerTable->cellWidget(row, 1);
            QCheckBox* visibility = cell ? cell->findChild<QCheckBox*>() : nullptr;
            // Only boxes that differ are set, so a layer already in the wanted state sends no
            // signal.
            if (visibility && visibility->isChecked() != visible)
                visibility->setChecked(visible);
        }
        d->layerBulkUpdate = false;
    });
    connect(d->layersOrderAlphabetically, &QCheckBox::toggled, this, [this](bool byName) {
        QSettings().setValue(kOrderSetting, byName);
        ReorderLayers();
    });

    // Built collapsed and hidden; OnLayerCatalogChanged shows it once a catalog arrives, and
    // ClearLayers hides it again.
    d->layersSection = MakeCollapsibleSection(box, false, &d->layersToggle);
    layout->addWidget(d->layersSection);
    d->layersSection->hide();
}

void ControlPanel::OnLayerCatalogChanged(const LayerTable* catalog)
{
    // Only a pointer is kept; the catalog must outlive the rows or be replaced through this call
    // or ClearLayers.
    d->layerCatalog = catalog;
    BuildLayerRows();
    RefreshLayersAllVisible();
    if (catalog && !catalog->IsEmpty() && d->layerGroup) {
        // Picks the first layer in catalog order, not the first row shown. The blocker keeps this
        // from emitting CurrentLayerChanged, since the current layer belongs to the project.
        if (QAbstractButton* first = d->layerGroup->button(catalog->Layers().front().code)) {
            const QSignalBlocker blocker(d->layerGroup);
            first->setChecked(true);
        }
    }
    ApplyLayerKindFilter();
    if (d->layersSection)
        d->layersSection->show();
}

void ControlPanel::BuildLayerRows()
{
    if (!d->layerTable || !d->layerGroup)
        return;
    // The group and the raw pointers in layerVisibilityBoxes are emptied before setRowCount(0)
    // deletes the cell widgets, so neither holds controls of removed rows.
    for (QAbstractButton* radio : d->layerGroup->buttons())
        d->layerGroup->removeButton(radio);
    d->layerVisibilityBoxes.clear();
    d->layerTable->setRowCount(0);
    if (!d->layerCatalog)
        return;
    const LayerTable& catalog = *d->layerCatalog;
    // Gives indices into catalog.Layers() in display order: by name when the order box is checked,
    // otherwise by code.
    const std::vector<int> order =
        SortedLayerOrder(catalog, d->layersOrderAlphabetically && d->layersOrderAlphabetically->isChecked());
    d->layerTable->setRowCount(int(order.size()));
    int row = 0;
    for (int index : order) {
        const LayerDefinition& layer = catalog.Layers()[size_t(index)];
        // Named by the layer's code, so that replay and agents find the
        // controls of one layer whatever the order of the rows.
        auto* radio = new QRadioButton(d->layerTable);
        radio->setObjectName(QStringLiteral("panel.layers.current-%1").arg(layer.code));
        // Stored on the radio so ApplyLayerKindFilter can test the row without going back to the
        // catalog.
        radio->setProperty("layerMask", unsigned(layer.typeMask));
        d->layerGroup->addButton(radio, layer.code);
        d->layerTable->setCellWidget(row, 0, Centred(radio, d->layerTable));

        auto* visibility = new QCheckBox(d->layerTable);
        visibility->setObjectName(QStringLiteral("panel.layers.visible-%1").arg(layer.code));
        // Every rebuild starts with all layers shown. ReorderLayers or SetLayersHidden bring back
        // the hidden state afterwards, without signals.
        visibility->setChecked(true);
        d->texts.Set(visibility, QT_TR_NOOP("Show / hide all geometry on this layer"),
                     [visibility](const QString& text) { visibility->setToolTip(text); });
        d->layerTable->setCellWidget(row, 1, Centred(visibility, d->layerTable));
        d->layerVisibilityBoxes.insert(layer.code, visibility);
        // The box pointer is captured so the handler can check it again when it refuses to hide
        // the current layer.
        connect(visibility, &QCheckBox::toggled, this, [this, code = layer.code, visibility](bool visible) {
            OnLayerVisibilityToggled(code, visibility, visible);
        });

        auto* swatch = new QWidget(d->layerTable);
        swatch->setFixedSize(20, 16);
        swatch->setStyleSheet(LayerSwatchStyle(layer.color));
        swatch->setCursor(Qt::PointingHandCursor);
        // The code rides on the swatch so the panel, installed as its event filter, can tell which
        // layer's swatch was clicked.
        swatch->setProperty("layerCode", layer.code);
        swatch->installEventFilter(this);
        d->layerTable->setCellWidget(row, 2, Centred(swatch, d->layerTable));

        d->layerTable->setItem(row, 3, new QTableWidgetItem(QString::number(layer.code)));
        d->layerTable->setItem(row, 4, new QTableWidgetItem(layer.name));
        ++row;
    }
}

void ControlPanel::ReorderLayers()
{
    if (!d->layerCatalog || !d->layerTable || d->layerTable->rowCount() == 0)
        return;
    // Saves the current layer (-1 if none), the hidden codes and the scroll position, because
    // BuildLayerRows recreates every control checked and at the top.
    const int current = d->layerGroup->checkedId();
    std::set<int> hidden;
    for (auto it = d->layerVisibilityBoxes.cbegin(); it != d->layerVisibilityBoxes.cend(); ++it) {
        if (!it.value()->isChecked())
            hidden.insert(it.key());
    }
    const int scroll = d->layerTable->verticalScrollBar()->value();
    BuildLayerRows();
    for (auto it = d->layerVisibilityBoxes.cbegin(); it != d->layerVisibilityBoxes.cend(); ++it) {
        // Blocked, so restoring a hidden layer does not report a visibility change the project
        // already knows.
        const QSignalBlocker blocker(it.value());
        it.value()->setChecked(!hidden.count(it.key()));
    }
    RefreshLayersAllVisible();
    if (QAbstractButton* radio = d->layerGroup->button(current)) {
        const QSignalBlocker blocker(d->layerGroup);
        radio->setChecked(true);
    }
    ApplyLayerKindFilter();
    // Restores the pixel offset, not the rows that were in view, so after reordering different
    // layers may show at the same scroll position.
    d->layerTable->verticalScrollBar()->setValue(scroll);
}

void ControlPanel::OnLayerVisibilityToggled(int code, QCheckBox* box, bool visible)
{
    // The current layer may not be hidden. Its box is checked again under a blocker so this
    // handler does not run again, and returning skips LayerVisibilityChanged.
    if (!visible && d->layerGroup && d->layerGroup->checkedId() == code) {
        {
            const QSignalBlocker blocker(box);
            box->setChecked(true);
        }
        // The bulk "Make all visible" pass skips over the current layer without a prompt; only a
        // direct click on its box explains the refusal.
        if (!d->layerBulkUpdate)
            d->prompts->Information(this, tr("Layer visibility"),
                                    tr("You cannot uncheck the current layer! To do that, first select a different "
                                       "layer, and then you can hide layer %1!")
                                        .arg(code));
        return;
    }
    emit LayerVisibilityChanged(code, visible);
    RefreshLayersAllVisible();
}

int ControlPanel::CurrentLayer() const
{
    // -1 both before the section is built and when no radio is checked.
    return d->layerGroup ? d->layerGroup->checkedId() : -1;
}

void ControlPanel::SetCurrentLayer(int code)
{
    if (!d->layerGroup)
        return;
    // Codes with no row are ignored. Unlike a click, this neither forces the layer visible nor
    // emits a signal.
    if (QAbstractButton* radio = d->layerGroup->button(code)) {
        const QSignalBlocker blocker(d->layerGroup);
        radio->setChecked(true);
    }
}

void ControlPanel::SetLayersHidden(const std::set<int>& hiddenCodes)
{
    for (auto it = d->layerVisibilityBoxes.cbegin(); it != d->layerVisibilityBoxes.cend(); ++it) {
        const QSignalBlocker blocker(it.value());
        // Any shown code missing from hiddenCodes becomes visible; codes with no row are ignored.
        // Blocked boxes send no LayerVisibilityChanged.
        it.value()->setChecked(!hiddenCodes.count(it.key()));
    }
    RefreshLayersAllVisible();
}

void ControlPanel::SetLayerKindFilter(std::uint16_t filter)
{
    // Reapplies only on a real change: both off counts as unchanged whatever the mask, and both on
    // is unchanged when the low bytes match, e.g. 0x0102 against 0x0302. The value is stored
    // either way.
    const bool unchanged = (!FilterIsOn(filter) && !FilterIsOn(d->layerKindFilter)) ||
                           (FilterIsOn(filter) && FilterIsOn(d->layerKindFilter) &&
                            (filter & 0xFF) == (d->layerKindFilter & 0xFF));
    d->layerKindFilter = filter;
    if (!unchanged)
        ApplyLayerKindFilter();
}

// A layer the armed tool cannot draw on is shut as a whole row: its radio
// takes no click and its code and name are greyed, so the row looks as shut
// as it is. Its visibility box stays live.
void ControlPanel::ApplyLayerKindFilter()
{
    if (!d->layerGroup || !d->layerTable)
        return;
    for (int row = 0; row < d->layerTable->rowCount(); ++row) {
        QWidget* cell = d->layerTable->cellWidget(row, 0);
        auto* radio = cell ? cell->findChild<QRadioButton*>() : nullptr;
        if (!radio)
            continue;
        const bool fits = LayerFitsKindFilter(radio->property("layerMask").toUInt(), d->layerKindFilter);
        radio->setEnabled(fits);
        for (int column : {3, 4}) {
            // Clearing ItemIsEnabled greys the code and name text; the items take no edits either
            // way because the table has NoEditTriggers.
            if (QTableWidgetItem* item = d->layerTable->item(row, column))
                item->setFlags(fits ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
        }
    }
}

void ControlPanel::RefreshLayersAllVisible()
{
    // Skipped during a bulk pass so the "Make all visible" box is not flipped under the loop that
    // its own toggle started.
    if (d->layerBulkUpdate || !d->layersAllVisible)
        return;
    bool all = true;
    // With no rows the hash is empty, so all stays true and the box ends up checked.
    for (QCheckBox* visibility : std::as_const(d->layerVisibilityBoxes))
        all = all && visibility->isChecked();
    if (d->layersAllVisible->isChecked() != all) {
        // Blocked so correcting the box does not start the bulk show-or-hide pass in its toggled
        // handler.
        const QSignalBlocker blocker(d->layersAllVisible);
        d->layersAllVisible->setChecked(all);
    }
}

void ControlPanel::ClearLayers()
{
    // Unlike BuildLayerRows, this leaves layerCatalog set.
    if (d->layerGroup) {
        for (QAbstractButton* radio : d->layerGroup->buttons())
            d->layerGroup->removeButton(radio);
    }
    d->layerVisibilityBoxes.clear();
    if (d->layerTable)
        d->layerTable->setRowCount(0);
    if (d->layersSection)
        d->layersSection->hide();
}

} // namespace korvane
