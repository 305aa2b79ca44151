/*
 * Holds the layer codes and names bound to ten function keys. Each slot starts from a built-in
 * default and is overridden by any value found in QSettings. SetSlot and RestoreDefaults write
 * every change back at once through SaveSlot. Resolve needs no instance and turns a slot into what
 * pressing the key would do against a layer table.
 */
#include "editing/LayerKeyShortcuts.h"

#include "core/LayerKindFilter.h"
#include "project/LayerTable.h"

#include <QSettings>

namespace korvane {
namespace {

struct DefaultSlot {
    int code;
    const char* name;
};

// The layers surveyors reach for most in the bundled Romanian catalog.
constexpr DefaultSlot kDefaults[LayerKeyShortcuts::kKeyCount] = {
    {14, "Constructii"}, {15, "Anexa"},    {33, "Gard"},           {23, "Alee"},   {8, "Drum asfalt"},
    {10, "Taluz sus"},   {13, "Ruptura"}, {16, "Pom izolat"}, {17, "Stalp electric"}, {34, "Limita"},
};

// There is no range check, so index must be 0..kKeyCount-1; both callers here loop over exactly
// that range.
LayerKeySlot DefaultFor(int index)
{
    return {kDefaults[index].code, QString::fromUtf8(kDefaults[index].name)};
}

} // namespace

LayerKeyShortcuts::LayerKeyShortcuts(QSettings* settings)
    : m_Settings(settings)
{
    Load();
}

void LayerKeyShortcuts::Load()
{
    for (int i = 0; i < kKeyCount; ++i) {
        LayerKeySlot& slot = m_Slots[static_cast<std::size_t>(i)];
        slot = DefaultFor(i);
        const QString codeKey = SettingsKey(i, QStringLiteral("code"));
        // The default stays when there is no settings object or the key was never saved. It also
        // stays when the stored code does not parse as an integer.
        if (!m_Settings || !m_Settings->contains(codeKey))
            continue;
        bool ok = false;
        const int code = m_Settings->value(codeKey).toInt(&ok);
        if (!ok)
            continue;
        slot.code = code;
        // A stored -1 clears the key and drops any saved name. A missing name entry reads as an
        // empty string.
        slot.name = code == -1 ? QString() : m_Settings->value(SettingsKey(i, QStringLiteral("name"))).toString();
    }
}

QString LayerKeyShortcuts::KeyLabel(int index)
{
    if (index < 0 || index >= kKeyCount)
        return {};
    return QStringLiteral("F%1").arg(index + 1);
}

QString LayerKeyShortcuts::SettingsKey(int index, const QString& field)
{
    // For example, index 2 and field "code" give "layerKeys/F3/code".
    return QStringLiteral("layerKeys/") + KeyLabel(index) + u'/' + field;
}

void LayerKeyShortcuts::SaveSlot(int index)
{
    if (!m_Settings)
        return;
    const LayerKeySlot& slot = Slot(index);
    m_Settings->setValue(SettingsKey(index, QStringLiteral("code")), slot.code);
    m_Settings->setValue(SettingsKey(index, QStringLiteral("name")), slot.name);
}

bool LayerKeyShortcuts::SetSlot(int index, const LayerKeySlot& value)
{
    if (index < 0 || index >= kKeyCount)
        return false;
    LayerKeySlot& slot = m_Slots[static_cast<std::size_t>(index)];
    slot.code = value.code;
    slot.name = value.code == -1 ? QString() : value.name;
    SaveSlot(index);
    return true;
}

void LayerKeyShortcuts::RestoreDefaults()
{
    for (int i = 0; i < kKeyCount; ++i) {
        m_Slots[static_cast<std::size_t>(i)] = DefaultFor(i);
        SaveSlot(i);
    }
}

// Checks run in order, so a layer that is already current reports 1 even when the draw-kind filter
// would refuse it. A code absent from the table reports 0, like an unallocated key.
LayerKeyResolution LayerKeyShortcuts::Resolve(const LayerKeySlot& slot, const LayerTable* table, int currentLayerCode,
                                              std::uint16_t drawKindFilter)
{
    if (slot.code == -1 || !table)
        return {};
    const LayerDefinition* layer = table->FindByCode(slot.code);
    if (!layer)
        return {};
    if (layer->code == currentLayerCode)
        return {1, layer};
    if (!LayerFitsKindFilter(layer->typeMask, drawKindFilter))
        return {2, layer};
    return {3, layer};
}

} // namespace korvane
