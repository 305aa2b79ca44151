/*
 * Generates a synthetic road survey as a LAS file. It first writes a jittered grid of ground
 * points, each lifted to the height of the cross-section profile, then writes points along three
 * sagging wires. The grid spacing comes from the requested point count, so the ground points fill
 * the whole road length. A fixed seed makes the file the same each time for the same count.
 */
#include "RoadScene.h"

#include "importers/LasOutput.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace korvane::bench {

namespace {

constexpr double kPoleSpacing = 50.0;
constexpr double kWireStep = 0.05; // one wire point every 5 cm along x

// Height of the surface at lateral offset y. It uses |y|, so both sides of the road match. At y =
// 9 the slope gives 0.15 - 3 × tan 10° ≈ -0.38 m.
double Ground(double y)
{
    const double a = std::abs(y);
    if (a >= RoadLayout::kShoulder)
        return 0.15 - (a - RoadLayout::kShoulder) * std::tan(10.0 * M_PI / 180.0);
    if (a >= RoadLayout::kCurb)
        return 0.15;
    for (double rail : {RoadLayout::kRailA, RoadLayout::kRailB}) {
        if (y >= rail && y < rail + 0.07)
            return 0.15;
    }
    return 0.0;
}

double WireZ(int wire, double x)
{
    // t runs from 0 to 1 within each 50 m span, so the parabola is 0 at the poles and 4 × 0.6 ×
    // 0.25 = 0.6 m at mid-span (x = 25).
    const double t = std::fmod(x, kPoleSpacing) / kPoleSpacing;
    return RoadLayout::kWireZ[wire] - 4.0 * 0.6 * t * (1.0 - t); // 60 cm sag mid-span
}

} // namespace

bool WriteRoadScene(const QString& path, std::uint64_t points, double* length, QString* error)
{
    // 90 % ground points, over at least 2,020 m of road (room for a 2 km
    // guide) and at most 1,000 points per square metre.
    const double width = 2.0 * RoadLayout::kHalfWidth;
    const std::uint64_t groundPoints = points * 9 / 10;
    *length = std::max(2020.0, double(groundPoints) / (1000.0 * width));
    const double density = double(groundPoints) / (*length * width);
    // The file holds groundPoints plus these wire points, so its total differs from the requested
    // count.
    const std::uint64_t wirePoints = std::uint64_t(*length / kWireStep) * 3;

    LasPointBounds bounds;
    bounds.Add(0.0, -RoadLayout::kHalfWidth, -1.0);
    bounds.Add(*length, RoadLayout::kHalfWidth, 9.0);
    bounds.count = groundPoints + wirePoints;
    LasOutputHeader header = MakeLasHeader(bounds, 0.001, false);
    header.withGpsTime = true;
    LasPointWriter writer;
    QString failure;
    if (!writer.Open(path, header, &failure)) {
        *error = failure;
        return false;
    }
    std::mt19937 random(17);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> noise(0.0, 0.005);
    // Each step × step cell gets one point jittered inside it, so the cell area is 1 / density and
    // the rows reach about length before groundPoints runs out.
    const double step = 1.0 / std::sqrt(density);
    std::uint64_t written = 0;
    for (double x = 0.0; written < groundPoints; x += step) {
        for (double y = -RoadLayout::kHalfWidth; y < RoadLayout::kHalfWidth && written < groundPoints; y += step) {
            const double px = x + step * unit(random), py = y + step * unit(random);
            if (!writer.Write(px, py, Ground(py) + noise(random), 100, 0, 0, 0, "Failed to write point: ", &failure,
                              double(written))) {
                *error = failure;
                return false;
            }
            ++written;
        }
    }
    for (std::uint64_t i = 0; i < wirePoints; ++i) {
        const int wire = int(i % 3);
        // Wire points go round-robin over the three wires. Each x advances 5 cm every three points
        // and gets up to 1 cm of jitter.
        const double x = double(i / 3) * kWireStep + 0.01 * unit(random);
        if (!writer.Write(x, RoadLayout::kWireY[wire] + noise(random), WireZ(wire, x) + noise(random), 50, 0, 0, 0,
                          "Failed to write point: ", &failure, double(written + i))) {
            *error = failure;
            return false;
        }
    }
    if (!writer.Close(&failure)) {
        *error = failure;
        return false;
    }
    return true;
}

} // namespace korvane::bench
