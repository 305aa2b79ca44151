/*
 * Reads one JSON-RPC 2.0 message from a request body and builds the result and error replies.
 * ParseRequest tells a body that isn't a JSON object apart from a well-formed message with a bad
 * envelope. The two reply builders write the same "jsonrpc" and "id" envelope.
 */
#include "mcp/JsonRpc.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace korvane::mcp {

RequestParseResult ParseRequest(const QByteArray& body, JsonRpcRequest& out)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return RequestParseResult::ParseError;
    const QJsonObject message = document.object();

    // The version must be the string "2.0"; the number 2 is rejected.
    if (message.value(QLatin1String("jsonrpc")) != QJsonValue(QStringLiteral("2.0")))
        return RequestParseResult::InvalidRequest;
    const QJsonValue method = message.value(QLatin1String("method"));
    if (!method.isString())
        return RequestParseResult::InvalidRequest;
    out.method = method.toString();
    // Absent params stay undefined.
    out.params = message.value(QLatin1String("params"));

    const auto id = message.constFind(QLatin1String("id"));
    out.hasId = id != message.constEnd();
    out.id = QJsonValue();
    if (out.hasId) {
        const QJsonValue value = *id;
        // Ids may be a string, a number or null. An object, array or boolean id makes the message
        // invalid, with out already partly filled.
        if (!value.isString() && !value.isDouble() && !value.isNull())
            return RequestParseResult::InvalidRequest;
        out.id = value;
    }
    return RequestParseResult::Ok;
}

QJsonObject MakeResultResponse(const QJsonValue& id, const QJsonValue& result)
{
    return QJsonObject{
        {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
        {QStringLiteral("id"), id},
        {QStringLiteral("result"), result},
    };
}

QJsonObject MakeErrorResponse(const QJsonValue& id, int code, const QString& message)
{
    // A QJsonObject drops a key whose value is undefined, so mapping it to null keeps "id" in
    // every error reply.
    return QJsonObject{
        {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
        {QStringLiteral("id"), id.isUndefined() ? QJsonValue() : id},
        {QStringLiteral("error"),
         QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}}},
    };
}

} // namespace korvane::mcp
