// Snapping: which world point the 3D cursor takes for a mouse position,
// from cloud points, vector vertices and segments, the perpendicular guide,
// a plane fitted to the drawn terrain or an orthophoto plane.
#include "viewport/PointCloudGLWidget.h"

#include "core/logging/LogStream.h"
#include "geometry/RaySurfaceHit.h"
#include "octree/LodRenderManagerGL.h"
#include "octree/NodeMeshCache.h"
#include "octree/OctreeHierarchy.h"
#include "viewport/PolylineDrawingTool.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace korvane {

// --- Settings

void PointCloudGLWidget::SetSnapElementsMask(int mask)
{
    // Only the low 4 bits are kept, so 0x1f becomes 0x0f. While stereo snapping is active the mask
    // goes to the saved mask, which is restored on leaving stereo, and otherwise to the runtime
    // mask.
    const auto bits = std::uint8_t(mask & 0x0f);
    if (m_StereoSnap.IsActive())
        m_StereoSnap.SetSavedMask(bits);
    else
        m_SnapElements = bits;
}

void PointCloudGLWidget::SetSnapMode(int mode)
{
    // Modes outside 0 to 2 are ignored. The fallback records the last mode other than 2, and
    // UpdateSnap uses it for heights when the mode is 2.
    if (mode < 0 || mode > 2)
        return;
    m_SnapMode = std::uint8_t(mode);
    if (mode != 2)
        m_SnapFallbackMode = std::uint8_t(mode);
    update();
}

void PointCloudGLWidget::SetSnapRadiusPx(int pixels)
{
    // Zero or negative radii become 1 pixel.
    m_SnapRadius = std::max(1, pixels);
}

void PointCloudGLWidget::SetPerpendicularSnapArmed(bool armed)
{
    m_PerpendicularSnapArmed = armed;
    update();
}

void PointCloudGLWidget::UnregisterSnapCloud(LodRenderManagerGL* manager)
{
    // Only the first matching entry is erased, and a null manager removes nothing.
    const auto it = std::find(m_SnapClouds.begin(), m_SnapClouds.end(), manager);
    if (manager && it != m_SnapClouds.end())
        m_SnapClouds.erase(it);
}

void PointCloudGLWidget::ResetStuckStereoSnap()
{
    // This acts only when the display is mono while stereo snapping is still active. The mask is
    // then restored just as in leaving stereo.
    if (m_StereoMode != 0 || !m_StereoSnap.IsActive())
        return;
    logging::LogDebug().noquote() << (
        "[snapdiag] stereo-snap active while display NOT in stereo (stuck m_StereoActive) — resetting");
    m_SnapElements = m_StereoSnap.Exit();
}

std::uint8_t PointCloudGLWidget::EffectiveSnapMask() const
{
    return m_StereoSnap.EffectiveMask(m_SnapElements);
}

// --- Sources

std::vector<VectorSnapSource> PointCloudGLWidget::VisibleVectorSources() const
{
    // Line geometries take part only when they have geometry and their id is not in the hidden
    // set.
    std::vector<VectorSnapSource> sources;
    for (const auto& [id, record] : m_LineGeometries) {
        if (!m_HiddenClouds.contains(id) && record.geometry)
            sources.push_back({id, record.geometry, record.recordBoxes});
    }
    return sources;
}

SnapDrawing PointCloudGLWidget::DrawingSnapTargets() const
{
    SnapDrawing drawing;
    // An unarmed or absent drawing tool gives no targets.
    if (!m_DrawingTool || !m_DrawingTool->IsArmed())
        return drawing;
    SegmentIndices indices = InProgressSegmentIndices(m_DrawingTool->Kind(), m_DrawingTool->VertexCount());
    // This points at the tool's own vertex list rather than copying it, so the result follows
    // later edits of that list.
    drawing.vertices = &m_DrawingTool->Vertices();
    drawing.vertexIndices = std::move(indices.vertices);
    drawing.segmentIndices = std::move(indices.segments);
    return drawing;
}

