/*
 * Tests RegisterActionTools against a FakeActionTarget through McpToolRegistry alone, with no HTTP
 * involved. It checks the catalogue of 23 tools and some of their descriptions and schemas, and
 * that each tool call reaches the target with the expected operation and arguments. It also checks
 * that tool-side range checks return an isError result without touching the target, that schema
 * failures become -32602 errors before the target is reached, and that a failed target result
 * passes into the reply unchanged.
 */
#include "FakeActionTarget.h"
#include "mcp/McpActionTools.h"
#include "support/TestRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace korvane;
using namespace korvane::mcp;
using korvane::test::FakeActionTarget;

namespace {

QJsonObject Parse(const QByteArray& json)
{
    // Invalid JSON gives an empty object, which a test would then see as a call without a name.
    return QJsonDocument::fromJson(json).object();
}

QString Compact(const QJsonObject& object)
{
    // QJsonObject keeps its keys sorted, so expected strings list keys alphabetically;
    // "layerCode", for example, comes before "points".
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QByteArray Pixels(int count, const QByteArray& last = "[1,2]")
{
    // Makes count-1 copies of [0,0] followed by `last`, so Pixels(3) is "[[0,0],[0,0],[1,2]]". Any
    // count below 2 yields just "[[1,2]]".
    QByteArray array = "[";
    for (int i = 1; i < count; ++i)
        array += "[0,0],";
    return array + last + "]";
}

} // namespace

class McpActionToolsTest : public QObject
{
    Q_OBJECT

private slots:
    void catalogueListsTwentyThreeTools()
    {
        McpToolRegistry registry;
        FakeActionTarget target;
        RegisterActionTools(registry, target);
        const QJsonArray tools = registry.List();
        QStringList names;
        for (const QJsonValue& tool : tools)
            names << tool["name"].toString();
        // The expected names are in alphabetical order, so List() must return the tools in that
        // order for the comparison to hold.
        QCOMPARE(names, (QStringList{"arm_tool", "capture_viewport", "commit_shape", "cut_polygon", "delete_geometry",
                                     "draw_point", "draw_polygon", "draw_polyline", "export_shapefile",
                                     "get_widget_value", "load_file", "pixels_to_world", "redo",
                                     "run_polygon_from_polylines", "save_project", "set_camera", "set_color_mode",
                                     "set_edl", "set_layer", "set_selection", "set_snap_mode", "set_widget_value",
                                     "undo"}));
        const auto tool = [&](const char* name) -> const QJsonObject {
            // Relies on `names` and `tools` sharing one order, so a name's index in `names` picks
            // its entry in `tools`.
            return tools.at(names.indexOf(QLatin1String(name))).toObject();
        };
        QVERIFY(tool("set_camera")["description"].toString().contains("it is Korvane's 2D plan view."));
        QCOMPARE(tool("set_snap_mode")["description"].toString(),
                 QStringLiteral("Sets the active snap mode (e.g. \"2D\", \"3D\")."));
        // Tools without parameters take a bare object schema with no properties.
        QCOMPARE(Compact(tool("undo")["inputSchema"].toObject()), QStringLiteral(R"({"type":"object"})"));
        // The schema helpers are compared by their compact text, so a change to a shared schema
        // shows up in every tool that uses it.
        QCOMPARE(Compact(tool("delete_geometry")["inputSchema"].toObject()), Compact(GeometryRefListSchema()));
        QCOMPARE(Compact(tool("draw_polygon")["inputSchema"].toObject()), Compact(PointsWithLayerSchema()));
        QCOMPARE(tool("commit_shape")["inputSchema"]["properties"]["kind"]["enum"].toArray(),
                 (QJsonArray{"polygon-auto-complete", "circle", "arc", "curve", "rectangle"}));
        QCOMPARE(tool("pixels_to_world")["inputSchema"]["required"].toArray(), (QJsonArray{"captureId", "pixels"}));
        // Schemas use only what the validator understands.
        const QByteArray all = QJsonDocument(tools).toJson();
        for (const char* unknown : {"minimum", "maximum", "default", "minItems", "additionalProperties"})
            QVERIFY2(!all.contains('"' + QByteArray(unknown) + "\":"), unknown);
    }

