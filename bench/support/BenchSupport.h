#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace korvane::bench {

// Peak resident memory of this process so far, in MiB (0 where unknown).
double PeakMemoryMiB();
// Resident memory of this process now, in MiB (0 where unknown).
double ResidentMemoryMiB();

// CPU time the calling thread has used, in ms: on a busy machine the part of
// a wall-clock figure that is our own work.
double ThreadCpuMs();

// The machine load: uptime's 1-minute figure, "?" where unknown.
QString MachineLoad();

// The p-quantile (0..1) of the samples, nearest rank; 0 without samples.
double Percentile(std::vector<double> samples, double p);

// Prints one result line: "<name>: <items/s> <unit>/s, <ms> ms, peak <MiB> MiB".
void Report(const QString& name, double items, const QString& unit, qint64 elapsedNs);

// The longest gap between ticks of a timer on the calling (GUI) thread: how
// long the thread's event loop was kept from serving it. Ticks are served by
// nested loops too (modal dialogs, busy waits that process events).
class StallMeter
{
public:
    explicit StallMeter(int intervalMs = 5);
    void Start();
    void Stop();
    // Longest gap in ms, and how many gaps exceeded `thresholdMs`.
    double LongestMs() const { return double(m_Longest) / 1e6; }
    int GapsOver(double thresholdMs) const;
    // Of those, how many held one of `events` (times in ns on Clock()).
    int GapsOverHolding(double thresholdMs, const std::vector<qint64>& events) const;
    // The longest gap, in ms, that held none of `events`.
    double LongestMsHoldingNone(const std::vector<qint64>& events) const;
    const QElapsedTimer& Clock() const { return m_Clock; }
    // Since the last tick: called from a handler, how long the thread has
    // been busy on the work that led to it.
    double SinceLastTickMs() const { return double(m_Clock.nsecsElapsed() - m_Last) / 1e6; }

private:
    QTimer m_Timer;
    QElapsedTimer m_Clock;
    qint64 m_Last = 0;
    qint64 m_Longest = 0;
    std::vector<qint64> m_Gaps;
    std::vector<qint64> m_GapEnds;
};

// Samples the resident memory on a thread of its own every few milliseconds
// between Start and Stop: before, peak, after and the course in between.
class MemoryTrace
{
public:
    explicit MemoryTrace(int intervalMs = 20) : m_IntervalMs(intervalMs) {}
    ~MemoryTrace() { Stop(); }
    void Start();
    void Stop();
    // "before 120 MiB, peak 180 MiB, after 125 MiB; at 25/50/75 %: 150/160/170 MiB"
    QString Summary() const;
    double PeakMiB() const;

private:
    int m_IntervalMs;
    std::atomic<bool> m_Running{false};
    std::thread m_Thread;
    mutable std::mutex m_Mutex;
    std::vector<double> m_Samples;
    double m_Before = 0.0;
    double m_After = 0.0;
};

// Runs the event loop for `milliseconds`, sleeping while it has nothing to do.
void Settle(int milliseconds);
// Runs the event loop until `done` (asked every 10 ms) returns true or
// `timeoutMs` passed; returns `done`'s last answer.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);

} // namespace korvane::bench
