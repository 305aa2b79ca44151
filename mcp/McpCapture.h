#pragma once

#include "core/Camera.h"
#include "core/Vec3d.h"
#include "mcp/McpArguments.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace korvane {

// What is kept of one viewport capture so that pixels of its image can be
// turned into world points later, whatever the camera does meanwhile.
struct CaptureRecord {
    Camera camera;
    double localOrigin[3] = {0.0, 0.0, 0.0};
    std::int32_t depthWidth = 0;
    std::int32_t depthHeight = 0;
    // Row-major, row 0 at the bottom; <= 0 where nothing was drawn.
    std::vector<float> depth;
    std::int32_t imageWidth = 0;
    std::int32_t imageHeight = 0;

    // (px, py) of the delivered image, origin top-left.
    bool PixelToWorld(double px, double py, Vec3d& world, float& depthValue) const;
    // Metres per image pixel at `point`; 0 when it cannot be told.
    double MetresPerPixelAt(const Vec3d& point) const;
    // Orthographic cameras only; 0 otherwise.
    double MetresPerPixel() const;
};

// The last few captures, numbered from 1 for the life of the window.
class McpCaptureCache
{
public:
    explicit McpCaptureCache(std::size_t capacity = 8)
        : m_Capacity(capacity)
    {
    }

    // `evictedId` is the capture dropped to make room, 0 when none.
    std::int32_t Add(CaptureRecord record, std::int32_t& evictedId);
    const CaptureRecord* Find(std::int32_t captureId) const;
    std::size_t Capacity() const { return m_Capacity; }

private:
    struct Entry {
        std::int32_t captureId = 0;
        CaptureRecord record;
    };

    std::size_t m_Capacity;
    std::int32_t m_LastId = 0;
    std::vector<Entry> m_Entries;
};

namespace mcp {

QJsonArray PointToJsonArray(double x, double y, double z);
QJsonObject CameraPoseToJson(const McpCameraPose& pose);
McpCameraPose PoseOfCamera(const Camera& camera);
// "rgb", "flat", "elevation", "intensity", "intensityGradient",
// "classification"; "other:%1" for anything else.
QString ColorModeName(int mode);
// A view of the box from preset 0 top, 1 front, 2 back, 3 left, 4 right or
// 5 iso that keeps the whole box in sight.
McpCameraPose PresetCameraPose(int preset, const Vec3& boxMin, const Vec3& boxMax, double viewAngleDegrees,
                               double aspect);

} // namespace mcp

} // namespace korvane
