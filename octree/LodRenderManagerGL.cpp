#include "octree/LodRenderManagerGL.h"

#include "octree/AsyncNodeLoader.h"
#include "octree/LodSelection.h"
#include "octree/LodViewport.h"
#include "octree/NodeMeshCache.h"
#include "octree/OctreeHierarchy.h"

#include <algorithm>
#include <cmath>
#include <queue>

namespace korvane {

LodRenderManagerGL::LodRenderManagerGL(LodViewport* window, OctreeHierarchy* hierarchy,
                                       AsyncNodeLoader* loader, NodeMeshCache* cache,
                                       const std::string& cloudId, QObject* parent)
    : QObject(parent)
    , m_Window(window)
    , m_Hierarchy(hierarchy)
    , m_Loader(loader)
    , m_Cache(cache)
    , m_CloudId(cloudId)
{
    if (m_Loader) {
        connect(m_Loader, &AsyncNodeLoader::NodeMeshLoaded, this, &LodRenderManagerGL::OnNodeMeshLoaded,
                Qt::QueuedConnection);
    }
}

LodRenderManagerGL::~LodRenderManagerGL()
{
    ReleaseAll();
}

void LodRenderManagerGL::SetPointBudget(int points)
{
    m_PointBudget = std::max(points, kMinPointBudget);
}

void LodRenderManagerGL::SetDetailThreshold(double pixels)
{
    m_DetailThreshold = pixels > 0.0 ? pixels : 0.0;
}

void LodRenderManagerGL::SetClipBox(const BoundingBox& box)
{
    m_ClipBox = box;
    m_ClipBoxValid = true;
}

bool LodRenderManagerGL::CanUpload() const
{
    return m_Window && m_UploadsThisUpdate < kMaxUploadsPerUpdate && m_Window->CanAcceptUpload();
}

void LodRenderManagerGL::HandToViewport(const std::string& name, NodeMeshDataPtr mesh)
{
    if (m_CloudId.empty())
        m_Window->QueueNodeUpload(name, std::move(mesh));
    else
        m_Window->UploadNodeMesh(m_CloudId, name, std::move(mesh));
    m_ResidentNodes.insert(name);
    ++m_UploadsThisUpdate;
}

void LodRenderManagerGL::Release(const std::string& name)
{
    if (m_CloudId.empty())
        m_Window->ReleaseNodeBuffersByKey(name);
    else
        m_Window->ReleaseNodeBuffers(m_CloudId, name);
}

void LodRenderManagerGL::ReleaseAll()
{
    if (!m_Window)
        return;
    if (m_CloudId.empty())
        m_Window->ReleaseAllNodeBuffers();
    else
        m_Window->ReleaseCloudNodeBuffers(m_CloudId);
}

void LodRenderManagerGL::FitClipPlanes()
{
    Camera& camera = m_Window->GetCamera();
    const BoundingBox& box = m_Hierarchy->Root()->box;
    const double r = box.HalfDiagonal();
    const double d = Length(box.Center() - camera.Position());
    double nearClip = (d - 2.0 * r) * 0.5;
    if (!camera.IsOrthographic())
        nearClip = std::max(nearClip, 0.1);
    camera.SetClippingRange(nearClip, d + 4.0 * r);
}

void LodRenderManagerGL::Update()
{
    m_UploadsThisUpdate = 0;
    const OctreeNode* root = m_Hierarchy ? m_Hierarchy->Root() : nullptr;
    if (!root || !m_Window)
        return;
    const int width = m_Window->ViewportWidth();
    const int height = m_Window->ViewportHeight();
    if (width <= 0 || height <= 0)
        return;
    if (m_CloudId.empty())
        FitClipPlanes();
    if (m_Frozen)
        return;

    const Camera& camera = m_Window->GetCamera();
    const Frustum frustum = Frustum::FromCamera(camera);
    const ProjectedSizer projectedSize(camera, height);

    // A cloud that covers a small part of the window gets a smaller share of
    // its budget, never less than a tenth.
    const double rootSize = projectedSize(root->box);
    const double diagonal = std::hypot(double(width), double(height));
    const uint64_t budget =
        uint64_t(double(m_PointBudget) * std::min(1.0, std::max(0.1, rootSize / diagonal)));

    struct Candidate {
        double size;
        const OctreeNode* node;
        bool inside; // wholly inside the frustum, and so are its children
    };
    auto smaller = [](const Candidate& a, const Candidate& b) { return a.size < b.size; };
    std::priority_queue<Candidate, std::vector<Candidate>, decltype(smaller)> queue(smaller);
    if (const Frustum::Side side = frustum.Classify(root->box); side != Frustum::Side::Outside)
        queue.push({rootSize, root, side == Frustum::Side::Inside});

    std::vector<const OctreeNode*> selection;
    uint64_t selectedPoints = 0;
    while (!queue.empty()) {
        const Candidate candidate = queue.top();
        const OctreeNode* node = candidate.node;
        queue.pop();
        // The top levels always take part, so a view never loses the
        // cloud's overview to a few large near nodes.
        if (node->level > 2 && selectedPoints >= budget)
            break;
        selection.push_back(node);
        selectedPoints += node->numPoints;
        for (const OctreeNode* child : node->children) {
            if (!child)
                continue;
            const Frustum::Side side = candidate.inside ? Frustum::Side::Inside : frustum.Classify(child->box);
            if (side == Frustum::Side::Outside)
                continue;
            const double size = projectedSize(child->box);
            if (node->level >= 3 && size <= m_DetailThreshold)
                continue;
            queue.push({size, child, side == Frustum::Side::Inside});
        }
    }

    std::unordered_set<std::string> selected;
    selected.reserve(selection.size() * 2);
    for (const OctreeNode* node : selection)
        selected.insert(node->name);

    for (const OctreeNode* node : selection) {
        const std::string& name = node->name;
        // A node without points, or one that came back as nothing, is asked
        // for again only after Clear: otherwise every update would read it
        // from disk once more and the view would never settle.
        if (node->numPoints == 0 || m_ResidentNodes.contains(name) || m_PendingNodes.contains(name)
            || m_NothingToDraw.contains(name))
            continue;
        NodeMeshDataPtr mesh = m_Cache ? m_Cache->Get(name) : nullptr;
        if (!mesh) {
            m_PendingNodes.insert(name);
            if (m_Loader)
                m_Loader->RequestNode(name);
        } else if (CanUpload()) {
            HandToViewport(name, std::move(mesh));
        }
    }

    for (auto it = m_ResidentNodes.begin(); it != m_ResidentNodes.end();) {
        if (selected.contains(*it)) {
            ++it;
        } else {
            Release(*it);
            it = m_ResidentNodes.erase(it);
        }
    }
    std::erase_if(m_PendingNodes, [&selected](const std::string& name) { return !selected.contains(name); });
    m_SelectedNodes = std::move(selected);

    m_Stats.nodes = int32_t(m_SelectedNodes.size());
    m_Stats.gpuPoints = 0;
    for (const std::string& name : m_ResidentNodes) {
        if (const OctreeNode* node = m_Hierarchy->FindNode(name))
            m_Stats.gpuPoints += node->numPoints;
    }
    m_Stats.pendingLoads = int32_t(m_PendingNodes.size());
    m_Stats.budgetPercent =
        m_PointBudget < 1 ? 0.0f : float(double(m_Stats.gpuPoints) / double(m_PointBudget) * 100.0);
    emit StatisticsUpdated(m_Stats);
}

void LodRenderManagerGL::OnNodeMeshLoaded(std::string nodeKey, NodeMeshDataPtr meshData)
{
    m_PendingNodes.erase(nodeKey);
    if (!meshData) {
        m_NothingToDraw.insert(nodeKey);
        return;
    }
    if (m_Cache)
        m_Cache->Put(nodeKey, meshData);
    if (m_SelectedNodes.contains(nodeKey) && !m_ResidentNodes.contains(nodeKey) && CanUpload())
        HandToViewport(nodeKey, std::move(meshData));
}

void LodRenderManagerGL::Clear()
{
    ReleaseAll();
    m_ResidentNodes.clear();
    m_SelectedNodes.clear();
    m_PendingNodes.clear();
    m_NothingToDraw.clear();
    m_Stats = {};
}

namespace {

// Red at level 0, yellow at 2, green at 4, cyan at 6, blue from 8 on.
Vec3d LevelColor(uint32_t level)
{
    const double t = std::min(1.0, level * 0.125);
    if (t < 0.25)
        return {1.0, 4.0 * t, 0.0};
    if (t < 0.5)
        return {1.0 - 4.0 * (t - 0.25), 1.0, 0.0};
    if (t < 0.75)
        return {0.0, 1.0, 4.0 * (t - 0.5)};
    return {0.0, 1.0 - 4.0 * (t - 0.75), 1.0};
}

} // namespace

void LodRenderManagerGL::AppendNodeBoxLines(std::vector<float>& positions, std::vector<float>& colors) const
{
    if (!m_Window || !m_ShowNodeBoxes || !m_Hierarchy)
        return;
    const Vec3d origin = m_Window->ReferenceOrigin();
    for (const std::string& name : m_ResidentNodes) {
        const OctreeNode* node = m_Hierarchy->FindNode(name);
        if (!node)
            continue;
        BoundingBox b = node->box;
        if (m_ClipBoxValid) {
            b.minX = std::max(b.minX, m_ClipBox.minX);
            b.minY = std::max(b.minY, m_ClipBox.minY);
            b.minZ = std::max(b.minZ, m_ClipBox.minZ);
            b.maxX = std::min(b.maxX, m_ClipBox.maxX);
            b.maxY = std::min(b.maxY, m_ClipBox.maxY);
            b.maxZ = std::min(b.maxZ, m_ClipBox.maxZ);
            if (b.minX >= b.maxX || b.minY >= b.maxY || b.minZ >= b.maxZ)
                continue;
        }
        const Vec3d color = LevelColor(node->level);
        const double xs[4] = {b.minX, b.maxX, b.maxX, b.minX};
        const double ys[4] = {b.minY, b.minY, b.maxY, b.maxY};
        auto point = [&](double x, double y, double z) {
            positions.push_back(float(x - origin.x));
            positions.push_back(float(y - origin.y));
            positions.push_back(float(z - origin.z));
            colors.push_back(float(color.x));
            colors.push_back(float(color.y));
            colors.push_back(float(color.z));
        };
        for (double z : {b.minZ, b.maxZ}) {
            for (int i = 0; i < 4; ++i) {
                point(xs[i], ys[i], z);
                point(xs[(i + 1) % 4], ys[(i + 1) % 4], z);
            }
        }
        for (int i = 0; i < 4; ++i) {
            point(xs[i], ys[i], b.minZ);
            point(xs[i], ys[i], b.maxZ);
        }
    }
}

} // namespace korvane
