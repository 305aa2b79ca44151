#include "vectorstore/RingOrientation.h"

#include <algorithm>
#include <vector>

namespace korvane::EditedGeometryShapeExporter {

namespace {

struct Ring {
    int start = 0;
    int end = 0; // one past the last vertex
};

std::vector<Ring> Rings(const SHPObject& shape)
{
    std::vector<Ring> rings;
    const int parts = std::max(shape.nParts, 1);
    for (int p = 0; p < parts; ++p) {
        const int start = shape.nParts > 0 ? shape.panPartStart[p] : 0;
        const int end = (shape.nParts > 0 && p + 1 < shape.nParts) ? shape.panPartStart[p + 1] : shape.nVertices;
        if (start >= 0 && end <= shape.nVertices && end - start >= 3)
            rings.push_back({start, end});
    }
    return rings;
}

// Twice the signed planar area; positive for a counter-clockwise ring.
double TwiceSignedArea(const SHPObject& shape, const Ring& ring)
{
    double sum = 0.0;
    for (int i = ring.start; i < ring.end; ++i) {
        const int j = i + 1 < ring.end ? i + 1 : ring.start;
        sum += shape.padfX[i] * shape.padfY[j] - shape.padfX[j] * shape.padfY[i];
    }
    return sum;
}

enum class Location { Inside, Outside, OnBoundary };

Location Locate(const SHPObject& shape, const Ring& ring, double x, double y)
{
    bool inside = false;
    for (int i = ring.start; i < ring.end; ++i) {
        const int j = i + 1 < ring.end ? i + 1 : ring.start;
        const double xi = shape.padfX[i], yi = shape.padfY[i];
        const double xj = shape.padfX[j], yj = shape.padfY[j];
        const double cross = (xj - xi) * (y - yi) - (yj - yi) * (x - xi);
        if (cross == 0.0 && x >= std::min(xi, xj) && x <= std::max(xi, xj) && y >= std::min(yi, yj)
            && y <= std::max(yi, yj))
            return Location::OnBoundary;
        if ((yi > y) != (yj > y) && x < xi + (y - yi) * (xj - xi) / (yj - yi))
            inside = !inside;
    }
    return inside ? Location::Inside : Location::Outside;
}

// Whether the outer ring holds the inner one, judged by the first vertex of
// the inner ring that does not lie on the outer ring's boundary.
bool Holds(const SHPObject& shape, const Ring& outer, const Ring& inner)
{
    for (int i = inner.start; i < inner.end; ++i) {
        const Location location = Locate(shape, outer, shape.padfX[i], shape.padfY[i]);
        if (location != Location::OnBoundary)
            return location == Location::Inside;
    }
    return false;
}

void Reverse(double* values, const Ring& ring)
{
    if (values)
        std::reverse(values + ring.start, values + ring.end);
}

} // namespace

void OrientRings(SHPObject& shape)
{
    if (shape.nSHPType != SHPT_POLYGON && shape.nSHPType != SHPT_POLYGONZ && shape.nSHPType != SHPT_POLYGONM)
        return;
    const std::vector<Ring> rings = Rings(shape);
    for (const Ring& ring : rings) {
        const double area = TwiceSignedArea(shape, ring);
        if (area == 0.0)
            continue;
        int holders = 0;
        for (const Ring& other : rings) {
            if (other.start != ring.start && Holds(shape, other, ring))
                ++holders;
        }
        const bool hole = holders % 2 == 1;
        if (hole != (area > 0.0)) {
            Reverse(shape.padfX, ring);
            Reverse(shape.padfY, ring);
            Reverse(shape.padfZ, ring);
            Reverse(shape.padfM, ring);
        }
    }
}

} // namespace korvane::EditedGeometryShapeExporter
