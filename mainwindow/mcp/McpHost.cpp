/*
 * Runs the window's MCP server. The constructor wires the server's request handler to a resource
 * registry and a tool registry, adds the action tools over the window's action target, and
 * registers four JSON resources that rebuild from the live window on every read. Starting and
 * switching keep the enabled setting in step with whether the server really listens, writing false
 * when listening fails. While the server reports work, the viewport shows a busy message. The
 * readers collect project, mode, selection, camera, clouds and layers into plain info structures
 * that the mcp serializers turn into JSON.
 */
#include "mainwindow/mcp/McpHost.h"

#include "core/FindObjectByName.h"
#include "mcp/McpActionTools.h"
#include "mcp/McpHttpServer.h"
#include "mcp/McpSettings.h"
#include "mcp/McpStateJson.h"
#include "mcp/McpUiControls.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"

#include <QAction>
#include <QCoreApplication>
#include <QWidget>

namespace korvane {

namespace {

// Reads three consecutive doubles, so the pointer must have at least three values behind it.
mcp::Triple Triple(const double* values)
{
    return {values[0], values[1], values[2]};
}

// The armed select tool by its checked action; other armed tools are not
// reported.
QString ArmedSelectTool(QObject* window)
{
    // Checked in list order, and the first checked action wins; with only "select.polygon"
    // checked, that id is returned. The result is an empty string when none is found or checked.
    static const char* const kSelectTools[] = {"select.any", "select.point", "select.polyline", "select.polygon"};
    for (const char* id : kSelectTools) {
        // A missing object, or one that is not a QAction, is skipped.
        auto* action = qobject_cast<QAction*>(FindObjectByName(window, QLatin1String(id)));
        if (action && action->isChecked())
            return QLatin1String(id);
    }
    return {};
}

} // namespace

// Members initialize in declaration order, so m_Parts is already moved in when m_Target is built
// from it. The server is parented to the host.
McpHost::McpHost(McpWindowParts parts, std::function<bool()> editMode, QObject* parent)
    : QObject(parent)
    , m_Parts(std::move(parts))
    , m_EditMode(std::move(editMode))
    , m_Server(new mcp::McpHttpServer(this))
    , m_Target(std::make_unique<McpActionTargetAdapter>(m_Parts))
{
    mcp::RegisterResourceMethods(m_Server->Handler(), m_Resources);
    mcp::RegisterToolMethods(m_Server->Handler(), m_Tools);
    // Tools and resources go into the registries that the handler was just given.
    mcp::RegisterActionTools(m_Tools, *m_Target);
    RegisterResources();
    // The callback captures this, which is why the destructor clears it first.
    m_Server->m_BusyCallback = [this](bool busy) { ShowBusy(busy); };
}

McpHost::~McpHost()
{
    // Cleared before Stop, so a busy report raised while connections close does not reach a host
    // that is being destroyed.
    m_Server->m_BusyCallback = nullptr;
    m_Server->Stop();
}

bool McpHost::StartIfEnabled()
{
    if (!mcp::IsEnabledInSettings())
        return false;
    // Already listening counts as success, so a repeated call does not bind the port again.
    if (m_Server->IsListening() || m_Server->Listen(mcp::ConfiguredPort()))
        return true;
    // After a failed listen, the setting goes back to false, so the next start does not try again
    // until the user switches it on.
    mcp::SetEnabledInSettings(false);
    return false;
}

bool McpHost::SetEnabled(bool on)
{
    // The choice is stored before acting; switching off always returns true.
    mcp::SetEnabledInSettings(on);
    if (!on) {
        m_Server->Stop();
        return true;
    }
    if (m_Server->IsListening() || m_Server->Listen(mcp::ConfiguredPort()))
        return true;
    mcp::SetEnabledInSettings(false);
    return false;
}

bool McpHost::IsListening() const
{
    return m_Server->IsListening();
}

quint16 McpHost::Port() const
{
    return m_Server->Port();
}

QString McpHost::ConnectionUrl() const
{
    if (!m_Server->IsListening())
        return {};
    return QStringLiteral("http://127.0.0.1:%1/mcp").arg(m_Server->Port());
}

void McpHost::ShowBusy(bool busy)
{
    // Without a viewport, the busy state is simply not shown.
    PointCloudGLWidget* viewport = m_Parts.viewport ? m_Parts.viewport() : nullptr;
    if (viewport) {
        viewport->SetBusyMessage(busy, QCoreApplication::translate("korvane::PointCloudGLWidget",
                                                                   "AI work in progress, please wait..."));
    }
}

void McpHost::RegisterResources()
{
    const QString json = QStringLiteral("application/json");
    // Each lambda captures this, so every read rebuilds the JSON from the window's current state.
    m_Resources.Register({QStringLiteral("project.state"), QStringLiteral("Project State"),
                          QStringLiteral("Loaded clouds, camera pose, layers, mode, and selection."), json, {}},
                         [this] { return BuildStateJson(); });
    m_Resources.Register(
        {QStringLiteral("project.geometry"), QStringLiteral("Project Geometry"),
         QStringLiteral("GeoJSON-shaped in-session edited geometry (points/polylines/polygons/rectangles)."), json, {}},
        [this] { return BuildGeometryJson(); });
    m_Resources.Register({QStringLiteral("project.selection"), QStringLiteral("Project Selection"),
                          QStringLiteral("The currently selected geometry record, if any."), json, {}},
                         [this] { return BuildSelectionJson(); });
    m_Resources.Register(
        {QStringLiteral("ui.capabilities"), QStringLiteral("UI Capabilities"),
         QStringLiteral("Every named control and command reachable by object name (arm_tool, get_widget_value, "
                        "set_widget_value): kind, enabled, current value, range or items, and whether generic "
                        "dispatch refuses it (deniable)."),
         json, {}},
        [this] { return mcp::BuildUiCapabilities(m_Parts.window); });
}

QJsonObject McpHost::BuildStateJson() const
{
    mcp::ProjectStateInfo info;
    const ProjectDocument* document = m_Parts.document;
    if (document && document->IsOpen()) {
        info.projectPath = document->ProjectFilePath();
        info.projectDirty = document->IsDirty();
    }
    // An empty mode callback reads as view mode.
    info.mode = m_EditMode && m_EditMode() ? QStringLiteral("edit") : QStringLiteral("view");
    info.armedTool = ArmedSelectTool(m_Parts.window);
    if (m_Parts.selection) {
        const auto [cloudId, index] = m_Parts.selection();
        info.selectionCloudId = cloudId;
        // An index is reported only together with a file id; without one it is -1.
        info.selectionPolylineIndex = cloudId.isEmpty() ? -1 : index;
    }
    if (PointCloudGLWidget* viewport = m_Parts.viewport ? m_Parts.viewport() : nullptr) {
        const Camera& camera = viewport->GetCamera();
        info.hasCamera = true;
        camera.GetPosition(info.camera.position[0], info.camera.position[1], info.camera.position[2]);
        camera.GetFocalPoint(info.camera.focalPoint[0], info.camera.focalPoint[1], info.camera.focalPoint[2]);
        camera.GetViewUp(info.camera.viewUp[0], info.camera.viewUp[1], info.camera.viewUp[2]);
        info.camera.viewAngle = camera.GetViewAngle();
    }
    if (m_Parts.clouds) {
        for (const auto& cloud : *m_Parts.clouds) {
            if (!cloud)
                continue;
            mcp::CloudInfo entry;
            // Geometry takes precedence, so a cloud with both geometry and ortho reports "cad".
            entry.kind = cloud->geometry ? QStringLiteral("cad")
                         : cloud->ortho  ? QStringLiteral("orthophoto")
                                         : QStringLiteral("pointcloud");
            entry.cloudId = QString::fromStdString(cloud->id);
            entry.filePath = QString::fromStdString(cloud->path);
            entry.visible = cloud->visible;
            // bounds holds six doubles: the minimum corner, then the maximum corner.
            entry.boxMin = Triple(cloud->bounds);
            entry.boxMax = Triple(cloud->bounds + 3);
            info.clouds.push_back(entry);
        }
    }
    if (document) {
        for (const LayerDefinition& layer : document->LayerCatalog().Layers())
            info.layers.push_back({layer.code, layer.name, layer.color.name(QColor::HexRgb).toLower()});
        for (const QString& column : document->AttributeSchema())
            info.attributeSchema.append(column);
    }
    return mcp::BuildStateObject(info);
}

QJsonObject McpHost::BuildGeometryJson() const
{
    QMap<int, mcp::LayerStyle> layers;
    if (m_Parts.document) {
        for (const LayerDefinition& layer : m_Parts.document->LayerCatalog().Layers()) {
            // When two layers share a code, the first in catalog order keeps the style.
            if (!layers.contains(layer.code))
                layers.insert(layer.code, {layer.name.toStdString(), layer.typeMask, layer.color.rgba()});
        }
    }
    static const PendingEdits kNone;
    // Without an edits pointer, a static empty PendingEdits is passed, so the reader still
    // answers.
    return mcp::BuildGeometryCollection(m_Parts.edits ? *m_Parts.edits : kNone, layers);
}

QJsonObject McpHost::BuildSelectionJson() const
{
    // No accessor gives the same form as no selection: an empty id and -1.
    if (!m_Parts.selection)
        return mcp::BuildSelectionObject(QString(), -1);
    const auto [cloudId, index] = m_Parts.selection();
    return mcp::BuildSelectionObject(cloudId, index);
}

} // namespace korvane
