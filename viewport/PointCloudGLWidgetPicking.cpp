// Screen-to-world queries: rays, the drawing plane, the nearest cloud point,
// the ground height, the fence test and the two fence-editing drags.
#include "viewport/PointCloudGLWidget.h"

#include "geometry/TerrainHeight.h"
#include "octree/LodRenderManagerGL.h"
#include "octree/NodeMeshCache.h"
#include "octree/OctreeHierarchy.h"
#include "viewport/PolylineDrawingTool.h"

#include <cmath>

namespace korvane {

// Corners are four xy pairs, and edges 0-1 and 0-3 give the axes u and v. One corner is moved to
// (x, y) while the opposite corner stays fixed and the box keeps its axes. The two neighbours
// follow along their axes. An out-of-range corner or a degenerate edge returns the corners
// unchanged.
std::array<double, 8> ResizeFootprintCorner(const std::array<double, 8>& corners, int corner, double x, double y)
{
    std::array<double, 8> result = corners;
    if (corner < 0 || corner > 3)
        return result;
    const auto at = [&](int i) { return Vec3d{corners[size_t(2 * i)], corners[size_t(2 * i + 1)], 0.0}; };
    Vec3d u = at(1) - at(0);
    Vec3d v = at(3) - at(0);
    if (Length(u) <= 1e-9 || Length(v) <= 1e-9)
        return result;
    u = u / Length(u);
    v = v / Length(v);
    // Neighbour along v, neighbour along u and the opposite corner.
    static constexpr int kTable[4][3] = {{1, 3, 2}, {0, 2, 3}, {3, 1, 0}, {2, 0, 1}};
    const Vec3d o = at(kTable[corner][2]);
    const Vec3d moved{x - o.x, y - o.y, 0.0};
    // Each side is kept at least 0.1 long while its sign is kept: 0.05 becomes 0.1, -0.03 becomes
    // -0.1 and 0 becomes 0.1. Dragging past the opposite corner therefore flips the box instead of
    // collapsing it.
    const auto atLeast = [](double value) {
        if (std::abs(value) < 0.1)
            return value < 0.0 ? -0.1 : 0.1;
        return value;
    };
    // For example, corners (0,0),(10,0),(10,5),(0,5) with corner 2 dragged to (12,7) give u=(1,0),
    // v=(0,1), opposite corner (0,0), b=12 and c=7. Corner 2 goes to (12,7), corner 3 to (0,7) and
    // corner 1 to (12,0).
    const double b = atLeast(Dot(moved, u));
    const double c = atLeast(Dot(moved, v));
    const auto set = [&](int i, const Vec3d& p) {
        result[size_t(2 * i)] = p.x;
        result[size_t(2 * i + 1)] = p.y;
    };
    set(corner, o + u * b + v * c);
    set(kTable[corner][0], o + v * c);
    set(kTable[corner][1], o + u * b);
    return result;
}

// Rotates each corner about (cx, cy) by angle radians, counterclockwise for positive angles. For
// example, (1,0) about the origin by pi/2 becomes (0,1).
std::array<double, 8> RotateFootprint(const std::array<double, 8>& corners, double cx, double cy, double angle)
{
    std::array<double, 8> result{};
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    for (size_t i = 0; i < 4; ++i) {
        const double dx = corners[2 * i] - cx;
        const double dy = corners[2 * i + 1] - cy;
        result[2 * i] = cx + dx * c - dy * s;
        result[2 * i + 1] = cy + dx * s + dy * c;
    }
    return result;
}

// Takes widget coordinates in logical pixels with y down. It flips y, scales by the device pixel
// ratio and unprojects at depth value 1.0, the value IntersectDrawingPlane uses for its near
// point. Orthographic cameras give parallel rays from that point along the projection direction.
// Perspective cameras give rays from the camera position through it. The direction is returned
// normalised.
bool PointCloudGLWidget::WidgetToWorldRay(int x, int y, Vec3d& origin, Vec3d& direction) const
{
    const double ratio = devicePixelRatio() > 0 ? devicePixelRatio() : 1.0;
    Vec3d nearPoint;
    if (!UnprojectPixel(x * ratio, (height() - 1 - y) * ratio, 1.0, int(width() * ratio), int(height() * ratio),
                        nearPoint))
        return false;
    if (m_Camera.IsOrthographic()) {
        origin = nearPoint;
        direction = m_Camera.DirectionOfProjection();
    } else {
        origin = m_Camera.Position();
        direction = nearPoint - origin;
    }
    const double length = Length(direction);
    // Written as a negated comparison so a NaN length is rejected as well.
    if (!(length >= 1e-9))
        return false;
    direction = direction / length;
    return true;
}

// Expects device coordinates already flipped, unlike WidgetToWorldRay. The plane passes through
// the first three drawing vertices, and collinear vertices give no plane. Rays within about 3
// degrees of the plane (|cos| below 0.05 against the normal) are rejected, since their hit would
// lie far away and move wildly.
bool PointCloudGLWidget::IntersectDrawingPlane(int xd, int yd, int deviceWidth, int deviceHeight, Vec3d& out) const
{
    if (!m_DrawingTool || m_DrawingTool->VertexCount() < 3)
        return false;
    const XyzList& list = m_DrawingTool->Vertices();
    const Vec3d a{list[0], list[1], list[2]};
    const Vec3d b{list[3], list[4], list[5]};
    const Vec3d c{list[6], list[7], list[8]};
    const Vec3d normal = Cross(b - a, c - a);
    if (Dot(normal, normal) <= 1e-12)
        return false;
    Vec3d nearPoint;
    Vec3d farPoint;
    if (!UnprojectPixel(xd, yd, 1.0, deviceWidth, deviceHeight, nearPoint)
        || !UnprojectPixel(xd, yd, 0.001, deviceWidth, deviceHeight, farPoint))
        return false;
    const Vec3d ray = farPoint - nearPoint;
    if (Length(ray) < 1e-9 || Length(normal) < 1e-9)
        return false;
    const Vec3d n = normal / Length(normal);
    const Vec3d d = ray / Length(ray);
    const double facing = Dot(n, d);
    if (facing > -0.05 && facing < 0.05)
        return false;
    // Ray parameter t = n·(a − near) / n·d, measured from the near point.
    out = nearPoint + d * (Dot(n, a - nearPoint) / facing);
    return true;
}

// With no fences every point counts as inside. Otherwise a point is inside if any box holds it: z
// between the bottom and top, and its projections onto the unnormalised edge vectors from corner
// c0 between 0 and the squared edge length. For example, u=(4,0) with dx=3 gives du=12, which is
// within 16. Degenerate boxes are skipped.
bool PointCloudGLWidget::PointInsideEnabledFences(const Vec3d& p) const
{
    if (m_FenceClip.empty())
        return true;
    for (const FenceClipBox& box : m_FenceClip) {
        if (p.z < box.bottomZ || p.z > box.topZ)
            continue;
        const double uu = box.ux * box.ux + box.uy * box.uy;
        const double vv = box.vx * box.vx + box.vy * box.vy;
        if (uu <= 1e-18 || vv <= 1e-18)
            continue;
        const double dx = p.x - box.c0x;
        const double dy = p.y - box.c0y;
        const double du = dx * box.ux + dy * box.uy;
        const double dv = dx * box.vx + dy * box.vy;
        if (du >= 0.0 && du <= uu && dv >= 0.0 && dv <= vv)
            return true;
    }
    return false;
}

// The returned test captures this and reads m_FenceClip at call time, so it must not outlive the
// widget.
std::function<bool(const Vec3d&)> PointCloudGLWidget::EnabledFenceTest() const
{
    return [this](const Vec3d& p) { return PointInsideEnabledFences(p); };
}

namespace {

double BoxDistanceSquared(const BoundingBox& box, const Vec3d& p, bool planOnly)
{
    const double dx = std::max({box.minX - p.x, 0.0, p.x - box.maxX});
    const double dy = std::max({box.minY - p.y, 0.0, p.y - box.maxY});
    const double dz = planOnly ? 0.0 : std::max({box.minZ - p.z, 0.0, p.z - box.maxZ});
    return dx * dx + dy * dy + dz * dz;
}

// Without a classification array every point counts as class 0. Indices past the end of a short
// array are let through.
bool PointCounts(const NodeMeshData& mesh, size_t i, const std::bitset<256>& classes)
{
    if (mesh.classifications.empty())
        return classes.test(0);
    return i >= mesh.classifications.size() || classes.test(mesh.classifications[i]);
}

// Hands `visit(mesh, i)` every point of the selected, cached nodes of the
// shown clouds among `clouds` whose node `wanted` lets through; `wanted` is
// asked node by node, after the points of the nodes before it were visited.
template <typename Wanted, typename Visit>
void ForEachSelectedPoint(const std::vector<LodRenderManagerGL*>& clouds,
                          const std::unordered_set<std::string>& hidden, Wanted wanted, Visit visit)
{
    for (LodRenderManagerGL* manager : clouds) {
        if (!manager || hidden.contains(manager->CloudId()) || !manager->Hierarchy())
            continue;
        NodeMeshCache* cache = manager->Cache();
        for (const std::string& name : manager->SelectedNodes()) {
            const OctreeNode* node = manager->Hierarchy()->FindNode(name);
            if (!node || !wanted(*node))
                continue;
            const NodeMeshDataPtr mesh = cache ? cache->Get(name) : nullptr;
            if (!mesh)
                continue;
            // The smaller of pointCount and the stored triples, so no position is read past the
            // buffer.
            const size_t count = std::min<size_t>(size_t(mesh->pointCount), mesh->positions.size() / 3);
            for (size_t i = 0; i < count; ++i)
                visit(*mesh, i);
        }
    }
}

} // namespace

// Searches depth-first through the whole octree of each shown snap cloud, using whatever node
// meshes are cached. Nodes farther than the current best are pruned. The limit shrinks with each
// closer hit, so later pruning is tighter. The strict comparison keeps the first of equally near
// points. A radius that is not positive, or is NaN, finds nothing.
bool PointCloudGLWidget::FindNearestCloudPoint(const Vec3d& point, double radius, Vec3d& out) const
{
    if (!(radius > 0.0))
        return false;
    double limit = radius * radius;
    bool found = false;
    for (LodRenderManagerGL* manager : m_SnapClouds) {
        if (!manager || m_HiddenClouds.contains(manager->CloudId()) || !manager->Hierarchy())
            continue;
        NodeMeshCache* cache = manager->Cache();
        std::vector<const OctreeNode*> stack;
        if (manager->Hierarchy()->Root())
            stack.push_back(manager->Hierarchy()->Root());
        while (!stack.empty()) {
            const OctreeNode* node = stack.back();
            stack.pop_back();
            if (BoxDistanceSquared(node->box, point, false) > limit)
                continue;
            // Children are pushed before the mesh check, so a node without a cached mesh still
            // leads to cached descendants.
            for (const OctreeNode* child : node->children) {
                if (child)
                    stack.push_back(child);
            }
            const NodeMeshDataPtr mesh = cache ? cache->Get(node->name) : nullptr;
            if (!mesh)
                continue;
            const size_t count = std::min<size_t>(size_t(mesh->pointCount), mesh->positions.size() / 3);
            for (size_t i = 0; i < count; ++i) {
                if (!PointCounts(*mesh, i, m_VisibleClasses))
                    continue;
                const Vec3d p{mesh->positions[3 * i], mesh->positions[3 * i + 1], mesh->positions[3 * i + 2]};
                const Vec3d d = p - point;
                const double squared = Dot(d, d);
                if (squared < limit && PointInsideEnabledFences(p)) {
                    limit = squared;
                    out = p;
                    found = true;
                }
            }
        }
    }
    return found;
}

// Only selected, cached nodes are searched. Matches are appended to out without clearing it, and
// points exactly at the radius are included.
void PointCloudGLWidget::CloudPointsNear(const Vec3d& centre, double radius, std::vector<Vec3d>& out) const
{
    const double limit = radius * radius;
    ForEachSelectedPoint(
        m_SnapClouds, m_HiddenClouds,
        [&](const OctreeNode& node) { return BoxDistanceSquared(node.box, centre, false) <= limit; },
        [&](const NodeMeshData& mesh, size_t i) {
            const double* p = &mesh.positions[3 * i];
            const Vec3d point{p[0], p[1], p[2]};
            const Vec3d offset = point - centre;
            if (Dot(offset, offset) <= limit && PointCounts(mesh, i, m_VisibleClasses)
                && PointInsideEnabledFences(point))
                out.push_back(point);
        });
}

// Gathers the points nearest in plan to (x, y) from selected nodes, then fits a plane through them
// for z. Until the candidate set is full every node is read. After that, a node is read only if
// its plan distance beats the worst candidate.
bool PointCloudGLWidget::TerrainZAt(double x, double y, double& z) const
{
    NearestSurfaceCandidates nearest;
    const Vec3d query{x, y, 0.0};
    ForEachSelectedPoint(
        m_SnapClouds, m_HiddenClouds,
        [&](const OctreeNode& node) {
            return nearest.count < NearestSurfaceCandidates::kCapacity
                   || BoxDistanceSquared(node.box, query, true) < nearest.worstSquaredDistance;
        },
        [&](const NodeMeshData& mesh, size_t i) {
            if (!PointCounts(mesh, i, m_VisibleClasses))
                return;
            const double* p = &mesh.positions[3 * i];
            // The emptiness check skips building the point when no fences exist.
            if (!m_FenceClip.empty() && !PointInsideEnabledFences({p[0], p[1], p[2]}))
                return;
            OfferTerrainCandidate(nearest, p[0], p[1], p[2], x, y);
        });
    return FitTerrainPlane(nearest.entries.data(), nearest.count, x, y, z);
}

// Returns widget coordinates, and false when ToScreen rejects the clip position.
bool PointCloudGLWidget::ProjectToWidget(const Vec3d& world, QPointF& out) const
{
    const SnapProjector view(m_Camera, m_ReferenceOrigin, width(), height(), devicePixelRatio());
    float clip[4];
    view.Clip(world, clip);
    float x = 0.0f;
    float y = 0.0f;
    if (!view.ToScreen(clip, x, y))
        return false;
    out = QPointF(x, y);
    return true;
}

// Works only in fence-adjust mode once a reference origin exists. It tests the eight handles of
// every fence, four corners on the bottom and top rings, within 16 pixels. A handle wins if it is
// over 1 pixel nearer, and a top handle beats a bottom one within 1 pixel: bottom at 5.0, then top
// at 5.8, picks the top.
bool PointCloudGLWidget::PickFenceHandle(const QPoint& press)
{
    if (!m_FenceAdjust || m_Fences.empty() || !m_ReferenceOriginSet)
        return false;
    const FenceDisplay* bestFence = nullptr;
    int bestCorner = -1;
    bool bestTop = false;
    double best = 0.0;
    for (const FenceDisplay& fence : m_Fences) {
        for (int corner = 0; corner < 4; ++corner) {
            for (const bool top : {false, true}) {
                QPointF screen;
                const Vec3d world{fence.corners[size_t(2 * corner)], fence.corners[size_t(2 * corner + 1)],
                                  top ? fence.topZ : fence.bottomZ};
                if (!ProjectToWidget(world, screen))
                    continue;
                const double distance = std::hypot(screen.x() - press.x(), screen.y() - press.y());
                if (distance > 16.0)
                    continue;
                const bool better = !bestFence || distance < best - 1.0
                                    || (top && !bestTop && distance < best + 1.0);
                if (better) {
                    bestFence = &fence;
                    bestCorner = corner;
                    bestTop = top;
                    best = distance;
                }
            }
        }
    }
    if (!bestFence)
        return false;
    m_HandleDrag = {};
    m_HandleDrag.active = true;
    m_HandleDrag.fenceId = bestFence->id;
    m_HandleDrag.corner = bestCorner;
    m_HandleDrag.topRing = bestTop;
    m_HandleDrag.pressX = press.x();
    m_HandleDrag.pressY = press.y();
    // The press-time footprint and height are stored so each drag step is computed from them, not
    // from the previous step.
    m_HandleDrag.corners = bestFence->corners;
    m_HandleDrag.ringZ = bestTop ? bestFence->topZ : bestFence->bottomZ;
    const Vec3d view = m_Camera.DirectionOfProjection();
    const double horizontal = std::hypot(view.x, view.y);
    // When looking straight down, viewX/viewY keep their reset values, which disables height
    // dragging in DragFenceHandle.
    if (horizontal >= 1e-6) {
        m_HandleDrag.viewX = view.x / horizontal;
        m_HandleDrag.viewY = view.y / horizontal;
    }
    return true;
}

// Vertical motion of at least 3 pixels changes the ring height. Rays at the press x are met with a
// vertical plane through the corner, facing the horizontal view direction, and their z difference
// is added. Horizontal motion of at least 3 pixels moves the corner within the ring's plane by the
// difference of two hits. An update is always emitted, falling back to press-time values.
void PointCloudGLWidget::DragFenceHandle(int x, int y)
{
    const FenceHandleDrag& drag = m_HandleDrag;
    if (!drag.active || drag.corner < 0)
        return;
    std::array<double, 8> footprint = drag.corners;
    double ringZ = drag.ringZ;
    const Vec3d corner{drag.corners[size_t(2 * drag.corner)], drag.corners[size_t(2 * drag.corner + 1)], drag.ringZ};
    const auto meetVertical = [&](int px, int py, Vec3d& hit) {
        Vec3d origin;
        Vec3d direction;
        if (!WidgetToWorldRay(px, py, origin, direction))
            return false;
        const double facing = direction.x * drag.viewX + direction.y * drag.viewY;
        if (std::abs(facing) < 1e-9)
            return false;
        // Distance along the ray to the plane through the corner whose normal is (viewX, viewY,
        // 0). Hits behind the ray origin are refused.
        const double t = ((corner.x - origin.x) * drag.viewX + (corner.y - origin.y) * drag.viewY) / facing;
        if (t <= 0.0)
            return false;
        hit = origin + direction * t;
        return true;
    };
    const auto meetHorizontal = [&](int px, int py, Vec3d& hit) {
        Vec3d origin;
        Vec3d direction;
        if (!WidgetToWorldRay(px, py, origin, direction) || std::abs(direction.z) < 1e-9)
            return false;
        const double t = (drag.ringZ - origin.z) / direction.z;
        if (t <= 0.0)
            return false;
        hit = origin + direction * t;
        return true;
    };
    if ((drag.viewX != 0.0 || drag.viewY != 0.0) && std::abs(y - drag.pressY) >= 3) {
        Vec3d now;
        Vec3d then;
        if (meetVertical(drag.pressX, y, now) && meetVertical(drag.pressX, drag.pressY, then))
            ringZ = drag.ringZ + now.z - then.z;
    }
    if (std::abs(x - drag.pressX) >= 3) {
        Vec3d now;
        Vec3d then;
        if (meetHorizontal(x, drag.pressY, now) && meetHorizontal(drag.pressX, drag.pressY, then))
            footprint = ResizeFootprintCorner(drag.corners, drag.corner, corner.x + now.x - then.x,
                                              corner.y + now.y - then.y);
    }
    emit FenceHandleDragged(drag.fenceId, drag.topRing, footprint, ringZ);
}

// Meets the ray with the plane z = planeZ and adds the signed angle between the previous and
// current directions from the centre, using atan2(cross, dot). Adding step by step avoids a jump
// when crossing ±pi. For example, last (1,0) and now (0,1) add pi/2. Hits behind the ray or at the
// centre are ignored.
void PointCloudGLWidget::DragFenceRotation(int x, int y)
{
    FenceRotateDrag& drag = m_RotateDrag;
    Vec3d origin;
    Vec3d direction;
    if (!drag.active || !WidgetToWorldRay(x, y, origin, direction) || std::abs(direction.z) < 1e-9)
        return;
    const double t = (drag.planeZ - origin.z) / direction.z;
    if (t <= 0.0)
        return;
    const Vec3d hit = origin + direction * t;
    const double nx = hit.x - drag.centerX;
    const double ny = hit.y - drag.centerY;
    if (nx * nx + ny * ny < 1e-12)
        return;
    drag.angle += std::atan2(drag.lastX * ny - drag.lastY * nx, drag.lastX * nx + drag.lastY * ny);
    drag.lastX = nx;
    drag.lastY = ny;
    emit FenceRotateDragged(drag.fenceId, RotateFootprint(drag.corners, drag.centerX, drag.centerY, drag.angle));
}

} // namespace korvane
