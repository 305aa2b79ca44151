#include "viewport/LodWalkPool.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace korvane {

namespace {

// One Run's items. Helpers hold it shared, so one that wakes late finds it
// used up instead of taking items of the next Run.
struct Batch {
    const std::function<void(std::size_t)>* work = nullptr;
    std::size_t count = 0;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0}; // changed under the pool's mutex
};

} // namespace

struct LodWalkPool::Private {
    int helpers = 0;
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable wake;     // helpers: a batch or the end
    std::condition_variable finished; // the caller: every item done
    std::shared_ptr<Batch> batch;
    bool stopping = false;

    // Takes items until none is left; returns how many it ran.
    static std::size_t Drain(Batch& batch)
    {
        std::size_t ran = 0;
        for (std::size_t i = batch.next++; i < batch.count; i = batch.next++) {
            (*batch.work)(i);
            ++ran;
        }
        return ran;
    }

    void Finish(Batch& batch, std::size_t ran)
    {
        if (ran == 0)
            return;
        std::lock_guard lock(mutex);
        batch.done += ran;
        if (batch.done == batch.count)
            finished.notify_all();
    }

    void Help()
    {
        std::shared_ptr<Batch> seen;
        for (;;) {
            std::shared_ptr<Batch> current;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || batch != seen; });
                if (stopping)
                    return;
                current = seen = batch;
            }
            if (current)
                Finish(*current, Drain(*current));
        }
    }
};

LodWalkPool::LodWalkPool(int helpers)
    : d(std::make_unique<Private>())
{
    d->helpers = helpers > 0 ? helpers : 0;
}

LodWalkPool::~LodWalkPool()
{
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
        d->wake.notify_all();
    }
    for (std::thread& thread : d->threads)
        thread.join();
}

void LodWalkPool::Run(std::size_t count, const std::function<void(std::size_t)>& work)
{
    if (count <= 1 || d->helpers == 0) {
        for (std::size_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    if (d->threads.empty()) {
        for (int i = 0; i < d->helpers; ++i)
            d->threads.emplace_back([this] { d->Help(); });
    }
    auto batch = std::make_shared<Batch>();
    batch->work = &work;
    batch->count = count;
    {
        std::lock_guard lock(d->mutex);
        d->batch = batch;
        d->wake.notify_all();
    }
    d->Finish(*batch, Private::Drain(*batch));
    // What is left is under way and takes some tens of microseconds: on a
    // busy machine, being woken when it ends (or yielding the core) could
    // take far longer than watching for it.
    const auto watchUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(300);
    while (batch->done != batch->count && std::chrono::steady_clock::now() < watchUntil) {
    }
    std::unique_lock lock(d->mutex);
    // The batch stays the pool's until the next Run: a helper that wakes
    // late finds it used up.
    d->finished.wait(lock, [&] { return batch->done == batch->count; });
}

} // namespace korvane
