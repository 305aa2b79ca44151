#pragma once

#include "geometry/VertexList.h"
#include "mainwindow/clouds/LoadedCloud.h"
#include "mcp/McpActionTarget.h"
#include "mcp/McpCapture.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QWidget;

namespace korvane {

class ControlPanel;
class DrawingCommits;
class EditingSession;
class ExportCommands;
class PointCloudGLWidget;
class ProjectCommands;
class ProjectDocument;
class TopologyCommands;
class WindowPrompts;
struct PendingEdits;

// What the agent's operations reach in the window. The getters may return
// null: the viewport and the panel come and go with their docks.
struct McpWindowParts {
    QWidget* window = nullptr; // root of the object-name lookups
    ProjectDocument* document = nullptr;
    ProjectCommands* projects = nullptr;
    LoadedClouds* clouds = nullptr;
    PendingEdits* edits = nullptr;
    WindowPrompts* prompts = nullptr;
    std::function<PointCloudGLWidget*()> viewport;
    std::function<ControlPanel*()> controlPanel;
    std::function<bool()> edgeDetectionBusy;
    std::function<bool(const QString& path)> openProject;
    std::function<void(const QString&)> toastError;
    // The current record of the select pick list: file id and index, or
    // empty and -1.
    std::function<std::pair<QString, int>()> selection;
    // The window's record edits and history; null until they are wired.
    std::function<EditingSession*()> editing;
    // The commits of drawn shapes; null until they are wired.
    std::function<DrawingCommits*()> drawing;
    std::function<ExportCommands*()> exports;
    // The polygon-from-polylines and cut commands; null until wired.
    std::function<TopologyCommands*()> topology;
};

// The points as one coordinate list, x, y, z per vertex.
XyzList FlattenPoints(const std::vector<mcp::McpPoint>& points);
// "file[index]", as the tools' messages name a record.
QString RefLabel(const mcp::McpGeometryRef& ref);

// The window's side of the MCP tools: one operation per tool, on the GUI
// thread. While a call runs no message box opens (the command source is
// MCP): what it would have said becomes the call's failure, is logged and
// shown as a toast.
class McpActionTargetAdapter final : public mcp::McpActionTarget
{
public:
    explicit McpActionTargetAdapter(McpWindowParts parts);

    static constexpr int kCaptureCapacity = 8;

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

    // Engaged while an edge-detection job exists.
    std::optional<mcp::McpActionResult> EdgeDetectionGuard() const;
    const McpCaptureCache& Captures() const { return m_Captures; }

private:
    // Runs `work`, turning the message boxes it would have shown into the
    // call's failure.
    mcp::McpActionResult Run(const std::function<mcp::McpActionResult()>& work);
    mcp::McpActionResult Guarded(const std::function<mcp::McpActionResult()>& work);

    EditingSession* Editing() const;
    // Why `ref` cannot be edited in place (empty when it can); `deletion`
    // also refuses a record that is deleted already.
    QString RecordProblem(const mcp::McpGeometryRef& ref, bool deletion) const;

    mcp::McpActionResult DoLoadFile(const QString& path);
    mcp::McpActionResult DoUndoRedo(bool redo);
    mcp::McpActionResult DoSetSelection(const std::vector<mcp::McpGeometryRef>& ids);
    mcp::McpActionResult DoDeleteGeometry(const std::vector<mcp::McpGeometryRef>& ids);
    mcp::McpActionResult DoSetLayer(const std::vector<mcp::McpGeometryRef>& ids, int layerCode);
    mcp::McpActionResult DoDrawPoint(const mcp::McpPoint& point, int layerCode);
    // A polyline, or with `polygon` a polygon, through the points.
    mcp::McpActionResult DoDrawLine(const std::vector<mcp::McpPoint>& points, int layerCode, bool polygon);
    mcp::McpActionResult DoRunPolygonFromPolylines(const std::vector<mcp::McpGeometryRef>& polylineIds,
                                                   int layerCode);
    mcp::McpActionResult DoCutPolygon(const mcp::McpGeometryRef& polygonId, const std::vector<mcp::McpPoint>& cutLine);
    mcp::McpActionResult DoCommitShape(const QString& kind, const std::vector<mcp::McpPoint>& points,
                                       int layerCode);
    mcp::McpActionResult DoExportShapefile(const QString& path);
    // The draws need a project and the viewport; null when either is missing.
    DrawingCommits* DrawingTarget() const;
    // Lists the record a draw just committed: the commit selects it.
    mcp::McpActionResult CreatedRecord(const QString& what) const;
    mcp::McpActionResult DoSaveProject();
    mcp::McpActionResult DoArmTool(const QString& toolId);
    mcp::McpActionResult DoSetSnapMode(const QString& mode);
    mcp::McpActionResult DoGetWidgetValue(const QString& objectName);
    mcp::McpActionResult DoSetWidgetValue(const QString& objectName, const QJsonValue& value);
    mcp::McpActionResult DoSetCamera(const mcp::McpCameraRequest& request);
    mcp::McpActionResult DoSetColorMode(int mode);
    mcp::McpActionResult DoSetEdl(const mcp::McpEdlRequest& request);
    mcp::McpActionResult DoCaptureViewport(const mcp::McpCaptureRequest& request);
    mcp::McpActionResult DoPixelsToWorld(int captureId, const std::vector<mcp::McpPixel>& pixels,
                                         bool snapToNearestPoint, double snapRadiusPx);

    McpWindowParts m_Parts;
    McpCaptureCache m_Captures{kCaptureCapacity};
};

} // namespace korvane
