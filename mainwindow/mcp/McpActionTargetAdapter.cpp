#include "mainwindow/mcp/McpActionTargetAdapter.h"

#include "mainwindow/export/ExportCommands.h"
#include "mainwindow/project/ProjectCommands.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "mcp/McpActionTools.h"
#include "project/ProjectDocument.h"
#include "project/ProjectFileCheck.h"

#include <QFileInfo>
#include <QJsonObject>

namespace korvane {

using mcp::FailResult;
using mcp::McpActionResult;

McpActionTargetAdapter::McpActionTargetAdapter(McpWindowParts parts)
    : m_Parts(std::move(parts))
{
}

McpActionResult McpActionTargetAdapter::Run(const std::function<McpActionResult()>& work)
{
    const qsizetype askedBefore = m_Parts.prompts ? m_Parts.prompts->Asked().size() : 0;
    McpActionResult result = work();
    if (!m_Parts.prompts)
        return result;
    // The prompts answer every box with its default while the command source
    // is MCP, so a box raised here was never seen: its text is the outcome.
    // An information box tells how the work went; the other boxes and
    // prompts mean it did not go as asked.
    QStringList failures;
    QStringList notes;
    const QStringList& asked = m_Parts.prompts->Asked();
    const QList<QMessageBox::Icon>& icons = m_Parts.prompts->AskedIcons();
    for (qsizetype i = askedBefore; i < asked.size(); ++i)
        (icons.value(i) == QMessageBox::Information ? notes : failures).append(asked.at(i));
    if (asked.size() == askedBefore)
        return result;
    const QString said = (notes + failures).join(QStringLiteral("\n"));
    result.message = result.message.isEmpty() ? said : result.message + QStringLiteral("\n") + said;
    if (failures.isEmpty())
        return result;
    if (m_Parts.toastError)
        m_Parts.toastError(failures.join(QStringLiteral("\n")));
    result.ok = false;
    return result;
}

std::optional<McpActionResult> McpActionTargetAdapter::EdgeDetectionGuard() const
{
    if (m_Parts.edgeDetectionBusy && m_Parts.edgeDetectionBusy())
        return FailResult(QStringLiteral("Edge Detection is running — pause and accept, or cancel it first."));
    return std::nullopt;
}

McpActionResult McpActionTargetAdapter::Guarded(const std::function<McpActionResult()>& work)
{
    if (std::optional<McpActionResult> refused = EdgeDetectionGuard())
        return *refused;
    return Run(work);
}

// --- project ---

McpActionResult McpActionTargetAdapter::DoLoadFile(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return FailResult(QStringLiteral("File not found: %1").arg(path));
    // Found out here, so that no message box waits for a user.
    if (QString error; !CheckProjectFile(path, &error))
        return FailResult(QStringLiteral("Failed to open project: %1\n%2").arg(path, error));
    if (!m_Parts.openProject || !m_Parts.document)
        return FailResult(QStringLiteral("Failed to open project: %1").arg(path));
    // The project open before stays open when the switch is refused (its
    // save failed, or another Korvane holds the new one): the open's own
    // answer tells, and the boxes it raised say why.
    if (!m_Parts.openProject(path) || !m_Parts.document->IsOpen())
        return FailResult(QStringLiteral("Failed to open project: %1").arg(path));
    McpActionResult result;
    result.message = QStringLiteral("Opened %1").arg(path);
    return result;
}

McpActionResult McpActionTargetAdapter::DoSaveProject()
{
    if (!m_Parts.document || !m_Parts.document->IsOpen())
        return FailResult(QStringLiteral("No project is open."));
    // Saved without a box: a failure is the call's answer, not a window the
    // agent cannot see.
    if (!m_Parts.projects || !m_Parts.projects->Save(false)) {
        const QString cause = m_Parts.projects ? m_Parts.projects->LastSaveError() : QString();
        return FailResult(cause.isEmpty() ? QStringLiteral("The project could not be saved.") : cause);
    }
    return McpActionResult();
}

McpActionResult McpActionTargetAdapter::DoExportShapefile(const QString& path)
{
    ExportCommands* exports = m_Parts.exports ? m_Parts.exports() : nullptr;
    if (!exports || !m_Parts.document || !m_Parts.document->IsOpen())
        return FailResult(QStringLiteral("No project is open."));
    const ExportCommands::Outcome outcome = exports->ExportShapefileTo(path);
    if (!outcome.ok)
        return FailResult(outcome.message);
    McpActionResult result;
    result.message = outcome.message;
    result.data = QJsonObject{{QStringLiteral("path"), path}, {QStringLiteral("records"), outcome.records}};
    return result;
}

McpActionResult McpActionTargetAdapter::LoadFile(const QString& path)
{
    return Run([&] { return DoLoadFile(path); });
}

McpActionResult McpActionTargetAdapter::SaveProject()
{
    return Run([&] { return DoSaveProject(); });
}

McpActionResult McpActionTargetAdapter::ExportShapefile(const QString& path)
{
    return Run([&] { return DoExportShapefile(path); });
}

// --- editing: McpEditActions.cpp, McpDrawActions.cpp and McpTopologyActions.cpp ---

McpActionResult McpActionTargetAdapter::SetLayer(const std::vector<mcp::McpGeometryRef>& ids, int layerCode)
{
    return Guarded([&] { return DoSetLayer(ids, layerCode); });
}

McpActionResult McpActionTargetAdapter::DeleteGeometry(const std::vector<mcp::McpGeometryRef>& ids)
{
    return Guarded([&] { return DoDeleteGeometry(ids); });
}

McpActionResult McpActionTargetAdapter::SetSelection(const std::vector<mcp::McpGeometryRef>& ids)
{
    return Run([&] { return DoSetSelection(ids); });
}

McpActionResult McpActionTargetAdapter::Undo()
{
    return Guarded([&] { return DoUndoRedo(false); });
}

McpActionResult McpActionTargetAdapter::Redo()
{
    return Guarded([&] { return DoUndoRedo(true); });
}

McpActionResult McpActionTargetAdapter::DrawPoint(const mcp::McpPoint& point, int layerCode)
{
    return Guarded([&] { return DoDrawPoint(point, layerCode); });
}

McpActionResult McpActionTargetAdapter::DrawPolyline(const std::vector<mcp::McpPoint>& points, int layerCode)
{
    return Guarded([&] { return DoDrawLine(points, layerCode, false); });
}

McpActionResult McpActionTargetAdapter::DrawPolygon(const std::vector<mcp::McpPoint>& points, int layerCode)
{
    return Guarded([&] { return DoDrawLine(points, layerCode, true); });
}

McpActionResult McpActionTargetAdapter::RunPolygonFromPolylines(const std::vector<mcp::McpGeometryRef>& polylineIds,
                                                                int layerCode)
{
    return Guarded([&] { return DoRunPolygonFromPolylines(polylineIds, layerCode); });
}

McpActionResult McpActionTargetAdapter::CutPolygon(const mcp::McpGeometryRef& polygonId,
                                                   const std::vector<mcp::McpPoint>& cutLine)
{
    return Guarded([&] { return DoCutPolygon(polygonId, cutLine); });
}

McpActionResult McpActionTargetAdapter::CommitShape(const QString& kind, const std::vector<mcp::McpPoint>& points,
                                                    int layerCode)
{
    return Guarded([&] { return DoCommitShape(kind, points, layerCode); });
}

// --- controls and view: McpControlActions.cpp and McpViewActions.cpp ---

McpActionResult McpActionTargetAdapter::ArmTool(const QString& toolId)
{
    return Guarded([&] { return DoArmTool(toolId); });
}

McpActionResult McpActionTargetAdapter::SetSnapMode(const QString& mode)
{
    return Run([&] { return DoSetSnapMode(mode); });
}

McpActionResult McpActionTargetAdapter::GetWidgetValue(const QString& objectName)
{
    return Run([&] { return DoGetWidgetValue(objectName); });
}

McpActionResult McpActionTargetAdapter::SetWidgetValue(const QString& objectName, const QJsonValue& value)
{
    return Guarded([&] { return DoSetWidgetValue(objectName, value); });
}

McpActionResult McpActionTargetAdapter::SetCamera(const mcp::McpCameraRequest& request)
{
    return Run([&] { return DoSetCamera(request); });
}

McpActionResult McpActionTargetAdapter::SetColorMode(int mode)
{
    return Run([&] { return DoSetColorMode(mode); });
}

McpActionResult McpActionTargetAdapter::SetEdl(const mcp::McpEdlRequest& request)
{
    return Run([&] { return DoSetEdl(request); });
}

McpActionResult McpActionTargetAdapter::CaptureViewport(const mcp::McpCaptureRequest& request)
{
    return Run([&] { return DoCaptureViewport(request); });
}

McpActionResult McpActionTargetAdapter::PixelsToWorld(int captureId, const std::vector<mcp::McpPixel>& pixels,
                                                      bool snapToNearestPoint, double snapRadiusPx)
{
    return Run([&] { return DoPixelsToWorld(captureId, pixels, snapToNearestPoint, snapRadiusPx); });
}

} // namespace korvane
