/*
 * Turns the control panel's draw-object ids and the shared ToolState into drawing kinds, layer
 * type bits and status-bar text. DrawingKindForObject maps toolbar ids to drawing kinds.
 * RearmKindForObject narrows that to the kinds that return after a vertex tool is put away.
 * ArmedToolIndicator and SnapIndicatorText build the translated label and colour pair and the snap
 * text for the status bar. Every text goes through the korvane::ToolIndicator translation context.
 */
#include "editing/ToolTables.h"

#include "editing/ToolState.h"

#include <QCoreApplication>
#include <QStringList>

namespace korvane {

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("korvane::ToolIndicator", text);
}

// Polyline breaks out of the switch and shares the final return with any value the switch does not
// list, so both get the Draw Polyline title.
QString DrawingTitle(DrawingKind kind)
{
    switch (kind) {
    case DrawingKind::Polygon: return Tr(QT_TRANSLATE_NOOP("korvane::ToolIndicator", "Draw Polygon"));
    case DrawingKind::PolygonAutoComplete: return Tr(QT_TRANSLATE_NOOP("korvane::ToolIndicator", "Polygon auto-complete"));
    case DrawingKind::Circle: return Tr(QT_TRANSLATE_NOOP("korvane::ToolIndicator", "Draw Circle"));
    case DrawingKind::Arc: return Tr(QT_TRANSLATE_NOOP("korvane::ToolIndicator", "Draw Arc"));
    case DrawingKind::Curve: return Tr(QT_TRANSLATE_NOOP("korvane::ToolIndicator", "Draw Curve"));
    case DrawingKind::CutPolygon: return Tr(QT_TRANSLATE_NOOP("korvane::ToolIndicator", "Cut"));
    case DrawingKind::Rectangle: return Tr(QT_TRANSLATE_NOOP("korvane::ToolIndicator", "Draw Rectangle"));
    case DrawingKind::Point: return Tr(QT_TRANSLATE_NOOP("korvane::ToolIndicator", "Draw Point"));
    case DrawingKind::FenceFootprint: return Tr(QT_TRANSLATE_NOOP("korvane::ToolIndicator", "Draw Fence"));
    case DrawingKind::Polyline: break;
    }
    return Tr(QT_TRANSLATE_NOOP("korvane::ToolIndicator", "Draw Polyline"));
}

} // namespace

// An int outside the listed enum values matches no case and, like PolygonFromPolylines, falls
// through to none: 9 and 12 both give nullopt.
std::optional<DrawingKind> DrawingKindForObject(int drawObject)
{
    switch (static_cast<DrawObject>(drawObject)) {
    case DrawObject::Point: return DrawingKind::Point;
    case DrawObject::Polyline: return DrawingKind::Polyline;
    case DrawObject::Polygon: return DrawingKind::Polygon;
    case DrawObject::Rectangle: return DrawingKind::Rectangle;
    case DrawObject::CutPolygon: return DrawingKind::CutPolygon;
    case DrawObject::PolygonAutoComplete: return DrawingKind::PolygonAutoComplete;
    case DrawObject::Circle: return DrawingKind::Circle;
    case DrawObject::Arc: return DrawingKind::Arc;
    case DrawObject::Curve: return DrawingKind::Curve;
    case DrawObject::PolygonFromPolylines: break;
    }
    return std::nullopt;
}

std::optional<DrawingKind> RearmKindForObject(int drawObject)
{
    // Only polyline, polygon, auto-complete, circle and arc re-arm. Point, rectangle, cut, curve
    // and any other id return none, so the drawing tool stays disarmed.
    switch (static_cast<DrawObject>(drawObject)) {
    case DrawObject::Polyline:
    case DrawObject::Polygon:
    case DrawObject::PolygonAutoComplete:
    case DrawObject::Circle:
    case DrawObject::Arc:
        return DrawingKindForObject(drawObject);
    default:
        return std::nullopt;
    }
}

int LayerTypeBitForTool(DrawingKind kind)
{
    // Arc and Curve share the polyline bit 2. Every kind not listed, including Rectangle, Circle,
    // CutPolygon and FenceFootprint, needs the polygon bit 4.
    switch (kind) {
    case DrawingKind::Point: return 1;
    case DrawingKind::Polyline:
    case DrawingKind::Arc:
    case DrawingKind::Curve:
        return 2;
    default:
        return 4;
    }
}

