#pragma once

#include "geometry/VertexList.h"

#include <cstdint>
#include <vector>

namespace korvane {

// The plan extent of a vertex list, so that exact geometry is tried only on
// lists whose boxes meet. A list with a coordinate that is not a number has
// no usable extent: it meets every box, as the exact tests cannot rule it
// out either.
struct PlanBox {
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    bool empty = true;  // no vertex
    bool anywhere = false; // a coordinate is not a number
};

PlanBox PlanBoxOf(const XyzList& list);

// Boxes that overlap or touch once each is grown by `margin`; an empty box
// meets nothing.
bool BoxesMeet(const PlanBox& a, const PlanBox& b, double margin);

// A margin that covers the rounding of a crossing test between lists with
// these boxes: a crossing the exact test reports lies within it of both.
double CrossingSlack(const PlanBox& a, const PlanBox& b);

// The lists connected to `seed` through boxes that meet within `reach`,
// directly or through others: every list whose geometry can influence
// topology built around the seed when nothing farther than `reach` from a
// list interacts with it. Ascending indices into `boxes`; the seed is not a
// member of `boxes`.
std::vector<std::uint32_t> BoxComponent(const PlanBox& seed, const std::vector<PlanBox>& boxes, double reach);

} // namespace korvane
