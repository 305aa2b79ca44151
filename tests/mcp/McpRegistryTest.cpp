/*
 * Tests the MCP tool and resource registries and the argument checker they rely on.
 * ValidateJsonArguments compares a JSON value to a schema and reports the first error as a
 * path-prefixed message. McpToolRegistry::Call checks the name and arguments, then runs the tool's
 * handler with the command source set to Mcp, logs the outcome, and wraps it in an MCP content and
 * structuredContent result. McpResourceRegistry lists resources by uri and reads each one by
 * calling its provider again and serialising the returned object.
 */
#include "core/logging/CommandSource.h"
#include "mcp/JsonSchemaCheck.h"
#include "mcp/McpActionTools.h"
#include "mcp/McpResourceRegistry.h"
#include "mcp/McpToolRegistry.h"
#include "support/TestRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace korvane;
using namespace korvane::mcp;

namespace {

// Yields an empty object for text that is not a JSON object, such as "null".
QJsonObject Parse(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

// Wraps the text in an array and takes the first element, so table entries like null, 5.0 or "c"
// become bare QJsonValues.
QJsonValue ParseValue(const char* json)
{
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}

// Collects every message passed to the installed Qt message handler, whatever its type, so the
// test can compare exact log lines.
QStringList g_Log;
void Capture(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_Log << message;
}

} // namespace

class McpRegistryTest : public QObject
{
    Q_OBJECT

private slots:
    void validation_data()
    {
        QTest::addColumn<QByteArray>("schema");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("error");

        // Serialised to bytes so the shared schema fits the QByteArray column; validation() parses
        // it back.
        const QByteArray points = PointsWithLayerSchemaJson();
        QTest::newRow("no type accepts anything") << QByteArray(R"({"type":["string"],"required":["a"]})")
                                                  << QByteArray("{}") << QString();
        QTest::newRow("null for object") << QByteArray(R"({"type":"object"})") << QByteArray("null")
                                         << "expected type 'object', got '0'";
        // An integer schema accepts a double with no fractional part (5.0) but rejects 5.5.
        QTest::newRow("integer as 5.0") << QByteArray(R"({"type":"integer"})") << QByteArray("5.0") << QString();
        QTest::newRow("integer as 5.5") << QByteArray(R"({"type":"integer"})") << QByteArray("5.5")
                                        << "expected type 'integer', got '2'";
        QTest::newRow("null type matches nothing") << QByteArray(R"({"type":"null"})") << QByteArray("null")
                                                   << "expected type 'null', got '0'";
        QTest::newRow("boolean for string") << QByteArray(R"({"type":"string"})") << QByteArray("true")
                                            << "expected type 'string', got '1'";
        // Enum errors list the allowed values in schema order, with numbers and booleans written
        // as plain text.
        QTest::newRow("enum") << QByteArray(R"({"type":"string","enum":["a","b",3,true]})") << QByteArray(R"("c")")
                              << "value must be one of: a, b, 3, true";
        // Enum matching is by numeric value, so 2.0 matches the listed 2.
        QTest::newRow("enum number") << QByteArray(R"({"type":"number","enum":[1.5,2]})") << QByteArray("2.0")
                                     << QString();
        // Only the first missing required field is reported, so an empty object names 'points'.
        QTest::newRow("first missing required") << points << QByteArray("{}")
                                                << "missing required field 'points'";
        QTest::newRow("unknown member accepted")
            << points << QByteArray(R"({"points":[],"layerCode":1,"extra":{"deep":[1]}})") << QString();
        // Error paths nest field and item prefixes, and item indexes count from zero: the third
        // point is item 2.
        QTest::newRow("nested error")
            << points
            << QByteArray(R"({"layerCode":1,"points":[{"x":1,"y":2,"z":3},{"x":1,"y":2,"z":3},{"x":"1","y":2,"z":3}]})")
            << "field 'points': item 2: field 'x': expected type 'number', got '3'";
        // Both members are wrong here, but QJsonObject keeps keys sorted, so 'layerCode' is
        // checked before 'points' and its error is the one reported.
        QTest::newRow("properties in key order")
            << points << QByteArray(R"({"points":[{}],"layerCode":"a"})")
            << "field 'layerCode': expected type 'integer', got '3'";
    }

    void validation()
    {
        QFETCH(QByteArray, schema);
        QFETCH(QByteArray, value);
        QFETCH(QString, error);
        QString text;
        // The return value is true exactly when no error text was produced.
        QCOMPARE(ValidateJsonArguments(Parse(schema), ParseValue(value), text), error.isEmpty());
        QCOMPARE(text, error);
    }

