#include "geometry/SegmentGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvane {

namespace {

// Segments spanning more cells than this are seen by every query instead.
constexpr std::int64_t kMaxCellsPerSegment = 64;

bool Finite(const double* v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]);
}

} // namespace

SegmentGrid::SegmentGrid(const std::vector<const XyzList*>& lists, const std::vector<bool>& closed, double reach)
    : m_Reach(reach)
{
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    std::size_t segments = 0;
    bool any = false;
    for (const XyzList* list : lists) {
        const std::size_t n = list ? VertexCount(*list) : 0;
        if (n < 2)
            continue;
        for (std::size_t v = 0; v < n; ++v) {
            const double* vertex = list->data() + 3 * v;
            if (!Finite(vertex))
                continue; // its segments go to the long list
            minX = any ? std::min(minX, vertex[0]) : vertex[0];
            maxX = any ? std::max(maxX, vertex[0]) : vertex[0];
            minY = any ? std::min(minY, vertex[1]) : vertex[1];
            maxY = any ? std::max(maxY, vertex[1]) : vertex[1];
            any = true;
        }
        segments += n;
    }
    // An endless reach sees every segment from everywhere: all are long.
    const bool everywhere = !(std::abs(m_Reach) < std::numeric_limits<double>::infinity());
    if (everywhere || m_Reach < 0.0)
        m_Reach = 0.0;
    // About one segment per cell, never much finer than the reach, and never
    // many more cells than segments.
    const double area = (maxX - minX + m_Reach) * (maxY - minY + m_Reach);
    const double count = static_cast<double>(std::max<std::size_t>(segments, 1));
    m_Cell = std::max(2.0 * m_Reach, std::sqrt(area / count));
    if (!(m_Cell > 0.0) || !std::isfinite(m_Cell))
        m_Cell = 1.0;
    const auto cellsAcross = [&](double span) { return std::floor((span + 2.0 * m_Reach) / m_Cell) + 1.0; };
    while (cellsAcross(maxX - minX) * cellsAcross(maxY - minY) > 4.0 * count + 64.0)
        m_Cell *= 2.0;
    m_OriginX = minX - m_Reach;
    m_OriginY = minY - m_Reach;
    m_Columns = any && !everywhere ? static_cast<std::int64_t>(cellsAcross(maxX - minX)) : 0;
    m_Rows = any && !everywhere ? static_cast<std::int64_t>(cellsAcross(maxY - minY)) : 0;

    // Two passes over the segments: count each cell's, then place them.
    m_Start.assign(static_cast<std::size_t>(m_Columns * m_Rows) + 1, 0);
    std::vector<std::uint32_t> fill;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            for (std::size_t c = 1; c < m_Start.size(); ++c)
                m_Start[c] += m_Start[c - 1];
            fill.assign(m_Start.begin(), m_Start.end() - 1);
            m_Refs.resize(m_Start.back());
        }
        for (std::uint32_t j = 0; j < lists.size(); ++j) {
            const std::size_t n = lists[j] ? VertexCount(*lists[j]) : 0;
            if (n < 2)
                continue;
            const std::size_t segmentCount = j < closed.size() && closed[j] ? n : n - 1;
            for (std::uint32_t k = 0; k < segmentCount; ++k) {
                const SegmentRef ref{j, k};
                const bool placed =
                    ForCells(lists[j]->data() + 3 * k, lists[j]->data() + 3 * ((k + 1) % n), [&](std::size_t cell) {
                        if (pass == 0)
                            ++m_Start[cell + 1];
                        else
                            m_Refs[fill[cell]++] = ref;
                    });
                if (!placed && pass == 0)
                    m_Long.push_back(ref);
            }
        }
    }
}

template <typename Add>
bool SegmentGrid::ForCells(const double* a, const double* b, Add&& add) const
{
    if (!Finite(a) || !Finite(b) || m_Columns == 0)
        return false;
    // The same cells a query there would take, edges clamped alike.
    const std::int64_t x0 = Index(std::min(a[0], b[0]) - m_Reach, m_OriginX, m_Columns);
    const std::int64_t x1 = Index(std::max(a[0], b[0]) + m_Reach, m_OriginX, m_Columns);
    const std::int64_t y0 = Index(std::min(a[1], b[1]) - m_Reach, m_OriginY, m_Rows);
    const std::int64_t y1 = Index(std::max(a[1], b[1]) + m_Reach, m_OriginY, m_Rows);
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > kMaxCellsPerSegment)
        return false;
    for (std::int64_t y = y0; y <= y1; ++y) {
        for (std::int64_t x = x0; x <= x1; ++x)
            add(static_cast<std::size_t>(y * m_Columns + x));
    }
    return true;
}

} // namespace korvane
