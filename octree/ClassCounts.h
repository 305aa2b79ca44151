#pragma once

#include "octree/OctreeMetadata.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

// Classification counts summed over several octrees; contributed is true
// when at least one octree had counts.
struct ClassCountTotals {
    std::array<uint64_t, 256> counts{};
    bool contributed = false;
};

// Reads "<folder>/classcounts.json" ({"classCounts": [256 numbers]}). The
// caller's counts change only when all 256 were read; a count that is
// negative, not whole or beyond any octree's size makes the file damaged.
bool ReadClassCounts(const std::string& octreeFolder, uint64_t counts[256]);

// Counts the classification byte of every point record in
// "<folder>/octree.bin" (the first points x bytesPerPoint bytes hold every
// point once). False without touching the counts when the metadata has no
// classification, is not "DEFAULT" encoded, or the file is short.
bool ScanOctreeClassCounts(const OctreeMetadata& metadata, const std::string& octreeFolder,
                           uint64_t counts[256]);

// Writes "<folder>/classcounts.json" in compact form; false when the file
// cannot be written.
bool WriteClassCounts(const std::string& octreeFolder, const uint64_t counts[256]);

ClassCountTotals SumClassCounts(const std::vector<const OctreeMetadata*>& metadata);

} // namespace korvane
