#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace korvane {

// Back-to-front order of one splat cloud, computed on a thread of its own so
// the GUI thread never sorts. The GUI thread hands over the newest camera with
// Request and picks up the newest finished order with TakeResult; requests
// that arrive while a sort runs are merged into one.
class SplatSorter
{
public:
    // Widening of the view frustum in normalised device coordinates; the
    // renderer's projection shader culls with the same margin.
    static constexpr float k_CullMargin = 1.5f;

    // positions: three floats per splat, relative to the cloud's origin.
    // onResult runs on the sorter's thread after each published order.
    SplatSorter(std::vector<float> positions, std::function<void()> onResult);
    // Finishes a running sort, throws it away without calling onResult and
    // joins the thread.
    ~SplatSorter();
    SplatSorter(const SplatSorter&) = delete;
    SplatSorter& operator=(const SplatSorter&) = delete;

    // viewProjection: column-major, relative to the origin; null sorts
    // without culling.
    void Request(const float cameraPosition[3], const float viewDirection[3], const float* viewProjection);
    // Swaps the newest finished order into `order` (handing the caller's old
    // buffer back for reuse); false when nothing new is ready.
    bool TakeResult(std::vector<std::uint32_t>& order);

    std::size_t SplatCount() const { return m_Positions.size() / 3; }

    // Indices of the kept splats from the farthest to the nearest along the
    // view direction. With a matrix, splats behind the camera or beyond the
    // widened frustum are dropped; a splat whose depth is not a finite number
    // (a damaged position) is always dropped.
    static void SortBackToFront(const float* positions, std::size_t count, const float cameraPosition[3],
                                const float viewDirection[3], std::vector<std::uint32_t>& out,
                                const float* viewProjection);

private:
    void Run();

    const std::vector<float> m_Positions;
    const std::function<void()> m_OnResult;

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    bool m_Stop = false;
    bool m_Pending = false;
    float m_CameraPosition[3] = {0.0f, 0.0f, 0.0f};
    float m_ViewDirection[3] = {0.0f, 0.0f, 0.0f};
    float m_ViewProjection[16] = {};
    bool m_HasViewProjection = false;
    bool m_ResultReady = false;
    std::vector<std::uint32_t> m_Result;

    std::thread m_Thread; // last: starts once every member above exists
};

} // namespace korvane
