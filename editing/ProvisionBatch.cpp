/*
 * Turns pending edits into store records in three steps that share one ProvisionBatch.
 * TakeProvisionBatch snapshots the store's counts, bounds, identifiers and style slots.
 * BuildProvisionBatch makes the records, new styles, grown bounds and undo entries from that
 * snapshot alone. AdoptProvisionBatch appends them only if the store still matches the snapshot. A
 * batch left unsure, or a store that changed in between, is refused so the caller can build again.
 */
#include "editing/ProvisionBatch.h"

#include "editing/EditingHost.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace korvane {

namespace {

bool Differs(double a, double b)
{
    // Written as !(a == b) so any unequal value, NaN included, counts as different.
    return !(a == b);
}

// A closed line or ring repeats its first vertex at the end, once.
std::vector<double> ClosedIfNeeded(std::vector<double> coords, bool closed)
{
    // For example, three vertices (0,0,0), (1,0,0), (1,1,0) with closed set gain a fourth vertex
    // (0,0,0). A ring already ending on its first vertex is returned unchanged, as is anything
    // under two vertices.
    const std::size_t n = coords.size() / 3;
    if (closed && n >= 2) {
        const std::size_t last = (n - 1) * 3;
        if (Differs(coords[last], coords[0]) || Differs(coords[last + 1], coords[1])
            || Differs(coords[last + 2], coords[2]))
            coords.insert(coords.end(), {coords[0], coords[1], coords[2]});
    }
    return coords;
}

// Calls `visit(record, vertices, closed)` for the records of the kinds in
// `kindMask`, in the order they are provisioned.
template <typename Visit>
void ForEachRecord(const PendingEdits& edits, int kindMask, Visit&& visit)
{
    // Vertices are passed as a callable so they are only built for records that pass the
    // identifier check. A point becomes two equal vertices, and a rectangle becomes five with its
    // first corner repeated.
    if (kindMask & kProvisionPolylines)
        for (const PendingPolyline& r : edits.polylines)
            visit(r, [&r] { return ClosedIfNeeded(r.coords, r.closed); }, r.closed);
    if (kindMask & kProvisionPolygons)
        for (const PendingPolygon& r : edits.polygons)
            visit(r, [&r] { return ClosedIfNeeded(r.coords, true); }, true);
    if (kindMask & kProvisionPoints)
        for (const PendingPoint& r : edits.points)
            visit(r, [&r] { return std::vector<double>{r.x, r.y, r.z, r.x, r.y, r.z}; }, true);
    if (kindMask & kProvisionRectangles)
        for (const PendingRectangle& r : edits.rectangles)
            visit(r,
                  [&r] {
                      return std::vector<double>{r.x0, r.y0, r.z, r.x1, r.y0, r.z, r.x1, r.y1, r.z,
                                                 r.x0, r.y1, r.z, r.x0, r.y0, r.z};
                  },
                  true);
}

LineStyle StyleRow(const std::optional<LayerTable>& catalog, int layerCode)
{
    const LayerDefinition* layer = catalog ? catalog->FindByCode(layerCode) : nullptr;
    // A code missing from the catalog, or no catalog at all, still gets a style named "Layer
    // <code>" with a fixed colour and type mask 0.
    return layer ? LineStyle{layer->name.toUtf8().toStdString(), layer->color.rgba(),
                             static_cast<std::uint8_t>(layer->typeMask & 0xFF)}
                 : LineStyle{"Layer " + std::to_string(layerCode), 0xFFCCCCCCu, 0};
}

void GrowBounds(ProvisionBatch& batch, const std::vector<double>& coords)
{
    // While setBounds is set, the first vertex sets min and max on every axis and clears the flag.
    // Later vertices only widen the bounds.
    for (std::size_t i = 0; i + 2 < coords.size(); i += 3) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            const double value = coords[i + axis];
            if (batch.setBounds) {
                batch.boundsMin[axis] = batch.boundsMax[axis] = value;
            } else {
                batch.boundsMin[axis] = std::min(batch.boundsMin[axis], value);
                batch.boundsMax[axis] = std::max(batch.boundsMax[axis], value);
            }
        }
        batch.setBounds = false;
    }
}

bool SameBounds(const double (&a)[3], const double (&b)[3])
{
    // The bounds are compared byte for byte, so the snapshot must hold exactly the store's values.
    return std::memcmp(a, b, sizeof a) == 0;
}

} // namespace

ProvisionBatch TakeProvisionBatch(const VectorFileRef& file, int kindMask, const LayerTable* catalog, bool exactIds)
{
    ProvisionBatch batch;
    batch.fileId = file.id;
    batch.path = file.path;
    batch.kindMask = kindMask;
    if (catalog)
        batch.catalog = *catalog;
    batch.exactIds = exactIds;
    if (!file)
        return batch;
    const LineGeometry& store = *file.geometry;
    batch.store = &store;
    batch.records = store.m_Polylines.size();
    batch.styles = store.m_Styles.size();
    std::copy(std::begin(store.m_BoundsMin), std::end(store.m_BoundsMin), batch.takenMin);
    std::copy(std::begin(store.m_BoundsMax), std::end(store.m_BoundsMax), batch.takenMax);
    for (const LinePolyline& record : store.m_Polylines) {
        batch.coords += record.m_Coords.size();
        if (record.m_ObjectId > 0) {
            batch.highestId = std::max(batch.highestId, record.m_ObjectId);
            if (exactIds)
                batch.ids.insert(record.m_ObjectId);
        }
        // The unsigned cast also rejects negative style indexes, and emplace keeps the first slot
        // met for each layer code.
        if (static_cast<std::uint32_t>(record.m_StyleIndex) < store.m_Styles.size())
            batch.slotByCode.emplace(record.m_LayerCode, record.m_StyleIndex);
    }
    return batch;
}

