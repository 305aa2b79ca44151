// Linking the candidates of successive profiles into tracks, and building
// results from the tracks.
#include "analysis/EdgeTracer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvane {

namespace {

// An infinite cost marks a cell no chain can reach; such a cell never wins a strict less-than
// comparison.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kSkipCost = 0.4;  // a profile without an edge point
constexpr double kStartCost = 2.0; // starting a track segment
// Stored in prevCandidate to mean a step back into the ended cell, distinct from -1 (the none
// cell) and from candidate indices, so backtracking can tell the two apart.
constexpr std::int32_t kEndedCell = -3;

bool SeveralTracks(std::int32_t kind)
{
    return kind == MultipleEdges || kind == Wires;
}

// The projection parameter is clamped to [0, 1], so a point beyond an end measures to that end,
// and a zero-length segment measures to a.
double DistanceToSegment(const EdgePoint& p, const EdgePoint& a, const EdgePoint& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const double squared = dx * dx + dy * dy + dz * dz;
    double t = 0.0;
    if (squared > 0.0)
        t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy + (p.z - a.z) * dz) / squared, 0.0, 1.0);
    return std::hypot(a.x + dx * t - p.x, a.y + dy * t - p.y, a.z + dz * t - p.z);
}

} // namespace

// How far back in station a candidate may link across skipped profiles; e.g. multiple edges with 2
// m spacing give max(5, 6.000001), so a link three profiles back still passes the > test despite
// rounding.
double EdgeTracer::LookBackLimit() const
{
    if (m_Params.kind == Wires)
        return 10.0;
    if (m_Params.kind == MultipleEdges)
        return std::max(5.0, 3.0 * m_Spacing + 1e-6);
    return 5.0;
}

// One step of the dynamic programme: fills the cells of profile a from earlier profiles, so
// profiles must be linked in ascending order. Without ended, the none cell also absorbs stopped
// tracks, so a chain may start several segments; with ended, none means no track yet and ended
// only follows a track, so a chain holds one segment. Candidates marked in used keep infinite
// cost.
void EdgeTracer::LinkProfile(int a, std::vector<std::vector<EdgeDpCell>>& cells, std::vector<EdgeDpCell>& none,
                             std::vector<EdgeDpCell>* ended, const std::vector<std::vector<char>>* used) const
{
    const std::vector<EdgeCandidate>& candidates = m_Candidates[size_t(a)];
    // Every cell starts unreachable, and a candidate skipped as used stays so.
    cells[size_t(a)].assign(candidates.size(), EdgeDpCell{kInfinity, -1, -1});

    // The cheapest chain whose track ended at profile a - 1.
    auto endedAfter = [&](EdgeDpCell best) {
        const std::vector<EdgeDpCell>& previous = cells[size_t(a - 1)];
        for (size_t k = 0; k < previous.size(); ++k) {
            if (previous[k].cost + kSkipCost < best.cost)
                best = {previous[k].cost + kSkipCost, a - 1, std::int32_t(k)};
        }
        return best;
    };
    // At the first profile nothing can have ended yet, and the none cell pays one skip.
    if (a == 0) {
        none[0] = {kSkipCost, -1, -1};
        if (ended)
            (*ended)[0] = {kInfinity, -1, -1};
    } else if (!ended) {
        none[size_t(a)] = endedAfter({none[size_t(a - 1)].cost + kSkipCost, a - 1, -1});
    } else {
        none[size_t(a)] = {none[size_t(a - 1)].cost + kSkipCost, a - 1, -1};
        (*ended)[size_t(a)] = endedAfter({(*ended)[size_t(a - 1)].cost + kSkipCost, a - 1, kEndedCell});
    }

    const bool wires = m_Params.kind == Wires;
    // The largest change in across, and in height relative to the guide, per metre of station that
    // a link may make; wires are held tightest.
    const double lateralRate = wires ? 0.1 : (m_Params.kind == MultipleEdges ? 0.06 : 0.5);
    const double verticalRate = wires ? 0.1 : 0.3;
    const double limit = LookBackLimit();
    const EdgeProfile& here = m_Profiles[size_t(a)];
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (used && (*used)[size_t(a)][i])
            continue;
        const EdgeCandidate& c = candidates[i];
        // Wires are scored by distance from the profile centre in both across and height, the
        // other kinds by across alone.
        const double offset = wires ? std::hypot(c.across, c.z - here.z) : std::abs(c.across);
        // The offset penalty minus the strength, capped at 3, lets strong points lower the chain
        // cost; e.g. across 1 with search width 2 and strength 4 gives 0.25 - 3 = -2.75.
        const double local = 0.5 * offset / m_SearchWidth - std::min(3.0, c.strength);
        // The fallback is starting a new segment from the none cell before, at start cost.
        EdgeDpCell best = a > 0 ? EdgeDpCell{none[size_t(a - 1)].cost + kStartCost + local, a - 1, -1}
                                : EdgeDpCell{kStartCost + local, -1, -1};
        for (int j = 1; j <= a; ++j) {
            const int r = a - j;
            const EdgeProfile& there = m_Profiles[size_t(r)];
            // The previous profile is always tried; older ones only until one lies farther back
            // than the look-back limit.
            if (j >= 2 && here.station - there.station > limit)
                break;
            const std::vector<EdgeDpCell>& earlier = cells[size_t(r)];
            // The floor avoids dividing by zero when two profiles share a station.
            const double gap = std::max(here.station - there.station, 0.001);
            for (size_t k = 0; k < earlier.size(); ++k) {
                const EdgeCandidate& o = m_Candidates[size_t(r)][k];
                const double dLat = std::abs(c.across - o.across);
                const double dZ = std::abs((c.z - o.z) - (here.z - there.z));
                // A link is refused only when a change is both too steep for the gap and larger
                // than 0.05.
                if ((dLat / gap > lateralRate && dLat > 0.05) || (dZ / gap > verticalRate && dZ > 0.05))
                    continue;
                // Each profile skipped in between costs one skip; e.g. j = 3, earlier cost 1.0,
                // dLat 0.1, dZ 0 and local -2 give 0.8 + 1.0 + 0.4 - 2 = 0.2.
                const double cost = kSkipCost * (j - 1) + earlier[k].cost + 4.0 * dLat + 4.0 * dZ + local;
                if (cost < best.cost)
                    best = {cost, r, std::int32_t(k)};
            }
        }
        cells[size_t(a)][i] = best;
    }
}

