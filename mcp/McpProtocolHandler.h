#pragma once

#include "mcp/JsonRpc.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace korvane::mcp {

// Turns one JSON-RPC message into at most one response: runs the MCP
// handshake with a session per client and dispatches every other method to the
// registered handlers. GUI thread only.
class McpProtocolHandler
{
public:
    struct MethodResult {
        bool ok = false;
        QJsonValue result;
        int errorCode = kInternalError;
        QString errorMessage;
    };
    using Method = std::function<MethodResult(const QJsonValue& params)>;

    struct HandleResult {
        std::optional<QJsonObject> response;
        // Set only when this message opened a new session.
        QString sessionId;
    };

    // Sessions a client forgot stay until this many newer ones push them out,
    // least recently used first.
    static constexpr int kMaxSessions = 256;

    void RegisterMethod(const QString& name, Method handler);
    HandleResult Handle(const JsonRpcRequest& request, const QString& sessionId);

    static MethodResult Success(const QJsonValue& result);
    static MethodResult Failure(int code, const QString& message);

private:
    struct Session {
        bool initialized = false;
        quint64 lastUse = 0;
    };

    QJsonObject InitializeResult(const QJsonValue& params, QString& newSessionId);
    // Marks the session used; false when it is unknown.
    bool Touch(const QString& sessionId);

    QMap<QString, Session> m_Sessions;
    QMap<QString, Method> m_Methods;
    quint64 m_UseClock = 0;
};

} // namespace korvane::mcp
