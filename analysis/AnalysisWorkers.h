#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace korvane {

struct EdgeJobControl;

// Owns the background threads of edge detection and the height-profile
// queries, so that none outlives the objects its results are posted to:
// destroying the owner cancels every thread and joins it. A join waits at
// most for one node read or one profile, because every worker checks its
// cancel flag that often. GUI thread only.
class AnalysisWorkers
{
public:
    AnalysisWorkers() = default;
    ~AnalysisWorkers();
    AnalysisWorkers(const AnalysisWorkers&) = delete;
    AnalysisWorkers& operator=(const AnalysisWorkers&) = delete;

    // Runs body on a new thread. cancel is raised by CancelAll; body must
    // check it between units of work. False with the error text when the
    // thread could not be created; body has not run then.
    bool Start(std::function<void()> body, std::function<void()> cancel, std::string* error);
    // A task whose body polls the given flag (a height-profile query).
    bool StartTask(std::function<void(const std::atomic<bool>& cancelled)> body, std::string* error,
                   std::shared_ptr<std::atomic<bool>>* cancelFlag = nullptr);

    void CancelAll();
    // Joins every thread, cancelled or not.
    void JoinAll();
    // Joins the threads that have finished; the others stay.
    void ReapFinished();
    size_t RunningCount() const;

private:
    struct Worker {
        std::thread thread;
        std::function<void()> cancel;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Worker> m_Workers;
};

} // namespace korvane
