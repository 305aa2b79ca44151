#include "geometry/PlanBox.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvane {

namespace {

// Boxes covering more cells than this are compared with every box popped.
constexpr std::int64_t kMaxCellsPerBox = 16;

// The boxes of many lists bucketed in a grid of about one box per cell.
class BoxCells
{
public:
    BoxCells(const std::vector<PlanBox>& boxes, double grow) : m_Grow(grow)
    {
        double minX = 0, minY = 0, maxX = 0, maxY = 0, spans = 0;
        std::size_t count = 0;
        for (const PlanBox& box : boxes) {
            if (box.empty)
                continue;
            minX = count ? std::min(minX, box.minX) : box.minX;
            minY = count ? std::min(minY, box.minY) : box.minY;
            maxX = count ? std::max(maxX, box.maxX) : box.maxX;
            maxY = count ? std::max(maxY, box.maxY) : box.maxY;
            spans += std::max(box.maxX - box.minX, box.maxY - box.minY) + 2 * grow;
            ++count;
        }
        if (count == 0)
            return;
        if (!std::isfinite(maxX - minX) || !std::isfinite(maxY - minY)) {
            // Boxes out to infinity: no grid, every box is compared.
            for (std::uint32_t i = 0; i < boxes.size(); ++i) {
                if (!boxes[i].empty)
                    m_Large.push_back(i);
            }
            return;
        }
        const double n = static_cast<double>(count);
        m_Cell = std::max(std::sqrt((maxX - minX) * (maxY - minY) / n), spans / n);
        if (!(m_Cell > 0.0) || !std::isfinite(m_Cell))
            m_Cell = 1.0;
        while ((maxX - minX) / m_Cell > 4096.0 || (maxY - minY) / m_Cell > 4096.0)
            m_Cell *= 2.0;
        m_MinX = minX;
        m_MinY = minY;
        m_Columns = static_cast<std::int64_t>((maxX - minX) / m_Cell) + 1;
        m_Rows = static_cast<std::int64_t>((maxY - minY) / m_Cell) + 1;

        // Two passes: count the boxes of each cell, then place them.
        m_Start.assign(static_cast<std::size_t>(m_Columns * m_Rows) + 1, 0);
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<std::uint32_t> fill;
            if (pass == 1) {
                for (std::size_t c = 1; c < m_Start.size(); ++c)
                    m_Start[c] += m_Start[c - 1];
                fill.assign(m_Start.begin(), m_Start.end() - 1);
                m_Items.resize(m_Start.back());
            }
            for (std::uint32_t i = 0; i < boxes.size(); ++i) {
                const PlanBox& box = boxes[i];
                if (box.empty)
                    continue;
                const Range range = RangeOf(box);
                if ((range.c1 - range.c0 + 1) * (range.r1 - range.r0 + 1) > kMaxCellsPerBox) {
                    if (pass == 0)
                        m_Large.push_back(i);
                    continue;
                }
                for (std::int64_t r = range.r0; r <= range.r1; ++r) {
                    for (std::int64_t c = range.c0; c <= range.c1; ++c) {
                        const auto cell = static_cast<std::size_t>(r * m_Columns + c);
                        if (pass == 0)
                            ++m_Start[cell + 1];
                        else
                            m_Items[fill[cell]++] = i;
                    }
                }
            }
        }
    }

    // Every box that may meet `box` (some twice), large ones included.
    template <typename Visit>
    void Near(const PlanBox& box, Visit&& visit) const
    {
        const Range range = m_Columns == 0 ? Range{0, -1, 0, -1} : RangeOf(box);
        for (std::int64_t r = range.r0; r <= range.r1; ++r) {
            const auto first = static_cast<std::size_t>(r * m_Columns + range.c0);
            const auto last = static_cast<std::size_t>(r * m_Columns + range.c1);
            for (std::uint32_t k = m_Start[first]; k < m_Start[last + 1]; ++k)
                visit(m_Items[k]);
        }
        for (const std::uint32_t i : m_Large)
            visit(i);
    }

private:
    struct Range {
        std::int64_t c0, c1, r0, r1;
    };

