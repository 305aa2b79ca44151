#pragma once

#include <QColor>
#include <QDialog>

#include <array>
#include <vector>

class QComboBox;

namespace korvane {

class LayerKeyShortcuts;

// One layer of the catalog as the key dialog offers it.
struct LayerKeyChoice {
    int code = -1;
    QString name;
    QColor color;
};

// Assigns catalog layers to F1..F10. Every choice is written to the store at
// once; there is no OK or Cancel. Application-modal without a nested loop.
class LayerKeyShortcutsDialog : public QDialog
{
    Q_OBJECT
public:
    // layers: a snapshot of the open project's catalog (empty without one).
    LayerKeyShortcutsDialog(LayerKeyShortcuts* store, std::vector<LayerKeyChoice> layers, QWidget* parent = nullptr);
    ~LayerKeyShortcutsDialog() override;

    void RefillCombo(int keyIndex);

private:
    void OnKeyChosen(int keyIndex, int itemIndex);
    void OnRestoreDefaults();

    LayerKeyShortcuts* m_Store;
    std::vector<LayerKeyChoice> m_Layers;
    std::array<QComboBox*, 10> m_Combos{};
};

} // namespace korvane
