#pragma once

#include "core/TranslatedTexts.h"
#include "panels/ControlPanel.h"

#include <QAbstractButton>
#include <QLabel>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QPointer>

#include <array>
#include <bitset>
#include <unordered_map>
#include <unordered_set>

class QButtonGroup;
class QCheckBox;
class QRadioButton;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QTreeWidget;

namespace korvane {

// The sink kind bit each draw object (by DrawObject id) needs: 1 polyline,
// 2 polygon, 8 point.
inline constexpr std::array<int, 10> kDrawObjectKindBits = {8, 1, 2, 2, 2, 2, 2, 1, 1, 2};

// The style sheet of a layer's colour swatch.
QString LayerSwatchStyle(const QColor& color);

class GcpShapeSizeWidget;
class HueSlider;
class RangeSlider;
class RowWidgetDelegate;

// The panel's state: plain members it owns, and pointers to the widgets a
// later call needs (their Qt parents own them; every setter tests the
// pointer it uses).
// A button's text and tool tip, following the language.
inline void SetTexts(TranslatedTexts& texts, QAbstractButton* button, const char* text, const char* toolTip)
{
    texts.Set(button, text, [button](const QString& shown) { button->setText(shown); });
    texts.Set(button, toolTip, [button](const QString& shown) { button->setToolTip(shown); });
}

// A label whose text follows the language.
inline QLabel* TranslatedLabel(TranslatedTexts& texts, QWidget* parent, const char* text)
{
    auto* label = new QLabel(parent);
    texts.Set(label, text, [label](const QString& shown) { label->setText(shown); });
    return label;
}

struct ControlPanel::Private {
    // Texts set once that follow the language (the rest is set again by the
    // Retranslate functions).
    TranslatedTexts texts{"korvane::ControlPanel"};

    // Appearance relay
    QList<AppearanceControls*> appearanceInstances;
    bool appearanceSyncing = false;
    bool lodControlsAvailable = false;

    // Never null: the real dialogs unless the window set its own.
    PanelPrompts* prompts = nullptr;

    // Project files
    std::unordered_set<std::string> splatFileIds;
    std::string elevationFileId;
    bool bundlePresent = false;
    bool bundleVisible = true;
    bool bundleIsCurrentSink = true;
    QString bundleName;
    // Where the last press on the tree landed, in viewport coordinates: the
    // click zones (check box, warning icon) are measured from it.
    QPoint lastTreePress;
    // Top-level row of each id (its first row), so that a progress step
    // does not walk the tree.
    std::unordered_map<std::string, int> rowById;
    // The rows whose column-1 widget was last made, and whether a rebuild
    // holds their making back until its rows are complete.
    int rowWidgetFirst = 0;
    int rowWidgetLast = -1;
    bool rowWidgetsHeld = false;

    // Editing commands
    int snapElements = SnapTerrain;
    int snapMode = 1;
    int snapRadiusPx = 12;
    int vectoringMode = -1;
    int currentDrawObject = 0;
    int cursorGlyph = 1;
    bool stereoSnapActive = false;
    int allowedDrawKinds = 15;
    bool editingControlsEnabled = false;
    std::string gcpStyleFileId;

    // Layers and classes
    const LayerTable* layerCatalog = nullptr;
    QHash<int, QCheckBox*> layerVisibilityBoxes;
    // Low byte: the kind mask; high byte non-zero while the filter is on.
    std::uint16_t layerKindFilter = 0;
    bool layerBulkUpdate = false;
    QList<ClassRow> classRows;
    std::bitset<256> classificationMask;
    // Classes the counts hid because no loaded cloud held them, not the
    // user: shown again once a cloud brings points of theirs.
    std::bitset<256> classesHiddenAsEmpty;
    std::array<QColor, 256> classPalette;
    bool classBulkUpdate = false;

