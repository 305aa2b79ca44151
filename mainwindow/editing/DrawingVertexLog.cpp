#include "mainwindow/editing/DrawingVertexLog.h"

#include "core/logging/Descriptions.h"
#include "viewport/ViewportInteraction.h"

#include <optional>

namespace korvane {

QStringList DrawnVertexLines(const SnapDescription& snap, const LoadedClouds& clouds, DrawingKind kind, int index,
                             const Vec3d& point, const XyzList& vertices)
{
    QString snapLine;
    if (snap.drawingIndex >= 0) {
        snapLine = logging::DescribeDrawingSnap(snap.kind, snap.drawingIndex, point, snap.twoD);
    } else {
        const QString target =
            snap.targetId.empty() ? QString() : FeatureDisplayName(clouds, snap.targetId, snap.recordIndex);
        snapLine = logging::DescribeSnap(snap.kind, target, point, snap.twoD);
    }
    std::optional<Vec3d> previous;
    if (index >= 2 && vertices.size() / 3 >= static_cast<std::size_t>(index)) {
        const auto at = static_cast<std::size_t>(index - 2) * 3;
        previous = Vec3d{vertices[at], vertices[at + 1], vertices[at + 2]};
    }
    return {snapLine, logging::DescribeDrawingPoint(kind, index, point, previous)};
}

} // namespace korvane