// Takes the cheapest end state at row, ties going to none, then ended, then lower candidates, and
// follows predecessors back to profile -1. Only candidate states give items, linked when reached
// from another candidate, so each segment's first item is unlinked. Items come out in ascending
// profile order; the track is empty when the best end holds no candidate.
std::vector<EdgeTrackItem> EdgeTracer::BacktrackTrack(int row, const std::vector<std::vector<EdgeDpCell>>& cells,
                                                      const std::vector<EdgeDpCell>& none,
                                                      const std::vector<EdgeDpCell>* ended) const
{
    std::int32_t profile = row;
    std::int32_t state = -1;
    double best = none[size_t(row)].cost;
    if (ended && (*ended)[size_t(row)].cost < best) {
        best = (*ended)[size_t(row)].cost;
        state = kEndedCell;
    }
    for (size_t k = 0; k < cells[size_t(row)].size(); ++k) {
        if (cells[size_t(row)][k].cost < best) {
            best = cells[size_t(row)][k].cost;
            state = std::int32_t(k);
        }
    }
    std::vector<EdgeTrackItem> track;
    while (profile >= 0) {
        EdgeDpCell cell;
        if (state >= 0) {
            cell = cells[size_t(profile)][size_t(state)];
            track.push_back({profile, state, cell.prevProfile >= 0 && cell.prevCandidate >= 0});
        } else {
            cell = state == kEndedCell ? (*ended)[size_t(profile)] : none[size_t(profile)];
        }
        profile = cell.prevProfile;
        state = cell.prevCandidate;
    }
    std::reverse(track.begin(), track.end());
    return track;
}

EdgeTraceResult EdgeTracer::FinalResult() const
{
    // The end row is the last finished profile; with none finished, BuildResult returns before
    // using it. Only the final result simplifies its polylines.
    return BuildResult(int(std::max<std::uint64_t>(m_ProfilesDone, 1)) - 1, true);
}

EdgeTraceResult EdgeTracer::PartialResult() const
{
    return BuildResult(int(std::max<std::uint64_t>(m_ProfilesDone, 1)) - 1, false);
}