    void toolsReachTheTarget_data()
    {
        // Each row gives the tools/call params, the C++ operation name the fake records, and the
        // compact JSON of the recorded arguments.
        QTest::addColumn<QByteArray>("call");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("arguments");

        QTest::newRow("load_file") << QByteArray(R"({"name":"load_file","arguments":{"path":"/p/a.kvp"}})")
                                   << "LoadFile" << QByteArray(R"({"path":"/p/a.kvp"})");
        // Omitted arguments act like {}, so the target is still called.
        QTest::newRow("save_project") << QByteArray(R"({"name":"save_project"})") << "SaveProject" << QByteArray("{}");
        QTest::newRow("export_shapefile") << QByteArray(R"({"name":"export_shapefile","arguments":{"path":"x"}})")
                                          << "ExportShapefile" << QByteArray(R"({"path":"x"})");
        QTest::newRow("set_layer")
            << QByteArray(R"({"name":"set_layer","arguments":{"ids":[{"cloudId":"c","polylineIndex":2}],"layerCode":7}})")
            << "SetLayer" << QByteArray(R"({"ids":[{"cloudId":"c","polylineIndex":2}],"layerCode":7})");
        // The schema accepts an empty cloudId and a negative index and passes them on, leaving
        // such checks to the target.
        QTest::newRow("delete_geometry")
            << QByteArray(R"({"name":"delete_geometry","arguments":{"ids":[{"cloudId":"","polylineIndex":-4}]}})")
            << "DeleteGeometry" << QByteArray(R"({"ids":[{"cloudId":"","polylineIndex":-4}]})");
        QTest::newRow("set_selection empty") << QByteArray(R"({"name":"set_selection","arguments":{"ids":[]}})")
                                             << "SetSelection" << QByteArray(R"({"ids":[]})");
        QTest::newRow("arm_tool") << QByteArray(R"({"name":"arm_tool","arguments":{"toolId":"draw.polyline"}})")
                                  << "ArmTool" << QByteArray(R"({"toolId":"draw.polyline"})");
        // The mode is free text, so "4D" reaches the target unchanged.
        QTest::newRow("set_snap_mode any text") << QByteArray(R"({"name":"set_snap_mode","arguments":{"mode":"4D"}})")
                                                << "SetSnapMode" << QByteArray(R"({"mode":"4D"})");
        QTest::newRow("get_widget_value")
            << QByteArray(R"({"name":"get_widget_value","arguments":{"objectName":"snap.2d"}})") << "GetWidgetValue"
            << QByteArray(R"({"objectName":"snap.2d"})");
        QTest::newRow("set_widget_value any value")
            << QByteArray(R"({"name":"set_widget_value","arguments":{"objectName":"o","value":{"k":[1]}}})")
            << "SetWidgetValue" << QByteArray(R"({"objectName":"o","value":{"k":[1]}})");
        QTest::newRow("undo") << QByteArray(R"({"name":"undo"})") << "Undo" << QByteArray("{}");
        QTest::newRow("redo") << QByteArray(R"({"name":"redo","arguments":{}})") << "Redo" << QByteArray("{}");
        // The point object becomes an array in the record. With keys sorted, layerCode comes
        // before point.
        QTest::newRow("draw_point")
            << QByteArray(R"({"name":"draw_point","arguments":{"point":{"x":1,"y":2,"z":3.5},"layerCode":4}})")
            << "DrawPoint" << QByteArray(R"({"layerCode":4,"point":[1,2,3.5]})");
        QTest::newRow("draw_polyline")
            << QByteArray(R"({"name":"draw_polyline","arguments":{"points":[{"x":1,"y":2,"z":3},{"x":4,"y":5,"z":6}],"layerCode":1}})")
            << "DrawPolyline" << QByteArray(R"({"layerCode":1,"points":[[1,2,3],[4,5,6]]})");
        QTest::newRow("draw_polygon")
            << QByteArray(R"({"name":"draw_polygon","arguments":{"points":[],"layerCode":1}})") << "DrawPolygon"
            << QByteArray(R"({"layerCode":1,"points":[]})");
        // The argument polylineIds is recorded as "ids", because the fake records every reference
        // list under that key.
        QTest::newRow("run_polygon_from_polylines")
            << QByteArray(R"({"name":"run_polygon_from_polylines","arguments":{"polylineIds":[{"cloudId":"a","polylineIndex":0},{"cloudId":"b","polylineIndex":1}],"layerCode":3}})")
            << "RunPolygonFromPolylines"
            << QByteArray(R"({"ids":[{"cloudId":"a","polylineIndex":0},{"cloudId":"b","polylineIndex":1}],"layerCode":3})");
        QTest::newRow("cut_polygon")
            << QByteArray(R"({"name":"cut_polygon","arguments":{"polygonId":{"cloudId":"p","polylineIndex":9},"cutLine":[{"x":0,"y":0,"z":0},{"x":1,"y":1,"z":0}]}})")
            << "CutPolygon"
            << QByteArray(R"({"cutLine":[[0,0,0],[1,1,0]],"polygon":{"cloudId":"p","polylineIndex":9}})");
        QTest::newRow("commit_shape auto-complete")
            << QByteArray(R"({"name":"commit_shape","arguments":{"kind":"polygon-auto-complete","points":[{"x":0,"y":0,"z":0},{"x":1,"y":0,"z":0},{"x":1,"y":1,"z":0}],"layerCode":2}})")
            << "CommitShape"
            << QByteArray(R"({"kind":"polygon-auto-complete","layerCode":2,"points":[[0,0,0],[1,0,0],[1,1,0]]})");
        // The preset name "top" reaches the target as number 0 with orthographic set. hasPose is
        // false, so the recorded pose vectors are not in use.
        QTest::newRow("set_camera top") << QByteArray(R"({"name":"set_camera","arguments":{"preset":"top"}})")
                                        << "SetCamera"
                                        << QByteArray(R"({"focalPoint":[0,0,0],"hasFitBox":false,"hasPose":false,"hasPreset":true,"orthographic":true,"position":[0,0,1],"preset":0,"viewUp":[0,1,0]})");
        // Colour names map to numbers in the order of the enum shown in the schema refusals: "rgb"
        // is 0, and "classification", the sixth name, is 5.
        QTest::newRow("set_color_mode rgb") << QByteArray(R"({"name":"set_color_mode","arguments":{"mode":"rgb"}})")
                                            << "SetColorMode" << QByteArray(R"({"mode":0})");
        QTest::newRow("set_color_mode classification")
            << QByteArray(R"({"name":"set_color_mode","arguments":{"mode":"classification"}})") << "SetColorMode"
            << QByteArray(R"({"mode":5})");
        // Only enabled is given, so hasRadius and hasStrength are false and their values are
        // recorded as 0.
        QTest::newRow("set_edl enabled only") << QByteArray(R"({"name":"set_edl","arguments":{"enabled":false}})")
                                              << "SetEdl"
                                              << QByteArray(R"({"enabled":false,"hasEnabled":true,"hasRadius":false,"hasStrength":false,"radius":0,"strength":0})");
        // The range ends 0.1 and 10 are accepted, which matches the inclusive limits in the
        // refusal messages.
        QTest::newRow("set_edl bounds")
            << QByteArray(R"({"name":"set_edl","arguments":{"radius":0.1,"strength":10}})") << "SetEdl"
            << QByteArray(R"({"enabled":true,"hasEnabled":false,"hasRadius":true,"hasStrength":true,"radius":0.1,"strength":10})");
        // 5.0 is the top of the radius range. It compacts to 5 because JSON writes a whole double
        // without a fraction.
        QTest::newRow("set_edl radius 5") << QByteArray(R"({"name":"set_edl","arguments":{"radius":5.0}})") << "SetEdl"
                                          << QByteArray(R"({"enabled":true,"hasEnabled":false,"hasRadius":true,"hasStrength":false,"radius":5,"strength":0})");
        // With no arguments, maxWidth defaults to 1568 and hideGeometry to false.
        QTest::newRow("capture defaults") << QByteArray(R"({"name":"capture_viewport"})") << "CaptureViewport"
                                          << QByteArray(R"({"hideGeometry":false,"maxWidth":1568})");
        // 64 and 4096 are the inclusive ends of the maxWidth range.
        QTest::newRow("capture 64") << QByteArray(R"({"name":"capture_viewport","arguments":{"maxWidth":64,"hideGeometry":true}})")
                                    << "CaptureViewport" << QByteArray(R"({"hideGeometry":true,"maxWidth":64})");
        QTest::newRow("capture 4096") << QByteArray(R"({"name":"capture_viewport","arguments":{"maxWidth":4096}})")
                                      << "CaptureViewport" << QByteArray(R"({"hideGeometry":false,"maxWidth":4096})");
        // 10000 pixels is the upper limit. The snap value "nearestPoint" becomes true.
        QTest::newRow("pixels 10000 snapped")
            << QByteArray(R"({"name":"pixels_to_world","arguments":{"captureId":3,"snap":"nearestPoint","snapRadiusPx":64,"pixels":)" +
                          Pixels(10000, "[7.5,8]") + "}}")
            << "PixelsToWorld"
            << QByteArray(R"({"captureId":3,"lastPixel":[7.5,8],"pixelCount":10000,"snap":true,"snapRadiusPx":64})");
        // The snap value "none" becomes false, and an omitted radius defaults to 6.
        QTest::newRow("pixels default radius")
            << QByteArray(R"({"name":"pixels_to_world","arguments":{"captureId":1,"snap":"none","pixels":[[1,2]]}})")
            << "PixelsToWorld"
            << QByteArray(R"({"captureId":1,"lastPixel":[1,2],"pixelCount":1,"snap":false,"snapRadiusPx":6})");
    }

