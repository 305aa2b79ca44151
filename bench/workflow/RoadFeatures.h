#pragma once

#include "core/PendingEdits.h"
#include "project/LayerTable.h"

#include <cstdint>

namespace korvane::bench {

// The layers a road survey is digitised on: curbs, rails, shoulder edges,
// wires, poles, manholes, signs and buildings, with Romanian names.
LayerTable RoadSurveyLayers();

// Digitised features of the generated road (the cross-section of
// RoadLayout), span after span of 50 m between poles; the road runs in
// parallel streets 200 m apart, 20 km each. Stops once `records` records or
// `vertices` vertices are reached, whichever comes first. Every record
// carries a street name with diacritics and its chainage.
PendingEdits RoadSurveyFeatures(std::uint64_t records, std::uint64_t vertices);

// Vertices of every record as the writers store them (a point is one).
std::uint64_t CountVertices(const PendingEdits& edits);

} // namespace korvane::bench