EdgeTraceResult EdgeTracer::BuildResult(int row, bool simplify) const
{
    EdgeTraceResult result;
    result.profilesTotal = m_Profiles.size();
    result.profilesDone = m_ProfilesDone;
    // Gives 12.5 for road shoulders and 25 for the other kinds.
    result.minDensity = 5.0 / (2.0 * (m_Params.kind == RoadShoulder ? 0.2 : 0.1));
    result.spacing = m_Spacing;
    result.autoSpacing = m_Params.spacing <= 0.0;
    if (m_ProfilesDone == 0)
        return result;
    for (size_t p = 0; p < m_ProfilesDone; ++p)
        result.sparseProfiles += m_Profiles[p].sparse ? 1 : 0;

    // Single-track kinds take one backtrack through the stored tables.
    if (!SeveralTracks(m_Params.kind)) {
        const std::vector<EdgeTrackItem> track = BacktrackTrack(row, m_DpCells, m_NoneCells, nullptr);
        result.foundProfiles = track.size();
        AppendTrack(track, simplify, result);
        return result;
    }

    // Several-track kinds extract tracks greedily: each pass reruns the whole programme without
    // used candidates, takes the cheapest track and marks its candidates and their near neighbours
    // as used.
    const bool wires = m_Params.kind == Wires;
    const size_t rows = size_t(row) + 1;
    std::vector<std::vector<char>> used(rows);
    for (size_t p = 0; p < rows; ++p)
        used[p].assign(m_Candidates[p].size(), 0);
    std::vector<char> found(rows, 0);
    // Tracks shorter than a quarter of the rows, and never shorter than 3, are not kept; e.g. 40
    // rows need 10 items.
    const size_t minimumLength = std::max<size_t>(3, rows / 4);
    const double separation = std::clamp(m_Params.minSeparation, 0.05, 1.0);
    const int maxTracks = wires ? 12 : 8;
    std::vector<std::vector<EdgeDpCell>> cells(rows);
    std::vector<EdgeDpCell> none(rows), ended(rows);
    for (int appended = 0; appended < maxTracks;) {
        for (int a = 0; a <= row; ++a)
            LinkProfile(a, cells, none, &ended, &used);
        const std::vector<EdgeTrackItem> track = BacktrackTrack(row, cells, none, &ended);
        if (track.empty())
            break;
        // For wires a short track ends the search; for other kinds its candidates are still
        // marked. Each pass marks at least the track's own candidates, so the loop ends once all
        // are used and the track comes back empty.
        if (track.size() >= minimumLength) {
            AppendTrack(track, simplify, result);
            for (const EdgeTrackItem& item : track)
                found[size_t(item.profile)] = 1;
            ++appended;
        } else if (wires) {
            break;
        }
        for (const EdgeTrackItem& item : track) {
            const std::vector<EdgeCandidate>& list = m_Candidates[size_t(item.profile)];
            const EdgeCandidate& c = list[size_t(item.candidate)];
            for (size_t k = 0; k < list.size(); ++k) {
                const EdgeCandidate& o = list[k];
                bool same;
                // Wires suppress candidates within 0.1 in the across-height plane.
                if (wires) {
                    same = std::hypot(o.across - c.across, o.z - c.z) <= 0.1;
                } else {
                    // Other kinds suppress candidates within the larger of both tolerances and the
                    // separation, but a face base and a face top never suppress each other, so
                    // both can become tracks.
                    const bool faceBaseAndTop =
                        (o.type == EdgeCandidateType::FaceBase && c.type == EdgeCandidateType::FaceTop)
                        || (o.type == EdgeCandidateType::FaceTop && c.type == EdgeCandidateType::FaceBase);
                    same = !faceBaseAndTop
                           && std::abs(o.across - c.across)
                                  <= std::max({CandidateTolerance(o.type), CandidateTolerance(c.type), separation});
                }
                if (same)
                    used[size_t(item.profile)][k] = 1;
            }
            used[size_t(item.profile)][size_t(item.candidate)] = 1;
        }
    }
    // Counts the profiles covered by at least one kept track.
    result.foundProfiles = size_t(std::count(found.begin(), found.end(), 1));
    return result;
}

// Turns one track into points, polylines and bridges. Wire tracks are first smoothed by a
// quadratic fit over 2 m of station within their own segment.
void EdgeTracer::AppendTrack(const std::vector<EdgeTrackItem>& track, bool simplify, EdgeTraceResult& result) const
{
    const size_t count = track.size();
    std::vector<double> stations(count), across(count), z(count);
    std::vector<int> groups(count);
    int group = 0;
    for (size_t i = 0; i < count; ++i) {
        const EdgeCandidate& c = m_Candidates[size_t(track[i].profile)][size_t(track[i].candidate)];
        stations[i] = m_Profiles[size_t(track[i].profile)].station;
        across[i] = c.across;
        z[i] = c.z;
        // A new group begins at each unlinked item after the first, so the fits never mix
        // segments.
        if (i > 0 && !track[i].linked)
            ++group;
        groups[i] = group;
    }
    const bool wires = m_Params.kind == Wires;
    std::vector<double> fittedAcross = across, fittedZ = z;
    if (wires) {
        for (size_t i = 0; i < count; ++i) {
            fittedAcross[i] = WindowedFitValue(across, stations, groups, i, stations[i], 2.0);
            fittedZ[i] = WindowedFitValue(z, stations, groups, i, stations[i], 2.0);
        }
    }
    auto pointAt = [&](size_t profileIndex, double a, double height) {
        const EdgeProfile& p = m_Profiles[profileIndex];
        // The point lies at offset a along the profile's horizontal normal from its centre, at the
        // given height.
        return EdgePoint{p.x + a * p.nx, p.y + a * p.ny, height};
    };
    std::vector<EdgePoint> open;
    auto close = [&] {
        // A one-point segment yields no polyline but stays in points.
        if (open.size() >= 2)
            result.polylines.push_back(simplify ? SimplifyPolyline(open, m_Params.tolerance) : open);
        open.clear();
    };
    int previous = -1;
    for (size_t i = 0; i < count; ++i) {
        const int profile = track[i].profile;
        const EdgePoint point = pointAt(size_t(profile), fittedAcross[i], fittedZ[i]);
        // An unlinked item starts a new polyline.
        if (!track[i].linked) {
            close();
        } else if (profile > previous + 1) {
            if (!open.empty())
                result.bridges.push_back({open.back(), point});
            result.bridgedProfiles += std::uint64_t(profile - previous - 1);
            // Wires fill the gap with points fitted over a 10 m window of the same segment.
            if (wires) {
                for (int skipped = previous + 1; skipped < profile; ++skipped) {
                    const double station = m_Profiles[size_t(skipped)].station;
                    open.push_back(pointAt(size_t(skipped), WindowedFitValue(across, stations, groups, i, station, 10.0),
                                           WindowedFitValue(z, stations, groups, i, station, 10.0)));
                }
            }
        }
        open.push_back(point);
        result.points.push_back(point);
        previous = profile;
    }
    close();
}

