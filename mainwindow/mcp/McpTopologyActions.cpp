// The agent's topology edits: a polygon from the polylines it lists and the
// cut of the polygon it names. The records are checked here, against the
// tools' own rules; the window's topology commands make the change, so it
// is saved and undone like the user's.
#include "mainwindow/mcp/McpActionTargetAdapter.h"

#include "editing/TopologyEdits.h"
#include "geometry/CutByStroke.h"
#include "geometry/PolygonFromPolylines.h"
#include "mainwindow/editing/EditingSession.h"
#include "mainwindow/editing/TopologyCommands.h"
#include "mcp/McpActionTools.h"
#include "panels/ControlPanel.h"
#include "project/ProjectDocument.h"
#include "vectorstore/ShapelibSupport.h"

#include <set>

namespace korvane {

using mcp::FailResult;
using mcp::McpActionResult;
using mcp::McpGeometryRef;
using mcp::McpPoint;
using Named = TopologyCommands::NamedRecord;
using Outcome = TopologyCommands::NamedOutcome;

namespace {

// Null for a missing file or a position outside the record list. Closed and deleted records are
// still returned; the callers test those themselves.
const LinePolyline* RecordOf(const VectorFileRef& file, int position)
{
    if (!file || position < 0 || static_cast<std::size_t>(position) >= file.geometry->m_Polylines.size())
        return nullptr;
    return &file.geometry->m_Polylines[static_cast<std::size_t>(position)];
}

// Keeps the order of the command's records.
QJsonArray RefsJson(const std::vector<Named>& records)
{
    QJsonArray refs;
    for (const Named& record : records)
        refs.append(mcp::GeometryRefJson({QString::fromStdString(record.fileId), record.position}));
    return refs;
}

QString SaveFailure(const QString& what)
{
    // "polygon" gives "The polygon could not be saved; nothing was changed."
    return QStringLiteral("The %1 could not be saved; nothing was changed.").arg(what);
}

} // namespace

// Builds one polygon from listed open polylines. Each reference is checked, the shortest closed
// chain through the candidates is found, and its ring is assembled. The ring and the chain's
// members then go to the topology command, whose created and deleted records become the reply.
McpActionResult McpActionTargetAdapter::DoRunPolygonFromPolylines(const std::vector<McpGeometryRef>& polylineIds,
                                                                  int layerCode)
{
    if (polylineIds.empty())
        return FailResult(QStringLiteral("polylineIds must not be empty."));
    EditingSession* editing = Editing();
    TopologyCommands* topology = m_Parts.topology ? m_Parts.topology() : nullptr;
    if (!editing || !topology || !m_Parts.document || !m_Parts.document->IsOpen())
        return FailResult(QStringLiteral("No project is open."));

    // Only the listed polylines are candidates: ordinal i is list entry i.
    std::vector<ArrangementPolyline> candidates;
    std::set<std::pair<QString, int>> listed;
    // Any bad reference fails the whole call before anything is changed.
    for (const McpGeometryRef& ref : polylineIds) {
        const LinePolyline* record = RecordOf(editing->FindVectorFile(ref.cloudId.toStdString()), ref.polylineIndex);
        if (!record)
            return FailResult(QStringLiteral("Unknown polyline %1").arg(RefLabel(ref)));
        if (record->m_Closed)
            return FailResult(
                QStringLiteral("%1 is already closed (a polygon), not an open polyline.").arg(RefLabel(ref)));
        if (record->m_Coords.empty())
            return FailResult(QStringLiteral("%1 is deleted.").arg(RefLabel(ref)));
        // The same polyline twice would make a chain that runs out and back
        // along itself.
        if (!listed.insert({ref.cloudId, ref.polylineIndex}).second)
            return FailResult(QStringLiteral("%1 is listed more than once.").arg(RefLabel(ref)));
        // Every reference is either pushed or ends the call, so candidate i always corresponds to
        // polylineIds[i]; the member lookup below relies on that.
        candidates.push_back({static_cast<std::int32_t>(candidates.size()), record->m_Coords});
    }

    ControlPanel* panel = m_Parts.controlPanel ? m_Parts.controlPanel() : nullptr;
    const bool viewport = m_Parts.viewport && m_Parts.viewport();
    // The chain is matched in 3D unless a viewport and a control panel both exist and snap mode is
    // 0. With no viewport, for example, use3D is true.
    const bool use3D = !(viewport && panel && panel->SnapMode() == 0);
    const double tolerance = m_Parts.document->VertexCoincidenceToleranceM();
    const PolylineChain chain = ShortestClosedChain(candidates, 0, use3D, tolerance);
    if (!chain.found)
        return FailResult(QStringLiteral("The referenced polylines do not form a closed chain."));
    const XyzList ring = PolygonRing(AssembleChainPolygon(candidates, chain), tolerance);
    // Checked after assembly, because chained polylines can still give a ring with fewer than
    // three distinct vertices.
    if (!HasThreeDistinctVertices(ring, tolerance))
        return FailResult(QStringLiteral("The assembled polygon needs at least 3 points with different coordinates."));

    std::vector<Named> members;
    // Only the polylines in the found chain become members. They are mapped back to their
    // references by ordinal.
    for (const std::int32_t ordinal : chain.ids) {
        const McpGeometryRef& ref = polylineIds[static_cast<std::size_t>(ordinal)];
        members.push_back({ref.cloudId.toStdString(), ref.polylineIndex});
    }
    const Outcome outcome = topology->AddPolygonUsingUp(layerCode, ring, members);
    // Any status other than Done is reported as a save failure.
    if (outcome.status != Outcome::Status::Done)
        return FailResult(SaveFailure(QStringLiteral("polygon")));
    McpActionResult result;
    result.created = RefsJson(outcome.created);
    result.deleted = RefsJson(outcome.deleted);
    return result;
}

// Cuts a saved shapefile polygon in two along the agent's line. Every record check runs before the
// cut is computed, and the cut runs before anything is written.
McpActionResult McpActionTargetAdapter::DoCutPolygon(const McpGeometryRef& polygonId,
                                                     const std::vector<McpPoint>& cutLine)
{
    EditingSession* editing = Editing();
    TopologyCommands* topology = m_Parts.topology ? m_Parts.topology() : nullptr;
    if (!editing || !topology || !m_Parts.document || !m_Parts.document->IsOpen())
        return FailResult(QStringLiteral("No project is open."));
    const VectorFileRef file = editing->FindVectorFile(polygonId.cloudId.toStdString());
    const LinePolyline* record = RecordOf(file, polygonId.polylineIndex);
    if (!record)
        return FailResult(QStringLiteral("Unknown polygon %1").arg(RefLabel(polygonId)));
    if (!record->m_Closed)
        return FailResult(QStringLiteral("%1 is an open polyline, not a polygon.").arg(RefLabel(polygonId)));
    if (record->m_RecordIndex < 0)
        return FailResult(
            QStringLiteral("The target has no on-disk record yet — save the project once and try again."));
    // Only a shapefile record can be replaced in place; found out before the
    // pieces are written.
    if (!EditedGeometryShapeExporter::EndsWithShp(file.path))
        return FailResult(QStringLiteral("%1 is not a shapefile record.").arg(RefLabel(polygonId)));

    XyzList pieceA, pieceB;
    // Preset so that, if the cut leaves the status unchanged, the failure falls to the
    // not-enough-input message.
    std::int32_t status = CutNotEnoughInput;
    const double tolerance = m_Parts.document->VertexCoincidenceToleranceM();
    // The ring uses the same coincidence tolerance as the drawing checks.
    if (!CutPolygonByStroke(PolygonRing(*record, tolerance), FlattenPoints(cutLine), pieceA, pieceB, status)) {
        switch (status) {
        case CutWrongCrossingCount:
            return FailResult(QStringLiteral("The cut line must cross the polygon's boundary exactly twice."));
        case CutDegenerate:
            return FailResult(QStringLiteral("The crossings collapsed onto a single polygon vertex/edge."));
        // Covers CutNotEnoughInput and any other status.
        default:
            return FailResult(QStringLiteral("Not enough input (polygon needs >= 3 vertices, cut line >= 2)."));
        }
    }

    const Outcome outcome =
        topology->ReplaceByPieces({polygonId.cloudId.toStdString(), polygonId.polylineIndex}, pieceA, pieceB);
    // Only SaveFailed and RemoveFailed are failures here; any other status returns the records the
    // outcome lists.
    if (outcome.status == Outcome::Status::SaveFailed)
        return FailResult(SaveFailure(QStringLiteral("two pieces")));
    if (outcome.status == Outcome::Status::RemoveFailed)
        return FailResult(QStringLiteral("Failed to remove the original polygon."));
    McpActionResult result;
    result.created = RefsJson(outcome.created);
    result.deleted = RefsJson(outcome.deleted);
    return result;
}

} // namespace korvane