std::vector<SnapNode> PointCloudGLWidget::SnapNodesOf(const LodRenderManagerGL& manager) const
{
    // Each selected node that the hierarchy knows gives its box and a getter that fetches the mesh
    // from the cache only when called. Without a cache the getter returns an empty pointer.
    std::vector<SnapNode> nodes;
    OctreeHierarchy* hierarchy = manager.Hierarchy();
    NodeMeshCache* cache = manager.Cache();
    if (!hierarchy)
        return nodes;
    for (const std::string& name : manager.SelectedNodes()) {
        const OctreeNode* node = hierarchy->FindNode(name);
        if (!node)
            continue;
        nodes.push_back({node->box, [cache, name] { return cache ? cache->Get(name) : NodeMeshDataPtr(); }});
    }
    return nodes;
}

// --- The search

SnapResult PointCloudGLWidget::UpdateSnap(int x, int y)
{
    // Cloud points and vectors are tried first, and the perpendicular guide always runs. Terrain
    // is tried only when neither hit, and orthophotos only when terrain missed too.
    // ChooseSnapWinner picks among the hits, and the snap mode then sets the height.
    SnapResult result;
    const std::uint8_t mask = EffectiveSnapMask();
    // The counter is static and so shared by every widget. Diagnostics are logged on every 30th
    // call.
    static long long calls = 0;
    if (calls++ % 30 == 0 && logging::IsDebugRecordingEnabled()) {
        logging::LogDebug().noquote() << (QStringLiteral("[snapdiag] effective=%1 runtime(m_SnapElements)=%2 stereoActive=%3 "
                                         "stereoMode=%4")
                              .arg(SnapMaskText(mask), SnapMaskText(m_SnapElements))
                              .arg(m_StereoSnap.IsActive())
                              .arg(m_StereoMode));
    }
    // With no snap element enabled the result stays invalid.
    if (mask == 0)
        return result;

    // A non-positive device pixel ratio falls back to 1.
    const double ratio = devicePixelRatio() > 0 ? devicePixelRatio() : 1.0;
    const int deviceWidth = int(width() * ratio);
    const int deviceHeight = int(height() * ratio);
    const SnapProjector view(m_Camera, m_ReferenceOrigin, width(), height(), ratio);
    const auto radius = float(m_SnapRadius);
    const std::vector<VectorSnapSource> vectors = VisibleVectorSources();
    const SnapDrawing drawing = DrawingSnapTargets();

    Vec3d cloudPoint;
    SnapVertexRef cloudVertex;
    bool haveCloud = false;
    if (mask & SnapCloudPoints) {
        PointSnapInput input;
        input.vectors = &vectors;
        input.hiddenLayerCodes = &m_HiddenLayerCodes;
        input.editTarget = m_EditTarget;
        input.drawing = drawing;
        input.visibleClasses = &m_VisibleClasses;
        // The fence test is installed only when fences exist.
        if (!m_FenceClip.empty())
            input.insideFences = [this](const Vec3d& p) { return PointInsideEnabledFences(p); };
        for (LodRenderManagerGL* manager : m_SnapClouds) {
            if (manager && !m_HiddenClouds.contains(manager->CloudId())) {
                std::vector<SnapNode> nodes = SnapNodesOf(*manager);
                std::move(nodes.begin(), nodes.end(), std::back_inserter(input.nodes));
            }
        }
        // SnapToPoints is skipped when there is nothing at all to test against.
        const bool anything = !vectors.empty() || !m_SnapClouds.empty() || drawing.HasTargets();
        float best = -1.0f;
        PointSnapStatistics statistics;
        static QElapsedTimer trace;
        // The static timer limits tracing to one trace per 250 ms across all calls.
        const bool traced = anything && logging::IsDebugRecordingEnabled() && (!trace.isValid() || trace.elapsed() > 250);
        if (traced) {
            trace.restart();
            logging::LogDebug().noquote() << (QStringLiteral("[snap] try haveLines=%1 snapClouds=%2 hiddenClouds=%3 radiusPx=%4 "
                                             "classBitsVisible=%5/256")
                                  .arg(!m_LineGeometries.empty())
                                  .arg(m_SnapClouds.size())
                                  .arg(m_HiddenClouds.size())
                                  .arg(m_SnapRadius)
                                  .arg(m_VisibleClasses.count()));
        }
        if (anything)
            haveCloud = SnapToPoints(view, x, y, radius, input, cloudPoint, cloudVertex, best, &statistics);
        if (traced) {
            logging::LogDebug().noquote() << (QStringLiteral("[snap] result hit=%1 bestDistPx=%2 nodesScanned=%3 nodesUncached=%4 "
                                             "nodesClassHidden=%5 (uncached/classHidden points can't snap)")
                                  .arg(haveCloud)
                                  .arg(haveCloud ? best : -1.0f)
                                  .arg(statistics.nodesScanned)
                                  .arg(statistics.nodesUncached)
                                  .arg(statistics.nodesClassHidden));
        }
    }

    Vec3d vectorPoint;
    SnapEdgeRef vectorEdge;
    SnapVertexRef vectorVertex;
    bool haveVector = false;
    float vectorDistance = 0.0f;
    if (mask & SnapVectorVertices) {
        haveVector = SnapToVectors(view, x, y, radius, vectors, m_HiddenLayerCodes, m_EditTarget, drawing,
                                   vectorPoint, vectorEdge, vectorVertex);
        if (haveVector)
            vectorDistance = view.DistancePx(vectorPoint, x, y);
    }
    Vec3d guidePoint;
    // The guide is tested whatever the mask is, and it replaces a vector hit that lies farther
    // away. A vertex at 5 px loses to the guide at 3 px, and the edge and vertex references are
    // cleared because the guide point is on neither.
    if (SnapToPerpendicularGuide(x, y, guidePoint)) {
        const float distance = view.DistancePx(guidePoint, x, y);
        if (!haveVector || vectorDistance > distance) {
            haveVector = true;
            vectorPoint = guidePoint;
            vectorDistance = distance;
            vectorEdge = {};
            vectorVertex = {};
        }
    }

    const int xd = int(x * ratio);
    // GL rows count from the bottom. A 600-pixel-high widget at ratio 1.5 is 900 device rows high,
    // so y = 100 becomes row 900 - 1 - 150 = 749.
    const int yd = int(deviceHeight - 1 - y * ratio);
    Vec3d terrainPoint;
    bool haveTerrain = false;
    if ((mask & SnapTerrain) && !haveCloud && !haveVector)
        haveTerrain = SnapToTerrain(xd, yd, deviceWidth, deviceHeight, terrainPoint);

    // An orthophoto plane under the mouse, the one nearest the camera's
    // height, when nothing else was hit.
    Vec3d orthoPoint;
    bool haveOrtho = false;
    // Among the visible orthophotos hit inside their extents, the plane whose height is closest to
    // the camera's wins.
    if ((mask & SnapOrthophoto) && !haveCloud && !haveVector && !haveTerrain) {
        const double cameraZ = m_Camera.Position().z;
        double nearest = std::numeric_limits<double>::max();
        for (const auto& [id, entry] : m_Orthophotos) {
            double hx = 0.0;
            double hy = 0.0;
            if (m_HiddenClouds.contains(id)
                || !IntersectOrthoPlane(xd, yd, deviceWidth, deviceHeight, entry.z, hx, hy))
                continue;
            if (hx < entry.minX || hx > entry.maxX || hy < entry.minY || hy > entry.maxY)
                continue;
            if (std::abs(entry.z - cameraZ) < nearest) {
                nearest = std::abs(entry.z - cameraZ);
                orthoPoint = {hx, hy, entry.z};
                haveOrtho = true;
            }
        }
    }

    const SnapKind winner = ChooseSnapWinner(mask, haveCloud, haveVector, haveTerrain, haveOrtho);
    switch (winner) {
    case SnapKind::CloudPoint:
        result.point = cloudPoint;
        result.distance = view.DistancePx(cloudPoint, x, y);
        result.vertex = cloudVertex;
        break;
    case SnapKind::Vector:
        result.point = vectorPoint;
        result.distance = vectorDistance;
        result.edge = vectorEdge;
        result.vertex = vectorVertex;
        break;
    case SnapKind::Terrain:
        result.point = terrainPoint;
        // Terrain and orthophoto hits are not measured in pixels, so they report the snap radius
        // as their distance.
        result.distance = radius;
        break;
    case SnapKind::Orthophoto:
        result.point = orthoPoint;
        result.distance = radius;
        break;
    default:
        return result;
    }
    result.kind = std::uint8_t(winner);
    result.valid = true;

    // Height rules of the snap modes.
    result.rawPoint = result.point;
    // Mode 2 takes its height rule from the fallback mode. In stereo with Z control, mode 0 takes
    // the stereo cursor height. Otherwise mode 0 puts cloud and vector hits on the terrain height
    // at their x and y, or 0 when there is none. Other modes keep the hit's own height.
    const int mode = m_SnapMode == 2 ? m_SnapFallbackMode : m_SnapMode;
    bool fromStereoCursor = false;
    if (m_StereoMode != 0 && m_StereoSnap.ZControl()) {
        if (mode == 0) {
            result.point.z = m_StereoCursorZ.Z();
            result.rawPoint.z = result.point.z;
            fromStereoCursor = true;
        }
    } else if (mode == 0 && winner != SnapKind::Terrain && winner != SnapKind::Orthophoto) {
        double ground = 0.0;
        result.point.z = TerrainZAt(result.point.x, result.point.y, ground) ? ground : 0.0;
    }
    // In stereo, the cursor height learns each hit's raw height unless that height came from the
    // cursor itself.
    if (m_StereoMode != 0 && !fromStereoCursor)
        m_StereoCursorZ.OnSnapHit(result.rawPoint.z);
    return result;
}

