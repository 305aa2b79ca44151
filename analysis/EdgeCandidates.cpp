/*
 * Finds places across one height curve where an edge may lie. A least-squares line fit over runs
 * of bins feeds three detectors: level runs split by a step, straight runs meeting at a slope
 * change, and narrow peaks. Each detector scans every bin and keeps positions that pass its height
 * and slope thresholds, each with a strength score. It then keeps only the strongest candidate
 * within a set distance. FindCandidates picks the detectors by kind and caps the list;
 * FindProfileCandidates refines step and peak positions against the profile points and, for
 * several edges, adds faces.
 */
#include "analysis/EdgeCandidates.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvane {

namespace {

// A fit needs heights in at least 60 % of its bins; a 10-bin run with 5 filled bins fails, since 5
// < 6.
constexpr double kMinFill = 0.6;

int Round(double v)
{
    return int(std::round(v));
}

double Centre(double x0, double b, int j)
{
    // Centre of bin j: with x0 = -2 and b = 0.1, bin 3 centres at -2 + 3.5 * 0.1 = -1.65.
    return x0 + (j + 0.5) * b;
}

void Append(std::vector<EdgeCandidate>& to, const std::vector<EdgeCandidate>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

void Cap(std::vector<EdgeCandidate>& candidates, size_t count)
{
    if (candidates.size() > count)
        candidates.resize(count);
}

} // namespace

double CandidateTolerance(EdgeCandidateType type)
{
    switch (type) {
    case EdgeCandidateType::Step: return 0.3;
    case EdgeCandidateType::SlopeBreak: return 0.5;
    case EdgeCandidateType::RailHead: return 0.15;
    case EdgeCandidateType::FaceBase:
    case EdgeCandidateType::FaceTop: return 0.05;
    case EdgeCandidateType::Wire: return 0.1;
    }
    // Reached only for a value outside the listed enumerators.
    return 0.0;
}

EdgeLineFit FitLine(const HeightCurve& heights, double x0, double b, int from, int to, double minFill)
{
    EdgeLineFit fit;
    // Windows that reach past either end are clamped, and the fill rule counts against the clamped
    // length.
    from = std::max(from, 0);
    to = std::min(to, int(heights.size()));
    const int range = to - from;
    if (range < 2)
        return fit;
    double n = 0.0, sx = 0.0, sz = 0.0, sxx = 0.0, sxz = 0.0;
    for (int j = from; j < to; ++j) {
        if (!HasHeight(heights, j))
            continue;
        const double x = Centre(x0, b, j);
        const double z = heights[size_t(j)];
        n += 1.0;
        sx += x;
        sz += z;
        sxx += x * x;
        sxz += x * z;
    }
    if (n < 2.0 || n < minFill * range)
        return fit;
    const double det = n * sxx - sx * sx;
    // A near-zero determinant means the x values barely spread, and no slope can be solved from
    // them.
    if (std::abs(det) < 1e-12)
        return fit;
    fit.slope = (n * sxz - sx * sz) / det;
    // The fitted line passes through the mean point (sx/n, sz/n).
    fit.intercept = (sz - fit.slope * sx) / n;
    double squares = 0.0;
    for (int j = from; j < to; ++j) {
        if (!HasHeight(heights, j))
            continue;
        const double r = heights[size_t(j)] - fit.At(Centre(x0, b, j));
        squares += r * r;
    }
    // The residual RMS is taken over filled bins only, so empty bins neither add nor count.
    fit.rms = std::sqrt(squares / n);
    fit.ok = true;
    return fit;
}

void SortStrongestFirst(std::vector<EdgeCandidate>& candidates)
{
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const EdgeCandidate& a, const EdgeCandidate& b) { return a.strength > b.strength; });
}

std::vector<EdgeCandidate> SuppressNearCandidates(std::vector<EdgeCandidate> candidates, double minDistance)
{
    SortStrongestFirst(candidates);
    std::vector<EdgeCandidate> kept;
    // Candidates arrive strongest first, so each is checked against all stronger kept ones; every
    // kept pair ends up at least minDistance apart.
    for (const EdgeCandidate& c : candidates) {
        const bool near = std::any_of(kept.begin(), kept.end(), [&](const EdgeCandidate& k) {
            return std::abs(k.across - c.across) < minDistance;
        });
        if (!near)
            kept.push_back(c);
    }
    return kept;
}

