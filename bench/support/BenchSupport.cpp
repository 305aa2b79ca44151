#include "support/BenchSupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>


#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace korvane::bench {

namespace {

// A "Vm…:" line of /proc/self/status in MiB. /proc files report size 0, so
// atEnd() is true at once: read them whole.
double StatusMiB(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0.0;
    const QByteArray wanted(key);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(wanted))
            return line.mid(wanted.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0.0;
}

} // namespace

double PeakMemoryMiB()
{
    return StatusMiB("VmHWM:");
}

double ResidentMemoryMiB()
{
    return StatusMiB("VmRSS:");
}

double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

QString MachineLoad()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 0);
}

double Percentile(std::vector<double> samples, double p)
{
    if (samples.empty())
        return 0.0;
    std::sort(samples.begin(), samples.end());
    const double rank = std::clamp(p, 0.0, 1.0) * double(samples.size() - 1);
    return samples[static_cast<std::size_t>(rank + 0.5)];
}

void Report(const QString& name, double items, const QString& unit, qint64 elapsedNs)
{
    const double seconds = double(elapsedNs) / 1e9;
    const double rate = seconds > 0.0 ? items / seconds : 0.0;
    std::printf("%s: %.3g %s/s, %.2f ms, peak %.1f MiB\n", qPrintable(name), rate, qPrintable(unit),
                double(elapsedNs) / 1e6, PeakMemoryMiB());
    std::fflush(stdout);
}

StallMeter::StallMeter(int intervalMs)
{
    m_Timer.setTimerType(Qt::PreciseTimer);
    m_Timer.setInterval(intervalMs);
    QObject::connect(&m_Timer, &QTimer::timeout, [this] {
        const qint64 now = m_Clock.nsecsElapsed();
        m_Gaps.push_back(now - m_Last);
        m_GapEnds.push_back(now);
        m_Longest = std::max(m_Longest, now - m_Last);
        m_Last = now;
    });
}

void StallMeter::Start()
{
    m_Gaps.clear();
    m_GapEnds.clear();
    m_Longest = 0;
    m_Clock.start();
    m_Last = 0;
    m_Timer.start();
}

void StallMeter::Stop()
{
    m_Timer.stop();
    // The time since the last tick counts as well.
    const qint64 now = m_Clock.nsecsElapsed();
    m_Gaps.push_back(now - m_Last);
    m_GapEnds.push_back(now);
    m_Longest = std::max(m_Longest, now - m_Last);
}

int StallMeter::GapsOverHolding(double thresholdMs, const std::vector<qint64>& events) const
{
    int count = 0;
    for (std::size_t i = 0; i < m_Gaps.size(); ++i) {
        if (double(m_Gaps[i]) / 1e6 <= thresholdMs)
            continue;
        const qint64 end = m_GapEnds[i];
        const qint64 begin = end - m_Gaps[i];
        count += std::any_of(events.begin(), events.end(), [&](qint64 t) { return t >= begin && t <= end; });
    }
    return count;
}

double StallMeter::LongestMsHoldingNone(const std::vector<qint64>& events) const
{
    qint64 longest = 0;
    for (std::size_t i = 0; i < m_Gaps.size(); ++i) {
        const qint64 end = m_GapEnds[i];
        const qint64 begin = end - m_Gaps[i];
        if (std::none_of(events.begin(), events.end(), [&](qint64 t) { return t >= begin && t <= end; }))
            longest = std::max(longest, m_Gaps[i]);
    }
    return double(longest) / 1e6;
}

int StallMeter::GapsOver(double thresholdMs) const
{
    return int(std::count_if(m_Gaps.begin(), m_Gaps.end(),
                             [thresholdMs](qint64 gap) { return double(gap) / 1e6 > thresholdMs; }));
}

void MemoryTrace::Start()
{
    Stop();
    m_Samples.clear();
    m_Before = ResidentMemoryMiB();
    m_Running = true;
    m_Thread = std::thread([this] {
        while (m_Running) {
            const double now = ResidentMemoryMiB();
            {
                std::lock_guard lock(m_Mutex);
                m_Samples.push_back(now);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(m_IntervalMs));
        }
    });
}

void MemoryTrace::Stop()
{
    if (!m_Running.exchange(false))
        return;
    m_Thread.join();
    m_After = ResidentMemoryMiB();
}

double MemoryTrace::PeakMiB() const
{
    std::lock_guard lock(m_Mutex);
    double peak = std::max(m_Before, m_After);
    for (const double sample : m_Samples)
        peak = std::max(peak, sample);
    return peak;
}

QString MemoryTrace::Summary() const
{
    const double peak = PeakMiB();
    std::lock_guard lock(m_Mutex);
    const auto at = [this](double fraction) {
        return m_Samples.empty() ? 0.0 : m_Samples[std::size_t(fraction * double(m_Samples.size() - 1))];
    };
    return QStringLiteral("RSS before %1 MiB, peak %2 MiB, after %3 MiB; at 25/50/75 %: %4/%5/%6 MiB")
        .arg(m_Before, 0, 'f', 0)
        .arg(peak, 0, 'f', 0)
        .arg(m_After, 0, 'f', 0)
        .arg(at(0.25), 0, 'f', 0)
        .arg(at(0.5), 0, 'f', 0)
        .arg(at(0.75), 0, 'f', 0);
}

void Settle(int milliseconds)
{
    // A loop that blocks between events: polling processEvents would keep a
    // core busy and take it from the work being measured.
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QElapsedTimer timer;
    timer.start();
    bool result = false;
    QTimer check;
    check.setInterval(10);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        result = done();
        if (result || timer.elapsed() > timeoutMs)
            loop.quit();
    });
    check.start();
    loop.exec();
    return result;
}

} // namespace korvane::bench