// The guide segment runs from a to b, with u its unit direction from the centre and half its half
// length. Degenerate guides and rays parallel to the guide, where the denominator is near 0, give
// no snap.
bool PointCloudGLWidget::SnapToPerpendicularGuide(int x, int y, Vec3d& out) const
{
    Vec3d a;
    Vec3d b;
    if (!ComputePerpendicularGuide(a, b))
        return false;
    const Vec3d centre = (a + b) * 0.5;
    const double half = Length(b - a) * 0.5;
    if (half < 1e-9)
        return false;
    const Vec3d u = (a - centre) / half;
    const double ratio = devicePixelRatio() > 0 ? devicePixelRatio() : 1.0;
    const int deviceWidth = int(width() * ratio);
    const int deviceHeight = int(height() * ratio);
    const double xd = x * ratio;
    const double yd = deviceHeight - 1 - y * ratio;
    Vec3d nearPoint;
    Vec3d farPoint;
    // The pixel is unprojected at depth 1.0 and at 0.001, and the two points set the mouse ray.
    if (!UnprojectPixel(xd, yd, 1.0, deviceWidth, deviceHeight, nearPoint)
        || !UnprojectPixel(xd, yd, 0.001, deviceWidth, deviceHeight, farPoint))
        return false;
    const Vec3d ray = farPoint - nearPoint;
    if (Length(ray) < 1e-9)
        return false;
    const Vec3d d = ray / Length(ray);
    const double ud = Dot(u, d);
    const double denominator = 1.0 - ud * ud;
    if (std::abs(denominator) < 1e-9)
        return false;
    // Closest approach of the guide line to the mouse ray.
    const Vec3d w = centre - nearPoint;
    // s is the closest-approach parameter, clamped to the segment. With u = (1,0,0), d = (0,0,-1)
    // and w = (2,0,5), s = -2, which clamps to -1 when half is 1 and so lands on end a.
    const double s = std::clamp((ud * Dot(d, w) - Dot(u, w)) / denominator, -half, half);
    const Vec3d candidate = centre + u * s;
    const SnapProjector view(m_Camera, m_ReferenceOrigin, width(), height(), ratio);
    float clip[4];
    view.Clip(candidate, clip);
    // A candidate at or behind the camera plane (w near 0 or below) is rejected, and so is one
    // beyond the snap radius.
    if (clip[3] <= 1e-6f)
        return false;
    if (view.DistancePx(candidate, x, y) > float(m_SnapRadius))
        return false;
    out = candidate;
    return true;
}

