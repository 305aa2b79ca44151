/*
 * Shows one combo per function key. Each combo lists "(none)", then the stored layer if it is
 * missing from the project's catalog, then the catalog's layers, with the code as item data and
 * the name under a separate role. Picking an item writes code and name straight to the store.
 * Restore Defaults resets the store and refills every combo from it. Refills block signals, so
 * rebuilding a list never writes back into the store.
 */
#include "dialogs/LayerKeyShortcutsDialog.h"

#include "dialogs/ColorSwatchIcon.h"
#include "editing/LayerKeyShortcuts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace korvane {
namespace {

// QComboBox keeps addItem's user data under Qt::UserRole, so the layer name needs the next role.
constexpr int kNameRole = Qt::UserRole + 1;

} // namespace

LayerKeyShortcutsDialog::LayerKeyShortcutsDialog(LayerKeyShortcuts* store, std::vector<LayerKeyChoice> layers,
                                                 QWidget* parent)
    : QDialog(parent)
    , m_Store(store)
    , m_Layers(std::move(layers))
{
    setObjectName(QStringLiteral("layerkeys.dialog"));
    setWindowTitle(tr("Layers Key Shortcuts"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    for (int i = 0; i < LayerKeyShortcuts::kKeyCount; ++i) {
        auto* combo = new QComboBox(this);
        combo->setObjectName(QStringLiteral("layerkeys.f%1").arg(i + 1));
        combo->setMinimumContentsLength(24);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // Stored before the refill, because RefillCombo looks the combo up by key index.
        m_Combos[static_cast<std::size_t>(i)] = combo;
        RefillCombo(i);
        form->addRow(LayerKeyShortcuts::KeyLabel(i) + u':', combo);
        // Connected after the first fill, and the fill is signal-blocked anyway, so opening the
        // dialog writes nothing to the store.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, i](int index) { OnKeyChosen(i, index); });
    }
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("layerkeys.close"));
    QPushButton* restore = buttons->addButton(tr("Restore Defaults"), QDialogButtonBox::ResetRole);
    restore->setObjectName(QStringLiteral("layerkeys.restore-defaults"));
    connect(buttons->button(QDialogButtonBox::Close), &QPushButton::clicked, this, &QDialog::close);
    connect(restore, &QPushButton::clicked, this, &LayerKeyShortcutsDialog::OnRestoreDefaults);
    layout->addWidget(buttons);
}

LayerKeyShortcutsDialog::~LayerKeyShortcutsDialog()
{
    // Tearing down the combos must not write selections into the store.
    for (QComboBox* combo : m_Combos)
        disconnect(combo, nullptr, this, nullptr);
}

void LayerKeyShortcutsDialog::RefillCombo(int keyIndex)
{
    QComboBox* combo = m_Combos.at(static_cast<std::size_t>(keyIndex));
    // clear and setCurrentIndex emit currentIndexChanged; without the blocker, each refill would
    // write a selection into the store.
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItem(tr("(none)"), -1);
    const LayerKeySlot& slot = m_Store->Slot(keyIndex);
    const bool known = std::any_of(m_Layers.begin(), m_Layers.end(),
                                   [&](const LayerKeyChoice& layer) { return layer.code == slot.code; });
    // A stored layer that the project lacks stays visible and selected, for example "12 — Walls
    // (not in this project)", instead of silently showing "(none)".
    if (slot.code != -1 && !known) {
        combo->addItem(tr("%1 — %2 (not in this project)").arg(slot.code).arg(slot.name), slot.code);
        combo->setItemData(combo->count() - 1, slot.name, kNameRole);
    }
    for (const LayerKeyChoice& layer : m_Layers) {
        combo->addItem(ColorSwatchIcon(layer.color), QStringLiteral("%1 — %2").arg(layer.code).arg(layer.name), layer.code);
        combo->setItemData(combo->count() - 1, layer.name, kNameRole);
    }
    const int selected = combo->findData(slot.code);
    // Falls back to "(none)" when the stored code matches no item.
    combo->setCurrentIndex(selected >= 0 ? selected : 0);
}

void LayerKeyShortcutsDialog::OnKeyChosen(int keyIndex, int itemIndex)
{
    // The combo reports -1 when it has no current item.
    if (itemIndex < 0)
        return;
    QComboBox* combo = m_Combos.at(static_cast<std::size_t>(keyIndex));
    // The "(none)" item has no name data, so it writes code -1 with an empty name.
    m_Store->SetSlot(keyIndex, {combo->itemData(itemIndex).toInt(), combo->itemData(itemIndex, kNameRole).toString()});
}

void LayerKeyShortcutsDialog::OnRestoreDefaults()
{
    m_Store->RestoreDefaults();
    for (int i = 0; i < LayerKeyShortcuts::kKeyCount; ++i)
        RefillCombo(i);
}

} // namespace korvane
