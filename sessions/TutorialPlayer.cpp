#include "sessions/TutorialPlayer.h"

#include "sessions/ReplayEngine.h"
#include "sessions/StateSnapshotFile.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

bool IsShieldedMouseEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

// The widget an event goes to: the widget itself, or the top-level widget of
// the native window that receives it before the widget does.
QWidget* WidgetOf(QObject* watched)
{
    if (watched->isWidgetType())
        return static_cast<QWidget*>(watched);
    if (!watched->isWindowType())
        return nullptr;
    const auto* window = static_cast<QWindow*>(watched);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() == window)
            return top;
    }
    return nullptr;
}

// Also across windows: a combo box's list pops up in a window of its own.
bool IsInside(const QWidget* widget, const QWidget* container)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w == container)
            return true;
    }
    return false;
}

// A modal dialog that a replayed step opened has nobody else to answer it:
// the user's input must reach it, or the tutorial hangs in its loop.
bool GoesToModalDialog(const QWidget* widget)
{
    const QWidget* modal = QApplication::activeModalWidget();
    return modal && widget && IsInside(widget, modal);
}

QPointF GlobalPosition(QEvent* event)
{
    return static_cast<QSinglePointEvent*>(event)->globalPosition();
}

} // namespace

QByteArray ComputeDragMask(const QList<SessionEvent>& events)
{
    QByteArray mask(events.size(), '\0');
    for (qsizetype i = 0; i < events.size(); ++i) {
        if (events[i].type != SessionEventType::MousePress)
            continue;
        for (qsizetype k = i + 1; k < events.size(); ++k) {
            if (events[k].type == SessionEventType::MouseRelease && events[k].button == events[i].button) {
                std::fill(mask.begin() + i + 1, mask.begin() + k + 1, '\1');
                break;
            }
        }
    }
    return mask;
}

int TutorialStepDelayMs(qint64 gapMs, double speed, bool insideDrag)
{
    const double s = speed > 0.0 ? speed : 1.0;
    const int floor = insideDrag ? 0 : std::max(16, int(std::trunc(150.0 / s)));
    const double scaled = std::trunc(double(gapMs) / s);
    const int paced = scaled >= 3000.0 ? 3000 : int(scaled);
    return std::max(floor, paced);
}