// Rows are tested in a fixed order, and the first set one wins: vertex tools, profile, fence
// adjust and rotate, explode, join, the polygon-from-polylines pick, the drawing tool, then the
// select kind. With profile armed beside a drawing tool, the indicator shows Profile.
ToolIndicator ArmedToolIndicator(const ToolState& state, bool pfpPick, std::optional<DrawingKind> drawingKind,
                                 std::optional<int> selectKind)
{
    const QString amber = QStringLiteral("#E07000");
    if (state.deleteArmed)
        return {Tr(QT_TRANSLATE_NOOP("korvane::ToolIndicator", "Delete Vertex")), QStringLiteral("#FF3030")};
    if (state.moveArmed)
        return {Tr(QT_TRANSLATE_NOOP("korvane::ToolIndicator", "Move Vertex")), QStringLiteral("#3070FF")};
    if (state.insertArmed)
        return {Tr(QT_TRANSLATE_NOOP("korvane::ToolIndicator", "Insert Vertex")), QStringLiteral("#209030")};
    if (state.profileArmed)
        return {Tr(QT_TRANSLATE_NOOP("korvane::ToolIndicator", "Profile")), QStringLiteral("#A030C0")};
    if (state.fenceAdjustArmed)
        return {Tr(QT_TRANSLATE_NOOP("korvane::ToolIndicator", "Adjust Sides")), amber};
    if (state.fenceRotateArmed)
        return {Tr(QT_TRANSLATE_NOOP("korvane::ToolIndicator", "Rotate Fence")), amber};
    if (state.explodeArmed)
        return {Tr(QT_TRANSLATE_NOOP("korvane::ToolIndicator", "Explode Polygon")), QStringLiteral("#C08000")};
    if (state.joinArmed)
        return {Tr(QT_TRANSLATE_NOOP("korvane::ToolIndicator", "Join Polygons")), QStringLiteral("#C08000")};
    if (pfpPick)
        return {Tr(QT_TRANSLATE_NOOP("korvane::ToolIndicator", "Draw Polygon from Polylines")), amber};
    if (drawingKind)
        return {DrawingTitle(*drawingKind), amber};
    // selectKind must be 0..3 to index the four names, so 2 gives "Select: Polyline". Any other
    // value falls through to the empty indicator.
    if (selectKind && *selectKind >= 0 && *selectKind <= 3) {
        // The names are only marked for extraction here; Tr translates the chosen one when it is
        // used.
        const char* kinds[] = {QT_TRANSLATE_NOOP("korvane::ToolIndicator", "Any"),
                               QT_TRANSLATE_NOOP("korvane::ToolIndicator", "Point"),
                               QT_TRANSLATE_NOOP("korvane::ToolIndicator", "Polyline"),
                               QT_TRANSLATE_NOOP("korvane::ToolIndicator", "Polygon")};
        return {Tr(QT_TRANSLATE_NOOP("korvane::ToolIndicator", "Select: %1")).arg(Tr(kinds[*selectKind])), QStringLiteral("#C040C0")};
    }
    // Empty text and colour tell the status bar that nothing is armed.
    return {};
}

QString SnapIndicatorText(int snapMask, bool stereo)
{
    // Stereo mode replaces the whole text, whatever the mask holds.
    if (stereo)
        return Tr(QT_TRANSLATE_NOOP("korvane::ToolIndicator", "Snap in stereo: keys"));
    // Parts always come in the order Vertex, Line, Terrain, Orthophoto, not bit order: mask 3
    // gives "Snap: Vertex, Line" and mask 0 gives "Snap: None".
    QStringList parts;
    if (snapMask & 2)
        parts << Tr(QT_TRANSLATE_NOOP("korvane::ToolIndicator", "Vertex"));
    if (snapMask & 1)
        parts << Tr(QT_TRANSLATE_NOOP("korvane::ToolIndicator", "Line"));
    if (snapMask & 4)
        parts << Tr(QT_TRANSLATE_NOOP("korvane::ToolIndicator", "Terrain"));
    if (snapMask & 8)
        parts << Tr(QT_TRANSLATE_NOOP("korvane::ToolIndicator", "Orthophoto"));
    return Tr(QT_TRANSLATE_NOOP("korvane::ToolIndicator", "Snap: %1")).arg(parts.isEmpty() ? Tr(QT_TRANSLATE_NOOP("korvane::ToolIndicator", "None")) : parts.join(QStringLiteral(", ")));
}

} // namespace korvane
