#pragma once

#include "mainwindow/mcp/McpActionTargetAdapter.h"
#include "mcp/McpResourceRegistry.h"
#include "mcp/McpToolRegistry.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace korvane {

namespace mcp {
class McpHttpServer;
}

// The MCP server of the window and everything it serves: the 23 tools over
// the window's action target and the four resources read from the live
// window. It listens only while the user keeps it switched on.
class McpHost : public QObject
{
    Q_OBJECT
public:
    // `editMode`: the window's application mode is editing.
    McpHost(McpWindowParts parts, std::function<bool()> editMode, QObject* parent = nullptr);
    ~McpHost() override;

    // Listens on the configured port when "mcp/enabled" is set; a failure
    // writes the setting back to false. Returns whether it listens.
    bool StartIfEnabled();
    // Stores the choice, then listens or stops; false when listening failed
    // (the setting is then false again).
    bool SetEnabled(bool on);
    bool IsListening() const;
    quint16 Port() const;
    // "http://127.0.0.1:<port>/mcp"; empty while not listening.
    QString ConnectionUrl() const;

    mcp::McpHttpServer& Server() { return *m_Server; }
    McpActionTargetAdapter& Target() { return *m_Target; }
    mcp::McpToolRegistry& Tools() { return m_Tools; }
    mcp::McpResourceRegistry& Resources() { return m_Resources; }

    // The readers of "project.state", "project.geometry" and
    // "project.selection".
    QJsonObject BuildStateJson() const;
    QJsonObject BuildGeometryJson() const;
    QJsonObject BuildSelectionJson() const;

private:
    void RegisterResources();
    void ShowBusy(bool busy);

    McpWindowParts m_Parts;
    std::function<bool()> m_EditMode;
    // Ends last: its destructor stops listening and closes every connection.
    mcp::McpHttpServer* m_Server = nullptr;
    mcp::McpResourceRegistry m_Resources;
    mcp::McpToolRegistry m_Tools;
    std::unique_ptr<McpActionTargetAdapter> m_Target;
};

} // namespace korvane
