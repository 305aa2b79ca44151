/*
 * Finds what the mouse should snap to, measured in logical pixels on screen. SnapProjector holds
 * the camera's matrices about a reference origin and maps world points to screen. SnapToPoints
 * searches vector vertices, the drawing's vertices and cloud node points. SnapToVectors searches
 * vector and drawing vertices plus segment interiors, and a vertex hit wins over a segment hit.
 * Each candidate goes through SnapBest, whose shrinking best distance prunes whole records and
 * nodes by their screen boxes; RecordFilter removes the edit target's vertices from the search.
 */
#include "viewport/SnapSearch.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace korvane {

// A non-positive ratio counts as 1. The matrices are requested about origin, and Clip and
// ViewDepth subtract origin from each point before converting it to float.
SnapProjector::SnapProjector(const Camera& camera, Vec3d origin, int logicalWidth, int logicalHeight, double ratio)
    : m_Origin(origin)
    , m_Ratio(ratio > 0.0 ? ratio : 1.0)
    , m_DeviceWidth(logicalWidth * m_Ratio)
    , m_DeviceHeight(logicalHeight * m_Ratio)
{
    camera.GetViewProjection(origin.x, origin.y, origin.z, m_ViewProj);
    camera.GetViewMatrix(origin.x, origin.y, origin.z, m_View);
}

// The matrix is read column by column (element 4 * column + row) and applied to (x, y, z, 1).
void SnapProjector::Clip(const Vec3d& p, float out[4]) const
{
    const auto x = float(p.x - m_Origin.x);
    const auto y = float(p.y - m_Origin.y);
    const auto z = float(p.z - m_Origin.z);
    const float* m = m_ViewProj;
    for (int r = 0; r < 4; ++r)
        out[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r];
}

// Points with w at or below 1e-6, at or behind the camera, are rejected. The y axis is flipped so
// that 0 is the top row. For example, NDC (0, 0) on an 800 by 600 view maps to (400, 299).
bool SnapProjector::ToScreen(const float clip[4], float& x, float& y) const
{
    if (clip[3] <= 1e-6f)
        return false;
    const double logicalW = LogicalWidth();
    const double logicalH = LogicalHeight();
    x = float((clip[0] / clip[3] + 1.0) * 0.5 * logicalW);
    y = float((logicalH - 1.0) - (clip[1] / clip[3] + 1.0) * 0.5 * logicalH);
    return true;
}

// A point at or behind the camera is infinitely far, so it can never win.
float SnapProjector::DistancePx(const Vec3d& p, double mx, double my) const
{
    float clip[4];
    Clip(p, clip);
    float x = 0.0f;
    float y = 0.0f;
    if (!ToScreen(clip, x, y))
        return std::numeric_limits<float>::infinity();
    return float(std::hypot(x - mx, y - my));
}

float SnapProjector::ViewDepth(const Vec3d& p) const
{
    const auto x = float(p.x - m_Origin.x);
    const auto y = float(p.y - m_Origin.y);
    const auto z = float(p.z - m_Origin.z);
    // Row 2 of the view matrix gives minus the distance in front.
    return -(m_View[2] * x + m_View[6] * y + m_View[10] * z + m_View[14]);
}

