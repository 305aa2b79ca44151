#include "core/Camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvane {

namespace {

constexpr double kElevationLimit = 1.5533430342749535; // 89 degrees

Vec3d NormalizedIfLong(Vec3d v)
{
    const double length = Length(v);
    return length > 1e-12 ? v / length : v;
}

// Column-major 4x4 product a * b, in double.
void Multiply(const double a[16], const double b[16], double out[16])
{
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a[4 * k + r] * b[4 * c + k];
            out[4 * c + r] = sum;
        }
    }
}

void ToFloat(const double in[16], float out[16])
{
    for (int i = 0; i < 16; ++i)
        out[i] = float(in[i]);
}

bool InvertToDouble(const float in[16], double out[16])
{
    double m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = in[i];
    double inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14]
        + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14]
        - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13]
        + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13]
        - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14]
        - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14]
        + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13]
        - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13]
        + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14]
        + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14]
        - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13]
        + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13]
        - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10]
        - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10]
        + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9]
        - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9]
        + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];

    const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (std::abs(det) < 1e-12)
        return false;
    const double invDet = 1.0 / det;
    for (int i = 0; i < 16; ++i)
        out[i] = inv[i] * invDet;
    return true;
}

} // namespace

bool InvertMatrix4x4(const float in[16], float out[16])
{
    double inverse[16];
    if (!InvertToDouble(in, inverse))
        return false;
    for (int i = 0; i < 16; ++i)
        out[i] = float(inverse[i]);
    return true;
}

void Camera::GetPosition(double& x, double& y, double& z) const
{
    x = m_Position.x;
    y = m_Position.y;
    z = m_Position.z;
}

void Camera::GetFocalPoint(double& x, double& y, double& z) const
{
    x = m_FocalPoint.x;
    y = m_FocalPoint.y;
    z = m_FocalPoint.z;
}

void Camera::GetViewUp(double& x, double& y, double& z) const
{
    x = m_ViewUp.x;
    y = m_ViewUp.y;
    z = m_ViewUp.z;
}

void Camera::GetClippingRange(double& nearClip, double& farClip) const
{
    nearClip = m_NearClip;
    farClip = m_FarClip;
}

void Camera::SetClippingRange(double nearClip, double farClip)
{
    m_NearClip = nearClip;
    m_FarClip = farClip;
}

double Camera::GetDistance() const
{
    return Length(m_FocalPoint - m_Position);
}

Vec3d Camera::DirectionOfProjection() const
{
    return NormalizedIfLong(m_FocalPoint - m_Position);
}

void Camera::GetDirectionOfProjection(double& x, double& y, double& z) const
{
    const Vec3d d = DirectionOfProjection();
    x = d.x;
    y = d.y;
    z = d.z;
}

void Camera::GetRightVector(double& x, double& y, double& z) const
{
    const Vec3d r = NormalizedIfLong(Cross(DirectionOfProjection(), m_ViewUp));
    x = r.x;
    y = r.y;
    z = r.z;
}

namespace {

void ViewMatrixD(const Vec3d& position, const Vec3d& focal, const Vec3d& up, const Vec3d& origin,
                 double m[16])
{
    const Vec3d e = position - origin;
    const Vec3d f = NormalizedIfLong((focal - origin) - e);
    const Vec3d s = NormalizedIfLong(Cross(f, up));
    const Vec3d u = Cross(s, f);
    // Rows (s, -s.e), (u, -u.e), (-f, f.e), (0, 0, 0, 1), stored column-major.
    m[0] = s.x;
    m[4] = s.y;
    m[8] = s.z;
    m[12] = -Dot(s, e);
    m[1] = u.x;
    m[5] = u.y;
    m[9] = u.z;
    m[13] = -Dot(u, e);
    m[2] = -f.x;
    m[6] = -f.y;
    m[10] = -f.z;
    m[14] = Dot(f, e);
    m[3] = 0.0;
    m[7] = 0.0;
    m[11] = 0.0;
    m[15] = 1.0;
}

} // namespace

void Camera::GetViewMatrix(double originX, double originY, double originZ, float out[16]) const
{
    double m[16];
    ViewMatrixD(m_Position, m_FocalPoint, m_ViewUp, {originX, originY, originZ}, m);
    ToFloat(m, out);
}

namespace {

void ProjectionMatrixD(const Camera& camera, double m[16])
{
    std::fill(m, m + 16, 0.0);
    const double t = std::tan(camera.GetViewAngle() * std::numbers::pi / 180.0 / 2.0);
    double n = 0.0;
    double f = 0.0;
    camera.GetClippingRange(n, f);
    const double aspect = camera.GetAspect();
    if (camera.IsOrthographic()) {
        double d = camera.GetDistance();
        if (d < 1e-9)
            d = 1.0;
        const double h = t * d;
        m[0] = 1.0 / (h * aspect);
        m[5] = 1.0 / h;
        m[10] = 2.0 / (f - n);
        m[14] = (n + f) / (f - n);
        m[15] = 1.0;
    } else {
        m[0] = 1.0 / (t * aspect);
        m[5] = 1.0 / t;
        m[10] = (n + f) / (f - n);
        m[11] = -1.0;
        m[14] = 2.0 * n * f / (f - n);
    }
}

} // namespace

