/*
 * Turns a guide polyline and an optional edge-trace snapshot into the flat double arrays the
 * viewport overlay draws. The end markers come from the guide alone. The polylines, bridged gaps
 * and profile circles come from the snapshot, and the raw edge points and current cross-section
 * come from it only while the job is unfinished. Each array holds fixed-size records: 3 values per
 * point, 6 per bridge or circle.
 */
#include "mainwindow/analysis/EdgeOverlayBuild.h"

#include <cmath>

namespace korvane {

namespace {

// XY distance below which two vertices count as one place; it keeps every division by a segment
// length away from zero.
constexpr double kCoincident = 1e-9;

// Six values: the position `at`, the left-hand unit normal (-dy, dx)/length of from→to, and the
// radius; e.g. from (0,0) to (3,4) gives length 5 and normal (-0.8, 0.6). Callers must pass points
// at least kCoincident apart.
void AppendMarker(const EdgePoint& at, const EdgePoint& from, const EdgePoint& to, double radius,
                  std::vector<double>& markers)
{
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    const double length = std::hypot(dx, dy);
    markers.insert(markers.end(), {at.x, at.y, at.z, -dy / length, dx / length, radius});
}

} // namespace

void AppendGuideEndMarkers(const std::vector<EdgePoint>& guide, double radius, std::vector<double>& markers)
{
    if (guide.size() < 2)
        return;
    const EdgePoint& first = guide.front();
    // Vertices repeating the start in XY are skipped, so a doubled first vertex still yields a
    // direction; the first one apart decides.
    for (size_t i = 1; i < guide.size(); ++i) {
        if (std::hypot(guide[i].x - first.x, guide[i].y - first.y) >= kCoincident) {
            AppendMarker(first, first, guide[i], radius, markers);
            break;
        }
    }
    const EdgePoint& last = guide.back();
    // `i-- > 0` starts at size-2 and stops after 0 without unsigned wrap; the direction still runs
    // toward the last vertex, so both normals face the same side of the guide.
    for (size_t i = guide.size() - 1; i-- > 0;) {
        if (std::hypot(last.x - guide[i].x, last.y - guide[i].y) >= kCoincident) {
            AppendMarker(last, guide[i], last, radius, markers);
            break;
        }
    }
}

EdgeDetectionOverlay BuildEdgeDetectionOverlay(const std::vector<EdgePoint>& guide, double radius,
                                               const EdgeProgress* progress)
{
    EdgeDetectionOverlay overlay;
    // End markers share the six-value layout of the cross-section circle, so they land in the same
    // array.
    AppendGuideEndMarkers(guide, radius, overlay.crossSectionCircles);
    if (!progress)
        return overlay;
    const EdgeTraceResult& result = progress->result;
    for (const auto& line : result.polylines) {
        std::vector<double> coords;
        coords.reserve(line.size() * 3);
        for (const EdgePoint& p : line)
            coords.insert(coords.end(), {p.x, p.y, p.z});
        overlay.edgePolylines.push_back(std::move(coords));
    }
    for (const EdgeBridge& bridge : result.bridges)
        overlay.bridgedGaps.insert(overlay.bridgedGaps.end(),
                                   {bridge.from.x, bridge.from.y, bridge.from.z, bridge.to.x, bridge.to.y, bridge.to.z});
    // A finished job shows only polylines, bridges and profile circles; the working points and
    // current section disappear.
    if (!progress->finished) {
        for (const EdgePoint& p : result.points)
            overlay.edgePoints.insert(overlay.edgePoints.end(), {p.x, p.y, p.z});
        if (progress->hasSection) {
            const EdgePoint& a = progress->sectionStart;
            const EdgePoint& b = progress->sectionEnd;
            const double dx = b.x - a.x;
            const double dy = b.y - a.y;
            const double length = std::hypot(dx, dy);
            // Centre at the section's midpoint, the unit XY direction of the section (not its
            // normal), radius half its length; e.g. a=(0,0,0), b=(6,8,2) gives centre (3,4,1),
            // direction (0.6,0.8), radius 5.
            if (length > kCoincident)
                overlay.crossSectionCircles.insert(overlay.crossSectionCircles.end(),
                                                   {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2, dx / length,
                                                    dy / length, length / 2});
        }
    }
    const std::vector<double>& circles = progress->profileCircles;
    // Five values per profile come in; the job radius is appended to make six, and a trailing
    // group shorter than five is dropped.
    for (size_t i = 0; i + 5 <= circles.size(); i += 5) {
        overlay.profileCircles.insert(overlay.profileCircles.end(), circles.begin() + long(i),
                                      circles.begin() + long(i) + 5);
        overlay.profileCircles.push_back(progress->radius);
    }
    return overlay;
}

} // namespace korvane
