#include "geometry/PolygonAutoComplete.h"

#include "core/logging/LogStream.h"
#include "geometry/EndSnapping.h"
#include "geometry/PlanBox.h"
#include "geometry/PlanarArrangement.h"
#include "geometry/SegmentCrossing.h"
#include "geometry/SegmentGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvane {

using logging::LogDebug;

namespace {

std::size_t SegmentCount(const AutoCompleteCandidate& candidate)
{
    const std::size_t n = VertexCount(*candidate.coords);
    return candidate.closed ? n : n - 1;
}

bool IsBoundedFace(const PlanarFaces& faces, std::int32_t face)
{
    return face >= 0 && face < static_cast<std::int32_t>(faces.faces.size())
        && faces.faces[face].nodes.size() >= 3 && faces.faces[face].signedArea > 1e-9;
}

// Mean z of the stroke between the crossings, the height both crossings take
// in the 2D snap mode.
double PlanarCrossingZ(const XyzList& stroke, std::uint64_t first, std::uint64_t second)
{
    double sum = 0.0;
    int count = 0;
    for (std::uint64_t v = first + 1; v <= second; ++v, ++count)
        sum += stroke[3 * v + 2];
    if (count > 0)
        return sum / count;
    return (stroke[3 * first + 2] + stroke[3 * (first + 1) + 2] + stroke[3 * second + 2]
            + stroke[3 * (second + 1) + 2]) / 4.0;
}

XyzList StrokeStretch(const XyzList& stroke, const StrokeCrossing& c1, double z1, const StrokeCrossing& c2, double z2)
{
    XyzList stretch{c1.x, c1.y, z1};
    for (std::uint64_t v = c1.strokeSegment + 1; v <= c2.strokeSegment; ++v)
        stretch.insert(stretch.end(), stroke.begin() + 3 * v, stroke.begin() + 3 * v + 3);
    stretch.insert(stretch.end(), {c2.x, c2.y, z2});
    return stretch;
}

// The candidates `members` (ascending) with the crossings put in, and the
// stretch last; ids are positions among all candidates.
std::vector<ArrangementPolyline> ArrangementInput(XyzList stretch, const std::vector<AutoCompleteCandidate>& candidates,
                                                  const std::vector<std::uint32_t>& members,
                                                  const StrokeCrossing& c1, double z1, const StrokeCrossing& c2,
                                                  double z2)
{
    std::vector<ArrangementPolyline> input;
    input.reserve(members.size() + 1);
    const CrossingPoint p1{c1.edgeIndex, c1.x, c1.y, z1};
    const CrossingPoint p2{c2.edgeIndex, c2.x, c2.y, z2};
    for (const std::uint32_t i : members) {
        const AutoCompleteCandidate& candidate = candidates[i];
        if (!candidate.coords)
            continue;
        ArrangementPolyline record;
        record.id = static_cast<std::int32_t>(i);
        const bool first = c1.candidateIndex == i, second = c2.candidateIndex == i;
        if (first && second)
            record.coords = InsertCrossingVertices(*candidate.coords, p1, p2);
        else if (first)
            record.coords = InsertCrossingVertex(*candidate.coords, p1);
        else if (second)
            record.coords = InsertCrossingVertex(*candidate.coords, p2);
        else
            record.coords = *candidate.coords;
        if (candidate.closed && VertexCount(record.coords) >= 1)
            record.coords.insert(record.coords.end(), record.coords.begin(), record.coords.begin() + 3);
        input.push_back(std::move(record));
    }

    input.push_back({static_cast<std::int32_t>(candidates.size()), std::move(stretch)});
    return input;
}

std::vector<PlanBox> CandidateBoxes(const std::vector<AutoCompleteCandidate>& candidates)
{
    std::vector<PlanBox> boxes(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (candidates[i].coords)
            boxes[i] = PlanBoxOf(*candidates[i].coords);
    }
    return boxes;
}

// Candidates whose boxes miss the stroke's cannot cross it: they are passed
// over before any segment is tested.
std::vector<StrokeCrossing> FindStrokeCrossingsIn(const XyzList& stroke,
                                                  const std::vector<AutoCompleteCandidate>& candidates,
                                                  const std::vector<PlanBox>& boxes)
{
    std::vector<StrokeCrossing> crossings;
    const std::size_t strokeVertices = VertexCount(stroke);
    if (strokeVertices < 2)
        return crossings;
    const PlanBox strokeBox = PlanBoxOf(stroke);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const AutoCompleteCandidate& candidate = candidates[i];
        if (!candidate.coords || VertexCount(*candidate.coords) < 2
            || !BoxesMeet(boxes[i], strokeBox, CrossingSlack(boxes[i], strokeBox)))
            continue;
        const XyzList& coords = *candidate.coords;
        const std::size_t n = VertexCount(coords);
        const std::size_t segments = SegmentCount(candidate);
        for (std::size_t j = 0; j + 1 < strokeVertices; ++j) {
            const double p0x = stroke[3 * j], p0y = stroke[3 * j + 1];
            const double dx = stroke[3 * j + 3] - p0x, dy = stroke[3 * j + 4] - p0y;
            for (std::size_t k = 0; k < segments; ++k) {
                const std::size_t next = (k + 1) % n;
                const auto hit = SegmentCrossingParameters(&stroke[3 * j], &stroke[3 * j + 3], &coords[3 * k],
                                                           &coords[3 * next]);
                if (!hit || hit->t < 0.0 || hit->t > 1.0 || hit->u < 0.0 || hit->u > 1.0)
                    continue;
                const auto [t, u] = *hit;
                crossings.push_back({i, j, static_cast<std::int64_t>(k), p0x + t * dx, p0y + t * dy, t, u});
            }
        }
    }
    std::stable_sort(crossings.begin(), crossings.end(), [](const StrokeCrossing& a, const StrokeCrossing& b) {
        return a.strokeSegment != b.strokeSegment ? a.strokeSegment < b.strokeSegment : a.strokeT < b.strokeT;
    });
    return crossings;
}

