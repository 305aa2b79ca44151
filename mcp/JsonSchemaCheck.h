#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace korvane::mcp {

// The JSON Schema subset the tool schemas use: "type", "enum", "required",
// "properties" and "items", applied recursively. A schema without a string
// "type" accepts anything. On false, `error` holds the reason, nested
// ("field 'points': item 2: field 'x': ...").
bool ValidateJsonArguments(const QJsonObject& schema, const QJsonValue& value, QString& error);

// "boolean", "number", "integer" (no fractional part), "string", "array" and
// "object"; any other name matches nothing.
bool JsonTypeMatches(const QString& typeName, const QJsonValue& value);

} // namespace korvane::mcp
