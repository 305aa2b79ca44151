#pragma once

#include "converter/CompanionFolders.h"

#include <QString>

namespace korvane {

class ProjectDocument;

// The folder built beside a file of the open project, or of one about to
// join it: a point cloud's octree or an orthophoto's overview cache, named
// apart from those of the project's other files that share its stem
// (CompanionFolderFor). An empty path for files without one.
CompanionFolder ProjectCompanionFolder(const ProjectDocument& document, const QString& absolutePath);

} // namespace korvane
