/*
 * Declares the MCP action tools and hands them to the tool registry. Each ToolSpec pairs a tool
 * name and description with its JSON argument schema and a handler. The handler reads the
 * arguments, applies the range checks the schema can't express and calls one McpActionTarget
 * operation. RegisterActionTools wraps each handler so its McpActionResult comes back as a
 * registry CallResult. When a handler's own check fails it returns FailResult and never calls the
 * target.
 */
#include "mcp/McpActionTools.h"
#include "mcp/McpSchemaBuilders.h"

#include <QJsonArray>
#include <QStringList>

namespace korvane::mcp {

namespace {

using namespace schema;

using Arguments = QJsonObject;
using Handler = std::function<McpActionResult(McpActionTarget&, const Arguments&)>;

// name and description point at string literals, which live for the whole program, so the pointers
// outlast the temporary table.
struct ToolSpec {
    const char* name;
    const char* description;
    QJsonObject schema;
    Handler handler;
};

// A missing key or a non-string value reads as an empty string, which the target then receives as
// the name or path.
QString Text(const Arguments& arguments, const char* key)
{
    return arguments.value(QLatin1String(key)).toString();
}

// A missing layerCode, or one that isn't a whole number, gives layer 0.
int LayerCode(const Arguments& arguments)
{
    return arguments.value(QLatin1String("layerCode")).toInt(0);
}

// The point count is checked against the kind before the target is involved. A non-empty rule text
// is the reason and is reported as "commit_shape: <kind> <rule>".
McpActionResult CommitShape(McpActionTarget& target, const Arguments& arguments)
{
    const QString kind = Text(arguments, "kind");
    const std::vector<McpPoint> points = ParsePoints(arguments);
    const QString rule = ShapeKindPointRule(kind, static_cast<qsizetype>(points.size()));
    if (!rule.isEmpty())
        return FailResult(QStringLiteral("commit_shape: %1 %2").arg(kind, rule));
    return target.CommitShape(kind, points, LayerCode(arguments));
}

// All camera argument checks live in ParseCameraRequest. Any non-empty error is prefixed with the
// tool name, and the target is not called.
McpActionResult SetCamera(McpActionTarget& target, const Arguments& arguments)
{
    McpCameraRequest request;
    const QString error = ParseCameraRequest(arguments, request);
    if (!error.isEmpty())
        return FailResult(QStringLiteral("set_camera: %1").arg(error));
    return target.SetCamera(request);
}

// This list serves both as the set_color_mode schema enum and as the source of the index passed to
// the target: rgb 0, flat 1, elevation 2, intensity 3, intensityGradient 4, classification 5.
// Reordering it changes the numbers the target receives.
const QStringList kColorModes{QStringLiteral("rgb"),       QStringLiteral("flat"),
                              QStringLiteral("elevation"), QStringLiteral("intensity"),
                              QStringLiteral("intensityGradient"), QStringLiteral("classification")};

McpActionResult SetColorMode(McpActionTarget& target, const Arguments& arguments)
{
    // Matching is exact and case-sensitive. "intensity" reaches the target as mode 3, while
    // "Elevation" is not found and fails.
    const qsizetype mode = kColorModes.indexOf(Text(arguments, "mode"));
    if (mode < 0)
        return FailResult(QStringLiteral("set_color_mode: unknown mode"));
    return target.SetColorMode(static_cast<int>(mode));
}

McpActionResult SetEdl(McpActionTarget& target, const Arguments& arguments)
{
    McpEdlRequest request;
    // Each field carries a has-flag because an absent field and a given value are different
    // requests. {"enabled": false} asks only for enabled and leaves radius and strength unflagged.
    // The defaults filled in for absent keys mean nothing while their flag is false.
    request.hasEnabled = arguments.contains(QLatin1String("enabled"));
    request.enabled = arguments.value(QLatin1String("enabled")).toBool(true);
    request.hasRadius = arguments.contains(QLatin1String("radius"));
    request.radius = arguments.value(QLatin1String("radius")).toDouble(0.0);
    request.hasStrength = arguments.contains(QLatin1String("strength"));
    request.strength = arguments.value(QLatin1String("strength")).toDouble(0.0);
    if (!request.hasEnabled && !request.hasRadius && !request.hasStrength)
        return FailResult(QStringLiteral("set_edl: give at least one of enabled, radius, strength"));
    // Bounds are inclusive: radius 5.0 passes and 5.01 fails. A radius given as a non-number reads
    // as 0.0 and fails here too.
    if (request.hasRadius && !(request.radius >= 0.1 && request.radius <= 5.0))
        return FailResult(QStringLiteral("set_edl: radius must be 0.1-5.0"));
    // Strength uses the same inclusive check over 0.1 to 10.0, so 10.0 passes and 0.05 fails.
    if (request.hasStrength && !(request.strength >= 0.1 && request.strength <= 10.0))
        return FailResult(QStringLiteral("set_edl: strength must be 0.1-10.0"));
    return target.SetEdl(request);
}

McpActionResult CaptureViewport(McpActionTarget& target, const Arguments& arguments)
{
    McpCaptureRequest request;
    // Without maxWidth the request keeps McpCaptureRequest's own default width.
    if (arguments.contains(QLatin1String("maxWidth"))) {
        const double width = arguments.value(QLatin1String("maxWidth")).toDouble();
        if (!(width >= 64 && width <= 4096))
            return FailResult(QStringLiteral("capture_viewport: maxWidth must be between 64 and 4096"));
        // The range check runs on the double before truncation, so 100.7 passes and is sent as
        // 100.
        request.maxWidth = static_cast<int>(width);
    }
    // hideGeometry that is absent or not a boolean means committed geometry is drawn.
    request.hideGeometry = arguments.value(QLatin1String("hideGeometry")).toBool(false);
    return target.CaptureViewport(request);
}

// Upper bound on pixels per call. The failure text below spells the same number out, so the two
// change together.
constexpr qsizetype kMaxPixels = 10000;

McpActionResult PixelsToWorld(McpActionTarget& target, const Arguments& arguments)
{
    const QJsonArray entries = arguments.value(QLatin1String("pixels")).toArray();
    // Example: an empty list and a list of 10001 pairs both fail before any pixel is read.
    if (entries.isEmpty() || entries.size() > kMaxPixels)
        return FailResult(QStringLiteral("pixels_to_world: give 1 to 10000 pixels"));
    std::vector<McpPixel> pixels;
    // Reserved to the checked entry count, which is at most kMaxPixels.
    pixels.reserve(static_cast<std::size_t>(entries.size()));
    for (const QJsonValue& entry : entries) {
        // toArray on a non-array gives an empty array, hence the explicit isArray test next to the
        // size check.
        const QJsonArray pair = entry.toArray();
        if (!entry.isArray() || pair.size() != 2)
            return FailResult(QStringLiteral("pixels_to_world: each pixel must be [x, y]"));
        // Non-numeric coordinates read as 0.0 and are passed on as such.
        pixels.push_back(McpPixel{pair.at(0).toDouble(), pair.at(1).toDouble()});
    }
    // Only the exact text "nearestPoint" turns snapping on. "none", any other value or no snap key
    // all mean no snap.
    const bool snap = Text(arguments, "snap") == QLatin1String("nearestPoint");
    const double radius = arguments.value(QLatin1String("snapRadiusPx")).toDouble(6.0);
    // The radius is range-checked even when snapping is off: 0 fails and 64 passes. The default
    // 6.0 applies when the key is absent or not a number.
    if (!(radius > 0.0 && radius <= 64.0))
        return FailResult(QStringLiteral("pixels_to_world: snapRadiusPx must be in (0, 64]"));
    // A missing captureId reads as 0; whether that names a capture is decided by the target.
    return target.PixelsToWorld(arguments.value(QLatin1String("captureId")).toInt(0), pixels, snap, radius);
}

// Builds the table anew on each call; the list order is the order in which the tools are
// registered.
std::vector<ToolSpec> ToolTable()
{
    // One schema object serves both load_file and export_shapefile, which each take only a
    // required path string.
    const QJsonObject pathOnly = ObjectOf({{QStringLiteral("path"), Typed("string")}}, {QStringLiteral("path")});
    return {
        {"load_file", "Opens the project file at the given path (no file-choice dialog).", pathOnly,
         [](McpActionTarget& t, const Arguments& a) { return t.LoadFile(Text(a, "path")); }},
        {"save_project", "Saves the current project in place.", ObjectOf(),
         [](McpActionTarget& t, const Arguments&) { return t.SaveProject(); }},
        {"export_shapefile", "Exports the current project's geometry to a fresh shapefile at the given path.",
         pathOnly, [](McpActionTarget& t, const Arguments& a) { return t.ExportShapefile(Text(a, "path")); }},
        {"set_layer", "Reassigns the given geometry records to a layer.",
         ObjectOf({{QStringLiteral("ids"), ArrayOf(GeometryRefSchema())},
                       {QStringLiteral("layerCode"), Typed("integer")}},
                      {QStringLiteral("ids"), QStringLiteral("layerCode")}),
         [](McpActionTarget& t, const Arguments& a) { return t.SetLayer(ParseGeometryRefs(a), LayerCode(a)); }},
        {"delete_geometry", "Soft-deletes the given geometry records.", GeometryRefListSchema(),
         [](McpActionTarget& t, const Arguments& a) { return t.DeleteGeometry(ParseGeometryRefs(a)); }},
        {"set_selection",
         "Replaces the current selection with exactly the given geometry records (an empty list clears it).",
         GeometryRefListSchema(),
         [](McpActionTarget& t, const Arguments& a) { return t.SetSelection(ParseGeometryRefs(a)); }},
        {"arm_tool",
         "Arms the named tool or runs the named command (toolbar action / radio button object name, see the "
         "ui.capabilities resource). Refused for disabled entries and for every 'file.*' / 'project.*' name.",
         ObjectOf({{QStringLiteral("toolId"), Typed("string")}}, {QStringLiteral("toolId")}),
         [](McpActionTarget& t, const Arguments& a) { return t.ArmTool(Text(a, "toolId")); }},
        {"set_snap_mode", "Sets the active snap mode (e.g. \"2D\", \"3D\").",
         ObjectOf({{QStringLiteral("mode"), Typed("string")}}, {QStringLiteral("mode")}),
         [](McpActionTarget& t, const Arguments& a) { return t.SetSnapMode(Text(a, "mode")); }},
        {"get_widget_value",
         "Reads the current value of a named control (object name from the ui.capabilities resource): a number "
         "for sliders, spin boxes and combo boxes (the item index), a string for text fields, true/false for check "
         "boxes and radio buttons.",
         ObjectOf({{QStringLiteral("objectName"), Typed("string")}}, {QStringLiteral("objectName")}),
         [](McpActionTarget& t, const Arguments& a) { return t.GetWidgetValue(Text(a, "objectName")); }},
        {"set_widget_value",
         "Sets a named control (object name from the ui.capabilities resource) exactly as if the user changed "
         "it. 'value' must match the control: a whole number within min-max for sliders and spin boxes, a number "
         "within min-max for double spin boxes, an item index for combo boxes, a string for text fields, "
         "true/false for check boxes, true for a radio button. Refused, with nothing changed, for unknown or "
         "disabled controls, values that don't fit, and every 'file.*' / 'project.*' name. Changes can be undone "
         "with 'undo' only where the app itself records them as edits; most view settings are not.",
         ObjectOf({{QStringLiteral("objectName"), Typed("string")}},
                      {QStringLiteral("objectName"), QStringLiteral("value")}),
         [](McpActionTarget& t, const Arguments& a) {
             // value is required but has no type in the schema, so any JSON kind reaches the
             // target unchanged and is matched against the control there.
             return t.SetWidgetValue(Text(a, "objectName"), a.value(QLatin1String("value")));
         }},
        {"undo", "Undoes the most recent grouped edit.", ObjectOf(),
         [](McpActionTarget& t, const Arguments&) { return t.Undo(); }},
        {"redo", "Redoes the most recently undone grouped edit.", ObjectOf(),
         [](McpActionTarget& t, const Arguments&) { return t.Redo(); }},
        {"draw_point", "Commits a single point at world (x, y, z).",
         ObjectOf({{QStringLiteral("point"), PointSchema()}, {QStringLiteral("layerCode"), Typed("integer")}},
                      {QStringLiteral("point"), QStringLiteral("layerCode")}),
         [](McpActionTarget& t, const Arguments& a) {
             // A point that isn't an object reads as an empty object before ParsePoint sees it.
             return t.DrawPoint(ParsePoint(a.value(QLatin1String("point")).toObject()), LayerCode(a));
         }},
        {"draw_polyline", "Commits an open polyline through the given world points, in order.",
         PointsWithLayerSchema(),
         [](McpActionTarget& t, const Arguments& a) { return t.DrawPolyline(ParsePoints(a), LayerCode(a)); }},
        {"draw_polygon", "Commits a closed polygon through the given world points, in order (closure implicit).",
         PointsWithLayerSchema(),
         [](McpActionTarget& t, const Arguments& a) { return t.DrawPolygon(ParsePoints(a), LayerCode(a)); }},
        {"run_polygon_from_polylines",
         "Assembles the referenced polylines (which must form a simple closed chain at shared endpoints) into one "
         "closed polygon; fully-consumed source polylines are soft-deleted.",
         ObjectOf({{QStringLiteral("polylineIds"), ArrayOf(GeometryRefSchema())},
                       {QStringLiteral("layerCode"), Typed("integer")}},
                      {QStringLiteral("polylineIds"), QStringLiteral("layerCode")}),
         [](McpActionTarget& t, const Arguments& a) {
             // The references sit under polylineIds, so only that array is parsed, where set_layer
             // parses the whole argument object.
             return t.RunPolygonFromPolylines(ParseGeometryRefArray(a.value(QLatin1String("polylineIds"))), LayerCode(a));
         }},
        {"cut_polygon",
         "Splits the referenced polygon along cutLine, which must cross its boundary exactly twice. The original "
         "is replaced by the two resulting polygons.",
         ObjectOf({{QStringLiteral("polygonId"), GeometryRefSchema()},
                       {QStringLiteral("cutLine"), ArrayOf(PointSchema())}},
                      {QStringLiteral("polygonId"), QStringLiteral("cutLine")}),
         [](McpActionTarget& t, const Arguments& a) {
             // The two parts are parsed separately: the polygon reference as one object and the
             // cut line as a point array.
             return t.CutPolygon(ParseGeometryRef(a.value(QLatin1String("polygonId")).toObject()),
                                 ParsePointArray(a.value(QLatin1String("cutLine"))));
         }},
        {"commit_shape",
         "Draws one shape from world points through the app's own drawing tool, with the same result as drawing "
         "it with the mouse. kind 'circle': 2 points (centre, a point on the circle), 64-segment polygon. 'arc': 3 "
         "points (start, end, a point on the arc), 64-segment polyline; collinear points give a straight line. "
         "'rectangle': 3 points (two corners of one edge, then a point on the opposite side), a polygon in the "
         "plane of the 3 points. 'curve': 2 or more control points, a smooth polyline through them. "
         "'polygon-auto-complete': 3 or more points starting and ending inside the same existing polygon; the "
         "shape is closed along that polygon's boundary. Fails with nothing created for degenerate input, and "
         "while the user is in the middle of drawing a shape. Camera-independent.",
         ObjectOf({{QStringLiteral("kind"),
                        EnumOf({QStringLiteral("polygon-auto-complete"), QStringLiteral("circle"),
                                QStringLiteral("arc"), QStringLiteral("curve"), QStringLiteral("rectangle")})},
                       {QStringLiteral("points"), ArrayOf(PointSchema())},
                       {QStringLiteral("layerCode"), Typed("integer")}},
                      {QStringLiteral("kind"), QStringLiteral("points"), QStringLiteral("layerCode")}),
         &CommitShape},
        {"set_camera",
         "Moves the viewport camera (this changes the user's current view). Give either 'preset' (top, front, "
         "back, left, right, iso; framed on 'fitBox' or, without it, on the visible clouds) or an explicit "
         "'position' + 'focalPoint' (+ optional 'viewUp'), all world coordinates [x, y, z]. 'orthographic' is "
         "only allowed for straight-down views (preset 'top', where it is the default, or a pose looking down "
         "-Z): it is Korvane's 2D plan view. Returns the previous and the new pose; pass 'previous' back to "
         "restore the user's view.",
         ObjectOf({{QStringLiteral("preset"),
                        EnumOf({QStringLiteral("top"), QStringLiteral("front"), QStringLiteral("back"),
                                QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("iso")})},
                       {QStringLiteral("position"), NumberArraySchema()},
                       {QStringLiteral("focalPoint"), NumberArraySchema()},
                       {QStringLiteral("viewUp"), NumberArraySchema()},
                       {QStringLiteral("orthographic"), Typed("boolean")},
                       {QStringLiteral("fitBox"),
                        ObjectOf({{QStringLiteral("min"), NumberArraySchema()},
                                      {QStringLiteral("max"), NumberArraySchema()}},
                                     {QStringLiteral("min"), QStringLiteral("max")})}}),
         &SetCamera},
        {"set_color_mode",
         "Sets the colouring of every point-cloud file (same as each file's colour combo in the project tree; "
         "saved with the project like a manual change). 'elevation' shows curbs and breaklines well in top views. "
         "Returns each file's previous mode so it can be restored.",
         ObjectOf({{QStringLiteral("mode"), EnumOf(kColorModes)}}, {QStringLiteral("mode")}), &SetColorMode},
        {"set_edl",
         "Changes Eye-Dome-Lighting, the shading that darkens depth discontinuities so edges stand out (same as "
         "the Appearance controls; this changes the user's view settings). Give any of 'enabled', 'radius' "
         "(0.1-5.0, how far apart neighbouring samples are; larger shows broader edges) and 'strength' (0.1-10.0, "
         "how dark edges get). Returns the previous and new values so they can be restored.",
         ObjectOf({{QStringLiteral("enabled"), Typed("boolean")},
                       {QStringLiteral("radius"), Typed("number")},
                       {QStringLiteral("strength"), Typed("number")}}),
         &SetEdl},
        {"capture_viewport",
         "Renders the current view (depends on the current camera and window size) and returns it as a PNG "
         "image, at most 'maxWidth' pixels wide (default 1568), with a 'captureId', the image size, the camera "
         "pose and, for orthographic views, metres per pixel. The image is sent to your MCP client's AI service. "
         "Committed geometry is drawn unless 'hideGeometry' is true. Use the captureId with pixels_to_world; the "
         "last 8 captures are kept.",
         ObjectOf({{QStringLiteral("maxWidth"), Typed("integer")},
                       {QStringLiteral("hideGeometry"), Typed("boolean")}}),
         &CaptureViewport},
        {"pixels_to_world",
         "Converts pixels [x, y] of a capture_viewport image (origin top-left) to world coordinates using that "
         "capture's depth, independent of the current camera. Each result is {hit, x, y, z, snapped, "
         "snapDistanceM}; hit=false where nothing is rendered. With snap 'nearestPoint' each hit moves to the "
         "nearest LiDAR point within 'snapRadiusPx' image pixels (default 6).",
         ObjectOf({{QStringLiteral("captureId"), Typed("integer")},
                       {QStringLiteral("pixels"), ArrayOf(NumberArraySchema())},
                       {QStringLiteral("snap"), EnumOf({QStringLiteral("none"), QStringLiteral("nearestPoint")})},
                       {QStringLiteral("snapRadiusPx"), Typed("number")}},
                      {QStringLiteral("captureId"), QStringLiteral("pixels")}),
         &PixelsToWorld},
    };
}

} // namespace

// Fields are matched by position, not by name. If two fields of the same type were swapped in
// either struct, the code would still compile and the values would land in the wrong slots.
McpToolRegistry::CallResult ToCallResult(const McpActionResult& result)
{
    return McpToolRegistry::CallResult{result.ok,    result.created, result.modified, result.deleted,
                                       result.data,  result.message, result.image,    result.imageMimeType};
}

// Only ok, data and message are set; the created, modified and deleted lists and the image stay
// empty.
McpActionResult FailResult(const QString& message)
{
    // A default McpActionResult starts with ok true, so the flag has to be cleared.
    McpActionResult result;
    result.ok = false;
    result.data = QJsonValue();
    result.message = message;
    return result;
}

void RegisterActionTools(McpToolRegistry& registry, McpActionTarget& target)
{
    for (ToolSpec& spec : ToolTable()) {
        // The loop walks a temporary table that lives until the loop ends, so each handler can be
        // moved out of its spec, which is discarded afterwards.
        Handler handler = std::move(spec.handler);
        // target is captured by reference and has to outlive every registered tool; the handler is
        // copied into the closure.
        registry.Register(McpToolRegistry::Tool{
            QLatin1String(spec.name), QLatin1String(spec.description), spec.schema,
            [&target, handler](const QJsonValue& arguments) {
                // Arguments that aren't a JSON object become an empty object. Each handler then
                // sees every key as missing and applies its defaults or fails.
                return ToCallResult(handler(target, arguments.toObject()));
            }});
    }
}

} // namespace korvane::mcp
