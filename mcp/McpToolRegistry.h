#pragma once

#include "mcp/McpProtocolHandler.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>

#include <functional>

namespace korvane::mcp {

// The MCP tools by name, each with a description, an input schema and a
// handler; serves "tools/list" and "tools/call".
class McpToolRegistry
{
public:
    // The same fields in the same order as McpActionResult.
    struct CallResult {
        bool ok = true;
        QJsonArray created;
        QJsonArray modified;
        QJsonArray deleted;
        // Undefined leaves "data" out of the reply.
        QJsonValue data;
        QString message;
        QByteArray image;
        // Empty means "image/png".
        QString imageMimeType;
    };
    using Handler = std::function<CallResult(const QJsonValue& arguments)>;

    struct Tool {
        QString name;
        QString description;
        // Empty: the arguments are not checked.
        QJsonObject inputSchema;
        Handler handler;
    };

    void Register(const Tool& tool);
    QJsonArray List() const;
    McpProtocolHandler::MethodResult Call(const QJsonValue& params);
    CallResult Invoke(const QString& name, const QJsonValue& arguments);

private:
    QMap<QString, Tool> m_Tools;
};

// "tools/list" and "tools/call" on the handler; the registry must outlive it.
void RegisterToolMethods(McpProtocolHandler& handler, McpToolRegistry& registry);

} // namespace korvane::mcp