void Camera::GetProjectionMatrix(float out[16]) const
{
    double m[16];
    ProjectionMatrixD(*this, m);
    ToFloat(m, out);
}

void Camera::GetViewProjection(double originX, double originY, double originZ, float out[16]) const
{
    double view[16];
    double projection[16];
    double product[16];
    ViewMatrixD(m_Position, m_FocalPoint, m_ViewUp, {originX, originY, originZ}, view);
    ProjectionMatrixD(*this, projection);
    Multiply(projection, view, product);
    ToFloat(product, out);
}

bool Camera::Unproject(double x, double y, double depth, double width, double height,
                       double originX, double originY, double originZ, double& worldX,
                       double& worldY, double& worldZ) const
{
    if (!(depth > 0.0))
        return false;
    // The inverse of the very matrix the GPU drew with, kept in double: in
    // float its rounding moves reversed depths of points some hundred metres
    // away by decimetres along the ray.
    float viewProjection[16];
    double inverse[16];
    GetViewProjection(originX, originY, originZ, viewProjection);
    if (!InvertToDouble(viewProjection, inverse))
        return false;
    const double ndc[4] = {2.0 * x / width - 1.0, 2.0 * y / height - 1.0, 2.0 * depth - 1.0, 1.0};
    double result[4];
    for (int r = 0; r < 4; ++r) {
        result[r] = 0.0;
        for (int c = 0; c < 4; ++c)
            result[r] += inverse[4 * c + r] * ndc[c];
    }
    if (std::abs(result[3]) < 1e-12)
        return false;
    worldX = result[0] / result[3] + originX;
    worldY = result[1] / result[3] + originY;
    worldZ = result[2] / result[3] + originZ;
    return true;
}

void Camera::Pan(double dx, double dy)
{
    const Vec3d direction = DirectionOfProjection();
    const double visibleHeight =
        2.0 * std::tan(m_ViewAngle * std::numbers::pi / 180.0 / 2.0) * GetDistance();
    const Vec3d right = Normalized(Cross(direction, m_ViewUp));
    const Vec3d up = Cross(right, direction);
    const Vec3d shift = visibleHeight * (dy * up - dx * right);
    m_Position += shift;
    m_FocalPoint += shift;
}

void Camera::Orbit(double dx, double dy)
{
    Vec3d v = m_Position - m_FocalPoint;
    const double d = Length(v);
    if (d < 1e-12)
        return;

    const double theta = -3.0 * dx;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    auto rotateZ = [c, s](Vec3d p) { return Vec3d{c * p.x - s * p.y, s * p.x + c * p.y, p.z}; };
    v = rotateZ(v);
    const Vec3d rotatedUp = rotateZ(m_ViewUp);

    const double h = std::hypot(v.x, v.y);
    const double e0 = std::atan2(v.z, h);
    double e1 = e0 + 3.0 * dy;
    if (std::abs(e1) > kElevationLimit && std::abs(e1) > std::abs(e0))
        e1 = std::copysign(std::max(kElevationLimit, std::abs(e0)), e1);

    double hx = 0.0;
    double hy = 0.0;
    if (h > d * 1e-9) {
        hx = v.x / h;
        hy = v.y / h;
    } else {
        // Looking straight up or down: the up vector's horizontal part tells
        // which way the eye should leave the pole.
        const double sign = v.z >= 0.0 ? -1.0 : 1.0;
        const double upLength = std::hypot(rotatedUp.x, rotatedUp.y);
        if (upLength > 1e-12) {
            hx = sign * rotatedUp.x / upLength;
            hy = sign * rotatedUp.y / upLength;
        } else {
            hy = sign;
        }
    }

    m_Position = m_FocalPoint
        + Vec3d{d * std::cos(e1) * hx, d * std::cos(e1) * hy, d * std::sin(e1)};

    const Vec3d direction = DirectionOfProjection();
    const Vec3d z{0.0, 0.0, 1.0};
    const Vec3d up = z - Dot(direction, z) * direction;
    const double upLength = Length(up);
    m_ViewUp = upLength > 1e-12 ? up / upLength : rotatedUp;
}

void Camera::Dolly(double factor)
{
    if (!(factor > 0.0) || !std::isfinite(factor))
        return;
    const Vec3d direction = DirectionOfProjection();
    const double distance = std::max(1e-6, GetDistance() / factor);
    m_Position = m_FocalPoint - direction * distance;
}

} // namespace korvane
