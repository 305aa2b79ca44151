#pragma once

#include "panels/EdlSettings.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QSlider;

namespace korvane {

// The controls that tune how clouds are streamed and drawn: point budget,
// level-of-detail threshold, freeze and statistics, point size, field of
// view, refresh interval, opacity, point sizing and shape, eye-dome lighting
// and background. Slider positions become values and leave as signals; it
// never talks to the viewport. It shows only the state it is given. A wheel
// over any of its sliders or combos changes nothing (the panel scrolls).
class AppearanceControls : public QWidget
{
    Q_OBJECT

public:
    explicit AppearanceControls(QWidget* parent = nullptr);
    ~AppearanceControls() override;

    EdlSettings GetEdlSettings() const;
    // Not silent: each control that changes emits.
    void SetEdlSettings(const EdlSettings& settings);
    void SetCirclesAvailable(bool available);
    // For good: there is no way back within the run.
    void SetEdlUnavailable();
    void SetLodControlsAvailable(bool available);
    void SetOrthographicProjection(bool orthographic);
    void UpdateLodStatistics(unsigned nodes, quint64 points, float budgetPercent);
    // Not silent: every change raises this instance's signal.
    void CopyValuesFrom(const AppearanceControls& other);
    void CopyStateFrom(const AppearanceControls& other);
    void Retranslate();

    bool AreLodControlsAvailable() const { return m_LodControlsAvailable; }
    bool AreCirclesAvailable() const { return m_CirclesAvailable; }
    bool IsEdlUnavailable() const { return m_EdlUnavailable; }
    bool IsFovLocked() const { return m_FovLocked; }

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void PointBudgetChanged(int budgetInMillions);
    void LodDetailThresholdChanged(int size);
    void FreezeToggled(bool frozen);
    void PointSizeFloatChanged(float size);
    void FieldOfViewChanged(int fov);
    void LodRefreshIntervalChanged(int intervalMs);
    void OpacityChanged(float opacity);
    void PointSizingChanged(int mode);
    void QualityChanged(int mode);
    void EdlToggled(bool enabled);
    void EdlRadiusChanged(float radius);
    void EdlStrengthChanged(float strength);
    void BackgroundChanged(int mode);

private:
    struct SliderRow;
    std::unique_ptr<SliderRow> AddSlider(QWidget* host, const char* caption, const char* objectName, int min,
                                         int max, int value, int labelWidth, std::function<QString(int)> text);
    void Connect();
    void ShowStatistics();

    QWidget* m_LodGroup = nullptr;
    std::unique_ptr<SliderRow> m_Budget;
    std::unique_ptr<SliderRow> m_Threshold;
    QCheckBox* m_Freeze = nullptr;
    QLabel* m_Statistics = nullptr;
    std::unique_ptr<SliderRow> m_PointSize;
    std::unique_ptr<SliderRow> m_Fov;
    std::unique_ptr<SliderRow> m_RefreshInterval;
    std::unique_ptr<SliderRow> m_Opacity;
    QLabel* m_PointSizingCaption = nullptr;
    QComboBox* m_PointSizing = nullptr;
    QLabel* m_PointShapeCaption = nullptr;
    QComboBox* m_PointShape = nullptr;
    QLabel* m_EdlCaption = nullptr;
    QCheckBox* m_Edl = nullptr;
    QLabel* m_EdlFailure = nullptr;
    std::unique_ptr<SliderRow> m_EdlRadius;
    std::unique_ptr<SliderRow> m_EdlStrength;
    QLabel* m_BackgroundCaption = nullptr;
    QButtonGroup* m_Background = nullptr;
    QRadioButton* m_BackgroundButtons[3] = {nullptr, nullptr, nullptr};

    bool m_LodControlsAvailable = false;
    bool m_CirclesAvailable = true;
    bool m_EdlUnavailable = false;
    bool m_FovLocked = false;
    bool m_HasStatistics = false;
    std::uint32_t m_StatNodes = 0;
    std::uint64_t m_StatPoints = 0;
    float m_StatBudgetPercent = 0.0f;
};

} // namespace korvane
