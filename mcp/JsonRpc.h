#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace korvane::mcp {

// One parsed JSON-RPC 2.0 message; hasId is false for a notification.
struct JsonRpcRequest {
    QJsonValue id;
    bool hasId = false;
    QString method;
    QJsonValue params = QJsonValue(QJsonValue::Undefined);
};

enum class RequestParseResult : int { Ok = 0, ParseError = 1, InvalidRequest = 2 };

inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;
inline constexpr int kInternalError = -32603;

// A batch (a JSON array) is a ParseError: the server answers one message per
// request.
RequestParseResult ParseRequest(const QByteArray& body, JsonRpcRequest& out);

QJsonObject MakeResultResponse(const QJsonValue& id, const QJsonValue& result);
// An undefined id is written as null.
QJsonObject MakeErrorResponse(const QJsonValue& id, int code, const QString& message);

} // namespace korvane::mcp
