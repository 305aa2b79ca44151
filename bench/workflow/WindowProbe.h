#pragma once

#include "support/BenchSupport.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QString>
#include <QTimer>

namespace korvane {
class MainWindow;
}

namespace korvane::bench {

// What the window went through while a command ran: wall time, the longest
// stall of the GUI thread, resident memory over time and the viewport frames
// painted while the viewport was asked to repaint every 100 ms (a window that
// keeps painting behind a busy dialog shows about ten per second, fewer when
// one frame of the scene takes longer).
class WindowProbe
{
public:
    // Without `repaint` the viewport paints only when the scene asks it to,
    // so a worker thread does not compete with a software renderer.
    explicit WindowProbe(MainWindow& window, bool repaint = true);
    ~WindowProbe();

    void Start();
    void Stop();
    qint64 ElapsedNs() const { return m_Elapsed; }
    double LongestStallMs() const { return m_Stalls.LongestMs(); }
    const StallMeter& Stalls() const { return m_Stalls; }
    // The longest stall in which the viewport painted no frame: the work of
    // the command itself rather than the renderer's.
    double LongestStallWithoutFrameMs() const { return m_Stalls.LongestMsHoldingNone(m_FrameTimes); }
    // "1.2 s; longest GUI stall 12 ms (0 over 50 ms, 0 of them in a viewport
// frame); 11 frames (9.2/s); RSS …"
    QString Summary() const;

private:
    MainWindow& m_Window;
    bool m_RepaintOn;
    StallMeter m_Stalls;
    MemoryTrace m_Memory;
    QTimer m_Repaint;
    QElapsedTimer m_Clock;
    QMetaObject::Connection m_FrameConnection;
    qint64 m_Elapsed = 0;
    int m_Frames = 0;
    std::vector<qint64> m_FrameTimes; // on the stall meter's clock
};

// Prints the probe's figures for the idle window over a few seconds: what
// painting the current scene costs by itself, to compare a command with.
void PrintIdleBaseline(MainWindow& window);

// Saves the window's project while the probe watches; a failure is printed
// with the save's own error.
bool ProbedSave(MainWindow& window, WindowProbe& probe);

// One line on stdout, flushed; with the machine load (see MachineLoad) so
// figures from a busy machine can be told apart.
void Print(const QString& line);

} // namespace korvane::bench
