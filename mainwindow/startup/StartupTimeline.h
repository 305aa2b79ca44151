#pragma once

#include <QElapsedTimer>
#include <QString>

#include <vector>

namespace korvane {

// How long the window took to come up: each construction phase, the whole
// constructor, and the first frame the viewport painted. Each figure is
// logged once, so a slow start can be traced in a user's log.
class StartupTimeline
{
public:
    struct Phase {
        QString name;
        qint64 nanoseconds = 0;
    };

    // The clock starts here.
    StartupTimeline();

    // Closes the phase that ran since the previous mark.
    void Mark(const QString& phase);
    // Logs the constructor's phases in one line.
    void ConstructorDone();
    // The first painted frame; later calls change nothing.
    void FirstFrame();

    const std::vector<Phase>& Phases() const { return m_Phases; }
    qint64 ConstructorNanoseconds() const { return m_Constructor; }
    // -1 until the viewport painted.
    qint64 FirstFrameNanoseconds() const { return m_FirstFrame; }
    // "docks 12.3 ms, menus 4.0 ms, …"
    QString PhasesText() const;

private:
    QElapsedTimer m_Clock;
    qint64 m_LastMark = 0;
    qint64 m_Constructor = -1;
    qint64 m_FirstFrame = -1;
    std::vector<Phase> m_Phases;
};

} // namespace korvane
