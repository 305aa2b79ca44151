#pragma once

#include "core/GeometryBundlePaths.h"
#include "core/PendingEdits.h"
#include "editing/EditTypes.h"
#include "editing/ProvisionBatch.h"

#include <vector>

namespace korvane {

class EditingHost;
class UndoHistory;
struct VectorFileRef;

// What a save provisions, in three moves: the loaded files of its target are
// taken before the write (GUI thread), the records and undo entries built
// after the write beside it (the save's worker), and moved into the stores
// at the end (GUI thread).
struct SaveProvision {
    GeometryBundlePaths target;
    std::vector<ProvisionBatch> batches;
    PreparedEdits undo; // planned before the write, filled by the build
};

// Adds every vertex's offset in place.
void TranslateVertices(std::vector<double>& coords, double dx, double dy, double dz);

// Copies of persisted records appended to their shapefile, and the records a
// save appended, brought into the loaded stores as added records (so they can
// be seen, edited and undone at once).
class RecordCopy
{
public:
    RecordCopy(EditingHost& host, UndoHistory& history);

    // Places one copy of the transform's saved record at its current offset.
    void CommitCopy(const PendingTransform& transform);

    // Adds the container's records of the kinds in `kindMask` to the file's
    // store and records each written one as an added record.
    void ProvisionCopiedRecords(const VectorFileRef& file, const PendingEdits& edits, int kindMask);

    // After a save appended `edits` to `target`: provisions the polylines,
    // the polygons and rectangles, and the points into the loaded file of
    // each slot path. The caller empties the container afterwards.
    void ProvisionAfterSave(const GeometryBundlePaths& target, const PendingEdits& edits);
    // The same in three moves, see SaveProvision; the build runs on any
    // thread while the stores and the history stay as they were taken.
    SaveProvision PrepareAfterSave(const GeometryBundlePaths& target);
    static void BuildAfterSave(SaveProvision& provision, const PendingEdits& edits);
    void AdoptAfterSave(SaveProvision& provision, const PendingEdits& edits);

private:
    // The first loaded shapefile whose canonical path is `path`'s.
    VectorFileRef LoadedFileAt(const std::string& path);

    EditingHost& m_Host;
    UndoHistory& m_History;
};

} // namespace korvane
