#include "viewport/FrameTimeStats.h"

#include <algorithm>

namespace korvane {

namespace {

float Milliseconds(std::int64_t ns)
{
    return float(double(ns) / 1'000'000.0);
}

} // namespace

FrameTimeStats::FrameTimeStats(std::int64_t windowNs)
    : m_WindowNs(windowNs)
{
}

bool FrameTimeStats::AddFrame(std::int64_t nowNs)
{
    // A time stamp exactly one window old stays.
    while (!m_Timestamps.empty() && nowNs - m_Timestamps.front() > m_WindowNs)
        m_Timestamps.pop_front();
    m_Current.frameMs = m_Timestamps.empty() ? 0.0f : Milliseconds(nowNs - m_Timestamps.back());
    m_Timestamps.push_back(nowNs);

    if (m_Timestamps.size() < 2) {
        m_Current.fps = m_Current.minFrameMs = m_Current.maxFrameMs = 0.0f;
    } else {
        const std::int64_t span = m_Timestamps.back() - m_Timestamps.front();
        m_Current.fps = span < 1 ? 0.0f : float(double(m_Timestamps.size() - 1) * 1e9 / double(span));
        std::int64_t shortest = m_Timestamps[1] - m_Timestamps[0];
        std::int64_t longest = shortest;
        for (std::size_t i = 2; i < m_Timestamps.size(); ++i) {
            const std::int64_t interval = m_Timestamps[i] - m_Timestamps[i - 1];
            shortest = std::min(shortest, interval);
            longest = std::max(longest, interval);
        }
        m_Current.minFrameMs = Milliseconds(shortest);
        m_Current.maxFrameMs = Milliseconds(longest);
    }

    const bool publish = m_HasPublished ? nowNs - m_LastPublishNs >= m_PublishIntervalNs : m_Current.fps > 0.0f;
    if (!publish)
        return false;
    m_Published = m_Current;
    m_LastPublishNs = nowNs;
    m_HasPublished = true;
    return true;
}

void FrameTimeStats::Reset()
{
    m_Timestamps.clear();
    m_Current = {};
    m_Published = {};
    m_LastPublishNs = 0;
    m_HasPublished = false;
}

} // namespace korvane