// The candidates the arrangement around the stretch can depend on. Two
// lists interact only through vertices in one tolerance cell or an end
// snapped onto a segment, both nearer than this; whatever is not connected
// to the stretch through such neighbours leaves the faces beside it as they
// are, and the order of the rest is kept.
std::vector<std::uint32_t> StretchNeighbours(const XyzList& stretch, const std::vector<PlanBox>& boxes,
                                             double tolerance)
{
    const PlanBox seed = PlanBoxOf(stretch);
    const double rounding = 1e-9 * std::max({std::abs(seed.minX), std::abs(seed.maxX), std::abs(seed.minY),
                                             std::abs(seed.maxY), 1.0});
    const double reach = 1.01 * std::max(kEndSnapReach, std::abs(tolerance)) + rounding;
    return BoxComponent(seed, boxes, std::isfinite(reach) ? reach : std::numeric_limits<double>::infinity());
}

AutoCompleteCrossings::Entry CrossingEntry(const StrokeCrossing& crossing,
                                           const std::vector<AutoCompleteCandidate>& candidates)
{
    return {crossing.candidateIndex, crossing.edgeIndex, crossing.x, crossing.y,
            InterpolateCrossingZ(candidates, crossing)};
}

} // namespace

std::vector<StrokeCrossing> FindStrokeCrossings(const XyzList& stroke,
                                                const std::vector<AutoCompleteCandidate>& candidates)
{
    return FindStrokeCrossingsIn(stroke, candidates, CandidateBoxes(candidates));
}

std::vector<StrokeCrossing> DedupeCrossings(const std::vector<StrokeCrossing>& crossings,
                                            const std::vector<AutoCompleteCandidate>& candidates, double tolerance)
{
    auto isClosed = [&](const StrokeCrossing& c) {
        return c.candidateIndex < candidates.size() && candidates[c.candidateIndex].closed;
    };
    std::vector<StrokeCrossing> kept;
    for (const StrokeCrossing& crossing : crossings) {
        const auto same = std::find_if(kept.begin(), kept.end(), [&](const StrokeCrossing& k) {
            return std::abs(k.x - crossing.x) <= tolerance && std::abs(k.y - crossing.y) <= tolerance;
        });
        if (same == kept.end())
            kept.push_back(crossing);
        else if (isClosed(crossing) && !isClosed(*same))
            *same = crossing;
    }
    return kept;
}

