#include "sessions/TutorialControlsDock.h"

#include "sessions/NamedWidget.h"
#include "sessions/TutorialPlayer.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace korvane {

TutorialControlsDock::TutorialControlsDock(QWidget* parent)
    : QDockWidget(parent)
{
    setObjectName(QStringLiteral("tutorial-controls-dock"));
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    setFeatures(QDockWidget::NoDockWidgetFeatures);
    auto* content = new QWidget(this);
    m_TitleLabel = Named(new QLabel(content), "tutorial-controls.title");
    m_CaptionLabel = Named(new QLabel(content), "tutorial-controls.caption");
    m_WarningLabel = Named(new QLabel(content), "tutorial-controls.warning");
    m_VerdictLabel = Named(new QLabel(content), "tutorial-controls.verdict");
    m_ProgressBar = Named(new QProgressBar(content), "tutorial-controls.progress");
    m_PlayButton = Named(new QPushButton(content), "tutorial-controls.play");
    m_PauseButton = Named(new QPushButton(content), "tutorial-controls.pause");
    m_StopButton = Named(new QPushButton(content), "tutorial-controls.stop");
    m_StepBackButton = Named(new QPushButton(content), "tutorial-controls.step-back");
    m_StepForwardButton = Named(new QPushButton(content), "tutorial-controls.step-forward");
    m_SpeedCombo = Named(new QComboBox(content), "tutorial-controls.speed");
    m_StepList = Named(new QListWidget(content), "tutorial-controls.step-list");

    QFont titleFont = m_TitleLabel->font();
    titleFont.setWeight(QFont::Bold);
    titleFont.setPointSize(titleFont.pointSize() + 1);
    m_TitleLabel->setFont(titleFont);
    m_CaptionLabel->setMinimumHeight(40);
    m_WarningLabel->setStyleSheet(QStringLiteral("color: #c0392b;"));
    m_WarningLabel->hide();
    m_VerdictLabel->hide();
    for (QLabel* label : {m_TitleLabel, m_CaptionLabel, m_WarningLabel, m_VerdictLabel}) {
        label->setWordWrap(true);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    for (QPushButton* button : {m_PlayButton, m_PauseButton, m_StopButton, m_StepBackButton, m_StepForwardButton})
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_ProgressBar->setRange(0, 0);
    for (const double speed : {0.5, 1.0, 2.0, 3.0, 4.0})
        m_SpeedCombo->addItem(QStringLiteral("%1x").arg(speed), speed);
    m_SpeedCombo->setCurrentIndex(1);

    auto* layout = new QVBoxLayout(content);
    for (QWidget* widget : std::initializer_list<QWidget*>{m_TitleLabel, m_CaptionLabel, m_WarningLabel, m_VerdictLabel, m_ProgressBar})
        layout->addWidget(widget);
    auto* transport = new QHBoxLayout;
    for (QWidget* widget : std::initializer_list<QWidget*>{m_PlayButton, m_PauseButton, m_StopButton})
        transport->addWidget(widget);
    layout->addLayout(transport);
    auto* stepping = new QHBoxLayout;
    for (QWidget* widget : std::initializer_list<QWidget*>{m_StepBackButton, m_StepForwardButton, m_SpeedCombo})
        stepping->addWidget(widget);
    layout->addLayout(stepping);
    layout->addWidget(m_StepList, 1);
    setWidget(content);

    connect(m_PlayButton, &QPushButton::clicked, this, &TutorialControlsDock::OnPlayClicked);
    connect(m_PauseButton, &QPushButton::clicked, this, &TutorialControlsDock::OnPauseClicked);
    connect(m_StopButton, &QPushButton::clicked, this, &TutorialControlsDock::OnStopClicked);
    connect(m_StepBackButton, &QPushButton::clicked, this, &TutorialControlsDock::OnStepBackClicked);
    connect(m_StepForwardButton, &QPushButton::clicked, this, &TutorialControlsDock::OnStepForwardClicked);
    connect(m_SpeedCombo, &QComboBox::currentIndexChanged, this, &TutorialControlsDock::OnSpeedChanged);
    connect(m_StepList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { OnStepListRowActivated(m_StepList->row(item)); });
    RetranslateUi();
}

void TutorialControlsDock::SetPlayer(TutorialPlayer* player)
{
    if (player == m_Player)
        return;
    if (m_Player)
        disconnect(m_Player, nullptr, this, nullptr);
    m_Player = player;
    m_StepList->clear();
    m_SkippedCount = 0;
    UpdateWarningLine();
    if (m_Player) {
        connect(m_Player, &TutorialPlayer::progressChanged, this, &TutorialControlsDock::OnProgressChanged);
        connect(m_Player, &TutorialPlayer::captionChanged, this, &TutorialControlsDock::OnCaptionChanged);
        connect(m_Player, &TutorialPlayer::finished, this, &TutorialControlsDock::OnFinished);
        connect(m_Player, &TutorialPlayer::stepSkipped, this, &TutorialControlsDock::OnStepSkipped);
        m_ProgressBar->setMaximum(m_Player->StepCount());
        m_ProgressBar->setValue(0);
        const int speedIndex = m_SpeedCombo->findData(m_Player->Speed());
        m_SpeedCombo->setCurrentIndex(speedIndex >= 0 ? speedIndex : 1);
        m_StepList->addItems(m_Player->StepLabels());
    }
    UpdateTitle();
    UpdateButtons();
}

void TutorialControlsDock::SetViewportWarning(const QString& warning)
{
    m_ViewportWarning = warning;
    UpdateWarningLine();
}

void TutorialControlsDock::SetVerdict(const QString& verdict)
{
    if (verdict.isEmpty()) {
        m_VerdictLabel->clear();
        m_VerdictLabel->hide();
        return;
    }
    if (verdict == QLatin1String("match")) {
        m_VerdictLabel->setStyleSheet(QStringLiteral("color: #27ae60;"));
        m_VerdictLabel->setText(tr("✔ Playback matches the recording."));
    } else {
        m_VerdictLabel->setStyleSheet(QStringLiteral("color: #c0392b;"));
        m_VerdictLabel->setText(tr("✘ Playback differs from the recording: %1").arg(verdict));
    }
    m_VerdictLabel->show();
}

void TutorialControlsDock::OnPlayClicked()
{
    if (!m_Player)
        return;
    m_Player->Play();
    UpdateButtons();
}

void TutorialControlsDock::OnPauseClicked()
{
    if (!m_Player)
        return;
    m_Player->Pause();
    UpdateButtons();
}

void TutorialControlsDock::OnStopClicked()
{
    if (m_Player)
        emit seekRequested(0, false);
}

void TutorialControlsDock::OnStepForwardClicked()
{
    if (!m_Player)
        return;
    m_Player->Step();
    UpdateButtons();
}

void TutorialControlsDock::OnStepBackClicked()
{
    if (m_Player && m_Player->CurrentIndex() > 0)
        emit seekRequested(m_Player->CurrentIndex() - 1, true);
}

void TutorialControlsDock::OnStepListRowActivated(int row)
{
    if (m_Player && row >= 0)
        emit seekRequested(row + 1, true);
}

void TutorialControlsDock::OnSpeedChanged(int index)
{
    if (m_Player && index >= 0)
        m_Player->SetSpeed(m_SpeedCombo->itemData(index).toDouble());
}

void TutorialControlsDock::OnProgressChanged(int current, int total)
{
    m_ProgressBar->setMaximum(total);
    m_ProgressBar->setValue(current);
    {
        const QSignalBlocker blocker(m_StepList);
        if (current > 0)
            m_StepList->setCurrentRow(current - 1);
        else
            m_StepList->clearSelection();
    }
    UpdateButtons();
}

void TutorialControlsDock::OnCaptionChanged(const QString& caption)
{
    m_CaptionLabel->setText(caption);
}

void TutorialControlsDock::OnFinished()
{
    m_CaptionLabel->setText(tr("Tutorial complete."));
    UpdateButtons();
}

void TutorialControlsDock::OnStepSkipped(int, const QString&)
{
    ++m_SkippedCount;
    UpdateWarningLine();
}

void TutorialControlsDock::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        RetranslateUi();
    QDockWidget::changeEvent(event);
}

