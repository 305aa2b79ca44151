/*
 * Drives the mcp HTTP transport end to end over loopback sockets. Each test gets a fresh
 * FakeServer fixture holding the server, a target that records operations, and a log of
 * busy-overlay calls. Raw request bytes go out through Exchange or a LoopbackClient, and the tests
 * check the returned status, headers and body and which operations reached the target. They cover
 * rejection of bad methods, paths, origins, content types and framing, JSON-RPC envelope errors,
 * the initialize handshake, size and connection limits, timeouts, nested event loops during a
 * call, restarts on a taken port and random input.
 */
#include "FakeServer.h"
#include "LoopbackClient.h"
#include "support/TestRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QtTest>

#include <memory>

using namespace korvane;
using namespace korvane::test;

namespace {

// Content type of every plain-text error reply in the transport table.
const QByteArray kPlain = "text/plain; charset=utf-8";

// Builds depth opening brackets followed by as many closing ones, so Nested(2) is "[[]]". The
// 2000-deep row uses it for a deeply nested params value.
QByteArray Nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

} // namespace

class McpHttpServerTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before every test function and data row, so each one starts with a new
    // fixture; a Stop, a shortened timeout or recorded calls never carry over.
    void init() { m_Fixture = std::make_unique<FakeServer>(); }
    void cleanup() { m_Fixture.reset(); }

    // Rows give raw request bytes and the exact status, content type and body expected back. The
    // post lambda builds a POST for a path with the given headers and a two-byte {} body.
    void transportAnswers_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");

        const QByteArray json = "Content-Type: application/json\r\n";
        const auto post = [](const QByteArray& path, const QByteArray& headers) {
            return "POST " + path + " HTTP/1.1\r\n" + headers + "Content-Length: 2\r\n\r\n{}";
        };

        // GET and DELETE on /mcp are the only methods answered 405. PUT and a lower-case post fall
        // through to 404, so method names are compared case-sensitively.
        QTest::newRow("GET /mcp") << QByteArray("GET /mcp HTTP/1.1\r\n\r\n") << 405 << kPlain
                                  << QByteArray("Method Not Allowed");
        QTest::newRow("DELETE /mcp") << QByteArray("DELETE /mcp HTTP/1.1\r\n\r\n") << 405 << kPlain
                                     << QByteArray("Method Not Allowed");
        QTest::newRow("lower-case post") << "post /mcp HTTP/1.1\r\n" + json + "\r\n" << 404 << kPlain
                                         << QByteArray("Not Found");
        QTest::newRow("PUT /mcp") << QByteArray("PUT /mcp HTTP/1.1\r\n\r\n") << 404 << kPlain << QByteArray("Not Found");
        // The path must be exactly /mcp: a trailing slash or a query string gives 404.
        QTest::newRow("trailing slash") << post("/mcp/", json) << 404 << kPlain << QByteArray("Not Found");
        QTest::newRow("query string") << post("/mcp?a=1", json) << 404 << kPlain << QByteArray("Not Found");
        QTest::newRow("GET elsewhere") << QByteArray("GET / HTTP/1.1\r\n\r\n") << 404 << kPlain
                                       << QByteArray("Not Found");
        // Any Origin that is not a local one is refused with 403, including the literal 'null' and
        // a host given without a scheme.
        QTest::newRow("remote origin") << post("/mcp", json + "Origin: http://evil.example\r\n") << 403 << kPlain
                                       << QByteArray("Forbidden");
        QTest::newRow("null origin") << post("/mcp", json + "Origin: null\r\n") << 403 << kPlain
                                     << QByteArray("Forbidden");
        QTest::newRow("origin without scheme") << post("/mcp", json + "Origin: localhost:3000\r\n") << 403 << kPlain
                                               << QByteArray("Forbidden");
        // The media type is required and compared case-sensitively; the 'charset passes' row below
        // shows that a parameter after it is accepted.
        QTest::newRow("content type in capitals") << post("/mcp", "Content-Type: APPLICATION/JSON\r\n") << 415
                                                  << kPlain
                                                  << QByteArray("Unsupported Media Type: expected application/json");
        QTest::newRow("no content type") << post("/mcp", "") << 415 << kPlain
                                         << QByteArray("Unsupported Media Type: expected application/json");
        // Two spaces between method and path break the request line.
        QTest::newRow("malformed request line") << QByteArray("POST  /mcp HTTP/1.1\r\n\r\n") << 400 << kPlain
                                                << QByteArray("Bad Request: Malformed request line");
        QTest::newRow("malformed header") << QByteArray("POST /mcp HTTP/1.1\r\nNoColon\r\n\r\n") << 400 << kPlain
                                          << QByteArray("Bad Request: Malformed header line");
        // Chunked bodies are refused outright; only Content-Length framing is read.
        QTest::newRow("chunked") << "POST /mcp HTTP/1.1\r\n" + json + "Transfer-Encoding: chunked\r\n\r\n" << 400
                                 << kPlain
                                 << QByteArray("Bad Request: Transfer-Encoding is not supported; use Content-Length");
        QTest::newRow("bad length") << QByteArray("POST /mcp HTTP/1.1\r\nContent-Length: x\r\n\r\n") << 400 << kPlain
                                    << QByteArray("Bad Request: Invalid Content-Length");
        // 4194304 bytes is 4 MiB, and one byte over is refused from the header alone, before any
        // body arrives.
        QTest::newRow("oversized length") << QByteArray("POST /mcp HTTP/1.1\r\nContent-Length: 4194305\r\n\r\n")
                                          << 400 << kPlain
                                          << QByteArray("Bad Request: Content-Length exceeds the 4194304-byte limit");
        // 17000 header bytes with no blank line pass the 16384-byte header cap, so the request is
        // refused without waiting for the headers to end.
        QTest::newRow("endless headers") << "POST /mcp HTTP/1.1\r\nX: " + QByteArray(17000, 'a') << 400 << kPlain
                                         << QByteArray("Bad Request: Request headers exceed 16384 bytes without "
                                                       "terminating");

        // From here on the transport succeeds, and errors come back as 200 JSON-RPC replies with a
        // null id. The keys are in sorted order because QJsonObject serialises them that way.
        const QByteArray invalidJson = R"({"error":{"code":-32700,"message":"Invalid JSON"},"id":null,"jsonrpc":"2.0"})";
        const QByteArray invalidRequest =
            R"({"error":{"code":-32600,"message":"Not a valid JSON-RPC 2.0 request"},"id":null,"jsonrpc":"2.0"})";
        const QByteArray jsonType = "application/json";
        // Without Content-Length the body is empty, and an empty body is reported as invalid JSON.
        QTest::newRow("empty body") << QByteArray("POST /mcp HTTP/1.1\r\nContent-Type: application/json\r\n\r\n")
                                    << 200 << jsonType << invalidJson;
        // A batch array is reported as invalid JSON (-32700), not as an invalid request.
        QTest::newRow("batch") << PostJson("[" + RpcBody("tools/list") + "]") << 200 << jsonType << invalidJson;
        QTest::newRow("truncated json") << PostJson("{\"jsonrpc\":\"2.0\",\"method\":\"initia") << 200 << jsonType
                                        << invalidJson;
        QTest::newRow("invalid utf-8") << PostJson("{\"jsonrpc\":\"2.0\",\"method\":\"\xff\xfe\",\"id\":1}") << 200
                                       << jsonType << invalidJson;
        QTest::newRow("binary") << PostJson(QByteArray("\x00\x01\x02\x89PNG\r\n", 9)) << 200 << jsonType
                                << invalidJson;
        // Invalid UTF-8, binary noise and 2000 levels of nesting all end as the same parse error.
        QTest::newRow("2000 deep") << PostJson(R"({"jsonrpc":"2.0","method":"x","params":)" + Nested(2000) + "}")
                                   << 200 << jsonType << invalidJson;
        // JSON that parses but breaks the envelope, such as a numeric jsonrpc or a boolean id,
        // gets -32600 with a null id even when an id was present.
        QTest::newRow("jsonrpc as number") << PostJson(R"({"jsonrpc":2,"method":"initialize","id":1})") << 200
                                           << jsonType << invalidRequest;
        QTest::newRow("id true") << PostJson(R"({"jsonrpc":"2.0","method":"initialize","id":true})") << 200
                                 << jsonType << invalidRequest;
        // A charset parameter on the content type passes the transport. The
        // session-not-initialized error keyed to id 1 shows the request reached the JSON-RPC
        // layer.
        QTest::newRow("charset passes") << PostJson(RpcBody("tools/list"), {}, "X-Pad: 1\r\n").replace(
                                               "application/json", "application/json; charset=utf-8")
                                        << 200 << jsonType
                                        << QByteArray(R"({"error":{"code":-32600,"message":"Session not initialized )"
                                                      R"(— send initialize then notifications/initialized first"},)"
                                                      R"("id":1,"jsonrpc":"2.0"})");
        // A notification has no id and gets 202 with an empty body, yet still carries the JSON
        // content type.
        QTest::newRow("notification") << PostJson(RpcBody("notifications/initialized", QJsonValue::Undefined,
                                                          QJsonValue::Undefined))
                                      << 202 << jsonType << QByteArray();
    }

    // Every reply must close the connection and state a length matching its body. Allow appears
    // only on 405, and no row may reach the target.
    void transportAnswers()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        const HttpReply reply = Exchange(m_Fixture->server.Port(), request);
        QVERIFY(reply.closed);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.headers.value("content-type").toUtf8(), contentType);
        QCOMPARE(reply.headers.value("content-length").toInt(), body.size());
        QCOMPARE(reply.headers.value("connection"), QStringLiteral("close"));
        if (status == 405)
            QCOMPARE(reply.headers.value("allow"), QStringLiteral("POST"));
        else
            QVERIFY(!reply.headers.contains("allow"));
        QCOMPARE(reply.body, body);
        QVERIFY(m_Fixture->target.calls.isEmpty());
    }

    // The refused Origin is quoted in the warning, which ignoreMessage requires to match exactly.
    void rejectedOriginIsLogged()
    {
        QTest::ignoreMessage(QtWarningMsg, "[mcp] rejected request with non-local Origin: \"http://10.0.0.1\"");
        const HttpReply reply =
            Exchange(m_Fixture->server.Port(), PostJson(RpcBody("initialize"), {}, "Origin: http://10.0.0.1\r\n"));
        QCOMPARE(reply.status, 403);
    }

    // Walks a session through the required order: initialize, then notifications/initialized, and
    // only then tools, ping and resources.
    void fullSessionOverLoopback()
    {
        const quint16 port = m_Fixture->server.Port();
        // An unsupported protocolVersion is answered with the server's own version rather than
        // refused.
        const HttpReply init = Exchange(port, PostJson(RpcBody("initialize", QJsonObject{{"protocolVersion", "1999"}})));
        QCOMPARE(init.status, 200);
        const QString session = init.headers.value("mcp-session-id");
        // The session id arrives as a 36-character header and must accompany every later request.
        QCOMPARE(session.size(), 36);
        QCOMPARE(init.Json()["result"]["protocolVersion"].toString(), QStringLiteral("2025-06-18"));

        // Before notifications/initialized, even tools/list is refused with -32600.
        const HttpReply early = Exchange(port, PostJson(RpcBody("tools/list"), session));
        QCOMPARE(early.Json()["error"]["code"].toInt(), -32600);
        const HttpReply notified =
            Exchange(port, PostJson(RpcBody("notifications/initialized", {}, QJsonValue::Undefined), session));
        QCOMPARE(notified.status, 202);
        // Only initialize hands out the session header; the 202 reply has none.
        QVERIFY(!notified.headers.contains("mcp-session-id"));

        const HttpReply list = Exchange(port, PostJson(RpcBody("tools/list"), session));
        QCOMPARE(list.Json()["result"]["tools"].toArray().size(), 23);
        QCOMPARE(Exchange(port, PostJson(RpcBody("ping", {}, 7), session)).body,
                 QByteArray(R"({"id":7,"jsonrpc":"2.0","result":{}})"));
        // Listing and ping leave the busy overlay alone; only the calls and reads below toggle it.
        QVERIFY(m_Fixture->busyCalls.isEmpty());

        const HttpReply call = Exchange(
            port, PostJson(RpcBody("tools/call", QJsonObject{{"name", "undo"}}), session));
        QCOMPARE(call.Json()["result"]["content"][0]["text"].toString(), QStringLiteral("OK"));
        QCOMPARE(m_Fixture->target.calls.size(), 1);
        QCOMPARE(m_Fixture->target.calls.first().operation, QStringLiteral("Undo"));
        const HttpReply read = Exchange(
            port, PostJson(RpcBody("resources/read", QJsonObject{{"uri", "ui.capabilities"}}), session));
        QCOMPARE(read.Json()["result"]["contents"][0]["text"].toString(),
                 QStringLiteral(R"({"fake":true,"uri":"ui.capabilities"})"));
        // A refused read still shows and hides the overlay.
        Exchange(port, PostJson(RpcBody("resources/read", QJsonObject{}), session));
        // Three true/false pairs: one for the undo call, one for the successful read and one for
        // the refused read.
        QCOMPARE(m_Fixture->busyCalls, (QList<bool>{true, false, true, false, true, false}));
    }

    // Headers with Expect: 100-continue go first, then the body in two pieces. No bytes may come
    // back until the body is complete.
    void requestInPiecesIsAnsweredWhenWhole()
    {
        const QByteArray request = PostJson(RpcBody("initialize"), {}, "Expect: 100-continue\r\n");
        // split is the index just past the blank line, so the first send holds the headers only.
        const qsizetype split = request.indexOf("\r\n\r\n") + 4;
        LoopbackClient client(m_Fixture->server.Port());
        client.Send(request.left(split));
        QTest::qWait(50);
        QVERIFY(client.Reply().raw.isEmpty()); // no interim 100 Continue
        client.Send(request.mid(split, 5));
        QTest::qWait(50);
        QVERIFY(client.Reply().raw.isEmpty());
        client.Send(request.mid(split + 5));
        const HttpReply reply = client.Wait();
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.headers.contains("mcp-session-id"));
    }

    // Two requests written in one send get a single response, and the second redo never reaches
    // the target, so each connection serves one request.
    void pipelinedSecondRequestIsIgnored()
    {
        const QString session = OpenSession(m_Fixture->server.Port());
        const QByteArray call = PostJson(RpcBody("tools/call", QJsonObject{{"name", "redo"}}), session);
        const HttpReply reply = Exchange(m_Fixture->server.Port(), call + call);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.raw.count("HTTP/1.1 "), 1);
        QCOMPARE(m_Fixture->target.calls.size(), 1);
    }

    void bodyOfExactlyTheLimitIsRead()
    {
        // A string of 4 MiB fills the body exactly; the JSON is whole.
        QByteArray body = "{\"jsonrpc\":\"2.0\",\"method\":\"initialize\",\"id\":1,\"params\":{\"pad\":\"";
        // The prefix, the padding and the three closing characters "}} add up to exactly 4194304
        // bytes, showing the limit is inclusive.
        body += QByteArray(4194304 - body.size() - 3, 'p') + "\"}}";
        QCOMPARE(body.size(), 4194304);
        const HttpReply reply = Exchange(m_Fixture->server.Port(), PostJson(body));
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.headers.contains("mcp-session-id"));
    }

    // A 6 MiB body is over the limit. The client sends all of it before reading, and the 400 with
    // the limit message must still arrive intact.
    void oversizedBodySentAnywayStillGetsItsAnswer()
    {
        // Like a client that sends its whole body before it reads.
        const QByteArray body(6 * 1024 * 1024, 'a');
        LoopbackClient client(m_Fixture->server.Port());
        client.Send("POST /mcp HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: "
                    + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        const HttpReply reply = client.Wait();
        QCOMPARE(reply.status, 400);
        QCOMPARE(reply.body, QByteArray("Bad Request: Content-Length exceeds the 4194304-byte limit"));
    }

    void takenPortFallsBackAndSessionsSurviveRestart()
    {
        // blocker holds a local port, so the restart below asks for one that is taken.
        QTcpServer blocker;
        QVERIFY(blocker.listen(QHostAddress::LocalHost, 0));
        mcp::McpHttpServer& server = m_Fixture->server;
        const QString session = OpenSession(server.Port());
        // After Stop the server reports port 0 and is not listening.
        server.Stop();
        QVERIFY(!server.IsListening());
        QCOMPARE(server.Port(), quint16(0));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[mcp\\] bind to 127\\.0\\.0\\.1: \\d+ failed \\("));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[mcp\\] listening on 127\\.0\\.0\\.1: \\d+$"));
        // Listening on a taken port logs the failed bind, falls back to another port and still
        // returns true.
        QVERIFY(server.Listen(blocker.serverPort()));
        QVERIFY(server.Port() != 0);
        QVERIFY(server.Port() != blocker.serverPort());
        // Calling Listen on a server that is already listening returns true and leaves the port as
        // it was.
        QVERIFY(server.Listen(1)); // already listening: unchanged
        // The session opened before Stop is still valid after the restart.
        const HttpReply list = Exchange(server.Port(), PostJson(RpcBody("tools/list"), session));
        QVERIFY(list.Json().contains("result"));
    }

    void stopClosesOpenConnections()
    {
        LoopbackClient idle(m_Fixture->server.Port());
        // QTRY waits because the server accepts the connection asynchronously.
        QTRY_COMPARE(m_Fixture->server.ConnectionCount(), 1);
        m_Fixture->server.Stop();
        QVERIFY(idle.Wait().closed);
        QCOMPARE(m_Fixture->server.ConnectionCount(), 0);
    }

    // kMaxConnections idle clients fill the server. The next connection is closed at once with no
    // bytes and a warning, and freeing one slot lets a new request through.
    void connectionsBeyondTheLimitAreClosed()
    {
        const quint16 port = m_Fixture->server.Port();
        std::vector<std::unique_ptr<LoopbackClient>> idle;
        for (int i = 0; i < mcp::McpHttpServer::kMaxConnections; ++i)
            idle.push_back(std::make_unique<LoopbackClient>(port));
        QTRY_COMPARE(m_Fixture->server.ConnectionCount(), mcp::McpHttpServer::kMaxConnections);

        QTest::ignoreMessage(QtWarningMsg, "[mcp] refused a connection: 16 connections are open");
        const HttpReply refused = Exchange(port, PostJson(RpcBody("initialize")));
        QVERIFY(refused.closed);
        QVERIFY(refused.raw.isEmpty());

        idle.front()->Abort();
        QTRY_COMPARE(m_Fixture->server.ConnectionCount(), mcp::McpHttpServer::kMaxConnections - 1);
        QCOMPARE(Exchange(port, PostJson(RpcBody("initialize"))).status, 200);
    }

    // Content-Length promises 10 bytes but only one arrives. After the 200 ms timeout the server
    // answers 408 and drops the connection.
    void slowRequestTimesOut()
    {
        m_Fixture->server.SetRequestTimeout(200);
        LoopbackClient client(m_Fixture->server.Port());
        client.Send("POST /mcp HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 10\r\n\r\n{");
        const HttpReply reply = client.Wait();
        QCOMPARE(reply.status, 408);
        QCOMPARE(reply.body, QByteArray("Request Timeout"));
        QTRY_COMPARE(m_Fixture->server.ConnectionCount(), 0);
    }

    // The call takes 800 ms, four times the request timeout, and is still answered, so the timeout
    // does not cut off a running call.
    void aCallLongerThanTheRequestTimeoutIsAnswered()
    {
        const quint16 port = m_Fixture->server.Port();
        const QString session = OpenSession(port);
        m_Fixture->server.SetRequestTimeout(200);
        // A nested loop well past the request timeout, as a large load runs.
        m_Fixture->target.during = [](const QString&) { QTest::qWait(800); };
        const HttpReply reply =
            Exchange(port, PostJson(RpcBody("tools/call", QJsonObject{{"name", "undo"}}), session));
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.Json().contains(QLatin1String("result")));
    }

    // A second request sent from inside the nested loop of the first call must wait. It is neither
    // answered nor executed until the undo returns, and then it runs as the second call.
    void requestDuringAnotherIsServedAfterIt()
    {
        const quint16 port = m_Fixture->server.Port();
        const QString session = OpenSession(port);
        LoopbackClient second(port);
        bool secondAnsweredEarly = false;
        m_Fixture->target.during = [&](const QString& operation) {
            // Only the Undo call triggers the second send; without this check the Redo call would
            // run the lambda again.
            if (operation != QLatin1String("Undo"))
                return;
            // A nested loop, as a modal box or the busy overlay runs one.
            second.Send(PostJson(RpcBody("tools/call", QJsonObject{{"name", "redo"}}), session));
            QTest::qWait(200);
            // Either a closed second connection or a second recorded call within the wait means
            // the inner request was served too early.
            secondAnsweredEarly = second.IsClosed() || m_Fixture->target.calls.size() != 1;
        };
        const HttpReply first = Exchange(port, PostJson(RpcBody("tools/call", QJsonObject{{"name", "undo"}}), session));
        QCOMPARE(first.status, 200);
        QVERIFY(!secondAnsweredEarly);
        QCOMPARE(second.Wait().status, 200);
        QCOMPARE(m_Fixture->target.calls.size(), 2);
        QCOMPARE(m_Fixture->target.calls.at(1).operation, QStringLiteral("Redo"));
    }

    // The client aborts while its call runs. The server drops the connection without writing, and
    // the session still serves later requests.
    void clientLeavingDuringACallIsHarmless()
    {
        const quint16 port = m_Fixture->server.Port();
        const QString session = OpenSession(port);
        LoopbackClient client(port);
        m_Fixture->target.during = [&](const QString&) {
            client.Abort();
            QTest::qWait(100);
        };
        client.Send(PostJson(RpcBody("tools/call", QJsonObject{{"name", "undo"}}), session));
        QTRY_COMPARE(m_Fixture->target.calls.size(), 1);
        QTRY_COMPARE(m_Fixture->server.ConnectionCount(), 0);
        // Cleared so later target calls run without the abort and the wait.
        m_Fixture->target.during = nullptr;
        QCOMPARE(Exchange(port, PostJson(RpcBody("tools/list"), session)).status, 200);
    }

    // Stopping the server from inside a call closes the connection without any reply and leaves
    // the server not listening.
    void stopDuringACallAnswersNothing()
    {
        const quint16 port = m_Fixture->server.Port();
        const QString session = OpenSession(port);
        m_Fixture->target.during = [&](const QString&) { m_Fixture->server.Stop(); };
        const HttpReply reply =
            Exchange(port, PostJson(RpcBody("tools/call", QJsonObject{{"name", "undo"}}), session));
        QVERIFY(reply.closed);
        QVERIFY(reply.raw.isEmpty());
        QVERIFY(!m_Fixture->server.IsListening());
    }

    // Sends 120 damaged copies of a valid draw_point call, cycling through four kinds of damage.
    // Each answered connection must close with a status from known. Afterwards no connection may
    // remain, and the valid call must still succeed in the same session.
    void fuzzedInputNeverBreaksTheServer()
    {
        const quint16 port = m_Fixture->server.Port();
        const QString session = OpenSession(port);
        const QByteArray valid = PostJson(
            RpcBody("tools/call", QJsonObject{{"name", "draw_point"},
                                              {"arguments", QJsonObject{{"point", QJsonObject{{"x", 1}, {"y", 2}, {"z", 3}}},
                                                                        {"layerCode", 5}}}}),
            session);
        // Mangled lengths and terminators leave requests unfinished.
        m_Fixture->server.SetRequestTimeout(300);
        // A fixed seed makes every round repeatable when one fails.
        QRandomGenerator random(20261212);
        // known lists every status the transport may send, 408 included for requests left
        // unfinished.
        const QList<int> known{200, 202, 400, 403, 404, 405, 408, 415};
        for (int round = 0; round < 120; ++round) {
            QByteArray bytes = valid;
            switch (round % 4) {
            case 0: // truncated, then the client leaves
                // Truncated rounds never get a reply checked: the client aborts after 5 ms, so
                // these rounds only test that a half request and a vanished client do no harm.
                bytes.truncate(random.bounded(valid.size()));
                break;
            case 1: // random bytes flipped
                for (int i = 0; i < 8; ++i)
                    bytes[random.bounded(bytes.size())] = char(random.bounded(256));
                break;
            case 2: // pure noise with a terminator
                bytes = QByteArray(random.bounded(1, 600), '\0');
                for (char& c : bytes)
                    c = char(random.bounded(256));
                bytes += "\r\n\r\n";
                break;
            default: // a body byte changed inside the JSON
                // One of the last 20 bytes, inside the JSON body, is replaced. Content-Length
                // still matches, so the request is whole but its JSON may be broken.
                bytes[bytes.size() - 1 - random.bounded(20)] = char(random.bounded(256));
                break;
            }
            LoopbackClient client(port);
            client.Send(bytes);
            if (round % 4 == 0) {
                QTest::qWait(5);
                client.Abort();
                continue;
            }
            const HttpReply reply = client.Wait();
            // The round number, and below it the first 80 raw bytes of the reply, label a failure.
            QVERIFY2(reply.closed, qPrintable(QString::number(round)));
            if (!reply.raw.isEmpty())
                QVERIFY2(known.contains(reply.status), qPrintable(QString::fromLatin1(reply.raw.left(80))));
        }
        QTRY_COMPARE(m_Fixture->server.ConnectionCount(), 0);
        QCOMPARE(Exchange(port, valid).status, 200);
    }

private:
    std::unique_ptr<FakeServer> m_Fixture;
};

KORVANE_TEST(McpHttpServerTest)
#include "McpHttpServerTest.moc"
