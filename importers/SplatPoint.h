#pragma once

#include <cstdint>
#include <functional>

namespace korvane::splat {

// One decoded splat or point in the import frame (Z up). Readers start from
// an all-zero record and fill what their format carries.
struct OutPoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    std::uint16_t red = 0;
    std::uint16_t green = 0;
    std::uint16_t blue = 0;
    std::uint16_t alpha = 0; // opacity, or the intensity of plain points
    double maxScale = 0.0;
    bool hasCovariance = false;
    float covariance[6] = {0, 0, 0, 0, 0, 0}; // xx, xy, xz, yy, yz, zz
};

struct ReaderInfo {
    std::uint64_t count = 0;
    bool hasColor = false;
    bool hasAlpha = false;
};

// Called once per accepted record, in file order; the record lives only
// during the call.
using PointCallback = std::function<void(const OutPoint&)>;

// Sigma = R diag(s^2) R^T from the quaternion (q0 scalar) and linear scales.
void SetCovariance(OutPoint& point, double q0, double q1, double q2, double q3, double s0, double s1, double s2);

// From the Y-down frame of splat PLY, .splat and SOG files: (x, y, z) -> (x, z, -y).
void ToZUp(OutPoint& point);

} // namespace korvane::splat
