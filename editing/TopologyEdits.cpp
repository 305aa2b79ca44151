/*
 * Topology commands over the loaded vector files: polygon auto-complete, cut, conforming vertex
 * insertion, explode and join. Each command checks its targets and opens an undo group unless one
 * is already open. It then rewrites on-disk records through the writer or deletes them through
 * RecordCommands, and queues new shapes in the shared PendingEdits lists that a later save writes.
 * Hooks supply the tolerance and current layer and receive stroke clearing, selection, gap
 * previews, pending-change notices and the commit tail; each hook may be empty. Records with a
 * negative record index are refused wherever an on-disk record would be rewritten or deleted.
 */
#include "editing/TopologyEdits.h"

#include "core/logging/LogFormat.h"
#include "core/logging/LogStream.h"
#include "editing/EditingHost.h"
#include "editing/RecordCommands.h"
#include "editing/RecordWriter.h"
#include "editing/UndoHistory.h"
#include "geometry/CutByStroke.h"
#include "geometry/ExplodeJoin.h"
#include "geometry/PlanBox.h"
#include "geometry/PolygonAutoComplete.h"
#include "geometry/RingClosure.h"
#include "geometry/ScreenProjection.h"
#include "vectorstore/ShapelibSupport.h"

#include <QCoreApplication>

#include <algorithm>

namespace korvane {

namespace {

// Texts are marked with their context where they are written.
QString Tr(const char* text)
{
    return QCoreApplication::translate("korvane::TopologyEdits", text);
}

// A polygon here is a closed record with at least three vertices. Null counts as not a polygon, so
// callers can pass Record's result straight in.
bool IsPolygonRecord(const LinePolyline* record)
{
    return record && record->m_Closed && record->VertexCount() >= 3;
}

} // namespace

// Drops the closing vertex when the last one coincides with the first within tolerance, so a ring
// stored as A,B,C,A becomes A,B,C. An open ring, or one with fewer than two vertices, comes back
// unchanged.
XyzList PolygonRing(const XyzList& coords, double tolerance)
{
    XyzList ring = coords;
    const std::size_t n = VertexCount(ring);
    if (n >= 2 && VerticesCoincide(ring.data(), ring.data() + (n - 1) * 3, tolerance))
        ring.resize((n - 1) * 3);
    return ring;
}

std::optional<RingScreenHit> NearestRingSegmentOnScreen(const ScreenView& view, QPoint click, const XyzList& ring,
                                                        double tolerance)
{
    // A non-positive device pixel ratio is treated as 1. The logical viewport size is scaled by
    // that ratio before projecting.
    const double ratio = view.devicePixelRatio > 0 ? view.devicePixelRatio : 1.0;
    const int width = static_cast<int>(view.logicalWidth * ratio), height = static_cast<int>(view.logicalHeight * ratio);
    const std::size_t n = VertexCount(ring);
    std::optional<RingScreenHit> best;
    double bestDistance = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double* a = ring.data() + i * 3;
        // The modulo closes the ring: with four vertices, segment 3 runs from vertex 3 back to
        // vertex 0.
        const double* b = ring.data() + ((i + 1) % n) * 3;
        float ax = 0, ay = 0, bx = 0, by = 0;
        // A segment is skipped when either end fails to project to the screen.
        if (!WorldToScreen(view.viewProjection, a[0], a[1], a[2], view.origin, width, height, ratio, ax, ay)
            || !WorldToScreen(view.viewProjection, b[0], b[1], b[2], view.origin, width, height, ratio, bx, by))
            continue;
        const double dx = bx - ax, dy = by - ay;
        const double lengthSquared = dx * dx + dy * dy;
        // t is the click's projection onto the segment, clamped to 0..1, and a degenerate segment
        // uses its start. Example: a segment from (0,0) to (10,0) with a click at (4,3) gives t =
        // 0.4 and a squared distance of 9.
        double t = lengthSquared <= 1e-9 ? 0.0 : ((click.x() - ax) * dx + (click.y() - ay) * dy) / lengthSquared;
        t = std::clamp(t, 0.0, 1.0);
        const double px = ax + t * dx - click.x(), py = ay + t * dy - click.y();
        const double distance = px * px + py * py;
        if (!best || distance < bestDistance) {
            best = RingScreenHit{i, t};
            bestDistance = distance;
        }
    }
    // Distances are kept squared, so the tolerance is squared too. With tolerance 5, a best
    // squared distance of 9 is a hit and 36 is a miss.
    if (!best || bestDistance > tolerance * tolerance)
        return std::nullopt;
    return best;
}

