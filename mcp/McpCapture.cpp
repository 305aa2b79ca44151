/*
 * Maps pixels of kept viewport captures back to world points, estimates image scale, keeps a
 * bounded numbered cache of captures, and converts camera state to the pose and JSON forms the
 * tools use. A CaptureRecord holds its own camera together with a depth buffer whose size may
 * differ from the delivered image. PixelToWorld scales image coordinates into the depth grid and
 * flips the rows. It then hands the depth value to Camera::Unproject with the record's local
 * origin. PresetCameraPose places the camera for a box from the vertical view angle and the aspect
 * ratio.
 */
#include "mcp/McpCapture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvane {

namespace {

double HalfAngleTangent(double viewAngleDegrees)
{
    // The view angle is the full angle, so degrees × π / 360 is the half angle in radians: 30°
    // gives tan 15° ≈ 0.268.
    return std::tan(viewAngleDegrees * std::numbers::pi / 360.0);
}

} // namespace

bool CaptureRecord::PixelToWorld(double px, double py, Vec3d& world, float& depthValue) const
{
    if (imageWidth <= 0 || imageHeight <= 0 || depthWidth <= 0 || depthHeight <= 0)
        return false;
    // Refuses a buffer shorter than its stated grid before any indexing.
    if (depth.size() < static_cast<std::size_t>(depthWidth) * static_cast<std::size_t>(depthHeight))
        return false;
    // Written as a negation so that NaN coordinates are refused too.
    if (!(px >= 0.0 && px < imageWidth && py >= 0.0 && py < imageHeight))
        return false;
    const double sx = px * depthWidth / imageWidth;
    // Image rows count from the top and depth rows from the bottom. Example: image 800×600, depth
    // 400×300, pixel (100,150) gives sx 50, sy 300 − 75 = 225.
    const double sy = depthHeight - py * depthHeight / imageHeight;
    // Needed because py = 0 gives sy = depthHeight, one past the last row; the clamp makes it row
    // depthHeight − 1.
    const int column = std::clamp(static_cast<int>(sx), 0, depthWidth - 1);
    const int row = std::clamp(static_cast<int>(sy), 0, depthHeight - 1);
    depthValue = depth[static_cast<std::size_t>(row) * static_cast<std::size_t>(depthWidth) +
                       static_cast<std::size_t>(column)];
    // Zero or negative means nothing was drawn there; the negated test also refuses NaN.
    if (!(depthValue > 0.0f))
        return false;
    return camera.Unproject(sx, sy, depthValue, depthWidth, depthHeight, localOrigin[0], localOrigin[1],
                            localOrigin[2], world.x, world.y, world.z);
}

double CaptureRecord::MetresPerPixelAt(const Vec3d& point) const
{
    if (imageHeight <= 0)
        return 0.0;
    // The visible height at depth `along` is 2·t·along, spread over imageHeight rows. Example:
    // 30°, along 100, height 600 gives 2·0.268·100/600 ≈ 0.089. Orthographic cameras use the
    // camera's distance instead of the depth.
    const double t = HalfAngleTangent(camera.GetViewAngle());
    if (camera.IsOrthographic())
        return 2.0 * t * camera.GetDistance() / imageHeight;
    const Vec3d offset = point - camera.Position();
    const Vec3d direction = camera.DirectionOfProjection();
    const double along = offset.x * direction.x + offset.y * direction.y + offset.z * direction.z;
    // A point on or behind the camera's plane has no positive depth and gives 0.
    return along > 0.0 ? 2.0 * t * along / imageHeight : 0.0;
}

double CaptureRecord::MetresPerPixel() const
{
    if (imageHeight <= 0 || !camera.IsOrthographic())
        return 0.0;
    return 2.0 * HalfAngleTangent(camera.GetViewAngle()) * camera.GetDistance() / imageHeight;
}

std::int32_t McpCaptureCache::Add(CaptureRecord record, std::int32_t& evictedId)
{
    evictedId = 0;
    // m_LastId starts at 0, so ids start at 1 and 0 can mean "none evicted"; ids are not reused
    // after eviction.
    const std::int32_t id = ++m_LastId;
    m_Entries.push_back(Entry{id, std::move(record)});
    // A capacity of 0 acts as 1, so the capture just added always stays; the oldest entry goes
    // first.
    if (m_Entries.size() > std::max<std::size_t>(m_Capacity, 1)) {
        evictedId = m_Entries.front().captureId;
        m_Entries.erase(m_Entries.begin());
    }
    return id;
}

// A linear search over the few kept entries. An unknown or evicted id gives nullptr, and Add can
// move entries, so the pointer must not be kept across an Add.
const CaptureRecord* McpCaptureCache::Find(std::int32_t captureId) const
{
    for (const Entry& entry : m_Entries) {
        if (entry.captureId == captureId)
            return &entry.record;
    }
    return nullptr;
}