// No corner in front gives infinity, so the box is dropped. Some corners behind give 0, because
// the screen rectangle cannot then be bounded. Otherwise the result is the mouse's distance to the
// corners' screen rectangle. For example, rectangle x 100..200, y 50..80 and mouse (220, 60) give
// 20.
float BoxScreenDistance(const SnapProjector& view, const BoundingBox& box, double mx, double my)
{
    float minX = std::numeric_limits<float>::max();
    float minY = minX;
    float maxX = -minX;
    float maxY = -minX;
    int inFront = 0;
    for (int c = 0; c < 8; ++c) {
        const Vec3d corner{(c & 1) ? box.maxX : box.minX, (c & 2) ? box.maxY : box.minY,
                           (c & 4) ? box.maxZ : box.minZ};
        float clip[4];
        view.Clip(corner, clip);
        float x = 0.0f;
        float y = 0.0f;
        if (!view.ToScreen(clip, x, y))
            continue;
        ++inFront;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    if (inFront == 0)
        return std::numeric_limits<float>::infinity();
    if (inFront < 8)
        return 0.0f;
    const double dx = std::max({double(minX) - mx, 0.0, mx - double(maxX)});
    const double dy = std::max({double(minY) - my, 0.0, my - double(maxY)});
    return float(std::hypot(dx, dy));
}

namespace {

// No bounds check; callers limit i to the vertex count.
Vec3d VertexAt(const std::vector<double>& coords, size_t i)
{
    return {coords[3 * i], coords[3 * i + 1], coords[3 * i + 2]};
}

// Which vertices of a record the edit target hides from snapping.
struct RecordFilter {
    // Set when the whole record is the edit target.
    bool skipRecord = false;
    // -1 means no vertex is hidden.
    int skipVertex = -1;
    // The other end of a closed line's vertex list, set when the target is its first or last
    // vertex.
    int skipPartner = -1;
};

// Returns an empty filter unless the target is active and matches both the source id and the
// record index.
RecordFilter FilterFor(const SnapEditTarget& target, const std::string& id, int record, const LinePolyline& line)
{
    RecordFilter filter;
    if (!target.active || target.shapeSetId != id || target.recordIndex != record)
        return filter;
    if (target.wholeFeature) {
        filter.skipRecord = true;
        return filter;
    }
    const int count = int(line.VertexCount());
    filter.skipVertex = target.vertexIndex;
    if (line.m_Closed && count > 1) {
        if (target.vertexIndex == 0)
            filter.skipPartner = count - 1;
        else if (target.vertexIndex == count - 1)
            filter.skipPartner = 0;
    }
    return filter;
}

// Screen distance and depth of a point, pruned against the catch radius
// before the square root. False when it cannot win.
bool MeasurePoint(const SnapProjector& view, const Vec3d& p, double mx, double my, const SnapBest& best,
                  bool viewDepth, float& distance, float& depth)
{
    float clip[4];
    view.Clip(p, clip);
    float x = 0.0f;
    float y = 0.0f;
    if (!view.ToScreen(clip, x, y))
        return false;
    if (viewDepth) {
        depth = view.ViewDepth(p);
        if (depth <= 1e-6f)
            return false;
    } else {
        depth = clip[3];
    }
    const float dx = x - float(mx);
    const float dy = y - float(my);
    const float reach = best.distance + 1.0f;
    const float squared = dx * dx + dy * dy;
    if (squared >= reach * reach)
        return false;
    distance = std::sqrt(squared);
    return true;
}

// True when the record's box keeps it out of reach of the mouse.
bool RecordOutOfReach(const SnapProjector& view, const VectorSnapSource& source, size_t record, double mx, double my,
                      float reach)
{
    if (!source.recordBoxes || record >= source.recordBoxes->size())
        return false;
    const BoundingBox& box = (*source.recordBoxes)[record];
    if (box.minX > box.maxX)
        return true;
    return BoxScreenDistance(view, box, mx, my) >= reach;
}

// The space whose points project into the square of half-width `reach`
// around the mouse, in front of the camera: five half-spaces over
// coordinates relative to the reference origin. A box wholly outside one of
// them holds no point within reach. Unlike the box's screen rectangle, this
// also rules out boxes that reach behind the camera.
class ReachCone
{
public:
    // Each row of weights turns one screen-edge test (such as x - left * w >= 0, plus w >= 0) into
    // a plane over origin-relative coordinates by combining the matrix rows. m_Size sums the
    // absolute terms to bound rounding. For example, mx = 400, reach 5 and width 800 give left =
    // -0.01375 and right = 0.01375.
    ReachCone(const SnapProjector& view, double mx, double my, float reach)
        : m_Origin(view.Origin())
    {
        // Half a pixel of slack for the float division of the projection.
        const double half = double(reach) + 0.5;
        const double w = view.LogicalWidth();
        const double h = view.LogicalHeight();
        const double left = 2.0 * (mx - half) / w - 1.0;
        const double right = 2.0 * (mx + half) / w - 1.0;
        const double bottom = 2.0 * (h - 1.0 - (my + half)) / h - 1.0;
        const double top = 2.0 * (h - 1.0 - (my - half)) / h - 1.0;
        // Each as weights of the clip rows x, y, z, w: x - left w >= 0, ...
        const double weights[5][4] = {
            {1, 0, 0, -left}, {-1, 0, 0, right}, {0, 1, 0, -bottom}, {0, -1, 0, top}, {0, 0, 0, 1}};
        const float* m = view.ViewProjection();
        for (int k = 0; k < 5; ++k) {
            for (int i = 0; i < 4; ++i) {
                m_Plane[k][i] = 0.0;
                m_Size[k][i] = 0.0;
                for (int r = 0; r < 4; ++r) {
                    m_Plane[k][i] += weights[k][r] * double(m[4 * i + r]);
                    m_Size[k][i] += std::abs(weights[k][r]) * std::abs(double(m[4 * i + r]));
                }
            }
        }
    }

    // A linear function's maximum over a box is the sum of its per-axis maxima. If even that
    // maximum is below zero, beyond the tolerance, no point of the box lies on the inner side of
    // that plane.
    bool Misses(const BoundingBox& box) const
    {
        // The corners as the points are converted: in float, relative to the
        // origin (rounding is monotonic, so every point stays inside).
        const double lo[3] = {float(box.minX - m_Origin.x), float(box.minY - m_Origin.y),
                              float(box.minZ - m_Origin.z)};
        const double hi[3] = {float(box.maxX - m_Origin.x), float(box.maxY - m_Origin.y),
                              float(box.maxZ - m_Origin.z)};
        for (int k = 0; k < 5; ++k) {
            double most = m_Plane[k][3];
            double size = m_Size[k][3];
            for (int i = 0; i < 3; ++i) {
                most += std::max(m_Plane[k][i] * lo[i], m_Plane[k][i] * hi[i]);
                size += m_Size[k][i] * std::max(std::abs(lo[i]), std::abs(hi[i]));
            }
            // The points' clip coordinates are summed in float: far more
            // than their rounding is allowed for before a box is ruled out.
            if (most < -1e-5 * size)
                return true;
        }
        return false;
    }

private:
    Vec3d m_Origin;
    double m_Plane[5][4];
    double m_Size[5][4];
};

bool Finite(const Vec3d& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace

// Search order: vector vertices, then drawing vertices, then cloud nodes, all with view-space
// depth. A cloud hit clears the vertex reference. On false the outputs are left as they were; on
// true bestDistance receives the winning screen distance.
bool SnapToPoints(const SnapProjector& view, double mx, double my, float radius, const PointSnapInput& input,
                  Vec3d& out, SnapVertexRef& vertex, float& bestDistance, PointSnapStatistics* statistics)
{
    SnapBest best(radius);
    SnapVertexRef hitRef;
    Vec3d hit;
    float distance = 0.0f;
    float depth = 0.0f;

    if (input.vectors) {
        for (const VectorSnapSource& source : *input.vectors) {
            if (!source.geometry)
                continue;
            const auto& records = source.geometry->m_Polylines;
            for (size_t r = 0; r < records.size(); ++r) {
                const LinePolyline& line = records[r];
                // hiddenLayerCodes is optional; when it is null, no layer is hidden.
                if (input.hiddenLayerCodes && input.hiddenLayerCodes->contains(line.m_LayerCode))
                    continue;
                const RecordFilter filter = FilterFor(input.editTarget, source.id, int(r), line);
                if (filter.skipRecord || RecordOutOfReach(view, source, r, mx, my, best.distance + 1.0f))
                    continue;
                for (size_t v = 0; v < line.VertexCount(); ++v) {
                    if (int(v) == filter.skipVertex || int(v) == filter.skipPartner)
                        continue;
                    const Vec3d p = VertexAt(line.m_Coords, v);
                    if (MeasurePoint(view, p, mx, my, best, true, distance, depth) && best.Offer(distance, depth)) {
                        hit = p;
                        hitRef = {};
                        hitRef.cloudId = source.id;
                        hitRef.recordIndex = int32_t(r);
                        hitRef.hasVertex = true;
                    }
                }
            }
        }
    }

    if (input.drawing.vertices) {
        const XyzList& list = *input.drawing.vertices;
        for (const int index : input.drawing.vertexIndices) {
            // Indices outside the drawing's vertex range are ignored.
            if (index < 0 || size_t(index) >= VertexCount(list))
                continue;
            const Vec3d p = VertexAt(list, size_t(index));
            if (MeasurePoint(view, p, mx, my, best, true, distance, depth) && best.Offer(distance, depth)) {
                hit = p;
                hitRef = {};
                hitRef.hasVertex = true;
                hitRef.onDrawing = true;
                hitRef.drawingVertexIndex = index;
            }
        }
    }

    // Nodes nearest on screen first; the scan stops once no node can hold a
    // point within reach.
    std::vector<std::pair<float, const SnapNode*>> order;
    // Only nodes with at least one corner in front get a finite distance and are queued.
    order.reserve(input.nodes.size());
    for (const SnapNode& node : input.nodes) {
        const float d = BoxScreenDistance(view, node.box, mx, my);
        if (std::isfinite(d))
            order.emplace_back(d, &node);
    }
    // A stable sort keeps equal distances in input order, so the scan order repeats for the same
    // input.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const bool classAllVisible = !input.visibleClasses || input.visibleClasses->all();
    std::vector<std::uint32_t> candidates;
    for (const auto& [nodeDistance, node] : order) {
        // The order is ascending, so once one node is beyond reach, all later ones are too.
        if (nodeDistance >= best.distance + 1.0f)
            break;
        // A node without cached mesh data is skipped and counted as uncached.
        const NodeMeshDataPtr mesh = node->fetch ? node->fetch() : nullptr;
        if (!mesh) {
            if (statistics)
                ++statistics->nodesUncached;
            continue;
        }
        if (statistics)
            ++statistics->nodesScanned;
        // A mesh without classifications counts as class 0, so the whole node is skipped when
        // class 0 is hidden.
        const bool hasClasses = !mesh->classifications.empty();
        if (!hasClasses && input.visibleClasses && !input.visibleClasses->test(0)) {
            if (statistics)
                ++statistics->nodesClassHidden;
            continue;
        }
        // Never reads past the positions actually stored, even if pointCount is larger.
        const size_t count = std::min<size_t>(size_t(mesh->pointCount), mesh->positions.size() / 3);
        // Class is tested first, then screen distance, then the fence test, and only then Offer.
        // Points past the end of a short classification list skip the class test.
        auto offer = [&](size_t i) {
            if (hasClasses && !classAllVisible && i < mesh->classifications.size()
                && !input.visibleClasses->test(mesh->classifications[i]))
                return;
            const Vec3d p = VertexAt(mesh->positions, i);
            if (!MeasurePoint(view, p, mx, my, best, true, distance, depth))
                return;
            if (input.insideFences && !input.insideFences(p))
                return;
            if (best.Offer(distance, depth)) {
                hit = p;
                hitRef = {};
            }
        };
        // Without a point tree, every point is offered in record order.
        if (mesh->pointTree.IsEmpty()) {
            for (size_t i = 0; i < count; ++i)
                offer(i);
            continue;
        }
        // Only the points of leaves within reach, offered in their record
        // order: the acceptance rule depends on the order within its
        // one-pixel band, so the answer stays that of the full scan. The
        // reach only shrinks while the node is scanned.
        const ReachCone cone(view, mx, my, best.distance + 1.0f);
        candidates.clear();
        mesh->pointTree.ForEachLeaf(
            [&cone](const BoundingBox& box) { return !cone.Misses(box); },
            [&](const std::uint32_t* indices, std::uint32_t n) { candidates.insert(candidates.end(), indices, indices + n); });
        // Sorting restores record order across leaves.
        std::sort(candidates.begin(), candidates.end());
        for (const std::uint32_t i : candidates) {
            // Tree indices at or beyond count are ignored.
            if (i < count)
                offer(i);
        }
    }

    if (!best.found)
        return false;
    out = hit;
    vertex = hitRef;
    bestDistance = best.distance;
    return true;
}

namespace {

// One segment against the mouse: the open interval only (ends are the
// vertex search's), with a perspective-correct depth and world parameter.
bool MeasureSegment(const SnapProjector& view, const Vec3d& a, const Vec3d& b, double mx, double my,
                    float& distance, float& depth, double& t)
{
    // Both ends at or behind the near w of 0.001 means no part is visible. When one end is behind,
    // the segment is cut where w reaches just past kNear so ToScreen accepts the cut end. For
    // example, w -1 and 3 give ta ≈ 0.25.
    float ca[4];
    float cb[4];
    view.Clip(a, ca);
    view.Clip(b, cb);
    constexpr float kNear = 0.001f;
    if (ca[3] <= kNear && cb[3] <= kNear)
        return false;
    // Clip to the part in front; ta and tb are the kept part's ends as
    // parameters of the whole segment.
    double ta = 0.0;
    double tb = 1.0;
    const double dw = double(cb[3]) - double(ca[3]);
    if (ca[3] <= kNear)
        ta = (double(kNear) * 1.0001 - ca[3]) / dw;
    else if (cb[3] <= kNear)
        tb = (double(kNear) * 1.0001 - ca[3]) / dw;
    float pa[4];
    float pb[4];
    for (int i = 0; i < 4; ++i) {
        pa[i] = float(ca[i] + (cb[i] - ca[i]) * ta);
        pb[i] = float(ca[i] + (cb[i] - ca[i]) * tb);
    }
    float ax = 0.0f;
    float ay = 0.0f;
    float bx = 0.0f;
    float by = 0.0f;
    if (!view.ToScreen(pa, ax, ay) || !view.ToScreen(pb, bx, by))
        return false;
    const double ex = double(bx) - ax;
    const double ey = double(by) - ay;
    const double length2 = ex * ex + ey * ey;
    if (length2 < 1e-6)
        return false;
    // s is the mouse's parameter along the screen segment; only the open interval counts, so ends
    // are left to the vertex search.
    const double s = ((mx - ax) * ex + (my - ay) * ey) / length2;
    if (!(s > 0.0 && s < 1.0))
        return false;
    const double fx = ax + s * ex;
    const double fy = ay + s * ey;
    distance = float(std::hypot(mx - fx, my - fy));
    // Interpolating 1/w linearly on screen gives the perspective-correct depth and world
    // parameter. For example, with no clipping, w 1 and 3 and s = 0.5 give depth 1.5 and t = 0.25:
    // the screen midpoint lies a quarter of the way along the world segment.
    const double inverseW = (1.0 - s) / pa[3] + s / pb[3];
    depth = float(1.0 / inverseW);
    const double tClipped = ((1.0 - s) * ta / pa[3] + s * tb / pb[3]) / inverseW;
    t = tClipped;
    return true;
}

} // namespace

// edge is reset on entry whatever the result. Vertices and segments keep separate bests, and any
// vertex hit wins over any segment hit. Depth here is clip w. Non-finite hits are rejected. On
// false, out and vertex are left unchanged.
bool SnapToVectors(const SnapProjector& view, double mx, double my, float radius,
                   const std::vector<VectorSnapSource>& vectors, const std::unordered_set<int>& hiddenLayerCodes,
                   const SnapEditTarget& editTarget, const SnapDrawing& drawing, Vec3d& out, SnapEdgeRef& edge,
                   SnapVertexRef& vertex)
{
    edge = {};
    SnapBest vertexBest(radius);
    SnapBest segmentBest(radius);
    Vec3d vertexHit;
    Vec3d segmentHit;
    SnapVertexRef vertexRef;
    SnapEdgeRef edgeRef;
    float distance = 0.0f;
    float depth = 0.0f;
    double t = 0.0;

    // The hit point is placed at the world parameter t, not at the screen foot point.
    auto offerSegment = [&](const Vec3d& a, const Vec3d& b) {
        if (!MeasureSegment(view, a, b, mx, my, distance, depth, t))
            return false;
        if (!segmentBest.Offer(distance, depth))
            return false;
        segmentHit = a + (b - a) * t;
        return true;
    };

    for (const VectorSnapSource& source : vectors) {
        if (!source.geometry)
            continue;
        const auto& records = source.geometry->m_Polylines;
        for (size_t r = 0; r < records.size(); ++r) {
            const LinePolyline& line = records[r];
            const int count = int(line.VertexCount());
            // Records with fewer than two vertices are skipped for vertex snapping as well as
            // segments.
            if (count < 2 || hiddenLayerCodes.contains(line.m_LayerCode))
                continue;
            const RecordFilter filter = FilterFor(editTarget, source.id, int(r), line);
            // Records are pruned by the larger of the two bests plus a pixel, so neither search
            // loses a candidate it could still take.
            if (filter.skipRecord
                || RecordOutOfReach(view, source, r, mx, my,
                                    std::max(vertexBest.distance, segmentBest.distance) + 1.0f))
                continue;
            // Only skipVertex is applied here, and every segment touching it is skipped.
            const int skip = filter.skipVertex;
            for (int v = 0; v < count; ++v) {
                if (v == skip)
                    continue;
                const Vec3d p = VertexAt(line.m_Coords, size_t(v));
                if (MeasurePoint(view, p, mx, my, vertexBest, false, distance, depth)
                    && vertexBest.Offer(distance, depth)) {
                    vertexHit = p;
                    vertexRef = {};
                    vertexRef.cloudId = source.id;
                    vertexRef.recordIndex = int32_t(r);
                    vertexRef.hasVertex = true;
                }
            }
            for (int k = 0; k + 1 < count; ++k) {
                if (k == skip || k + 1 == skip)
                    continue;
                if (offerSegment(VertexAt(line.m_Coords, size_t(k)), VertexAt(line.m_Coords, size_t(k + 1)))) {
                    edgeRef = {};
                    edgeRef.cloudId = source.id;
                    edgeRef.recordIndex = int32_t(r);
                    edgeRef.segmentIndex = k;
                    edgeRef.t = t;
                    edgeRef.onFeature = true;
                }
            }
            // A closed line with at least three vertices adds the segment from its last vertex
            // back to vertex 0, reported as segment count - 1.
            if (line.m_Closed && count > 2 && skip != 0 && skip != count - 1) {
                if (offerSegment(VertexAt(line.m_Coords, size_t(count - 1)), VertexAt(line.m_Coords, 0))) {
                    edgeRef = {};
                    edgeRef.cloudId = source.id;
                    edgeRef.recordIndex = int32_t(r);
                    edgeRef.segmentIndex = count - 1;
                    edgeRef.t = t;
                    edgeRef.onFeature = true;
                }
            }
        }
    }

    if (drawing.vertices) {
        const XyzList& list = *drawing.vertices;
        const int count = int(VertexCount(list));
        for (const int index : drawing.vertexIndices) {
            if (index < 0 || index >= count)
                continue;
            const Vec3d p = VertexAt(list, size_t(index));
            if (MeasurePoint(view, p, mx, my, vertexBest, false, distance, depth)
                && vertexBest.Offer(distance, depth)) {
                vertexHit = p;
                vertexRef = {};
                vertexRef.hasVertex = true;
                vertexRef.onDrawing = true;
                vertexRef.drawingVertexIndex = index;
            }
        }
        // Drawing segment i joins vertices i and i + 1, so both must be in range.
        for (const int index : drawing.segmentIndices) {
            if (index < 0 || index + 1 >= count)
                continue;
            if (offerSegment(VertexAt(list, size_t(index)), VertexAt(list, size_t(index + 1)))) {
                edgeRef = {};
                edgeRef.onDrawing = true;
                edgeRef.drawingSegmentIndex = index;
            }
        }
    }

    if (vertexBest.found && Finite(vertexHit)) {
        out = vertexHit;
        vertex = vertexRef;
        return true;
    }
    if (segmentBest.found && Finite(segmentHit)) {
        out = segmentHit;
        edge = edgeRef;
        vertex = {};
        return true;
    }
    return false;
}

// Fixed-width flags for bits 1, 2, 4 and 8, then the mask in hex. For example, 5 gives "VL --- TER
// --- (0x5)".
QString SnapMaskText(std::uint8_t mask)
{
    QString text;
    text += (mask & 1) ? "VL " : "-- ";
    text += (mask & 2) ? "LAS " : "--- ";
    text += (mask & 4) ? "TER " : "--- ";
    text += (mask & 8) ? "ORT " : "--- ";
    text += QStringLiteral("(0x%1)").arg(unsigned(mask), 0, 16);
    return text;
}

SnapKind ChooseSnapWinner(std::uint8_t mask, bool cloudPoint, bool vector, bool terrain, bool orthophoto)
{
    // True when exactly one bit is set. A mask of 0 is not single-bit, so vectors take priority.
    const bool singleBit = mask != 0 && (mask & (mask - 1)) == 0;
    // With one source enabled, a cloud point wins over a vector; with several, vectors come first.
    // Terrain and then orthophoto follow either way. For example, a hit on both with mask 0x3
    // returns Vector, and with 0x2 returns CloudPoint.
    if (singleBit) {
        if (cloudPoint)
            return SnapKind::CloudPoint;
        if (vector)
            return SnapKind::Vector;
    } else {
        if (vector)
            return SnapKind::Vector;
        if (cloudPoint)
            return SnapKind::CloudPoint;
    }
    if (terrain)
        return SnapKind::Terrain;
    if (orthophoto)
        return SnapKind::Orthophoto;
    return SnapKind::None;
}

BoundingBox RecordBound(const LinePolyline& record)
{
    constexpr double kMax = std::numeric_limits<double>::max();
    // The box starts inverted, so a record with no finite vertex stays inverted and
    // RecordOutOfReach treats it as out of reach.
    BoundingBox box{kMax, kMax, kMax, -kMax, -kMax, -kMax};
    for (size_t v = 0; v < record.VertexCount(); ++v) {
        const Vec3d p = VertexAt(record.m_Coords, v);
        // Non-finite vertices are left out of the box.
        if (!Finite(p))
            continue;
        box.minX = std::min(box.minX, p.x);
        box.minY = std::min(box.minY, p.y);
        box.minZ = std::min(box.minZ, p.z);
        box.maxX = std::max(box.maxX, p.x);
        box.maxY = std::max(box.maxY, p.y);
        box.maxZ = std::max(box.maxZ, p.z);
    }
    return box;
}

// One box per record, in record order, so the box index matches the record index used by
// RecordOutOfReach.
std::vector<BoundingBox> RecordBounds(const LineGeometry& geometry)
{
    std::vector<BoundingBox> boxes;
    boxes.reserve(geometry.m_Polylines.size());
    for (const LinePolyline& record : geometry.m_Polylines)
        boxes.push_back(RecordBound(record));
    return boxes;
}

} // namespace korvane