TopologyEdits::TopologyEdits(EditingHost& host, RecordWriter& writer, UndoHistory& history, RecordCommands& commands,
                             PendingEdits& edits, Hooks hooks)
    : m_Host(host)
    , m_Writer(writer)
    , m_History(history)
    , m_Commands(commands)
    , m_Edits(edits)
    , m_Hooks(std::move(hooks))
{
}

double TopologyEdits::Tolerance() const
{
    // Without a tolerance hook, 0.001 is used.
    return m_Hooks.tolerance ? m_Hooks.tolerance() : 0.001;
}

void TopologyEdits::Toast(const std::function<void(const QString&)>& hook, const QString& text) const
{
    if (hook)
        hook(text);
}

void TopologyEdits::OpenGroup()
{
    // A group is begun only when none is open, so a group the caller already opened is reused
    // rather than nested.
    if (!m_History.IsGroupOpen())
        m_History.BeginEditGroup();
}

const LinePolyline* TopologyEdits::Record(const std::string& fileId, int position) const
{
    const VectorFileRef file = m_Host.FindVectorFile(fileId);
    // Null for a missing file or a position outside its polyline list.
    if (!file || position < 0 || static_cast<std::size_t>(position) >= file.geometry->m_Polylines.size())
        return nullptr;
    return &file.geometry->m_Polylines[static_cast<std::size_t>(position)];
}

std::vector<QString> TopologyEdits::EmptyAttributes() const
{
    // With no current layer the list is empty; otherwise it holds one empty string per schema
    // field.
    const std::optional<int> layer = m_Hooks.currentLayer ? m_Hooks.currentLayer() : std::nullopt;
    if (!layer)
        return {};
    return std::vector<QString>(m_Host.AttributeSchema().size());
}

// Queues a new polygon in the shared pending list, where the save picks it up.
void TopologyEdits::AppendPolygon(int layerCode, std::vector<QString> attributes, const XyzList& ring)
{
    PendingPolygon polygon;
    polygon.layerCode = layerCode;
    polygon.attributes = std::move(attributes);
    polygon.coords = ring;
    m_Edits.polygons.push_back(std::move(polygon));
}

void TopologyEdits::AppendPolyline(int layerCode, std::vector<QString> attributes, const XyzList& line)
{
    PendingPolyline polyline;
    polyline.layerCode = layerCode;
    polyline.attributes = std::move(attributes);
    polyline.coords = line;
    m_Edits.polylines.push_back(std::move(polyline));
}

// Rewrites one persisted record's coordinates and pushes an undo entry pairing the copy taken
// before the write with the record as the writer left it. An unpersisted record or a failed write
// shows a warning under the given title and returns false.
bool TopologyEdits::Splice(const std::string& fileId, int position, const QString& title, const XyzList& coords)
{
    VectorFileRef file = m_Host.FindVectorFile(fileId);
    const LinePolyline* record = Record(fileId, position);
    if (!record)
        return false;
    if (record->m_RecordIndex < 0) {
        m_Host.Warn(title, Tr(QT_TRANSLATE_NOOP("korvane::TopologyEdits", "Cannot edit a record that has not been persisted to the shapefile yet "
                              "(m_RecordIndex < 0).")));
        return false;
    }
    // The copy is taken before the write because the stored record is replaced by it.
    const LinePolyline before = *record;
    std::string error;
    if (!m_Writer.WriteCoords(fileId, *file.geometry, file.path, position, coords, error)) {
        // The writer leaves the record as it was on failure.
        m_Host.Warn(title, Tr(QT_TRANSLATE_NOOP("korvane::TopologyEdits", "Failed to rewrite shapefile record:\n%1")).arg(QString::fromStdString(error)));
        return false;
    }
    const LinePolyline& after = file.geometry->m_Polylines[static_cast<std::size_t>(position)];
    m_History.PushRecordEdit(RecordEdit{fileId, file.path, before.m_RecordIndex, before, after});
    return true;
}