    void toolsReachTheTarget()
    {
        QFETCH(QByteArray, call);
        QFETCH(QString, operation);
        QFETCH(QByteArray, arguments);
        McpToolRegistry registry;
        FakeActionTarget target;
        RegisterActionTools(registry, target);
        // Gives the target's data a marker, so the test can confirm it comes back in
        // structuredContent.data.
        target.result.data = QJsonObject{{"echo", true}};
        // Call takes the tools/call params object: the tool name plus optional arguments.
        const auto result = registry.Call(Parse(call));
        QVERIFY2(result.ok, qPrintable(result.errorMessage));
        // ok is success at the protocol level; isError is the tool-level outcome inside the
        // result.
        QCOMPARE(result.result["isError"].toBool(), false);
        QCOMPARE(result.result["structuredContent"]["data"].toObject(), (QJsonObject{{"echo", true}}));
        QCOMPARE(target.calls.size(), 1);
        QCOMPARE(target.calls.first().operation, operation);
        QCOMPARE(Compact(target.calls.first().arguments), QString::fromUtf8(arguments));
    }

    void toolSideRefusals_data()
    {
        // These rows pass the schema but break a rule the tool checks itself. Each expects the
        // exact message text.
        QTest::addColumn<QByteArray>("call");
        QTest::addColumn<QString>("message");

        // A circle needs exactly two points, centre and rim, so three fail even though the schema
        // allows any count.
        QTest::newRow("circle with 3 points")
            << QByteArray(R"({"name":"commit_shape","arguments":{"kind":"circle","points":[{"x":0,"y":0,"z":0},{"x":1,"y":0,"z":0},{"x":2,"y":0,"z":0}],"layerCode":1}})")
            << "commit_shape: circle needs exactly 2 points (centre, a point on the circle), got 3";
        QTest::newRow("curve with 1 point")
            << QByteArray(R"({"name":"commit_shape","arguments":{"kind":"curve","points":[{"x":0,"y":0,"z":0}],"layerCode":1}})")
            << "commit_shape: curve needs at least 2 points, got 1";
        // With no preset and no pose, the tool has nothing to apply.
        QTest::newRow("camera without arguments") << QByteArray(R"({"name":"set_camera"})")
                                                  << "set_camera: give either 'preset' or both 'position' and "
                                                     "'focalPoint'";
        // All three EDL fields are optional in the schema, but at least one of them is required.
        QTest::newRow("edl empty") << QByteArray(R"({"name":"set_edl","arguments":{}})")
                                   << "set_edl: give at least one of enabled, radius, strength";
        QTest::newRow("edl radius 6") << QByteArray(R"({"name":"set_edl","arguments":{"radius":6,"strength":5}})")
                                      << "set_edl: radius must be 0.1-5.0";
        QTest::newRow("edl strength 0") << QByteArray(R"({"name":"set_edl","arguments":{"strength":0}})")
                                        << "set_edl: strength must be 0.1-10.0";
        QTest::newRow("capture 63") << QByteArray(R"({"name":"capture_viewport","arguments":{"maxWidth":63}})")
                                    << "capture_viewport: maxWidth must be between 64 and 4096";
        QTest::newRow("capture 4097") << QByteArray(R"({"name":"capture_viewport","arguments":{"maxWidth":4097}})")
                                      << "capture_viewport: maxWidth must be between 64 and 4096";
        // 1e12 is a valid JSON number, so it passes the schema, but it is outside the range.
        QTest::newRow("capture huge") << QByteArray(R"({"name":"capture_viewport","arguments":{"maxWidth":1e12}})")
                                      << "capture_viewport: maxWidth must be between 64 and 4096";
        // Both zero and 10001 pixels fail with the same message.
        QTest::newRow("no pixels") << QByteArray(R"({"name":"pixels_to_world","arguments":{"captureId":1,"pixels":[]}})")
                                   << "pixels_to_world: give 1 to 10000 pixels";
        QTest::newRow("10001 pixels")
            << QByteArray(R"({"name":"pixels_to_world","arguments":{"captureId":1,"pixels":)" + Pixels(10001) + "}}")
            << "pixels_to_world: give 1 to 10000 pixels";
        // The second pixel has three numbers; every pixel must have exactly two.
        QTest::newRow("three numbers")
            << QByteArray(R"({"name":"pixels_to_world","arguments":{"captureId":1,"pixels":[[1,2],[1,2,3]]}})")
            << "pixels_to_world: each pixel must be [x, y]";
        // The radius range is open at 0 and closed at 64, so 64 passes while 0 and 64.5 fail.
        QTest::newRow("radius 0") << QByteArray(R"({"name":"pixels_to_world","arguments":{"captureId":1,"snap":"none","snapRadiusPx":0,"pixels":[[1,2]]}})")
                                  << "pixels_to_world: snapRadiusPx must be in (0, 64]";
        QTest::newRow("radius 64.5") << QByteArray(R"({"name":"pixels_to_world","arguments":{"captureId":1,"snapRadiusPx":64.5,"pixels":[[1,2]]}})")
                                     << "pixels_to_world: snapRadiusPx must be in (0, 64]";
    }

