/*
 * Copies line geometry into a flat packed form, one record per polyline plus a single coordinate
 * array, and back again. Packed copies are handed out as shared pointers whose deleter returns
 * them to a single spare, which keeps the copy with the larger coordinate capacity for the next
 * pack. A copy can also be prepared ahead. PrepareLineHandOver packs the tail records and leaves
 * room for the head. LineHandOverOffer publishes it for its lifetime. PackLineGeometry takes the
 * offer for that store and fills the head with Finish, or packs anew when Finish fails.
 */
#include "viewport/PackedLineGeometry.h"

#include <algorithm>
#include <cmath>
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
        // With no spare, a fresh copy is made; otherwise the spare moves out, leaving none until
        // the next Give.
        return m_Spare ? std::move(m_Spare) : std::make_unique<PackedLineGeometry>();
    }
    void Give(PackedLineGeometry* packed)
    {
        std::unique_ptr<PackedLineGeometry> owned(packed);
        const std::lock_guard lock(m_Mutex);
        // The copy with more coordinate capacity is kept. The other is freed when owned leaves
        // scope, after the lock, declared later, has already unlocked.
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
    // Resizing to the full capacity writes every element and so touches all its pages. Clear then
    // sets the size back to zero without releasing the memory.
    values.resize(values.capacity());
    values.clear();
}

PackedLineRecord Row(const LinePolyline& line, std::size_t first)
{
    return {first,           line.m_Coords.size(), line.m_StyleIndex, line.m_LayerCode,
            line.m_ObjectId, line.m_RecordIndex,   line.m_Closed};
}

void CopyStylesAndBounds(const LineGeometry& geometry, PackedLineGeometry& packed)
{
    packed.styles = geometry.m_Styles;
    std::copy(std::begin(geometry.m_BoundsMin), std::end(geometry.m_BoundsMin), packed.boundsMin);
    std::copy(std::begin(geometry.m_BoundsMax), std::end(geometry.m_BoundsMax), packed.boundsMax);
}

void PackInto(const LineGeometry& geometry, PackedLineGeometry& packed)
{
    CopyStylesAndBounds(geometry, packed);
    std::size_t total = 0;
    for (const LinePolyline& line : geometry.m_Polylines)
        total += line.m_Coords.size();
    packed.records.resize(geometry.m_Polylines.size());
    // Clearing keeps the capacity, so a spare already large enough is refilled without allocating.
    packed.coords.clear();
    Reserve(packed.coords, total);
    packed.vertexCount = 0;
    for (std::size_t i = 0; i < geometry.m_Polylines.size(); ++i) {
        const LinePolyline& line = geometry.m_Polylines[i];
        packed.records[i] = Row(line, packed.coords.size());
        packed.coords.insert(packed.coords.end(), line.m_Coords.begin(), line.m_Coords.end());
        packed.vertexCount += line.VertexCount();
    }
    // With boxedFrom at the record count and an empty box, no record of a full pack is covered by
    // box. In a prepared copy, the box covers the records from headRecords on.
    packed.boxedFrom = packed.records.size();
    packed.box = {};
}

} // namespace

void FiniteVertexBox::Add(const double* coords, std::size_t count)
{
    // The loop steps one xyz triple at a time and ignores a trailing partial triple.
    for (std::size_t v = 0; v + 3 <= count; v += 3) {
        const double* p = coords + v;
        // A point with any non-finite coordinate only sets nonFinite and leaves the bounds
        // unchanged.
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) {
            nonFinite = true;
            continue;
        }
        any = true;
        for (int i = 0; i < 3; ++i) {
            low[i] = std::min(low[i], p[i]);
            high[i] = std::max(high[i], p[i]);
        }
    }
}

class PreparedLineHandOver
{
public:
    ~PreparedLineHandOver()
    {
        // A prepared copy that was never taken still returns its arrays to the spare.
        if (packed)
            Spares().Give(packed.release());
    }

    // Writes the store's first records into the room left for them; false
    // when the store does not hold them and then the prepared records.
    bool Finish(const LineGeometry& geometry)
    {
        const std::vector<LinePolyline>& lines = geometry.m_Polylines;
        // The store must hold exactly the head records followed by the prepared ones. Each
        // prepared one must still be the same array, of the recorded size, or the packed tail does
        // not describe the store.
        if (lines.size() != headRecords + tailArrays.size())
            return false;
        for (std::size_t i = 0; i < tailArrays.size(); ++i) {
            const LinePolyline& line = lines[headRecords + i];
            if (line.m_Coords.data() != tailArrays[i] || line.m_Coords.size() != packed->records[headRecords + i].coordCount)
                return false;
        }
        std::size_t first = 0;
        std::size_t vertices = packed->vertexCount;
        for (std::size_t i = 0; i < headRecords; ++i) {
            const LinePolyline& line = lines[i];
            // A head larger than the room reserved for it is refused before any copy runs past
            // headCoords.
            if (first + line.m_Coords.size() > headCoords)
                return false;
            packed->records[i] = Row(line, first);
            // coords was resized to headCoords when the copy was prepared, so the head is written
            // in place ahead of the tail's coordinates.
            std::copy(line.m_Coords.begin(), line.m_Coords.end(), packed->coords.begin() + std::ptrdiff_t(first));
            first += line.m_Coords.size();
            vertices += line.VertexCount();
        }
        // Head coordinates that fall short would leave a gap before the tail, so they also fail.
        if (first != headCoords)
            return false;
        CopyStylesAndBounds(geometry, *packed);
        // The prepared count held only the tail's vertices; the head's are added here.
        packed->vertexCount = vertices;
        return true;
    }

