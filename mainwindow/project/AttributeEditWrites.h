#pragma once

#include "project/ProjectDocument.h"

#include <QString>

#include <vector>

namespace korvane {

// Writes attribute values edited in memory into the DBFs of imported
// shapefiles, one DBF at a time in key order. Values go into the columns of
// the schema names that the DBF has, as UTF-8 cut at the column width. The
// edits of a DBF that cannot be opened or written stay in `edits`, so the
// caller can keep them for the next save; written ones are removed. On a
// failure `failedDbf` names the first DBF and `error` says why.
bool WriteAttributeEdits(PendingAttributeEdits& edits, const std::vector<QString>& schema, QString* failedDbf,
                         QString* error);

} // namespace korvane