void TutorialControlsDock::RetranslateUi()
{
    m_PlayButton->setText(tr("Play"));
    m_PauseButton->setText(tr("Pause"));
    m_StopButton->setText(tr("Stop"));
    m_StepBackButton->setText(tr("< Step"));
    m_StepForwardButton->setText(tr("Step >"));
    UpdateTitle();
    UpdateButtons();
}

void TutorialControlsDock::UpdateButtons()
{
    const bool bound = m_Player;
    const bool playing = bound && m_Player->IsPlaying();
    const int current = bound ? m_Player->CurrentIndex() : 0;
    const bool atEnd = !bound || current >= m_Player->StepCount();
    m_PlayButton->setEnabled(bound && !playing && !atEnd);
    m_PauseButton->setEnabled(playing);
    m_StopButton->setEnabled(bound && (playing || current > 0));
    m_StepForwardButton->setEnabled(bound && !playing && !atEnd);
    m_StepBackButton->setEnabled(bound && current > 0);
}

void TutorialControlsDock::UpdateTitle()
{
    const QString title = m_Player && !m_Player->Title().isEmpty() ? m_Player->Title() : tr("Tutorial");
    m_TitleLabel->setText(title);
    setWindowTitle(title);
}

void TutorialControlsDock::UpdateWarningLine()
{
    QStringList parts;
    if (!m_ViewportWarning.isEmpty())
        parts << m_ViewportWarning;
    if (m_SkippedCount > 0)
        parts << tr("%n step(s) didn't replay exactly", nullptr, m_SkippedCount);
    if (parts.isEmpty()) {
        m_WarningLabel->clear();
        m_WarningLabel->hide();
        return;
    }
    m_WarningLabel->setText(QStringLiteral("⚠ ") + parts.join(QStringLiteral(" · ")));
    m_WarningLabel->show();
}

} // namespace korvane
