#pragma once

#include <QString>

#include <array>
#include <cstdint>

class QSettings;

namespace korvane {

class LayerTable;
struct LayerDefinition;

// One function key's layer: code -1 means not allocated (and no name). The
// name is the layer's name when the key was assigned, shown, never looked up.
struct LayerKeySlot {
    int code = -1;
    QString name;
};

// What pressing a layer key would do.
struct LayerKeyResolution {
    // 0 not allocated, 1 already current, 2 refused by the draw-kind filter,
    // 3 can be made current.
    int status = 0;
    const LayerDefinition* layer = nullptr;
};

// The layers of the function keys F1 to F10 (slots 0..9), kept in the user
// settings under layerKeys/F<n>/code and .../name and written at every change.
class LayerKeyShortcuts
{
public:
    static constexpr int kKeyCount = 10;

    // settings is not owned and must outlive the store.
    explicit LayerKeyShortcuts(QSettings* settings);

    void Load();
    // Throws std::out_of_range outside 0..9.
    const LayerKeySlot& Slot(int index) const { return m_Slots.at(static_cast<std::size_t>(index)); }
    static QString KeyLabel(int index);
    static QString SettingsKey(int index, const QString& field);
    void SaveSlot(int index);
    // False, changing nothing, outside 0..9.
    bool SetSlot(int index, const LayerKeySlot& value);
    void RestoreDefaults();
    // drawKindFilter: low byte a type mask, high byte non-zero while on.
    static LayerKeyResolution Resolve(const LayerKeySlot& slot, const LayerTable* table, int currentLayerCode,
                                      std::uint16_t drawKindFilter);

private:
    QSettings* m_Settings;
    std::array<LayerKeySlot, kKeyCount> m_Slots;
};

} // namespace korvane
