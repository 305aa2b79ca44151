#pragma once

#include "core/DrawingKind.h"
#include "core/LayerKindFilter.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace korvane {

struct ToolState;

// The control panel's draw objects, in toolbar order.
enum class DrawObject : int {
    Point = 0,
    Polyline = 1,
    Polygon = 2,
    Rectangle = 3,
    CutPolygon = 4,
    PolygonAutoComplete = 5,
    Circle = 6,
    Arc = 7,
    Curve = 8,
    PolygonFromPolylines = 9,
};

// The drawing tool's kind for a draw object; none for Polygon from Polylines
// (a click tool) and for ids outside 0..8.
std::optional<DrawingKind> DrawingKindForObject(int drawObject);
// The kind the drawing tool is re-armed with when a vertex tool is put away
// while the draw object stays chosen; none keeps the tool disarmed.
std::optional<DrawingKind> RearmKindForObject(int drawObject);
// The layer type bit a drawing kind needs: 1 point, 2 polyline, 4 polygon.
int LayerTypeBitForTool(DrawingKind kind);

// The status bar's tool indicator: the first armed row wins.
struct ToolIndicator {
    QString text;   // translated; empty when nothing is armed
    QString colour; // "#RRGGBB"; empty with no text
};
// `drawingKind` is the armed drawing tool's kind, `selectKind` the armed
// select kind (0..3); `pfpPick` the polygon-from-polylines click mode.
ToolIndicator ArmedToolIndicator(const ToolState& state, bool pfpPick, std::optional<DrawingKind> drawingKind,
                                 std::optional<int> selectKind);
// "Snap: Vertex, Line", "Snap: None", or the stereo text.
QString SnapIndicatorText(int snapMask, bool stereo);

} // namespace korvane
