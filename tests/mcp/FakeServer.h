#pragma once

#include "FakeActionTarget.h"
#include "mcp/McpHttpServer.h"
#include "mcp/McpResourceRegistry.h"
#include "mcp/McpToolRegistry.h"

namespace korvane::test {

// The MCP server as the main window builds it, with the fake target behind
// the 23 tools and four small fixed resources; listens on a free port.
struct FakeServer {
    FakeServer();

    FakeActionTarget target;
    mcp::McpToolRegistry tools;
    mcp::McpResourceRegistry resources;
    mcp::McpHttpServer server;
    QList<bool> busyCalls;
};

} // namespace korvane::test
