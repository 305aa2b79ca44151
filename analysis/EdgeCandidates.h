#pragma once

#include "analysis/EdgeTypes.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace korvane {

enum class EdgeCandidateType : std::int32_t {
    Step = 0,
    SlopeBreak = 1,
    RailHead = 2,
    Wire = 3,
    FaceBase = 4,
    FaceTop = 5,
};

// Lateral distance within which two candidates of that type count as one
// place when tracks are separated.
double CandidateTolerance(EdgeCandidateType type);

// A place in one cross-section where the traced kind of edge may lie.
// Positions are across offsets along the profile normal (positive to the
// left of the guide direction).
struct EdgeCandidate {
    double across = 0.0;
    double z = 0.0;
    double strength = 0.0;
    double lowerZ = 0.0;
    double upperZ = 0.0;
    std::int32_t direction = 0;
    EdgeCandidateType type = EdgeCandidateType::Step;
};

// One point of a profile's slab.
struct ProfilePoint {
    double across = 0.0;
    double along = 0.0;
    double z = 0.0;
};

// z = slope * across + intercept over a run of height-curve bins.
struct EdgeLineFit {
    bool ok = false;
    double slope = 0.0;
    double intercept = 0.0;
    double rms = 0.0;

    double At(double across) const { return slope * across + intercept; }
};

// The height curve: one height per bin across the guide, NaN where empty;
// bin j spans x0 + j*b .. x0 + (j+1)*b.
using HeightCurve = std::vector<double>;

inline bool HasHeight(const HeightCurve& heights, int bin)
{
    return bin >= 0 && bin < int(heights.size()) && !std::isnan(heights[size_t(bin)]);
}

// Strongest first, equal strengths in their present order.
void SortStrongestFirst(std::vector<EdgeCandidate>& candidates);

EdgeLineFit FitLine(const HeightCurve& heights, double x0, double b, int from, int to, double minFill);
// Strongest first (stable among equal strengths); a candidate closer than
// minDistance across to one already kept is dropped.
std::vector<EdgeCandidate> SuppressNearCandidates(std::vector<EdgeCandidate> candidates, double minDistance);

// corner 0: the upper corner of a step (sidewalk edge), 1: the lower one (road edge).
std::vector<EdgeCandidate> FindStepCandidates(int corner, const HeightCurve& heights, double x0, double b);
std::vector<EdgeCandidate> FindSlopeBreakCandidates(const HeightCurve& heights, double x0, double b);
std::vector<EdgeCandidate> FindRailHeadCandidates(const HeightCurve& heights, double x0, double b);
std::vector<EdgeCandidate> FindFaceCandidates(const HeightCurve& heights, double x0, double b,
                                              const std::vector<ProfilePoint>& points);
// points with z already corrected to the station by the guide's slope.
std::vector<EdgeCandidate> FindWireCandidates(const std::vector<ProfilePoint>& points, double centreZ, double radius,
                                              double slabThickness);

bool RefineStepCandidate(EdgeCandidate& candidate, const std::vector<ProfilePoint>& points, double halfWindow);
bool RefineRailHeadCandidate(EdgeCandidate& candidate, const std::vector<ProfilePoint>& points);

// The per-kind choice of height-curve detectors, suppressed and capped.
std::vector<EdgeCandidate> FindCandidates(std::int32_t kind, const HeightCurve& heights, double x0, double b);
// The whole candidate stage of a non-wire profile: detectors, refinement,
// and for several edges the faces next to data gaps.
std::vector<EdgeCandidate> FindProfileCandidates(std::int32_t kind, const HeightCurve& heights, double x0, double b,
                                                 const std::vector<ProfilePoint>& points);

} // namespace korvane
