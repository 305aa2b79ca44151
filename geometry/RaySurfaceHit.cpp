#include "geometry/RaySurfaceHit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace korvane {

namespace {

// Rays closer than this to a plane (|cos| of the angle to its normal) meet
// it too far off to mean anything.
constexpr double kMinFacing = 0.05;
constexpr int kTrimRounds = 3;
constexpr int kTrials = 100;

// An orthonormal frame whose third axis runs along the ray: the surface, as
// the camera sees it, is then a height field w(u, v) whatever its slope.
struct RayFrame {
    Vec3d u, v, w;
};

RayFrame FrameAlong(const Vec3d& direction)
{
    RayFrame frame;
    frame.w = Normalized(direction);
    const Vec3d other = std::abs(frame.w.x) < 0.9 ? Vec3d{1.0, 0.0, 0.0} : Vec3d{0.0, 1.0, 0.0};
    frame.u = Normalized(Cross(other, frame.w));
    frame.v = Cross(frame.w, frame.u);
    return frame;
}

// The plane w = a u + b v + c, least squares over the kept points.
struct DepthPlane {
    double a = 0.0, b = 0.0, c = 0.0;
    double At(const std::array<double, 3>& p) const { return a * p[0] + b * p[1] + c; }
};

bool FitDepthPlane(const std::vector<std::array<double, 3>>& points, const std::vector<char>& keep, DepthPlane& plane)
{
    double n = 0.0, mu = 0.0, mv = 0.0, mw = 0.0;
    for (size_t i = 0; i < points.size(); ++i) {
        if (!keep[i])
            continue;
        n += 1.0;
        mu += points[i][0];
        mv += points[i][1];
        mw += points[i][2];
    }
    if (n < 3.0)
        return false;
    mu /= n;
    mv /= n;
    mw /= n;
    double suu = 0.0, suv = 0.0, svv = 0.0, suw = 0.0, svw = 0.0;
    for (size_t i = 0; i < points.size(); ++i) {
        if (!keep[i])
            continue;
        const double du = points[i][0] - mu, dv = points[i][1] - mv, dw = points[i][2] - mw;
        suu += du * du;
        suv += du * dv;
        svv += dv * dv;
        suw += du * dw;
        svw += dv * dw;
    }
    const double det = suu * svv - suv * suv;
    // Points on a line (or one spot) across the ray leave the tilt open.
    if (!(det > 1e-12 * (suu + svv) * (suu + svv)) || !(suu + svv > 0.0))
        return false;
    plane.a = (suw * svv - svw * suv) / det;
    plane.b = (svw * suu - suw * suv) / det;
    plane.c = mw - plane.a * mu - plane.b * mv;
    return std::isfinite(plane.a) && std::isfinite(plane.b) && std::isfinite(plane.c);
}

double Median(std::vector<double>& values)
{
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The plane through three of the points whose median squared residual over
// (up to 256 of) all points is least: it follows the majority surface even
// when nearly half the points belong to something else, where a least
// squares fit would tilt towards them.
bool LeastMedianPlane(const std::vector<std::array<double, 3>>& points, DepthPlane& best)
{
    const size_t n = points.size();
    const size_t stride = std::max<size_t>(1, n / 256);
    std::uint32_t state = 2463534242u; // the same triples for the same points
    const auto next = [&state, n] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return size_t(state % n);
    };
    double extent = 0.0;
    for (const auto& p : points)
        extent = std::max({extent, std::abs(p[0]), std::abs(p[1])});
    double bestMedian = std::numeric_limits<double>::max();
    std::vector<double> squared;
    for (int trial = 0; trial < kTrials; ++trial) {
        const auto& p = points[next()];
        const auto& q = points[next()];
        const auto& r = points[next()];
        const double u1 = q[0] - p[0], v1 = q[1] - p[1], w1 = q[2] - p[2];
        const double u2 = r[0] - p[0], v2 = r[1] - p[1], w2 = r[2] - p[2];
        const double det = u1 * v2 - v1 * u2;
        if (!(std::abs(det) > 1e-6 * extent * extent))
            continue;
        DepthPlane plane;
        plane.a = (w1 * v2 - v1 * w2) / det;
        plane.b = (u1 * w2 - w1 * u2) / det;
        plane.c = p[2] - plane.a * p[0] - plane.b * p[1];
        squared.clear();
        for (size_t i = 0; i < n; i += stride) {
            const double residual = points[i][2] - plane.At(points[i]);
            squared.push_back(residual * residual);
        }
        const double median = Median(squared);
        if (median < bestMedian) {
            bestMedian = median;
            best = plane;
        }
    }
    return bestMedian < std::numeric_limits<double>::max();
}

// Fits the plane of the majority of the points, then least squares over
// those within a few times their robust spread of it, and intersects the
// ray with that plane.
bool FitAndIntersect(const RaySurfaceQuery& query, const Vec3d& centre, const std::vector<Vec3d>& points,
                     Vec3d& hit)
{
    const RayFrame frame = FrameAlong(query.direction);
    std::vector<std::array<double, 3>> local(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const Vec3d q = points[i] - centre;
        local[i] = {Dot(q, frame.u), Dot(q, frame.v), Dot(q, frame.w)};
    }
    DepthPlane plane;
    if (!LeastMedianPlane(local, plane))
        return false;
    const size_t fewest = std::max<size_t>(3, size_t(std::max(query.minPoints, 3)) / 2);
    std::vector<double> residuals(local.size());
    std::vector<char> keep(local.size());
    for (int round = 0; round < kTrimRounds; ++round) {
        for (size_t i = 0; i < local.size(); ++i)
            residuals[i] = std::abs(local[i][2] - plane.At(local[i]));
        std::vector<double> sorted = residuals;
        const double tolerance = std::max(2.5 * 1.4826 * Median(sorted), 1e-6 * (1.0 + query.radius));
        size_t kept = 0;
        for (size_t i = 0; i < local.size(); ++i) {
            keep[i] = residuals[i] <= tolerance;
            kept += size_t(keep[i]);
        }
        DepthPlane refit;
        if (kept < fewest || !FitDepthPlane(local, keep, refit))
            break;
        plane = refit;
    }
    // Back to the world: the plane passes through centre + c w with normal
    // w - a u - b v.
    const Vec3d normal = frame.w - frame.u * plane.a - frame.v * plane.b;
    const Vec3d onPlane = centre + frame.w * plane.c;
    const Vec3d d = Normalized(query.direction);
    const Vec3d n = Normalized(normal);
    const double facing = Dot(n, d);
    if (!(std::abs(facing) >= kMinFacing))
        return false;
    hit = query.origin + d * (Dot(n, onPlane - query.origin) / facing);
    return std::isfinite(hit.x) && std::isfinite(hit.y) && std::isfinite(hit.z);
}

} // namespace

bool RaySurfaceHit(const RaySurfaceQuery& query, const PointGatherer& gather, Vec3d& hit)
{
    if (!gather || !(Length(query.direction) > 1e-12) || !(query.radius > 0.0))
        return false;
    const size_t needed = size_t(std::max(query.minPoints, 3));
    Vec3d centre = query.guess;
    double radius = query.radius;
    std::vector<Vec3d> points;
    Vec3d found;
    // The second round gathers around the first hit, which sits on the
    // surface, so that the neighbourhood is centred on where the ray meets it.
    for (int round = 0; round < 2; ++round) {
        points.clear();
        gather(centre, radius, points);
        while (points.size() < needed && radius * 2.0 <= query.maxRadius) {
            radius *= 2.0;
            points.clear();
            gather(centre, radius, points);
        }
        if (points.size() < needed || !FitAndIntersect(query, centre, points, found))
            return false;
        if (Length(found - centre) > radius)
            return false;
        centre = found;
    }
    hit = found;
    return true;
}

} // namespace korvane
