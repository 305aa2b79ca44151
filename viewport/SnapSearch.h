#pragma once

#include "core/BoundingBox.h"
#include "core/Camera.h"
#include "core/LineGeometry.h"
#include "core/Vec3d.h"
#include "geometry/VertexList.h"
#include "octree/NodeMeshData.h"

#include <QMetaType>

#include <bitset>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace korvane {

// The segment a snap landed on; carried to feature editing so that a vertex
// placed on an edge can be inserted into that edge too.
struct SnapEdgeRef {
    std::string cloudId; // empty for the drawing in progress
    std::int32_t recordIndex = -1;
    std::int32_t segmentIndex = -1;
    double t = 0.0; // 0 at the segment's first vertex, 1 at its second
    bool onFeature = false;
    bool onDrawing = false;
    std::int32_t drawingSegmentIndex = -1;
};

struct SnapVertexRef {
    std::string cloudId;
    std::int32_t recordIndex = -1;
    bool hasVertex = false;
    bool onDrawing = false;
    std::int32_t drawingVertexIndex = -1;
};

// What is being edited: snapping must not catch the feature or vertex that
// follows the mouse.
struct SnapEditTarget {
    std::string shapeSetId;
    int recordIndex = -1;
    int vertexIndex = -1;
    bool wholeFeature = false;
    bool active = false;
};

// Screen geometry of one snap evaluation: the camera's view-projection for
// the reference origin and the window in logical and device pixels.
class SnapProjector
{
public:
    SnapProjector(const Camera& camera, Vec3d origin, int logicalWidth, int logicalHeight, double ratio);

    // Clip coordinates of a world point (computed in float, as on the GPU).
    void Clip(const Vec3d& p, float out[4]) const;
    // Logical pixel position of clip coordinates; false when w <= 1e-6.
    bool ToScreen(const float clip[4], float& x, float& y) const;
    // Logical pixel distance from (mx, my); +infinity when not on screen.
    float DistancePx(const Vec3d& p, double mx, double my) const;
    // Distance in front of the camera along the view axis.
    float ViewDepth(const Vec3d& p) const;
    const float* ViewProjection() const { return m_ViewProj; }
    const Vec3d& Origin() const { return m_Origin; }
    double LogicalWidth() const { return m_DeviceWidth / m_Ratio; }
    double LogicalHeight() const { return m_DeviceHeight / m_Ratio; }

private:
    float m_ViewProj[16];
    float m_View[16];
    Vec3d m_Origin;
    double m_Ratio;
    double m_DeviceWidth;
    double m_DeviceHeight;
};

// Screen distance in logical pixels from the mouse to the rectangle that
// bounds a box's projected corners: 0 when the box reaches behind the camera
// or covers the mouse; +infinity when it lies wholly behind.
float BoxScreenDistance(const SnapProjector& view, const BoundingBox& box, double mx, double my);

// Best-so-far of one search: a candidate wins when it is clearly nearer to the
// mouse (by more than one pixel), or within a one-pixel band and nearer to
// the camera.
struct SnapBest {
    float distance;
    float depth = 3.4028235e38f;
    bool found = false;

    explicit SnapBest(float radius)
        : distance(radius)
    {
    }
    bool Offer(float d, float z)
    {
        if (d < distance - 1.0f || (d < distance + 1.0f && z < depth)) {
            distance = std::min(distance, d);
            depth = z;
            found = true;
            return true;
        }
        return false;
    }
};

// One loaded vector file as snapping sees it; with the records' boxes, the
// records far from the mouse are passed over without touching their vertices.
struct VectorSnapSource {
    std::string id;
    std::shared_ptr<const LineGeometry> geometry;
    std::shared_ptr<const std::vector<BoundingBox>> recordBoxes = nullptr; // none: every record is searched
};

// The box of every record's finite vertices (a record without any gets an
// inverted box, which is never near the mouse).
std::vector<BoundingBox> RecordBounds(const LineGeometry& geometry);
BoundingBox RecordBound(const LinePolyline& record);

// The drawing in progress: its vertices and the indices snapping may use.
struct SnapDrawing {
    const XyzList* vertices = nullptr;
    std::vector<int> vertexIndices;
    std::vector<int> segmentIndices;
    bool HasTargets() const { return vertices && (!vertexIndices.empty() || !segmentIndices.empty()); }
};

// One node that may hold snappable points: its box and a way to its
// decoded points (null when not cached).
struct SnapNode {
    BoundingBox box;
    std::function<NodeMeshDataPtr()> fetch;
};

struct PointSnapStatistics {
    int nodesScanned = 0;
    int nodesUncached = 0;
    int nodesClassHidden = 0;
};

struct PointSnapInput {
    const std::vector<VectorSnapSource>* vectors = nullptr;
    const std::unordered_set<int>* hiddenLayerCodes = nullptr;
    SnapEditTarget editTarget;
    SnapDrawing drawing;
    std::vector<SnapNode> nodes;
    const std::bitset<256>* visibleClasses = nullptr;
    std::function<bool(const Vec3d&)> insideFences; // empty: no fence applies
};

// Cloud points, feature vertices and drawing vertices under the mouse.
bool SnapToPoints(const SnapProjector& view, double mx, double my, float radius, const PointSnapInput& input,
                  Vec3d& out, SnapVertexRef& vertex, float& bestDistance, PointSnapStatistics* statistics);

// Vertices first, then segments, of the vector files and the drawing.
bool SnapToVectors(const SnapProjector& view, double mx, double my, float radius,
                   const std::vector<VectorSnapSource>& vectors, const std::unordered_set<int>& hiddenLayerCodes,
                   const SnapEditTarget& editTarget, const SnapDrawing& drawing, Vec3d& out, SnapEdgeRef& edge,
                   SnapVertexRef& vertex);

// The text of a snap mask in the diagnostics: "VL LAS TER ORT (0x7)".
QString SnapMaskText(std::uint8_t mask);

// The winner among valid candidates: a single-bit mask prefers the cloud
// point search, several bits prefer the vector search.
enum class SnapKind : std::uint8_t { None = 0, Vector = 1, CloudPoint = 2, Terrain = 4, Orthophoto = 8 };
SnapKind ChooseSnapWinner(std::uint8_t mask, bool cloudPoint, bool vector, bool terrain, bool orthophoto);

} // namespace korvane

Q_DECLARE_METATYPE(korvane::SnapEdgeRef)
