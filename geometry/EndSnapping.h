#pragma once

#include "geometry/PlanarArrangement.h"

#include <functional>
#include <vector>

namespace korvane {

// How far a dangling end reaches for another polyline's segment.
constexpr double kEndSnapReach = 0.05;

// The end-snapping step of BuildArrangement: for each polyline in order,
// its first end and then its last end, unless `joined` says so, moves onto
// the nearest point of another polyline's segment within 0.05 m that lies
// farther than 0.05 m from that segment's ends (the first found on equal
// distances), and that point becomes a new vertex of the other polyline,
// visible to later ends. Segments are bucketed in a grid, so each end is
// compared with the segments near it only.
void SnapDanglingEnds(std::vector<ArrangementPolyline>& polylines, bool use3D,
                      const std::function<bool(const double* end)>& joined);

} // namespace korvane
