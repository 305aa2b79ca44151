#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_set>

namespace korvane {

// The request queue of a loader thread: served newest first, duplicates of
// a queued request refused, and a worker that sleeps while there is nothing
// to do. Stopping wakes the worker and drops what is still queued.
// The standard mutex and condition are the ones the thread checker follows:
// Qt's wait condition relocks its mutex inside a library built without it,
// so every request handed over through it would be reported as a race.
template <typename Key, typename Hash = std::hash<Key>>
class RequestQueue
{
public:
    void Start()
    {
        std::unique_lock lock(m_Mutex);
        m_Running = true;
    }

    void Stop()
    {
        std::unique_lock lock(m_Mutex);
        m_Running = false;
        m_Queue.clear();
        m_Queued.clear();
        m_Wake.notify_all();
    }

    void Push(const Key& key)
    {
        std::unique_lock lock(m_Mutex);
        if (!m_Queued.insert(key).second)
            return;
        m_Queue.push_front(key);
        m_Wake.notify_one();
    }

    // Push for each item's key in turn, under one lock.
    template <typename Items, typename KeyOf>
    void PushAll(const Items& items, KeyOf keyOf)
    {
        std::unique_lock lock(m_Mutex);
        bool added = false;
        for (const auto& item : items) {
            const Key& key = keyOf(item);
            if (m_Queued.insert(key).second) {
                m_Queue.push_front(key);
                added = true;
            }
        }
        if (added)
            m_Wake.notify_all();
    }

    void Clear()
    {
        std::unique_lock lock(m_Mutex);
        m_Queue.clear();
        m_Queued.clear();
    }

    // The newest request, waiting while none is queued; empty once stopped.
    std::optional<Key> TakeNewest()
    {
        std::unique_lock lock(m_Mutex);
        while (m_Queue.empty()) {
            if (!m_Running)
                return std::nullopt;
            m_Wake.wait(lock);
        }
        if (!m_Running)
            return std::nullopt;
        Key key = std::move(m_Queue.front());
        m_Queue.pop_front();
        m_Queued.erase(key);
        return key;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    bool m_Running = false;
    std::deque<Key> m_Queue;
    std::unordered_set<Key, Hash> m_Queued;
};

} // namespace korvane
