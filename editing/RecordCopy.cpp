/*
 * Appends moved copies of records already in a shapefile, and brings records that a write appended
 * into the loaded stores as added records that can be undone. CommitCopy reads the file's shape
 * type and builds a one-record PendingEdits of the matching kind. It appends that record through
 * the shape exporter and then provisions it into the file's store. After a save, PrepareAfterSave
 * takes a ProvisionBatch for each slot path that matches a loaded shapefile, BuildAfterSave fills
 * the batches and one shared undo entry, and AdoptAfterSave moves them into the stores, rebuilding
 * any slot whose batch no longer fits. ProvisionAfterSave runs these three in that order.
 */
#include "editing/RecordCopy.h"

#include "core/logging/LogFormat.h"
#include "core/logging/LogStream.h"
#include "editing/EditingHost.h"
#include "editing/ProvisionBatch.h"
#include "editing/UndoHistory.h"
#include "project/LayerTable.h"
#include "vectorstore/BundleSlots.h"
#include "vectorstore/PendingAppend.h"
#include "vectorstore/ShapelibSupport.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <array>

namespace korvane {

namespace {

// Resolves links and relative parts; a path to a file that does not exist gives an empty string,
// which LoadedFileAt treats as no match.
QString CanonicalPath(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).canonicalFilePath();
}

// Each slot path of a save's target with the kinds it receives, in the order
// they are provisioned.
std::array<std::pair<const std::string*, int>, 3> SlotKinds(const GeometryBundlePaths& target)
{
    // The polygon slot also receives rectangles, so each slot has its own kind mask;
    // AdoptAfterSave finds a slot's batch by that mask.
    return {{{&target.lines, kProvisionPolylines},
             {&target.polygons, kProvisionPolygons | kProvisionRectangles},
             {&target.points, kProvisionPoints}}};
}

} // namespace

// Steps through whole (x, y, z) triples and leaves a trailing partial triple alone, e.g. with 7
// values vertices 0 and 1 move and value 6 stays.
void TranslateVertices(std::vector<double>& coords, double dx, double dy, double dz)
{
    for (std::size_t i = 0; i + 2 < coords.size(); i += 3) {
        coords[i] += dx;
        coords[i + 1] += dy;
        coords[i + 2] += dz;
    }
}

RecordCopy::RecordCopy(EditingHost& host, UndoHistory& history) : m_Host(host), m_History(history) {}

