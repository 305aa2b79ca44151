#pragma once

#include "analysis/EdgeCandidates.h"
#include "analysis/EdgeTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

// One cross-section across the guide.
struct EdgeProfile {
    double station = 0.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double tx = 1.0;
    double ty = 0.0;
    double nx = 0.0;
    double ny = 1.0;
    double radius = 1e9;
    double slope = 0.0;
    double density = 0.0;
    double slabThickness = 0.0;
    double binWidth = 0.0;
    bool sparse = false;
    std::uint64_t candidateCount = 0;
};

// A corridor point with the station of its projection on the guide.
struct StationPoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double station = 0.0;
};

// prevCandidate >= 0: a candidate cell of prevProfile; -1 its none cell;
// -3 its ended cell. prevProfile -1 ends the chain.
struct EdgeDpCell {
    double cost = 0.0;
    std::int32_t prevProfile = -1;
    std::int32_t prevCandidate = -1;
};

// One edge point of a track; linked is false for the first point of each
// track segment.
struct EdgeTrackItem {
    std::int32_t profile = 0;
    std::int32_t candidate = 0;
    bool linked = false;
};

// Traces one kind of edge along a guide, one cross-section profile at a
// time. Used by one thread only.
class EdgeTracer
{
public:
    explicit EdgeTracer(const EdgeDetectionParams& params);

    // Plans the profiles; false with the error text for a too short guide.
    bool Init(const std::vector<EdgePoint>& guide, double density, std::string& error);
    // Sorts the points of one corridor piece on guide segment `segment` into
    // the station slices.
    void AddCorridorPoints(const std::vector<EdgePoint>& points, int segment);
    // Processes the next profile; false when every profile is done.
    bool Step();
    void ProcessProfile(size_t index);

    EdgeTraceResult FinalResult() const;
    EdgeTraceResult PartialResult() const;

    double SearchWidth() const { return m_SearchWidth; }
    double Spacing() const { return m_Spacing; }
    const std::vector<EdgePoint>& Guide() const { return m_Guide; }
    const std::vector<double>& GuideStations() const { return m_GuideStations; }
    double GuideLength() const { return m_GuideStations.empty() ? 0.0 : m_GuideStations.back(); }
    const std::vector<EdgeProfile>& Profiles() const { return m_Profiles; }
    const std::vector<std::vector<EdgeCandidate>>& Candidates() const { return m_Candidates; }
    std::uint64_t ProfilesDone() const { return m_ProfilesDone; }
    const std::vector<std::vector<EdgeDpCell>>& DpCells() const { return m_DpCells; }
    const std::vector<EdgeDpCell>& NoneCells() const { return m_NoneCells; }

private:
    struct GuidePoint {
        double x, y, z;
    };
    GuidePoint PointAtStation(double station) const;
    void ComputeStationTangents(const std::vector<double>& stations, std::vector<double>& tx,
                                std::vector<double>& ty) const;
    std::vector<ProfilePoint> CollectSlab(const EdgeProfile& profile) const;
    void ChooseBinWidth(EdgeProfile& profile) const;
    HeightCurve BuildHeightCurve(const EdgeProfile& profile, const std::vector<ProfilePoint>& slab) const;

    // Linking and results (the tracks file).
    void LinkProfile(int a, std::vector<std::vector<EdgeDpCell>>& cells, std::vector<EdgeDpCell>& none,
                     std::vector<EdgeDpCell>* ended, const std::vector<std::vector<char>>* used) const;
    std::vector<EdgeTrackItem> BacktrackTrack(int row, const std::vector<std::vector<EdgeDpCell>>& cells,
                                              const std::vector<EdgeDpCell>& none,
                                              const std::vector<EdgeDpCell>* ended) const;
    EdgeTraceResult BuildResult(int row, bool simplify) const;
    void AppendTrack(const std::vector<EdgeTrackItem>& track, bool simplify, EdgeTraceResult& result) const;
    double LookBackLimit() const;

    EdgeDetectionParams m_Params;
    double m_SearchWidth = 0.0;
    double m_Spacing = 0.0;
    std::vector<EdgePoint> m_Guide;
    std::vector<double> m_GuideStations;
    std::vector<EdgeProfile> m_Profiles;
    std::vector<std::vector<EdgeCandidate>> m_Candidates;
    std::vector<std::vector<StationPoint>> m_Buckets;
    std::uint64_t m_ProfilesDone = 0;
    std::vector<std::vector<EdgeDpCell>> m_DpCells;
    std::vector<EdgeDpCell> m_NoneCells;
};

// The local quadratic fit of a wire track: values of the items of the
// item's segment group within window of station x, fitted at x.
double WindowedFitValue(const std::vector<double>& values, const std::vector<double>& stations,
                        const std::vector<int>& groups, size_t item, double x, double window);
// Douglas-Peucker in three dimensions; tolerance <= 0 keeps every point.
std::vector<EdgePoint> SimplifyPolyline(const std::vector<EdgePoint>& points, double tolerance);

} // namespace korvane
