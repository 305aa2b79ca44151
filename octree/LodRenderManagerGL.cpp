#include "octree/LodRenderManagerGL.h"

#include "octree/AsyncNodeLoader.h"
#include "octree/LodSelection.h"
#include "octree/LodViewport.h"
#include "octree/NodeMeshCache.h"
#include "octree/OctreeHierarchy.h"

#include <algorithm>
#include <cmath>
#include <utility>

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
    ResetNodeTables();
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

const std::unordered_set<std::string>& LodRenderManagerGL::NamesWith(NameView& view, bool NodeState::*flag) const
{
    if (view.stale) {
        view.stale = false;
        view.names.clear();
        // Resident and pending nodes are always among the selected ones.
        for (const OctreeNode* node : m_Selection) {
            if (m_NodeStates[node->index].*flag)
                view.names.insert(node->name);
        }
    }
    return view.names;
}

const std::unordered_set<std::string>& LodRenderManagerGL::SelectedNodes() const
{
    return NamesWith(m_SelectedNames, &NodeState::selected);
}

const std::unordered_set<std::string>& LodRenderManagerGL::ResidentNodes() const
{
    return NamesWith(m_ResidentNames, &NodeState::resident);
}

const std::unordered_set<std::string>& LodRenderManagerGL::PendingNodes() const
{
    return NamesWith(m_PendingNames, &NodeState::pending);
}

void LodRenderManagerGL::SetClipBox(const BoundingBox& box)
{
    m_ClipBox = box;
    m_ClipBoxValid = true;
}

void LodRenderManagerGL::ResetNodeTables()
{
    const size_t count = m_Hierarchy ? m_Hierarchy->NodeCount() : 0;
    m_NodeStates.assign(count, {});
    m_Selection.clear();
    m_PreviousSelection.clear();
    m_Unserved.clear();
    m_Uncached.clear();
    m_Releases.clear();
    m_SelectionValid = false;
    m_ResidentPoints = 0;
    m_PendingCount = 0;
    for (NameView* view : {&m_SelectedNames, &m_ResidentNames, &m_PendingNames})
        *view = {};
    if (m_NodeCentres.size() == count)
        return;
    // Every walk needs each node's centre and size; the boxes never change.
    m_NodeCentres.assign(count, {});
    m_NodeHalfDiagonals.assign(count, 0.0);
    std::vector<const OctreeNode*> stack;
    if (m_Hierarchy && m_Hierarchy->Root())
        stack.push_back(m_Hierarchy->Root());
    while (!stack.empty()) {
        const OctreeNode* node = stack.back();
        stack.pop_back();
        m_NodeCentres[node->index] = node->box.Center();
        m_NodeHalfDiagonals[node->index] = node->box.HalfDiagonal();
        for (const OctreeNode* child : node->children) {
            if (child)
                stack.push_back(child);
        }
    }
}

LodRenderManagerGL::NodeState& LodRenderManagerGL::StateOf(const OctreeNode& node)
{
    return m_NodeStates[node.index];
}

bool LodRenderManagerGL::CanUpload() const
{
    // An upload on the GUI thread walks the node's points there, so an update
    // starts only a few. Passed to an upload thread it costs the GUI thread
    // next to nothing, and the viewport's own limit of outstanding uploads
    // is the only bound: at a few per update a view of a thousand nodes
    // would take many seconds to draw, the longer the slower the frames.
    return m_Window && m_Window->CanAcceptUpload()
           && (m_UploadsThisUpdate < kMaxUploadsPerUpdate || m_Window->UploadsInBackground());
}

void LodRenderManagerGL::HandToViewport(const OctreeNode& node, NodeMeshDataPtr mesh)
{
    if (m_CloudId.empty())
        m_Window->QueueNodeUpload(node.name, std::move(mesh));
    else
        m_Window->UploadNodeMesh(m_CloudId, node.name, std::move(mesh));
    StateOf(node).resident = true;
    m_ResidentNames.stale = true;
    m_ResidentPoints += node.numPoints;
    ++m_UploadsThisUpdate;
}

void LodRenderManagerGL::SetPending(NodeState& state, bool pending)
{
    if (state.pending == pending)
        return;
    state.pending = pending;
    m_PendingNames.stale = true;
    if (pending)
        ++m_PendingCount;
    else
        --m_PendingCount;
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
    if (BeginUpdate())
        Walk();
    FinishUpdate();
}