    void toolSideRefusals()
    {
        QFETCH(QByteArray, call);
        QFETCH(QString, message);
        McpToolRegistry registry;
        FakeActionTarget target;
        RegisterActionTools(registry, target);
        const auto result = registry.Call(Parse(call));
        // Refusals are tool results with isError set, not protocol errors, so ok stays true.
        QVERIFY(result.ok);
        QCOMPARE(result.result["isError"].toBool(), true);
        QCOMPARE(result.result["content"][0]["text"].toString(), message);
        QVERIFY(result.result["structuredContent"]["data"].isNull());
        // The target is never called, so a refused tool has no side effect.
        QVERIFY(target.calls.isEmpty());
    }

    void schemaRefusalsComeFirst_data()
    {
        QTest::addColumn<QByteArray>("call");
        QTest::addColumn<QString>("error");
        // Schema errors name the tool and the path to the failing field; a nested failure reads
        // "field 'ids': item 0: ...".
        QTest::newRow("value missing") << QByteArray(R"({"name":"set_widget_value","arguments":{"objectName":"o"}})")
                                       << "Invalid arguments for tool 'set_widget_value': missing required field 'value'";
        // Enum matching is case-sensitive: "RGB" is refused, and the message lists the six allowed
        // names.
        QTest::newRow("unknown colour") << QByteArray(R"({"name":"set_color_mode","arguments":{"mode":"RGB"}})")
                                        << "Invalid arguments for tool 'set_color_mode': field 'mode': value must be "
                                           "one of: rgb, flat, elevation, intensity, intensityGradient, classification";
        QTest::newRow("bad reference")
            << QByteArray(R"({"name":"set_selection","arguments":{"ids":[{"cloudId":"a"}]}})")
            << "Invalid arguments for tool 'set_selection': field 'ids': item 0: missing required field 'polylineIndex'";
    }

