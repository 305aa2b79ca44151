/*
 * Tests the JSON-RPC layer used for MCP: parsing raw request bodies into JsonRpcRequest, then
 * sending requests through McpProtocolHandler sessions. A session is opened by initialize and can
 * only serve other methods after the client sends notifications/initialized for that session id.
 * Handler results become JSON-RPC success or error objects, and notifications never get a
 * response. The helpers build requests in memory so most tests skip parsing and compare compact
 * JSON text, whose keys Qt writes in sorted order.
 */
#include "mcp/McpProtocolHandler.h"
#include "support/TestRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace korvane::mcp;

namespace {

// Builds a request without parsing; passing QJsonValue::Undefined as id makes it a notification,
// while a null id still counts as present, so Request("echo", QJsonValue()) is answered with
// "id":null.
JsonRpcRequest Request(const QString& method, const QJsonValue& id = 1, const QJsonValue& params = {})
{
    JsonRpcRequest request;
    request.method = method;
    request.hasId = !id.isUndefined();
    request.id = request.hasId ? id : QJsonValue();
    request.params = params;
    return request;
}

JsonRpcRequest Notification(const QString& method)
{
    return Request(method, QJsonValue::Undefined);
}

// Renders a response as compact JSON, or "none" when the handler returned no response, so a
// missing reply shows up readably in a failed comparison.
QString Compact(const std::optional<QJsonObject>& response)
{
    return response ? QString::fromUtf8(QJsonDocument(*response).toJson(QJsonDocument::Compact)) : QString("none");
}

// Expected reply when the session id is empty, unknown, or not yet confirmed by
// notifications/initialized; its id is 1 because that is Request's default id.
const QString kNotInitialized =
    R"({"error":{"code":-32600,"message":"Session not initialized — send initialize then notifications/initialized first"},"id":1,"jsonrpc":"2.0"})";

} // namespace