std::vector<EdgeCandidate> FindStepCandidates(int corner, const HeightCurve& heights, double x0, double b)
{
    std::vector<EdgeCandidate> found;
    const int n = int(heights.size());
    // With b = 0.05, w = 5 bins (about 0.25 m) per fit and u = 1 bin. The u bins either side of
    // the boundary are left out of both fits, so the step face does not tilt them.
    const int w = std::max(3, Round(0.25 / b));
    const int u = std::max(1, Round(0.05 / b));
    // The bounds keep the left window starting at 0 or later and the right one ending at n or
    // earlier.
    for (int i = u + w; i <= n - u - w; ++i) {
        const EdgeLineFit left = FitLine(heights, x0, b, i - u - w, i - u, kMinFill);
        const EdgeLineFit right = FitLine(heights, x0, b, i + u, i + u + w, kMinFill);
        // Both sides must be nearly level, with |slope| at most 0.15.
        if (!left.ok || !right.ok || std::abs(left.slope) > 0.15 || std::abs(right.slope) > 0.15)
            continue;
        const double boundary = x0 + i * b;
        // The step is the gap between the two lines extrapolated to the boundary, and only 0.05 to
        // 0.35 is accepted.
        const double step = right.At(boundary) - left.At(boundary);
        if (std::abs(step) < 0.05 || std::abs(step) > 0.35)
            continue;
        const bool up = step > 0.0;
        const EdgeLineFit& lower = up ? left : right;
        const EdgeLineFit& upper = up ? right : left;
        // The walks let heights stray by the two fits' summed RMS, at least 0.01, before a bin
        // counts as off its surface.
        const double t = std::max(left.rms + right.rms, 0.01);
        // Bins of the window around the boundary; the walks stay inside it.
        auto inWindow = [&](int j) { return j >= i - u - w && j <= i + u + w - 1 && HasHeight(heights, j); };
        const int towardUpper = up ? 1 : -1;
        // Starting from the lower fit's innermost bin, move toward the upper side while heights
        // stay on the lower line. This stops at the last bin of the lower surface, the foot of the
        // step face.
        int lowerBin = up ? i - u - 1 : i + u;
        while (inWindow(lowerBin + towardUpper)
               && heights[size_t(lowerBin + towardUpper)] <= lower.At(Centre(x0, b, lowerBin + towardUpper)) + t)
            lowerBin += towardUpper;
        // Likewise from the upper fit's innermost bin toward the lower side, stopping at the first
        // bin of the upper surface, the top of the face.
        int upperBin = up ? i + u : i - u - 1;
        while (inWindow(upperBin - towardUpper)
               && heights[size_t(upperBin - towardUpper)] >= upper.At(Centre(x0, b, upperBin - towardUpper)) - t)
            upperBin -= towardUpper;
        double position;
        // Corner 0 takes the upper surface's bin edge that faces the step, corner 1 the lower
        // one's. With x0 = 0, b = 0.05 and upperBin = 10, an up step gives 0.5 and a down step
        // gives 0.55.
        if (corner == 0)
            position = up ? x0 + upperBin * b : x0 + (upperBin + 1) * b;
        else
            position = up ? x0 + (lowerBin + 1) * b : x0 + lowerBin * b;
        EdgeCandidate c;
        c.across = position;
        c.lowerZ = lower.At(position);
        c.upperZ = upper.At(position);
        c.z = corner == 0 ? c.upperZ : c.lowerZ;
        c.direction = up ? 1 : -1;
        // Step height over mean noise, divided by 5: a step of 0.15 with both RMS 0.01 gives 0.15
        // / 0.02 / 5 = 1.5.
        c.strength = std::abs(step) / ((left.rms + right.rms) / 2.0 + 0.01) / 5.0;
        c.type = EdgeCandidateType::Step;
        found.push_back(c);
    }
    // Neighbouring boundaries that see the same step merge into the strongest one.
    return SuppressNearCandidates(std::move(found), 0.25);
}

std::vector<EdgeCandidate> FindSlopeBreakCandidates(const HeightCurve& heights, double x0, double b)
{
    std::vector<EdgeCandidate> found;
    const int n = int(heights.size());
    // About 0.5 m of straight line on each side, and never fewer than 4 bins.
    const int c = std::max(4, Round(0.5 / b));
    for (int i = c; i <= n - c; ++i) {
        const EdgeLineFit left = FitLine(heights, x0, b, i - c, i, kMinFill);
        const EdgeLineFit right = FitLine(heights, x0, b, i, i + c, kMinFill);
        if (!left.ok || !right.ok || left.rms > 0.03 || right.rms > 0.03)
            continue;
        const double x = x0 + i * b;
        // The lines must meet at the boundary within 0.03; a larger gap is a step, not a bend.
        if (std::abs(left.At(x) - right.At(x)) > 0.03)
            continue;
        // For example, slopes 0 and 0.2 differ by about 11.3°, which passes the 8° threshold.
        const double angle = std::abs(std::atan(right.slope) - std::atan(left.slope)) * 180.0 / M_PI;
        if (angle < 8.0)
            continue;
        EdgeCandidate candidate;
        candidate.across = x;
        candidate.z = (left.At(x) + right.At(x)) / 2.0;
        // An 11.3° bend with both RMS 0.005 scores 11.3 * 0.125 / (0.5 + 1) ≈ 0.94.
        candidate.strength = angle * 0.125 / ((left.rms + right.rms) / 0.02 + 1.0);
        candidate.type = EdgeCandidateType::SlopeBreak;
        found.push_back(candidate);
    }
    return SuppressNearCandidates(std::move(found), 0.25);
}

