#pragma once

#include "core/GeometryBundlePaths.h"
#include "core/PendingEdits.h"
#include "editing/EditTypes.h"

#include <vector>

namespace korvane {

class EditingHost;
class UndoHistory;
struct VectorFileRef;

// Kinds of pending records to provision.
enum ProvisionKind : int {
    kProvisionPoints = 1,
    kProvisionPolylines = 2,
    kProvisionPolygons = 4,
    kProvisionRectangles = 8,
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

private:
    EditingHost& m_Host;
    UndoHistory& m_History;
};

} // namespace korvane
