#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace korvane {

// A few threads that run the level-of-detail walks of many clouds side by
// side. The calling thread takes part: on a busy machine, where the helpers
// may wait for a core, it goes on with the walks nobody has started and
// only waits for those already under way.
class LodWalkPool
{
public:
    // helpers: threads besides the caller's, started on the first Run that
    // has more than one item.
    explicit LodWalkPool(int helpers);
    ~LodWalkPool();
    LodWalkPool(const LodWalkPool&) = delete;
    LodWalkPool& operator=(const LodWalkPool&) = delete;

    // Runs work(i) once for every i below count and returns when all have
    // ended. One caller at a time.
    void Run(std::size_t count, const std::function<void(std::size_t)>& work);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace korvane
