/*
 * Table-driven checks of ParseHttpRequest and IsLocalOrigin. The framing table feeds raw buffers
 * and expects Incomplete, Complete or Error, together with the exact error text; the body is
 * compared only when parsing completes. Separate cases check that header names are folded to lower
 * case and that the last value wins, and which Origin values count as loopback.
 */
#include "mcp/HttpFraming.h"
#include "support/TestRegistry.h"

#include <QtTest>

using namespace korvane::mcp;

class HttpFramingTest : public QObject
{
    Q_OBJECT

private slots:
    void framing_data()
    {
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QByteArray>("body");

        // The results are kept as ints so they fit a plain int data column and compare directly.
        const int incomplete = int(HttpParseResult::Incomplete);
        const int complete = int(HttpParseResult::Complete);
        const int failed = int(HttpParseResult::Error);
        const QByteArray head = "POST /mcp HTTP/1.1\r\n";

        QTest::newRow("no body") << head + "\r\n" << complete << QString() << QByteArray();
        // Only CRLFCRLF ends the head. Bare LF line ends leave the request Incomplete, not Error,
        // however many arrive.
        QTest::newRow("LF only lines still need CRLFCRLF") << QByteArray("POST /mcp HTTP/1.1\n\n") << incomplete
                                                           << QString() << QByteArray();
        // Five bytes are declared but only two have arrived, so the parser keeps waiting.
        QTest::newRow("body awaited") << head + "Content-Length: 5\r\n\r\nab" << incomplete << QString()
                                      << QByteArray();
        // Content-Length 2 takes "ab". The second request that follows is not part of this body.
        QTest::newRow("bytes past the body ignored")
            << head + "Content-Length: 2\r\n\r\nabPOST /mcp HTTP/1.1\r\n\r\n" << complete << QString()
            << QByteArray("ab");
        // A doubled space makes an empty token, so the request line does not split into exactly
        // method, path and version.
        QTest::newRow("two blanks in request line") << QByteArray("POST  /mcp HTTP/1.1\r\n\r\n") << failed
                                                    << "Malformed request line" << QByteArray();
        QTest::newRow("two-piece request line") << QByteArray("POST /mcp\r\n\r\n") << failed
                                                << "Malformed request line" << QByteArray();
        QTest::newRow("header without colon") << head + "Host localhost\r\n\r\n" << failed << "Malformed header line"
                                              << QByteArray();
        // Transfer-Encoding is refused even when a valid Content-Length is also present.
        QTest::newRow("transfer-encoding beside a length")
            << head + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\nab" << failed
            << "Transfer-Encoding is not supported; use Content-Length" << QByteArray();
        // "12ab" has a numeric prefix but is still refused; the whole value must be a number.
        QTest::newRow("length not a number") << head + "Content-Length: 12ab\r\n\r\n" << failed
                                             << "Invalid Content-Length" << QByteArray();
        QTest::newRow("negative length") << head + "Content-Length: -1\r\n\r\n" << failed << "Invalid Content-Length"
                                         << QByteArray();
        // The body limit is 4194304 bytes, and a length one byte over it fails from the head
        // alone, before any body bytes arrive.
        QTest::newRow("length over the limit") << head + "Content-Length: 4194305\r\n\r\n" << failed
                                               << "Content-Length exceeds the 4194304-byte limit" << QByteArray();
        // At exactly the limit the head is accepted, and the parser waits for all 4194304 body
        // bytes.
        QTest::newRow("length at the limit waits") << head + "Content-Length: 4194304\r\n\r\n" << incomplete
                                                   << QString() << QByteArray();
        // Head plus padding totals 16384 bytes with no blank line, and that still waits. At 16385
        // bytes the parser gives up.
        QTest::newRow("16384 bytes without terminator wait")
            << head + QByteArray(16384 - head.size(), 'x') << incomplete << QString() << QByteArray();
        QTest::newRow("one byte more fails")
            << head + QByteArray(16385 - head.size(), 'x') << failed
            << "Request headers exceed 16384 bytes without terminating" << QByteArray();
        // The 16384-byte cap applies only while the terminator is missing: a 20000-byte header
        // line that ends properly completes.
        QTest::newRow("long header block with terminator")
            << head + "X-Long: " + QByteArray(20000, 'y') + "\r\n\r\n" << complete << QString() << QByteArray();
    }

    void framing()
    {
        QFETCH(QByteArray, buffer);
        QFETCH(int, result);
        QFETCH(QString, error);
        QFETCH(QByteArray, body);
        HttpRequest request;
        QString text;
        QCOMPARE(int(ParseHttpRequest(buffer, request, text)), result);
        QCOMPARE(text, error);
        // The body is only defined for a Complete parse.
        if (result == int(HttpParseResult::Complete))
            QCOMPARE(request.body, body);
    }

    void headersAreLowerCaseAndLastWins()
    {
        // Header names are folded to lower case, spaces around values are trimmed, the later
        // content-type "b" replaces "a", the path keeps its percent-encoding, and header bytes are
        // decoded as UTF-8.
        const QByteArray buffer = "POST /mcp?x=%41 HTTP/1.1\r\nCONTENT-type: a\r\ncontent-TYPE :  b \r\n"
                                  "Mcp-Session-Id: s\xc3\xa9\r\n\r\n";
        HttpRequest request;
        QString error;
        QCOMPARE(ParseHttpRequest(buffer, request, error), HttpParseResult::Complete);
        QCOMPARE(request.method, QStringLiteral("POST"));
        QCOMPARE(request.path, QStringLiteral("/mcp?x=%41"));
        QCOMPARE(request.headers.value("content-type"), QStringLiteral("b"));
        QCOMPARE(request.headers.value("mcp-session-id"), QString::fromUtf8("s\xc3\xa9"));
        // The two content-type lines merge into one entry, leaving two names in all.
        QCOMPARE(request.headers.size(), 2);
    }

    void origins_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<bool>("local");
        QTest::newRow("localhost with port") << "http://localhost:3000" << true;
        QTest::newRow("localhost capitals") << "https://LocalHost" << true;
        QTest::newRow("ipv4 loopback") << "http://127.0.0.1:47891" << true;
        QTest::newRow("ipv6 loopback") << "http://[::1]:8080" << true;
        QTest::newRow("null") << "null" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("other loopback address") << "http://127.0.0.2" << false;
        QTest::newRow("remote") << "https://example.com" << false;
        // The host must match exactly; a name that only starts with localhost is remote.
        QTest::newRow("lookalike") << "http://localhost.example.com" << false;
        // An origin without a scheme is rejected even when its host is localhost.
        QTest::newRow("no scheme") << "localhost:3000" << false;
    }

    void origins()
    {
        QFETCH(QString, origin);
        QFETCH(bool, local);
        QCOMPARE(IsLocalOrigin(origin), local);
    }
};

KORVANE_TEST(HttpFramingTest)
#include "HttpFramingTest.moc"