bool TopologyEdits::SpliceVerticesIntoRecord(const std::string& fileId, int position, const QString& title,
                                             const CrossingPoint& a, const CrossingPoint& b)
{
    const LinePolyline* record = Record(fileId, position);
    // Inserts both crossing points into the record's current coordinates and writes the result
    // through Splice; false when the record is gone.
    return record && Splice(fileId, position, title, InsertCrossingVertices(record->m_Coords, a, b));
}

bool TopologyEdits::SpliceVertexIntoRecord(const std::string& fileId, int position, const QString& title,
                                           const CrossingPoint& crossing)
{
    const LinePolyline* record = Record(fileId, position);
    return record && Splice(fileId, position, title, InsertCrossingVertex(record->m_Coords, crossing));
}

// Compares in plan only: first against queued polygons, then against every polygon record in every
// file, with closing vertices dropped.
bool TopologyEdits::PolygonOutlineExists(const XyzList& ring)
{
    const double tolerance = Tolerance();
    for (const PendingPolygon& polygon : m_Edits.polygons) {
        if (SameRing2D(ring, polygon.coords, tolerance))
            return true;
    }
    for (const VectorFileRef& file : m_Host.VectorFiles()) {
        if (!file)
            continue;
        for (const LinePolyline& record : file.geometry->m_Polylines) {
            if (IsPolygonRecord(&record) && SameRing2D(ring, PolygonRing(record, tolerance), tolerance))
                return true;
        }
    }
    return false;
}

