#pragma once

#include "core/SnapElementMask.h"

#include <QWidget>

#include <cstdint>
#include <set>
#include <string_view>

class QLabel;
class QListWidget;

namespace korvane {

class LayerTable;

// The docked control panel. This version keeps the panel's command state
// (snap mode, snap elements and radius, vectoring mode, draw object, cursor
// glyph, stereo mode) and reports changes through the signals the main
// window listens to; it shows the layer catalog and the level-of-detail
// statistics. The project files tree, the fences and the appearance controls
// are not part of it yet.
class ControlPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ControlPanel(QWidget* parent = nullptr);

    // The SnapElementMask bit of a snap-element action id ("snap.vertex",
    // "snap.line", "snap.terrain", "snap.orthophoto"), 0 for any other id.
    static int SnapElementBit(std::string_view id);

    // A SnapElementMask.
    int GetSnapElements() const { return m_SnapElements; }
    int GetSnapRadiusPx() const { return m_SnapRadiusPx; }
    int SnapMode() const { return m_SnapMode; }
    int StereoMode() const { return m_StereoMode; }
    bool IsStereoModeEnabled() const { return m_StereoModeEnabled; }
    bool AreLodControlsAvailable() const { return m_LodControlsAvailable; }
    int CurrentLayer() const { return m_CurrentLayer; }

public slots:
    // Performs a dotted action id (snap, vectoring, draw object, cursor glyph,
    // vertex tools); unknown ids are ignored.
    void ApplyCommand(const QString& id);
    void ApplySnapMode(std::uint8_t mode);
    // Keeps the four element bits; an empty mask becomes terrain (4).
    void ApplySnapElements(int mask);
    // Clamped to 4..64.
    void ApplySnapRadiusPx(int px);
    // Selects the stereo mode when `index` is one of the eight modes.
    void SetStereoMode(int index);
    void SetStereoModeEnabled(bool enabled);
    void SetLodControlsAvailable(bool available);
    void UpdateLodStatistics(int nodes, quint64 points, float budgetPercent);
    void OnLayerCatalogChanged(const korvane::LayerTable* catalog);
    // Marks the current layer without emitting a signal.
    void SetCurrentLayer(int code);
    void SetLayersHidden(const std::set<int>& hidden);

signals:
    void SnapModeChanged(int mode);
    void SnapElementsChanged(int mask);
    void SnapRadiusPxChanged(int radiusPx);
    void VectoringModeChanged(int mode);
    void EditObjectChanged(int mode);
    void CursorGlyphChanged(int variant);
    void DeleteModeChanged(int mode);
    void MoveModeChanged(int mode);
    void InsertModeChanged(int mode);
    void StereoModeChanged(int stereoMode);
    void CurrentLayerChanged(int code);

private:
    void RefreshLayerMarks();

    QLabel* m_Statistics;
    QListWidget* m_Layers;
    int m_SnapMode = 1;
    int m_SnapElements = SnapTerrain;
    int m_SnapRadiusPx = 12;
    int m_VectoringMode = -1;
    int m_DrawObject = 1;
    int m_CursorGlyph = 1;
    int m_StereoMode = 0;
    bool m_StereoModeEnabled = true;
    bool m_LodControlsAvailable = false;
    int m_CurrentLayer = -1;
    std::set<int> m_HiddenLayers;
};

} // namespace korvane
