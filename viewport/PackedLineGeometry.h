#pragma once

#include "core/LineGeometry.h"

#include <cstddef>
#include <cstdint>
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

// A vector file as the viewport takes it over: every record's coordinates in
// one array and a row per record, without the attributes. The caller keeps
// editing its own geometry, so the viewport needs a copy; a record's own
// vectors would cost an allocation per record on the GUI thread, this form
// costs a few copies into arrays sized in advance.
struct PackedLineGeometry {
    std::vector<LineStyle> styles;
    std::vector<PackedLineRecord> records;
    std::vector<double> coords; // x, y, z per vertex
    double boundsMin[3] = {0.0, 0.0, 0.0};
    double boundsMax[3] = {0.0, 0.0, 0.0};
};

// The packed copy of `geometry`. Its arrays are those the last released copy
// left behind where they can be: every edit hands its whole file over again,
// and a copy into memory the process has already touched costs a fraction of
// one into fresh pages, each of which faults on first write. Released on any
// thread.
std::shared_ptr<const PackedLineGeometry> PackLineGeometry(const LineGeometry& geometry);
// Makes the arrays the next packed copy takes hold `coords` coordinates and
// `records` rows, and touches them: for a worker that has just grown a large
// file, so that the GUI thread's copy of it lands in memory already mapped.
void PrepareLineHandOver(std::size_t coords, std::size_t records);
// The records again in their own form, attributes empty; run off the GUI
// thread, since it allocates per record.
LineGeometry UnpackLineGeometry(const PackedLineGeometry& packed);

} // namespace korvane
