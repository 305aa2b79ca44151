#pragma once

#include "editing/EditTypes.h"

#include <QString>

#include <optional>
#include <string>

namespace korvane {

class EditingHost;
class RecordWriter;
class UndoHistory;
struct LayerDefinition;

// The edits of one record already written to its shapefile: delete, change
// layer, commit a dragged vertex or a whole-record transform, and record or
// revert what the coordinates window did. Each writes the file at once,
// updates the record in memory and the viewport, and records an undo entry
// (except the layer change). Refusals are modal warnings through the host.
class RecordCommands
{
public:
    RecordCommands(EditingHost& host, RecordWriter& writer, UndoHistory& history);

    bool DeleteRecord(const std::string& fileId, int position, const QString& title);
    bool ChangeRecordLayerByCode(const std::string& fileId, int position, int layerCode);
    bool ChangeRecordLayer(const std::string& fileId, int position, const LayerDefinition& layer);

    // Takes the pending vertex edit (and clears it).
    void CommitMove(std::optional<EditTarget>& pending);
    // Commits a pending Move, Scale or Rotate; the transform stays pending.
    bool CommitTransform(PendingTransform* pending, const QString& title);
    // Rotate or Scale from the context menu; true when the caller should
    // disarm the transform.
    bool CommitPendingRotateScale(PendingTransform* pending);

    // The coordinates window is done with a record: accepted records the
    // change as one step, cancelled writes the bound-time coordinates back.
    void FinishCoordsEdit(const std::string& fileId, int position, const LinePolyline& initial,
                          const LinePolyline& current, bool accepted);

private:
    QString RecordLabel(const std::string& path, const LinePolyline& record, int position) const;
    void RestoreTransform(PendingTransform& pending, LineGeometry& store);

    EditingHost& m_Host;
    RecordWriter& m_Writer;
    UndoHistory& m_History;
};

// Same count and every value equal (a NaN equals nothing).
bool SameCoordinates(const std::vector<double>& a, const std::vector<double>& b);

} // namespace korvane
