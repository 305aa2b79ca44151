#include "viewport/PackedLineGeometry.h"

#include <algorithm>

namespace korvane {

PackedLineGeometry PackLineGeometry(const LineGeometry& geometry)
{
    PackedLineGeometry packed;
    packed.styles = geometry.m_Styles;
    std::copy(std::begin(geometry.m_BoundsMin), std::end(geometry.m_BoundsMin), packed.boundsMin);
    std::copy(std::begin(geometry.m_BoundsMax), std::end(geometry.m_BoundsMax), packed.boundsMax);
    std::size_t total = 0;
    for (const LinePolyline& line : geometry.m_Polylines)
        total += line.m_Coords.size();
    packed.records.resize(geometry.m_Polylines.size());
    packed.coords.reserve(total);
    std::size_t first = 0;
    for (std::size_t i = 0; i < geometry.m_Polylines.size(); ++i) {
        const LinePolyline& line = geometry.m_Polylines[i];
        packed.records[i] = {first,           line.m_Coords.size(), line.m_StyleIndex, line.m_LayerCode,
                             line.m_ObjectId, line.m_RecordIndex,   line.m_Closed};
        packed.coords.insert(packed.coords.end(), line.m_Coords.begin(), line.m_Coords.end());
        first += line.m_Coords.size();
    }
    return packed;
}

LineGeometry UnpackLineGeometry(const PackedLineGeometry& packed)
{
    LineGeometry geometry;
    geometry.m_Styles = packed.styles;
    std::copy(std::begin(packed.boundsMin), std::end(packed.boundsMin), geometry.m_BoundsMin);
    std::copy(std::begin(packed.boundsMax), std::end(packed.boundsMax), geometry.m_BoundsMax);
    geometry.m_Polylines.resize(packed.records.size());
    for (std::size_t i = 0; i < packed.records.size(); ++i) {
        const PackedLineRecord& record = packed.records[i];
        LinePolyline& line = geometry.m_Polylines[i];
        line.m_StyleIndex = record.styleIndex;
        line.m_Closed = record.closed;
        line.m_LayerCode = record.layerCode;
        line.m_ObjectId = record.objectId;
        line.m_RecordIndex = record.recordIndex;
        const auto begin = packed.coords.begin() + std::ptrdiff_t(record.firstCoord);
        line.m_Coords.assign(begin, begin + std::ptrdiff_t(record.coordCount));
    }
    return geometry;
}

} // namespace korvane