bool TopologyEdits::AutoComplete(int layerCode, const XyzList& stroke, bool planar, std::optional<double> flatZ)
{
    const double tolerance = Tolerance();
    // Source maps each candidate back to where it came from: either a pending polygon index, or a
    // file id and position.
    struct Source {
        int pending = -1;
        std::string fileId;
        int position = -1;
    };
    std::vector<AutoCompleteCandidate> candidates;
    std::vector<Source> sources;
    // Candidates and sources are filled in step so a crossing's candidateIndex finds its source.
    // Pending polygons come first and always count as closed.
    for (std::size_t i = 0; i < m_Edits.polygons.size(); ++i) {
        candidates.push_back({&m_Edits.polygons[i].coords, true});
        sources.push_back({static_cast<int>(i), {}, -1});
    }
    for (const VectorFileRef& file : m_Host.VectorFiles()) {
        if (!file)
            continue;
        const auto& records = file.geometry->m_Polylines;
        for (std::size_t i = 0; i < records.size(); ++i) {
            // Every record is listed, an empty one as a null coordinate pointer, so the indices
            // stay aligned with sources.
            candidates.push_back({records[i].m_Coords.empty() ? nullptr : &records[i].m_Coords, records[i].m_Closed});
            sources.push_back({-1, file.id, static_cast<int>(i)});
        }
    }
    XyzList polygon;
    AutoCompleteCrossings crossings;
    // On failure, near-miss gaps found with search distance 1.0 are sent to gapPreview, both as
    // markers and as segments built from the same end pairs. Nothing is edited and no group is
    // opened.
    if (!AutoCompletePolygon(stroke, candidates, polygon, planar, &crossings, tolerance)) {
        m_Host.ShowToastError(
            Tr(QT_TRANSLATE_NOOP("korvane::TopologyEdits", "Polygon auto-complete needs to cross an existing polygon or polyline exactly twice.")));
        XyzList markers, segments;
        for (const NearMissGap& gap : FindNearMissGaps(candidates, 1.0, !planar, tolerance)) {
            for (XyzList* list : {&markers, &segments})
                list->insert(list->end(), {gap.ax, gap.ay, gap.az, gap.bx, gap.by, gap.bz});
        }
        if (m_Hooks.gapPreview)
            m_Hooks.gapPreview(markers, segments);
        return false;
    }
    // A success clears any earlier gap preview.
    if (m_Hooks.gapPreview)
        m_Hooks.gapPreview({}, {});
    // flatZ overrides every vertex height of the new polygon; indices 2, 5, 8 and so on are the z
    // values.
    if (flatZ) {
        for (std::size_t i = 2; i < polygon.size(); i += 3)
            polygon[i] = *flatZ;
    }
    const QString title = Tr(QT_TRANSLATE_NOOP("korvane::TopologyEdits", "Polygon auto-complete"));
    const auto crossingOf = [](const AutoCompleteCrossings::Entry& e) {
        return CrossingPoint{e.edgeIndex, e.x, e.y, e.z};
    };
    // Pending polygons are written by the save; only records are spliced in
    // place, and a failed splice stops the command before anything is added.
    const auto splice = [&](const Source& source, const CrossingPoint* a, const CrossingPoint* b) {
        // A null b inserts one crossing vertex, otherwise both. A record splice also tells the
        // host its file's geometry changed.
        if (source.pending >= 0) {
            XyzList& coords = m_Edits.polygons[static_cast<std::size_t>(source.pending)].coords;
            coords = b ? InsertCrossingVertices(coords, *a, *b) : InsertCrossingVertex(coords, *a);
            return true;
        }
        const bool ok = b ? SpliceVerticesIntoRecord(source.fileId, source.position, title, *a, *b)
                          : SpliceVertexIntoRecord(source.fileId, source.position, title, *a);
        if (ok)
            m_Host.GeometryChanged(source.fileId);
        return ok;
    };
    OpenGroup();
    // entries holds the two crossings, bound by reference.
    const auto& [first, second] = crossings.entries;
    bool ok = true;
    // Two crossings on one candidate go in together, so a single rewrite covers both. On different
    // candidates each gets its own one-vertex splice, and an index outside sources is skipped.
    if (first.candidateIndex == second.candidateIndex && first.candidateIndex < sources.size()) {
        const CrossingPoint a = crossingOf(first), b = crossingOf(second);
        ok = splice(sources[first.candidateIndex], &a, &b);
    } else {
        for (const auto& entry : crossings.entries) {
            if (entry.candidateIndex >= sources.size())
                continue;
            const CrossingPoint a = crossingOf(entry);
            if (!(ok = splice(sources[entry.candidateIndex], &a, nullptr)))
                break;
        }
    }
    // Splices that already succeeded stay inside the group, which is closed here.
    if (!ok) {
        m_History.EndEditGroup();
        return false;
    }
    AppendPolygon(layerCode, {}, polygon);
    if (m_Hooks.clearStroke)
        m_Hooks.clearStroke();
    if (m_Hooks.pendingChanged)
        m_Hooks.pendingChanged();
    // commitTail gets 1 after a polygon is added and 0 after polylines, as in Cut and
    // ExplodeRecord.
    if (m_Hooks.commitTail)
        m_Hooks.commitTail(1);
    m_History.EndEditGroup();
    return true;
}

