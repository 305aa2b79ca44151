#pragma once

#include <QDockWidget>
#include <QPointer>
#include <QString>

class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace korvane {

class TutorialPlayer;

// The transport panel of a running tutorial: the only part of the tutorial
// window that takes the user's input. Forward moves drive the player; going
// back or restarting is asked of the playback session through seekRequested.
class TutorialControlsDock : public QDockWidget
{
    Q_OBJECT

public:
    explicit TutorialControlsDock(QWidget* parent = nullptr);

    void SetPlayer(TutorialPlayer* player);
    void SetViewportWarning(const QString& warning);
    void SetVerdict(const QString& verdict);

signals:
    void seekRequested(int targetIndex, bool resumePlaying);

public slots:
    void OnPlayClicked();
    void OnPauseClicked();
    void OnStopClicked();
    void OnStepForwardClicked();
    void OnStepBackClicked();
    void OnStepListRowActivated(int row);
    void OnSpeedChanged(int index);
    void OnProgressChanged(int current, int total);
    void OnCaptionChanged(const QString& caption);
    void OnFinished();
    void OnStepSkipped(int index, const QString& reason);

protected:
    void changeEvent(QEvent* event) override;

private:
    void RetranslateUi();
    void UpdateButtons();
    void UpdateTitle();
    void UpdateWarningLine();

    QLabel* m_TitleLabel;
    QLabel* m_CaptionLabel;
    QLabel* m_WarningLabel;
    QLabel* m_VerdictLabel;
    QProgressBar* m_ProgressBar;
    QPushButton* m_PlayButton;
    QPushButton* m_PauseButton;
    QPushButton* m_StopButton;
    QPushButton* m_StepBackButton;
    QPushButton* m_StepForwardButton;
    QComboBox* m_SpeedCombo;
    QListWidget* m_StepList;
    QPointer<TutorialPlayer> m_Player;
    QString m_ViewportWarning;
    int m_SkippedCount = 0;
};

} // namespace korvane
