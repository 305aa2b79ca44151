// The agent's draws: points, polylines and polygons through the same commit
// as the user's drawing tool, and shapes through the drawing tool itself.
// Each saves the project and answers with the record it created.
#include "mainwindow/mcp/McpActionTargetAdapter.h"

#include "geometry/VertexList.h"
#include "mainwindow/editing/DrawingCommits.h"
#include "mainwindow/editing/EditingSession.h"
#include "mcp/McpActionTools.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/PolylineDrawingTool.h"

#include <QCoreApplication>
#include <QSignalBlocker>

#include <optional>

namespace korvane {

namespace {

// The agent reads the messages in the interface's language.
QString Tr(const char* text)
{
    // The context string is the same one the QT_TRANSLATE_NOOP markers below use, so every marked
    // message is looked up under it at run time.
    return QCoreApplication::translate("korvane::McpActionTargetAdapter", text);
}

} // namespace

using mcp::FailResult;
using mcp::McpActionResult;
using mcp::McpPoint;

// Lays the points out as one flat x, y, z sequence in input order. For example, (1,2,3) and
// (4,5,6) become 1,2,3,4,5,6, and an empty list gives an empty sequence. It has no internal
// linkage, so the polygon cut in the topology actions flattens its cut line the same way.
XyzList FlattenPoints(const std::vector<McpPoint>& points)
{
    XyzList coords;
    // Reserving three coordinates per point keeps the inserts from regrowing the buffer.
    coords.reserve(points.size() * 3);
    for (const McpPoint& point : points)
        coords.insert(coords.end(), {point.x, point.y, point.z});
    return coords;
}

namespace {

// The match is exact and case-sensitive. Any other name, including "point" or "polyline", gives no
// value, which DoCommitShape reports as an unknown shape kind.
std::optional<DrawingKind> ShapeKind(const QString& kind)
{
    if (kind == QLatin1String("polygon-auto-complete"))
        return DrawingKind::PolygonAutoComplete;
    if (kind == QLatin1String("circle"))
        return DrawingKind::Circle;
    if (kind == QLatin1String("arc"))
        return DrawingKind::Arc;
    if (kind == QLatin1String("curve"))
        return DrawingKind::Curve;
    if (kind == QLatin1String("rectangle"))
        return DrawingKind::Rectangle;
    return std::nullopt;
}

} // namespace

// Gives the drawing commits only when a project is open, a viewport exists and an editing session
// exists. Any missing part gives null, which each caller reports as "No project is open."
DrawingCommits* McpActionTargetAdapter::DrawingTarget() const
{
    const bool open = m_Parts.document && m_Parts.document->IsOpen();
    const bool viewport = m_Parts.viewport && m_Parts.viewport();
    DrawingCommits* drawing = m_Parts.drawing ? m_Parts.drawing() : nullptr;
    return open && viewport && Editing() ? drawing : nullptr;
}

// The reply names the record through the selection that the commit left behind. The file id and
// index are listed as created.
McpActionResult McpActionTargetAdapter::CreatedRecord(const QString& what) const
{
    // The commit selects the newest record of the sink it saved into; with
    // nothing selected the record was not saved where it can be named.
    const std::pair<QString, int> selected = m_Parts.selection ? m_Parts.selection() : std::pair<QString, int>();
    // With no selection accessor, the pair is default-built as an empty id and 0; the empty id
    // alone rejects it. The geometry may already be drawn when this fails.
    if (selected.first.isEmpty() || selected.second < 0)
        return FailResult(
            Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "The %1 was drawn, but no saved record of it was found in the current GDB or shapefile."))
                .arg(what));
    McpActionResult result;
    result.created.append(mcp::GeometryRefJson({selected.first, selected.second}));
    return result;
}

// Uses the same commit as the user's point tool, on the given layer.
McpActionResult McpActionTargetAdapter::DoDrawPoint(const McpPoint& point, int layerCode)
{
    DrawingCommits* drawing = DrawingTarget();
    if (!drawing)
        return FailResult(Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "No project is open.")));
    // Clearing the selection first means a selection found afterwards can only come from this
    // commit. Without it, a commit that saved nothing would report the previously selected record
    // as created.
    Editing()->SetGeometrySelection({}, -1);
    drawing->CommitPoint(layerCode, point.x, point.y, point.z);
    return CreatedRecord(QStringLiteral("point"));
}

McpActionResult McpActionTargetAdapter::DoDrawLine(const std::vector<McpPoint>& points, int layerCode, bool polygon)
{
    DrawingCommits* drawing = DrawingTarget();
    if (!drawing)
        return FailResult(Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "No project is open.")));
    // Validation comes before the selection is cleared or anything is committed, so a rejected
    // list changes nothing.
    const XyzList coords = FlattenPoints(points);
    const double tolerance = m_Parts.document->VertexCoincidenceToleranceM();
    // Vertices closer than the document's coincidence tolerance count as one. For example, a
    // polygon given as three points where two coincide has only two distinct vertices and is
    // refused.
    if (polygon && !HasThreeDistinctVertices(coords, tolerance))
        return FailResult(
            Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "Can't create the polygon — it needs at least 3 points with different coordinates.")));
    if (!polygon && !HasTwoDistinctVertices(coords, tolerance))
        return FailResult(
            Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "Can't create the polyline — it needs at least 2 points with different coordinates.")));
    Editing()->SetGeometrySelection({}, -1);
    if (polygon)
        drawing->CommitPolygon(layerCode, coords);
    else
        drawing->CommitPolyline(layerCode, coords);
    return CreatedRecord(polygon ? QStringLiteral("polygon") : QStringLiteral("polyline"));
}

