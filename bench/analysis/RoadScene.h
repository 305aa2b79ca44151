#pragma once

#include <QString>

#include <cstdint>

namespace korvane::bench {

// Cross-section of the generated road, in metres across (y) from its axis.
struct RoadLayout {
    static constexpr double kCurb = 3.5;       // 15 cm curbs at |y| = 3.5
    static constexpr double kShoulder = 6.0;   // sidewalk ends, a 10 degree slope starts
    static constexpr double kHalfWidth = 9.0;  // the scene's half-width
    static constexpr double kRailA = -1.2;     // rail heads, 15 cm high and 7 cm wide
    static constexpr double kRailB = 0.235;
    static constexpr double kWireY[3] = {7.0, 7.6, 8.2};
    static constexpr double kWireZ[3] = {7.0, 7.4, 7.8}; // at the poles, 50 m apart
};

// Writes a LAS file of a straight road along x from 0 to length (at least
// 2,020 m, at most 1,000 points per square metre): flat
// road, curbs, sidewalks, shoulders, two rails and three sagging wires.
// Returns false with *error on failure.
bool WriteRoadScene(const QString& path, std::uint64_t points, double* length, QString* error);

} // namespace korvane::bench
