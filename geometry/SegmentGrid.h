#pragma once

#include "geometry/VertexList.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace korvane {

// Segment k of vertex list `list` (k + 1 wraps to 0 on a closed list).
struct SegmentRef {
    std::uint32_t list = 0;
    std::uint32_t segment = 0;
};

// The segments of many vertex lists bucketed in a grid of cells, so that a
// point finds the segments within `reach` of it in plan without looking at
// all of them. Segments spanning many cells sit in one list that every
// query sees. The lists are read while building only.
class SegmentGrid
{
public:
    SegmentGrid(const std::vector<const XyzList*>& lists, const std::vector<bool>& closed, double reach);

    // Every segment that may lie within reach of (x, y), each once, in no
    // particular order; callers that need an order break ties themselves.
    template <typename Visit>
    void Near(double x, double y, Visit&& visit) const
    {
        const std::int64_t column = Index(x, m_OriginX, m_Columns), row = Index(y, m_OriginY, m_Rows);
        if (column >= 0 && row >= 0) {
            const auto cell = static_cast<std::size_t>(row * m_Columns + column);
            for (std::uint32_t k = m_Start[cell]; k < m_Start[cell + 1]; ++k)
                visit(m_Refs[k]);
        }
        for (const SegmentRef& ref : m_Long)
            visit(ref);
    }

private:
    // The cell of a coordinate along one axis; one outside the grid takes
    // the nearest edge cell (a superset is allowed), one that is not a
    // number none (-1).
    std::int64_t Index(double value, double origin, std::int64_t count) const
    {
        const double cell = std::floor((value - origin) / m_Cell);
        if (std::isnan(cell) || count == 0)
            return -1;
        return static_cast<std::int64_t>(std::clamp(cell, 0.0, static_cast<double>(count - 1)));
    }
    // Calls add(cell) for each cell the segment's box grown by the reach
    // covers; false (nothing called) when it belongs to the long list.
    template <typename Add>
    bool ForCells(const double* a, const double* b, Add&& add) const;

    double m_Reach = 0.0;
    double m_Cell = 1.0;
    double m_OriginX = 0.0, m_OriginY = 0.0;
    std::int64_t m_Columns = 0, m_Rows = 0;
    // Cell c holds m_Refs[m_Start[c]] up to m_Refs[m_Start[c + 1]].
    std::vector<std::uint32_t> m_Start;
    std::vector<SegmentRef> m_Refs;
    std::vector<SegmentRef> m_Long;
};

} // namespace korvane