    void schemaRefusalsComeFirst()
    {
        QFETCH(QByteArray, call);
        QFETCH(QString, error);
        McpToolRegistry registry;
        FakeActionTarget target;
        RegisterActionTools(registry, target);
        const auto result = registry.Call(Parse(call));
        QVERIFY(!result.ok);
        // -32602 is the JSON-RPC error code for invalid params.
        QCOMPARE(result.errorCode, -32602);
        QCOMPARE(result.errorMessage, error);
        QVERIFY(target.calls.isEmpty());
    }

    void targetFailuresPassUnchanged()
    {
        McpToolRegistry registry;
        FakeActionTarget target;
        RegisterActionTools(registry, target);
        // FailResult supplies the failure text. The image fields are added afterwards to show that
        // they pass through as well.
        target.result = FailResult("No project is open.");
        target.result.image = "img";
        target.result.imageMimeType = "image/jpeg";
        const auto result = registry.Call(Parse(R"({"name":"save_project"})"));
        // The failure text becomes the first content item and the image a second one,
        // base64-encoded in "data". structuredContent carries empty created, deleted and modified
        // lists and null data.
        QCOMPARE(Compact(result.result.toObject()),
                 QStringLiteral(R"({"content":[{"text":"No project is open.","type":"text"},)"
                                R"({"data":"aW1n","mimeType":"image/jpeg","type":"image"}],"isError":true,)"
                                R"("structuredContent":{"created":[],"data":null,"deleted":[],"modified":[]}})"));
    }
};

KORVANE_TEST(McpActionToolsTest)
#include "McpActionToolsTest.moc"
