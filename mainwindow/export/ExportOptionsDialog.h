#pragma once

#include "core/LayerDefinition.h"

#include <QDialog>
#include <QHash>

#include <functional>
#include <set>
#include <unordered_set>
#include <vector>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QRadioButton;
class QToolButton;
class QWidget;

namespace korvane {

class UserPrompts;

// What the user chose to export. When `accepted` is false nothing else means
// anything.
struct ExportOptions {
    bool split = false;
    std::unordered_set<int> excludedLayers;
    bool kinds[3] = {true, true, true}; // points, polylines, polygons
    bool accepted = false;
};

// Layer codes that hold geometry; computed lazily, at most once per dialog.
using UsedLayersFunction = std::function<std::unordered_set<int>()>;

// The export options: one file or one per geometry kind and which kinds
// (shapefile export only), and which layers (the left panel's visible layers,
// the hidden ones named and included on request, or a custom selection,
// optionally only the used ones).
class ExportOptionsDialog : public QDialog
{
    Q_OBJECT

public:
    ExportOptionsDialog(QWidget* parent, const std::vector<LayerDefinition>& catalog, const std::set<int>& hiddenLayers,
                        bool showModeAndKinds, const QString& title, UsedLayersFunction usedLayers);

    // The choice as the controls show it; `accepted` follows the dialog's result.
    ExportOptions Options() const;

private:
    QCheckBox* AddKindBox(QLayout* row, const QString& text, const char* objectName);
    void BuildLayerRows(QWidget* container);
    bool Counts(int code) const;
    void Validate();
    void SyncAllLayersCheckBox();
    void FilterUsedLayers(bool onlyUsed);
    void UpdateLayerScopeLabel();
    void UpdateHiddenNote();
    void SetLayerSectionExpanded(bool expanded);

    std::vector<LayerDefinition> m_Catalog;
    std::set<int> m_Hidden;
    UsedLayersFunction m_UsedLayersFunction;
    std::unordered_set<int> m_UsedLayers;
    bool m_UsedLayersComputed = false;
    bool m_BulkChange = false;

    QHash<int, QCheckBox*> m_RowBoxes;
    QHash<int, QWidget*> m_Rows;
    QRadioButton* m_SingleFile = nullptr;
    QRadioButton* m_SplitFiles = nullptr;
    QCheckBox* m_KindBoxes[3] = {};
    QToolButton* m_LayersToggle = nullptr;
    QWidget* m_LayerSection = nullptr;
    QCheckBox* m_ExportVisible = nullptr;
    QCheckBox* m_OnlyUsed = nullptr;
    QWidget* m_LayersPanel = nullptr;
    QCheckBox* m_AllLayers = nullptr;
    QLabel* m_HiddenNote = nullptr;
    QCheckBox* m_IncludeHidden = nullptr;
    QLabel* m_Warning = nullptr;
    QDialogButtonBox* m_Buttons = nullptr;
};

// Shows the dialog modally through the prompts (so tests and automated runs
// answer it) and returns the choice.
ExportOptions AskExportOptions(UserPrompts& prompts, QWidget* parent, const std::vector<LayerDefinition>& catalog,
                               const std::set<int>& hiddenLayers, bool showModeAndKinds, const QString& title,
                               UsedLayersFunction usedLayers);

} // namespace korvane
