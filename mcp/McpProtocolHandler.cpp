/*
 * Implements message dispatch for the handler. initialize opens a new session, and
 * notifications/initialized marks that session ready. Every other method needs a known,
 * initialized session before ping is answered or a registered handler runs. Sessions sit in a map
 * keyed by id, and each use stamps them with a rising counter so that the least recently used one
 * can be evicted when the map is full. Each path builds a response only when the request carries
 * an id, so notifications never get one, not even an error.
 */
#include "mcp/McpProtocolHandler.h"

#include "core/Version.h"

#include <QUuid>

namespace korvane::mcp {

namespace {

const QString kSessionNotInitialized =
    QStringLiteral("Session not initialized — send initialize then notifications/initialized first");

} // namespace

void McpProtocolHandler::RegisterMethod(const QString& name, Method handler)
{
    m_Methods.insert(name, std::move(handler));
}

McpProtocolHandler::MethodResult McpProtocolHandler::Success(const QJsonValue& result)
{
    MethodResult answer;
    answer.ok = true;
    answer.result = result;
    return answer;
}

McpProtocolHandler::MethodResult McpProtocolHandler::Failure(int code, const QString& message)
{
    MethodResult answer;
    answer.errorCode = code;
    answer.errorMessage = message;
    return answer;
}

McpProtocolHandler::HandleResult McpProtocolHandler::Handle(const JsonRpcRequest& request,
                                                            const QString& sessionId)
{
    HandleResult answer;
    // initialize needs no session: it always opens a fresh one, and its id is returned in
    // answer.sessionId rather than in the response body.
    if (request.method == QLatin1String("initialize")) {
        const QJsonObject result = InitializeResult(request.params, answer.sessionId);
        if (request.hasId)
            answer.response = MakeResultResponse(request.id, result);
        return answer;
    }
    // The notification is accepted silently for any session id. An empty or unknown id just marks
    // nothing, and no response is ever produced.
    if (request.method == QLatin1String("notifications/initialized")) {
        if (Touch(sessionId))
            m_Sessions[sessionId].initialized = true;
        return answer;
    }

    // Touch runs first, so a known session is stamped as used even while still uninitialized. The
    // flag lookup is reached only for ids Touch found.
    if (!Touch(sessionId) || !m_Sessions.value(sessionId).initialized) {
        if (request.hasId)
            answer.response = MakeErrorResponse(request.id, kInvalidRequest, kSessionNotInitialized);
        return answer;
    }

    // MCP requires an answer to ping from either side at any time.
    if (request.method == QLatin1String("ping")) {
        if (request.hasId)
            answer.response = MakeResultResponse(request.id, QJsonObject());
        return answer;
    }

    // A name registered with an empty function is treated exactly like an unregistered one.
    const auto method = m_Methods.constFind(request.method);
    if (method == m_Methods.cend() || !*method) {
        if (request.hasId) {
            answer.response = MakeErrorResponse(request.id, kMethodNotFound,
                                                QStringLiteral("Method '%1' not found").arg(request.method));
        }
        return answer;
    }

    // The handler runs synchronously here, and its error code and message go straight into the
    // JSON-RPC error.
    const MethodResult result = (*method)(request.params);
    if (request.hasId) {
        answer.response = result.ok ? MakeResultResponse(request.id, result.result)
                                    : MakeErrorResponse(request.id, result.errorCode, result.errorMessage);
    }
    return answer;
}

QJsonObject McpProtocolHandler::InitializeResult(const QJsonValue& /*params*/, QString& newSessionId)
{
    // Eviction scans every session for the smallest lastUse stamp. With 256 sessions present, one
    // is removed before the new one is inserted, so the map never grows past kMaxSessions.
    if (m_Sessions.size() >= kMaxSessions) {
        auto oldest = m_Sessions.begin();
        for (auto it = m_Sessions.begin(); it != m_Sessions.end(); ++it) {
            if (it->lastUse < oldest->lastUse)
                oldest = it;
        }
        m_Sessions.erase(oldest);
    }
    newSessionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The new session starts uninitialized, with the newest stamp, so it is the last candidate for
    // eviction until others are used.
    m_Sessions.insert(newSessionId, Session{false, ++m_UseClock});

    return QJsonObject{
        {QStringLiteral("protocolVersion"), QStringLiteral("2025-06-18")},
        {QStringLiteral("capabilities"),
         QJsonObject{{QStringLiteral("tools"), QJsonObject()}, {QStringLiteral("resources"), QJsonObject()}}},
        {QStringLiteral("serverInfo"),
         QJsonObject{{QStringLiteral("name"), QLatin1String(kProductName)},
                     {QStringLiteral("version"), QLatin1String(kProductVersion)}}},
    };
}

bool McpProtocolHandler::Touch(const QString& sessionId)
{
    if (sessionId.isEmpty())
        return false;
    const auto session = m_Sessions.find(sessionId);
    if (session == m_Sessions.end())
        return false;
    // Pre-increment keeps stamps strictly increasing across both Touch and InitializeResult, so
    // the oldest session always has the smallest stamp.
    session->lastUse = ++m_UseClock;
    return true;
}

} // namespace korvane::mcp
