#pragma once

#include <cstdint>
#include <deque>

namespace korvane {

// Frame rate and frame intervals over a sliding window of frame time stamps
// (nanoseconds). A stable copy is published at most once per second so the
// overlay does not flicker; the getters return that copy.
class FrameTimeStats
{
public:
    explicit FrameTimeStats(std::int64_t windowNs = 1'000'000'000);

    // Adds a frame; true when the values were published by this call.
    bool AddFrame(std::int64_t nowNs);
    void Reset();

    float Fps() const { return m_Published.fps; }
    float FrameMs() const { return m_Published.frameMs; }
    float MinFrameMs() const { return m_Published.minFrameMs; }
    float MaxFrameMs() const { return m_Published.maxFrameMs; }

private:
    struct Values {
        float fps = 0.0f;
        float frameMs = 0.0f; // interval before the latest frame
        float minFrameMs = 0.0f;
        float maxFrameMs = 0.0f;
    };

    std::int64_t m_WindowNs;
    std::int64_t m_PublishIntervalNs = 1'000'000'000;
    std::int64_t m_LastPublishNs = 0;
    bool m_HasPublished = false;
    std::deque<std::int64_t> m_Timestamps;
    Values m_Current;
    Values m_Published;
};

} // namespace korvane
