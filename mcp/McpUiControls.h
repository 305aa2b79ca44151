#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

class QObject;

namespace korvane::mcp {

// The kind of a control an agent can address by object name: "action",
// "slider", "combo", "lineedit", "checkbox", "radio", "spinbox" or
// "doublespinbox"; empty for anything else (and for null).
QString ControlKind(QObject* object);

// "file." and "project." names open dialogs or end the session.
bool IsDeniableName(const QString& name);
// Why generic dispatch refuses to run or set `name` (`noun` is "commands" or
// "controls"); empty when it may. Besides the "file."
// and "project." names this covers commands that open a modal window (the
// agent would wait on a user) and the switches of the MCP server itself.
QString RefusalReason(const QString& name, const QString& noun);
bool IsRefusedName(const QString& name);

bool IsControlEnabled(QObject* object);

// Empty when `value` is a whole number within [min, max].
QString CheckWholeNumber(const QJsonValue& value, int min, int max);
// Empty when `value` suits the control; changes nothing.
QString SetControlValue(QObject* control, const QJsonValue& value);

// {"capabilities": [...]}: every named control under `root`, sorted by name.
QJsonObject BuildUiCapabilities(QObject* root);

} // namespace korvane::mcp