TutorialPlayer::TutorialPlayer(QObject* parent)
    : QObject(parent)
{
    m_Timer.setParent(this);
    m_Timer.setSingleShot(true);
    connect(&m_Timer, &QTimer::timeout, this, &TutorialPlayer::OnTimerFire);
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

TutorialPlayer::~TutorialPlayer()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool TutorialPlayer::LoadBundle(const QString& bundleRoot, QString* error)
{
    const SessionBundlePaths paths(bundleRoot);
    SessionManifest manifest;
    if (!ReadSessionManifest(paths.ManifestFile(), manifest, error))
        return false;
    QList<SessionEvent> events;
    if (!ReadSessionEvents(paths.EventsFile(), events, error))
        return false;
    DisposableCopies copies;
    if (!MakeDisposableCopies(paths, manifest.fixtures, manifest.projectPath, copies, error)) {
        qWarning().noquote() << QStringLiteral("[tutorial] %1").arg(error ? *error : QString());
        return false;
    }
    RemapProjectEvents(events, copies.remapped);

    m_Timer.stop();
    m_Events = std::move(events);
    m_Copies = std::move(copies);
    m_CommentsFile = paths.CommentsFile();
    m_Title = manifest.title.isEmpty() ? QFileInfo(paths.Root()).fileName() : manifest.title;
    const auto size = [](int w, int h) { return w >= 1 && h >= 1 ? QSize(w, h) : QSize(); };
    m_ViewportSize = size(manifest.viewportWidth, manifest.viewportHeight);
    m_RecorderDockWidth = manifest.recorderDockWidth;
    m_WindowSize = size(manifest.windowWidth, manifest.windowHeight);
    m_WindowLayout = manifest.windowLayout;
    m_ScreenName = manifest.screenName;

    m_InitialSnapshotPath = paths.StateSnapshotFile(0);
    const QDir snapshots = QFileInfo(m_InitialSnapshotPath).absoluteDir();
    const QStringList names = snapshots.entryList({QStringLiteral("evt-*.json")}, QDir::Files, QDir::Name);
    m_FinalSnapshotPath = names.size() >= 2 ? snapshots.absolutePath() + QLatin1Char('/') + names.last() : QString();
    m_RecordedStereoMode = false;
    StateSnapshot initial;
    if (ReadStateSnapshot(m_InitialSnapshotPath, &initial, nullptr))
        m_RecordedStereoMode = initial.stereoMode;

    m_DragMask = ComputeDragMask(m_Events);
    m_Current = 0;
    m_Playing = false;
    return true;
}

void TutorialPlayer::Play()
{
    if (m_Playing || AtEnd())
        return;
    m_Playing = true;
    ScheduleNextStep();
}

void TutorialPlayer::Pause()
{
    m_Playing = false;
    m_Timer.stop();
}

void TutorialPlayer::Step()
{
    if (m_Playing || AtEnd())
        return;
    PlayCurrentStep();
}

void TutorialPlayer::SetSpeed(double speed)
{
    m_Speed = speed > 0.0 ? speed : 1.0;
}

void TutorialPlayer::OnTimerFire()
{
    if (!m_Playing)
        return;
    PlayCurrentStep();
    if (!AtEnd()) {
        ScheduleNextStep();
        return;
    }
    m_Playing = false;
    emit finished();
}

void TutorialPlayer::ScheduleNextStep()
{
    if (m_Current == 0) {
        m_Timer.start(0);
        return;
    }
    const qint64 gap = m_Events[m_Current].ts - m_Events[m_Current - 1].ts;
    m_Timer.start(TutorialStepDelayMs(gap, m_Speed, m_DragMask.at(m_Current) == 1));
}

void TutorialPlayer::PlayCurrentStep()
{
    QString error;
    QString caption;
    if (ReplaySessionEvent(m_Events[m_Current], m_MainWindow.data(), m_Aliases, m_RecordedStereoMode,
                           m_Copies.fixtures, m_Copies.fixturesDir, &error)) {
        caption = ReadSessionComments(m_CommentsFile, m_Current + 1);
    } else {
        qWarning().noquote() << QStringLiteral("[tutorial] step %1 skipped: %2").arg(m_Current).arg(error);
        caption = tr("This step couldn't be shown — continuing.");
        emit stepSkipped(m_Current, error);
    }
    ++m_Current;
    emit captionChanged(caption);
    emit progressChanged(m_Current, StepCount());
}

QStringList TutorialPlayer::StepLabels() const
{
    QStringList labels;
    labels.reserve(m_Events.size());
    for (qsizetype i = 0; i < m_Events.size(); ++i) {
        const SessionEvent& event = m_Events[i];
        QString line = SessionEventTypeName(event.type);
        switch (event.type) {
        case SessionEventType::Action:
        case SessionEventType::Project:
        case SessionEventType::ToolChange:
        case SessionEventType::ModeChange:
            if (!event.name.isEmpty())
                line += QStringLiteral(": ") + event.name;
            break;
        case SessionEventType::WidgetSet:
        case SessionEventType::Dialog:
            if (!event.objectName.isEmpty())
                line += QStringLiteral(": ") + event.objectName;
            if (event.type == SessionEventType::Dialog && !event.result.isEmpty())
                line += QStringLiteral(" (") + event.result + QLatin1Char(')');
            break;
        default:
            break;
        }
        const QString comment = ReadSessionComments(m_CommentsFile, int(i) + 1);
        if (!comment.isEmpty())
            line += QStringLiteral(" — ") + comment;
        labels << line;
    }
    return labels;
}

bool TutorialPlayer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close && m_MainWindow && watched == m_MainWindow.data())
        QCoreApplication::quit();
    if (!event->spontaneous())
        return false;
    return !ShieldAllows(watched, event);
}

bool TutorialPlayer::ShieldAllows(QObject* watched, QEvent* event) const
{
    const QEvent::Type type = event->type();
    if (IsShieldedMouseEvent(type)) {
        const QWidget* target = WidgetOf(watched);
        if (GoesToModalDialog(target) || (m_Controls && IsInside(target, m_Controls)))
            return true;
        if (!m_Controls)
            return false;
        const QRect area(m_Controls->mapToGlobal(QPoint(0, 0)), m_Controls->size());
        return area.adjusted(-4, -4, 4, 4).contains(GlobalPosition(event).toPoint());
    }
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        const QWidget* focus = QApplication::focusWidget();
        if (!focus)
            return false;
        return GoesToModalDialog(focus) || (m_Controls && IsInside(focus, m_Controls));
    }
    return true;
}

} // namespace korvane
