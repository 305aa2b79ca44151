/*
 * Keeps the MCP tools in a map keyed by name and serves the protocol's "tools/list" and
 * "tools/call" methods, which RegisterToolMethods installs on a protocol handler. Call checks that
 * a name is present, that the tool is known and that the arguments match its input schema. Invoke
 * then runs the handler under an MCP command-source scope, the outcome is logged, and
 * ToolResultObject shapes the reply. Protocol-level problems come back as failures, while a
 * handler's own failure is still a successful reply, flagged with isError.
 */
#include "mcp/McpToolRegistry.h"

#include "core/logging/CommandSource.h"
#include "core/logging/LogStream.h"
#include "mcp/JsonSchemaCheck.h"

namespace korvane::mcp {

namespace {

// Builds the tools/call reply. Content always starts with one text item, which falls back to "OK"
// or "Tool call failed" when the handler gave no message. An image item follows only when image
// bytes exist, and those bytes are base64-encoded into a Latin-1 string.
QJsonObject ToolResultObject(const McpToolRegistry::CallResult& result)
{
    QString text = result.message;
    if (text.isEmpty())
        text = result.ok ? QStringLiteral("OK") : QStringLiteral("Tool call failed");
    QJsonArray content{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}}};
    if (!result.image.isEmpty()) {
        content.append(QJsonObject{
            {QStringLiteral("type"), QStringLiteral("image")},
            {QStringLiteral("mimeType"),
             result.imageMimeType.isEmpty() ? QStringLiteral("image/png") : result.imageMimeType},
            {QStringLiteral("data"), QString::fromLatin1(result.image.toBase64())},
        });
    }

    // structuredContent always carries the three change lists, even when they are empty, so a
    // reader finds them in every reply.
    QJsonObject structured{
        {QStringLiteral("created"), result.created},
        {QStringLiteral("modified"), result.modified},
        {QStringLiteral("deleted"), result.deleted},
    };
    if (!result.data.isUndefined())
        structured.insert(QStringLiteral("data"), result.data);

    return QJsonObject{
        {QStringLiteral("content"), content},
        {QStringLiteral("structuredContent"), structured},
        {QStringLiteral("isError"), !result.ok},
    };
}

} // namespace

void McpToolRegistry::Register(const Tool& tool)
{
    // QMap::insert replaces an existing entry, so registering the same name twice keeps only the
    // later tool.
    m_Tools.insert(tool.name, tool);
}

QJsonArray McpToolRegistry::List() const
{
    QJsonArray tools;
    // QMap iterates in key order, so the tools come out sorted by name.
    for (const Tool& tool : m_Tools) {
        tools.append(QJsonObject{
            {QStringLiteral("name"), tool.name},
            {QStringLiteral("description"), tool.description},
            {QStringLiteral("inputSchema"), tool.inputSchema},
        });
    }
    return tools;
}

McpProtocolHandler::MethodResult McpToolRegistry::Call(const QJsonValue& params)
{
    const QJsonObject call = params.toObject();
    const QString name = call.value(QLatin1String("name")).toString();
    if (name.isEmpty())
        return McpProtocolHandler::Failure(kInvalidParams, QStringLiteral("Missing required 'name' parameter"));
    const auto tool = m_Tools.constFind(name);
    if (tool == m_Tools.cend())
        return McpProtocolHandler::Failure(kInvalidParams, QStringLiteral("Unknown tool: %1").arg(name));

    // Absent arguments are validated and passed on as an empty object, not as an undefined value.
    const QJsonValue arguments = call.contains(QLatin1String("arguments")) ? call.value(QLatin1String("arguments"))
                                                                            : QJsonValue(QJsonObject());
    if (!tool->inputSchema.isEmpty()) {
        QString error;
        if (!ValidateJsonArguments(tool->inputSchema, arguments, error)) {
            return McpProtocolHandler::Failure(
                kInvalidParams, QStringLiteral("Invalid arguments for tool '%1': %2").arg(name, error));
        }
    }

    CallResult result;
    {
        // The scope ends with the block, so it covers only the handler's work and not the summary
        // logged below.
        const logging::CommandSourceScope source(logging::CommandSource::Mcp);
        result = Invoke(name, arguments);
    }
    logging::LogInfoText(QStringLiteral("MCP: %1 %2%3")
                             .arg(name, result.ok ? QStringLiteral("ok") : QStringLiteral("failed"),
                                  result.message.isEmpty() ? QString() : QStringLiteral(" - ") + result.message));
    // A failed tool still yields Success at the protocol level; the failure travels in the
    // result's isError field.
    return McpProtocolHandler::Success(ToolResultObject(result));
}

McpToolRegistry::CallResult McpToolRegistry::Invoke(const QString& name, const QJsonValue& arguments)
{
    const auto tool = m_Tools.constFind(name);
    // Invoke is public and looks the name up again; a tool registered without a handler is
    // reported as unknown.
    if (tool == m_Tools.cend() || !tool->handler) {
        CallResult failed;
        failed.ok = false;
        failed.message = QStringLiteral("Unknown tool: %1").arg(name);
        return failed;
    }
    // Copied: a handler may re-register tools while it runs.
    const Handler handler = tool->handler;
    return handler(arguments);
}

void RegisterToolMethods(McpProtocolHandler& handler, McpToolRegistry& registry)
{
    // Both lambdas capture the registry by reference, which is why it must outlive the handler.
    handler.RegisterMethod(QStringLiteral("tools/list"), [&registry](const QJsonValue&) {
        return McpProtocolHandler::Success(QJsonObject{{QStringLiteral("tools"), registry.List()}});
    });
    handler.RegisterMethod(QStringLiteral("tools/call"),
                           [&registry](const QJsonValue& params) { return registry.Call(params); });
}

} // namespace korvane::mcp
