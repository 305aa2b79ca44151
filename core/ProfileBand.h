#pragma once

#include <QMetaType>

#include <cstdint>

namespace korvane {

// A rectangle in plan view around the axis from start to end, `width` wide.
// Only x and y take part in the tests; z is carried for display and logs.
struct ProfileBand {
    double startX = 0.0;
    double startY = 0.0;
    double startZ = 0.0;
    double endX = 0.0;
    double endY = 0.0;
    double endZ = 0.0;
    double width = 0.0;

    double Length() const;
    bool IsValid() const;
    // Metres along the axis from the start; not clamped.
    double DistanceAlong(double x, double y) const;
    // Both bounds inclusive; a degenerate band contains nothing.
    bool Contains(double x, double y) const;
};

// One plotted height-profile point.
struct ProfileSample {
    float distance = 0.0f;
    float z = 0.0f;
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

} // namespace korvane

Q_DECLARE_METATYPE(korvane::ProfileBand)
