#pragma once

#include <QDockWidget>
#include <QList>
#include <QMetaObject>

class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTextEdit;

namespace korvane {

class PlaySessionsPanel;
class SessionRecorder;

// Starts, comments, stops and cancels recordings. Start only asks: the main
// window builds the recording's options.
class SessionRecorderDock : public QDockWidget
{
    Q_OBJECT

public:
    explicit SessionRecorderDock(QWidget* parent = nullptr);

    void SetRecorder(SessionRecorder* recorder);
    void SetProjectOpen(bool open);
    // The folder whose recorded bundles the Play tab lists.
    void SetProjectFolder(const QString& path);

signals:
    void startRequested();

public slots:
    void OnStartClicked();
    void OnSnapClicked();
    void OnStopClicked();
    void OnCancelClicked();
    void OnRecorderStarted();
    void OnRecorderStopped();

protected:
    void changeEvent(QEvent* event) override;

private:
    void UpdateButtons();
    void RefreshStatus();
    void Retranslate();

    SessionRecorder* m_Recorder = nullptr;
    QList<QMetaObject::Connection> m_RecorderConnections;
    bool m_ProjectOpen = false;
    QTabWidget* m_Tabs;
    QWidget* m_RecordPage;
    PlaySessionsPanel* m_PlayPage;
    QLabel* m_Status;
    QLabel* m_CommentLabel;
    QTextEdit* m_Comment;
    QListWidget* m_Recent;
    QLabel* m_RecentLabel;
    QPushButton* m_Start;
    QPushButton* m_Snap;
    QPushButton* m_Stop;
    QPushButton* m_Cancel;
};

} // namespace korvane