    std::int64_t Index(double v, double origin, std::int64_t count) const
    {
        const double cell = std::floor((v - origin) / m_Cell);
        return static_cast<std::int64_t>(std::clamp(cell, 0.0, static_cast<double>(count - 1)));
    }

    Range RangeOf(const PlanBox& box) const
    {
        return {Index(box.minX - m_Grow, m_MinX, m_Columns), Index(box.maxX + m_Grow, m_MinX, m_Columns),
                Index(box.minY - m_Grow, m_MinY, m_Rows), Index(box.maxY + m_Grow, m_MinY, m_Rows)};
    }

    double m_Grow = 0.0;
    double m_Cell = 1.0, m_MinX = 0.0, m_MinY = 0.0;
    std::int64_t m_Columns = 0, m_Rows = 0;
    std::vector<std::uint32_t> m_Start;
    std::vector<std::uint32_t> m_Items;
    std::vector<std::uint32_t> m_Large;
};

} // namespace

PlanBox PlanBoxOf(const XyzList& list)
{
    PlanBox box;
    for (std::size_t v = 0; v < VertexCount(list); ++v) {
        const double x = list[3 * v], y = list[3 * v + 1];
        if (std::isnan(x) || std::isnan(y)) {
            box.anywhere = true;
            continue;
        }
        box.minX = box.empty ? x : std::min(box.minX, x);
        box.minY = box.empty ? y : std::min(box.minY, y);
        box.maxX = box.empty ? x : std::max(box.maxX, x);
        box.maxY = box.empty ? y : std::max(box.maxY, y);
        box.empty = false;
    }
    if (box.anywhere)
        box.empty = false;
    return box;
}

bool BoxesMeet(const PlanBox& a, const PlanBox& b, double margin)
{
    if (a.empty || b.empty)
        return false;
    if (a.anywhere || b.anywhere || margin == std::numeric_limits<double>::infinity())
        return true;
    return a.minX - margin <= b.maxX && b.minX - margin <= a.maxX && a.minY - margin <= b.maxY
        && b.minY - margin <= a.maxY;
}

double CrossingSlack(const PlanBox& a, const PlanBox& b)
{
    // Crossing parameters may overshoot a segment's ends by a few parts in
    // 10^9 of its length; coordinates round at about 10^-16 of their size.
    const auto size = [](const PlanBox& box) {
        return std::max({box.maxX - box.minX, box.maxY - box.minY, std::abs(box.minX), std::abs(box.maxX),
                         std::abs(box.minY), std::abs(box.maxY)});
    };
    const double slack = 1e-6 * (size(a) + size(b));
    return std::isfinite(slack) ? slack : std::numeric_limits<double>::infinity();
}

std::vector<std::uint32_t> BoxComponent(const PlanBox& seed, const std::vector<PlanBox>& boxes, double reach)
{
    std::vector<std::uint32_t> members;
    if (seed.empty)
        return members;
    const bool everything = seed.anywhere
        || std::any_of(boxes.begin(), boxes.end(), [](const PlanBox& box) { return box.anywhere; });
    if (everything) {
        // A list without an extent meets every other, so all are connected.
        for (std::uint32_t i = 0; i < boxes.size(); ++i) {
            if (!boxes[i].empty)
                members.push_back(i);
        }
        return members;
    }
    const BoxCells cells(boxes, 0.5 * reach);
    std::vector<bool> reached(boxes.size(), false);
    std::vector<const PlanBox*> queue{&seed};
    while (!queue.empty()) {
        const PlanBox* box = queue.back();
        queue.pop_back();
        cells.Near(*box, [&](std::uint32_t i) {
            if (!reached[i] && BoxesMeet(*box, boxes[i], reach)) {
                reached[i] = true;
                members.push_back(i);
                queue.push_back(&boxes[i]);
            }
        });
    }
    std::sort(members.begin(), members.end());
    return members;
}

} // namespace korvane