// Least-squares fit of value against d = station - x over the items of item's group within window,
// returning the fit at d = 0. One item returns its value, none returns NaN; an ill-conditioned
// quadratic falls back to a line, and items all at one station fall back to their mean. E.g. d =
// -1, 1 with values 1, 3 give (4 * 2 - 0 * 2) / 4 = 2.
double WindowedFitValue(const std::vector<double>& values, const std::vector<double>& stations,
                        const std::vector<int>& groups, size_t item, double x, double window)
{
    double n = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, v0 = 0, v1 = 0, v2 = 0;
    double only = std::numeric_limits<double>::quiet_NaN();
    for (size_t i = 0; i < values.size(); ++i) {
        const double d = stations[i] - x;
        if (groups[i] != groups[item] || std::abs(d) > window)
            continue;
        const double v = values[i];
        only = v;
        n += 1;
        s1 += d;
        s2 += d * d;
        s3 += d * d * d;
        s4 += d * d * d * d;
        v0 += v;
        v1 += d * v;
        v2 += d * d * v;
    }
    if (n < 2)
        return only;
    if (n >= 3) {
        // Normal equations of v = c0 + c1 d + c2 d^2, solved for c0 by Cramer's rule.
        const double det = n * (s2 * s4 - s3 * s3) - s1 * (s1 * s4 - s3 * s2) + s2 * (s1 * s3 - s2 * s2);
        // The threshold scales with the sums, so a determinant small against them falls back to
        // the linear fit.
        if (std::abs(det) > std::max(1.0, s2 * n * s4) * 1e-9) {
            const double det0 = v0 * (s2 * s4 - s3 * s3) - s1 * (v1 * s4 - s3 * v2) + s2 * (v1 * s3 - s2 * v2);
            return det0 / det;
        }
    }
    const double den = n * s2 - s1 * s1;
    if (std::abs(den) > 1e-12)
        return (v0 * s2 - s1 * v1) / den;
    return v0 / n;
}

// Douglas-Peucker with an explicit stack of spans: both ends are kept, and each span keeps its
// farthest interior point when it lies beyond tolerance and is split there. The keep mask
// preserves input order.
std::vector<EdgePoint> SimplifyPolyline(const std::vector<EdgePoint>& points, double tolerance)
{
    if (points.size() < 3 || tolerance <= 0.0)
        return points;
    std::vector<char> keep(points.size(), 0);
    keep.front() = keep.back() = 1;
    std::vector<std::pair<size_t, size_t>> spans{{0, points.size() - 1}};
    while (!spans.empty()) {
        const auto [first, last] = spans.back();
        spans.pop_back();
        double farthest = -1.0;
        size_t index = first;
        for (size_t i = first + 1; i < last; ++i) {
            const double distance = DistanceToSegment(points[i], points[first], points[last]);
            if (distance > farthest) {
                farthest = distance;
                index = i;
            }
        }
        // index stays at first when the span has no interior point.
        if (index > first && farthest > tolerance) {
            keep[index] = 1;
            spans.push_back({first, index});
            spans.push_back({index, last});
        }
    }
    std::vector<EdgePoint> kept;
    for (size_t i = 0; i < points.size(); ++i) {
        if (keep[i])
            kept.push_back(points[i]);
    }
    return kept;
}

} // namespace korvane
