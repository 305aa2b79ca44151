#pragma once

#include "core/LineGeometry.h"
#include "editing/FeatureCoordsWindow.h"
#include "editing/RecordChange.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

class EditingHost;
class RecordWriter;

// The new height of one vertex.
double ApplyZOp(FeatureCoordsWindow::ZEditOp op, double z, double value);

// Adds, subtracts or sets the Z of every vertex of the records at
// `positions` and writes each into its shapefile at once. Records that are
// out of range, deleted or not written yet are skipped. False with `error`
// when nothing was changed. When some records could not be written the rest
// stay written, the call returns true, and `error` names the failures: the
// caller shows it although the edit as a whole went through.
bool EditSelectedZ(EditingHost& host, RecordWriter& writer, const std::string& fileId,
                   const std::vector<std::int32_t>& positions, FeatureCoordsWindow::ZEditOp op, double value,
                   std::vector<RecordChange>& changes, std::string& error);

// Writes the after (redo) or before states' coordinates back; only the
// coordinates, so layer and attributes keep what the DBF holds now. Changes
// whose record is gone or deleted since are skipped. Errors as above.
bool ApplyRecordChanges(EditingHost& host, RecordWriter& writer, const std::vector<RecordChange>& changes, bool redo,
                        std::string& error);

} // namespace korvane
