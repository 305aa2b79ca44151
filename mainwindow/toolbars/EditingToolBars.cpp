/*
 * Lays out the actions of five editing tool bars (Drawing, Select, Snap, Profile and Fences) as
 * static tables of ActionRow entries. Each tool-bar function wraps its table in a ToolBarSpec with
 * an object name, a title marked for translation and the value 24. Each row gives an id from
 * core/ActionIds, ActionHandler flags, an icon name, a short icon text and a tool tip; separator
 * rows carry only kSeparator. The tables hold only data: nothing in this file connects an action
 * to a handler. All strings are marked under the korvane::MainWindow context and stay untranslated
 * source text here.
 */
#include "core/ActionIds.h"
#include "mainwindow/toolbars/ToolBarTables.h"

#include <QtGlobal>

namespace korvane {

namespace {

using enum ActionHandler;

// The ten draw-object rows of the Drawing bar use these flags with the group "drawing"; the tools
// after them are checkable without a group. The flags are bits combined with |. A new row must
// name its fields in the order the rows here use (id, then text or group, flags, key, icon,
// iconText, toolTip), since C++20 designated initializers must follow the members' declaration
// order; members a row leaves out keep their defaults.
constexpr unsigned kDrawRow = kCheckable | kOptionalGroup;

// The Drawing tool bar's own actions; they share their object names with the
// Editing menu's draw-object and vertex-tool actions. Feature editing binds
// them (MainWindow::WireEditingActions).
const ActionRow kDrawingRows[] = {
    {.id = ids::ObjectPoint, .group = "drawing", .flags = kDrawRow,
     .icon = "object.point", .iconText = QT_TRANSLATE_NOOP("korvane::MainWindow", "Point"),
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow", "Draw Point (P)")},
    {.id = ids::ObjectPolyline, .group = "drawing", .flags = kDrawRow,
     .icon = "object.polyline", .iconText = QT_TRANSLATE_NOOP("korvane::MainWindow", "Polyline"),
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow", "Draw Polyline (L) — left-click to add vertices, "
                                                         "right-click to finish; Esc discards")},
    {.id = ids::ObjectPolygon, .group = "drawing", .flags = kDrawRow,
     .icon = "object.polygon", .iconText = QT_TRANSLATE_NOOP("korvane::MainWindow", "Polygon"),
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow", "Draw Polygon (G) — left-click to add vertices; Enter, "
                                                         "right-click or a click on the first vertex closes it; "
                                                         "Esc discards")},
    {.id = ids::ObjectPolygonAuto, .group = "drawing", .flags = kDrawRow,
     .icon = "object.polygon-auto", .iconText = QT_TRANSLATE_NOOP("korvane::MainWindow", "Auto"),
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow", "Polygon auto-complete (H)")},
    {.id = ids::ObjectCircle, .group = "drawing", .flags = kDrawRow,
     .icon = "object.circle", .iconText = QT_TRANSLATE_NOOP("korvane::MainWindow", "Circle"),
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow", "Draw Circle (O) — click centre then radius point")},
    {.id = ids::ObjectArc, .group = "drawing", .flags = kDrawRow, .icon = "object.arc",
     .iconText = QT_TRANSLATE_NOOP("korvane::MainWindow", "Arc"),
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow", "Draw Arc (A) — click start, end, then a point on the arc")},
    {.id = ids::ObjectCurve, .group = "drawing", .flags = kDrawRow,
     .icon = "object.curve", .iconText = QT_TRANSLATE_NOOP("korvane::MainWindow", "Curve"),
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow",
                                  "Draw Curve (V) — left-click to add control points, right-click to finish; "
                                  "tessellated as a smooth Catmull-Rom polyline")},
    {.id = ids::ObjectRectangle, .group = "drawing", .flags = kDrawRow,
     .icon = "object.rectangle", .iconText = QT_TRANSLATE_NOOP("korvane::MainWindow", "Rectangle"),
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow",
                                  "Draw Rectangle (R): three clicks — the first two define one edge, the third sets "
                                  "the perpendicular width within the plane through all three points.")},
    {.id = ids::ObjectCutPolygon, .group = "drawing", .flags = kDrawRow,
     .icon = "object.cutpolygon", .iconText = QT_TRANSLATE_NOOP("korvane::MainWindow", "Cut"),
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow",
                                  "Cut (N) — draw a stroke across a polygon (twice) or a polyline (once), then "
                                  "right-click to split it; Esc discards")},
    {.id = ids::ObjectPolygonFromPolylines, .group = "drawing", .flags = kDrawRow,
     .icon = "object.polygonFromPolylines", .iconText = QT_TRANSLATE_NOOP("korvane::MainWindow", "Poly→Polygon"),
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow",
                                  "Polygon from Polylines (Y) — left-click a polyline that closes into a polygon")},
    {.id = ids::GeometryExplode, .flags = kCheckable, .key = "X", .icon = "geometry.explode",
     .iconText = QT_TRANSLATE_NOOP("korvane::MainWindow", "Explode Polygon"),
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow", "Explode Polygon (X): click a polygon's boundary to open "
                                                         "it into a polyline starting and ending at that point.")},
    {.id = ids::GeometryEdgeDetection, .flags = kCheckable, .icon = "geometry.edge-detection",
     .iconText = QT_TRANSLATE_NOOP("korvane::MainWindow", "Edge Detection"),
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow",
                                  "Edge Detection: click a guide polyline drawn beside a curb, road edge or rail, or "
                                  "along overhead wires — the tool proposes precise 3D polylines along them.")},
    {.id = ids::GeometryJoin, .flags = kCheckable, .icon = "geometry.join",
     .iconText = QT_TRANSLATE_NOOP("korvane::MainWindow", "Join Polygons"),
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow", "Join Polygons: click two polygons that share a common "
                                                         "edge to merge them into one (the shared edge is removed).")},
    {.flags = kSeparator},
    {.id = ids::DeleteTool, .flags = kCheckable, .icon = "delete.tool",
     .iconText = QT_TRANSLATE_NOOP("korvane::MainWindow", "Delete"),
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow", "Delete Vertex (D)")},
    {.id = ids::MoveVertex, .flags = kCheckable, .icon = "move.vertex",
     .iconText = QT_TRANSLATE_NOOP("korvane::MainWindow", "Move"),
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow", "Move Vertex (M)")},
    {.id = ids::InsertVertex, .flags = kCheckable, .icon = "insert.vertex",
     .iconText = QT_TRANSLATE_NOOP("korvane::MainWindow", "Insert"),
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow", "Insert Vertex (I)")},
};

// Four select-filter rows, each flagged kShared only. Unlike the drawing rows, they set neither
// kCheckable nor a group, and none has a key or text field, so those members keep their defaults.
// Their icon names follow the same "select.<kind>" pattern as their ids, and their icon texts and
// tool tips stay untranslated source here, like every other string in these tables.
const ActionRow kSelectRows[] = {
    {.id = ids::SelectAny, .flags = kShared, .icon = "select.any",
     .iconText = QT_TRANSLATE_NOOP("korvane::MainWindow", "Any"),
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow", "Select anything (S) — tries Polygon → Polyline → Point")},
    {.id = ids::SelectPoint, .flags = kShared, .icon = "select.point",
     .iconText = QT_TRANSLATE_NOOP("korvane::MainWindow", "Point"),
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow", "Select points only")},
    {.id = ids::SelectPolyline, .flags = kShared, .icon = "select.polyline",
     .iconText = QT_TRANSLATE_NOOP("korvane::MainWindow", "Polyline"),
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow", "Select polylines only")},
    {.id = ids::SelectPolygon, .flags = kShared, .icon = "select.polygon",
     .iconText = QT_TRANSLATE_NOOP("korvane::MainWindow", "Polygon"),
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow", "Select polygons only")},
};

// The element rows' panel command is replaced by the snap-element handler
// (MainWindow::SetupSnapToolBar).
const ActionRow kSnapRows[] = {
    {.id = ids::SnapPlane, .flags = kShared, .icon = "snap.plane",
     .iconText = QT_TRANSLATE_NOOP("korvane::MainWindow", "Plane"),
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow",
                                  "Plane snap (1) — X/Y from cursor, Z from the plane through the first 3 drawn points")},
    {.id = ids::Snap2d, .flags = kShared, .icon = "snap.2d", .iconText = QT_TRANSLATE_NOOP("korvane::MainWindow", "2D"),
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow", "2D snap (2)")},
    {.id = ids::Snap3d, .flags = kShared, .icon = "snap.3d", .iconText = QT_TRANSLATE_NOOP("korvane::MainWindow", "3D"),
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow", "3D snap (3)")},
    {.flags = kSeparator},
    {.id = ids::SnapVertex, .flags = kShared, .icon = "snap.vertex",
     .iconText = QT_TRANSLATE_NOOP("korvane::MainWindow", "las"),
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow", "Snap to las (5) — las cloud points only")},
    {.id = ids::SnapLine, .flags = kShared, .icon = "snap.line", .iconText = QT_TRANSLATE_NOOP("korvane::MainWindow", "V+L"),
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow", "Snap to Vertex then Line (4) — overlay vertices + line segments")},
    {.id = ids::SnapTerrain, .flags = kShared, .icon = "snap.terrain",
     .iconText = QT_TRANSLATE_NOOP("korvane::MainWindow", "Terrain"),
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow",
                                  "Snap to Terrain (T) — fitted-plane fallback; LAS wins when both are active")},
    {.id = ids::SnapOrthophoto, .flags = kShared, .icon = "snap.orthophoto",
     .iconText = QT_TRANSLATE_NOOP("korvane::MainWindow", "Ortho"),
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow", "Snap to Orthophoto (0) — flat plane of a loaded orthophoto, "
                                                         "within its extent; lowest priority")},
    {.flags = kSeparator},
    {.id = ids::SnapPerpendicular, .text = QT_TRANSLATE_NOOP("korvane::MainWindow", "Perpendicular"),
     .flags = kCheckable, .icon = "snap.perpendicular", .iconText = QT_TRANSLATE_NOOP("korvane::MainWindow", "Perp"),
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow", "Perpendicular snap — shows and snaps to a construction line "
                                                         "perpendicular to the last drawn segment")},
};

// Feature editing arms the profile tool.
const ActionRow kProfileRows[] = {
    {.id = ids::ProfileArm, .text = QT_TRANSLATE_NOOP("korvane::MainWindow", "Profile"), .flags = kCheckable,
     .icon = "profile.arm", .iconText = QT_TRANSLATE_NOOP("korvane::MainWindow", "Profile"),
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow", "Arm the Profile tool — two clicks define a band; every "
                                                         "point inside the band is recoloured red.")},
};

// The fence tools; feature editing binds them.
const ActionRow kFencesRows[] = {
    {.id = ids::DrawFence, .flags = kCheckable, .icon = "draw.fence",
     .iconText = QT_TRANSLATE_NOOP("korvane::MainWindow", "Draw Fence"),
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow", "Draw Fence (clip volume): three clicks define a flat "
                                                         "oriented rectangle; the box height scales with the footprint.")},
    {.id = ids::FenceAdjust, .flags = kCheckable, .icon = "fence.adjust",
     .iconText = QT_TRANSLATE_NOOP("korvane::MainWindow", "Adjust Sides"),
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow",
                                  "Adjust Sides: while armed, drag a fence's corner handles — up/down changes the "
                                  "top/bottom height, left/right resizes the footprint.")},
    {.id = ids::FenceRotate, .flags = kCheckable, .icon = "fence.rotate",
     .iconText = QT_TRANSLATE_NOOP("korvane::MainWindow", "Rotate Fence"),
     .toolTip = QT_TRANSLATE_NOOP("korvane::MainWindow", "Rotate Fence: while armed, left-drag to rotate the selected "
                                                         "fence about the vertical axis through its centre.")},
};

} // namespace

// The Drawing bar holds thirteen checkable rows, then a separator, then three vertex-tool rows.
// The first ten share the optional group "drawing". Explode, Edge Detection and Join, and the
// Delete, Move and Insert vertex tools are checkable without a group. Only the Explode row sets
// the key field ("X"); the letters in the other tool tips are text only as far as these rows go.
// kDrawingRows is a namespace-scope const array, so it has static storage duration and the
// returned spec can go on referring to it after this call.
ToolBarSpec DrawingToolBar()
{
    return {"DrawingToolBar", QT_TRANSLATE_NOOP("korvane::MainWindow", "Drawing"), 24, kDrawingRows};
}

// The Select bar holds just the four kShared filter rows, with no separator. It uses the same 24
// as every other spec here, and its object name differs from the other four bars'.
ToolBarSpec SelectToolBar()
{
    return {"SelectToolBar", QT_TRANSLATE_NOOP("korvane::MainWindow", "Select"), 24, kSelectRows};
}

// The Snap bar has three blocks split by separators: the Plane, 2D and 3D rows; the four element
// rows las, V+L, Terrain and Orthophoto; and Perpendicular. Perpendicular is the only checkable
// row on this bar, and with ProfileArm it is one of only two rows in the file that set text as
// well as iconText. Every other Snap row is kShared, like the Select rows.
ToolBarSpec SnapToolBar()
{
    return {"SnapToolBar", QT_TRANSLATE_NOOP("korvane::MainWindow", "Snap"), 24, kSnapRows};
}

// The Profile bar holds a single checkable ProfileArm row, so its whole contents is that one
// toggle.
ToolBarSpec ProfileToolBar()
{
    return {"ProfileToolBar", QT_TRANSLATE_NOOP("korvane::MainWindow", "Profile"), 24, kProfileRows};
}

// The Fences bar holds three checkable rows: Draw Fence, Adjust Sides and Rotate Fence. None sets
// a group, so nothing in these rows makes them exclusive.
ToolBarSpec FencesToolBar()
{
    return {"FencesToolBar", QT_TRANSLATE_NOOP("korvane::MainWindow", "Fences"), 24, kFencesRows};
}

} // namespace korvane