    // Frame
    QTabWidget* tabs = nullptr;
    QSplitter* controlsSplitter = nullptr;
    QSplitter* projectSplitter = nullptr;
    QSplitter* classificationSplitter = nullptr;
    QWidget* projectSection = nullptr;
    QWidget* layersSection = nullptr;
    QWidget* renderingSection = nullptr;
    QWidget* appearanceSection = nullptr;
    QWidget* selectSection = nullptr;
    QWidget* editingSection = nullptr;
    QToolButton* projectToggle = nullptr;
    QToolButton* layersToggle = nullptr;
    QToolButton* renderingToggle = nullptr;
    QToolButton* appearanceToggle = nullptr;
    QToolButton* selectToggle = nullptr;
    QToolButton* editingToggle = nullptr;
    QCheckBox* layersAllVisible = nullptr;
    QCheckBox* layersOrderAlphabetically = nullptr;
    QTableWidget* layerTable = nullptr;
    QButtonGroup* layerGroup = nullptr;
    QCheckBox* classAllVisible = nullptr;

    // Rendering
    QLabel* stereoModeLabel = nullptr;
    QComboBox* stereoModeCombo = nullptr;
    QLabel* eyeAngleLabel = nullptr;
    QSlider* eyeAngleSlider = nullptr;
    QLabel* eyeAngleValueLabel = nullptr;
    QCheckBox* benchmarkCheck = nullptr;
    QCheckBox* disableVSyncCheck = nullptr;

    // Editing controls
    QButtonGroup* snapModeGroup = nullptr;
    std::array<QRadioButton*, 3> snapModeRadios{}; // by mode: 2D, 3D, Plane
    std::array<QCheckBox*, 4> snapElementBoxes{};  // by bit: line, las, terrain, orthophoto
    QCheckBox* conformingInsertBox = nullptr;
    QLabel* snapCaption = nullptr;
    QLabel* vectoringCaption = nullptr;
    std::array<QRadioButton*, 3> vectoringRadios{};
    QLabel* drawObjectCaption = nullptr;
    QButtonGroup* drawObjectGroup = nullptr;
    std::array<QRadioButton*, 10> drawObjectRadios{}; // by DrawObject id
    QSlider* lineWidthSlider = nullptr;
    QLabel* lineWidthLabel = nullptr;
    QSlider* vertexRadiusSlider = nullptr;
    QLabel* vertexRadiusLabel = nullptr;
    QSlider* pointRadiusSlider = nullptr;
    QLabel* pointRadiusLabel = nullptr;
    GcpShapeSizeWidget* gcpStyle = nullptr;
    QCheckBox* fillPolygonBox = nullptr;
    QSlider* fillOpacitySlider = nullptr;
    QLabel* fillOpacityLabel = nullptr;
    QCheckBox* editAttributesBox = nullptr;
    QLabel* cursorCaption = nullptr;
    QButtonGroup* cursorGlyphGroup = nullptr;
    std::array<QRadioButton*, 4> cursorGlyphRadios{};
    HueSlider* cursorHue = nullptr;
    QLabel* deleteCaption = nullptr;
    QLabel* moveCaption = nullptr;
    QLabel* insertCaption = nullptr;
    QRadioButton* deleteSelectionRadio = nullptr;
    QRadioButton* deleteVertexRadio = nullptr;
    QRadioButton* moveVertexRadio = nullptr;
    QRadioButton* insertVertexRadio = nullptr;
    QButtonGroup* deleteGroup = nullptr;
    QButtonGroup* moveGroup = nullptr;
    QButtonGroup* insertGroup = nullptr;

    // Select
    QButtonGroup* selectGroup = nullptr;
    std::array<QRadioButton*, 4> selectRadios{};

    // Project
    QPushButton* addFilesButton = nullptr;
    QTreeWidget* projectTree = nullptr;
    RowWidgetDelegate* rowWidgetDelegate = nullptr;
    RangeSlider* elevationRangeSlider = nullptr;
    QLabel* elevationRangeLabel = nullptr;
};

} // namespace korvane
