#pragma once

#include "analysis/EdgeTypes.h"
#include "viewport/EdgeOverlay.h"

#include <vector>

namespace korvane {

// One marker per end of the guide: centre x, y, z, the unit XY normal of the
// end's first real segment, and `radius`. An end whose vertices all coincide
// in XY gets none.
void AppendGuideEndMarkers(const std::vector<EdgePoint>& guide, double radius, std::vector<double>& markers);

// What the viewport draws for a job: the guide's end markers and, from the
// snapshot when there is one, the proposed polylines, bridged gaps, the edge
// points and the current cross-section while the job runs, and one circle
// per processed profile.
EdgeDetectionOverlay BuildEdgeDetectionOverlay(const std::vector<EdgePoint>& guide, double radius,
                                               const EdgeProgress* progress);

} // namespace korvane
