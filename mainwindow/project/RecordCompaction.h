#pragma once

#include <set>
#include <string>
#include <vector>

namespace korvane {

// Removes the records marked deleted from shapefiles when a project is closed
// or opened. Only the program's own files (those with its metadata columns)
// and files in which this session marked records deleted are rewritten: a
// foreign shapefile that was only viewed keeps its NULL-geometry rows and gets
// no ID sidecar. An interrupted earlier purge is finished or undone for every
// file. A failure is logged and the other files are still compacted.
// Returns the number of files that could not be compacted.
int CompactDeletedRecords(const std::vector<std::string>& shpPaths, const std::set<std::string>& markedDeleted);

} // namespace korvane
