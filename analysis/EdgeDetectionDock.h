#pragma once

#include "analysis/EdgeTypes.h"

#include <QDockWidget>
#include <QTimer>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace korvane {

// The parameters of the next edge-detection job, its progress and the
// buttons that steer it. The dock keeps its parameters in the user settings
// and reports every user action through signals; the main window starts and
// controls the job and decides every state change.
class EdgeDetectionDock : public QDockWidget
{
    Q_OBJECT
public:
    enum State : std::int32_t { Idle = 0, Ready = 1, Running = 2, Paused = 3, Finished = 4 };

    explicit EdgeDetectionDock(QWidget* parent = nullptr);

    EdgeDetectionParams Parameters() const;
    bool ShowProfileCircles() const;

    State CurrentState() const { return m_State; }
    // `anythingFound` false: a finished run found nothing, so there is
    // nothing to Accept.
    void SetState(State state, bool anythingFound = true);
    void SetStatusText(const QString& text);
    QString StatusText() const;
    void SetProgress(std::uint64_t profilesDone, std::uint64_t profilesTotal, std::uint64_t foundProfiles,
                     std::uint64_t bridgedProfiles, std::uint64_t sparseProfiles, double minDensity, double spacing,
                     bool autoSpacing, const QString& message);

    void LoadSettings();
    void SaveSettings();
    // The search radius becomes the current kind's default.
    void OnTypeChanged();

signals:
    void ParametersChanged();
    void ProfileCirclesVisibilityChanged(bool visible);
    void StartClicked();
    void PauseClicked();
    void ContinueClicked();
    void CancelClicked();
    void AcceptClicked();
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildUi();
    void RetranslateUi();
    void SetKindItemText(EdgeKind kind, const QString& text, const QString& toolTip);
    EdgeKind CurrentKind() const;
    void UpdateSeparationRow();
    void OnKindChosen();
    void OnParameterEdited();
    void SettleParameters();
    void OnStart();
    void OnPauseOrContinue();

    QComboBox* m_Kind = nullptr;
    QDoubleSpinBox* m_SearchWidth = nullptr;
    QDoubleSpinBox* m_Spacing = nullptr;
    QDoubleSpinBox* m_Tolerance = nullptr;
    QSpinBox* m_MinSeparation = nullptr;
    QCheckBox* m_ProfileCircles = nullptr;
    QProgressBar* m_Progress = nullptr;
    QLabel* m_Status = nullptr;
    QPushButton* m_Start = nullptr;
    QPushButton* m_Pause = nullptr;
    QPushButton* m_Cancel = nullptr;
    QPushButton* m_Accept = nullptr;
    QFormLayout* m_Form = nullptr;
    State m_State = Idle;
    bool m_AnythingFound = true;
    bool m_Loading = false;
    QTimer m_ParameterTimer;
};

} // namespace korvane
