/*
 * Validates camera poses and turns "set_camera" arguments into an McpCameraRequest.
 * ParseCameraRequest takes either a named preset or an explicit position and focal point. For an
 * explicit pose it fills in a default up vector and checks the result with
 * McpCameraPose::Validate. It then reads an optional box to frame and decides on orthographic
 * projection, which it allows only for straight-down views. It stops at the first problem, so
 * `request` may be left partly filled.
 */
#include "mcp/McpArguments.h"

#include <cmath>

namespace korvane::mcp {

namespace {

// Lengths below this count as zero, so neither LooksStraightDown nor Validate divides by a
// vanishing length.
constexpr double kTiny = 1e-9;

Vec3 Difference(const Vec3& a, const Vec3& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

double Dot(const Vec3& a, const Vec3& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double Length(const Vec3& a)
{
    return std::sqrt(Dot(a, a));
}

bool AllFinite(const Vec3& a)
{
    return std::isfinite(a[0]) && std::isfinite(a[1]) && std::isfinite(a[2]);
}

} // namespace

bool McpCameraPose::LooksStraightDown() const
{
    const Vec3 d = Difference(focalPoint, position);
    const double length = Length(d);
    // d[2] / length is the cosine between the view direction and +Z; below -0.999 means within
    // acos(0.999) ≈ 2.56° of -Z. Example: position (0,0,10), focal (0,0,0) gives d = (0,0,-10),
    // ratio -1, true.
    return length > kTiny && d[2] / length < -0.999;
}

bool McpCameraPose::Validate(QString& error) const
{
    // Finiteness is tested first because a NaN would fail every later comparison and pass
    // unnoticed.
    if (!AllFinite(position) || !AllFinite(focalPoint) || !AllFinite(viewUp)) {
        error = QStringLiteral("camera values must be finite numbers");
        return false;
    }
    const Vec3 d = Difference(focalPoint, position);
    const double length = Length(d);
    if (length < kTiny) {
        error = QStringLiteral("position and focalPoint must differ");
        return false;
    }
    const double upLength = Length(viewUp);
    if (upLength < kTiny) {
        error = QStringLiteral("viewUp must not be zero");
        return false;
    }
    // The absolute cosine between viewUp and the view direction; e.g. viewUp (0,0,1) on a
    // straight-down view gives 1 and is refused.
    if (std::abs(Dot(viewUp, d)) / (upLength * length) > 0.999) {
        error = QStringLiteral("viewUp must not be parallel to the view direction");
        return false;
    }
    return true;
}

QString ParseCameraRequest(const QJsonObject& arguments, McpCameraRequest& request)
{
    const bool hasPreset = arguments.contains(QLatin1String("preset"));
    const bool hasPosition = arguments.contains(QLatin1String("position"));
    const bool hasFocalPoint = arguments.contains(QLatin1String("focalPoint"));

    // A preset with position or focalPoint is refused, but a preset with only viewUp passes and
    // viewUp is not read.
    if (hasPreset) {
        if (hasPosition || hasFocalPoint)
            return QStringLiteral("give either 'preset' or an explicit pose, not both");
        request.hasPreset = true;
        if (!ViewPreset(arguments.value(QLatin1String("preset")).toString(), request.preset))
            return QStringLiteral("unknown preset");
    } else {
        if (!hasPosition || !hasFocalPoint)
            return QStringLiteral("give either 'preset' or both 'position' and 'focalPoint'");
        request.hasPose = true;
        McpCameraPose& pose = request.pose;
        if (!ParseVec3(arguments.value(QLatin1String("position")), pose.position)
            || !ParseVec3(arguments.value(QLatin1String("focalPoint")), pose.focalPoint)) {
            return QStringLiteral("'position' and 'focalPoint' must be [x, y, z]");
        }
        // Z up is set before the test below, which then shows whether Z up can work for this
        // direction.
        pose.viewUp = {0.0, 0.0, 1.0};
        if (arguments.contains(QLatin1String("viewUp"))) {
            if (!ParseVec3(arguments.value(QLatin1String("viewUp")), pose.viewUp))
                return QStringLiteral("'viewUp' must be [x, y, z]");
        } else {
            // Z up unless the camera looks along Z, where north is up instead.
            QString ignored;
            // The first Validate also fails for coincident or non-finite points; switching to Y up
            // cannot help then, and the second Validate reports the real reason.
            if (!pose.Validate(ignored))
                pose.viewUp = {0.0, 1.0, 0.0};
        }
        QString error;
        if (!pose.Validate(error))
            return error;
    }

    // A non-object fitBox reads as an empty object, so the ParseVec3 calls fail and the call is
    // refused; a flat box with max equal to min is accepted.
    if (arguments.contains(QLatin1String("fitBox"))) {
        const QJsonObject box = arguments.value(QLatin1String("fitBox")).toObject();
        if (!ParseVec3(box.value(QLatin1String("min")), request.fitMin)
            || !ParseVec3(box.value(QLatin1String("max")), request.fitMax)) {
            return QStringLiteral("'fitBox' needs 'min' and 'max' as [x, y, z]");
        }
        for (std::size_t axis = 0; axis < 3; ++axis) {
            if (request.fitMax[axis] < request.fitMin[axis])
                return QStringLiteral("'fitBox' max must be >= min on every axis");
        }
        request.hasFitBox = true;
    }

    const bool isTop = request.hasPreset && request.preset == 0;
    const bool mayBeOrthographic = isTop || (request.hasPose && request.pose.LooksStraightDown());
    const QJsonValue orthographic = arguments.value(QLatin1String("orthographic"));
    // When the flag is missing, only the top preset is orthographic; a non-boolean value reads as
    // false. Example: a pose from (0,0,10) towards (5,0,0) with orthographic true is refused, as
    // it looks about 27° off straight down.
    request.orthographic = orthographic.isUndefined() ? isTop : orthographic.toBool(false);
    if (request.orthographic && !mayBeOrthographic) {
        return QStringLiteral("orthographic is only available for straight-down views (preset 'top' or a pose "
                              "looking down -Z): Korvane's orthographic mode is its 2D plan view");
    }
    return QString();
}

} // namespace korvane::mcp
