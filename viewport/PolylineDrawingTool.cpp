/*
 * Implements the drawing tool's state machine. Arm and Disarm set the target layer and kind.
 * AddVertex appends a click and then lets CommitByCount commit the kinds that complete by count,
 * while Finish and ClosePolygon end the kinds the user closes. Vertices live in one flat XyzList
 * of three doubles per vertex, so VertexCount is its size over three. Committing paths take the
 * list with TakeVertices and leave it empty; the auto-complete and cut-polygon requests emit the
 * vertices and keep them.
 */
#include "viewport/PolylineDrawingTool.h"

#include "core/Vec3d.h"
#include "geometry/CurveSampling.h"

#include <cmath>
#include <utility>

namespace korvane {

namespace {

// Segment counts handed to the circle and arc samplers, and the samples per span handed to
// DensifyCurve; the sampling functions decide how they are used.
constexpr int kCircleSegments = 64;
constexpr int kArcSegments = 64;
constexpr int kCurveSamplesPerSpan = 16;
// Edge lengths at or below this count as zero, both for a rectangle's second click and inside
// RectangleFromThreePoints.
constexpr double kDegenerate = 1e-9;

// Reads the triple at 3 * index with no bounds check, so callers check VertexCount first.
Vec3d VertexAt(const XyzList& list, int index)
{
    const auto i = std::size_t(index) * 3;
    return {list[i], list[i + 1], list[i + 2]};
}

void Append(XyzList& list, Vec3d v)
{
    list.insert(list.end(), {v.x, v.y, v.z});
}

} // namespace

PolylineDrawingTool::PolylineDrawingTool(QObject* parent)
    : QObject(parent)
{
}

// The layer code is always updated. ArmedChanged fires only when the tool was disarmed or the kind
// changes, so re-arming the same kind emits nothing.
void PolylineDrawingTool::Arm(int layerCode, DrawingKind kind)
{
    if (m_Armed && m_Kind != kind)
        m_Vertices.clear();
    const bool announce = !m_Armed || m_Kind != kind;
    m_LayerCode = layerCode;
    if (!announce)
        return;
    m_Kind = kind;
    m_Armed = true;
    emit ArmedChanged(true, kind);
}

// Swapping with a fresh list releases the buffer rather than only emptying it. The kind is kept so
// that ArmedChanged can report which kind was disarmed.
void PolylineDrawingTool::Disarm()
{
    const bool wasArmed = m_Armed;
    m_Armed = false;
    XyzList().swap(m_Vertices);
    m_HoverValid = false;
    m_LayerCode = 0;
    if (wasArmed)
        emit ArmedChanged(false, m_Kind);
}

void PolylineDrawingTool::ClearVertices()
{
    m_Vertices.clear();
}

// DrawingCancelled fires only when at least one vertex was dropped, and it carries that count.
void PolylineDrawingTool::Cancel()
{
    if (!m_Armed)
        return;
    const int dropped = VertexCount();
    m_Vertices.clear();
    if (dropped > 0)
        emit DrawingCancelled(m_Kind, dropped);
}

// VertexAdded carries the count after the insert, so the first click reports 1. CommitByCount runs
// after the signal, so listeners see the click before a commit empties the list.
void PolylineDrawingTool::AddVertex(double x, double y, double z)
{
    if (!m_Armed)
        return;
    m_Vertices.insert(m_Vertices.end(), {x, y, z});
    emit VertexAdded(m_Kind, VertexCount(), x, y, z);
    CommitByCount();
}

// Works armed or not; with no vertex it emits nothing. CommitRectangle also uses it to reject a
// zero-length second click.
void PolylineDrawingTool::RemoveLastVertex()
{
    if (m_Vertices.size() < 3)
        return;
    m_Vertices.resize(m_Vertices.size() - 3);
    emit LastVertexRemoved(m_Kind, VertexCount());
}

// A Polygon is taken out and committed, so the list is empty afterwards; an auto-complete request
// emits the vertices and leaves them in place.
void PolylineDrawingTool::ClosePolygon()
{
    if (!m_Armed || VertexCount() < 3)
        return;
    if (m_Kind == DrawingKind::Polygon)
        emit PolygonCommitted(m_LayerCode, TakeVertices());
    else if (m_Kind == DrawingKind::PolygonAutoComplete)
        emit PolygonAutoCompleteRequested(m_LayerCode, m_Vertices);
}

// Polygon kinds go through ClosePolygon with its three-vertex minimum; the others need two. Any
// other kind with two or more pending vertices reaches the final branch as a plain polyline, for
// example an Arc after two clicks.
void PolylineDrawingTool::Finish()
{
    if (!m_Armed)
        return;
    const int n = VertexCount();
    switch (m_Kind) {
    case DrawingKind::Polygon:
    case DrawingKind::PolygonAutoComplete:
        ClosePolygon();
        return;
    default:
        break;
    }
    if (n < 2)
        return;
    if (m_Kind == DrawingKind::Curve) {
        XyzList raw = TakeVertices();
        // When DensifyCurve returns nothing, the raw clicks are committed instead.
        XyzList smooth = DensifyCurve(raw, kCurveSamplesPerSpan);
        emit PolylineCommitted(m_LayerCode, smooth.empty() ? raw : smooth);
    } else if (m_Kind == DrawingKind::CutPolygon) {
        // The cut request keeps the vertices; only a signal is emitted.
        emit CutPolygonRequested(m_LayerCode, m_Vertices);
    } else {
        emit PolylineCommitted(m_LayerCode, TakeVertices());
    }
}

// An invalid hover keeps the previous coordinates, so readers must check IsHoverValid before using
// HoverPoint.
void PolylineDrawingTool::SetHover(double x, double y, double z, bool valid)
{
    if (!m_Armed)
        return;
    m_HoverValid = valid;
    if (!valid)
        return;
    m_HoverX = x;
    m_HoverY = y;
    m_HoverZ = z;
}

void PolylineDrawingTool::HoverPoint(double& x, double& y, double& z) const
{
    x = m_HoverX;
    y = m_HoverY;
    z = m_HoverZ;
}

void PolylineDrawingTool::FirstVertex(double& x, double& y, double& z) const
{
    const Vec3d first = m_Vertices.size() >= 3 ? VertexAt(m_Vertices, 0) : Vec3d{};
    x = first.x;
    y = first.y;
    z = first.z;
}

// std::exchange moves the list out and leaves the member empty in one step.
XyzList PolylineDrawingTool::TakeVertices()
{
    return std::exchange(m_Vertices, {});
}

// Point commits on click 1, Circle on click 2 and Arc on click 3. Each case copies its vertices
// and clears the list before emitting.
void PolylineDrawingTool::CommitByCount()
{
    const int n = VertexCount();
    switch (m_Kind) {
    case DrawingKind::Point:
        if (n == 1) {
            const Vec3d p = VertexAt(m_Vertices, 0);
            m_Vertices.clear();
            emit PointCommitted(m_LayerCode, p.x, p.y, p.z);
        }
        break;
    case DrawingKind::Circle:
        if (n == 2) {
            const Vec3d centre = VertexAt(m_Vertices, 0);
            const Vec3d edge = VertexAt(m_Vertices, 1);
            m_Vertices.clear();
            // The radius is horizontal only, and the ring lies at the centre's z. For example,
            // centre (0, 0, 5) and edge (3, 4, 9) give radius 5 at z 5. When the sampler returns
            // an empty ring, nothing is committed.
            const double radius = std::hypot(edge.x - centre.x, edge.y - centre.y);
            XyzList ring = SampleCircle(centre.x, centre.y, centre.z, radius, kCircleSegments);
            if (!ring.empty())
                emit PolygonCommitted(m_LayerCode, ring);
        }
        break;
    case DrawingKind::Arc:
        if (n == 3) {
            const Vec3d s = VertexAt(m_Vertices, 0);
            const Vec3d e = VertexAt(m_Vertices, 1);
            const Vec3d t = VertexAt(m_Vertices, 2);
            m_Vertices.clear();
            // The arc runs from s to e through t. When the sampler returns nothing, the start and
            // end are committed as a two-vertex line.
            XyzList arc = SampleArcThroughPoints(s.x, s.y, s.z, e.x, e.y, e.z, t.x, t.y, t.z, kArcSegments);
            if (arc.empty()) {
                Append(arc, s);
                Append(arc, e);
            }
            emit PolylineCommitted(m_LayerCode, arc);
        }
        break;
    case DrawingKind::Rectangle:
        CommitRectangle(false);
        break;
    case DrawingKind::FenceFootprint:
        CommitRectangle(true);
        break;
    default:
        break;
    }
}

// On the second click only the distance is checked, horizontal for fences and 3D otherwise; a
// distance at or below kDegenerate removes that click so the user clicks again. The third click
// takes all vertices, so a rejected rectangle leaves the tool empty with nothing committed.
void PolylineDrawingTool::CommitRectangle(bool horizontal)
{
    const int n = VertexCount();
    if (n == 2) {
        const Vec3d d = VertexAt(m_Vertices, 1) - VertexAt(m_Vertices, 0);
        const double distance = horizontal ? std::hypot(d.x, d.y) : Length(d);
        if (distance <= kDegenerate)
            RemoveLastVertex();
        return;
    }
    if (n != 3)
        return;
    XyzList clicks = TakeVertices();
    if (horizontal) {
        // Indices 5 and 8 are the z of the second and third clicks. Setting both to the first
        // click's z (index 2) makes the footprint lie in a horizontal plane.
        clicks[5] = clicks[2];
        clicks[8] = clicks[2];
    }
    XyzList corners;
    if (!RectangleFromThreePoints(&clicks[0], &clicks[3], &clicks[6], corners, kDegenerate))
        return;
    if (horizontal)
        emit FenceFootprintCommitted(m_LayerCode, corners);
    else
        emit PolygonCommitted(m_LayerCode, corners);
}

bool EndsOnRequest(DrawingKind kind)
{
    switch (kind) {
    case DrawingKind::Polyline:
    case DrawingKind::Polygon:
    case DrawingKind::PolygonAutoComplete:
    case DrawingKind::Curve:
    case DrawingKind::CutPolygon:
        return true;
    default:
        return false;
    }
}

// Example: a Polyline with 4 vertices gives vertices {0, 1, 2} and segments {0, 1, 2}. With fewer
// than 2 vertices the loop never runs.
SegmentIndices InProgressSegmentIndices(DrawingKind kind, int vertexCount)
{
    SegmentIndices indices;
    if (!EndsOnRequest(kind))
        return indices;
    for (int i = 0; i + 1 < vertexCount; ++i) {
        indices.vertices.push_back(i);
        indices.segments.push_back(i);
    }
    return indices;
}

bool RectangleFromThreePoints(const double a[3], const double b[3], const double c[3], XyzList& corners,
                              double tolerance)
{
    const Vec3d pa{a[0], a[1], a[2]};
    const Vec3d pb{b[0], b[1], b[2]};
    const Vec3d pc{c[0], c[1], c[2]};
    const Vec3d edge = pb - pa;
    const double edgeLength = Length(edge);
    if (edgeLength < tolerance)
        return false;
    // The normal is zero when C lies on the line through A and B.
    const Vec3d normal = Cross(edge, pc - pa);
    if (Length(normal) <= 1e-12)
        return false;
    // In the plane of the three points, perpendicular to A -> B, towards C.
    const Vec3d p = Normalized(Cross(normal, edge));
    // p lies in the plane and points toward C's side, so w is C's distance from line AB. Example:
    // A (0,0,0), B (4,0,0), C (1,3,0) gives p = (0,1,0), w = 3 and corners (0,0,0), (4,0,0),
    // (4,3,0), (0,3,0).
    const double w = Dot(pc - pb, p);
    if (std::abs(w) < tolerance)
        return false;
    corners.clear();
    Append(corners, pa);
    Append(corners, pb);
    Append(corners, pb + p * w);
    Append(corners, pa + p * w);
    return true;
}

} // namespace korvane
