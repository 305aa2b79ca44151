/*
 * Keeps resources keyed by uri and answers the two resource methods. List reports each resource's
 * metadata. Read looks up the uri, calls its reader and wraps the returned object as compact JSON
 * text in a single contents item.
 */
#include "mcp/McpResourceRegistry.h"

#include <QJsonDocument>

namespace korvane::mcp {

void McpResourceRegistry::Register(const Resource& info, Reader read)
{
    Resource resource = info;
    resource.read = std::move(read);
    // insert replaces an earlier resource with the same uri, so the last registration wins. The
    // QMap also makes List come out in uri order.
    m_Resources.insert(resource.uri, std::move(resource));
}

QJsonArray McpResourceRegistry::List() const
{
    QJsonArray resources;
    for (const Resource& resource : m_Resources) {
        resources.append(QJsonObject{
            {QStringLiteral("uri"), resource.uri},
            {QStringLiteral("name"), resource.name},
            {QStringLiteral("description"), resource.description},
            {QStringLiteral("mimeType"), resource.mimeType},
        });
    }
    return resources;
}

McpProtocolHandler::MethodResult McpResourceRegistry::Read(const QJsonValue& params) const
{
    const QString uri = params.toObject().value(QLatin1String("uri")).toString();
    if (uri.isEmpty())
        return McpProtocolHandler::Failure(kInvalidParams, QStringLiteral("Missing required 'uri' parameter"));
    const auto resource = m_Resources.constFind(uri);
    // An entry whose reader is empty is reported the same way as an unknown uri.
    if (resource == m_Resources.cend() || !resource->read)
        return McpProtocolHandler::Failure(kInvalidParams, QStringLiteral("Unknown resource uri: %1").arg(uri));

    const QJsonObject item{
        {QStringLiteral("uri"), uri},
        {QStringLiteral("mimeType"), QStringLiteral("application/json")},
        {QStringLiteral("text"),
         QString::fromUtf8(QJsonDocument(resource->read()).toJson(QJsonDocument::Compact))},
    };
    // contents always holds exactly one item, whose mimeType is fixed to application/json whatever
    // the listed type says.
    return McpProtocolHandler::Success(QJsonObject{{QStringLiteral("contents"), QJsonArray{item}}});
}

void RegisterResourceMethods(McpProtocolHandler& handler, McpResourceRegistry& registry)
{
    // Both lambdas capture the registry by reference, which is why it has to outlive the handler.
    handler.RegisterMethod(QStringLiteral("resources/list"), [&registry](const QJsonValue&) {
        return McpProtocolHandler::Success(QJsonObject{{QStringLiteral("resources"), registry.List()}});
    });
    handler.RegisterMethod(QStringLiteral("resources/read"),
                           [&registry](const QJsonValue& params) { return registry.Read(params); });
}

} // namespace korvane::mcp
