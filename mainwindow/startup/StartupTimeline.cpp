/*
 * Measures startup time from construction. Mark records each phase as the time since the previous
 * mark, ConstructorDone logs the total build time with the phase list, and FirstFrame logs the
 * first viewport frame.
 */
#include "mainwindow/startup/StartupTimeline.h"

#include "core/logging/LogStream.h"

#include <QStringList>

namespace korvane {

namespace {

QString Milliseconds(qint64 nanoseconds)
{
    // Converts nanoseconds to milliseconds with one decimal: 1,234,567 ns gives "1.2 ms".
    return QStringLiteral("%1 ms").arg(double(nanoseconds) / 1e6, 0, 'f', 1);
}

} // namespace

StartupTimeline::StartupTimeline()
{
    m_Clock.start();
}

void StartupTimeline::Mark(const QString& phase)
{
    const qint64 now = m_Clock.nsecsElapsed();
    // Each phase holds the time since the previous mark, not since start, so the phases add up to
    // the last mark.
    m_Phases.push_back({phase, now - m_LastMark});
    m_LastMark = now;
}

QString StartupTimeline::PhasesText() const
{
    QStringList parts;
    for (const Phase& phase : m_Phases)
        parts << QStringLiteral("%1 %2").arg(phase.name, Milliseconds(phase.nanoseconds));
    return parts.join(QStringLiteral(", "));
}

void StartupTimeline::ConstructorDone()
{
    m_Constructor = m_Clock.nsecsElapsed();
    logging::LogInfoText(QStringLiteral("[startup] main window built in %1: %2")
                             .arg(Milliseconds(m_Constructor), PhasesText()));
}

void StartupTimeline::FirstFrame()
{
    // Once m_FirstFrame is set, later frames return here, so only the first is logged.
    if (m_FirstFrame >= 0)
        return;
    m_FirstFrame = m_Clock.nsecsElapsed();
    logging::LogInfoText(
        QStringLiteral("[startup] first viewport frame %1 after construction began").arg(Milliseconds(m_FirstFrame)));
}

} // namespace korvane
