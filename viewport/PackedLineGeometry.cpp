#include "viewport/PackedLineGeometry.h"

#include <algorithm>
#include <mutex>

namespace korvane {

namespace {

// The arrays of the last packed copy released, kept for the next: one spare
// holds memory of the size of the largest file handed over, no more.
class SpareStorage
{
public:
    std::unique_ptr<PackedLineGeometry> Take()
    {
        const std::lock_guard lock(m_Mutex);
        return m_Spare ? std::move(m_Spare) : std::make_unique<PackedLineGeometry>();
    }
    void Give(PackedLineGeometry* packed)
    {
        std::unique_ptr<PackedLineGeometry> owned(packed);
        const std::lock_guard lock(m_Mutex);
        if (!m_Spare || m_Spare->coords.capacity() < owned->coords.capacity())
            m_Spare.swap(owned);
    }

private:
    std::mutex m_Mutex;
    std::unique_ptr<PackedLineGeometry> m_Spare;
};

SpareStorage& Spares()
{
    // Never destroyed: a build worker may release its copy while the
    // program's statics are being torn down.
    static SpareStorage* const spares = new SpareStorage;
    return *spares;
}

// Room to grow: a file handed over after each record drawn into it would
// otherwise outgrow the spare by a few coordinates every time.
template <class T>
void Reserve(std::vector<T>& values, std::size_t count)
{
    if (values.capacity() < count)
        values.reserve(count + count / 8);
}

// Arrays that already hold `count` were written by the copies before; grown
// ones are written once over their whole capacity, which maps every page.
template <class T>
void ReserveMapped(std::vector<T>& values, std::size_t count)
{
    if (values.capacity() >= count)
        return;
    Reserve(values, count);
    values.resize(values.capacity());
    values.clear();
}

void PackInto(const LineGeometry& geometry, PackedLineGeometry& packed)
{
    packed.styles = geometry.m_Styles;
    std::copy(std::begin(geometry.m_BoundsMin), std::end(geometry.m_BoundsMin), packed.boundsMin);
    std::copy(std::begin(geometry.m_BoundsMax), std::end(geometry.m_BoundsMax), packed.boundsMax);
    std::size_t total = 0;
    for (const LinePolyline& line : geometry.m_Polylines)
        total += line.m_Coords.size();
    packed.records.resize(geometry.m_Polylines.size());
    packed.coords.clear();
    Reserve(packed.coords, total);
    std::size_t first = 0;
    for (std::size_t i = 0; i < geometry.m_Polylines.size(); ++i) {
        const LinePolyline& line = geometry.m_Polylines[i];
        packed.records[i] = {first,           line.m_Coords.size(), line.m_StyleIndex, line.m_LayerCode,
                             line.m_ObjectId, line.m_RecordIndex,   line.m_Closed};
        packed.coords.insert(packed.coords.end(), line.m_Coords.begin(), line.m_Coords.end());
        first += line.m_Coords.size();
    }
}

} // namespace

std::shared_ptr<const PackedLineGeometry> PackLineGeometry(const LineGeometry& geometry)
{
    std::unique_ptr<PackedLineGeometry> packed = Spares().Take();
    PackInto(geometry, *packed);
    return {packed.release(), [](const PackedLineGeometry* released) {
                Spares().Give(const_cast<PackedLineGeometry*>(released));
            }};
}

void PrepareLineHandOver(std::size_t coords, std::size_t records)
{
    std::unique_ptr<PackedLineGeometry> spare = Spares().Take();
    ReserveMapped(spare->coords, coords);
    ReserveMapped(spare->records, records);
    Spares().Give(spare.release());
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
