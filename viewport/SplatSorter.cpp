#include "viewport/SplatSorter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvane {

namespace {

constexpr std::size_t kBuckets = 65536;

bool InsideWidenedFrustum(const float m[16], float x, float y, float z)
{
    const float w = m[3] * x + m[7] * y + m[11] * z + m[15];
    // Written so that a NaN coordinate fails every test.
    if (!(w > 1e-6f))
        return false;
    const float limit = SplatSorter::k_CullMargin * w;
    const float cx = m[0] * x + m[4] * y + m[8] * z + m[12];
    const float cy = m[1] * x + m[5] * y + m[9] * z + m[13];
    return cx >= -limit && cx <= limit && cy >= -limit && cy <= limit;
}

// 0 for the farthest depth, 65535 for the nearest. Computed in double so
// that a depth range wider than float can hold still gives a finite scale,
// and clamped on both sides before the conversion, which is undefined for
// values outside the target type.
std::uint16_t DepthKey(float depth, double maxDepth, double scale)
{
    const double key = (maxDepth - double(depth)) * scale;
    if (!(key > 0.0))
        return 0;
    if (key >= 65535.0)
        return 65535;
    return std::uint16_t(key);
}

} // namespace

SplatSorter::SplatSorter(std::vector<float> positions, std::function<void()> onResult)
    : m_Positions(std::move(positions))
    , m_OnResult(std::move(onResult))
    , m_Thread([this] { Run(); })
{
}

SplatSorter::~SplatSorter()
{
    {
        std::lock_guard lock(m_Mutex);
        m_Stop = true;
    }
    m_Wake.notify_all();
    m_Thread.join();
}

void SplatSorter::Request(const float cameraPosition[3], const float viewDirection[3], const float* viewProjection)
{
    {
        std::lock_guard lock(m_Mutex);
        std::copy_n(cameraPosition, 3, m_CameraPosition);
        std::copy_n(viewDirection, 3, m_ViewDirection);
        m_HasViewProjection = viewProjection != nullptr;
        if (viewProjection)
            std::copy_n(viewProjection, 16, m_ViewProjection);
        m_Pending = true;
    }
    m_Wake.notify_one();
}

bool SplatSorter::TakeResult(std::vector<std::uint32_t>& order)
{
    std::lock_guard lock(m_Mutex);
    if (!m_ResultReady)
        return false;
    order.swap(m_Result);
    m_ResultReady = false;
    return true;
}

void SplatSorter::Run()
{
    std::vector<std::uint32_t> local;
    std::unique_lock lock(m_Mutex);
    for (;;) {
        m_Wake.wait(lock, [this] { return m_Stop || m_Pending; });
        if (m_Stop)
            return;
        float camera[3];
        float direction[3];
        float matrix[16];
        std::copy_n(m_CameraPosition, 3, camera);
        std::copy_n(m_ViewDirection, 3, direction);
        std::copy_n(m_ViewProjection, 16, matrix);
        const bool hasMatrix = m_HasViewProjection;
        m_Pending = false;
        lock.unlock();

        SortBackToFront(m_Positions.data(), SplatCount(), camera, direction, local, hasMatrix ? matrix : nullptr);

        lock.lock();
        if (m_Stop)
            return;
        local.swap(m_Result);
        m_ResultReady = true;
        lock.unlock();
        if (m_OnResult)
            m_OnResult();
        lock.lock();
    }
}

void SplatSorter::SortBackToFront(const float* positions, std::size_t count, const float cameraPosition[3],
                                  const float viewDirection[3], std::vector<std::uint32_t>& out,
                                  const float* viewProjection)
{
    std::vector<std::uint32_t> kept;
    std::vector<float> depths;
    kept.reserve(count);
    depths.reserve(count);
    float minDepth = std::numeric_limits<float>::max();
    float maxDepth = -std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < count; ++i) {
        const float x = positions[3 * i];
        const float y = positions[3 * i + 1];
        const float z = positions[3 * i + 2];
        if (viewProjection && !InsideWidenedFrustum(viewProjection, x, y, z))
            continue;
        const float depth = (x - cameraPosition[0]) * viewDirection[0] + (y - cameraPosition[1]) * viewDirection[1] +
                            (z - cameraPosition[2]) * viewDirection[2];
        if (!std::isfinite(depth))
            continue;
        kept.push_back(std::uint32_t(i));
        depths.push_back(depth);
        minDepth = std::min(minDepth, depth);
        maxDepth = std::max(maxDepth, depth);
    }

    out.assign(kept.size(), 0);
    if (kept.empty())
        return;
    const double scale = maxDepth > minDepth ? 65535.0 / (double(maxDepth) - double(minDepth)) : 0.0;

    std::vector<std::uint16_t> keys(kept.size());
    std::vector<std::uint32_t> buckets(kBuckets, 0);
    for (std::size_t j = 0; j < kept.size(); ++j) {
        keys[j] = DepthKey(depths[j], maxDepth, scale);
        ++buckets[keys[j]];
    }
    std::uint32_t sum = 0;
    for (std::uint32_t& bucket : buckets) {
        const std::uint32_t n = bucket;
        bucket = sum;
        sum += n;
    }
    for (std::size_t j = 0; j < kept.size(); ++j)
        out[buckets[keys[j]]++] = kept[j];
}

} // namespace korvane