bool PointCloudGLWidget::UnprojectPixel(double xd, double yd, double depth, int deviceWidth, int deviceHeight,
                                        Vec3d& out) const
{
    return m_Camera.Unproject(xd, yd, depth, deviceWidth, deviceHeight, m_ReferenceOrigin.x, m_ReferenceOrigin.y,
                              m_ReferenceOrigin.z, out.x, out.y, out.z);
}

bool PointCloudGLWidget::DrawnDepthMatches(int deviceWidth, int deviceHeight) const
{
    // The stored depth lines up with the screen only when it was drawn at the current device size,
    // so after a resize it is unusable until redrawn.
    return m_DrawnDepth.valid && m_DrawnDepth.width == deviceWidth && m_DrawnDepth.height == deviceHeight;
}

bool PointCloudGLWidget::UnprojectDrawnDepth(double xd, double yd, double depth, Vec3d& out) const
{
    if (!m_DrawnDepth.valid)
        return false;
    return m_DrawnDepth.camera.Unproject(xd, yd, depth, m_DrawnDepth.width, m_DrawnDepth.height,
                                         m_ReferenceOrigin.x, m_ReferenceOrigin.y, m_ReferenceOrigin.z, out.x,
                                         out.y, out.z);
}

std::vector<std::array<float, 4>> PointCloudGLWidget::ReadDepthWindow(int xd, int yd, int deviceWidth,
                                                                      int deviceHeight, int radius)
{
    std::vector<std::array<float, 4>> samples;
    // The radius shrinks so that the window stays inside the framebuffer. At xd = 10 a radius of
    // 32 becomes 10, a 21 by 21 window, and a pixel on the border gives no samples.
    radius = std::min({radius, xd, yd, deviceWidth - xd - 1, deviceHeight - yd - 1});
    if (radius <= 0)
        return samples;
    const int side = 2 * radius + 1;
    std::vector<float> depths(size_t(side) * size_t(side), 0.0f);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, SceneDepthFramebuffer());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(xd - radius, yd - radius, side, side, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            const float depth = depths[size_t(row) * size_t(side) + size_t(column)];
            // Pixels with depth 0 are left out. Each sample holds its offset, its depth and its
            // squared distance from the centre.
            if (depth > 0.0f) {
                const float dx = float(column - radius);
                const float dy = float(row - radius);
                samples.push_back({dx, dy, depth, dx * dx + dy * dy});
            }
        }
    }
    return samples;
}