class McpProtocolTest : public QObject
{
    Q_OBJECT

private slots:
    // The result column holds int(RequestParseResult): 0 is the value paramsAreKeptAsSent names
    // Ok. Bodies that are not a single JSON object (array, scalar, empty) give 1, and objects that
    // break request rules (version, method type, id type) give 2.
    void parsing_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("hasId");
        QTest::newRow("request") << QByteArray(R"({"jsonrpc":"2.0","method":"a","id":"x"})") << 0 << true;
        QTest::newRow("null id") << QByteArray(R"({"jsonrpc":"2.0","method":"a","id":null})") << 0 << true;
        // An empty method string still parses, and the missing id makes it a notification.
        QTest::newRow("notification") << QByteArray(R"({"jsonrpc":"2.0","method":""})") << 0 << false;
        QTest::newRow("array") << QByteArray(R"([{"jsonrpc":"2.0","method":"a","id":1}])") << 1 << false;
        QTest::newRow("scalar") << QByteArray("42") << 1 << false;
        QTest::newRow("empty") << QByteArray() << 1 << false;
        QTest::newRow("version 1.0") << QByteArray(R"({"jsonrpc":"1.0","method":"a","id":1})") << 2 << false;
        QTest::newRow("no jsonrpc") << QByteArray(R"({"method":"a","id":1})") << 2 << false;
        QTest::newRow("method not string") << QByteArray(R"({"jsonrpc":"2.0","method":3,"id":1})") << 2 << false;
        QTest::newRow("id object") << QByteArray(R"({"jsonrpc":"2.0","method":"a","id":{}})") << 2 << false;
        QTest::newRow("id array") << QByteArray(R"({"jsonrpc":"2.0","method":"a","id":[1]})") << 2 << false;
    }

    void parsing()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, result);
        QFETCH(bool, hasId);
        JsonRpcRequest request;
        QCOMPARE(int(ParseRequest(body, request)), result);
        // hasId is only meaningful when parsing succeeded, so failing rows skip it.
        if (result == 0)
            QCOMPARE(request.hasId, hasId);
    }

    // Params arrive untouched (an array is not turned into an object) and a fractional id stays a
    // double. Reusing the same request shows that a body without params resets params to undefined
    // instead of keeping the earlier array.
    void paramsAreKeptAsSent()
    {
        JsonRpcRequest request;
        QCOMPARE(ParseRequest(R"({"jsonrpc":"2.0","method":"m","params":[1,"a"],"id":2.5})", request),
                 RequestParseResult::Ok);
        QCOMPARE(request.params, QJsonValue(QJsonArray{1, "a"}));
        QCOMPARE(request.id, QJsonValue(2.5));
        QCOMPARE(ParseRequest(R"({"jsonrpc":"2.0","method":"m"})", request), RequestParseResult::Ok);
        QVERIFY(request.params.isUndefined());
    }

    void handshakeOpensSessions()
    {
        McpProtocolHandler handler;
        handler.RegisterMethod("echo", [](const QJsonValue& params) { return McpProtocolHandler::Success(params); });

        // The reply carries the server's own protocolVersion, not the one the client sent, and the
        // new session id is a lowercase UUID without braces.
        const auto first = handler.Handle(Request("initialize", 1, QJsonObject{{"protocolVersion", "2024-11-05"}}), {});
        QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
                    .match(first.sessionId)
                    .hasMatch());
        QCOMPARE(Compact(first.response),
                 QString(R"({"id":1,"jsonrpc":"2.0","result":{"capabilities":{"resources":{},"tools":{}},)"
                         R"("protocolVersion":"2025-06-18","serverInfo":{"name":"Korvane","version":"5.60.0"}}})"));
        const QString session = first.sessionId;

        // Initializing again, even with an existing session id, opens a separate new session. A
        // notification initialize opens one too, but without a reply.
        const auto again = handler.Handle(Request("initialize"), session);
        QVERIFY(!again.sessionId.isEmpty());
        QVERIFY(again.sessionId != session);
        const auto silent = handler.Handle(Notification("initialize"), {});
        QVERIFY(!silent.response);
        QVERIFY(!silent.sessionId.isEmpty());

        // Before notifications/initialized, every method other than initialize is refused, ping
        // included. A notification to a refused method is still dropped silently.
        QCOMPARE(Compact(handler.Handle(Request("echo"), session).response), kNotInitialized);
        QCOMPARE(Compact(handler.Handle(Request("echo"), {}).response), kNotInitialized);
        QCOMPARE(Compact(handler.Handle(Request("ping"), session).response), kNotInitialized);
        QVERIFY(!handler.Handle(Notification("echo"), session).response);

        // An invented id changes nothing; the answer to the notification is none.
        const auto invented = handler.Handle(Request("notifications/initialized"), "not-a-session");
        QVERIFY(!invented.response);
        QVERIFY(invented.sessionId.isEmpty());

        // Once confirmed, the session serves registered methods and the built-in ping, which
        // returns an empty object.
        QVERIFY(!handler.Handle(Request("notifications/initialized"), session).response);
        QCOMPARE(Compact(handler.Handle(Request("echo", "a", QJsonArray{1}), session).response),
                 QString(R"({"id":"a","jsonrpc":"2.0","result":[1]})"));
        // The null id is echoed back as null; the default empty params is a null QJsonValue, which
        // echo returns as its result.
        QCOMPARE(Compact(handler.Handle(Request("echo", QJsonValue()), session).response),
                 QString(R"({"id":null,"jsonrpc":"2.0","result":null})"));
        QCOMPARE(Compact(handler.Handle(Request("ping", 9), session).response),
                 QString(R"({"id":9,"jsonrpc":"2.0","result":{}})"));
        // Method lookup is case-sensitive, so "Echo" yields the method-not-found code -32601.
        QCOMPARE(Compact(handler.Handle(Request("Echo"), session).response),
                 QString(R"({"error":{"code":-32601,"message":"Method 'Echo' not found"},"id":1,"jsonrpc":"2.0"})"));
        // The second session from the re-initialize was never confirmed, so it is still refused
        // even though the first one works.
        QCOMPARE(Compact(handler.Handle(Request("echo"), again.sessionId).response), kNotInitialized);
    }

    // Method failures keep their own code and message. A default MethodResult becomes -32603 with
    // an empty message. A notification still runs the handler, which is why runs reaches 2, but
    // its result is discarded.
    void failuresAndNotificationsOfMethods()
    {
        McpProtocolHandler handler;
        int runs = 0;
        handler.RegisterMethod("fail", [&runs](const QJsonValue&) {
            ++runs;
            return McpProtocolHandler::Failure(-32602, "bad params");
        });
        handler.RegisterMethod("default", [](const QJsonValue&) { return McpProtocolHandler::MethodResult(); });
        const QString session = handler.Handle(Request("initialize"), {}).sessionId;
        handler.Handle(Notification("notifications/initialized"), session);

        QCOMPARE(Compact(handler.Handle(Request("fail"), session).response),
                 QString(R"({"error":{"code":-32602,"message":"bad params"},"id":1,"jsonrpc":"2.0"})"));
        QCOMPARE(Compact(handler.Handle(Request("default"), session).response),
                 QString(R"({"error":{"code":-32603,"message":""},"id":1,"jsonrpc":"2.0"})"));
        QVERIFY(!handler.Handle(Notification("fail"), session).response);
        QCOMPARE(runs, 2);
    }

    // Fills the session table to kMaxSessions, then touches session 0 with a ping so session 1
    // becomes the least recently used. The extra initialize must evict session 1 and leave
    // sessions 0 and 2 working.
    void leastRecentlyUsedSessionGoesFirst()
    {
        McpProtocolHandler handler;
        QStringList sessions;
        for (int i = 0; i < McpProtocolHandler::kMaxSessions; ++i) {
            sessions << handler.Handle(Request("initialize"), {}).sessionId;
            handler.Handle(Notification("notifications/initialized"), sessions.last());
        }
        // The oldest session was used lately; the second oldest was not.
        QVERIFY(!handler.Handle(Request("ping"), sessions.at(0)).response->contains("error"));
        const QString newest = handler.Handle(Request("initialize"), {}).sessionId;
        QVERIFY(!newest.isEmpty());
        QVERIFY(!handler.Handle(Request("ping"), sessions.at(0)).response->contains("error"));
        QCOMPARE(Compact(handler.Handle(Request("ping"), sessions.at(1)).response), kNotInitialized);
        QVERIFY(!handler.Handle(Request("ping"), sessions.at(2)).response->contains("error"));
    }
};

KORVANE_TEST(McpProtocolTest)
#include "McpProtocolTest.moc"