bool LodRenderManagerGL::BeginUpdate()
{
    m_UploadsThisUpdate = 0;
    m_UpdateBegun = false;
    m_WalkDue = false;
    const OctreeNode* root = m_Hierarchy ? m_Hierarchy->Root() : nullptr;
    if (!root || !m_Window)
        return false;
    const int width = m_Window->ViewportWidth();
    const int height = m_Window->ViewportHeight();
    if (width <= 0 || height <= 0)
        return false;
    if (m_CloudId.empty())
        FitClipPlanes();
    if (m_Frozen)
        return false;
    if (m_NodeStates.size() != m_Hierarchy->NodeCount())
        Clear(); // tables made before the tree was read: never index past them

    // The periodic refresh and the updates after each delivery mostly see
    // the view of the last walk, which would select the same nodes again.
    m_UpdateInputs = {m_Window->GetCamera(), width, height, m_PointBudget, m_DetailThreshold};
    m_UpdateBegun = true;
    m_WalkDue = !m_SelectionValid || !(m_UpdateInputs == m_SelectedFor);
    return m_WalkDue;
}

void LodRenderManagerGL::Walk()
{
    if (!m_WalkDue)
        return;
    Select(m_UpdateInputs);
    DropUnselected();
    m_SelectedFor = m_UpdateInputs;
    m_SelectionValid = true;
}

void LodRenderManagerGL::FinishUpdate()
{
    if (!std::exchange(m_UpdateBegun, false))
        return;
    // Handed over first, then released, as the viewport has always seen it.
    if (std::exchange(m_WalkDue, false)) {
        // While the viewport takes no upload, which holds for the whole
        // update, nodes seen cached wait and need no look.
        RequestAndHandOver(CanUpload() ? m_Unserved : m_Uncached);
        if (!m_Releases.empty())
            m_Window->ReleaseNodeBuffers(m_CloudId, m_Releases);
    } else {
        RequestAndHandOver(m_Selection);
    }

    m_Stats.nodes = int32_t(m_Selection.size());
    m_Stats.gpuPoints = m_ResidentPoints;
    m_Stats.pendingLoads = int32_t(m_PendingCount);
    m_Stats.budgetPercent =
        m_PointBudget < 1 ? 0.0f : float(double(m_Stats.gpuPoints) / double(m_PointBudget) * 100.0);
    emit StatisticsUpdated(m_Stats);
}

bool LodRenderManagerGL::IsSettled() const
{
    if (m_Frozen || !m_Window || !m_Hierarchy || !m_Hierarchy->Root())
        return true;
    const int width = m_Window->ViewportWidth();
    const int height = m_Window->ViewportHeight();
    if (width <= 0 || height <= 0)
        return true; // nothing is selected for a window without an area
    if (!m_SelectionValid
        || !(SelectionInputs{m_Window->GetCamera(), width, height, m_PointBudget, m_DetailThreshold} == m_SelectedFor))
        return false;
    return std::none_of(m_Selection.begin(), m_Selection.end(), [this](const OctreeNode* node) {
        const NodeState& state = m_NodeStates[node->index];
        return node->numPoints != 0 && !state.resident && !state.nothingToDraw;
    });
}

void LodRenderManagerGL::Select(const SelectionInputs& inputs)
{
    const Frustum frustum = Frustum::FromCamera(inputs.camera);
    const ProjectedSizer projectedSize(inputs.camera, inputs.height);
    auto sizeOf = [&](const OctreeNode& node) {
        return projectedSize(m_NodeCentres[node.index], m_NodeHalfDiagonals[node.index]);
    };
    const OctreeNode* root = m_Hierarchy->Root();

    // A cloud that covers a small part of the window gets a smaller share of
    // its budget, never less than a tenth.
    const double rootSize = sizeOf(*root);
    const double diagonal = std::hypot(double(inputs.width), double(inputs.height));
    const uint64_t budget =
        uint64_t(double(inputs.pointBudget) * std::min(1.0, std::max(0.1, rootSize / diagonal)));

    std::swap(m_Selection, m_PreviousSelection);
    m_Selection.clear();
    m_Unserved.clear();
    m_Uncached.clear();
    ++m_SelectionPass;
    // Largest projected size first.
    auto smaller = [](const Candidate& a, const Candidate& b) { return a.size < b.size; };
    m_Candidates.clear();
    auto push = [&](Candidate candidate) {
        m_Candidates.push_back(candidate);
        std::push_heap(m_Candidates.begin(), m_Candidates.end(), smaller);
    };
    if (const Frustum::Side side = frustum.Classify(root->box); side != Frustum::Side::Outside)
        push({rootSize, root, side == Frustum::Side::Inside});

    uint64_t selectedPoints = 0;
    while (!m_Candidates.empty()) {
        std::pop_heap(m_Candidates.begin(), m_Candidates.end(), smaller);
        const Candidate candidate = m_Candidates.back();
        m_Candidates.pop_back();
        const OctreeNode* node = candidate.node;
        // The top levels always take part, so a view never loses the
        // cloud's overview to a few large near nodes.
        if (node->level > 2 && selectedPoints >= budget)
            break;
        m_Selection.push_back(node);
        NodeState& state = StateOf(*node);
        state.selectedIn = m_SelectionPass;
        state.selected = true;
        if (node->numPoints != 0 && !state.resident && !state.pending && !state.nothingToDraw) {
            m_Unserved.push_back(node);
            if (!state.cached)
                m_Uncached.push_back(node);
        }
        selectedPoints += node->numPoints;
        const bool pruned = node->level >= 3;
        for (const OctreeNode* child : node->children) {
            if (!child)
                continue;
            // The size is cheaper than the frustum test and rules out most
            // children of the deep levels.
            const double size = sizeOf(*child);
            if (pruned && size <= inputs.detailThreshold)
                continue;
            const Frustum::Side side = candidate.inside ? Frustum::Side::Inside : frustum.Classify(child->box);
            if (side != Frustum::Side::Outside)
                push({size, child, side == Frustum::Side::Inside});
        }
    }
}

