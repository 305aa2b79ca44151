/*
 * Runs work on background threads, each kept as a record of the thread, a cancel callback and a
 * shared done flag that the thread raises after its body returns. Starting a task first joins and
 * drops finished threads, so the list holds only running or unreaped work. Destruction cancels
 * every record and then joins them all.
 */
#include "analysis/AnalysisWorkers.h"

#include <algorithm>
#include <exception>

namespace korvane {

AnalysisWorkers::~AnalysisWorkers()
{
    // Cancelling first lets each body stop at its next check; joining alone would wait for every
    // body to run to its end.
    CancelAll();
    JoinAll();
}

bool AnalysisWorkers::Start(std::function<void()> body, std::function<void()> cancel, std::string* error)
{
    ReapFinished();
    // Shared between the thread's lambda and the stored record, so RunningCount and ReapFinished
    // can read it while the thread is still running.
    auto done = std::make_shared<std::atomic<bool>>(false);
    try {
        std::thread thread([body = std::move(body), done] {
            body();
            done->store(true);
        });
        m_Workers.push_back({std::move(thread), std::move(cancel), std::move(done)});
    } catch (const std::exception& failure) {
        if (error)
            *error = failure.what();
        return false;
    }
    return true;
}

bool AnalysisWorkers::StartTask(std::function<void(const std::atomic<bool>&)> body, std::string* error,
                                std::shared_ptr<std::atomic<bool>>* cancelFlag)
{
    auto flag = std::make_shared<std::atomic<bool>>(false);
    if (cancelFlag)
        *cancelFlag = flag;
    // The same flag feeds the body and the cancel callback, so CancelAll reaches the body through
    // the flag the body polls.
    return Start([body = std::move(body), flag] { body(*flag); }, [flag] { flag->store(true); }, error);
}

void AnalysisWorkers::CancelAll()
{
    for (Worker& worker : m_Workers) {
        if (worker.cancel)
            worker.cancel();
    }
}

void AnalysisWorkers::JoinAll()
{
    for (Worker& worker : m_Workers) {
        if (worker.thread.joinable())
            worker.thread.join();
    }
    m_Workers.clear();
}

void AnalysisWorkers::ReapFinished()
{
    for (Worker& worker : m_Workers) {
        if (worker.done->load() && worker.thread.joinable())
            worker.thread.join();
    }
    // Only threads joined above have become unjoinable, so only their records go; unfinished
    // threads keep their place.
    std::erase_if(m_Workers, [](const Worker& worker) { return !worker.thread.joinable(); });
}

size_t AnalysisWorkers::RunningCount() const
{
    return size_t(std::count_if(m_Workers.begin(), m_Workers.end(),
                                [](const Worker& worker) { return !worker.done->load(); }));
}

} // namespace korvane
