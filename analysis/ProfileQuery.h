#pragma once

#include "analysis/OctreeQuerySource.h"
#include "core/BoundingBox.h"
#include "core/ProfileBand.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

// One point of the loaded clouds found inside a band, with its display colour.
struct ProfileWorldPoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

// The XY separating-axis test of a band and a node box (z ignored);
// touching counts as overlapping.
bool BandOverlapsBox(const ProfileBand& band, const BoundingBox& box);

// Appends the in-band points of the sources to out, at most about cap points
// spread evenly along the band (cap 0: no limit). cacheOnly takes only the
// sources' cached nodes. Always returns true and leaves error alone. When
// cancel is given and raised, the query stops before the next node, so a
// thread that owns the query can be joined after at most one node read.
bool QueryProfileBandOctrees(const ProfileBand& band, const std::vector<OctreeQuerySource>& sources,
                             std::vector<ProfileWorldPoint>& out, size_t cap, std::string* error, bool cacheOnly,
                             const std::atomic<bool>* cancel = nullptr);

// The plotted form of queried points: distance along the band and
// elevation, in the same order.
std::vector<ProfileSample> ToProfileSamples(const ProfileBand& band, const std::vector<ProfileWorldPoint>& points);

} // namespace korvane
