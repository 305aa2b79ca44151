/*
 * Implements the recording fake target. Each overridden operation turns its arguments into a
 * QJsonObject keyed by field name and passes it, with the operation name, to Record. Record
 * appends a Call, runs the optional `during` hook and returns the preset `result`. Helpers in the
 * anonymous namespace turn geometry references, points and vectors into JSON arrays, so tests can
 * compare compact JSON text. No argument is checked here: whatever the tool layer passes in is
 * recorded as it is.
 */
#include "FakeActionTarget.h"

#include <QJsonArray>

namespace korvane::test {

namespace {

// Each reference becomes an object {"cloudId", "polylineIndex"}. An empty vector gives an empty
// array, which is how an empty selection is recorded.
QJsonArray RefsJson(const std::vector<mcp::McpGeometryRef>& refs)
{
    QJsonArray array;
    for (const mcp::McpGeometryRef& ref : refs)
        array.append(QJsonObject{{"cloudId", ref.cloudId}, {"polylineIndex", ref.polylineIndex}});
    return array;
}

// Points are recorded as three-element arrays, not objects. A tool argument {"x":1,"y":2,"z":3.5}
// therefore appears as [1,2,3.5].
QJsonArray PointJson(const mcp::McpPoint& point)
{
    return QJsonArray{point.x, point.y, point.z};
}

// Keeps the order of the input, so a polyline's vertex order can be checked. No points gives [].
QJsonArray PointsJson(const std::vector<mcp::McpPoint>& points)
{
    QJsonArray array;
    for (const mcp::McpPoint& point : points)
        array.append(PointJson(point));
    return array;
}

// Same [0, 1, 2] layout as PointJson, used for the camera's position, focal point and up vector.
QJsonArray Vec3Json(const mcp::Vec3& v)
{
    return QJsonArray{v[0], v[1], v[2]};
}

} // namespace

mcp::McpActionResult FakeActionTarget::Record(const QString& operation, const QJsonObject& arguments)
{
    // The call is appended before the hook runs, so a `during` hook that reads `calls` already
    // finds the current operation at the end of the list.
    calls.append({operation, arguments});
    if (during)
        during(operation);
    // `result` is read after the hook returns, so a hook that changes it changes the answer to
    // this very call.
    return result;
}

mcp::McpActionResult FakeActionTarget::LoadFile(const QString& path)
{
    return Record("LoadFile", {{"path", path}});
}

mcp::McpActionResult FakeActionTarget::SaveProject()
{
    // Operations without arguments record an empty object, which compacts to "{}".
    return Record("SaveProject");
}

mcp::McpActionResult FakeActionTarget::ExportShapefile(const QString& path)
{
    return Record("ExportShapefile", {{"path", path}});
}

mcp::McpActionResult FakeActionTarget::SetLayer(const std::vector<mcp::McpGeometryRef>& ids, int layerCode)
{
    // Records the references and the layer code exactly as given. Negative indexes and empty ids
    // are kept, because nothing here checks them.
    return Record("SetLayer", {{"ids", RefsJson(ids)}, {"layerCode", layerCode}});
}

mcp::McpActionResult FakeActionTarget::DeleteGeometry(const std::vector<mcp::McpGeometryRef>& ids)
{
    return Record("DeleteGeometry", {{"ids", RefsJson(ids)}});
}

mcp::McpActionResult FakeActionTarget::SetSelection(const std::vector<mcp::McpGeometryRef>& ids)
{
    return Record("SetSelection", {{"ids", RefsJson(ids)}});
}

mcp::McpActionResult FakeActionTarget::ArmTool(const QString& toolId)
{
    return Record("ArmTool", {{"toolId", toolId}});
}

mcp::McpActionResult FakeActionTarget::SetSnapMode(const QString& mode)
{
    return Record("SetSnapMode", {{"mode", mode}});
}

mcp::McpActionResult FakeActionTarget::GetWidgetValue(const QString& objectName)
{
    return Record("GetWidgetValue", {{"objectName", objectName}});
}

mcp::McpActionResult FakeActionTarget::SetWidgetValue(const QString& objectName, const QJsonValue& value)
{
    return Record("SetWidgetValue", {{"objectName", objectName}, {"value", value}});
}

mcp::McpActionResult FakeActionTarget::Undo()
{
    return Record("Undo");
}

mcp::McpActionResult FakeActionTarget::Redo()
{
    return Record("Redo");
}

mcp::McpActionResult FakeActionTarget::DrawPoint(const mcp::McpPoint& point, int layerCode)
{
    return Record("DrawPoint", {{"point", PointJson(point)}, {"layerCode", layerCode}});
}

mcp::McpActionResult FakeActionTarget::DrawPolyline(const std::vector<mcp::McpPoint>& points, int layerCode)
{
    // Polylines and polygons share one layout: the points in the order given, then the layer code.
    return Record("DrawPolyline", {{"points", PointsJson(points)}, {"layerCode", layerCode}});
}

mcp::McpActionResult FakeActionTarget::DrawPolygon(const std::vector<mcp::McpPoint>& points, int layerCode)
{
    return Record("DrawPolygon", {{"points", PointsJson(points)}, {"layerCode", layerCode}});
}

mcp::McpActionResult FakeActionTarget::RunPolygonFromPolylines(const std::vector<mcp::McpGeometryRef>& polylineIds,
                                                               int layerCode)
{
    // Recorded under "ids" whatever the tool calls its argument, so tests expect "ids" for
    // polylineIds.
    return Record("RunPolygonFromPolylines", {{"ids", RefsJson(polylineIds)}, {"layerCode", layerCode}});
}

mcp::McpActionResult FakeActionTarget::CutPolygon(const mcp::McpGeometryRef& polygonId,
                                                  const std::vector<mcp::McpPoint>& cutLine)
{
    // Wraps the single reference in a vector to reuse RefsJson, then takes element 0, so "polygon"
    // is one object rather than a one-element array.
    return Record("CutPolygon", {{"polygon", RefsJson({polygonId}).at(0)}, {"cutLine", PointsJson(cutLine)}});
}

mcp::McpActionResult FakeActionTarget::CommitShape(const QString& kind, const std::vector<mcp::McpPoint>& points,
                                                   int layerCode)
{
    return Record("CommitShape", {{"kind", kind}, {"points", PointsJson(points)}, {"layerCode", layerCode}});
}

mcp::McpActionResult FakeActionTarget::SetCamera(const mcp::McpCameraRequest& request)
{
    // Every field is recorded whatever the has-flags say, so a preset-only request still shows its
    // pose vectors. Of the fit box only hasFitBox is recorded.
    return Record("SetCamera", {{"hasPreset", request.hasPreset},
                                {"preset", request.preset},
                                {"hasPose", request.hasPose},
                                {"position", Vec3Json(request.pose.position)},
                                {"focalPoint", Vec3Json(request.pose.focalPoint)},
                                {"viewUp", Vec3Json(request.pose.viewUp)},
                                {"hasFitBox", request.hasFitBox},
                                {"orthographic", request.orthographic}});
}

mcp::McpActionResult FakeActionTarget::SetColorMode(int mode)
{
    return Record("SetColorMode", {{"mode", mode}});
}

mcp::McpActionResult FakeActionTarget::SetEdl(const mcp::McpEdlRequest& request)
{
    // Radius and strength are recorded even when their has-flag is false; in that case the tool
    // tests see them as 0.
    return Record("SetEdl", {{"hasEnabled", request.hasEnabled},
                             {"enabled", request.enabled},
                             {"hasRadius", request.hasRadius},
                             {"radius", request.radius},
                             {"hasStrength", request.hasStrength},
                             {"strength", request.strength}});
}

mcp::McpActionResult FakeActionTarget::CaptureViewport(const mcp::McpCaptureRequest& request)
{
    // Only these two fields of the capture request are recorded.
    return Record("CaptureViewport", {{"maxWidth", request.maxWidth}, {"hideGeometry", request.hideGeometry}});
}

mcp::McpActionResult FakeActionTarget::PixelsToWorld(int captureId, const std::vector<mcp::McpPixel>& pixels,
                                                     bool snapToNearestPoint, double snapRadiusPx)
{
    // Keeps the pixel count and the last pixel instead of the whole list, so a 10000-pixel call
    // records two values. An empty list records null for lastPixel.
    return Record("PixelsToWorld", {{"captureId", captureId},
                                    {"pixelCount", static_cast<int>(pixels.size())},
                                    {"lastPixel", pixels.empty() ? QJsonValue() : QJsonValue(QJsonArray{
                                                                     pixels.back().x, pixels.back().y})},
                                    {"snap", snapToNearestPoint},
                                    {"snapRadiusPx", snapRadiusPx}});
}

} // namespace korvane::test
