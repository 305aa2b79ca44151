/*
 * Exercises ApiClient against a local HTTPS TestPeer that is started once for the whole test case.
 * The tests check how the base address joins with paths, which headers go out, and how replies
 * become callbacks carrying ok, status and a JSON object. They also cover unreachable hosts, plain
 * HTTP, stalled transfers and destroyed clients. Each test builds its own client and registers the
 * routes it needs on the shared peer, and init clears recorded requests so RequestsTo sees only
 * the current test. Replies arrive on the event loop, so each callback is captured into an Outcome
 * through Record and awaited with Wait.
 */
#include "ServiceTestSupport.h"
#include "TestPeer.h"
#include "support/TestRegistry.h"

#include "services/ApiClient.h"
#include "services/ServiceEndpoint.h"

#include <QSettings>
#include <QTcpServer>
#include <QtTest>

using korvane::account::ApiClient;
using korvane::test::PeerResponse;
using korvane::test::TestPeer;

namespace {

// Snapshot of one callback invocation. called stays false until the callback runs, and status
// starts at -1 so a missing call cannot pass as status 0.
struct Outcome {
    bool called = false;
    bool ok = false;
    int status = -1;
    QJsonObject body;
};

// The returned callback writes into outcome by reference, so the Outcome must outlive the request.
// The QVERIFY2 fails the test if the client delivers a reply twice.
ApiClient::Callback Record(Outcome& outcome)
{
    return [&outcome](bool ok, int status, const QJsonObject& body) {
        QVERIFY2(!outcome.called, "callback ran twice");
        outcome = {true, ok, status, body};
    };
}

// Spins the event loop until the callback has run, giving up after 20 seconds. On timeout it
// returns false, so the caller's QVERIFY fails instead of hanging.
bool Wait(const Outcome& outcome)
{
    return QTest::qWaitFor([&] { return outcome.called; }, 20000);
}

} // namespace

class ApiClientTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Every test needs the HTTPS endpoint, so a failed start stops the run and shows the CA
        // error text.
        QVERIFY2(m_Peer.Start(), qPrintable(TestPeer::CaError()));
    }

    void init()
    {
        // Routes registered by earlier tests remain, but recorded requests are dropped so each
        // test's counts start at zero.
        m_Peer.ClearRequests();
    }

    void pathsJoinTheBaseWithoutDoubleSlashes()
    {
        m_Peer.On("GET", "/login", PeerResponse::Json(200, {{"hello", "there"}}));
        // The base is given with two trailing slashes. BaseUrl must come back without them, and
        // the relative path login must still reach /login, so joining adds exactly one slash.
        ApiClient client(m_Peer.BaseUrl() + QStringLiteral("//"));
        QCOMPARE(client.BaseUrl(), m_Peer.BaseUrl());
        Outcome outcome;
        client.Get(QStringLiteral("login"), Record(outcome));
        QVERIFY(Wait(outcome));
        QVERIFY(outcome.ok);
        QCOMPARE(outcome.status, 200);
        QCOMPARE(outcome.body.value("hello").toString(), QStringLiteral("there"));
        const auto requests = m_Peer.RequestsTo(QStringLiteral("/login"));
        QCOMPARE(requests.size(), 1);
        // Even a GET sends the JSON content type and the fixed user agent. Without SetToken, no
        // authorization header goes out.
        QCOMPARE(requests.first().headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(requests.first().headers.value("user-agent"), QByteArray("Korvane/5.60.0"));
        QVERIFY(!requests.first().headers.contains("authorization"));
    }

    void repliesReadAsObjectsOrEmpty_data()
    {
        // Rows cover the ok range and body parsing. Any 2xx is ok, including the 299 edge. An
        // empty, array or non-JSON body yields an empty object, an object body passes through even
        // on a 401, and each failing status is logged once.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("204 empty") << 204 << QByteArray() << true << QByteArray("{}");
        QTest::newRow("200 array") << 200 << QByteArray("[1,2]") << true << QByteArray("{}");
        QTest::newRow("200 not json") << 200 << QByteArray("<html>oops</html>") << true << QByteArray("{}");
        QTest::newRow("200 object") << 200 << QByteArray("{\"a\":1}") << true << QByteArray("{\"a\":1}");
        QTest::newRow("401 replaced") << 401 << QByteArray("{\"error\":\"session_replaced\"}") << false
                                      << QByteArray("{\"error\":\"session_replaced\"}");
        QTest::newRow("500 not json") << 500 << QByteArray("Internal") << false << QByteArray("{}");
        QTest::newRow("299 edge") << 299 << QByteArray("{}") << true << QByteArray("{}");
    }

    void repliesReadAsObjectsOrEmpty()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QByteArray, expected);
        m_Peer.On("POST", "/thing", PeerResponse::Raw(status, body));
        ApiClient client(m_Peer.BaseUrl());
        korvane::test::LogCapture log;
        Outcome outcome;
        client.Post(QStringLiteral("/thing"), {{"x", 1}}, Record(outcome));
        QVERIFY(Wait(outcome));
        QCOMPARE(outcome.ok, ok);
        QCOMPARE(outcome.status, status);
        // expected is parsed the same way, so an empty byte array and {} both compare as an empty
        // object.
        QCOMPARE(outcome.body, QJsonDocument::fromJson(expected).object());
        // The posted body goes out as compact JSON. value(0) gives a default request when none was
        // recorded, so a missing request fails the comparison rather than crashing.
        QCOMPARE(m_Peer.RequestsTo("/thing").value(0).body, QByteArray("{\"x\":1}"));
        // Only failing replies write the request-failed line, exactly once each.
        QCOMPARE(log.Count(QStringLiteral("[api] request failed:")), ok ? 0 : 1);
    }

    void unreachableHostGivesStatusZeroAndOneWarning()
    {
        // UnusedPort yields a port with no listener, so the connection is refused before any HTTP
        // status exists; the client reports this as status 0.
        ApiClient client(QStringLiteral("https://127.0.0.1:%1/Korvane/v1").arg(TestPeer::UnusedPort()));
        korvane::test::LogCapture log;
        Outcome outcome;
        client.Get(QStringLiteral("/session"), Record(outcome));
        QVERIFY(Wait(outcome));
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.status, 0);
        QVERIFY(outcome.body.isEmpty());
        QCOMPARE(log.Count(QStringLiteral("[api] request failed:")), 1);
        // The warning carries the status, so a refused connection can be told apart from a server
        // error.
        QVERIFY(log.Contains(QStringLiteral("status=0")));
    }

    void tokenIsSentUntilCleared()
    {
        m_Peer.On("GET", "/session", PeerResponse::Json(200, {}));
        ApiClient client(m_Peer.BaseUrl());
        client.SetToken(QStringLiteral("tok-123"));
        Outcome first;
        client.Get(QStringLiteral("/session"), Record(first));
        QVERIFY(Wait(first));
        // An empty token removes the header from later requests instead of sending an empty Bearer
        // value.
        client.SetToken(QString());
        Outcome second;
        client.Get(QStringLiteral("/session"), Record(second));
        QVERIFY(Wait(second));
        const auto requests = m_Peer.RequestsTo("/session");
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].headers.value("authorization"), QByteArray("Bearer tok-123"));
        QVERIFY(!requests[1].headers.contains("authorization"));
    }

    // A mistyped setting must never carry a password in clear.
    void plainHttpIsRefusedWithoutSending()
    {
        // A bare TCP listener replaces the HTTPS peer here, so any connection attempt at all would
        // show up as a pending connection.
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        ApiClient client(QStringLiteral("http://127.0.0.1:%1/Korvane/v1").arg(listener.serverPort()));
        client.SetToken(QStringLiteral("secret-token"));
        korvane::test::LogCapture log;
        Outcome outcome;
        client.Post(QStringLiteral("/login"), {{"password", "hunter22"}}, Record(outcome));
        QVERIFY(!outcome.called); // never inside the call
        QVERIFY(Wait(outcome));
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.status, 0);
        QVERIFY(!listener.hasPendingConnections());
        // Waiting 200 ms more rules out a connection attempted after the failure callback already
        // ran.
        QVERIFY(!listener.waitForNewConnection(200));
        QCOMPARE(log.Count(QStringLiteral("not HTTPS")), 1);
        // Neither the token nor the password may appear in any captured log line.
        for (const QString& line : log.Messages()) {
            QVERIFY(!line.contains(QStringLiteral("secret-token")));
            QVERIFY(!line.contains(QStringLiteral("hunter22")));
        }
    }

    void stalledReplyEndsAtTheTransferTimeout()
    {
        PeerResponse stalled = PeerResponse::Json(200, {{"never", "finished"}});
        // stallAfter makes the peer send part of the reply and then hold the connection open, so
        // only the 300 ms transfer timeout can end the request.
        stalled.stallAfter = 3;
        m_Peer.On("GET", "/stall", stalled);
        ApiClient client(m_Peer.BaseUrl());
        client.SetTransferTimeout(300);
        Outcome outcome;
        client.Get(QStringLiteral("/stall"), Record(outcome));
        QVERIFY(Wait(outcome));
        QVERIFY(!outcome.ok);
        // A timed-out transfer yields no body, even though the peer started with a 200.
        QVERIFY(outcome.body.isEmpty());
    }

    void destroyedClientNeverCallsBack()
    {
        PeerResponse slow = PeerResponse::Json(200, {{"late", true}});
        // trickleMs makes the reply arrive slowly, so it is still in flight when the client leaves
        // scope below.
        slow.trickleMs = 50;
        m_Peer.On("GET", "/slow", slow);
        bool called = false;
        {
            ApiClient client(m_Peer.BaseUrl());
            client.Get(QStringLiteral("/slow"), [&called](bool, int, const QJsonObject&) { called = true; });
            // Waiting until the peer has seen the request ensures the reply is pending, not
            // unsent, when the client is destroyed.
            QVERIFY(m_Peer.WaitForRequests("/slow", 1));
        }
        // 300 ms gives the trickled reply time to finish; the callback must stay silent because
        // its client is gone.
        QTest::qWait(300);
        QVERIFY(!called);
    }

    void userAgentKeepsPrintableAsciiOnly()
    {
        // Spaces and non-ASCII characters are dropped from the version rather than replaced, and
        // name and version are joined with a slash.
        QCOMPARE(korvane::account::PrintableAgent(QStringLiteral("Korvane"), QStringLiteral("5.60.0 beta\u00e9\u2013")),
                 QByteArray("Korvane/5.60.0beta"));
        QCOMPARE(korvane::account::UserAgent(), QByteArray("Korvane/5.60.0"));
    }

    void serviceAddressComesFromTheSetting()
    {
        QSettings().setValue(QStringLiteral("account/baseUrl"), QStringLiteral("https://example.test//"));
        // Trailing slashes on the stored base are stripped before the API path is appended. Once
        // the setting is removed, a built-in default is used, and it must still be HTTPS.
        QCOMPARE(korvane::account::ServiceApiBaseUrl(), QStringLiteral("https://example.test/Korvane/v1"));
        QSettings().remove(QStringLiteral("account/baseUrl"));
        QVERIFY(korvane::account::ServiceApiBaseUrl().startsWith(QStringLiteral("https://")));
    }

private:
    // One peer serves the whole test case; its routes accumulate across tests, and each test
    // registers the ones it relies on.
    TestPeer m_Peer;
};

KORVANE_TEST(ApiClientTest)
#include "ApiClientTest.moc"