double InterpolateCrossingZ(const std::vector<AutoCompleteCandidate>& candidates, const StrokeCrossing& crossing)
{
    if (crossing.candidateIndex >= candidates.size() || !candidates[crossing.candidateIndex].coords)
        return 0.0;
    const XyzList& coords = *candidates[crossing.candidateIndex].coords;
    const std::size_t n = VertexCount(coords);
    const auto k = static_cast<std::size_t>(crossing.edgeIndex);
    if (n == 0 || k >= n)
        return 0.0;
    const std::size_t next = (k + 1) % n;
    return (1.0 - crossing.edgeT) * coords[3 * k + 2] + crossing.edgeT * coords[3 * next + 2];
}

bool AutoCompletePolygon(const XyzList& stroke, const std::vector<AutoCompleteCandidate>& candidates,
                         XyzList& polygon, bool planar, AutoCompleteCrossings* crossings, double tolerance)
{
    if (VertexCount(stroke) < 2 || candidates.empty())
        return false;

    const std::vector<PlanBox> boxes = CandidateBoxes(candidates);
    const std::vector<StrokeCrossing> raw = FindStrokeCrossingsIn(stroke, candidates, boxes);
    const std::vector<StrokeCrossing> kept = DedupeCrossings(raw, candidates, tolerance);
    LogDebug().noquote() << "[acgap] candidates=" << candidates.size() << "rawCrossings=" << raw.size()
                         << "dedupedCrossings=" << kept.size();
    for (const StrokeCrossing& c : kept) {
        LogDebug().noquote() << "[acgap]   crossing candidateIdx=" << c.candidateIndex << "edgeIndex=" << c.edgeIndex
                             << "x=" << c.x << "y=" << c.y;
    }
    if (kept.size() != 2)
        return false;
    const StrokeCrossing& c1 = kept[0];
    const StrokeCrossing& c2 = kept[1];

    double z1 = 0.0, z2 = 0.0;
    if (planar) {
        z1 = z2 = PlanarCrossingZ(stroke, c1.strokeSegment, c2.strokeSegment);
    } else {
        z1 = InterpolateCrossingZ(candidates, c1);
        z2 = InterpolateCrossingZ(candidates, c2);
    }

    XyzList stretch = StrokeStretch(stroke, c1, z1, c2, z2);
    const std::vector<std::uint32_t> members = StretchNeighbours(stretch, boxes, tolerance);
    const std::vector<ArrangementPolyline> input =
        ArrangementInput(std::move(stretch), candidates, members, c1, z1, c2, z2);
    const bool use3D = !planar;
    const Arrangement arrangement = BuildArrangement(input, use3D, tolerance);
    const PlanarFaces faces = BuildPlanarFaces(arrangement.edges, use3D, tolerance);
    LogDebug().noquote() << "[acgap] arrangement nodes=" << faces.NodeCount() << "halfEdges=" << faces.HalfEdgeCount()
                         << "faces=" << faces.faces.size() << "use3D=" << use3D;
    if (faces.faces.empty())
        return false;

    const XyzList& stretchCoords = input.back().coords;
    const std::int32_t w = FindNodeAt(faces, c1.x, c1.y, z1, use3D, tolerance);
    const std::int32_t x = FindNodeAt(faces, stretchCoords[3], stretchCoords[4], stretchCoords[5], use3D, tolerance);
    LogDebug().noquote() << "[acgap] nodeC1=" << w << "nodeFirstStep=" << x;
    if (w < 0 || x < 0)
        return false;
    const std::int32_t h = FindHalfEdge(faces, w, x);
    LogDebug().noquote() << "[acgap] strokeHE=" << h;
    if (h < 0)
        return false;

    const std::int32_t faceFwd = faces.halfEdgeFace[h];
    const std::int32_t faceBwd = faces.halfEdgeFace[h ^ 1];
    const bool fwdOk = IsBoundedFace(faces, faceFwd);
    const bool bwdOk = IsBoundedFace(faces, faceBwd);
    LogDebug().noquote() << "[acgap] faceFwd=" << faceFwd << "fwdOk=" << fwdOk << "faceBwd=" << faceBwd
                         << "bwdOk=" << bwdOk;
    if (!fwdOk && !bwdOk)
        return false;

    std::vector<std::int32_t> ring;
    bool forward = fwdOk;
    if (fwdOk && bwdOk) {
        std::vector<std::int32_t> fwdRing = FaceRingFromHalfEdge(faces, h);
        std::vector<std::int32_t> bwdRing = FaceRingFromHalfEdge(faces, h ^ 1);
        forward = RingPerimeter2D(faces, fwdRing) <= RingPerimeter2D(faces, bwdRing);
        ring = forward ? std::move(fwdRing) : std::move(bwdRing);
    } else {
        ring = FaceRingFromHalfEdge(faces, forward ? h : (h ^ 1));
    }
    if (!forward && !ring.empty()) {
        // Start at C1 and run along the stroke: W, X, then the rest reversed.
        const std::size_t n = ring.size();
        std::vector<std::int32_t> rewritten(n);
        for (std::size_t k = 0; k < n; ++k)
            rewritten[k] = ring[(n - k + 1) % n];
        ring = std::move(rewritten);
    }
    if (ring.size() < 3)
        return false;

    polygon.clear();
    polygon.reserve(3 * ring.size());
    for (std::int32_t node : ring)
        polygon.insert(polygon.end(), faces.nodes.begin() + 3 * node, faces.nodes.begin() + 3 * node + 3);
    if (crossings)
        crossings->entries = {CrossingEntry(c1, candidates), CrossingEntry(c2, candidates)};
    return true;
}

