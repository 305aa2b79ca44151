#pragma once

#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>

class QDockWidget;

namespace korvane {

class TutorialControlsDock;
class TutorialPlayer;

// A fresh main window for one tutorial run, with the few window services the
// playback needs. The window lives below this library, so its maker hands
// them in; the replay slots are called by name.
struct TutorialWindow {
    QPointer<QMainWindow> window;
    std::function<void()> escape;
    std::function<void()> releasePanelWidthLimit;
    std::function<QDockWidget*()> viewportDock;
    std::function<QSize()> viewportSize;
};

// Plays one session bundle as an on-screen tutorial in this process. Going
// back to an earlier step rebuilds the window and fast-forwards to it.
class TutorialPlaybackSession : public QObject
{
    Q_OBJECT

public:
    using TutorialWindowFactory = std::function<TutorialWindow()>;

    explicit TutorialPlaybackSession(TutorialWindowFactory makeWindow, QObject* parent = nullptr);
    ~TutorialPlaybackSession() override;

    // True when the tutorial is loaded and playing; a second call does nothing.
    bool Start(const QString& bundleRoot, double speed, bool loop, QString* error);

    QMainWindow* Window() const { return m_Window.window; }
    TutorialPlayer* Player() const;
    TutorialControlsDock* Dock() const;

public slots:
    void OnSeekRequested(int targetIndex, bool resumePlaying);
    void OnPlaybackFinished();

private:
    bool LoadIntoNewWindow(QString* error);
    void ReportProgress(const QString& text);
    void RestoreRecordedLayout();

    TutorialWindowFactory m_MakeWindow;
    QString m_BundleRoot;
    double m_PlaybackSpeed = 1.0;
    bool m_Started = false;
    bool m_Loop = false;
    std::function<void(const QString&)> m_ProgressCallback;
    TutorialWindow m_Window;
    QPointer<TutorialPlayer> m_Player;
    QPointer<TutorialControlsDock> m_Dock;
};

} // namespace korvane
