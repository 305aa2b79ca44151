#pragma once

#include "mcp/McpArguments.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include <vector>

namespace korvane::mcp {

// The outcome of one action; the same fields in the same order as
// McpToolRegistry::CallResult. Created, modified and deleted entries are
// {"cloudId", "polylineIndex"} objects.
struct McpActionResult {
    bool ok = true;
    QJsonArray created;
    QJsonArray modified;
    QJsonArray deleted;
    QJsonValue data;
    // Always set on failure.
    QString message;
    QByteArray image;
    QString imageMimeType;
};

// What the MCP tools act on: one operation per tool, in tool order. The main
// window implements it; the MCP core sees nothing else of the program. Every
// operation runs synchronously on the GUI thread.
class McpActionTarget
{
public:
    virtual ~McpActionTarget() = default;

    virtual McpActionResult LoadFile(const QString& path) = 0;
    virtual McpActionResult SaveProject() = 0;
    virtual McpActionResult ExportShapefile(const QString& path) = 0;
    virtual McpActionResult SetLayer(const std::vector<McpGeometryRef>& ids, int layerCode) = 0;
    virtual McpActionResult DeleteGeometry(const std::vector<McpGeometryRef>& ids) = 0;
    virtual McpActionResult SetSelection(const std::vector<McpGeometryRef>& ids) = 0;
    virtual McpActionResult ArmTool(const QString& toolId) = 0;
    virtual McpActionResult SetSnapMode(const QString& mode) = 0;
    virtual McpActionResult GetWidgetValue(const QString& objectName) = 0;
    virtual McpActionResult SetWidgetValue(const QString& objectName, const QJsonValue& value) = 0;
    virtual McpActionResult Undo() = 0;
    virtual McpActionResult Redo() = 0;
    virtual McpActionResult DrawPoint(const McpPoint& point, int layerCode) = 0;
    virtual McpActionResult DrawPolyline(const std::vector<McpPoint>& points, int layerCode) = 0;
    virtual McpActionResult DrawPolygon(const std::vector<McpPoint>& points, int layerCode) = 0;
    virtual McpActionResult RunPolygonFromPolylines(const std::vector<McpGeometryRef>& polylineIds,
                                                    int layerCode) = 0;
    virtual McpActionResult CutPolygon(const McpGeometryRef& polygonId, const std::vector<McpPoint>& cutLine) = 0;
    virtual McpActionResult CommitShape(const QString& kind, const std::vector<McpPoint>& points,
                                        int layerCode) = 0;
    virtual McpActionResult SetCamera(const McpCameraRequest& request) = 0;
    virtual McpActionResult SetColorMode(int mode) = 0;
    virtual McpActionResult SetEdl(const McpEdlRequest& request) = 0;
    virtual McpActionResult CaptureViewport(const McpCaptureRequest& request) = 0;
    virtual McpActionResult PixelsToWorld(int captureId, const std::vector<McpPixel>& pixels,
                                          bool snapToNearestPoint, double snapRadiusPx) = 0;
};

} // namespace korvane::mcp
