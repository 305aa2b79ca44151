#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace korvane::test {

struct FixturePoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    std::uint16_t intensity = 0;
    std::uint8_t classification = 0;
    std::uint16_t red = 0;
    std::uint16_t green = 0;
    std::uint16_t blue = 0;
    double gpsTime = 0.0;
    std::uint8_t returnNumber = 1;
    std::uint8_t numberOfReturns = 1;
    std::int16_t scanAngle = 0;
    std::uint8_t userData = 0;
    std::uint16_t pointSourceId = 0;
    std::vector<std::uint8_t> extraBytes;
};

struct FixtureExtraAttribute {
    int lasDataType = 0; // 1..10 as in the LAS extra-bytes descriptor
    const char* name = "";
};

struct FixtureOptions {
    int pointFormat = 3;
    bool compressed = false;
    // Points per compressed chunk; 0 for LASzip's default, 0xFFFFFFFF for
    // chunks of varying size (the writer then makes one chunk).
    std::uint32_t chunkSize = 0;
    double scale = 0.001;
    std::vector<FixtureExtraAttribute> extraAttributes;
    // Header bounds to state instead of the points' own.
    std::optional<std::pair<std::vector<double>, std::vector<double>>> headerBounds;
};

// Writes a LAS or LAZ file with LASzip; false with *error filled on failure.
bool WriteLasFixture(const QString& path, const FixtureOptions& options,
                     const std::vector<FixturePoint>& points, QString* error = nullptr);

// Deterministic pseudo-random points in a box; every position distinct on
// the 1 mm grid, classification 0..31 and varied colour.
std::vector<FixturePoint> MakeRandomPoints(std::size_t count, std::uint32_t seed, double sizeX = 100.0,
                                           double sizeY = 80.0, double sizeZ = 20.0,
                                           double originX = 500000.0, double originY = 4000000.0,
                                           double originZ = 100.0);

} // namespace korvane::test
