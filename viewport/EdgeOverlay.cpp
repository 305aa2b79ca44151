#include "viewport/EdgeOverlay.h"

#include <cmath>
#include <numbers>

namespace korvane {

namespace {

void Push(std::vector<float>& positions, std::vector<float>& colors, const Vec3d& p, const Vec3d& origin, float r,
          float g, float b)
{
    positions.insert(positions.end(), {float(p.x - origin.x), float(p.y - origin.y), float(p.z - origin.z)});
    colors.insert(colors.end(), {r, g, b});
}

// Each whole record is a circle in the vertical plane through its centre
// along its horizontal direction.
void AppendCircles(const std::vector<double>& list, int segments, float grey, EdgeOverlayArrays& out)
{
    for (size_t i = 0; i + 6 <= list.size(); i += 6) {
        const double cx = list[i];
        const double cy = list[i + 1];
        const double cz = list[i + 2];
        const double dx = list[i + 3];
        const double dy = list[i + 4];
        const double r = list[i + 5];
        for (int k = 0; k < segments; ++k) {
            for (const int s : {k, k + 1}) {
                const double a = s * 2.0 * std::numbers::pi / segments;
                Push(out.linePositions, out.lineColors,
                     {dx * std::cos(a) * r + cx, dy * std::cos(a) * r + cy, std::sin(a) * r + cz}, out.origin, grey,
                     grey, grey);
            }
        }
    }
}

} // namespace

bool BuildEdgeOverlay(const EdgeDetectionOverlay& input, bool profileCirclesVisible, EdgeOverlayArrays& out)
{
    out = {};
    bool found = false;
    for (const auto& line : input.edgePolylines) {
        if (line.size() >= 3) {
            out.origin = {line[0], line[1], line[2]};
            found = true;
            break;
        }
    }
    const auto firstOf = [&](const std::vector<double>& list, size_t whole) {
        if (found || list.size() < whole)
            return;
        out.origin = {list[0], list[1], list[2]};
        found = true;
    };
    firstOf(input.edgePoints, 3);
    firstOf(input.crossSectionCircles, 6);
    if (profileCirclesVisible)
        firstOf(input.profileCircles, 6);
    firstOf(input.bridgedGaps, 6);
    if (!found)
        return false;

    for (const auto& line : input.edgePolylines) {
        for (size_t i = 0; i + 5 < line.size(); i += 3) {
            Push(out.linePositions, out.lineColors, {line[i], line[i + 1], line[i + 2]}, out.origin, 0.0f, 0.9f,
                 1.0f);
            Push(out.linePositions, out.lineColors, {line[i + 3], line[i + 4], line[i + 5]}, out.origin, 0.0f, 0.9f,
                 1.0f);
        }
    }
    if (profileCirclesVisible)
        AppendCircles(input.profileCircles, 32, 0.55f, out);
    AppendCircles(input.crossSectionCircles, 48, 1.0f, out);
    out.firstGroupVertices = int(out.linePositions.size() / 3);
    for (size_t i = 0; i + 6 <= input.bridgedGaps.size(); i += 6) {
        const auto& g = input.bridgedGaps;
        Push(out.linePositions, out.lineColors, {g[i], g[i + 1], g[i + 2]}, out.origin, 1.0f, 0.65f, 0.0f);
        Push(out.linePositions, out.lineColors, {g[i + 3], g[i + 4], g[i + 5]}, out.origin, 1.0f, 0.65f, 0.0f);
    }
    out.secondGroupVertices = int(out.linePositions.size() / 3) - out.firstGroupVertices;
    for (size_t i = 0; i + 3 <= input.edgePoints.size(); i += 3) {
        const auto& p = input.edgePoints;
        out.points.insert(out.points.end(), {float(p[i] - out.origin.x), float(p[i + 1] - out.origin.y),
                                             float(p[i + 2] - out.origin.z), 0.0f, 0.9f, 1.0f});
    }
    return true;
}

} // namespace korvane