void LodRenderManagerGL::RequestAndHandOver(const std::vector<const OctreeNode*>& nodes)
{
    m_Requests.clear();
    bool canUpload = CanUpload();
    for (const OctreeNode* node : nodes) {
        NodeState& state = StateOf(*node);
        // A node without points, or one that came back as nothing, is asked
        // for again only after Clear: otherwise every update would read it
        // from disk once more and the view would never settle.
        if (node->numPoints == 0 || state.resident || state.pending || state.nothingToDraw)
            continue;
        if (!canUpload) {
            // Waiting for the viewport: only what is not cached is asked for.
            // A node the cache has dropped since is asked for when it would
            // have been handed over.
            state.cached = state.cached || (m_Cache && m_Cache->Contains(node->name));
            if (!state.cached) {
                SetPending(state, true);
                m_Requests.push_back(node);
            }
            continue;
        }
        NodeMeshDataPtr mesh = m_Cache ? m_Cache->Get(node->name) : nullptr;
        state.cached = mesh != nullptr;
        if (!mesh) {
            SetPending(state, true);
            m_Requests.push_back(node);
        } else {
            HandToViewport(*node, std::move(mesh));
            canUpload = CanUpload();
        }
    }
    // The loader serves the newest request first. Asked for from the least
    // to the most important, the nodes that cover the whole view arrive
    // before the detail inside it.
    if (m_Loader && !m_Requests.empty()) {
        std::reverse(m_Requests.begin(), m_Requests.end());
        m_Loader->RequestNodes(m_Requests);
    }
}

void LodRenderManagerGL::DropUnselected()
{
    // The name sets are read from the new selection.
    m_SelectedNames.stale = true;
    m_ResidentNames.stale = true;
    m_PendingNames.stale = true;
    m_Releases.clear();
    for (const OctreeNode* node : m_PreviousSelection) {
        NodeState& state = StateOf(*node);
        if (state.selectedIn == m_SelectionPass)
            continue;
        state.selected = false;
        if (state.resident) {
            m_Releases.push_back(node);
            state.resident = false;
            m_ResidentPoints -= node->numPoints;
        }
        SetPending(state, false);
    }
}

void LodRenderManagerGL::OnNodeMeshLoaded(std::string nodeKey, NodeMeshDataPtr meshData)
{
    const OctreeNode* node = m_Hierarchy ? m_Hierarchy->FindNode(nodeKey) : nullptr;
    if (!node || node->index >= m_NodeStates.size()) {
        // Not a node of this tree: nothing to select, only to keep.
        if (meshData && m_Cache)
            m_Cache->Put(nodeKey, std::move(meshData));
        return;
    }
    NodeState& state = StateOf(*node);
    SetPending(state, false);
    if (!meshData) {
        state.nothingToDraw = true;
        return;
    }
    if (m_Cache) {
        m_Cache->Put(nodeKey, meshData);
        state.cached = true;
    }
    if (state.selected && !state.resident && CanUpload())
        HandToViewport(*node, std::move(meshData));
}

void LodRenderManagerGL::Clear()
{
    ReleaseAll();
    ResetNodeTables();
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
    for (const std::string& name : ResidentNodes()) {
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