void BuildProvisionBatch(ProvisionBatch& batch, const PendingEdits& edits, PreparedEdits& undo)
{
    batch.undoFrom = batch.undoTo = undo.Count();
    if (!batch.store)
        return;
    std::copy(std::begin(batch.takenMin), std::end(batch.takenMin), batch.boundsMin);
    std::copy(std::begin(batch.takenMax), std::end(batch.takenMax), batch.boundsMax);
    // Bounds start from the snapshot, or from the first added vertex when the store was empty.
    batch.setBounds = batch.records == 0;
    if (!batch.exactIds) {
        // Decided before anything is logged: an unsure batch is built again
        // on the GUI thread against the store's identifiers.
        ForEachRecord(edits, batch.kindMask, [&batch](const auto& record, auto&&, bool) {
            if (record.objectId >= 1 && record.objectId <= batch.highestId)
                batch.unsure = true;
        });
        if (batch.unsure)
            return;
    }
    ForEachRecord(edits, batch.kindMask, [&batch, &undo](const auto& pending, auto&& vertices, bool closed) {
        // Identifiers below 1 are skipped, and so are duplicates. With exactIds, ids already holds
        // the store's identifiers, so a clash with them is dropped too.
        if (pending.objectId < 1 || !batch.ids.insert(pending.objectId).second)
            return;
        std::vector<double> coords = vertices();
        if (coords.size() < 3)
            return;
        auto slot = batch.slotByCode.find(pending.layerCode);
        if (slot == batch.slotByCode.end()) {
            batch.newStyles.push_back(StyleRow(batch.catalog, pending.layerCode));
            // A new style goes after the store's styles and any earlier new ones. With 5 existing
            // styles, the first new one gets slot 5 and the second slot 6.
            const int index = static_cast<int>(batch.styles + batch.newStyles.size()) - 1;
            slot = batch.slotByCode.emplace(pending.layerCode, index).first;
        }
        LinePolyline record;
        record.m_StyleIndex = slot->second;
        record.m_Closed = closed;
        record.m_Coords = std::move(coords);
        record.m_LayerCode = pending.layerCode;
        record.m_Attributes = pending.attributes;
        record.m_ObjectId = pending.objectId;
        record.m_RecordIndex = pending.recordIndex;
        GrowBounds(batch, record.m_Coords);
        // Only records with a file record index get an undo entry, from an empty record to the new
        // one. The entries land between undoFrom and undoTo.
        if (record.m_RecordIndex >= 0)
            UndoHistory::PrepareRecordEdit(
                undo, RecordEdit{batch.fileId, batch.path, record.m_RecordIndex, LinePolyline{}, record});
        batch.added.push_back(std::move(record));
    });
    batch.undoTo = undo.Count();
    // Only the build needs the identifiers; a million of them, buckets
    // included, are freed where the build ran.
    std::unordered_set<int>().swap(batch.ids);
}

bool AdoptProvisionBatch(ProvisionBatch& batch, const VectorFileRef& file)
{
    if (batch.unsure || !file || file.geometry != batch.store)
        return false;
    LineGeometry& store = *file.geometry;
    // Record and style counts must match the snapshot, because style slots and undo entries were
    // numbered against them.
    if (store.m_Polylines.size() != batch.records || store.m_Styles.size() != batch.styles)
        return false;
    // Bounds grown from other bounds than the store's: only a rebuild fits.
    if (!SameBounds(store.m_BoundsMin, batch.takenMin) || !SameBounds(store.m_BoundsMax, batch.takenMax))
        return false;
    store.m_Styles.insert(store.m_Styles.end(), std::make_move_iterator(batch.newStyles.begin()),
                          std::make_move_iterator(batch.newStyles.end()));
    // An empty store takes the whole vector; otherwise the records are moved onto its end.
    if (store.m_Polylines.empty())
        store.m_Polylines = std::move(batch.added);
    else
        store.m_Polylines.insert(store.m_Polylines.end(), std::make_move_iterator(batch.added.begin()),
                                 std::make_move_iterator(batch.added.end()));
    std::copy(std::begin(batch.boundsMin), std::end(batch.boundsMin), store.m_BoundsMin);
    std::copy(std::begin(batch.boundsMax), std::end(batch.boundsMax), store.m_BoundsMax);
    // When present, file.bounds holds the three minima followed by the three maxima.
    if (file.bounds) {
        for (int axis = 0; axis < 3; ++axis) {
            file.bounds[axis] = store.m_BoundsMin[axis];
            file.bounds[axis + 3] = store.m_BoundsMax[axis];
        }
    }
    return true;
}

} // namespace korvane