void RecordCopy::CommitCopy(const PendingTransform& transform)
{
    // Only a Copy transform with a layer catalogue is committed; anything else returns without a
    // message.
    const LayerTable* catalog = m_Host.LayerCatalog();
    if (transform.kind != TransformKind::Copy || !catalog)
        return;
    VectorFileRef file = m_Host.FindVectorFile(transform.fileId);
    if (!file)
        return;
    // Works on a copy of the coordinates so the transform's saved record stays as it was taken.
    std::vector<double> coords = transform.saved.m_Coords;
    TranslateVertices(coords, transform.offset[0], transform.offset[1], transform.offset[2]);
    // The log names the record by its object id when it has one (1 or more), else by its position
    // in the store.
    const int number = transform.saved.m_ObjectId >= 1 ? transform.saved.m_ObjectId : transform.polylineIndex;
    logging::LogInfoText(
        QStringLiteral("Copy: %1 by %2")
            .arg(logging::FileRecordLabel(QString::fromStdString(transform.shpPath), number),
                 logging::FormatXyz(transform.offset[0], transform.offset[1], transform.offset[2])));

    // The writer recreates a slot it cannot open; a copy must never do that
    // to a file that vanished or broke, so the file is read first.
    std::string error;
    const int shapeType = EditedGeometryShapeExporter::ReadShapeType(transform.shpPath, &error);
    // A negative shape type means the read failed; the reader's message is shown when it gave one,
    // else a generic one naming the path.
    if (shapeType < 0) {
        if (error.empty())
            error = "Could not read the shape type of " + transform.shpPath;
        m_Host.ShowToastError(
            QCoreApplication::translate("korvane::RecordCopy", "Copy failed: %1").arg(QString::fromStdString(error)));
        return;
    }
    // A record without vertices is refused before anything is written; the point case below reads
    // the first vertex.
    if (coords.empty()) {
        m_Host.ShowToastError(
            QCoreApplication::translate("korvane::RecordCopy", "Copy failed: %1")
                .arg(QCoreApplication::translate("korvane::RecordCopy", "the record has no vertices")));
        return;
    }
    // Only the slot of the file's own kind gets a path, so the append writes to that one
    // shapefile; kindBit tells the provisioning which kind to take.
    PendingEdits edits;
    GeometryBundlePaths paths;
    int kindBit = kProvisionPolylines;
    // A PointZ file takes the first vertex as its point and a PolygonZ file takes the coordinates
    // as a polygon; any other shape type is appended as a polyline that keeps the closed flag.
    if (shapeType == SHPT_POINTZ) {
        edits.points.push_back(PendingPoint{transform.saved.m_LayerCode, transform.saved.m_Attributes, 0, -1,
                                            coords[0], coords[1], coords[2]});
        paths.points = transform.shpPath;
        kindBit = kProvisionPoints;
    } else if (shapeType == SHPT_POLYGONZ) {
        edits.polygons.push_back(
            PendingPolygon{transform.saved.m_LayerCode, transform.saved.m_Attributes, 0, -1, coords});
        paths.polygons = transform.shpPath;
        kindBit = kProvisionPolygons;
    } else {
        edits.polylines.push_back(PendingPolyline{transform.saved.m_LayerCode, transform.saved.m_Attributes, 0, -1,
                                                  coords, transform.saved.m_Closed});
        paths.lines = transform.shpPath;
    }
    // Gives the append each catalogue layer's name, type mask and colour, keyed by layer code.
    LayerDbfInfoMap layers;
    for (const LayerDefinition& layer : catalog->Layers())
        layers[layer.code] = LayerDbfInfo{layer.name.toUtf8().toStdString(), layer.typeMask, layer.color.rgba()};
    const ShapeWriteResult result =
        EditedGeometryShapeExporter::AppendPendingEdits(paths, edits, layers, m_Host.AttributeSchema());
    if (!result.ok) {
        m_Host.ShowToastError(QCoreApplication::translate("korvane::RecordCopy", "Copy failed: %1")
                                  .arg(QString::fromStdString(result.error)));
        return;
    }
    // When the exporter counted duplicates and wrote nothing, there is no new record to provision,
    // so the copy stops with a notice.
    if (result.duplicateCount > 0 && result.pointCount + result.polylineCount + result.polygonCount == 0) {
        m_Host.ShowToastError(
            QCoreApplication::translate("korvane::RecordCopy", "Copy skipped: identical to an existing record."));
        return;
    }
    // Provisioning runs only after a successful write, so the store never shows a copy that the
    // file does not hold.
    ProvisionCopiedRecords(file, edits, kindBit);
    m_Host.GeometryChanged(file.id);
    m_Host.RefreshShapeDataDialog();
}

void RecordCopy::ProvisionCopiedRecords(const VectorFileRef& file, const PendingEdits& edits, int kindMask)
{
    if (!file)
        return;
    // The undo entry is planned before the build and pushed only when the batch is adopted; a
    // failed adoption leaves the history unchanged.
    ProvisionBatch batch = TakeProvisionBatch(file, kindMask, m_Host.LayerCatalog(), true);
    PreparedEdits undo = m_History.PlanRecordEdits();
    BuildProvisionBatch(batch, edits, undo);
    if (AdoptProvisionBatch(batch, file))
        m_History.PushRecordEdits(std::move(undo));
}

