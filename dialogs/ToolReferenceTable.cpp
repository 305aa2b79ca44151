/*
 * Holds the tool reference as plain string literals grouped into sections and rows, and turns them
 * into translated Qt strings for the reference dialog. Sources gives the untranslated table, whose
 * names, titles and steps are only marked for extraction under the "QObject" context. Build walks
 * that table in order, translating names, titles and steps under the same context while copying
 * ids and keys unchanged. ToolReferenceSections keeps the result in a function-local static, so
 * Sources and Build run on the first call only and every later caller gets the same vector by
 * reference.
 */
#include "dialogs/ToolReferenceTable.h"

#include <QCoreApplication>

namespace korvane {
namespace {

// Untranslated source of one tool row; every pointer refers to a string literal, so it stays valid
// after the vector holding it is gone.
struct RowSource {
    // Plain ASCII key copied verbatim into ToolReferenceRow::id; it is never translated, since the
    // icon and the widget object names are looked up by it.
    const char* id;
    // English name marked with QT_TRANSLATE_NOOP; it stays untranslated until Build passes it
    // through Translated.
    const char* name;
    // Usage steps in display order; the dialog numbers them from 1 by position, so reordering the
    // list renumbers them.
    std::vector<const char*> steps;
};

// Untranslated source of one section, mirroring ToolReferenceSection field by field.
struct SectionSource {
    // English section title, translated in Build in the same way as row names.
    const char* title;
    // Stable ASCII key that ends up in the heading's object name "toolref.section.<key>"; copied
    // verbatim and never translated.
    const char* key;
    // Rows in the order the dialog lists them under the section heading.
    std::vector<RowSource> rows;
};

// Step text shared by the polyline and polygon rows, so it appears once for translators and both
// rows stay worded alike. QT_TRANSLATE_NOOP only marks it; the pointer holds the English literal.
const char* const kLeftClickVertex = QT_TRANSLATE_NOOP("QObject", "Left-click in the viewport to place each vertex.");

// Builds the whole untranslated table as a fresh vector on each call; Build is its only caller and
// runs once through the static below, so the table is constructed a single time.
std::vector<SectionSource> Sources()
{
    // Each section entry is {title, key, rows} and each row is {id, name, steps}. Every
    // translatable literal is marked with the "QObject" context that Translated looks up; a marker
    // with a different context would be extracted under that context and not be found at run time,
    // leaving the English text on screen. Row ids double as icon names and as parts of widget
    // object names, so changing an id changes both the icon shown and the names the dialog gives
    // its labels.
    return {
        {QT_TRANSLATE_NOOP("QObject", "Drawing Tools"),
         "drawing-tools",
         {
             {"object.point",
              QT_TRANSLATE_NOOP("QObject", "Point"),
              {QT_TRANSLATE_NOOP("QObject", "Click in the viewport to drop a point at the 3D cursor position."),
               QT_TRANSLATE_NOOP("QObject", "Repeat to place more points — the tool stays armed after each click.")}},
             {"object.polyline",
              QT_TRANSLATE_NOOP("QObject", "Polyline"),
              {kLeftClickVertex, QT_TRANSLATE_NOOP("QObject", "Right-click to finish the polyline; Esc discards it.")}},
             {"object.polygon",
              QT_TRANSLATE_NOOP("QObject", "Polygon"),
              {kLeftClickVertex,
               QT_TRANSLATE_NOOP("QObject", "Press Enter, right-click, or click the first vertex, to close the polygon."),
               QT_TRANSLATE_NOOP("QObject", "Press Esc to discard.")}},
             {"object.polygon-auto",
              QT_TRANSLATE_NOOP("QObject", "Polygon Auto-Complete"),
              {QT_TRANSLATE_NOOP("QObject", "Click a start point inside an existing polygon."),
               QT_TRANSLATE_NOOP("QObject", "Draw a line outside that polygon."),
               QT_TRANSLATE_NOOP("QObject", "End the line inside the same polygon."),
               QT_TRANSLATE_NOOP(
                   "QObject",
                   "Right-click to close — the tool traces the existing edge between the two crossing points "
                   "automatically.")}},
             {"object.circle",
              QT_TRANSLATE_NOOP("QObject", "Circle"),
              {QT_TRANSLATE_NOOP("QObject", "Click to set the centre point."),
               QT_TRANSLATE_NOOP("QObject", "Click again to set a point on the circumference (this sets the radius)."),
               QT_TRANSLATE_NOOP("QObject", "Stored as a 64-segment closed polygon.")}},
             {"object.arc",
              QT_TRANSLATE_NOOP("QObject", "Arc"),
              {QT_TRANSLATE_NOOP("QObject", "Click to set the start point."),
               QT_TRANSLATE_NOOP("QObject", "Click to set the end point."),
               QT_TRANSLATE_NOOP("QObject", "Click a third point anywhere on the arc to set its curvature."),
               QT_TRANSLATE_NOOP("QObject", "Stored as a 64-segment open polyline.")}},
             {"object.curve",
              QT_TRANSLATE_NOOP("QObject", "Curve"),
              {QT_TRANSLATE_NOOP("QObject", "Left-click to add each control point."),
               QT_TRANSLATE_NOOP("QObject", "Right-click to finish."),
               QT_TRANSLATE_NOOP(
                   "QObject",
                   "The control points are tessellated into a smooth Catmull-Rom curve (16 segments per gap) and "
                   "stored as an open polyline.")}},
             {"object.rectangle",
              QT_TRANSLATE_NOOP("QObject", "Rectangle"),
              {QT_TRANSLATE_NOOP("QObject", "Click to set the first point of one edge."),
               QT_TRANSLATE_NOOP("QObject", "Click to set the second point of that edge."),
               QT_TRANSLATE_NOOP(
                   "QObject",
                   "Click a third point to set the perpendicular width, within the plane through all three points.")}},
             {"object.cutpolygon",
              QT_TRANSLATE_NOOP("QObject", "Cut"),
              {QT_TRANSLATE_NOOP("QObject", "To cut a polygon: click twice across its boundary."),
               QT_TRANSLATE_NOOP("QObject", "To cut a polyline: click once across it."),
               QT_TRANSLATE_NOOP("QObject", "The stroke splits the shape at the crossing point(s)."),
               QT_TRANSLATE_NOOP("QObject", "Right-click to cut; Esc discards the stroke.")}},
             {"object.polygonFromPolylines",
              QT_TRANSLATE_NOOP("QObject", "Polygon from Polylines"),
              {QT_TRANSLATE_NOOP(
                   "QObject",
                   "Left-click any polyline that is part of a closed chain of polylines (where endpoints meet)."),
               QT_TRANSLATE_NOOP("QObject", "A polygon is created automatically from the whole chain.")}},
         }},
        {QT_TRANSLATE_NOOP("QObject", "Vertex & Geometry Tools"),
         "vertex-geometry-tools",
         {
             {"delete.tool",
              QT_TRANSLATE_NOOP("QObject", "Delete Vertex"),
              {QT_TRANSLATE_NOOP("QObject", "Click a vertex in the viewport to delete it.")}},
             {"move.vertex",
              QT_TRANSLATE_NOOP("QObject", "Move Vertex"),
              {QT_TRANSLATE_NOOP("QObject", "Click and drag a vertex in the viewport to move it.")}},
             {"insert.vertex",
              QT_TRANSLATE_NOOP("QObject", "Insert Vertex"),
              {QT_TRANSLATE_NOOP("QObject", "Click on a polyline or polygon edge to insert a new vertex there.")}},
             {"geometry.explode",
              QT_TRANSLATE_NOOP("QObject", "Explode Polygon"),
              {QT_TRANSLATE_NOOP("QObject", "Click a polygon's boundary."),
               QT_TRANSLATE_NOOP("QObject",
                                 "The polygon opens into a polyline, starting and ending at the point you clicked.")}},
             {"geometry.join",
              QT_TRANSLATE_NOOP("QObject", "Join Polygons"),
              {QT_TRANSLATE_NOOP("QObject", "Click the first polygon."),
               QT_TRANSLATE_NOOP("QObject", "Click a second polygon that shares a common edge with the first."),
               QT_TRANSLATE_NOOP("QObject", "The two merge into one polygon; the shared edge is removed.")}},
             {"geometry.edge-detection",
              QT_TRANSLATE_NOOP("QObject", "Edge Detection"),
              {QT_TRANSLATE_NOOP(
                   "QObject",
                   "Draw a guide polyline beside a curb, road edge or rail, click it, adjust the settings and press "
                   "Start."),
               QT_TRANSLATE_NOOP(
                   "QObject", "Watch the edge being traced; Pause, Continue or Cancel from the Edge Detection window."),
               QT_TRANSLATE_NOOP("QObject", "Accept to create the 3D polyline on the current layer.")}},
         }},
        {QT_TRANSLATE_NOOP("QObject", "Fence Tools"),
         "fence-tools",
         {
             {"draw.fence",
              QT_TRANSLATE_NOOP("QObject", "Draw Fence"),
              {QT_TRANSLATE_NOOP("QObject", "Click three points to define a flat, oriented rectangle footprint."),
               QT_TRANSLATE_NOOP("QObject", "A box clip volume is created; its height scales with the footprint.")}},
             {"fence.adjust",
              QT_TRANSLATE_NOOP("QObject", "Adjust Sides"),
              {QT_TRANSLATE_NOOP("QObject", "Arm the tool, then drag a fence's corner handles."),
               QT_TRANSLATE_NOOP("QObject", "Dragging up/down changes that corner's top/bottom height."),
               QT_TRANSLATE_NOOP("QObject", "Dragging left/right resizes the footprint.")}},
             {"fence.rotate",
              QT_TRANSLATE_NOOP("QObject", "Rotate Fence"),
              {QT_TRANSLATE_NOOP("QObject", "Arm the tool, select a fence, then left-drag."),
               QT_TRANSLATE_NOOP("QObject", "The fence rotates about the vertical axis through its centre.")}},
         }},
        {QT_TRANSLATE_NOOP("QObject", "Select Tools"),
         "select-tools",
         {
             {"select.any",
              QT_TRANSLATE_NOOP("QObject", "Select Any (S)"),
              {QT_TRANSLATE_NOOP("QObject", "Click the \"Any\" button in the Select toolbar, or press S."),
               QT_TRANSLATE_NOOP(
                   "QObject",
                   "Click a feature in the viewport — the tool tries Polygon, then Polyline, then Point, in that "
                   "order, and selects the first kind it hits.")}},
             {"select.point",
              QT_TRANSLATE_NOOP("QObject", "Select Point"),
              {QT_TRANSLATE_NOOP("QObject", "Click the \"Point\" button in the Select toolbar."),
               QT_TRANSLATE_NOOP("QObject", "Click a point feature in the viewport to select it.")}},
             {"select.polyline",
              QT_TRANSLATE_NOOP("QObject", "Select Polyline"),
              {QT_TRANSLATE_NOOP("QObject", "Click the \"Polyline\" button in the Select toolbar."),
               QT_TRANSLATE_NOOP("QObject", "Click a polyline feature in the viewport to select it.")}},
             {"select.polygon",
              QT_TRANSLATE_NOOP("QObject", "Select Polygon"),
              {QT_TRANSLATE_NOOP("QObject", "Click the \"Polygon\" button in the Select toolbar."),
               QT_TRANSLATE_NOOP("QObject", "Click a polygon feature in the viewport to select it.")}},
         }},
        {QT_TRANSLATE_NOOP("QObject", "Snap Tools"),
         "snap-tools",
         {
             {"snap.plane",
              QT_TRANSLATE_NOOP("QObject", "Plane Snap (1)"),
              {QT_TRANSLATE_NOOP("QObject", "Select \"Plane\" in the Snap toolbar."),
               QT_TRANSLATE_NOOP(
                   "QObject",
                   "X/Y come from the cursor; Z comes from the plane through the first 3 points of the shape you're "
                   "currently drawing."),
               QT_TRANSLATE_NOOP("QObject", "Falls back to the last-used 2D or 3D mode until 3 points exist.")}},
             {"snap.2d",
              QT_TRANSLATE_NOOP("QObject", "2D Snap (2)"),
              {QT_TRANSLATE_NOOP("QObject", "Select \"2D\" in the Snap toolbar."),
               QT_TRANSLATE_NOOP("QObject", "Snapped X/Y come from the hit; Z is forced to 0.")}},
             {"snap.3d",
              QT_TRANSLATE_NOOP("QObject", "3D Snap (3)"),
              {QT_TRANSLATE_NOOP("QObject", "Select \"3D\" in the Snap toolbar."),
               QT_TRANSLATE_NOOP("QObject", "Snapped X/Y/Z all come from the hit, unchanged.")}},
             {"snap.vertex",
              QT_TRANSLATE_NOOP("QObject", "Snap to LAS (5)"),
              {QT_TRANSLATE_NOOP("QObject", "Enable \"las\" in the Snap toolbar."),
               QT_TRANSLATE_NOOP("QObject", "While drawing, points snap to LAS cloud points only.")}},
             {"snap.line",
              QT_TRANSLATE_NOOP("QObject", "Snap to Vertex+Line (4)"),
              {QT_TRANSLATE_NOOP("QObject", "Enable \"V+L\" (Vertex then Line) in the Snap toolbar."),
               QT_TRANSLATE_NOOP(
                   "QObject",
                   "While drawing, points snap to vertices and line segments from shapefiles, DXF/DWG, or edited "
                   "overlays — not to LAS cloud points.")}},
             {"snap.terrain",
              QT_TRANSLATE_NOOP("QObject", "Snap to Terrain (T)"),
              {QT_TRANSLATE_NOOP("QObject", "Enable \"Terrain\" in the Snap toolbar."),
               QT_TRANSLATE_NOOP("QObject", "While drawing, points snap to a fitted terrain plane."),
               QT_TRANSLATE_NOOP("QObject",
                                 "If LAS snap is also enabled and has a hit nearby, LAS takes precedence.")}},
             {"snap.orthophoto",
              QT_TRANSLATE_NOOP("QObject", "Snap to Orthophoto (0)"),
              {QT_TRANSLATE_NOOP("QObject", "Enable \"Ortho\" in the Snap toolbar."),
               QT_TRANSLATE_NOOP(
                   "QObject",
                   "While drawing, points snap to a loaded orthophoto's flat plane, within its image extent."),
               QT_TRANSLATE_NOOP("QObject",
                                 "Lowest priority — only used when LAS, Vertex+Line, and Terrain have no hit.")}},
             {"snap.perpendicular",
              QT_TRANSLATE_NOOP("QObject", "Perpendicular Snap"),
              {QT_TRANSLATE_NOOP("QObject", "Enable \"Perp\" in the Snap toolbar."),
               QT_TRANSLATE_NOOP("QObject", "A construction line perpendicular to the last drawn segment appears."),
               QT_TRANSLATE_NOOP("QObject", "New points snap to that construction line.")}},
         }},
        {QT_TRANSLATE_NOOP("QObject", "Navigation & View"),
         "navigation-view",
         {
             {"nav.top",
              QT_TRANSLATE_NOOP("QObject", "Top View"),
              {QT_TRANSLATE_NOOP("QObject", "Click the Top-view button."),
               QT_TRANSLATE_NOOP(
                   "QObject",
                   "The camera repositions to look straight down the Z axis. The interaction mode is unchanged.")}},
             {"nav.front",
              QT_TRANSLATE_NOOP("QObject", "Front View"),
              {QT_TRANSLATE_NOOP("QObject", "Click the Front-view button."),
               QT_TRANSLATE_NOOP(
                   "QObject", "The camera repositions to look along the Y axis. The interaction mode is unchanged.")}},
             {"nav.side",
              QT_TRANSLATE_NOOP("QObject", "Side View"),
              {QT_TRANSLATE_NOOP("QObject", "Click the Side-view button."),
               QT_TRANSLATE_NOOP(
                   "QObject", "The camera repositions to look along the X axis. The interaction mode is unchanged.")}},
             {"arrowkey.pan",
              QT_TRANSLATE_NOOP("QObject", "Pan (arrow-key mode)"),
              {QT_TRANSLATE_NOOP("QObject", "Click the Pan button in the Navigation toolbar."),
               QT_TRANSLATE_NOOP("QObject",
                                 "The Left/Right arrow keys now strafe the camera; Up/Down move it forward/back.")}},
             {"arrowkey.steer",
              QT_TRANSLATE_NOOP("QObject", "Steer (arrow-key mode)"),
              {QT_TRANSLATE_NOOP("QObject", "Click the Steer button in the Navigation toolbar."),
               QT_TRANSLATE_NOOP(
                   "QObject",
                   "The Left/Right arrow keys now turn the camera around the focal point; Up/Down still drive "
                   "forward/back.")}},
             {"projection.perspective",
              QT_TRANSLATE_NOOP("QObject", "Perspective Projection"),
              {QT_TRANSLATE_NOOP("QObject", "Click the Perspective button."),
               QT_TRANSLATE_NOOP("QObject", "The viewport switches to 3D perspective viewing.")}},
             {"projection.ortho",
              QT_TRANSLATE_NOOP("QObject", "Orthographic Projection"),
              {QT_TRANSLATE_NOOP("QObject", "Click the Ortho button."),
               QT_TRANSLATE_NOOP("QObject", "The viewport switches to 2D orthographic viewing."),
               QT_TRANSLATE_NOOP("QObject", "The camera also snaps to a top-down view.")}},
         }},
        {QT_TRANSLATE_NOOP("QObject", "Profile"),
         "profile",
         {
             {"profile.arm",
              QT_TRANSLATE_NOOP("QObject", "Profile"),
              {QT_TRANSLATE_NOOP("QObject", "Click the Profile button to arm the tool."),
               QT_TRANSLATE_NOOP("QObject", "Click two points in the viewport to define a band."),
               QT_TRANSLATE_NOOP("QObject", "Every point inside the band is recoloured red.")}},
         }},
    };
}

// Looks a marked literal up in the installed translators under the "QObject" context; with no
// translator or no matching entry, QCoreApplication::translate returns the source text, so the
// English literal is shown.
QString Translated(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

// Converts the literal table into the translated public structures, keeping section and row order
// so the dialog shows tools in the order Sources lists them.
std::vector<ToolReferenceSection> Build()
{
    std::vector<ToolReferenceSection> sections;
    // Sources() returns a temporary whose lifetime the range-for extends to the end of the loop,
    // so iterating it by reference is valid.
    for (const SectionSource& source : Sources()) {
        // The title is translated, the key kept as Latin-1 because widget names built from it must
        // not change with the language; rows start empty and are appended below.
        ToolReferenceSection section{Translated(source.title), QString::fromLatin1(source.key), {}};
        for (const RowSource& row : source.rows) {
            // Each step is translated on its own, so a shared literal such as kLeftClickVertex
            // yields the same text in every row that uses it.
            QStringList steps;
            for (const char* step : row.steps)
                steps << Translated(step);
            // The id goes through fromLatin1 untranslated for the same reason as the section key;
            // only the name and the steps depend on the current language.
            section.rows.push_back({QString::fromLatin1(row.id), Translated(row.name), steps});
        }
        // Moving the finished section hands over its row vector instead of copying every QString
        // in it.
        sections.push_back(std::move(section));
    }
    // Returned by value; the static in ToolReferenceSections takes it over when it is initialised.
    return sections;
}

} // namespace

// Returns a reference to one process-wide table; callers may keep that reference, since the static
// lives until the program exits.
const std::vector<ToolReferenceSection>& ToolReferenceSections()
{
    // Initialised on the first call only, with whatever translators are installed at that moment;
    // installing or changing a translator afterwards leaves these strings as they were.
    static const std::vector<ToolReferenceSection> sections = Build();
    return sections;
}

} // namespace korvane
