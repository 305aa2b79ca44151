#pragma once

#include "mcp/McpProtocolHandler.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <functional>

namespace korvane::mcp {

// Read-only JSON documents by uri; serves "resources/list" and
// "resources/read". Every read builds its content anew.
class McpResourceRegistry
{
public:
    using Reader = std::function<QJsonObject()>;

    struct Resource {
        QString uri;
        QString name;
        QString description;
        // Listed only: a read always answers "application/json".
        QString mimeType;
        Reader read;
    };

    // Stores the reader given here; the reader member of `info` is not used.
    void Register(const Resource& info, Reader read);
    QJsonArray List() const;
    McpProtocolHandler::MethodResult Read(const QJsonValue& params) const;

private:
    QMap<QString, Resource> m_Resources;
};

// "resources/list" and "resources/read" on the handler; the registry must
// outlive it.
void RegisterResourceMethods(McpProtocolHandler& handler, McpResourceRegistry& registry);

} // namespace korvane::mcp