VectorFileRef RecordCopy::LoadedFileAt(const std::string& path)
{
    // Empty paths and paths that do not resolve match nothing; only files that EndsWithShp accepts
    // are compared.
    if (path.empty())
        return {};
    const QString canonical = CanonicalPath(path);
    if (canonical.isEmpty())
        return {};
    for (const VectorFileRef& file : m_Host.VectorFiles()) {
        if (file && EditedGeometryShapeExporter::EndsWithShp(file.path) && CanonicalPath(file.path) == canonical)
            return file;
    }
    return {};
}

SaveProvision RecordCopy::PrepareAfterSave(const GeometryBundlePaths& target)
{
    SaveProvision provision;
    provision.target = target;
    // A slot whose path matches no loaded shapefile gets no batch; the undo entry is planned after
    // all batches are taken.
    for (const auto& [path, mask] : SlotKinds(target)) {
        if (const VectorFileRef file = LoadedFileAt(*path))
            provision.batches.push_back(TakeProvisionBatch(file, mask, m_Host.LayerCatalog(), false));
    }
    provision.undo = m_History.PlanRecordEdits();
    return provision;
}

void RecordCopy::BuildAfterSave(SaveProvision& provision, const PendingEdits& edits)
{
    // All batches build into the one shared undo entry; each batch's undoFrom and undoTo range is
    // what AdoptAfterSave drops when the batch does not fit.
    for (ProvisionBatch& batch : provision.batches)
        BuildProvisionBatch(batch, edits, provision.undo);
    provision.undo.LeaveRoomForStack();
}

void RecordCopy::AdoptAfterSave(SaveProvision& provision, const PendingEdits& edits)
{
    // An empty save provisions nothing and pushes no history entry.
    if (edits.IsEmpty())
        return;
    // The files are matched again as they are after the write; a batch that
    // does not fit its store any more is provisioned here after all, its
    // entries taken out of the prepared ones (the rest keep their order).
    std::vector<std::pair<VectorFileRef, int>> rebuilt;
    std::vector<std::pair<std::size_t, std::size_t>> dropped;
    std::vector<std::string> changed;
    for (const auto& [path, mask] : SlotKinds(provision.target)) {
        const VectorFileRef file = LoadedFileAt(*path);
        if (file)
            changed.push_back(file.id);
        const auto batch = std::find_if(provision.batches.begin(), provision.batches.end(),
                                        [mask = mask](const ProvisionBatch& b) { return b.kindMask == mask; });
        // A batch fits only if it exists, was taken for the file id now loaded at that path, and
        // is adopted; the && chain stops at the first failure, so a mismatched batch is never
        // adopted.
        const bool fits = file && batch != provision.batches.end() && batch->fileId == file.id
                          && AdoptProvisionBatch(*batch, file);
        // A batch that did not fit gives up its undo range, and a loaded file without a fitting
        // batch is provisioned again from the edits below.
        if (!fits && batch != provision.batches.end())
            dropped.emplace_back(batch->undoFrom, batch->undoTo);
        if (file && !fits)
            rebuilt.emplace_back(file, mask);
    }
    // Ranges are dropped last first so that removing one does not shift the bounds of those still
    // to go, e.g. with [0,2) and [2,5), dropping [2,5) first leaves [0,2) valid.
    for (auto range = dropped.rbegin(); range != dropped.rend(); ++range)
        provision.undo.Drop(range->first, range->second);
    // The shared entry is pushed before the rebuilt slots, whose ProvisionCopiedRecords calls push
    // their own entries after it.
    m_History.PushRecordEdits(std::move(provision.undo));
    for (const auto& [file, mask] : rebuilt)
        ProvisionCopiedRecords(file, edits, mask);
    // Every loaded target file is reported as changed, whether its batch fitted or was rebuilt.
    for (const std::string& id : changed)
        m_Host.GeometryChanged(id);
}

void RecordCopy::ProvisionAfterSave(const GeometryBundlePaths& target, const PendingEdits& edits)
{
    SaveProvision provision = PrepareAfterSave(target);
    BuildAfterSave(provision, edits);
    AdoptAfterSave(provision, edits);
}

} // namespace korvane
