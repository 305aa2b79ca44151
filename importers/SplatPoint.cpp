#include "importers/SplatPoint.h"

#include <algorithm>
#include <cmath>

namespace korvane::splat {

void SetCovariance(OutPoint& point, double q0, double q1, double q2, double q3, double s0, double s1, double s2)
{
    const double n = std::sqrt(q0 * q0 + q1 * q1 + q2 * q2 + q3 * q3);
    double w = 1.0, x = 0.0, y = 0.0, z = 0.0;
    if (n > 0.0) {
        w = q0 / n;
        x = q1 / n;
        y = q2 / n;
        z = q3 / n;
    }
    const double r[3][3] = {
        {1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
        {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
        {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)},
    };
    const double s[3] = {s0, s1, s2};
    double m[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = r[i][j] * s[j];
    auto sigma = [&m](int a, int b) { return m[a][0] * m[b][0] + m[a][1] * m[b][1] + m[a][2] * m[b][2]; };
    point.covariance[0] = float(sigma(0, 0));
    point.covariance[1] = float(sigma(0, 1));
    point.covariance[2] = float(sigma(0, 2));
    point.covariance[3] = float(sigma(1, 1));
    point.covariance[4] = float(sigma(1, 2));
    point.covariance[5] = float(sigma(2, 2));
    point.hasCovariance = true;
}

void ToZUp(OutPoint& point)
{
    const double y = point.y;
    point.y = point.z;
    point.z = -y;
    if (point.hasCovariance) {
        float* c = point.covariance;
        const float xx = c[0], xy = c[1], xz = c[2], yy = c[3], yz = c[4], zz = c[5];
        c[0] = xx;
        c[1] = xz;
        c[2] = -xy;
        c[3] = zz;
        c[4] = -yz;
        c[5] = yy;
    }
}

} // namespace korvane::splat