// Feeds the points to the viewport's drawing tool as if the user placed them; the window's own
// handlers then commit the shape. Afterwards the tool gets back its previous layer, kind and armed
// state.
McpActionResult McpActionTargetAdapter::DoCommitShape(const QString& kind, const std::vector<McpPoint>& points,
                                                      int layerCode)
{
    PointCloudGLWidget* viewport = m_Parts.viewport ? m_Parts.viewport() : nullptr;
    PolylineDrawingTool* tool = viewport ? viewport->DrawingTool() : nullptr;
    if (!tool || !DrawingTarget())
        return FailResult(Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "No project is open.")));
    const std::optional<DrawingKind> drawingKind = ShapeKind(kind);
    if (!drawingKind)
        return FailResult(Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "Unknown shape kind '%1'")).arg(kind));
    // Vertices already in the tool belong to the user's unfinished shape. Arming and adding to it
    // would mix the agent's points into it.
    if (tool->VertexCount() > 0)
        return FailResult(
            Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "The user is drawing a shape right now; try again after it is finished or cancelled.")));

    // Saved before arming, so the tool can be put back exactly as the user left it.
    const bool wasArmed = tool->IsArmed();
    const int previousLayer = tool->LayerCode();
    const DrawingKind previousKind = tool->Kind();
    {
        // The interface keeps showing the user's tool: the agent's arming is
        // not announced.
        const QSignalBlocker quiet(tool);
        tool->Arm(layerCode, *drawingKind);
    }
    Editing()->SetGeometrySelection({}, -1);

    // The tool reports the shape to the window's own drawing handlers, which
    // commit it; these observers only see what was reported.
    XyzList committed;
    bool polygon = false;
    bool reported = false;
    // A context object for the three connections, so all of them end with one disconnect while the
    // captured locals are still alive.
    QObject observers;
    QObject::connect(tool, &PolylineDrawingTool::PolylineCommitted, &observers,
                     [&](int, const XyzList& vertices) {
                         committed = vertices;
                         reported = true;
                     });
    QObject::connect(tool, &PolylineDrawingTool::PolygonCommitted, &observers, [&](int, const XyzList& vertices) {
        committed = vertices;
        reported = true;
        polygon = true;
    });
    QObject::connect(tool, &PolylineDrawingTool::PolygonAutoCompleteRequested, &observers,
                     [&](int, const XyzList&) { reported = true; });
    // Circle, arc and rectangle get no Finish call, so whether they are reported depends only on
    // the vertices added here.
    for (const McpPoint& point : points)
        tool->AddVertex(point.x, point.y, point.z);
    // Curves and auto-complete polygons end only on an explicit Finish.
    if (*drawingKind == DrawingKind::Curve || *drawingKind == DrawingKind::PolygonAutoComplete)
        tool->Finish();
    // The lambdas capture locals by reference, so they are cut off before the tool is restored.
    QObject::disconnect(tool, nullptr, &observers, nullptr);

    const double tolerance = m_Parts.document->VertexCoincidenceToleranceM();
    bool done = false;
    // Auto-complete reports a request with no vertices. It counts as done only if the request came
    // and the tool has emptied its vertices. Other kinds pass when the reported vertices meet
    // DoDrawLine's distinct-vertex test: three for a polygon, two otherwise.
    if (*drawingKind == DrawingKind::PolygonAutoComplete)
        done = reported && tool->VertexCount() == 0;
    else if (reported)
        done = polygon ? HasThreeDistinctVertices(committed, tolerance) : HasTwoDistinctVertices(committed, tolerance);

    {
        // Arm leaves the tool armed, so re-arming restores the previous layer and kind, and Disarm
        // then restores an unarmed state. The blocker keeps the interface from hearing any of
        // this.
        const QSignalBlocker quiet(tool);
        tool->ClearVertices();
        tool->Arm(previousLayer, previousKind);
        if (!wasArmed)
            tool->Disarm();
    }
    // The blocked signals announced no change, so the viewport is asked to repaint directly.
    viewport->update();

    // Auto-complete gets its own message, because its failure comes from finding no polygon rather
    // than from bad point geometry.
    if (!done && *drawingKind == DrawingKind::PolygonAutoComplete)
        return FailResult(Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "Auto-complete found no existing polygon to close the shape against (the points must start and end inside the same polygon); nothing was created.")));
    if (!done)
        return FailResult(Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "The points give a degenerate %1 (coincident or collinear points, or zero size); nothing was created."))
                              .arg(kind));
    // The kind name as given, e.g. "circle", goes into the message if no saved record is found.
    return CreatedRecord(kind);
}

} // namespace korvane