namespace mcp {

QJsonArray PointToJsonArray(double x, double y, double z)
{
    return QJsonArray{x, y, z};
}

QJsonObject CameraPoseToJson(const McpCameraPose& pose)
{
    const auto array = [](const Vec3& v) { return PointToJsonArray(v[0], v[1], v[2]); };
    return QJsonObject{
        {QStringLiteral("position"), array(pose.position)},
        {QStringLiteral("focalPoint"), array(pose.focalPoint)},
        {QStringLiteral("viewUp"), array(pose.viewUp)},
        {QStringLiteral("orthographic"), pose.orthographic},
    };
}

McpCameraPose PoseOfCamera(const Camera& camera)
{
    McpCameraPose pose;
    camera.GetPosition(pose.position[0], pose.position[1], pose.position[2]);
    camera.GetFocalPoint(pose.focalPoint[0], pose.focalPoint[1], pose.focalPoint[2]);
    camera.GetViewUp(pose.viewUp[0], pose.viewUp[1], pose.viewUp[2]);
    pose.orthographic = camera.IsOrthographic();
    return pose;
}

QString ColorModeName(int mode)
{
    static const char* const kNames[] = {"rgb", "flat", "elevation", "intensity", "intensityGradient",
                                         "classification"};
    // 6 is the table length; any other number, negative included, gets the "other:" form.
    if (mode >= 0 && mode < 6)
        return QLatin1String(kNames[mode]);
    return QStringLiteral("other:%1").arg(mode);
}

McpCameraPose PresetCameraPose(int preset, const Vec3& boxMin, const Vec3& boxMax, double viewAngleDegrees,
                               double aspect)
{
    Vec3 centre{};
    Vec3 extent{};
    for (int axis = 0; axis < 3; ++axis) {
        centre[axis] = (boxMin[axis] + boxMax[axis]) / 2.0;
        // An axis given with max below min counts as zero extent, while the centre stays their
        // midpoint.
        extent[axis] = std::max(0.0, boxMax[axis] - boxMin[axis]);
    }
    // Negated so that a NaN angle or aspect also falls back to the default.
    if (!(viewAngleDegrees > 0.0 && viewAngleDegrees < 179.0))
        viewAngleDegrees = 30.0;
    if (!(aspect > 0.0))
        aspect = 1.0;
    const double t = HalfAngleTangent(viewAngleDegrees);
    // t is the tangent of the vertical half angle; multiplied by the aspect it becomes the
    // horizontal one.
    const double th = t * aspect;

    McpCameraPose pose;
    pose.focalPoint = centre;
    pose.orthographic = false;
    if (preset == 0) {
        // Height above the box top at which x fits the horizontal and y the vertical half angle,
        // at least 1, then 10% margin. Example: extent (100,50,10), t 0.268, aspect 2: both terms
        // ≈ 93.3, so z = centre + 5 + 102.6.
        const double w = std::max({extent[0] / 2.0 / th, extent[1] / 2.0 / t, 1.0});
        pose.position = {centre[0], centre[1], centre[2] + extent[2] / 2.0 + 1.1 * w};
        // Y up, because Z up would be parallel to this straight-down view and fail Validate.
        pose.viewUp = {0.0, 1.0, 0.0};
        return pose;
    }
    // Half the box diagonal, the radius of a sphere around the box, kept at least 0.5.
    const double radius = std::max(
        0.5, std::sqrt(extent[0] * extent[0] + extent[1] * extent[1] + extent[2] * extent[2]) / 2.0);
    // A sphere of radius r fills a half angle a at distance r / sin a; the narrower angle is used,
    // with 10% margin. Example: r 10, 15° gives 38.6 × 1.1 ≈ 42.5.
    const double distance = radius / std::sin(std::min(std::atan(th), std::atan(t))) * 1.1;
    // cos 45° × √0.5 = 0.5, so the iso direction (−0.5, −0.5, 0.707) has length 1 and `distance`
    // stays exact.
    const double diagonal = std::cos(std::numbers::pi / 4.0) * std::sqrt(0.5);
    // Preset 1 (front) and any unlisted number other than 0 keep this direction, putting the
    // camera on the −Y side of the centre.
    Vec3 u{0.0, -1.0, 0.0};
    switch (preset) {
    case 2: u = {0.0, 1.0, 0.0}; break;
    case 3: u = {-1.0, 0.0, 0.0}; break;
    case 4: u = {1.0, 0.0, 0.0}; break;
    case 5: u = {-diagonal, -diagonal, std::sin(std::numbers::pi / 4.0)}; break;
    default: break;
    }
    for (int axis = 0; axis < 3; ++axis)
        pose.position[axis] = centre[axis] + distance * u[axis];
    pose.viewUp = {0.0, 0.0, 1.0};
    return pose;
}

} // namespace mcp

} // namespace korvane