std::vector<NearMissGap> FindNearMissGaps(const std::vector<AutoCompleteCandidate>& candidates,
                                          double maxGapDistance, bool use3D, double tolerance)
{
    // Only segments within the largest reported gap can matter: when the
    // nearest point lies farther away there is no gap at that vertex anyway.
    const double reach = std::abs(maxGapDistance);
    std::vector<const XyzList*> lists;
    std::vector<bool> closed;
    for (const AutoCompleteCandidate& candidate : candidates) {
        lists.push_back(candidate.coords);
        closed.push_back(candidate.closed);
    }
    const SegmentGrid grid(lists, closed, std::isnan(reach) ? 0.0 : reach);

    // The nearest point of another candidate to vertex v of candidate i, and
    // its squared distance; false when no segment is near.
    const auto nearest = [&](std::size_t i, std::size_t v, double& best, double* q) {
        const double* p = candidates[i].coords->data() + 3 * v;
        bool found = false;
        SegmentRef bestRef;
        grid.Near(p[0], p[1], [&](const SegmentRef& ref) {
            if (ref.list == i)
                return;
            const XyzList& other = *candidates[ref.list].coords;
            const std::size_t n = VertexCount(other);
            const double* a = other.data() + 3 * ref.segment;
            const double* b = other.data() + 3 * ((ref.segment + 1) % n);
            const double ab[3] = {b[0] - a[0], b[1] - a[1], use3D ? b[2] - a[2] : 0.0};
            const double ap[3] = {p[0] - a[0], p[1] - a[1], use3D ? p[2] - a[2] : 0.0};
            const double lengthSquared = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
            double t = lengthSquared <= 1e-30 ? 0.0 : (ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2]) / lengthSquared;
            t = std::clamp(t, 0.0, 1.0);
            const double c[3] = {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2])};
            const double dx = p[0] - c[0], dy = p[1] - c[1], dz = use3D ? p[2] - c[2] : 0.0;
            const double d = dx * dx + dy * dy + dz * dz;
            // Equal distances go to the first candidate and segment in order.
            const bool earlier = ref.list < bestRef.list || (ref.list == bestRef.list && ref.segment < bestRef.segment);
            if (!found || d < best || (d == best && earlier)) {
                found = true;
                best = d;
                bestRef = ref;
                std::copy(c, c + 3, q);
            }
        });
        return found;
    };

    // A dense layer has a gap at nearly every vertex: only the distance and
    // the vertex are kept for all of them; the points are found again for
    // the few that are reported.
    struct Found {
        double distance;
        std::uint32_t candidate;
        std::uint32_t vertex;
    };
    std::vector<Found> found;
    for (std::size_t i = 0; i < candidates.size() && !std::isnan(reach); ++i) {
        if (!candidates[i].coords || candidates[i].coords->size() < 3)
            continue;
        for (std::size_t v = 0; v < VertexCount(*candidates[i].coords); ++v) {
            double best = 0.0;
            double q[3] = {0.0, 0.0, 0.0};
            if (nearest(i, v, best, q) && tolerance * tolerance < best && best <= maxGapDistance * maxGapDistance)
                found.push_back({std::sqrt(best), static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(v)});
        }
    }
    const auto gapOf = [&](const Found& f) {
        const double* p = candidates[f.candidate].coords->data() + 3 * f.vertex;
        double best = 0.0;
        double q[3] = {0.0, 0.0, 0.0};
        nearest(f.candidate, f.vertex, best, q);
        return NearMissGap{p[0], p[1], p[2], q[0], q[1], q[2], f.distance};
    };

    // Nearest first, equal distances in the order found; only as many are
    // taken off the heap as the log and the three accepted gaps need.
    std::vector<std::uint32_t> heap(found.size());
    for (std::uint32_t k = 0; k < heap.size(); ++k)
        heap[k] = k;
    const auto later = [&found](std::uint32_t a, std::uint32_t b) {
        return found[a].distance != found[b].distance ? found[a].distance > found[b].distance : a > b;
    };
    std::make_heap(heap.begin(), heap.end(), later);
    std::vector<NearMissGap> sorted;
    const auto nextNearest = [&]() -> const NearMissGap* {
        if (heap.empty())
            return nullptr;
        std::pop_heap(heap.begin(), heap.end(), later);
        sorted.push_back(gapOf(found[heap.back()]));
        heap.pop_back();
        return &sorted.back();
    };

    LogDebug().noquote() << "[acgap] FindNearMissGaps raw=" << found.size() << "maxGapDistance=" << maxGapDistance
                         << "use3D=" << use3D;
    if (logging::IsDebugRecordingEnabled()) {
        while (sorted.size() < 10 && nextNearest()) {
        }
    }
    for (std::size_t i = 0; i < sorted.size() && i < 10; ++i) {
        const NearMissGap& g = sorted[i];
        LogDebug().noquote() << "[acgap]   raw[" << i << "] distance=" << g.distance << "a=(" << g.ax << "," << g.ay
                             << "," << g.az << ")" << "b=(" << g.bx << "," << g.by << "," << g.bz << ")";
    }

    auto near = [](double x1, double y1, double z1, double x2, double y2, double z2) {
        const double dx = x1 - x2, dy = y1 - y2, dz = z1 - z2;
        return dx * dx + dy * dy + dz * dz <= 1e-4;
    };
    std::vector<NearMissGap> accepted;
    for (std::size_t k = 0; accepted.size() < 3; ++k) {
        const NearMissGap* next = k < sorted.size() ? &sorted[k] : nextNearest();
        if (!next)
            break;
        const NearMissGap& gap = *next;
        const bool duplicate = std::any_of(accepted.begin(), accepted.end(), [&](const NearMissGap& a) {
            const bool same = near(gap.ax, gap.ay, gap.az, a.ax, a.ay, a.az) && near(gap.bx, gap.by, gap.bz, a.bx, a.by, a.bz);
            const bool swapped = near(gap.ax, gap.ay, gap.az, a.bx, a.by, a.bz) && near(gap.bx, gap.by, gap.bz, a.ax, a.ay, a.az);
            return same || swapped;
        });
        if (!duplicate)
            accepted.push_back(gap);
    }
    return accepted;
}

} // namespace korvane