bool PointCloudGLWidget::SnapToTerrain(int xd, int yd, int deviceWidth, int deviceHeight, Vec3d& out)
{
    // The depths belong to the frame on screen: they are unprojected, and the
    // mouse ray is cast, with the camera that drew it, so the point is the
    // ground the user sees under the pointer even before the next frame.
    if (!DrawnDepthMatches(deviceWidth, deviceHeight))
        return false;
    auto samples = ReadDepthWindow(xd, yd, deviceWidth, deviceHeight, 32);
    // When the 32-pixel window has fewer than 3 samples, the search widens to 256 pixels.
    if (samples.size() < 3)
        samples = ReadDepthWindow(xd, yd, deviceWidth, deviceHeight, 256);
    if (samples.size() < 3)
        return false;
    // The stable sort puts the nearest samples first and keeps row order for equal distances. p0
    // and p1 are the two nearest, and p2 is the first farther sample that spans a real triangle.
    std::stable_sort(samples.begin(), samples.end(), [](const auto& a, const auto& b) { return a[3] < b[3]; });
    const auto unproject = [&](const std::array<float, 4>& s, Vec3d& p) {
        return UnprojectDrawnDepth(xd + s[0], yd + s[1], s[2], p);
    };
    Vec3d p0;
    Vec3d p1;
    if (!unproject(samples[0], p0) || !unproject(samples[1], p1))
        return false;
    Vec3d p2;
    Vec3d normal;
    bool plane = false;
    for (size_t i = 2; i < samples.size() && !plane; ++i) {
        if (!unproject(samples[i], p2))
            continue;
        normal = Cross(p1 - p0, p2 - p0);
        plane = Dot(normal, normal) > 1e-12;
    }
    if (!plane)
        return false;
    // All three points must lie inside the enabled fences.
    if (!m_FenceClip.empty()
        && (!PointInsideEnabledFences(p0) || !PointInsideEnabledFences(p1) || !PointInsideEnabledFences(p2)))
        return false;
    // Samples on an orthophoto plane are the image, not the ground.
    for (const auto& [id, entry] : m_Orthophotos) {
        if (!m_HiddenClouds.contains(id) && std::abs(entry.z - p0.z) <= 0.01 && std::abs(entry.z - p1.z) <= 0.01
            && std::abs(entry.z - p2.z) <= 0.01)
            return false;
    }
    Vec3d nearPoint;
    Vec3d farPoint;
    if (!UnprojectDrawnDepth(xd, yd, 1.0, nearPoint) || !UnprojectDrawnDepth(xd, yd, 0.001, farPoint))
        return false;
    const Vec3d ray = farPoint - nearPoint;
    if (Length(ray) < 1e-9)
        return false;
    const Vec3d d = ray / Length(ray);
    const Vec3d n = normal / Length(normal);
    const double facing = Dot(n, d);
    Vec3d hit = p0;
    bool planeHit = false;
    // A ray nearly parallel to the plane (|facing| below 0.05) keeps p0 as its guess. A plane hit
    // counts only within a margin of the three heights. Heights 10.0, 10.2 and 10.1 give margin
    // max(2, 0.6) = 2, so 8.0 to 12.2 is accepted.
    if (std::abs(facing) >= 0.05) {
        hit = nearPoint + d * (Dot(n, p0 - nearPoint) / facing);
        const double minZ = std::min({p0.z, p1.z, p2.z});
        const double maxZ = std::max({p0.z, p1.z, p2.z});
        const double margin = std::max(2.0, 3.0 * (maxZ - minZ));
        planeHit = hit.z >= minZ - margin && hit.z <= maxZ + margin;
        if (!planeHit)
            hit = p0;
    }
    // Three neighbouring depths only guess the surface; across the edge of a
    // sprite, in a view that grazes the ground, they even span a plane along
    // the ray. The cloud points around the guess decide.
    if (!SettleOnCloudPoints(xd, yd, samples[0][2], nearPoint, d, hit) && !planeHit)
        return false;
    out = hit;
    return true;
}

