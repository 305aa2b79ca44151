/*
 * Turns a loaded vector file, or the pending edits, into the CPU-side arrays the viewport uploads:
 * float positions taken relative to a reference origin, one colour per vertex, draw ranges,
 * two-vertex segment instances and filled triangles. For a loaded file, BuildLineGeometry runs
 * BuildLineGeometryArrays, then BuildLineGeometryFill and the record bounds, and keeps its inputs
 * with the result. BuildLineGeometryArrays works in a fixed order: first the per-record ranges,
 * then positions and colours, and last the segment instances read back from those two.
 * BuildVectorLayerArrays does the same for pending polylines and polygons through
 * VectorLayerArrays::Append, using layer colours instead of style colours. LineGeometrySeedOrigin
 * chooses the origin that these builders subtract.
 */
#include "viewport/VectorLayerBuild.h"

#include "geometry/PolygonTriangulation.h"
#include "project/LayerTable.h"
#include "viewport/PackedLineGeometry.h"
#include "viewport/SnapSearch.h"

#include <cmath>
#include <limits>

namespace korvane {

Rgb StyleColor(const LineGeometry& geometry, int styleIndex)
{
    // A negative index or one past the style table gives the grey, so a record with a bad style
    // index still draws.
    if (styleIndex < 0 || size_t(styleIndex) >= geometry.m_Styles.size())
        return {0.8f, 0.8f, 0.8f};
    // The low three bytes are red, green and blue, and the top byte is ignored; for example,
    // 0x00FF8000 gives (1.0, 0.502, 0.0).
    const uint32_t packed = geometry.m_Styles[size_t(styleIndex)].m_Color;
    return {float((packed >> 16) & 0xFF) / 255.0f, float((packed >> 8) & 0xFF) / 255.0f,
            float(packed & 0xFF) / 255.0f};
}

Rgb LayerColor(const LayerTable* layers, int code)
{
    // A null table, a code the table lacks, or an invalid colour all fall back to white.
    const LayerDefinition* layer = layers ? layers->FindByCode(code) : nullptr;
    if (!layer || !layer->color.isValid())
        return {1.0f, 1.0f, 1.0f};
    return {float(layer->color.redF()), float(layer->color.greenF()), float(layer->color.blueF())};
}

namespace {

// The subtraction is done in double before narrowing to float, so large world coordinates keep
// their precision near the origin.
void PushRelative(std::vector<float>& out, const double* p, const Vec3d& origin)
{
    out.push_back(float(p[0] - origin.x));
    out.push_back(float(p[1] - origin.y));
    out.push_back(float(p[2] - origin.z));
}

void PushColor(std::vector<float>& out, const Rgb& color)
{
    out.insert(out.end(), color.begin(), color.end());
}

} // namespace

namespace {

// Used to reserve the exact float count, three per vertex, before filling position or colour
// arrays.
size_t TotalVertices(const LineGeometry& geometry)
{
    size_t total = 0;
    for (const LinePolyline& line : geometry.m_Polylines)
        total += line.VertexCount();
    return total;
}

} // namespace

// Every vertex of every record is included, hidden ones too, so a record's range first stays a
// valid index whatever is hidden.
std::vector<float> RelativePositions(const LineGeometry& geometry, const Vec3d& origin)
{
    std::vector<float> positions;
    positions.reserve(TotalVertices(geometry) * 3);
    for (const LinePolyline& line : geometry.m_Polylines) {
        for (size_t v = 0; v < line.VertexCount(); ++v)
            PushRelative(positions, &line.m_Coords[3 * v], origin);
    }
    return positions;
}

// Each record's style colour is looked up once and repeated for each of its vertices, so colour
// index i always matches position index i.
std::vector<float> StyleColors(const LineGeometry& geometry)
{
    std::vector<float> colors;
    colors.reserve(TotalVertices(geometry) * 3);
    for (const LinePolyline& line : geometry.m_Polylines) {
        const Rgb color = StyleColor(geometry, line.m_StyleIndex);
        for (size_t v = 0; v < line.VertexCount(); ++v)
            PushColor(colors, color);
    }
    return colors;
}

bool DrawsClosingSegment(const LinePolyline& line)
{
    const size_t n = line.VertexCount();
    // Open records and records of fewer than three vertices never close; two vertices would only
    // retrace their single segment.
    if (!line.m_Closed || n < 3)
        return false;
    const double* first = line.m_Coords.data();
    const double* last = first + 3 * (n - 1);
    // The comparison is exact. A square of four distinct corners gives true; five vertices ending
    // on the first corner give false, because the strip already closes itself.
    return first[0] != last[0] || first[1] != last[1] || first[2] != last[2];
}

LineGeometryArrays BuildLineGeometryArrays(const LineGeometry& geometry, const Vec3d& origin,
                                           const std::unordered_set<int>& hiddenCodes)
{
    LineGeometryArrays arrays;
    GLint first = 0;
    for (const LinePolyline& line : geometry.m_Polylines) {
        const auto n = GLsizei(line.VertexCount());
        // A hidden layer keeps its vertices in the arrays but gets a visible count of zero, so it
        // yields no segments, dots or point.
        const GLsizei visible = hiddenCodes.contains(line.m_LayerCode) ? 0 : n;
        const bool point = IsPointFeature(line);
        // Closing is recorded even for a hidden record; SegmentsOfRange ignores it when the
        // visible count is zero.
        arrays.ranges.emplace_back(first, visible);
        arrays.closing.push_back(DrawsClosingSegment(line) ? 1 : 0);
        arrays.counts.push_back(visible);
        if (point && visible > 0) {
            arrays.pointVertices.push_back(GLuint(first));
        } else if (visible > 0) {
            arrays.dotFirsts.push_back(first);
            arrays.dotCounts.push_back(visible);
        }
        // The first index advances by the full count even for hidden records. For example, records
        // of 3 and 2 vertices with the second hidden give ranges (0,3) and (3,0).
        first += n;
    }
    arrays.positions = RelativePositions(geometry, origin);
    arrays.colors = StyleColors(geometry);
    // This must run after positions and colours are filled, because it copies from them by vertex
    // index.
    arrays.segments = BuildSegmentInstances(arrays.positions, arrays.colors, arrays.ranges, arrays.closing);
    return arrays;
}

std::vector<float> BuildSegmentInstances(const std::vector<float>& positions, const std::vector<float>& colors,
                                         const std::vector<std::pair<GLint, GLsizei>>& ranges,
                                         const std::vector<std::uint8_t>& closing)
{
    // Records past the end of closing count as open, so a shorter closing vector is accepted.
    const auto closes = [&closing](size_t record) { return record < closing.size() && closing[record] != 0; };
    size_t count = 0;
    // A first pass counts the instances so that the output, 12 floats per instance, is reserved
    // once.
    for (size_t r = 0; r < ranges.size(); ++r)
        count += size_t(SegmentsOfRange(ranges[r].second, closes(r)));
    std::vector<float> segments;
    segments.reserve(count * 12);
    const auto push = [&](size_t a, size_t b) {
        for (const size_t vertex : {a, b}) {
            segments.insert(segments.end(), positions.begin() + 3 * vertex, positions.begin() + 3 * vertex + 3);
            segments.insert(segments.end(), colors.begin() + 3 * vertex, colors.begin() + 3 * vertex + 3);
        }
    };
    for (size_t r = 0; r < ranges.size(); ++r) {
        const auto [first, visible] = ranges[r];
        for (GLsizei w = 0; w + 1 < visible; ++w)
            push(size_t(first + w), size_t(first + w + 1));
        // With 4 visible vertices and closing set, 3 strip segments plus this one give 4
        // instances, as SegmentsOfRange counted; with 2 visible, no closing segment is added.
        if (ClosesRange(visible, closes(r)))
            push(size_t(first + visible - 1), size_t(first));
    }
    return segments;
}

void BuildLineGeometryFill(const LineGeometry& geometry, const std::unordered_set<int>& hiddenCodes, FillMesh& fill)
{
    fill.Clear();
    const auto& records = geometry.m_Polylines;
    // One bit per record, in 32-bit words: 33 records need 2 words, and record 32 is bit 0 of word
    // 1.
    std::vector<uint32_t> excluded((records.size() + 31) / 32, 0u);
    for (size_t i = 0; i < records.size(); ++i) {
        if (hiddenCodes.contains(records[i].m_LayerCode))
            excluded[i / 32] |= 1u << (i % 32);
    }
    // Each group pairs an outer ring's record index with the record indices of its holes.
    for (const RingGroup& group : TriangulateRings(records, excluded)) {
        std::vector<const XyzList*> holes;
        for (const int32_t hole : group.holes)
            holes.push_back(&records[size_t(hole)].m_Coords);
        XyzList triangles;
        if (TriangulatePolygon3D(records[size_t(group.outer)].m_Coords, holes, triangles) <= 0)
            continue; // left unfilled; its outline is still drawn
        const Rgb color = StyleColor(geometry, records[size_t(group.outer)].m_StyleIndex);
        // Fill vertices stay in world coordinates rather than origin-relative ones, and each
        // triangle vertex takes the outer ring's style colour.
        fill.vertices.insert(fill.vertices.end(), triangles.begin(), triangles.end());
        for (size_t v = 0; v < VertexCount(triangles); ++v)
            PushColor(fill.colors, color);
    }
}

LineGeometryBuild BuildLineGeometry(std::shared_ptr<LineGeometry> geometry, const Vec3d& origin,
                                    std::unordered_set<int> hiddenCodes)
{
    LineGeometryBuild build;
    // The geometry is only read here and moved into the result at the end, so the shared pointer
    // must be used before that move.
    build.arrays = BuildLineGeometryArrays(*geometry, origin, hiddenCodes);
    BuildLineGeometryFill(*geometry, hiddenCodes, build.fill);
    build.recordBoxes = std::make_shared<std::vector<BoundingBox>>(RecordBounds(*geometry));
    build.geometry = std::move(geometry);
    build.origin = origin;
    build.hiddenCodes = std::move(hiddenCodes);
    return build;
}

bool LineGeometrySeedOrigin(const PackedLineGeometry& packed, Vec3d& origin, bool& hadNonFinite)
{
    FiniteVertexBox box = packed.box;
    // Starts from the packed box and adds the coordinates of records below boxedFrom, bounded by
    // the record count.
    for (std::size_t i = 0; i < packed.boxedFrom && i < packed.records.size(); ++i)
        box.Add(packed.coords.data() + packed.records[i].firstCoord, packed.records[i].coordCount);
    hadNonFinite = box.nonFinite;
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(packed.boundsMin[i]) || !std::isfinite(packed.boundsMax[i]))
            hadNonFinite = true;
    }
    // When everything is finite, the centre of the bounds wins; for example, x bounds 0..10 give
    // 5.
    if (!hadNonFinite) {
        origin = {(packed.boundsMin[0] + packed.boundsMax[0]) / 2, (packed.boundsMin[1] + packed.boundsMax[1]) / 2,
                  (packed.boundsMin[2] + packed.boundsMax[2]) / 2};
        return true;
    }
    // With non-finite data, the centre of the finite vertices is used instead; if none were
    // finite, origin is left untouched and false is returned.
    if (!box.any)
        return false;
    origin = {(box.low[0] + box.high[0]) / 2, (box.low[1] + box.high[1]) / 2, (box.low[2] + box.high[2]) / 2};
    return true;
}