bool TopologyEdits::Cut(const XyzList& stroke)
{
    struct Target {
        std::string fileId;
        int position = -1;
        XyzList a, b;
    };
    std::optional<Target> target;
    std::vector<VectorFileRef> files = m_Host.VectorFiles();
    // Only files that EndsWithShp accepts are cut targets; null references are dropped too.
    std::erase_if(files, [](const VectorFileRef& f) { return !f || !EditedGeometryShapeExporter::EndsWithShp(f.path); });
    // A record whose box misses the stroke's cannot be crossed by it.
    const PlanBox strokeBox = PlanBoxOf(stroke);
    const auto mayCross = [&strokeBox](const LinePolyline& record) {
        const PlanBox box = PlanBoxOf(record.m_Coords);
        return BoxesMeet(box, strokeBox, CrossingSlack(box, strokeBox));
    };
    // Polygons are tried first across all files, then open polylines. The first record the stroke
    // splits becomes the target, so a stroke crossing both a polygon and a polyline cuts the
    // polygon.
    for (const bool polygons : {true, false}) {
        for (const VectorFileRef& file : files) {
            const auto& records = file.geometry->m_Polylines;
            // The !target test stops the inner loop as soon as a split is found.
            for (std::size_t i = 0; i < records.size() && !target; ++i) {
                const LinePolyline& record = records[i];
                if (!mayCross(record))
                    continue;
                Target found{file.id, static_cast<int>(i), {}, {}};
                std::int32_t status = 0;
                // Polygons need a closed record of three or more vertices; polylines need an open
                // one of two or more.
                const bool split = polygons
                    ? IsPolygonRecord(&record) && CutPolygonByStroke(record.m_Coords, stroke, found.a, found.b, status)
                    : !record.m_Closed && record.VertexCount() >= 2
                          && CutPolylineByStroke(record.m_Coords, stroke, found.a, found.b, status);
                if (split)
                    target = std::move(found);
            }
            if (target)
                break;
        }
        if (target)
            break;
    }
    if (!target) {
        m_Host.ShowToastError(Tr(QT_TRANSLATE_NOOP("korvane::TopologyEdits", "Cut needs a stroke that crosses one polygon's boundary exactly twice, or one "
                                 "polyline exactly once.")));
        return false;
    }
    // The record is copied because DeleteRecord below changes the store, and its layer code,
    // attributes and closed flag are read after that.
    const LinePolyline record = *Record(target->fileId, target->position);
    if (record.m_RecordIndex < 0) {
        m_Host.ShowToastError(
            Tr(QT_TRANSLATE_NOOP("korvane::TopologyEdits", "Cut: the target has no on-disk record yet \u2014 save the project once and try again.")));
        return false;
    }
    OpenGroup();
    // If the delete fails, the group is closed and nothing is queued.
    if (!m_Commands.DeleteRecord(target->fileId, target->position, Tr(QT_TRANSLATE_NOOP("korvane::TopologyEdits", "Cut")))) {
        m_History.EndEditGroup();
        return false;
    }
    const bool polygon = record.m_Closed;
    // Both pieces keep the original's layer code and attributes. The closed flag decides whether
    // they are queued as polygons or polylines.
    for (const XyzList* piece : {&target->a, &target->b}) {
        if (polygon)
            AppendPolygon(record.m_LayerCode, record.m_Attributes, *piece);
        else
            AppendPolyline(record.m_LayerCode, record.m_Attributes, *piece);
    }
    if (m_Hooks.clearStroke)
        m_Hooks.clearStroke();
    if (m_Hooks.pendingChanged)
        m_Hooks.pendingChanged();
    m_Host.GeometryChanged(target->fileId);
    if (m_Hooks.commitTail)
        m_Hooks.commitTail(polygon ? 1 : 0);
    m_History.EndEditGroup();
    return true;
}

