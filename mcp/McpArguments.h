#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <array>
#include <vector>

namespace korvane::mcp {

// A world point as the viewport uses it, unconverted.
struct McpPoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// One vector record: the loaded file's identifier and the record's index in
// it (-1 when absent). In JSON {"cloudId", "polylineIndex"}.
struct McpGeometryRef {
    QString cloudId;
    int polylineIndex = -1;
};

using Vec3 = std::array<double, 3>;

struct McpCameraPose {
    Vec3 position{0.0, 0.0, 1.0};
    Vec3 focalPoint{0.0, 0.0, 0.0};
    Vec3 viewUp{0.0, 1.0, 0.0};
    bool orthographic = false;

    // Looking down -Z within about 2.6 degrees.
    bool LooksStraightDown() const;
    // Writes `error` only on failure.
    bool Validate(QString& error) const;
};

// A "set_camera" request: a preset (0 top, 1 front, 2 back, 3 left, 4 right,
// 5 iso) or an explicit pose, an optional box to frame, and the plan view.
struct McpCameraRequest {
    bool hasPreset = false;
    int preset = 0;
    bool hasPose = false;
    McpCameraPose pose;
    bool hasFitBox = false;
    Vec3 fitMin{0.0, 0.0, 0.0};
    Vec3 fitMax{0.0, 0.0, 0.0};
    bool orthographic = false;
};

// Only a value whose flag is set is meaningful.
struct McpEdlRequest {
    bool hasEnabled = false;
    bool enabled = true;
    bool hasRadius = false;
    double radius = 2.0;
    bool hasStrength = false;
    double strength = 7.0;
};

struct McpCaptureRequest {
    int maxWidth = 1568;
    bool hideGeometry = false;
};

// An image position of a capture, origin top-left.
struct McpPixel {
    double x = 0.0;
    double y = 0.0;
};

McpGeometryRef ParseGeometryRef(const QJsonObject& object);
// The JSON form of a reference, as the results list records.
QJsonObject GeometryRefJson(const McpGeometryRef& ref);
// Every element of an array of references, in order (a non-array: none).
std::vector<McpGeometryRef> ParseGeometryRefArray(const QJsonValue& array);
// The "ids" array of the arguments, every element converted; nothing is
// refused here, the target judges the references.
std::vector<McpGeometryRef> ParseGeometryRefs(const QJsonValue& arguments);
McpPoint ParsePoint(const QJsonObject& object);
std::vector<McpPoint> ParsePointArray(const QJsonValue& array);
// The "points" array of the arguments.
std::vector<McpPoint> ParsePoints(const QJsonValue& arguments);
// True for an array of exactly three elements (non-numbers read as 0); on
// false `out` keeps its values.
bool ParseVec3(const QJsonValue& value, Vec3& out);
// Empty when `count` points fit the "commit_shape" kind, else the reason.
QString ShapeKindPointRule(const QString& kind, qsizetype count);
// The preset index of a name, trimmed and case-insensitive; on false `index`
// keeps its value.
bool ViewPreset(const QString& name, int& index);
// Fills `request` as far as parsing got; empty when it is valid.
QString ParseCameraRequest(const QJsonObject& arguments, McpCameraRequest& request);

} // namespace korvane::mcp

#include <functional>

namespace korvane::mcp {

// One text for a whole list of references, "; "-joined, empty when all pass:
// "cloud[3]: listed more than once" for repeats, "cloud[3]: <problem>" for
// what `validator` refuses (no validator: every reference passes).
QString CheckGeometryRefs(const std::vector<McpGeometryRef>& refs,
                          const std::function<QString(const McpGeometryRef&)>& validator);

} // namespace korvane::mcp
