#pragma once

#include "mcp/McpActionTarget.h"
#include "mcp/McpToolRegistry.h"

#include <QJsonObject>

namespace korvane::mcp {

// Shared schema fragments; every tool that uses one gets an identical copy.
QJsonObject GeometryRefSchema();
QJsonObject PointSchema();
QJsonObject NumberArraySchema();
QJsonObject GeometryRefListSchema();
QJsonObject PointsWithLayerSchema();

McpToolRegistry::CallResult ToCallResult(const McpActionResult& result);
// A refused call: ok false, nothing listed, data null, the message.
McpActionResult FailResult(const QString& message);

// Registers the 23 action tools; tool N calls operation N of the target, which
// must outlive the registry.
void RegisterActionTools(McpToolRegistry& registry, McpActionTarget& target);

} // namespace korvane::mcp
