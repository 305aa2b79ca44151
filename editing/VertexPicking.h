#pragma once

#include "core/LineGeometry.h"
#include "core/Vec3d.h"

#include <QPoint>

#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The view a screen pick is made in: a column-major view-projection matrix
// for positions relative to `origin`, the viewport's logical size and its
// device pixel ratio. Radii are logical pixels, never scaled by the ratio.
struct ScreenView {
    float viewProjection[16] = {};
    Vec3d origin;
    int logicalWidth = 0;
    int logicalHeight = 0;
    double devicePixelRatio = 1.0;
};

struct PickFile {
    std::string id;
    const LineGeometry* geometry = nullptr; // borrowed
};

struct VertexPick {
    std::size_t file = 0; // index into the candidate files
    int record = -1;      // position in that file's store
    int vertex = -1;      // for a segment pick: its first vertex
    double t = 0.0;       // segment picks: where along the segment
};

// The nearest vertex within `radius` of the click, preferring any vertex of
// the selected record (file id and position) that lies within the radius.
// Ties go to the first in file, record and vertex order.
std::optional<VertexPick> PickVertex(const ScreenView& view, QPoint click, int radius,
                                     const std::vector<PickFile>& files, const std::string& selectedId,
                                     int selectedPosition);
// The nearest segment within `radius`, with the same preference; a closed
// ring's last segment ends at its repeated first vertex.
std::optional<VertexPick> PickSegment(const ScreenView& view, QPoint click, int radius,
                                      const std::vector<PickFile>& files, const std::string& selectedId,
                                      int selectedPosition);

// The point `t` of the way from vertex j to vertex j + 1, per axis in world
// doubles.
Vec3d PointOnSegment(const std::vector<double>& coords, int j, double t);

} // namespace korvane
