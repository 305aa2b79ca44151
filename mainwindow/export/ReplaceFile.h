#pragma once

#include <QString>

#include <string>

namespace korvane {

// Where a file is written before it replaces `target`: beside it, so the
// final rename stays on one file system.
QString PartialPathFor(const QString& target);

// Renames `partial` over `target` in one step; a reader sees the old file or
// the new one, never a mix. Paths are UTF-8. False with the error set.
bool ReplaceFile(const std::string& partial, const std::string& target, std::string* error);

// Copies `source` to `partial`, then replaces `target` with it.
bool CopyThenReplace(const std::string& source, const std::string& partial, const std::string& target,
                     std::string* error);

} // namespace korvane
