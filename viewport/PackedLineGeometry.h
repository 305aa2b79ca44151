#pragma once

#include "core/LineGeometry.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace korvane {

// One record of a packed vector file: where its coordinates lie in the
// shared array, and what the viewport needs of the record besides them.
struct PackedLineRecord {
    std::size_t firstCoord = 0;
    std::size_t coordCount = 0;
    std::int32_t styleIndex = 0;
    std::int32_t layerCode = 0;
    std::int32_t objectId = 0;
    std::int32_t recordIndex = -1;
    bool closed = false;
};

// The vertices of some records: whether any is not finite, and the box of
// those that are.
struct FiniteVertexBox {
    bool nonFinite = false;
    bool any = false;
    double low[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                     std::numeric_limits<double>::max()};
    double high[3] = {-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                      -std::numeric_limits<double>::max()};

    // Adds the whole vertices among `count` coordinates.
    void Add(const double* coords, std::size_t count);
};

// A vector file as the viewport takes it over: every record's coordinates in
// one array and a row per record, without the attributes. The caller keeps
// editing its own geometry, so the viewport needs a copy; a record's own
// vectors would cost an allocation per record on the GUI thread, this form
// costs a few copies into arrays sized in advance.
struct PackedLineGeometry {
    std::vector<LineStyle> styles;
    std::vector<PackedLineRecord> records;
    std::vector<double> coords; // x, y, z per vertex
    std::size_t vertexCount = 0; // the records' whole vertices
    // The vertices of the records from `boxedFrom` on, read where they were
    // packed off the GUI thread; the view origin is seeded from them.
    std::size_t boxedFrom = 0;
    FiniteVertexBox box;
    double boundsMin[3] = {0.0, 0.0, 0.0};
    double boundsMax[3] = {0.0, 0.0, 0.0};
};

// The packed copy of `geometry`. Its arrays are those the last released copy
// left behind where they can be: every edit hands its whole file over again,
// and a copy into memory the process has already touched costs a fraction of
// one into fresh pages, each of which faults on first write. A copy prepared
// for this store and offered (see LineHandOverOffer) is finished instead,
// when it still fits. Released on any thread.
std::shared_ptr<const PackedLineGeometry> PackLineGeometry(const LineGeometry& geometry);

// Makes the arrays the next packed copy takes hold `coords` coordinates and
// `records` rows, and touches them: for a worker that has just grown a large
// file, so that the GUI thread's copy of it lands in memory already mapped.
void PrepareLineHandOver(std::size_t coords, std::size_t records);

// A packed copy begun off the GUI thread for a store about to grow by records
// built there: their rows and coordinates are written after room for the
// store's own records, which the hand-over packs as they then stand. Made by
// a worker that has just built a million records, so that the GUI thread
// copies only what the store held before. Released on any thread.
class PreparedLineHandOver;

// Prepares the copy of `store` once `tail` is appended to its first
// `headRecords` records, which hold `headCoords` coordinates. The store is
// not read: it may be edited meanwhile, the hand-over checks what it finds.
std::shared_ptr<PreparedLineHandOver> PrepareLineHandOver(const LineGeometry* store, std::size_t headRecords,
                                                          std::size_t headCoords,
                                                          const std::vector<LinePolyline>& tail);

// While alive, PackLineGeometry of a store with a prepared copy among these
// finishes that copy, once: provided the store holds its first records and
// then the very records the copy was prepared from (moved in, so each keeps
// its coordinate array). Otherwise the store is packed whole. Only over the
// few calls that append those records and hand the stores over (GUI thread),
// since the check cannot see coordinates changed in place later.
class LineHandOverOffer
{
public:
    explicit LineHandOverOffer(std::vector<std::shared_ptr<PreparedLineHandOver>> prepared);
    ~LineHandOverOffer();
    LineHandOverOffer(const LineHandOverOffer&) = delete;
    LineHandOverOffer& operator=(const LineHandOverOffer&) = delete;

private:
    std::vector<std::shared_ptr<PreparedLineHandOver>> m_Prepared;
};

// The records again in their own form, attributes empty; run off the GUI
// thread, since it allocates per record.
LineGeometry UnpackLineGeometry(const PackedLineGeometry& packed);

} // namespace korvane
