#pragma once

#include "core/DrawingKind.h"
#include "core/Vec3d.h"
#include "geometry/VertexList.h"
#include "mainwindow/clouds/LoadedCloud.h"

#include <QStringList>

namespace korvane {

struct SnapDescription;

// The two log lines of a vertex the drawing tool added: how the viewport's
// last snap placed it, then the point itself with the vertex before it.
// `index` counts from 1; `vertices` is the drawing as it stands.
QStringList DrawnVertexLines(const SnapDescription& snap, const LoadedClouds& clouds, DrawingKind kind, int index,
                             const Vec3d& point, const XyzList& vertices);

} // namespace korvane
