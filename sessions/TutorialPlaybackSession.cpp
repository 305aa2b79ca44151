#include "sessions/TutorialPlaybackSession.h"

#include "app/CommandLog.h"
#include "core/logging/LogStream.h"
#include "sessions/TutorialControlsDock.h"
#include "sessions/TutorialPlayer.h"
#include "sessions/TutorialWindowFit.h"

#include <QApplication>
#include <QDebug>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace korvane {

namespace {

struct StartupIndicator {
    std::unique_ptr<QWidget> window;
    QLabel* label = nullptr;
};

StartupIndicator ShowStartupIndicator(const QString& text)
{
    StartupIndicator indicator;
    indicator.window = std::make_unique<QWidget>(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    indicator.window->setObjectName(QStringLiteral("playback-startup-indicator"));
    auto* layout = new QVBoxLayout(indicator.window.get());
    layout->setContentsMargins(24, 20, 24, 20);
    indicator.label = new QLabel(text, indicator.window.get());
    indicator.label->setObjectName(QStringLiteral("playback-startup-indicator.message"));
    indicator.label->setAlignment(Qt::AlignCenter);
    auto* bar = new QProgressBar(indicator.window.get());
    bar->setObjectName(QStringLiteral("playback-startup-indicator.bar"));
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(320);
    layout->addWidget(indicator.label);
    layout->addWidget(bar);
    indicator.window->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = indicator.window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        indicator.window->move(frame.topLeft());
    }
    indicator.window->show();
    return indicator;
}

void ProcessEventsWithoutInput()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

TutorialPlaybackSession::TutorialPlaybackSession(TutorialWindowFactory makeWindow, QObject* parent)
    : QObject(parent)
    , m_MakeWindow(std::move(makeWindow))
{
}

TutorialPlaybackSession::~TutorialPlaybackSession()
{
    delete m_Window.window;
}

TutorialPlayer* TutorialPlaybackSession::Player() const
{
    return m_Player;
}

TutorialControlsDock* TutorialPlaybackSession::Dock() const
{
    return m_Dock;
}

bool TutorialPlaybackSession::Start(const QString& bundleRoot, double speed, bool loop, QString* error)
{
    if (m_Started)
        return true;
    m_Started = true;
    m_BundleRoot = bundleRoot;
    m_PlaybackSpeed = speed;
    m_Loop = loop;

    StartupIndicator indicator = ShowStartupIndicator(tr("Starting playback…"));
    ProcessEventsWithoutInput();
    m_ProgressCallback = [&indicator](const QString& text) {
        indicator.label->setText(text);
        indicator.window->adjustSize();
        ProcessEventsWithoutInput();
    };
    QString loadError;
    const bool loaded = LoadIntoNewWindow(&loadError);
    m_ProgressCallback = nullptr;
    if (loaded)
        m_Player->Play();
    else if (error)
        *error = loadError;
    return loaded;
}

void TutorialPlaybackSession::ReportProgress(const QString& text)
{
    if (m_ProgressCallback)
        m_ProgressCallback(text);
}

bool TutorialPlaybackSession::LoadIntoNewWindow(QString* error)
{
    delete m_Window.window;
    m_Window = m_MakeWindow();
    QMainWindow* window = m_Window.window;
    logging::CommandLog::MarkReplayWindow(window);
    window->setWindowTitle(QStringLiteral("Korvane - Point Cloud Viewer"));
    window->resize(1600, 900);
    window->show();
    if (m_Window.escape) {
        m_Window.escape();
        m_Window.escape();
    }

    m_Player = new TutorialPlayer(window);
    ReportProgress(tr("Loading session…"));
    if (!m_Player->LoadBundle(m_BundleRoot, error))
        return false;

    if (m_Player->WindowSize().isValid())
        PlaceRecordedWindow(*window, m_Player->ScreenName(), m_Player->WindowSize());

    if (!m_Player->ProjectPath().isEmpty()) {
        ReportProgress(tr("Opening project…"));
        if (!QMetaObject::invokeMethod(window, "ReplayOpenProject", Qt::DirectConnection,
                                       Q_ARG(QString, m_Player->ProjectPath()))) {
            qWarning().noquote() << QStringLiteral("[tutorial] could not open associated project '%1' (session recorder "
                                                   "support may be disabled in this build)")
                                        .arg(m_Player->ProjectPath());
        }
    }
    if (!QMetaObject::invokeMethod(window, "ReplayRestoreInitialState", Qt::DirectConnection,
                                   Q_ARG(QString, m_Player->InitialSnapshotPath()))) {
        qWarning().noquote() << QStringLiteral("[tutorial] could not restore the recording's initial state (session "
                                               "recorder support may be disabled in this build) — playing back from defaults");
    }

    m_Player->SetMainWindow(window);
    m_Player->SetSpeed(m_PlaybackSpeed);
    connect(m_Player, &TutorialPlayer::finished, this, &TutorialPlaybackSession::OnPlaybackFinished);

    m_Dock = new TutorialControlsDock(window);
    m_Dock->setObjectName(QStringLiteral("session-recorder-dock"));
    m_Dock->SetPlayer(m_Player);
    window->addDockWidget(Qt::RightDockWidgetArea, m_Dock);
    m_Dock->show();
    const int dockWidth = m_Player->RecorderDockWidth();
    if (dockWidth > 0) {
        window->resizeDocks({m_Dock}, {dockWidth}, Qt::Horizontal);
        m_Dock->setFixedWidth(dockWidth);
    }
    m_Player->SetControlsWidget(m_Dock);
    RestoreRecordedLayout();

    if (m_Player->ViewportSize().isValid() && m_Window.viewportDock && m_Window.viewportSize)
        m_Dock->SetViewportWarning(
            FitViewportToRecordedSize(*window, m_Window.viewportDock, m_Window.viewportSize, m_Player->ViewportSize()));
    else
        m_Dock->SetViewportWarning(QString());
    if (dockWidth > 0 && m_Dock->width() != dockWidth) {
        qWarning().noquote() << QStringLiteral("[tutorial] controls dock is %1 px wide but the recorder dock was %2 px "
                                               "during recording — the viewport may not match")
                                    .arg(m_Dock->width())
                                    .arg(dockWidth);
    }
    window->setFixedSize(window->size());
    connect(m_Dock, &TutorialControlsDock::seekRequested, this, &TutorialPlaybackSession::OnSeekRequested);
    return true;
}

void TutorialPlaybackSession::RestoreRecordedLayout()
{
    const QByteArray layout = m_Player->WindowLayout();
    if (layout.isEmpty())
        return;
    QMainWindow* window = m_Window.window;
    if (m_Window.releasePanelWidthLimit)
        m_Window.releasePanelWidthLimit();
    for (QDockWidget* dock : window->findChildren<QDockWidget*>()) {
        if (dock->parentWidget() == window && dock != m_Dock)
            dock->hide();
    }
    if (!window->restoreState(layout, 0))
        qWarning().noquote() << QStringLiteral("[tutorial] could not restore the recorded window layout");
    m_Dock->show();
    QCoreApplication::processEvents();
}

void TutorialPlaybackSession::OnPlaybackFinished()
{
    if (m_Player && m_Dock && !m_Player->FinalSnapshotPath().isEmpty()) {
        QString verdict;
        if (!QMetaObject::invokeMethod(m_Window.window, "ReplayCompareWithRecording", Qt::DirectConnection,
                                       Q_RETURN_ARG(QString, verdict), Q_ARG(QString, m_Player->FinalSnapshotPath())))
            verdict.clear();
        m_Dock->SetVerdict(verdict);
        if (!verdict.isEmpty()) {
            logging::LogInfoText(QStringLiteral("[tutorial] playback %1")
                                     .arg(verdict == QLatin1String("match")
                                                 ? QStringLiteral("matches the recording")
                                                 : QStringLiteral("differs from the recording: ") + verdict));
        }
    }
    if (m_Loop)
        OnSeekRequested(0, true);
}

void TutorialPlaybackSession::OnSeekRequested(int targetIndex, bool resumePlaying)
{
    QTimer::singleShot(0, this, [this, targetIndex, resumePlaying] {
        if (m_Player)
            m_PlaybackSpeed = m_Player->Speed();
        QString error;
        if (!LoadIntoNewWindow(&error)) {
            qWarning().noquote() << QStringLiteral("[tutorial] seek failed: could not reload bundle: %1").arg(error);
            return;
        }
        const int steps = qMin(targetIndex, m_Player->StepCount());
        for (int i = 0; i < steps; ++i)
            m_Player->Step();
        if (resumePlaying)
            m_Player->Play();
    });
}

} // namespace korvane
