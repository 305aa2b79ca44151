#pragma once

#include "core/DrawingKind.h"
#include "geometry/VertexList.h"

#include <QObject>

#include <vector>

namespace korvane {

// The shape being drawn in the viewport: armed flag, target layer, kind,
// placed vertices and the hover point the rubber band follows. Clicks become
// vertices; shapes that complete by count (point, circle, arc, rectangle,
// fence footprint) commit on their last click, the others on Finish. Commits
// are reported as signals; writing them is the editing layer's job.
class PolylineDrawingTool : public QObject
{
    Q_OBJECT

public:
    explicit PolylineDrawingTool(QObject* parent = nullptr);

    // Arming with another kind drops the vertices; re-arming the same kind
    // only changes the layer code.
    void Arm(int layerCode, DrawingKind kind);
    void Disarm();
    void ClearVertices();
    // Drops the vertices (the tool stays armed).
    void Cancel();
    void AddVertex(double x, double y, double z);
    void RemoveLastVertex();
    // Closes a Polygon or Polygon auto-complete of at least three vertices.
    void ClosePolygon();
    // Commits the shape in progress (a right click, or the MCP drawing tools).
    void Finish();
    void SetHover(double x, double y, double z, bool valid);

    bool IsArmed() const { return m_Armed; }
    int LayerCode() const { return m_LayerCode; }
    DrawingKind Kind() const { return m_Kind; }
    // x, y, z per vertex, in drawing order.
    const XyzList& Vertices() const { return m_Vertices; }
    int VertexCount() const { return int(m_Vertices.size() / 3); }
    bool IsHoverValid() const { return m_HoverValid; }
    void HoverPoint(double& x, double& y, double& z) const;
    // (0, 0, 0) when there is no vertex.
    void FirstVertex(double& x, double& y, double& z) const;

signals:
    void ArmedChanged(bool armed, korvane::DrawingKind kind);
    void PointCommitted(int layerCode, double x, double y, double z);
    void PolylineCommitted(int layerCode, const korvane::XyzList& vertices);
    void PolygonCommitted(int layerCode, const korvane::XyzList& vertices);
    void PolygonAutoCompleteRequested(int layerCode, const korvane::XyzList& vertices);
    void CutPolygonRequested(int layerCode, const korvane::XyzList& vertices);
    void FenceFootprintCommitted(int layerCode, const korvane::XyzList& corners);
    void VertexAdded(korvane::DrawingKind kind, int index, double x, double y, double z);
    void LastVertexRemoved(korvane::DrawingKind kind, int remaining);
    void DrawingCancelled(korvane::DrawingKind kind, int discarded);

private:
    void CommitByCount();
    void CommitRectangle(bool horizontal);
    XyzList TakeVertices();

    bool m_Armed = false;
    int m_LayerCode = 0;
    DrawingKind m_Kind = DrawingKind::Polyline;
    XyzList m_Vertices;
    bool m_HoverValid = false;
    double m_HoverX = 0.0;
    double m_HoverY = 0.0;
    double m_HoverZ = 0.0;
};

// Whether the user ends a shape of this kind (Polyline, Polygon, Polygon
// auto-complete, Curve, Cut polygon): the kinds that complete by their count
// of clicks end on their last click instead.
bool EndsOnRequest(DrawingKind kind);

// The vertices and segments of the drawing in progress that snapping may
// use: for Polyline, Polygon, Polygon auto-complete, Curve and Cut polygon
// with at least two vertices, 0 .. count - 2 in both lists (every vertex but
// the one under the cursor; every segment i -> i + 1); otherwise empty.
struct SegmentIndices {
    std::vector<int> vertices;
    std::vector<int> segments;
};
SegmentIndices InProgressSegmentIndices(DrawingKind kind, int vertexCount);

// The rectangle with edge A -> B whose opposite edge passes through C's
// offset from it: corners A, B, B + w p, A + w p, with p the unit direction in
// the plane of A, B, C perpendicular to A -> B and w = (C - B) . p. False when
// A -> B is shorter than tolerance, the points are collinear or |w| is below
// tolerance. corners receives four x, y, z triples.
bool RectangleFromThreePoints(const double a[3], const double b[3], const double c[3], XyzList& corners,
                              double tolerance);

} // namespace korvane