    // Every row must fail with -32602 before the handler runs.
    void callErrors_data()
    {
        QTest::addColumn<QByteArray>("params");
        QTest::addColumn<QString>("error");
        QTest::newRow("no params") << QByteArray("null") << "Missing required 'name' parameter";
        QTest::newRow("empty name") << QByteArray(R"({"name":""})") << "Missing required 'name' parameter";
        QTest::newRow("letter case") << QByteArray(R"({"name":"Strict"})") << "Unknown tool: Strict";
        // Omitted arguments are checked as an empty object, so the first required field is
        // reported. An explicit null is not replaced and fails the object type check.
        QTest::newRow("arguments omitted") << QByteArray(R"({"name":"strict"})")
                                           << "Invalid arguments for tool 'strict': missing required field 'a'";
        QTest::newRow("arguments null") << QByteArray(R"({"name":"strict","arguments":null})")
                                        << "Invalid arguments for tool 'strict': expected type 'object', got '0'";
    }

    void callErrors()
    {
        QFETCH(QByteArray, params);
        QFETCH(QString, error);
        McpToolRegistry registry;
        bool ran = false;
        registry.Register({"strict", "", Parse(R"({"type":"object","required":["a","b"]})"),
                           [&ran](const QJsonValue&) {
                               ran = true;
                               return McpToolRegistry::CallResult();
                           }});
        const auto result = registry.Call(ParseValue(params));
        QVERIFY(!result.ok);
        QCOMPARE(result.errorCode, -32602);
        QCOMPARE(result.errorMessage, error);
        QVERIFY(!ran);
    }

    void resultsAndLogLines()
    {
        McpToolRegistry registry;
        // Captured by reference and changed between calls, so each later call sees every earlier
        // change: the third call still has ok false.
        McpToolRegistry::CallResult next;
        QJsonValue seenArguments;
        logging::CommandSource seenSource = logging::CommandSource::User;
        registry.Register({"tool", "d", {}, [&](const QJsonValue& arguments) {
                               seenArguments = arguments;
                               seenSource = logging::CurrentCommandSource();
                               return next;
                           }});
        // Registered without a handler, so calling it behaves like an unknown tool.
        registry.Register({"bare", "", {}, {}});

        g_Log.clear();
        // The previous handler is put back before any comparison, so QtTest's own output never
        // lands in g_Log.
        const QtMessageHandler previous = qInstallMessageHandler(&Capture);
        const auto ok = registry.Call(Parse(R"({"name":"tool","arguments":{"x":1}})"));
        next.ok = false;
        const auto failed = registry.Call(Parse(R"({"name":"tool","arguments":[1]})"));
        next.message = "No project is open.";
        next.data = QJsonValue(QJsonValue::Undefined);
        next.image = QByteArray("\x89PNG\r\n\x1a\n", 8);
        next.created.append(QJsonObject{{"cloudId", "c"}, {"polylineIndex", 2}});
        const auto imaged = registry.Call(Parse(R"({"name":"tool"})"));
        const auto bare = registry.Call(Parse(R"({"name":"bare"})"));
        qInstallMessageHandler(previous);

        // The handler sees CommandSource::Mcp during the call, and the source is back to User
        // afterwards.
        QCOMPARE(seenSource, logging::CommandSource::Mcp);
        QCOMPARE(logging::CurrentCommandSource(), logging::CommandSource::User);
        // The last call sent no arguments, and the handler received an empty object rather than
        // undefined.
        QCOMPARE(seenArguments, QJsonValue(QJsonObject()));
        // A log line ends in " - message" only when the result has a non-empty message. The first
        // two calls had none.
        QCOMPARE(g_Log, (QStringList{"MCP: tool ok", "MCP: tool failed", "MCP: tool failed - No project is open.",
                                     "MCP: bare failed - Unknown tool: bare"}));

        const auto text = [](const McpProtocolHandler::MethodResult& r) {
            return QString::fromUtf8(QJsonDocument(r.result.toObject()).toJson(QJsonDocument::Compact));
        };
        // Tool failures still count as successful calls at the JSON-RPC level; the failure shows
        // as isError true inside the result.
        QVERIFY(ok.ok && failed.ok && imaged.ok);
        // Without a message, the text item defaults to "OK" or "Tool call failed", and data
        // defaults to null.
        QCOMPARE(text(ok), QString(R"({"content":[{"text":"OK","type":"text"}],"isError":false,)"
                                   R"("structuredContent":{"created":[],"data":null,"deleted":[],"modified":[]}})"));
        QCOMPARE(text(failed), QString(R"({"content":[{"text":"Tool call failed","type":"text"}],"isError":true,)"
                                       R"("structuredContent":{"created":[],"data":null,"deleted":[],"modified":[]}})"));
        // An undefined data drops the data key entirely, the image becomes a second content item
        // with mimeType image/png, and created entries pass through unchanged.
        QCOMPARE(text(imaged),
                 QString(R"({"content":[{"text":"No project is open.","type":"text"},)"
                         R"({"data":"iVBORw0KGgo=","mimeType":"image/png","type":"image"}],"isError":true,)"
                         R"("structuredContent":{"created":[{"cloudId":"c","polylineIndex":2}],"deleted":[],"modified":[]}})"));
        QCOMPARE(text(bare), QString(R"({"content":[{"text":"Unknown tool: bare","type":"text"}],"isError":true,)"
                                     R"("structuredContent":{"created":[],"data":null,"deleted":[],"modified":[]}})"));
    }

