#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace korvane {

// Drawn features not yet written to the current sink. Coordinates are kept as
// drawn; the writers close rings and repeat vertices where a format needs it.
struct PendingPoint {
    std::int32_t layerCode = 0;
    std::vector<QString> attributes; // in attribute-schema order, may be short
    std::int32_t objectId = 0;       // set once a writer assigned an identifier
    std::int32_t recordIndex = -1;   // set once the record is in its slot
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct PendingPolyline {
    std::int32_t layerCode = 0;
    std::vector<QString> attributes;
    std::int32_t objectId = 0;
    std::int32_t recordIndex = -1;
    std::vector<double> coords; // x, y, z per vertex
    bool closed = false;        // still a polyline; written with the first vertex repeated
};

struct PendingPolygon {
    std::int32_t layerCode = 0;
    std::vector<QString> attributes;
    std::int32_t objectId = 0;
    std::int32_t recordIndex = -1;
    std::vector<double> coords; // outer ring, open or closed
};

struct PendingRectangle {
    std::int32_t layerCode = 0;
    std::vector<QString> attributes;
    std::int32_t objectId = 0;
    std::int32_t recordIndex = -1;
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;
    double z = 0.0;
};

// Record kinds as written into the KIND column.
enum PendingRecordKind : int {
    kRecordKindPoint = 0,
    kRecordKindPolyline = 1,
    kRecordKindPolygon = 2,
    kRecordKindRectangle = 3,
};

struct PendingEdits {
    std::vector<PendingPoint> points;
    std::vector<PendingPolyline> polylines;
    std::vector<PendingPolygon> polygons;
    std::vector<PendingRectangle> rectangles;

    std::size_t RecordCount() const
    {
        return points.size() + polylines.size() + polygons.size() + rectangles.size();
    }

    bool IsEmpty() const
    {
        return points.empty() && polylines.empty() && polygons.empty() && rectangles.empty();
    }

    void Clear()
    {
        points.clear();
        polylines.clear();
        polygons.clear();
        rectangles.clear();
    }
};

} // namespace korvane
