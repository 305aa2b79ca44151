/*
 * Builds a test MCP server: it registers resource and tool methods on the server's handler, binds
 * the action tools to the fake target, adds four fixed JSON resources, records busy notifications
 * and then listens.
 */
#include "FakeServer.h"

#include "mcp/McpActionTools.h"

namespace korvane::test {

FakeServer::FakeServer()
{
    mcp::RegisterResourceMethods(server.Handler(), resources);
    mcp::RegisterToolMethods(server.Handler(), tools);
    mcp::RegisterActionTools(tools, target);
    const char* const uris[] = {"project.state", "project.geometry", "project.selection", "ui.capabilities"};
    for (const char* uri : uris) {
        const QString name = QString::fromLatin1(uri);
        resources.Register({name, name, "Fixed content for tests", "application/json", {}},
                           [name] { return QJsonObject{{"uri", name}, {"fake", true}}; });
    }
    // Every busy on/off notification is appended, so tests can check the sequence.
    server.m_BusyCallback = [this](bool on) { busyCalls.append(on); };
    server.Listen(0);
}

} // namespace korvane::test
