#pragma once

#include <cstddef>
#include <system_error>
#include <thread>
#include <utility>

namespace korvane {

// Fewer elements than this are freed faster than a thread starts.
inline constexpr std::size_t kElementsFreedInPlace = 10000;

// Frees `value` on a thread of its own: millions of small blocks keep the
// allocator busy for a while, which the window should not wait for. Freed
// here when no thread can be started.
template <class T>
void ReleaseOffThread(T value)
{
    try {
        std::thread([released = std::move(value)] {}).detach();
    } catch (const std::system_error&) {
    }
}

} // namespace korvane