    const LineGeometry* store = nullptr;
    std::size_t headRecords = 0;
    std::size_t headCoords = 0;
    // Each prepared record's coordinate array: moved into the store, the
    // record keeps it, so the store's record there is the prepared one.
    std::vector<const double*> tailArrays;
    std::unique_ptr<PackedLineGeometry> packed;
};

namespace {

class OfferedHandOvers
{
public:
    void Add(const std::vector<std::shared_ptr<PreparedLineHandOver>>& prepared)
    {
        const std::lock_guard lock(m_Mutex);
        for (const auto& one : prepared) {
            if (one)
                m_Offered.push_back(one);
        }
    }
    void Remove(const std::vector<std::shared_ptr<PreparedLineHandOver>>& prepared)
    {
        const std::lock_guard lock(m_Mutex);
        // Offers are removed by pointer identity, so only those this owner added go away.
        std::erase_if(m_Offered, [&](const auto& one) {
            return std::find(prepared.begin(), prepared.end(), one) != prepared.end();
        });
    }
    // The copy offered for `store`, taken out of the offer: it is used once.
    std::shared_ptr<PreparedLineHandOver> Take(const LineGeometry* store)
    {
        const std::lock_guard lock(m_Mutex);
        const auto it = std::find_if(m_Offered.begin(), m_Offered.end(),
                                     [store](const auto& one) { return one->store == store; });
        if (it == m_Offered.end())
            return nullptr;
        std::shared_ptr<PreparedLineHandOver> taken = std::move(*it);
        m_Offered.erase(it);
        return taken;
    }

private:
    std::mutex m_Mutex;
    std::vector<std::shared_ptr<PreparedLineHandOver>> m_Offered;
};

OfferedHandOvers& Offered()
{
    static OfferedHandOvers* const offered = new OfferedHandOvers;
    return *offered;
}

// Moves the packed copy into a shared one whose arrays go back to the spare.
std::shared_ptr<const PackedLineGeometry> Shared(std::unique_ptr<PackedLineGeometry> packed)
{
    // The deleter hands the copy to the spare instead of deleting it. The const_cast is needed
    // because the shared pointer holds a const copy.
    return {packed.release(), [](const PackedLineGeometry* released) {
                Spares().Give(const_cast<PackedLineGeometry*>(released));
            }};
}

} // namespace

std::shared_ptr<const PackedLineGeometry> PackLineGeometry(const LineGeometry& geometry)
{
    if (const std::shared_ptr<PreparedLineHandOver> prepared = Offered().Take(&geometry)) {
        // Unfit, its arrays are still the right size and mapped.
        if (!prepared->Finish(geometry))
            PackInto(geometry, *prepared->packed);
        return Shared(std::move(prepared->packed));
    }
    // With no offer for this store, the spare is taken or a new copy made.
    std::unique_ptr<PackedLineGeometry> packed = Spares().Take();
    PackInto(geometry, *packed);
    return Shared(std::move(packed));
}

std::shared_ptr<PreparedLineHandOver> PrepareLineHandOver(const LineGeometry* store, std::size_t headRecords,
                                                          std::size_t headCoords,
                                                          const std::vector<LinePolyline>& tail)
{
    auto prepared = std::make_shared<PreparedLineHandOver>();
    prepared->store = store;
    prepared->headRecords = headRecords;
    prepared->headCoords = headCoords;
    prepared->packed = Spares().Take();
    PackedLineGeometry& packed = *prepared->packed;
    std::size_t tailCoords = 0;
    for (const LinePolyline& line : tail)
        tailCoords += line.m_Coords.size();
    packed.records.clear();
    packed.coords.clear();
    // Capacity for the whole store is reserved and mapped now, so Finish can later write the head
    // without growing any array.
    ReserveMapped(packed.records, headRecords + tail.size());
    ReserveMapped(packed.coords, headCoords + tailCoords);
    packed.records.resize(headRecords);
    packed.coords.resize(headCoords);
    packed.vertexCount = 0;
    // box sees only the tail's coordinates, so it covers the records from headRecords on.
    packed.boxedFrom = headRecords;
    packed.box = {};
    prepared->tailArrays.reserve(tail.size());
    for (const LinePolyline& line : tail) {
        packed.records.push_back(Row(line, packed.coords.size()));
        packed.coords.insert(packed.coords.end(), line.m_Coords.begin(), line.m_Coords.end());
        packed.vertexCount += line.VertexCount();
        packed.box.Add(line.m_Coords.data(), line.m_Coords.size());
        prepared->tailArrays.push_back(line.m_Coords.data());
    }
    return prepared;
}

// Grows the spare ahead of use to at least coords and records, mapping any new memory, then puts
// it back. A spare already large enough is left as it is.
void PrepareLineHandOver(std::size_t coords, std::size_t records)
{
    std::unique_ptr<PackedLineGeometry> spare = Spares().Take();
    ReserveMapped(spare->coords, coords);
    ReserveMapped(spare->records, records);
    Spares().Give(spare.release());
}

// From construction until this object is destroyed, the offers can be found by PackLineGeometry.
LineHandOverOffer::LineHandOverOffer(std::vector<std::shared_ptr<PreparedLineHandOver>> prepared)
    : m_Prepared(std::move(prepared))
{
    Offered().Add(m_Prepared);
}

LineHandOverOffer::~LineHandOverOffer()
{
    Offered().Remove(m_Prepared);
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
        // Each polyline gets its own copy of its slice: firstCoord 6 with coordCount 9 takes
        // elements 6 through 14.
        line.m_Coords.assign(begin, begin + std::ptrdiff_t(record.coordCount));
    }
    return geometry;
}

} // namespace korvane