void VectorLayerArrays::Append(const std::vector<double>& coords, const Rgb& color, bool close, size_t minimum,
                               const Vec3d& origin)
{
    const size_t n = coords.size() / 3;
    if (n < minimum)
        return;
    // A closed feature repeats its first vertex. A triangle with n = 3 gets count 4, with vertices
    // 0, 1, 2, 0 through the index wrap below.
    const auto count = GLsizei(close ? n + 1 : n);
    lines.push_back({total, count, GL_LINE_STRIP});
    // A dot range uses only n vertices, so a closed feature does not dot its first vertex twice.
    if (IsPointFeature(coords))
        points.push_back({total, 1, GL_POINTS});
    else
        dots.push_back({total, GLsizei(n), GL_POINTS});
    for (GLsizei k = 0; k < count; ++k) {
        PushRelative(positions, &coords[3 * (size_t(k) < n ? size_t(k) : 0)], origin);
        PushColor(colors, color);
    }
    // total is the running vertex index, which is the first vertex of the next feature's ranges.
    total += count;
}

VectorLayerArrays BuildVectorLayerArrays(const PendingEdits& edits, const LayerTable* layers, const Vec3d& origin,
                                         FillMesh& fill)
{
    fill.Clear();
    // Pending polygons are filled without holes, in world coordinates, and those that fail to
    // triangulate are skipped.
    for (const PendingPolygon& polygon : edits.polygons) {
        XyzList triangles;
        if (TriangulatePolygon3D(polygon.coords, {}, triangles) <= 0)
            continue;
        const Rgb color = LayerColor(layers, polygon.layerCode);
        fill.vertices.insert(fill.vertices.end(), triangles.begin(), triangles.end());
        for (size_t v = 0; v < VertexCount(triangles); ++v)
            PushColor(fill.colors, color);
    }
    VectorLayerArrays arrays;
    // Polylines need at least 2 vertices and stay open; polygons need 3 and are closed. Polylines
    // are appended first, so their ranges come first.
    for (const PendingPolyline& line : edits.polylines)
        arrays.Append(line.coords, LayerColor(layers, line.layerCode), false, 2, origin);
    for (const PendingPolygon& polygon : edits.polygons)
        arrays.Append(polygon.coords, LayerColor(layers, polygon.layerCode), true, 3, origin);
    return arrays;
}

} // namespace korvane
