#include "sessions/SessionRecorderDock.h"

#include "sessions/NamedWidget.h"
#include "sessions/PlaySessionsPanel.h"
#include "sessions/SessionRecorder.h"

#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace korvane {

SessionRecorderDock::SessionRecorderDock(QWidget* parent)
    : QDockWidget(parent)
    , m_Tabs(Named(new QTabWidget(this), "session-recorder.tabs"))
    , m_RecordPage(Named(new QWidget(m_Tabs), "session-recorder.record-page"))
    , m_PlayPage(Named(new PlaySessionsPanel(m_Tabs), "session-recorder.play-page"))
    , m_Status(Named(new QLabel(m_RecordPage), "session-recorder.status"))
    , m_CommentLabel(Named(new QLabel(m_RecordPage), "session-recorder.comment-label"))
    , m_Comment(Named(new QTextEdit(m_RecordPage), "session-recorder.comment-edit"))
    , m_Recent(Named(new QListWidget(m_RecordPage), "session-recorder.recent-list"))
    , m_RecentLabel(Named(new QLabel(m_RecordPage), "session-recorder.recent-label"))
    , m_Start(Named(new QPushButton(m_RecordPage), "session-recorder.start-button"))
    , m_Snap(Named(new QPushButton(m_RecordPage), "session-recorder.snap-button"))
    , m_Stop(Named(new QPushButton(m_RecordPage), "session-recorder.stop-button"))
    , m_Cancel(Named(new QPushButton(m_RecordPage), "session-recorder.cancel-button"))
{
    setObjectName(QStringLiteral("session-recorder-dock"));
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
    m_Tabs->setDocumentMode(true);
    m_Tabs->setElideMode(Qt::ElideRight);
    setWidget(m_Tabs);

    m_Status->setWordWrap(true);
    m_Status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_Comment->setMaximumHeight(100);
    m_Recent->setMaximumHeight(120);

    auto* layout = new QVBoxLayout(m_RecordPage);
    for (QWidget* widget : std::initializer_list<QWidget*>{m_Status, m_CommentLabel, m_Comment, m_Start, m_Snap, m_RecentLabel, m_Recent})
        layout->addWidget(widget);
    auto* row = new QHBoxLayout;
    row->addWidget(m_Stop);
    row->addWidget(m_Cancel);
    layout->addLayout(row);
    layout->addStretch(1);
    m_Tabs->addTab(m_RecordPage, QString());
    m_Tabs->addTab(m_PlayPage, QString());

    connect(m_Start, &QPushButton::clicked, this, &SessionRecorderDock::OnStartClicked);
    connect(m_Snap, &QPushButton::clicked, this, &SessionRecorderDock::OnSnapClicked);
    connect(m_Stop, &QPushButton::clicked, this, &SessionRecorderDock::OnStopClicked);
    connect(m_Cancel, &QPushButton::clicked, this, &SessionRecorderDock::OnCancelClicked);
    Retranslate();
    UpdateButtons();
}

void SessionRecorderDock::SetRecorder(SessionRecorder* recorder)
{
    if (recorder == m_Recorder)
        return;
    for (const QMetaObject::Connection& connection : std::as_const(m_RecorderConnections))
        disconnect(connection);
    m_RecorderConnections.clear();
    m_Recorder = recorder;
    if (m_Recorder) {
        m_RecorderConnections << connect(m_Recorder, &SessionRecorder::recordingStarted, this, &SessionRecorderDock::OnRecorderStarted)
                              << connect(m_Recorder, &SessionRecorder::recordingStopped, this, &SessionRecorderDock::OnRecorderStopped)
                              << connect(m_Recorder, &SessionRecorder::recordingCancelled, this,
                                         &SessionRecorderDock::OnRecorderStopped);
    }
    UpdateButtons();
}

void SessionRecorderDock::SetProjectOpen(bool open)
{
    if (open == m_ProjectOpen)
        return;
    m_ProjectOpen = open;
    UpdateButtons();
}

void SessionRecorderDock::SetProjectFolder(const QString& path)
{
    m_PlayPage->SetProjectFolder(path);
}

void SessionRecorderDock::OnStartClicked()
{
    emit startRequested();
}

void SessionRecorderDock::OnSnapClicked()
{
    if (!m_Recorder)
        return;
    const QString text = m_Comment->toPlainText().trimmed();
    if (text.isEmpty())
        return;
    m_Recorder->SetPendingComment(text);
    m_Recorder->SnapCommentToNextEvent();
    m_Recent->addItem(text);
    m_Comment->clear();
}

void SessionRecorderDock::OnStopClicked()
{
    if (m_Recorder)
        m_Recorder->Stop();
}

void SessionRecorderDock::OnCancelClicked()
{
    if (m_Recorder)
        m_Recorder->Cancel();
}

void SessionRecorderDock::OnRecorderStarted()
{
    if (!m_Recorder)
        return;
    RefreshStatus();
    m_Recent->clear();
    m_Comment->clear();
    show();
    raise();
    UpdateButtons();
}

void SessionRecorderDock::OnRecorderStopped()
{
    RefreshStatus();
    UpdateButtons();
}

void SessionRecorderDock::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
    QDockWidget::changeEvent(event);
}

void SessionRecorderDock::UpdateButtons()
{
    const bool recording = m_Recorder && m_Recorder->IsRecording();
    m_Start->setEnabled(!recording && m_ProjectOpen);
    for (QWidget* widget : std::initializer_list<QWidget*>{m_Snap, m_Stop, m_Cancel, m_Comment})
        widget->setEnabled(recording);
}

void SessionRecorderDock::RefreshStatus()
{
    if (m_Recorder && m_Recorder->IsRecording()) {
        m_Status->setStyleSheet(QStringLiteral("color: #d04040; font-weight: bold;"));
        // A path is one long word: the label may break it after each folder
        // (a zero-width space there) instead of cutting it at the dock's edge.
        QString path = QDir::toNativeSeparators(m_Recorder->BundleRoot());
        path.replace(QDir::separator(), QString(QDir::separator()) + QChar(0x200B));
        m_Status->setText(tr("● Recording — %1").arg(path));
    } else {
        m_Status->setStyleSheet(QStringLiteral("color: #2e9e4f; font-weight: bold;"));
        m_Status->setText(tr("Ready to record …"));
    }
}

void SessionRecorderDock::Retranslate()
{
    setWindowTitle(tr("Session Recorder"));
    m_Tabs->setTabText(m_Tabs->indexOf(m_RecordPage), tr("Record"));
    m_Tabs->setTabText(m_Tabs->indexOf(m_PlayPage), tr("Play"));
    RefreshStatus();
    m_CommentLabel->setText(tr("Comment for next event:"));
    m_Comment->setPlaceholderText(tr("Describe what the next action should do…"));
    m_RecentLabel->setText(tr("Recent comments:"));
    m_Start->setText(tr("Start Recording"));
    m_Snap->setText(tr("Snap comment to next event"));
    m_Stop->setText(tr("Stop"));
    m_Cancel->setText(tr("Cancel"));
}

} // namespace korvane