    // List sorts by name with case-sensitive ordering, so "B" comes before "a". Registering "b"
    // again replaces its entry instead of adding a second one. An empty schema is listed as {}.
    void listingIsByName()
    {
        McpToolRegistry registry;
        const QJsonObject schema = Parse(R"({"type":"object","properties":{"b":{"type":"string"}}})");
        registry.Register({"b", "first", {}, {}});
        registry.Register({"a", "second", schema, {}});
        registry.Register({"B", "third", {}, {}});
        registry.Register({"b", "replaced", {}, {}});
        QCOMPARE(QJsonDocument(registry.List()).toJson(QJsonDocument::Compact),
                 QByteArray(R"([{"description":"third","inputSchema":{},"name":"B"},)"
                            R"({"description":"second","inputSchema":{"properties":{"b":{"type":"string"}},"type":"object"},"name":"a"},)"
                            R"({"description":"replaced","inputSchema":{},"name":"b"}])"));
    }

    // List is ordered by uri. Read calls the provider on every read, so the counter goes from 1 to
    // 2, and it returns the object as compact JSON text with the registered mimeType.
    void resources()
    {
        McpResourceRegistry registry;
        int reads = 0;
        registry.Register({"z.last", "Z", "zed", "application/json", {}}, [&reads] {
            ++reads;
            return QJsonObject{{"n", reads}, {"text", "é\"\n"}};
        });
        registry.Register({"a.first", "A", "ay", "text/plain", {}}, {});
        QCOMPARE(QJsonDocument(registry.List()).toJson(QJsonDocument::Compact),
                 QByteArray(R"([{"description":"ay","mimeType":"text/plain","name":"A","uri":"a.first"},)"
                            R"({"description":"zed","mimeType":"application/json","name":"Z","uri":"z.last"}])"));

        const auto read = registry.Read(Parse(R"({"uri":"z.last"})"));
        QVERIFY(read.ok);
        const QJsonObject item = read.result["contents"][0].toObject();
        QCOMPARE(item["mimeType"].toString(), QStringLiteral("application/json"));
        QCOMPARE(QJsonDocument::fromJson(item["text"].toString().toUtf8()).object(),
                 (QJsonObject{{"n", 1}, {"text", "é\"\n"}}));
        QCOMPARE(registry.Read(Parse(R"({"uri":"z.last"})")).result["contents"][0]["text"].toString(),
                 QString::fromUtf8("{\"n\":2,\"text\":\"é\\\"\\n\"}"));

        // Params that are not an object count as a missing uri. A resource registered without a
        // provider, or a uri in different letter case, is reported as unknown.
        const auto missing = registry.Read(QJsonValue(3));
        QCOMPARE(missing.errorCode, -32602);
        QCOMPARE(missing.errorMessage, QStringLiteral("Missing required 'uri' parameter"));
        QCOMPARE(registry.Read(Parse(R"({"uri":"a.first"})")).errorMessage,
                 QStringLiteral("Unknown resource uri: a.first"));
        QCOMPARE(registry.Read(Parse(R"({"uri":"Z.LAST"})")).errorMessage,
                 QStringLiteral("Unknown resource uri: Z.LAST"));
    }

private:
    static QByteArray PointsWithLayerSchemaJson()
    {
        return QJsonDocument(PointsWithLayerSchema()).toJson(QJsonDocument::Compact);
    }
};

KORVANE_TEST(McpRegistryTest)
#include "McpRegistryTest.moc"