std::vector<EdgeCandidate> FindRailHeadCandidates(const HeightCurve& heights, double x0, double b)
{
    std::vector<EdgeCandidate> found;
    const int n = int(heights.size());
    // c is 0 when bins are coarser than 0.1 m, so peakReach keeps at least one neighbour. The base
    // is searched from about 0.1 m (d) to 0.4 m (e) either side, and e > d gives each range at
    // least two bins.
    const int c = Round(0.05 / b);
    const int d = std::max(1, Round(0.1 / b));
    const int e = std::max(d + 1, Round(0.4 / b));
    const int peakReach = std::max(1, c);
    // NaN when the clamped range holds no height.
    auto lowest = [&](int from, int to) {
        double low = std::numeric_limits<double>::quiet_NaN();
        for (int j = std::max(from, 0); j <= std::min(to, n - 1); ++j) {
            if (HasHeight(heights, j) && (std::isnan(low) || heights[size_t(j)] < low))
                low = heights[size_t(j)];
        }
        return low;
    };
    for (int i = 0; i < n; ++i) {
        if (!HasHeight(heights, i))
            continue;
        const double f = heights[size_t(i)];
        bool peak = true;
        // Empty bins do not disqualify a peak, and ties pass, so a flat top yields several peak
        // bins that suppression later merges.
        for (int j = i - peakReach; j <= i + peakReach && peak; ++j)
            peak = j == i || !HasHeight(heights, j) || heights[size_t(j)] <= f;
        if (!peak)
            continue;
        const double leftBase = lowest(i - e, i - d);
        const double rightBase = lowest(i + d, i + e);
        const bool hasLeft = !std::isnan(leftBase);
        const bool hasRight = !std::isnan(rightBase);
        if (!hasLeft && !hasRight)
            continue;
        // With a base on both sides the higher one is used, giving the smaller rise.
        const double base = hasLeft && hasRight ? std::max(leftBase, rightBase) : (hasLeft ? leftBase : rightBase);
        const double rise = f - base;
        if (rise < 0.08 || rise > 0.25)
            continue;
        const double half = base + rise / 2.0;
        // Widen over bins at or above half height; a run over 0.15 m wide (with b = 0.02, more
        // than 7 bins) is too broad for a rail head.
        int first = i, last = i;
        while (HasHeight(heights, first - 1) && heights[size_t(first - 1)] >= half)
            --first;
        while (HasHeight(heights, last + 1) && heights[size_t(last + 1)] >= half)
            ++last;
        if ((last - first + 1) * b > 0.15)
            continue;
        EdgeCandidate candidate;
        // The position is the centre of the half-height run, not the peak bin.
        candidate.across = (Centre(x0, b, first) + Centre(x0, b, last)) / 2.0;
        candidate.z = f;
        // A rise of 0.15 scores 2.0 with both bases and 1.4 with one.
        candidate.strength = rise / 0.075 * (hasLeft && hasRight ? 1.0 : 0.7);
        candidate.lowerZ = base;
        candidate.upperZ = f;
        candidate.type = EdgeCandidateType::RailHead;
        found.push_back(candidate);
    }
    return SuppressNearCandidates(std::move(found), 0.1);
}

std::vector<EdgeCandidate> FindCandidates(std::int32_t kind, const HeightCurve& heights, double x0, double b)
{
    std::vector<EdgeCandidate> found;
    switch (kind) {
    case SidewalkEdge: found = FindStepCandidates(0, heights, x0, b); break;
    case RoadEdge: found = FindStepCandidates(1, heights, x0, b); break;
    case RoadShoulder: found = FindSlopeBreakCandidates(heights, x0, b); break;
    case RailHead: found = FindRailHeadCandidates(heights, x0, b); break;
    case MultipleEdges:
        Append(found, FindStepCandidates(0, heights, x0, b));
        Append(found, FindStepCandidates(1, heights, x0, b));
        Append(found, FindSlopeBreakCandidates(heights, x0, b));
        Append(found, FindRailHeadCandidates(heights, x0, b));
        // Different detectors can fire at the same place; the combined list is thinned at 0.05 and
        // allowed 16 entries, against 6 for a single kind.
        found = SuppressNearCandidates(std::move(found), 0.05);
        Cap(found, 16);
        return found;
    default: return found;
    }
    Cap(found, 6);
    return found;
}

std::vector<EdgeCandidate> FindProfileCandidates(std::int32_t kind, const HeightCurve& heights, double x0, double b,
                                                 const std::vector<ProfilePoint>& points)
{
    std::vector<EdgeCandidate> found = FindCandidates(kind, heights, x0, b);
    for (EdgeCandidate& c : found) {
        // The step refinement window is ±0.15 m or three bins, whichever is wider.
        if (c.type == EdgeCandidateType::Step)
            RefineStepCandidate(c, points, std::max(0.15, 3.0 * b));
        else if (c.type == EdgeCandidateType::RailHead)
            RefineRailHeadCandidate(c, points);
    }
    if (kind == MultipleEdges) {
        // Faces join after refinement and are not passed through SuppressNearCandidates here; the
        // list is only re-sorted and re-capped.
        Append(found, FindFaceCandidates(heights, x0, b, points));
        SortStrongestFirst(found);
        Cap(found, 16);
    }
    return found;
}

} // namespace korvane
