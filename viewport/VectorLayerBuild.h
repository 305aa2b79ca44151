#pragma once

#include "core/BoundingBox.h"
#include "core/LineGeometry.h"
#include "core/PendingEdits.h"
#include "core/Vec3d.h"
#include "geometry/VertexList.h"

#include <QtGui/qopengl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

namespace korvane {

class LayerTable;
struct PackedLineGeometry;

using Rgb = std::array<float, 3>;

// Packed 0x..RRGGBB of a style as 0..1 floats; grey 0.8 outside the table.
Rgb StyleColor(const LineGeometry& geometry, int styleIndex);
// A layer's catalog colour; white for a code the catalog lacks.
Rgb LayerColor(const LayerTable* layers, int code);

// Triangles to fill: world vertices and a colour each. The GL side is built
// lazily by the fill pass for the reference origin of the day.
struct FillMesh {
    XyzList vertices;
    std::vector<float> colors;
    GLuint vertexArray = 0;
    GLuint buffer = 0;
    GLsizei builtCount = 0;
    Vec3d builtOrigin;
    bool dirty = true;

    void Clear()
    {
        vertices.clear();
        colors.clear();
        dirty = true;
    }
};

// The CPU side of one loaded vector file's buffers: one vertex per
// polyline vertex (hidden ones included), the per-polyline ranges and
// counts, and one 12-float instance per visible segment. Vertex dots and
// point markers list only what is drawn, so a drawing of a million points
// costs one indexed draw, not a million empty sub-draws.
struct LineGeometryArrays {
    std::vector<float> positions; // relative to the origin
    std::vector<float> colors;
    std::vector<std::pair<GLint, GLsizei>> ranges; // first vertex, visible count
    std::vector<GLsizei> counts;
    std::vector<GLint> dotFirsts; // visible records that are not points
    std::vector<GLsizei> dotCounts;
    std::vector<GLuint> pointVertices; // the vertex of each visible point
    // Per record: 1 where it is closed but does not repeat its first vertex
    // at the end (a drawing's outline, a circle), so that a segment back to
    // the first vertex follows its others.
    std::vector<std::uint8_t> closing;
    std::vector<float> segments; // posA, colorA, posB, colorB per instance
};

// Whether the record's outline needs a segment from its last vertex back to
// its first: closed, at least three vertices, the last not the first again.
bool DrawsClosingSegment(const LinePolyline& line);
// Whether a record with `visible` vertices drawn draws its closing segment.
inline bool ClosesRange(GLsizei visible, bool closing)
{
    return closing && visible > 2;
}
// The segment instances of one record with `visible` vertices drawn.
inline GLsizei SegmentsOfRange(GLsizei visible, bool closing)
{
    return visible > 1 ? visible - 1 + (ClosesRange(visible, closing) ? 1 : 0) : 0;
}

LineGeometryArrays BuildLineGeometryArrays(const LineGeometry& geometry, const Vec3d& origin,
                                           const std::unordered_set<int>& hiddenCodes);
std::vector<float> BuildSegmentInstances(const std::vector<float>& positions, const std::vector<float>& colors,
                                         const std::vector<std::pair<GLint, GLsizei>>& ranges,
                                         const std::vector<std::uint8_t>& closing);
// Vertex positions only, in the order of BuildLineGeometryArrays.
std::vector<float> RelativePositions(const LineGeometry& geometry, const Vec3d& origin);
// Per-vertex style colours, in the same order.
std::vector<float> StyleColors(const LineGeometry& geometry);
// The polygons of a file (holes included) as filled triangles; records on
// hidden layers stay out.
void BuildLineGeometryFill(const LineGeometry& geometry, const std::unordered_set<int>& hiddenCodes, FillMesh& fill);

// Everything of one loaded vector file that needs no GL context, built off
// the GUI thread: the buffer arrays for `origin`, the fill of the polygons
// and the record boxes of the snap search, with the inputs it was made from
// so that a result overtaken by a new origin or hidden set is recognised.
struct LineGeometryBuild {
    std::shared_ptr<LineGeometry> geometry;
    Vec3d origin;
    std::unordered_set<int> hiddenCodes;
    LineGeometryArrays arrays;
    FillMesh fill;
    std::shared_ptr<std::vector<BoundingBox>> recordBoxes;
};

// Pure: reads the geometry only, so any thread may run it.
LineGeometryBuild BuildLineGeometry(std::shared_ptr<LineGeometry> geometry, const Vec3d& origin,
                                    std::unordered_set<int> hiddenCodes);

// Where a file seeds the reference origin: the centre of its bounds, or of
// its finite vertices when the bounds or vertices are not finite. False when
// no vertex is finite. Read from the packed copy, whose records packed off
// the GUI thread were read there.
bool LineGeometrySeedOrigin(const PackedLineGeometry& packed, Vec3d& origin, bool& hadNonFinite);

// One draw range of the pending-edit layer buffer.
struct VectorDrawRange {
    GLint first = 0;
    GLsizei count = 0;
    GLenum primitive = GL_LINE_STRIP;
};

struct VectorLayerArrays {
    std::vector<float> positions;
    std::vector<float> colors;
    std::vector<VectorDrawRange> lines;
    std::vector<VectorDrawRange> dots;
    std::vector<VectorDrawRange> points;
    GLsizei total = 0;

    // One feature: a line strip (closed by repeating the first vertex), and
    // its vertex dots or, for the point form, one point sprite. Features
    // below the minimum count are left out.
    void Append(const std::vector<double>& coords, const Rgb& color, bool close, size_t minimum,
                const Vec3d& origin);
};

// The pending polylines and polygons (points and rectangles are drawn by
// their own passes) in layer colours, with the fill of the polygons.
VectorLayerArrays BuildVectorLayerArrays(const PendingEdits& edits, const LayerTable* layers, const Vec3d& origin,
                                         FillMesh& fill);

} // namespace korvane