void TopologyEdits::InsertConformingVertex(const std::string& fileId, int position, int segment, double t)
{
    // t must lie strictly inside the segment: 0.00005 or 0.99995 do nothing, so no vertex lands on
    // top of an existing one.
    if (t <= 1e-4 || t >= 0.9999 || position < 0 || segment < 0)
        return;
    VectorFileRef file = m_Host.FindVectorFile(fileId);
    const LinePolyline* record = Record(fileId, position);
    const std::size_t n = record ? record->VertexCount() : 0;
    if (!record || static_cast<std::size_t>(segment) >= n || record->m_RecordIndex < 0)
        return;
    const LinePolyline before = *record;
    const std::size_t i = static_cast<std::size_t>(segment);
    const double* a = before.m_Coords.data() + i * 3;
    // The modulo lets the last segment run back to vertex 0 on a ring.
    const double* b = before.m_Coords.data() + ((i + 1) % n) * 3;
    // The new vertex interpolates all three axes: t = 0.25 between z 100 and z 104 gives z 101.
    const double point[3] = {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2])};
    // The log numbers the vertex segment + 2, that is its new index segment + 1 counted from one.
    logging::LogInfoText(QStringLiteral("Snap: conforming vertex %1 inserted into %2 #%3 at %4")
                             .arg(segment + 2)
                             .arg(m_Host.FileName(fileId))
                             .arg(before.m_ObjectId > 0 ? before.m_ObjectId : position)
                             .arg(logging::FormatXyz(point[0], point[1], point[2])));
    XyzList coords = before.m_Coords;
    // Inserting at (i + 1) * 3 places the new vertex just after vertex i; on the closing segment
    // that is the end of the list.
    coords.insert(coords.begin() + static_cast<std::ptrdiff_t>((i + 1) * 3), point, point + 3);
    std::string error;
    // On failure the host is told of a change before the error toast, and no undo entry is made.
    if (!m_Writer.WriteCoords(fileId, *file.geometry, file.path, position, coords, error)) {
        m_Host.GeometryChanged(fileId);
        m_Host.ShowToastError(
            Tr(QT_TRANSLATE_NOOP("korvane::TopologyEdits", "Conforming snap failed to rewrite record: %1")).arg(QString::fromStdString(error)));
        return;
    }
    const LinePolyline& after = file.geometry->m_Polylines[static_cast<std::size_t>(position)];
    m_History.PushRecordEdit(RecordEdit{fileId, file.path, before.m_RecordIndex, before, after});
    m_Host.GeometryChanged(fileId);
}

bool TopologyEdits::ExplodeRecord(const std::string& fileId, int position, std::uint64_t segment, double t)
{
    const LinePolyline* found = Record(fileId, position);
    if (!IsPolygonRecord(found)) {
        m_Host.ShowToastError(Tr(QT_TRANSLATE_NOOP("korvane::TopologyEdits", "Explode Polygon: click a polygon's boundary.")));
        return false;
    }
    const LinePolyline record = *found;
    if (record.m_RecordIndex < 0) {
        m_Host.ShowToastError(Tr(QT_TRANSLATE_NOOP("korvane::TopologyEdits", "Explode Polygon: the target has no on-disk record yet \u2014 save the project "
                                 "once and try again.")));
        return false;
    }
    XyzList polyline;
    std::int32_t status = 0;
    // The ring loses its closing vertex before ExplodePolygonAt receives it with the clicked
    // segment and t.
    if (!ExplodePolygonAt(PolygonRing(record, Tolerance()), segment, t, polyline, status)) {
        m_Host.ShowToastError(Tr(QT_TRANSLATE_NOOP("korvane::TopologyEdits", "Explode Polygon: could not explode this polygon.")));
        return false;
    }
    OpenGroup();
    // The polyline is queued only when the delete succeeds. The group is closed either way, and
    // the delete's result is returned.
    const bool deleted = m_Commands.DeleteRecord(fileId, position, Tr(QT_TRANSLATE_NOOP("korvane::TopologyEdits", "Explode Polygon")));
    if (deleted) {
        AppendPolyline(record.m_LayerCode, record.m_Attributes, polyline);
        if (m_Hooks.pendingChanged)
            m_Hooks.pendingChanged();
        m_Host.GeometryChanged(fileId);
        if (m_Hooks.commitTail)
            m_Hooks.commitTail(0);
    }
    m_History.EndEditGroup();
    return deleted;
}

