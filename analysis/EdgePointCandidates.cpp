// The candidate detectors and refinements that read the slab points
// themselves rather than the height curve.
#include "analysis/EdgeCandidates.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace korvane {

namespace {

// The faces on one side (g = +1 toward positive across, -1 toward negative)
// of every data gap in the curve.
void FindFacesToward(int g, const HeightCurve& heights, double x0, double b, const std::vector<ProfilePoint>& points,
                     std::vector<EdgeCandidate>& out)
{
    const int n = int(heights.size());
    const int d = std::max(1, int(std::ceil(0.3 / b)));
    const int m = std::max(3, int(std::round(0.25 / b)));
    const int slots = int(std::ceil((b + 0.6) / 0.02));
    for (int i = 0; i < n; ++i) {
        if (!HasHeight(heights, i) || i + d * g < 0 || i + d * g >= n)
            continue;
        bool gap = true;
        for (int k = 1; k <= d && gap; ++k)
            gap = !HasHeight(heights, i + k * g);
        int filled = 0;
        for (int k = 0; k < m; ++k)
            filled += HasHeight(heights, i - k * g) ? 1 : 0;
        if (!gap || filled < 0.6 * m)
            continue;
        std::vector<double> ground;
        for (int k = m; k < 2 * m; ++k) {
            if (HasHeight(heights, i - k * g))
                ground.push_back(heights[size_t(i - k * g)]);
        }
        if (ground.size() < 2) {
            for (int k = 0; k < m; ++k) {
                if (HasHeight(heights, i - k * g))
                    ground.push_back(heights[size_t(i - k * g)]);
            }
        }
        if (ground.empty())
            continue;
        std::sort(ground.begin(), ground.end());
        const double groundZ = ground[ground.size() / 2];

        // Mirrored so that the gap lies toward larger q.
        const double edge = g > 0 ? x0 + (i + 1) * b : x0 + i * b;
        const double e = g * edge;
        const double windowStart = e - 0.6;
        std::vector<double> slotTop(size_t(slots), -HUGE_VAL);
        bool hasReach = false, hasRaised = false;
        double reach = 0.0, raised = 0.0;
        for (const ProfilePoint& p : points) {
            const double q = g * p.across;
            if (q < windowStart || q > e + b)
                continue;
            const int slot = std::min(int(std::floor((q - windowStart) / 0.02)), slots - 1);
            slotTop[size_t(slot)] = std::max(slotTop[size_t(slot)], p.z);
            if (p.z >= groundZ - 0.5) {
                reach = hasReach ? std::max(reach, q) : q;
                hasReach = true;
                if (p.z > groundZ + 0.05) {
                    raised = hasRaised ? std::max(raised, q) : q;
                    hasRaised = true;
                }
            }
        }
        if (!hasReach)
            continue;
        EdgeCandidate candidate;
        candidate.strength = 1.5;
        const auto raisedSlot =
            std::find_if(slotTop.begin(), slotTop.end(), [&](double z) { return z > groundZ + 0.05; });
        if (raisedSlot != slotTop.end()) {
            candidate.type = EdgeCandidateType::FaceBase;
            candidate.across = g * (windowStart + double(raisedSlot - slotTop.begin()) * 0.02);
            candidate.z = groundZ;
            out.push_back(candidate);
            double top = -HUGE_VAL;
            for (const ProfilePoint& p : points) {
                const double q = g * p.across;
                if (q >= windowStart && q <= e + b && q >= raised - 0.06 && q <= raised + 1e-9)
                    top = std::max(top, p.z);
            }
            candidate.type = EdgeCandidateType::FaceTop;
            candidate.across = g * raised;
            candidate.z = top;
            out.push_back(candidate);
        } else {
            candidate.type = EdgeCandidateType::FaceTop;
            candidate.across = g * reach;
            candidate.z = groundZ;
            out.push_back(candidate);
        }
    }
}

} // namespace

std::vector<EdgeCandidate> FindFaceCandidates(const HeightCurve& heights, double x0, double b,
                                              const std::vector<ProfilePoint>& points)
{
    std::vector<EdgeCandidate> found;
    FindFacesToward(1, heights, x0, b, points, found);
    FindFacesToward(-1, heights, x0, b, points, found);
    std::stable_sort(found.begin(), found.end(),
                     [](const EdgeCandidate& a, const EdgeCandidate& c) { return a.across < c.across; });
    std::vector<EdgeCandidate> kept;
    for (const EdgeCandidate& c : found) {
        const bool near = std::any_of(kept.begin(), kept.end(), [&](const EdgeCandidate& k) {
            return k.type == c.type && std::abs(k.across - c.across) < 0.1;
        });
        if (!near)
            kept.push_back(c);
    }
    return kept;
}

