/*
 * Carries committed edits of single records of a loaded shapefile store to disk and into the undo
 * history. The edits are delete, layer change, vertex move, move/scale/rotate and the Coordinates
 * window's finish. Each command finds the file through EditingHost and refuses positions outside
 * the store and records not yet written to the file. It writes through RecordWriter or the DBF
 * rewrite first, then refreshes the host's views and pushes a RecordEdit with the before and after
 * states. When a coordinate write fails, the in-memory record is put back to its saved state and
 * the user is warned.
 */
#include "editing/RecordCommands.h"

#include "core/LayerDefinition.h"
#include "core/logging/LogFormat.h"
#include "core/logging/LogStream.h"
#include "editing/EditingHost.h"
#include "editing/RecordWriter.h"
#include "editing/UndoHistory.h"
#include "project/LayerTable.h"
#include "vectorstore/AttributeRewrite.h"
#include "vectorstore/ShapelibSupport.h"

#include <QCoreApplication>

namespace korvane {

namespace {

QString NotPersisted()
{
    return QCoreApplication::translate(
        "korvane::RecordCommands",
        "Cannot edit a record that has not been persisted to the shapefile yet (m_RecordIndex < 0).");
}

bool HoldsPosition(const VectorFileRef& file, int position)
{
    // A file that fails its bool test is refused, as is a negative position or one past the end.
    return file && position >= 0 && static_cast<std::size_t>(position) < file.geometry->m_Polylines.size();
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

Vec3d VertexAt(const std::vector<double>& coords, int vertex)
{
    // There is no bounds check here; the caller confirms the vertex exists in both records first.
    const std::size_t i = static_cast<std::size_t>(vertex) * 3;
    return {coords[i], coords[i + 1], coords[i + 2]};
}

} // namespace

bool SameCoordinates(const std::vector<double>& a, const std::vector<double>& b)
{
    // Comparison is exact and element by element, so any NaN makes the lists differ.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!(a[i] == b[i]))
            return false;
    }
    return true;
}

RecordCommands::RecordCommands(EditingHost& host, RecordWriter& writer, UndoHistory& history)
    : m_Host(host), m_Writer(writer), m_History(history)
{
}

QString RecordCommands::RecordLabel(const std::string& path, const LinePolyline& record, int position) const
{
    // Labels the record by object id when that is at least 1, otherwise by its position in the
    // store.
    return logging::FileRecordLabel(Q(path), record.m_ObjectId >= 1 ? record.m_ObjectId : position);
}

bool RecordCommands::DeleteRecord(const std::string& fileId, int position, const QString& title)
{
    VectorFileRef file = m_Host.FindVectorFile(fileId);
    if (!HoldsPosition(file, position) || !EditedGeometryShapeExporter::EndsWithShp(file.path))
        return false;
    // The record is copied rather than referenced, so the undo entry keeps it as it was before the
    // write.
    const LinePolyline before = file.geometry->m_Polylines[static_cast<std::size_t>(position)];
    if (before.m_RecordIndex < 0) {
        m_Host.Warn(title,
            QCoreApplication::translate("korvane::RecordCommands",
                "Cannot delete a record that has not been persisted to the shapefile yet "
                "(m_RecordIndex < 0)."));
        return false;
    }
    std::string error;
    // Writing an empty coordinate list at the position is what marks the record deleted, as the
    // failure message reports.
    if (!m_Writer.WriteCoords(fileId, *file.geometry, file.path, position, {}, error)) {
        m_Host.Warn(title,
            QCoreApplication::translate("korvane::RecordCommands", "Failed to mark shapefile record as deleted:\n%1")
                .arg(Q(error)));
        return false;
    }
    // After a successful write, the host views are refreshed and the undo entry goes from the old
    // record to an empty one.
    m_Host.GeometryChanged(fileId);
    m_Host.ClearPickCycling();
    m_Host.ClearSelection();
    m_Host.RefreshShapeDataDialog();
    m_Host.RecordRemoved(fileId, position);
    m_History.PushRecordEdit(RecordEdit{fileId, file.path, before.m_RecordIndex, before, LinePolyline{}});
    m_Host.RebuildGeometryOverlay();
    return true;
}

bool RecordCommands::ChangeRecordLayerByCode(const std::string& fileId, int position, int layerCode)
{
    const LayerTable* catalog = m_Host.LayerCatalog();
    const LayerDefinition* layer = catalog ? catalog->FindByCode(layerCode) : nullptr;
    // Returns false with no change when there is no catalog, the code is not in it, or the file is
    // not loaded.
    if (!layer || !m_Host.FindVectorFile(fileId))
        return false;
    return ChangeRecordLayer(fileId, position, *layer);
}

bool RecordCommands::ChangeRecordLayer(const std::string& fileId, int position, const LayerDefinition& layer)
{
    const QString title = QCoreApplication::translate("korvane::RecordCommands", "Change Layer");
    VectorFileRef file = m_Host.FindVectorFile(fileId);
    if (!HoldsPosition(file, position) || !EditedGeometryShapeExporter::EndsWithShp(file.path))
        return false;
    LineGeometry& store = *file.geometry;
    const LinePolyline& record = store.m_Polylines[static_cast<std::size_t>(position)];
    // A record already on the layer counts as success, with nothing written or logged.
    if (record.m_LayerCode == layer.code)
        return true;
    // This is logged before the persisted check, so a refused change still leaves the log line.
    logging::LogInfoText(QStringLiteral("Set Layer: %1 layer %2 \u2192 %3")
                             .arg(RecordLabel(file.path, record, position))
                             .arg(record.m_LayerCode)
                             .arg(layer.code));
    if (record.m_RecordIndex < 0) {
        m_Host.Warn(title,
            QCoreApplication::translate("korvane::RecordCommands",
                "Cannot change the layer of a record that has not been persisted to the "
                "shapefile yet (m_RecordIndex < 0)."));
        return false;
    }
    const std::uint32_t color = layer.color.rgba();
    std::string error;
    // The DBF is rewritten first, and the in-memory store changes only after that succeeds, so a
    // failure leaves both as they were.
    if (!EditedGeometryShapeExporter::RewriteRecordAttributes(file.path, record.m_RecordIndex, layer.code,
                                                              layer.name.toUtf8().toStdString(), color, &error,
                                                              true)) {
        m_Host.Warn(title,
            QCoreApplication::translate(
                "korvane::RecordCommands", "Failed to write layer metadata to DBF for record %1:\n%2")
                .arg(record.m_RecordIndex + 1)
                .arg(Q(error)));
        return false;
    }
    int slot = -1;
    // Reuses the first style slot already used by a record on this layer; a style is appended only
    // when none exists.
    for (const LinePolyline& other : store.m_Polylines) {
        if (other.m_LayerCode == layer.code && static_cast<std::uint32_t>(other.m_StyleIndex) < store.m_Styles.size()) {
            slot = other.m_StyleIndex;
            break;
        }
    }
    if (slot < 0) {
        store.m_Styles.push_back(LineStyle{layer.name.toUtf8().toStdString(), color,
                                           static_cast<std::uint8_t>(layer.typeMask & 0xFF)});
        slot = static_cast<int>(store.m_Styles.size()) - 1;
    }
    // The DBF row belongs to the whole shape, so every part of it takes the
    // layer.
    const int recordIndex = record.m_RecordIndex;
    for (LinePolyline& part : store.m_Polylines) {
        if (part.m_RecordIndex == recordIndex) {
            part.m_StyleIndex = slot;
            part.m_LayerCode = layer.code;
        }
    }
    m_Host.GeometryChanged(fileId);
    m_Host.RefreshShapeDataDialog();
    m_Host.RecordLayerChanged(fileId, position);
    m_Host.RebuildGeometryOverlay();
    return true;
}

void RecordCommands::CommitMove(std::optional<EditTarget>& pending)
{
    if (!pending)
        return;
    // The pending move is taken and the host's edit target cleared before any check, so even a
    // refused or failed move ends here.
    const EditTarget edit = std::move(*pending);
    pending.reset();
    m_Host.ClearEditTarget();
    VectorFileRef file = m_Host.FindVectorFile(edit.fileId);
    if (!HoldsPosition(file, edit.polylineIndex))
        return;
    LineGeometry& store = *file.geometry;
    LinePolyline& record = store.m_Polylines[static_cast<std::size_t>(edit.polylineIndex)];
    const auto vertex = static_cast<std::size_t>(edit.vertexIndex);
    // The move is logged only when the vertex index is valid in both the saved and the moved
    // record.
    if (edit.vertexIndex >= 0 && edit.saved.VertexCount() > vertex && record.VertexCount() > vertex)
        logging::LogInfoText(QStringLiteral("Move Vertex: %1 vertex %2 %3 \u2192 %4")
                                 .arg(RecordLabel(edit.shpPath, record, edit.polylineIndex))
                                 .arg(edit.vertexIndex + 1)
                                 .arg(logging::FormatPoint(VertexAt(edit.saved.m_Coords, edit.vertexIndex)),
                                      logging::FormatPoint(VertexAt(record.m_Coords, edit.vertexIndex))));
    logging::LogDebug().noquote() << QStringLiteral(
        "[VERTEX] CommitMove shp=%1 polylineIndex=%2/%3 vertexIndex=%4 verts=%5")
                                         .arg(Q(edit.shpPath))
                                         .arg(edit.polylineIndex)
                                         .arg(store.m_Polylines.size())
                                         .arg(edit.vertexIndex)
                                         .arg(record.VertexCount());
    const QString title = QCoreApplication::translate("korvane::RecordCommands", "Move Vertex");
    // Restores the record as it was before the move and tells the host, for both the refused and
    // the failed case.
    const auto putBack = [&] {
        store.m_Polylines[static_cast<std::size_t>(edit.polylineIndex)] = edit.saved;
        m_Host.GeometryChanged(edit.fileId);
    };
    if (record.m_RecordIndex < 0) {
        putBack();
        m_Host.Warn(title, NotPersisted());
        return;
    }
    // The moved coordinates are copied out because the write is handed the store itself.
    const std::vector<double> moved = record.m_Coords;
    std::string error;
    if (!m_Writer.WriteCoords(edit.fileId, store, edit.shpPath, edit.polylineIndex, moved, error)) {
        putBack();
        m_Host.Warn(title,
            QCoreApplication::translate("korvane::RecordCommands", "Failed to rewrite shapefile record:\n%1")
                .arg(Q(error)));
        return;
    }
    // The record is read back from the store after the write so the undo entry holds it as stored.
    const LinePolyline& after = store.m_Polylines[static_cast<std::size_t>(edit.polylineIndex)];
    m_History.PushRecordEdit(RecordEdit{edit.fileId, edit.shpPath, after.m_RecordIndex, edit.saved, after});
    m_Host.RebuildGeometryOverlay();
}

void RecordCommands::RestoreTransform(PendingTransform& pending, LineGeometry& store)
{
    // Puts the saved record back and resets baseCoords to it, so a further transform starts from
    // the untransformed shape. Callers have already checked polylineIndex.
    store.m_Polylines[static_cast<std::size_t>(pending.polylineIndex)] = pending.saved;
    pending.baseCoords = pending.saved.m_Coords;
    m_Host.GeometryChanged(pending.fileId);
}

bool RecordCommands::CommitTransform(PendingTransform* pending, const QString& title)
{
    if (!pending)
        return false;
    VectorFileRef file = m_Host.FindVectorFile(pending->fileId);
    if (!HoldsPosition(file, pending->polylineIndex))
        return false;
    LineGeometry& store = *file.geometry;
    const QString label = logging::FileRecordLabel(
        Q(pending->shpPath), pending->saved.m_ObjectId > 0 ? pending->saved.m_ObjectId : pending->polylineIndex);
    switch (pending->kind) {
    case TransformKind::Move:
        logging::LogInfoText(QStringLiteral("Move: %1 by %2")
                                 .arg(label, logging::FormatXyz(pending->offset[0], pending->offset[1],
                                                                pending->offset[2])));
        break;
    case TransformKind::Scale:
        logging::LogInfoText(QStringLiteral("Scale: %1 \u00d7%2 about (%3, %4)")
                                 .arg(label)
                                 .arg(pending->scale, 0, 'f', 4)
                                 .arg(pending->pivot[0], 0, 'f', 3)
                                 .arg(pending->pivot[1], 0, 'f', 3));
        break;
    // The angle is multiplied by degrees per radian for the log. Copy logs nothing.
    case TransformKind::Rotate:
        logging::LogInfoText(QStringLiteral("Rotate: %1 by %2\u00b0 about (%3, %4)")
                                 .arg(label)
                                 .arg(pending->angle * 57.29577951308232, 0, 'f', 2)
                                 .arg(pending->pivot[0], 0, 'f', 3)
                                 .arg(pending->pivot[1], 0, 'f', 3));
        break;
    case TransformKind::Copy:
        break;
    }
    const auto position = static_cast<std::size_t>(pending->polylineIndex);
    // This follows the vertex-move pattern. Unpersisted records and failed writes are restored
    // with a warning, and a successful write is pushed as one undo step from saved to stored.
    if (store.m_Polylines[position].m_RecordIndex < 0) {
        RestoreTransform(*pending, store);
        m_Host.Warn(title, NotPersisted());
        return false;
    }
    const std::vector<double> transformed = store.m_Polylines[position].m_Coords;
    std::string error;
    if (!m_Writer.WriteCoords(pending->fileId, store, pending->shpPath, pending->polylineIndex, transformed, error)) {
        RestoreTransform(*pending, store);
        m_Host.Warn(title,
            QCoreApplication::translate("korvane::RecordCommands", "Failed to rewrite shapefile record:\n%1")
                .arg(Q(error)));
        return false;
    }
    const LinePolyline& after = store.m_Polylines[position];
    m_History.PushRecordEdit(RecordEdit{pending->fileId, pending->shpPath, after.m_RecordIndex, pending->saved, after});
    m_Host.GeometryChanged(pending->fileId);
    m_Host.RefreshShapeDataDialog();
    m_Host.RebuildGeometryOverlay();
    return true;
}

bool RecordCommands::CommitPendingRotateScale(PendingTransform* pending)
{
    if (!pending)
        return false;
    // Only rotate and scale are committed here. Any other kind returns false and leaves the
    // pending transform untouched.
    if (pending->kind == TransformKind::Rotate)
        return CommitTransform(pending, QCoreApplication::translate("korvane::RecordCommands", "Rotate"));
    if (pending->kind == TransformKind::Scale)
        return CommitTransform(pending, QCoreApplication::translate("korvane::RecordCommands", "Scale"));
    return false;
}

void RecordCommands::FinishCoordsEdit(const std::string& fileId, int position, const LinePolyline& initial,
                                      const LinePolyline& current, bool accepted)
{
    VectorFileRef file = m_Host.FindVectorFile(fileId);
    if (!HoldsPosition(file, position))
        return;
    LineGeometry& store = *file.geometry;
    const LinePolyline& record = store.m_Polylines[static_cast<std::size_t>(position)];
    // Nothing happens when the record is empty or the window ended with the coordinates it started
    // with.
    if (record.m_Coords.empty() || SameCoordinates(initial.m_Coords, current.m_Coords))
        return;
    // An accepted edit only records its undo step, from the window's initial state to its current
    // one.
    if (accepted) {
        m_History.PushRecordEdit(RecordEdit{fileId, file.path, record.m_RecordIndex, initial, current});
        return;
    }
    // Only the coordinates go back: a layer or attribute change made
    // meanwhile is in the DBF and stays.
    std::string error;
    // A rejected edit writes the initial coordinates back while a RecordWriter::OwnWriteScope is
    // held for the write.
    RecordWriter::OwnWriteScope own(m_Writer);
    if (!m_Writer.WriteCoords(fileId, store, file.path, position, initial.m_Coords, error)) {
        m_Host.ShowToastError(
            QCoreApplication::translate("korvane::RecordCommands", "Failed to revert Coords window changes: %1")
                .arg(Q(error)));
        return;
    }
    m_Host.GeometryChanged(fileId);
}

} // namespace korvane
