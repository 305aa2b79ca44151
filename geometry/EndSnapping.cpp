#include "geometry/EndSnapping.h"

#include "geometry/SegmentGrid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

namespace korvane {

namespace {

constexpr double kReach = kEndSnapReach;
constexpr double kReachSquared = kReach * kReach;
// A segment's ends move at most one reach each while snapping, and a
// candidate lies within one reach of the end looking for it.
constexpr double kMargin = 2.0 * kReach;

using Point = std::array<double, 3>;

// A polyline while its ends snap: its own vertices (ends may move) and the
// points other ends inserted into each of its original segments, in order.
struct SnapPolyline {
    XyzList* coords = nullptr;
    std::vector<std::vector<Point>> inserted;

    std::size_t Vertices() const { return VertexCount(*coords); }
    const double* Vertex(std::size_t v) const { return coords->data() + 3 * v; }
    // The points along original segment k: its start, the inserted points, its end.
    std::size_t PieceCount(std::size_t k) const { return inserted[k].size() + 1; }
    const double* PieceStart(std::size_t k, std::size_t piece) const
    {
        return piece == 0 ? Vertex(k) : inserted[k][piece - 1].data();
    }
    const double* PieceEnd(std::size_t k, std::size_t piece) const
    {
        return piece == inserted[k].size() ? Vertex(k + 1) : inserted[k][piece].data();
    }
};

double SquaredDistance(const double* a, const double* b, bool use3D)
{
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = use3D ? a[2] - b[2] : 0.0;
    return dx * dx + dy * dy + dz * dz;
}

struct Candidate {
    double distance = kReachSquared; // only strictly nearer points qualify
    bool found = false;
    std::tuple<std::uint32_t, std::uint32_t, std::size_t> order; // polyline, segment, piece
    Point q{};
};

void SnapEnd(std::vector<SnapPolyline>& polylines, const SegmentGrid& grid, std::uint32_t owner, std::size_t vertex,
             bool use3D, const std::function<bool(const double*)>& joined)
{
    double* end = polylines[owner].coords->data() + 3 * vertex;
    if (joined(end))
        return;
    Candidate best;
    grid.Near(end[0], end[1], [&](const SegmentRef& ref) {
        if (ref.list == owner)
            return;
        const SnapPolyline& other = polylines[ref.list];
        for (std::size_t piece = 0; piece < other.PieceCount(ref.segment); ++piece) {
            const double* a = other.PieceStart(ref.segment, piece);
            const double* b = other.PieceEnd(ref.segment, piece);
            const double ab[3] = {b[0] - a[0], b[1] - a[1], use3D ? b[2] - a[2] : 0.0};
            const double ap[3] = {end[0] - a[0], end[1] - a[1], use3D ? end[2] - a[2] : 0.0};
            const double lengthSquared = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
            double t = lengthSquared <= 1e-30 ? 0.0 : (ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2]) / lengthSquared;
            t = std::clamp(t, 0.0, 1.0);
            const Point q{a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2])};
            const double d = SquaredDistance(end, q.data(), use3D);
            if (SquaredDistance(q.data(), a, use3D) <= kReachSquared || SquaredDistance(q.data(), b, use3D) <= kReachSquared)
                continue;
            const auto order = std::make_tuple(ref.list, ref.segment, piece);
            // Equal distances go to the first in polyline and vertex order.
            if (d < best.distance || (best.found && d == best.distance && order < best.order))
                best = {d, true, order, q};
        }
    });
    if (!best.found)
        return;
    std::copy(best.q.begin(), best.q.end(), end);
    const auto [polyline, segment, piece] = best.order;
    auto& points = polylines[polyline].inserted[segment];
    points.insert(points.begin() + static_cast<std::ptrdiff_t>(piece), best.q);
}

} // namespace

void SnapDanglingEnds(std::vector<ArrangementPolyline>& polylines, bool use3D,
                      const std::function<bool(const double* end)>& joined)
{
    std::vector<SnapPolyline> working(polylines.size());
    for (std::size_t i = 0; i < polylines.size(); ++i) {
        working[i].coords = &polylines[i].coords;
        const std::size_t n = VertexCount(polylines[i].coords);
        working[i].inserted.resize(n >= 2 ? n - 1 : 0);
    }
    std::vector<const XyzList*> lists;
    lists.reserve(polylines.size());
    for (const ArrangementPolyline& polyline : polylines)
        lists.push_back(&polyline.coords);
    const SegmentGrid grid(lists, {}, kMargin);
    for (std::uint32_t i = 0; i < working.size(); ++i) {
        const std::size_t n = working[i].Vertices();
        if (n < 2)
            continue;
        SnapEnd(working, grid, i, 0, use3D, joined);
        SnapEnd(working, grid, i, n - 1, use3D, joined);
    }

    for (SnapPolyline& p : working) {
        std::size_t added = 0;
        for (const auto& points : p.inserted)
            added += points.size();
        if (added == 0)
            continue;
        XyzList merged;
        merged.reserve(p.coords->size() + 3 * added);
        for (std::size_t v = 0; v < p.Vertices(); ++v) {
            merged.insert(merged.end(), p.Vertex(v), p.Vertex(v) + 3);
            if (v < p.inserted.size()) {
                for (const Point& q : p.inserted[v])
                    merged.insert(merged.end(), q.begin(), q.end());
            }
        }
        *p.coords = std::move(merged);
    }
}

} // namespace korvane
