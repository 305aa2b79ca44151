#include "analysis/EdgeTracer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvane {

namespace {

constexpr double kBendAngle = 0.17453292519943295; // 10 degrees
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Slices of half a metre of station, the first starting 3 m before the guide.
int SliceIndex(double station)
{
    return int(std::floor(2.0 * station)) + 6;
}

double AngleBetween(double ax, double ay, double bx, double by)
{
    return std::acos(std::clamp(ax * bx + ay * by, -1.0, 1.0));
}

} // namespace

EdgeTracer::EdgeTracer(const EdgeDetectionParams& params)
    : m_Params(params)
    , m_SearchWidth(params.EffectiveSearchWidth())
{
}

EdgeTracer::GuidePoint EdgeTracer::PointAtStation(double station) const
{
    const double length = GuideLength();
    station = std::clamp(station, 0.0, length);
    const size_t count = m_Guide.size();
    size_t index = size_t(std::upper_bound(m_GuideStations.begin(), m_GuideStations.end(), station)
                          - m_GuideStations.begin());
    index = std::clamp<size_t>(index, 1, count - 1);
    const EdgePoint& a = m_Guide[index - 1];
    const EdgePoint& b = m_Guide[index];
    const double segment = m_GuideStations[index] - m_GuideStations[index - 1];
    const double t = segment > 0.0 ? (station - m_GuideStations[index - 1]) / segment : 0.0;
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

void EdgeTracer::ComputeStationTangents(const std::vector<double>& stations, std::vector<double>& tx,
                                        std::vector<double>& ty) const
{
    const double h = std::max(m_Spacing / 2.0, 0.05);
    tx.assign(stations.size(), 1.0);
    ty.assign(stations.size(), 0.0);
    for (size_t i = 0; i < stations.size(); ++i) {
        const GuidePoint a = PointAtStation(stations[i] - h);
        const GuidePoint b = PointAtStation(stations[i] + h);
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        if (length > 1e-12) {
            tx[i] = (b.x - a.x) / length;
            ty[i] = (b.y - a.y) / length;
        }
    }
}

bool EdgeTracer::Init(const std::vector<EdgePoint>& guide, double density, std::string& error)
{
    m_Guide = RemoveRepeatedVertices(guide);
    m_GuideStations.assign(m_Guide.size(), 0.0);
    for (size_t i = 1; i < m_Guide.size(); ++i)
        m_GuideStations[i] =
            m_GuideStations[i - 1] + std::hypot(m_Guide[i].x - m_Guide[i - 1].x, m_Guide[i].y - m_Guide[i - 1].y);
    const double length = GuideLength();
    if (m_Guide.size() < 2 || length < 0.5) {
        error = "The guide polyline is too short (at least 0.5 m is needed).";
        return false;
    }
    if (m_Params.spacing > 0.0)
        m_Spacing = m_Params.spacing;
    else if (m_Params.kind == Wires)
        m_Spacing = 0.5;
    else
        m_Spacing = std::clamp(4.0 / std::sqrt(std::max(density, 0.001)), 0.25, 2.0);

    std::vector<double> stations;
    if (length > 0.3 * m_Spacing) {
        for (int k = 0; k * m_Spacing < length - 0.3 * m_Spacing; ++k)
            stations.push_back(k * m_Spacing);
    }
    stations.push_back(length);

    std::vector<double> tx, ty;
    ComputeStationTangents(stations, tx, ty);
    for (int pass = 0; pass < 6; ++pass) {
        std::vector<double> refined{stations.front()};
        for (size_t i = 1; i < stations.size(); ++i) {
            if (AngleBetween(tx[i - 1], ty[i - 1], tx[i], ty[i]) > kBendAngle && stations[i] - stations[i - 1] > 0.1)
                refined.push_back((stations[i - 1] + stations[i]) / 2.0);
            refined.push_back(stations[i]);
        }
        const bool inserted = refined.size() != stations.size();
        stations = std::move(refined);
        ComputeStationTangents(stations, tx, ty);
        if (!inserted)
            break;
    }

    m_Profiles.assign(stations.size(), EdgeProfile{});
    for (size_t i = 0; i < stations.size(); ++i) {
        EdgeProfile& profile = m_Profiles[i];
        const GuidePoint p = PointAtStation(stations[i]);
        profile.station = stations[i];
        profile.x = p.x;
        profile.y = p.y;
        profile.z = p.z;
        profile.tx = tx[i];
        profile.ty = ty[i];
        profile.nx = -ty[i];
        profile.ny = tx[i];
        if (i > 0 && i + 1 < stations.size()) {
            const double angle = AngleBetween(tx[i - 1], ty[i - 1], tx[i + 1], ty[i + 1]);
            if (angle > 1e-4)
                profile.radius = (stations[i + 1] - stations[i - 1]) / angle;
        }
        const double a = std::max(stations[i] - 0.5, 0.0);
        const double b = std::min(stations[i] + 0.5, length);
        if (b - a > 1e-6)
            profile.slope = (PointAtStation(b).z - PointAtStation(a).z) / (b - a);
    }
    m_Candidates.assign(m_Profiles.size(), {});
    m_DpCells.assign(m_Profiles.size(), {});
    m_NoneCells.assign(m_Profiles.size(), EdgeDpCell{kInfinity, -1, -1});
    m_Buckets.assign(size_t(std::ceil(2.0 * length)) + 13, {});
    m_ProfilesDone = 0;
    return true;
}

void EdgeTracer::AddCorridorPoints(const std::vector<EdgePoint>& points, int segment)
{
    const int lastSegment = int(m_Guide.size()) - 2;
    if (segment < 0 || segment > lastSegment)
        return;
    const int first = std::max(segment - 1, 0);
    const int last = std::min(segment + 1, lastSegment);
    const double reach = (m_SearchWidth + 0.5) * (m_SearchWidth + 0.5);
    for (const EdgePoint& p : points) {
        int nearest = -1;
        double nearestDistance = kInfinity, nearestT = 0.0;
        for (int s = first; s <= last; ++s) {
            const EdgePoint& a = m_Guide[size_t(s)];
            const EdgePoint& b = m_Guide[size_t(s) + 1];
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double squared = dx * dx + dy * dy;
            const double rawT = squared > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / squared : 0.0;
            const double t = std::clamp(rawT, 0.0, 1.0);
            const double ex = a.x + dx * t - p.x, ey = a.y + dy * t - p.y;
            const double distance = ex * ex + ey * ey;
            if (distance < nearestDistance) {
                nearestDistance = distance;
                nearest = s;
                // Before the guide's start and beyond its end the station runs on.
                nearestT = (s == 0 && rawT < 0.0) || (s == lastSegment && rawT > 1.0) ? rawT : t;
            }
        }
        if (nearest != segment || nearestDistance > reach)
            continue;
        const double segmentLength = m_GuideStations[size_t(segment) + 1] - m_GuideStations[size_t(segment)];
        const double station = m_GuideStations[size_t(segment)] + segmentLength * nearestT;
        const int slice = SliceIndex(station);
        if (slice >= 0 && slice < int(m_Buckets.size()))
            m_Buckets[size_t(slice)].push_back({p.x, p.y, p.z, station});
    }
}

bool EdgeTracer::Step()
{
    if (m_ProfilesDone >= m_Profiles.size())
        return false;
    ++m_ProfilesDone;
    ProcessProfile(size_t(m_ProfilesDone - 1));
    return true;
}

std::vector<ProfilePoint> EdgeTracer::CollectSlab(const EdgeProfile& profile) const
{
    std::vector<ProfilePoint> slab;
    const int first = std::max(SliceIndex(profile.station - 2.0), 0);
    const int last = std::min(SliceIndex(profile.station + 2.0), int(m_Buckets.size()) - 1);
    for (int s = first; s <= last; ++s) {
        for (const StationPoint& p : m_Buckets[size_t(s)]) {
            const double dx = p.x - profile.x, dy = p.y - profile.y;
            const double across = dx * profile.nx + dy * profile.ny;
            const double along = dx * profile.tx + dy * profile.ty;
            if (std::abs(across) <= m_SearchWidth && std::abs(along) <= 2.0)
                slab.push_back({across, along, p.z});
        }
    }
    return slab;
}

void EdgeTracer::ChooseBinWidth(EdgeProfile& profile) const
{
    const bool shoulder = m_Params.kind == RoadShoulder;
    const double hMin = shoulder ? 0.05 : 0.02;
    const double hMax = shoulder ? 0.2 : 0.1;
    const double rho = profile.density;
    auto thickness = [&](double h) { return std::min(std::sqrt(4.0 * profile.radius * h), 2.0); };
    auto holdsFive = [&](double h) { return h >= 5.0 / (std::max(thickness(h), 0.15) * rho); };
    profile.sparse = false;
    double h;
    if (rho <= 0.0) {
        profile.sparse = true;
        profile.binWidth = hMin;
        profile.slabThickness = 0.0;
        return;
    }
    if (holdsFive(hMin)) {
        h = hMin;
    } else if (!holdsFive(hMax)) {
        profile.sparse = true;
        h = 2.0 * hMax;
    } else {
        double lo = hMin, hi = hMax;
        for (int i = 0; i < 40; ++i) {
            const double mid = (lo + hi) / 2.0;
            (holdsFive(mid) ? hi : lo) = mid;
        }
        h = hi;
    }
    profile.binWidth = h;
    profile.slabThickness = std::clamp(5.0 / (rho * h), 0.15, std::max(thickness(h), 0.15));
}

HeightCurve EdgeTracer::BuildHeightCurve(const EdgeProfile& profile, const std::vector<ProfilePoint>& slab) const
{
    const double h = profile.binWidth;
    const int n = std::max(1, int(std::ceil(2.0 * m_SearchWidth / h)));
    std::vector<std::vector<double>> bins(static_cast<size_t>(n));
    for (const ProfilePoint& p : slab) {
        const int bin = int(std::floor((m_SearchWidth + p.across) / h));
        if (bin >= 0 && bin < n)
            bins[size_t(bin)].push_back(p.z);
    }
    const double q = m_Params.kind == RailHead ? 0.9 : 0.2;
    HeightCurve heights(size_t(n), std::numeric_limits<double>::quiet_NaN());
    for (int j = 0; j < n; ++j) {
        std::vector<double>& z = bins[size_t(j)];
        if (z.empty())
            continue;
        const size_t rank = size_t(std::floor(double(z.size() - 1) * q + 0.5));
        std::nth_element(z.begin(), z.begin() + std::ptrdiff_t(rank), z.end());
        heights[size_t(j)] = z[rank];
    }
    // Holes of up to three bins are bridged linearly.
    int previous = -1;
    for (int j = 0; j < n; ++j) {
        if (std::isnan(heights[size_t(j)]))
            continue;
        const int hole = j - previous - 1;
        if (previous >= 0 && hole >= 1 && hole <= 3) {
            for (int k = previous + 1; k < j; ++k)
                heights[size_t(k)] = heights[size_t(previous)]
                                     + (heights[size_t(j)] - heights[size_t(previous)]) * (k - previous) / (j - previous);
        }
        previous = j;
    }
    return heights;
}

void EdgeTracer::ProcessProfile(size_t index)
{
    EdgeProfile& profile = m_Profiles[index];
    std::vector<ProfilePoint> slab = CollectSlab(profile);
    std::vector<EdgeCandidate> found;
    if (m_Params.kind == Wires) {
        std::vector<ProfilePoint> points;
        for (const ProfilePoint& p : slab) {
            if (std::abs(p.along) <= 0.5)
                points.push_back({p.across, p.along, p.z - p.along * profile.slope});
        }
        profile.slabThickness = 1.0;
        profile.binWidth = 0.05;
        profile.density = double(points.size()) / (2.0 * m_SearchWidth);
        profile.sparse = false;
        found = FindWireCandidates(points, profile.z, m_SearchWidth, 1.0);
    } else {
        const long nearGuide = std::count_if(slab.begin(), slab.end(),
                                             [&](const ProfilePoint& p) { return std::abs(p.z - profile.z) <= 1.0; });
        double reference = profile.z;
        if (nearGuide < 20 && !slab.empty()) {
            std::vector<double> z;
            for (const ProfilePoint& p : slab)
                z.push_back(p.z);
            std::nth_element(z.begin(), z.begin() + std::ptrdiff_t(z.size() / 10), z.end());
            reference = z[z.size() / 10] + 0.5;
        }
        std::erase_if(slab, [&](const ProfilePoint& p) { return std::abs(p.z - reference) > 1.0; });
        const long inMetre =
            std::count_if(slab.begin(), slab.end(), [](const ProfilePoint& p) { return std::abs(p.along) <= 0.5; });
        profile.density = double(inMetre) / (2.0 * m_SearchWidth);
        ChooseBinWidth(profile);
        if (!profile.sparse) {
            std::erase_if(slab, [&](const ProfilePoint& p) { return std::abs(p.along) > profile.slabThickness / 2.0; });
            const HeightCurve heights = BuildHeightCurve(profile, slab);
            found = FindProfileCandidates(m_Params.kind, heights, -m_SearchWidth, profile.binWidth, slab);
        }
    }
    profile.candidateCount = found.size();
    m_Candidates[index] = std::move(found);
    LinkProfile(int(index), m_DpCells, m_NoneCells, nullptr, nullptr);
}

} // namespace korvane