bool PointCloudGLWidget::SettleOnCloudPoints(int xd, int yd, float depth, const Vec3d& rayStart,
                                             const Vec3d& direction, Vec3d& hit) const
{
    // The depth buffer alone puts the ground too high. A point's sprite is a
    // square facing the camera at the depth of its centre, and where sprites
    // overlap the nearest wins, so the depths under the pointer belong to the
    // upper halves of the sprites of points nearer the camera: half a sprite
    // in front of the ground, decimetres at a surveyor's distance in a tilted
    // view. Then the depth of points hundreds of metres away keeps only a few
    // significant bits in float clip space. The points themselves have
    // neither fault: the hit is settled on the plane of those around it.
    Vec3d here;
    Vec3d beside;
    if (!UnprojectDrawnDepth(xd, yd, depth, here) || !UnprojectDrawnDepth(xd + 1, yd, depth, beside))
        return false;
    // pixel is the world length of one device pixel at this depth.
    const double pixel = Length(beside - here);
    // The sprite's side in device pixels: fixed, or a world size.
    const double halfAngle = m_DrawnDepth.camera.GetViewAngle() * std::numbers::pi / 360.0;
    const double sprite = m_PointSizingMode == 1 && pixel > 0.0
                              ? double(m_PointSize) * 2.0 * std::tan(halfAngle) / pixel
                              : double(m_PointSize);
    RaySurfaceQuery query;
    query.origin = rayStart;
    query.direction = direction;
    query.guess = hit;
    // A 3-pixel sprite gives 6, kept within 4 to 64 pixels. At 0.05 units per pixel the radius is
    // 0.3 and the widest search is 4.8.
    query.radius = std::clamp(2.0 * sprite, 4.0, 64.0) * pixel;
    query.maxRadius = 16.0 * query.radius;
    // This rejects a zero radius and also a NaN one.
    if (!(query.radius > 0.0))
        return false;
    return RaySurfaceHit(
        query, [this](const Vec3d& centre, double radius, std::vector<Vec3d>& points) {
            CloudPointsNear(centre, radius, points);
        },
        hit);
}

bool PointCloudGLWidget::IntersectOrthoPlane(int xd, int yd, int deviceWidth, int deviceHeight, double z,
                                             double& x, double& y) const
{
    Vec3d a;
    Vec3d b;
    if (!UnprojectPixel(xd, yd, 1.0, deviceWidth, deviceHeight, a)
        || !UnprojectPixel(xd, yd, 0.001, deviceWidth, deviceHeight, b) || std::abs(b.z - a.z) < 1e-9)
        return false;
    // The ray is cut at the plane's height along its z change. With a.z = 100, b.z = 90 and z =
    // 50, t = 5.
    const double t = (z - a.z) / (b.z - a.z);
    x = a.x + (b.x - a.x) * t;
    y = a.y + (b.y - a.y) * t;
    return true;
}

} // namespace korvane
