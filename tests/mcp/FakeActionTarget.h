#pragma once

#include "mcp/McpActionTarget.h"

#include <QJsonObject>
#include <QList>

#include <functional>

namespace korvane::test {

// Records every operation with its arguments as JSON and answers with a
// preset result; stands in for the main window.
class FakeActionTarget : public mcp::McpActionTarget
{
public:
    // One recorded operation: the C++ method name, such as "SetLayer", and its arguments as JSON.
    struct Call {
        QString operation;
        QJsonObject arguments;
    };

    // Kept in call order and never cleared by this class, so tests build a fresh target for each
    // case.
    QList<Call> calls;
    // Returned by every operation. It stays default-constructed until a test sets it.
    mcp::McpActionResult result;
    // Runs inside every operation, before it answers.
    std::function<void(const QString& operation)> during;

    mcp::McpActionResult LoadFile(const QString& path) override;
    mcp::McpActionResult SaveProject() override;
    mcp::McpActionResult ExportShapefile(const QString& path) override;
    mcp::McpActionResult SetLayer(const std::vector<mcp::McpGeometryRef>& ids, int layerCode) override;
    mcp::McpActionResult DeleteGeometry(const std::vector<mcp::McpGeometryRef>& ids) override;
    mcp::McpActionResult SetSelection(const std::vector<mcp::McpGeometryRef>& ids) override;
    mcp::McpActionResult ArmTool(const QString& toolId) override;
    mcp::McpActionResult SetSnapMode(const QString& mode) override;
    mcp::McpActionResult GetWidgetValue(const QString& objectName) override;
    mcp::McpActionResult SetWidgetValue(const QString& objectName, const QJsonValue& value) override;
    mcp::McpActionResult Undo() override;
    mcp::McpActionResult Redo() override;
    mcp::McpActionResult DrawPoint(const mcp::McpPoint& point, int layerCode) override;
    mcp::McpActionResult DrawPolyline(const std::vector<mcp::McpPoint>& points, int layerCode) override;
    mcp::McpActionResult DrawPolygon(const std::vector<mcp::McpPoint>& points, int layerCode) override;
    mcp::McpActionResult RunPolygonFromPolylines(const std::vector<mcp::McpGeometryRef>& polylineIds,
                                                 int layerCode) override;
    mcp::McpActionResult CutPolygon(const mcp::McpGeometryRef& polygonId,
                                    const std::vector<mcp::McpPoint>& cutLine) override;
    mcp::McpActionResult CommitShape(const QString& kind, const std::vector<mcp::McpPoint>& points,
                                     int layerCode) override;
    mcp::McpActionResult SetCamera(const mcp::McpCameraRequest& request) override;
    mcp::McpActionResult SetColorMode(int mode) override;
    mcp::McpActionResult SetEdl(const mcp::McpEdlRequest& request) override;
    mcp::McpActionResult CaptureViewport(const mcp::McpCaptureRequest& request) override;
    mcp::McpActionResult PixelsToWorld(int captureId, const std::vector<mcp::McpPixel>& pixels,
                                       bool snapToNearestPoint, double snapRadiusPx) override;

private:
    // The default empty arguments serve operations without parameters, such as Undo and
    // SaveProject.
    mcp::McpActionResult Record(const QString& operation, const QJsonObject& arguments = {});
};

} // namespace korvane::test
