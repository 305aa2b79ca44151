/*
 * Builds a new polygon from visible shapefile polylines, either around a point the caller probes
 * for or around a closed chain containing one clicked polyline. Both paths gather the linework
 * with CollectLinework and build an arrangement of its pieces. With a toast, they refuse rings
 * that are too small, degenerate or already present. Each creation runs inside one edit group,
 * opened by OpenGroup and closed by m_History.EndEditGroup, so the new polygon, any vertices
 * spliced into neighbouring polygons and any deleted source polylines undo together.
 * CheckPolygonLayer is a separate guard that says whether the current layer takes polygons.
 */
#include "editing/TopologyEdits.h"

#include "core/logging/LogStream.h"
#include "editing/EditingHost.h"
#include "editing/RecordCommands.h"
#include "editing/UndoHistory.h"
#include "geometry/PolygonFromPolylines.h"
#include "geometry/RingClosure.h"
#include "project/LayerTable.h"
#include "vectorstore/ShapelibSupport.h"

#include <QCoreApplication>

#include <cmath>
#include <map>
#include <set>

namespace korvane {

namespace {

// Texts are marked with their context where they are written.
QString Tr(const char* text)
{
    return QCoreApplication::translate("korvane::TopologyEdits", text);
}

} // namespace

// Returns true, letting drawing go on, when there is no current layer or no catalog, or when the
// catalog gives the layer type 4. Otherwise it shows an error naming the layer, or its bare code
// if the catalog lacks it, and returns false.
bool TopologyEdits::CheckPolygonLayer()
{
    const std::optional<int> code = m_Hooks.currentLayer ? m_Hooks.currentLayer() : std::nullopt;
    const LayerTable* catalog = m_Host.LayerCatalog();
    if (!code || !catalog || catalog->HasType(*code, 4))
        return true;
    const LayerDefinition* layer = catalog->FindByCode(*code);
    m_Host.ShowToastError(Tr(QT_TRANSLATE_NOOP("korvane::TopologyEdits", "Current layer '%1' is not for polygons. Choose a layer for polygons to draw new "
                             "polygons!"))
                              .arg(layer ? layer->name : QString::number(*code)));
    return false;
}

TopologyEdits::Linework TopologyEdits::CollectLinework(bool closeRings)
{
    const double tolerance = Tolerance();
    Linework linework;
    for (const VectorFileRef& file : m_Host.VectorFiles()) {
        if (!file || !file.visible || !EditedGeometryShapeExporter::EndsWithShp(file.path))
            continue;
        const auto& records = file.geometry->m_Polylines;
        for (std::size_t i = 0; i < records.size(); ++i) {
            const LinePolyline& record = records[i];
            // Records with fewer than two vertices make no edge and are left out, so they can
            // never be a chain's hit.
            if (record.VertexCount() < 2)
                continue;
            // Each line's id is its index in linework.lines, and sources gets the matching (file
            // id, record position) at the same index. An arrangement edge's source therefore
            // indexes both vectors.
            ArrangementPolyline line{static_cast<std::int32_t>(linework.lines.size()), record.m_Coords};
            const std::size_t n = record.VertexCount();
            // A closed record whose last vertex lies farther than the tolerance from its first
            // gets the first vertex appended. With tolerance 0.01, a first vertex (0,0) and a last
            // (0,0.005) are already joined, so nothing is added.
            if (closeRings && record.m_Closed) {
                const double dx = line.coords[0] - line.coords[(n - 1) * 3];
                const double dy = line.coords[1] - line.coords[(n - 1) * 3 + 1];
                if (dx * dx + dy * dy > tolerance * tolerance)
                    line.coords.insert(line.coords.end(), line.coords.begin(), line.coords.begin() + 3);
            }
            linework.lines.push_back(std::move(line));
            linework.sources.emplace_back(file.id, static_cast<int>(i));
        }
    }
    return linework;
}

void TopologyEdits::PolygonFromEnclosing(const std::function<bool(double meanZ, double& x, double& y)>& probe,
                                         bool use3D)
{
    const double tolerance = Tolerance();
    const Linework linework = CollectLinework(true);
    if (linework.lines.empty())
        return;
    // The mean Z of every collected vertex is handed to the probe, which fills x and y with the
    // point to search. With no probe, or a probe that returns false, the command ends without a
    // message.
    double sumZ = 0.0;
    std::size_t count = 0;
    for (const ArrangementPolyline& line : linework.lines) {
        for (std::size_t i = 2; i < line.coords.size(); i += 3, ++count)
            sumZ += line.coords[i];
    }
    double x = 0.0, y = 0.0;
    if (!probe || !probe(sumZ / static_cast<double>(count), x, y))
        return;
    XyzList ring;
    const Arrangement arrangement = BuildArrangement(linework.lines, use3D, tolerance);
    // The arrangement face holding the probed point becomes the ring; fewer than three vertices
    // counts as no region.
    if (!FaceAtPoint(arrangement, x, y, use3D, ring, tolerance) || VertexCount(ring) < 3) {
        m_Host.ShowToastError(Tr(QT_TRANSLATE_NOOP("korvane::TopologyEdits", "Polygon from Polylines: no enclosing region found at this point.")));
        return;
    }
    if (PolygonOutlineExists(ring)) {
        Toast(m_Hooks.toastInfo, Tr(QT_TRANSLATE_NOOP("korvane::TopologyEdits", "A polygon already exists for this region.")));
        return;
    }
    if (!HasThreeDistinctVertices(ring, tolerance)) {
        m_Host.ShowToastError(Tr(QT_TRANSLATE_NOOP("korvane::TopologyEdits", "Can't create the polygon \u2014 it needs at least 3 points with different "
                                 "coordinates.")));
        return;
    }
    // The polygon goes on the current layer, or on 0 when there is none. The hooks are told of the
    // new polygon and of commitTail(1) before the group is closed. Unlike the chain path, no
    // source polyline is removed here.
    OpenGroup();
    AppendPolygon(m_Hooks.currentLayer ? m_Hooks.currentLayer().value_or(0) : 0, EmptyAttributes(), ring);
    if (m_Hooks.pendingChanged)
        m_Hooks.pendingChanged();
    if (m_Hooks.commitTail)
        m_Hooks.commitTail(1);
    m_History.EndEditGroup();
    Toast(m_Hooks.toastSuccess, Tr(QT_TRANSLATE_NOOP("korvane::TopologyEdits", "Polygon created from the enclosing region.")));
}

void TopologyEdits::PolygonFromChain(const std::string& fileId, int position, bool use3D)
{
    const double tolerance = Tolerance();
    const Linework linework = CollectLinework(false);
    // The clicked record is looked up among the collected sources. A record that was not collected
    // (hidden file, not a shapefile, or under two vertices) ends the command silently.
    std::int32_t hit = -1;
    for (std::size_t i = 0; i < linework.sources.size(); ++i) {
        if (linework.sources[i].first == fileId && linework.sources[i].second == position) {
            hit = static_cast<std::int32_t>(i);
            break;
        }
    }
    if (hit < 0)
        return;
    const Arrangement arrangement = BuildArrangement(linework.lines, use3D, tolerance);
    // The edges the arrangement cut from the clicked line seed the chain searches.
    std::vector<std::int32_t> hitEdges;
    for (std::size_t e = 0; e < arrangement.edgeSource.size(); ++e) {
        if (arrangement.edgeSource[e] == hit)
            hitEdges.push_back(static_cast<std::int32_t>(e));
    }

    XyzList polygon;
    std::vector<std::int32_t> usedEdges; // arrangement edges of the polygon
    bool closedItself = false;
    // Where the polygon runs along an existing polygon: that polygon's
    // source (a pending index or a record) and the one or two points it
    // gains, so that the two share their vertices.
    struct Closure {
        int pending = -1;
        std::string fileId;
        int position = -1;
        std::vector<CrossingPoint> points;
    };
    std::vector<Closure> splices;
    bool found = false;
    const ArrangementPolyline& hitLine = linework.lines[static_cast<std::size_t>(hit)];
    // Three ways are tried in turn. First, the clicked line closes on itself within the tolerance.
    // Next, a closed cycle of arrangement edges runs through its edges. Last, an open chain traced
    // from its first edge is closed along the ring of an existing polygon.
    if (IsClosedWithin(hitLine, tolerance)) {
        polygon = OpenRing(hitLine, tolerance);
        closedItself = found = true;
    } else if (!hitEdges.empty()) {
        const PolylineChain cycle = FindClosedChain(arrangement.edges, hitEdges, use3D, tolerance);
        logging::LogDebug() << "[pfp] chain cycleFound=" << (cycle.found ? 1 : 0)
                            << "edges=" << arrangement.edges.size();
        if (cycle.found) {
            polygon = AssembleChainPolygon(arrangement.edges, cycle);
            usedEdges = cycle.ids;
            found = true;
        } else {
            XyzList chain;
            Vec3d first, last;
            std::vector<std::int32_t> ids;
            if (TraceOpenChain(arrangement.edges, hitEdges.front(), chain, first, last, ids, use3D, tolerance)) {
                std::vector<XyzList> rings;
                std::vector<Closure> owners;
                // Candidate rings are the pending polygons followed by closed records of at least
                // three vertices in visible files. owners is filled in step with rings, so
                // touch.ringIndex picks the source to splice into.
                for (std::size_t i = 0; i < m_Edits.polygons.size(); ++i) {
                    rings.push_back(PolygonRing(m_Edits.polygons[i].coords, tolerance));
                    owners.push_back({static_cast<int>(i), {}, -1, {}});
                }
                for (const VectorFileRef& file : m_Host.VectorFiles()) {
                    if (!file || !file.visible)
                        continue;
                    const auto& records = file.geometry->m_Polylines;
                    for (std::size_t i = 0; i < records.size(); ++i) {
                        if (records[i].m_Closed && records[i].VertexCount() >= 3) {
                            rings.push_back(PolygonRing(records[i], tolerance));
                            owners.push_back({-1, file.id, static_cast<int>(i), {}});
                        }
                    }
                }
                RingList ringList;
                // ringList points into rings, which is complete before the first pointer is taken,
                // so no later push can move what it points to.
                for (const XyzList& ring : rings)
                    ringList.push_back(&ring);
                RingClosure touch;
                if (CloseStrokeAlongPolyline(chain, ringList, polygon, 0.05, &touch) && touch.ringIndex >= 0
                    && static_cast<std::size_t>(touch.ringIndex) < owners.size()) {
                    // The touched polygon gains the two points where the chain meets its ring, on
                    // the segments the closure reports, so the two polygons share those vertices.
                    Closure closure = owners[static_cast<std::size_t>(touch.ringIndex)];
                    closure.points = {CrossingPoint{touch.firstSegment, touch.x1, touch.y1, touch.z1},
                                      CrossingPoint{touch.lastSegment, touch.x2, touch.y2, touch.z2}};
                    splices.push_back(std::move(closure));
                    usedEdges = ids;
                    found = true;
                }
            }
        }
    }
    // On failure, the chain stop markers are shown so the user sees where the chain breaks. On
    // success, they and the gap preview are cleared below.
    if (!found || VertexCount(polygon) < 3) {
        if (m_Hooks.chainStopMarkers)
            m_Hooks.chainStopMarkers(ChainStopMarkers(linework.lines, hit, use3D, tolerance));
        m_Host.ShowToastError(Tr(QT_TRANSLATE_NOOP("korvane::TopologyEdits", "No closed chain contains this polyline \u2014 see red markers at the chain stops.")));
        return;
    }
    if (!HasThreeDistinctVertices(polygon, tolerance)) {
        m_Host.ShowToastError(Tr(QT_TRANSLATE_NOOP("korvane::TopologyEdits", "Can't create the polygon \u2014 it needs at least 3 points with different "
                                 "coordinates.")));
        return;
    }
    if (PolygonOutlineExists(polygon)) {
        Toast(m_Hooks.toastInfo, Tr(QT_TRANSLATE_NOOP("korvane::TopologyEdits", "A polygon already exists with the same outline.")));
        return;
    }
    if (m_Hooks.chainStopMarkers)
        m_Hooks.chainStopMarkers({});
    if (m_Hooks.gapPreview)
        m_Hooks.gapPreview({}, {});
    // A cycle that runs along part of a saved polygon's boundary: that
    // polygon is a neighbour, not a source, and gains the points where the
    // new polygon leaves it.
    std::set<std::int32_t> neighbours;
    // Only a cycle found in the arrangement needs this step: the self-closed case touches no
    // neighbour, and the open-chain case already has its splice. Each source is counted once per
    // distinct edge used. A closed record whose used edges are fewer than its pieces is only
    // bordered by the new polygon.
    if (!closedItself && splices.empty()) {
        std::map<std::int32_t, std::int32_t> used;
        for (const std::int32_t edge : std::set<std::int32_t>(usedEdges.begin(), usedEdges.end()))
            ++used[arrangement.edgeSource[static_cast<std::size_t>(edge)]];
        for (const auto& [source, count] : used) {
            const auto& [id, at] = linework.sources[static_cast<std::size_t>(source)];
            const LinePolyline* record = Record(id, at);
            if (!record || !record->m_Closed || count >= arrangement.pieceCount.at(source))
                continue;
            neighbours.insert(source);
            const XyzList ring = PolygonRing(*record, tolerance);
            Closure closure{-1, id, at, {}};
            // Up to two vertices of the new polygon become splice points. Each must lie on the
            // neighbour's ring within the tolerance but not on one of the ring's existing
            // vertices.
            for (std::size_t v = 0; v < VertexCount(polygon) && closure.points.size() < 2; ++v) {
                const double* p = polygon.data() + 3 * v;
                const RingPointHit on = NearestRingPoint({&ring}, p[0], p[1], tolerance * tolerance);
                bool atVertex = false;
                for (std::size_t k = 0; k < VertexCount(ring) && !atVertex; ++k)
                    atVertex = std::abs(ring[3 * k] - p[0]) <= tolerance && std::abs(ring[3 * k + 1] - p[1]) <= tolerance;
                if (on.withinReach && !atVertex)
                    closure.points.push_back(CrossingPoint{on.segment, p[0], p[1], on.z});
            }
            if (!closure.points.empty())
                splices.push_back(std::move(closure));
        }
    }
    OpenGroup();
    const QString title = Tr(QT_TRANSLATE_NOOP("korvane::TopologyEdits", "Polygon from Polylines"));
    for (const Closure& closure : splices) {
        const CrossingPoint& a = closure.points.front();
        const bool two = closure.points.size() > 1;
        // A pending polygon is updated in memory, while a saved record is rewritten through the
        // splice helpers. A failed splice closes the group and stops before the new polygon is
        // added.
        if (closure.pending >= 0) {
            XyzList& coords = m_Edits.polygons[static_cast<std::size_t>(closure.pending)].coords;
            coords = two ? InsertCrossingVertices(coords, a, closure.points[1]) : InsertCrossingVertex(coords, a);
            continue;
        }
        const bool ok = two ? SpliceVerticesIntoRecord(closure.fileId, closure.position, title, a, closure.points[1])
                            : SpliceVertexIntoRecord(closure.fileId, closure.position, title, a);
        if (!ok) {
            m_History.EndEditGroup();
            return;
        }
        m_Host.GeometryChanged(closure.fileId);
    }
    AppendPolygon(m_Hooks.currentLayer ? m_Hooks.currentLayer().value_or(0) : 0, EmptyAttributes(), polygon);
    if (m_Hooks.pendingChanged)
        m_Hooks.pendingChanged();
    if (m_Hooks.commitTail)
        m_Hooks.commitTail(1);

    // A polyline all of whose pieces the polygon uses is used up; one that
    // runs on beyond it stays.
    std::vector<std::size_t> removable;
    int kept = 0;
    // Indexes in removable are sources, which equal line indexes. The self-closed line is always
    // removed. For a chain, each non-neighbour source whose pieces are all used is removed, and
    // one used only partly is counted as kept.
    if (closedItself) {
        removable.push_back(static_cast<std::size_t>(hit));
    } else {
        std::map<std::int32_t, std::set<std::int32_t>> usedBySource;
        for (const std::int32_t edge : usedEdges) {
            if (edge >= 0 && static_cast<std::size_t>(edge) < arrangement.edgeSource.size())
                usedBySource[arrangement.edgeSource[static_cast<std::size_t>(edge)]].insert(edge);
        }
        for (const auto& [source, edges] : usedBySource) {
            if (neighbours.count(source))
                continue;
            const auto pieces = arrangement.pieceCount.find(source);
            const std::size_t total = pieces == arrangement.pieceCount.end() ? 0 : pieces->second;
            if (edges.size() >= total)
                removable.push_back(static_cast<std::size_t>(source));
            else
                ++kept;
        }
    }
    int removed = 0;
    // Only deletions that succeed are counted in the toast; DeleteRecord refuses records not yet
    // persisted.
    for (const std::size_t source : removable) {
        const auto& [id, at] = linework.sources[source];
        if (m_Commands.DeleteRecord(id, at, Tr(QT_TRANSLATE_NOOP("korvane::TopologyEdits", "Polygon from Polylines"))))
            ++removed;
    }
    Toast(m_Hooks.toastSuccess,
          kept > 0 ? Tr(QT_TRANSLATE_NOOP("korvane::TopologyEdits", "Polygon created (%1 source polylines removed, %2 kept \u2014 used only partly)."))
                         .arg(removed)
                         .arg(kept)
                   : Tr(QT_TRANSLATE_NOOP("korvane::TopologyEdits", "Polygon created from polylines (%1 source polylines removed).")).arg(removed));
    // The group is closed last so the deletions undo together with the new polygon.
    m_History.EndEditGroup();
}

} // namespace korvane
