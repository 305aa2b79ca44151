/*
 * Declares each action id as an inline constexpr character array holding a dotted "group.name"
 * string, grouped under comments by menu or tool family. Because they are inline variables, each
 * array has a single definition shared by every translation unit that includes the header, so the
 * same id has the same address everywhere as well as the same text. SnapElementIds is the only
 * aggregate, and it only points at four of the ids.
 */
#pragma once

// The one vocabulary of dotted action ids. They are the object names of the
// window's actions and the command ids of the control panel, the viewport
// keys, the tool reference, the MCP tools and session replay, so a rename here
// is a change of an external interface.
namespace korvane::ids {

// File menu
inline constexpr char NewProject[] = "file.new-project";
inline constexpr char OpenProject[] = "file.open-project";
inline constexpr char SaveProject[] = "file.save-project";
inline constexpr char CloseProject[] = "file.close-project";
inline constexpr char Login[] = "file.login";
inline constexpr char Register[] = "file.register";
inline constexpr char ConvertToOctree[] = "file.convert-to-octree";
inline constexpr char Logout[] = "file.logout";
inline constexpr char DeleteAccount[] = "file.delete-account";
inline constexpr char Exit[] = "file.exit";

// Project menu
inline constexpr char ExportShapefileAs[] = "project.export-shapefile-as";
inline constexpr char ExportCadAs[] = "project.export-cad-as";
inline constexpr char ViewShapeData[] = "project.view-shape-data";
inline constexpr char LayersData[] = "project.layers-data";
inline constexpr char ProjectInfo[] = "project.info";
inline constexpr char ProjectSettings[] = "project.settings";

// Snap modes and elements
inline constexpr char SnapPlane[] = "snap.plane";
// These two strings start with a digit after the dot, unlike the other ids; a C++ identifier
// cannot start with a digit, so the constant names carry the Snap prefix instead.
inline constexpr char Snap2d[] = "snap.2d";
inline constexpr char Snap3d[] = "snap.3d";
inline constexpr char SnapVertex[] = "snap.vertex";
inline constexpr char SnapLine[] = "snap.line";
inline constexpr char SnapTerrain[] = "snap.terrain";
inline constexpr char SnapOrthophoto[] = "snap.orthophoto";
// Perpendicular snapping is not in SnapElementIds below, and neither are the plane, 2d and 3d
// modes, so code that walks that array never sees these ids.
inline constexpr char SnapPerpendicular[] = "snap.perpendicular";
// The four snap-element actions, in menu order.
inline constexpr const char* SnapElementIds[] = {SnapVertex, SnapLine, SnapTerrain, SnapOrthophoto};

// Vectoring modes
inline constexpr char VecAuto[] = "vec.auto";
inline constexpr char VecUnion[] = "vec.union";
inline constexpr char VecIntersect[] = "vec.intersect";

// Draw objects
inline constexpr char ObjectPoint[] = "object.point";
inline constexpr char ObjectPolyline[] = "object.polyline";
inline constexpr char ObjectPolygon[] = "object.polygon";
inline constexpr char ObjectPolygonAuto[] = "object.polygon-auto";
inline constexpr char ObjectCircle[] = "object.circle";
inline constexpr char ObjectArc[] = "object.arc";
inline constexpr char ObjectCurve[] = "object.curve";
inline constexpr char ObjectRectangle[] = "object.rectangle";
// This id and the next break the lower-case hyphenated pattern of their neighbours ("cutpolygon",
// "polygonFromPolylines"). The strings are matched literally, so every caller must use them
// exactly as written, case included.
inline constexpr char ObjectCutPolygon[] = "object.cutpolygon";
inline constexpr char ObjectPolygonFromPolylines[] = "object.polygonFromPolylines";

// Editing tools
inline constexpr char EditDrawFence[] = "edit.draw-fence";
// The editing tools use several group prefixes, not just "edit": cursor.glyph, delete, move,
// insert, geometry, draw, fence and profile. The four glyph ids differ only in their trailing
// digit.
inline constexpr char CursorGlyph0[] = "cursor.glyph.0";
inline constexpr char CursorGlyph1[] = "cursor.glyph.1";
inline constexpr char CursorGlyph2[] = "cursor.glyph.2";
inline constexpr char CursorGlyph3[] = "cursor.glyph.3";
inline constexpr char DeleteSelection[] = "delete.selection";
inline constexpr char DeleteTool[] = "delete.tool";
inline constexpr char MoveVertex[] = "move.vertex";
inline constexpr char InsertVertex[] = "insert.vertex";
inline constexpr char GeometryExplode[] = "geometry.explode";
inline constexpr char GeometryEdgeDetection[] = "geometry.edge-detection";
inline constexpr char GeometryJoin[] = "geometry.join";
// "draw.fence" and "edit.draw-fence" above are two different strings, so a lookup by one never
// finds the other.
inline constexpr char DrawFence[] = "draw.fence";
inline constexpr char FenceAdjust[] = "fence.adjust";
inline constexpr char FenceRotate[] = "fence.rotate";
inline constexpr char ProfileArm[] = "profile.arm";

// Select kinds
inline constexpr char SelectAny[] = "select.any";
inline constexpr char SelectPoint[] = "select.point";
inline constexpr char SelectPolyline[] = "select.polyline";
inline constexpr char SelectPolygon[] = "select.polygon";

// Navigation
inline constexpr char ArrowKeyPan[] = "nav.arrowkey-pan";
inline constexpr char ArrowKeySteer[] = "nav.arrowkey-steer";
inline constexpr char NavSide[] = "nav.side";
inline constexpr char NavFront[] = "nav.front";
inline constexpr char NavTop[] = "nav.top";
inline constexpr char ProjectionPerspective[] = "nav.projection-perspective";
inline constexpr char ProjectionOrtho[] = "nav.projection-ortho";

// View menu
inline constexpr char FullScreen[] = "view.fullscreen";
inline constexpr char RestoreDefaultLayout[] = "view.restore-default-layout";
// Each dock the user can close comes back through one of these.
inline constexpr char ViewControls[] = "view.controls";
inline constexpr char ViewEditAttributes[] = "view.edit-attributes";
inline constexpr char ViewLogs[] = "view.logs";
inline constexpr char ViewHeightProfile[] = "view.height-profile";
inline constexpr char ViewSessionRecorder[] = "view.session-recorder";

// Settings menu
inline constexpr char LangEnglish[] = "settings.lang-english";
inline constexpr char LangRomanian[] = "settings.lang-romanian";
inline constexpr char Controls[] = "settings.controls";
inline constexpr char LayerKeyShortcuts[] = "settings.layer-key-shortcuts";
inline constexpr char Appearance[] = "settings.appearance";
inline constexpr char SplatBudget[] = "settings.splat-budget";
inline constexpr char McpEnabled[] = "settings.mcp-enabled";
inline constexpr char McpStatus[] = "settings.mcp-status";
inline constexpr char McpCopyUrl[] = "settings.mcp-copy-url";

// Record & Play and Tests menus
inline constexpr char RecordSession[] = "tools.record-session";
inline constexpr char OctreeBoxes[] = "tests.octree-boxes";
inline constexpr char SelfTest[] = "tools.self-test";

// Help menu
inline constexpr char About[] = "help.about";
inline constexpr char ToolReference[] = "help.tool-reference";
inline constexpr char Eula[] = "help.eula";
inline constexpr char CheckForUpdates[] = "help.check-for-updates";
inline constexpr char SendFeedback[] = "help.send-feedback";
// For any entry here, external consumers hold the string, not the C++ constant. Renaming a
// constant only touches code that includes this header, but changing a string's text breaks every
// external use of it.
inline constexpr char ReportIssue[] = "help.report-issue";

} // namespace korvane::ids