std::vector<EdgeCandidate> FindWireCandidates(const std::vector<ProfilePoint>& points, double centreZ, double radius,
                                              double slabThickness)
{
    using Cell = std::pair<int, int>;
    constexpr double kCell = 0.05;
    std::map<Cell, std::vector<size_t>> cells;
    for (size_t i = 0; i < points.size(); ++i) {
        const ProfilePoint& p = points[i];
        if (std::hypot(p.across, p.z - centreZ) > radius)
            continue;
        cells[{int(std::floor(p.across / kCell)), int(std::floor(p.z / kCell))}].push_back(i);
    }
    auto occupied = [&](int a, int z) -> const std::vector<size_t>* {
        const auto it = cells.find({a, z});
        return it != cells.end() ? &it->second : nullptr;
    };
    auto around = [&](int a, int z) {
        size_t count = 0;
        for (int da = -1; da <= 1; ++da) {
            for (int dz = -1; dz <= 1; ++dz) {
                if (const auto* cell = occupied(a + da, z + dz))
                    count += cell->size();
            }
        }
        return count;
    };
    std::vector<EdgeCandidate> found;
    for (const auto& [key, own] : cells) {
        const auto [a, z] = key;
        const size_t count = around(a, z);
        bool maximum = count >= 2;
        for (int da = -2; da <= 2 && maximum; ++da) {
            for (int dz = -2; dz <= 2 && maximum; ++dz) {
                if (da == 0 && dz == 0)
                    continue;
                const size_t other = around(a + da, z + dz);
                const bool before = da < 0 || (da == 0 && dz < 0);
                if (other > count || (other == count && before && occupied(a + da, z + dz)))
                    maximum = false;
            }
        }
        if (!maximum)
            continue;
        double sumAcross = 0.0, sumZ = 0.0, minAlong = HUGE_VAL, maxAlong = -HUGE_VAL;
        size_t n = 0;
        for (int da = -1; da <= 1; ++da) {
            for (int dz = -1; dz <= 1; ++dz) {
                const auto* cell = occupied(a + da, z + dz);
                for (size_t k = 0; cell && k < cell->size(); ++k) {
                    const ProfilePoint& p = points[(*cell)[k]];
                    sumAcross += p.across;
                    sumZ += p.z;
                    minAlong = std::min(minAlong, p.along);
                    maxAlong = std::max(maxAlong, p.along);
                    ++n;
                }
            }
        }
        if (n >= 4 && maxAlong - minAlong < slabThickness / 2.0)
            continue;
        const double meanAcross = sumAcross / double(n);
        const double meanZ = sumZ / double(n);
        size_t surrounding = 0;
        for (const ProfilePoint& p : points) {
            const double distance = std::hypot(p.across - meanAcross, p.z - meanZ);
            if (distance > 0.075 && distance <= 0.3)
                ++surrounding;
        }
        if (surrounding > n)
            continue;
        EdgeCandidate candidate;
        candidate.across = meanAcross;
        candidate.z = meanZ;
        candidate.strength = 0.3 * double(n) + 0.5;
        candidate.type = EdgeCandidateType::Wire;
        found.push_back(candidate);
    }
    SortStrongestFirst(found);
    if (found.size() > 12)
        found.resize(12);
    return found;
}

bool RefineStepCandidate(EdgeCandidate& candidate, const std::vector<ProfilePoint>& points, double halfWindow)
{
    if (candidate.direction == 0)
        return false;
    const double margin = std::abs(candidate.upperZ - candidate.lowerZ) / 2.0;
    const double middle = (candidate.lowerZ + candidate.upperZ) / 2.0;
    std::vector<std::pair<double, bool>> near; // across, upper
    for (const ProfilePoint& p : points) {
        if (std::abs(p.across - candidate.across) <= halfWindow && p.z >= candidate.lowerZ - margin
            && p.z <= candidate.upperZ + margin)
            near.emplace_back(p.across, p.z > middle);
    }
    const int n = int(near.size());
    if (n < 8)
        return false;
    std::sort(near.begin(), near.end());
    // Misplaced points of split k: upper points left of it plus lower points
    // right of it when the surface rises, the reverse when it falls.
    int upperTotal = 0;
    for (const auto& p : near)
        upperTotal += p.second ? 1 : 0;
    const int lowerTotal = n - upperTotal;
    int upperLeft = 0, lowerLeft = 0;
    int best = -1, bestMisplaced = n + 1;
    for (int k = 0; k <= n; ++k) {
        if (k > 0)
            (near[size_t(k - 1)].second ? upperLeft : lowerLeft) += 1;
        const int misplaced = candidate.direction > 0 ? upperLeft + (lowerTotal - lowerLeft)
                                                      : lowerLeft + (upperTotal - upperLeft);
        if (misplaced < bestMisplaced) {
            bestMisplaced = misplaced;
            best = k;
        }
    }
    if (best <= 0 || best >= n)
        return false;
    candidate.across = (near[size_t(best - 1)].first + near[size_t(best)].first) / 2.0;
    return true;
}

bool RefineRailHeadCandidate(EdgeCandidate& candidate, const std::vector<ProfilePoint>& points)
{
    const double middle = (candidate.lowerZ + candidate.upperZ) / 2.0;
    std::vector<double> across;
    for (const ProfilePoint& p : points) {
        if (std::abs(p.across - candidate.across) <= 0.1 && p.z >= middle)
            across.push_back(p.across);
    }
    if (across.size() < 5)
        return false;
    std::sort(across.begin(), across.end());
    const size_t k = across.size() / 10;
    const double lo = across[k];
    const double hi = across[across.size() - 1 - k];
    if (hi - lo > 0.15)
        return false;
    candidate.across = (lo + hi) / 2.0;
    return true;
}

} // namespace korvane
