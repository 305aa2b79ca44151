#include "cadconvert/CadDocument.h"

#include <algorithm>

namespace korvane {

std::uint32_t CadLayerTable::Add(const std::string& name, std::uint32_t color)
{
    for (std::size_t i = 0; i < m_Layers.size(); ++i) {
        if (m_Layers[i].m_Name == name)
            return static_cast<std::uint32_t>(i);
    }
    m_Layers.push_back({name, color});
    return static_cast<std::uint32_t>(m_Layers.size() - 1);
}

void CadLayerTable::Append(std::string name, std::uint32_t color)
{
    m_Layers.push_back({std::move(name), color});
}

CadPolyline& CadPolylineList::Add(std::uint32_t layer, std::uint8_t closed)
{
    CadPolyline& polyline = m_Polylines.emplace_back();
    polyline.m_Layer = layer;
    polyline.m_Closed = closed;
    return polyline;
}

void ComputeKvlinesBounds(const CadDocument& document, double minimum[3], double maximum[3])
{
    if (document.m_Polylines.Count() == 0) {
        std::fill(minimum, minimum + 3, 0.0);
        std::fill(maximum, maximum + 3, 0.0);
        return;
    }
    std::fill(minimum, minimum + 3, 1e300);
    std::fill(maximum, maximum + 3, -1e300);
    for (const CadPolyline& polyline : document.m_Polylines.Polylines()) {
        const std::vector<double>& c = polyline.m_Coords;
        for (std::size_t i = 0; i + 2 < c.size(); i += 3) {
            for (std::size_t axis = 0; axis < 3; ++axis) {
                minimum[axis] = std::min(minimum[axis], c[i + axis]);
                maximum[axis] = std::max(maximum[axis], c[i + axis]);
            }
        }
    }
}

} // namespace korvane
