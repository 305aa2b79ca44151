/*
 * Writes one record's geometry into its shapefile in place, after refusing records that are out of
 * range, not yet persisted, or sharing their record index with another record of the store.
 * WriteCoords runs CheckWritable, calls the before-hook, rewrites or nulls the record on disk,
 * then updates the record in memory and calls the after-hook. Both hooks are skipped while any
 * OwnWriteScope is open.
 */
#include "editing/RecordWriter.h"

#include "core/logging/LogFormat.h"
#include "vectorstore/RecordRewrite.h"

#include <QCoreApplication>

namespace korvane {

// Counts the record itself and stops at the second match; position must already be in range, as
// CheckWritable ensures before calling.
bool RecordWriter::SharesRecordIndex(const LineGeometry& store, int position)
{
    const int index = store.m_Polylines[static_cast<std::size_t>(position)].m_RecordIndex;
    int count = 0;
    for (const LinePolyline& record : store.m_Polylines) {
        if (record.m_RecordIndex == index && ++count > 1)
            return true;
    }
    return false;
}

QString RecordWriter::CheckWritable(const LineGeometry& store, const std::string& shpPath, int position)
{
    // Positions go stale when the store changes, so a negative or too-large one is refused rather
    // than read.
    if (position < 0 || static_cast<std::size_t>(position) >= store.m_Polylines.size())
        return QCoreApplication::translate("korvane::RecordWriter", "Feature no longer exists.");
    const LinePolyline& record = store.m_Polylines[static_cast<std::size_t>(position)];
    if (record.m_RecordIndex < 0)
        return QCoreApplication::translate("korvane::RecordWriter",
            "Cannot edit a record that has not been persisted to the shapefile yet (m_RecordIndex < 0).");
    if (SharesRecordIndex(store, position))
        return QCoreApplication::translate("korvane::RecordWriter",
            "%1 is one part of a shape of several parts (record %2 of the file); it cannot be "
            "written back alone without losing the other parts, so it was left unchanged.")
            .arg(logging::FileRecordLabel(
                QString::fromStdString(shpPath), record.m_ObjectId >= 1 ? record.m_ObjectId : position))
            .arg(record.m_RecordIndex);
    return {};
}

bool RecordWriter::WriteCoords(const std::string& fileId, LineGeometry& store, const std::string& shpPath,
                               int position, const std::vector<double>& coords, std::string& error)
{
    const QString refusal = CheckWritable(store, shpPath, position);
    if (!refusal.isEmpty()) {
        error = refusal.toStdString();
        return false;
    }
    // Decided once before the before-hook, so both hooks run or are skipped together for the same
    // write.
    const bool foreign = m_OwnWrites == 0;
    if (foreign && m_BeforeWrite)
        m_BeforeWrite(fileId, position);
    // The hook may have changed the store (a window's edits taken back).
    LinePolyline& record = store.m_Polylines[static_cast<std::size_t>(position)];
    // An empty list marks the record NULL in the file instead of writing zero vertices; memory is
    // updated only after the file write succeeded, so a failure leaves the file and memory
    // agreeing.
    const bool ok = coords.empty() ? MarkNull(shpPath, record.m_RecordIndex, error)
                                   : RewriteShapefileRecord(shpPath, record.m_RecordIndex, coords, error);
    if (!ok)
        return false;
    record.m_Coords = coords;
    if (foreign && m_AfterWrite)
        m_AfterWrite(fileId, position);
    return true;
}

} // namespace korvane