// A two-click sequence: firstId and firstPosition, owned by the caller, hold the first polygon
// between clicks. A null hit does nothing.
void TopologyEdits::JoinClick(const std::pair<std::string, int>* hit, std::string& firstId, int& firstPosition)
{
    if (!hit)
        return;
    const auto select = [this](const std::string& id, int position) {
        if (m_Hooks.select)
            m_Hooks.select(id, position);
    };
    // If the first pick was never set, was deleted, or is no longer a polygon, this click starts
    // the sequence again.
    const LinePolyline* first = firstId.empty() ? nullptr : Record(firstId, firstPosition);
    if (!IsPolygonRecord(first)) {
        // A first click (or the first polygon is gone).
        if (IsPolygonRecord(Record(hit->first, hit->second))) {
            firstId = hit->first;
            firstPosition = hit->second;
            select(firstId, firstPosition);
            m_Host.ShowToastError(Tr(QT_TRANSLATE_NOOP("korvane::TopologyEdits", "Join Polygons: now select the second polygon.")));
        } else {
            firstId.clear();
            firstPosition = -1;
            select({}, -1);
            m_Host.ShowToastError(Tr(QT_TRANSLATE_NOOP("korvane::TopologyEdits", "Join Polygons: click a polygon.")));
        }
        return;
    }
    // Clicking the first polygon again keeps it chosen and does nothing else.
    if (hit->first == firstId && hit->second == firstPosition)
        return;
    if (hit->first != firstId) {
        m_Host.ShowToastError(Tr(QT_TRANSLATE_NOOP("korvane::TopologyEdits", "Join Polygons: both polygons must be in the same shapefile.")));
        return;
    }
    const LinePolyline* second = Record(hit->first, hit->second);
    if (!IsPolygonRecord(second)) {
        m_Host.ShowToastError(Tr(QT_TRANSLATE_NOOP("korvane::TopologyEdits", "Join Polygons: click a polygon.")));
        return;
    }
    // Both must be persisted, since each is deleted as an on-disk record.
    if (first->m_RecordIndex < 0 || second->m_RecordIndex < 0) {
        m_Host.ShowToastError(Tr(QT_TRANSLATE_NOOP("korvane::TopologyEdits", "Join Polygons: a target has no on-disk record yet \u2014 save the project once "
                                 "and try again.")));
        return;
    }
    if (first->m_LayerCode != second->m_LayerCode) {
        m_Host.ShowToastError(Tr(QT_TRANSLATE_NOOP("korvane::TopologyEdits", "Join Polygons: both polygons must be on the same layer.")));
        return;
    }
    const double tolerance = Tolerance();
    XyzList joined;
    std::int32_t status = 0;
    // Both rings drop their closing vertices first. The status picks the toast: no common edge,
    // not one continuous chain, or invalid geometry.
    if (!JoinPolygons(PolygonRing(*first, tolerance), PolygonRing(*second, tolerance), joined, status, tolerance)) {
        m_Host.ShowToastError(
            status == PolygonEditNoCommonEdge
                ? Tr(QT_TRANSLATE_NOOP("korvane::TopologyEdits", "Join Polygons: the two polygons have no common edge."))
                : status == PolygonEditNotOneChain
                      ? Tr(QT_TRANSLATE_NOOP("korvane::TopologyEdits", "Join Polygons: these polygons don't share a single continuous edge, so they can't be "
                           "joined."))
                      : Tr(QT_TRANSLATE_NOOP("korvane::TopologyEdits", "Join Polygons: invalid polygon geometry.")));
        return;
    }
    // The id, positions, layer and attributes are copied before the selection is cleared and the
    // deletes change the store that first points into.
    const std::string fileId = firstId;
    const int a = firstPosition, b = hit->second;
    const int layerCode = first->m_LayerCode;
    std::vector<QString> attributes = first->m_Attributes;
    firstId.clear();
    firstPosition = -1;
    select({}, -1);
    OpenGroup();
    const QString title = Tr(QT_TRANSLATE_NOOP("korvane::TopologyEdits", "Join Polygons"));
    // A failed second deletion leaves the first one deleted inside the
    // group, one Undo away.
    if (m_Commands.DeleteRecord(fileId, a, title) && m_Commands.DeleteRecord(fileId, b, title)) {
        // The joined polygon keeps the first polygon's layer code and attributes.
        AppendPolygon(layerCode, std::move(attributes), joined);
        if (m_Hooks.pendingChanged)
            m_Hooks.pendingChanged();
        m_Host.GeometryChanged(fileId);
        if (m_Hooks.commitTail)
            m_Hooks.commitTail(1);
    }
    m_History.EndEditGroup();
}

} // namespace korvane
