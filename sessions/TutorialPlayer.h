#pragma once

#include "sessions/DisposableCopies.h"
#include "sessions/SessionAliasMap.h"
#include "sessions/SessionBundle.h"
#include "sessions/SessionEvent.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>

class QWidget;

namespace korvane {

// One byte per event: 1 for the events after a mouse press up to and
// including the first later release of the same button.
QByteArray ComputeDragMask(const QList<SessionEvent>& events);

// The wait before a step: the recorded gap scaled by the speed, at most 3 s,
// at least 150 ms / speed (never under 16 ms) outside a drag.
int TutorialStepDelayMs(qint64 gapMs, double speed, bool insideDrag);

// Plays a recorded session bundle back, step by step, against a main window,
// on disposable copies of what it could change. While it lives it shields the
// application from the user's mouse and keys, except over the controls.
class TutorialPlayer : public QObject
{
    Q_OBJECT

public:
    explicit TutorialPlayer(QObject* parent = nullptr);
    ~TutorialPlayer() override;

    // False when the manifest or the event log cannot be read, or when a
    // disposable copy cannot be made; the player is then unchanged.
    bool LoadBundle(const QString& bundleRoot, QString* error);

    void Play();
    void Pause();
    // Plays the current step at once while idle; never emits finished.
    void Step();
    void SetSpeed(double speed);

    QStringList StepLabels() const;

    int StepCount() const { return int(m_Events.size()); }
    int CurrentIndex() const { return m_Current; }
    bool IsPlaying() const { return m_Playing; }
    double Speed() const { return m_Speed; }
    const QString& Title() const { return m_Title; }
    const QString& ProjectPath() const { return m_Copies.projectPath; }
    QSize ViewportSize() const { return m_ViewportSize; }
    int RecorderDockWidth() const { return m_RecorderDockWidth; }
    QSize WindowSize() const { return m_WindowSize; }
    const QByteArray& WindowLayout() const { return m_WindowLayout; }
    const QString& ScreenName() const { return m_ScreenName; }
    const QString& InitialSnapshotPath() const { return m_InitialSnapshotPath; }
    const QString& FinalSnapshotPath() const { return m_FinalSnapshotPath; }
    const QList<SessionFixture>& Fixtures() const { return m_Copies.fixtures; }
    const QString& FixturesDir() const { return m_Copies.fixturesDir; }
    const QList<SessionEvent>& Events() const { return m_Events; }
    const QByteArray& DragMask() const { return m_DragMask; }

    void SetMainWindow(QWidget* window) { m_MainWindow = window; }
    void SetControlsWidget(QWidget* controls) { m_Controls = controls; }

signals:
    void progressChanged(int current, int total);
    void captionChanged(const QString& caption);
    void finished();
    void stepSkipped(int index, const QString& reason);

public slots:
    void OnTimerFire();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ScheduleNextStep();
    void PlayCurrentStep();
    bool AtEnd() const { return m_Current >= m_Events.size(); }
    bool ShieldAllows(QObject* watched, QEvent* event) const;

    QList<SessionEvent> m_Events;
    QString m_CommentsFile;
    QString m_Title;
    QSize m_ViewportSize;
    int m_RecorderDockWidth = 0;
    QSize m_WindowSize;
    QByteArray m_WindowLayout;
    QString m_ScreenName;
    QString m_InitialSnapshotPath;
    QString m_FinalSnapshotPath;
    bool m_RecordedStereoMode = false;
    QByteArray m_DragMask;
    DisposableCopies m_Copies;
    QPointer<QWidget> m_MainWindow;
    SessionAliasMap m_Aliases;
    QPointer<QWidget> m_Controls;
    QTimer m_Timer;
    int m_Current = 0;
    double m_Speed = 1.0;
    bool m_Playing = false;
};

} // namespace korvane
