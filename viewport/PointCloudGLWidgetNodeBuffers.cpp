// Node buffers: decoded octree nodes become GPU buffers (through the upload
// thread when it runs), are adopted after their fence, recoloured in place
// and recycled when the level-of-detail manager drops them.
#include "viewport/PointCloudGLWidget.h"

#include "octree/LodRenderManagerGL.h"
#include "octree/OctreeHierarchy.h"
#include "viewport/GLBufferUpload.h"
#include "viewport/NodeKey.h"
#include "viewport/PointColors.h"

#include <algorithm>

namespace korvane {

namespace {

// Accepts a mesh only when its point count is nonzero and fits the 32-bit count kept per node, its
// positions hold at least three floats per point and its classes are either absent or one per
// point; for 1000 points positions need at least 3000 entries, and longer arrays still pass.
bool MeshIsConsistent(const NodeMeshData& mesh)
{
    const uint64_t n = mesh.pointCount;
    return n > 0 && n <= UINT32_MAX && mesh.positions.size() >= 3 * n
           && (mesh.classifications.empty() || mesh.classifications.size() >= n);
}

} // namespace

bool PointCloudGLWidget::UploadWorkerReady() const
{
    // False without a worker or before it reports ready; every caller then does the GL work on the
    // viewport's own context.
    return m_UploadWorker && m_UploadWorker->IsReady();
}

bool PointCloudGLWidget::CanAcceptUpload() const
{
    // Synchronous uploads have no queue to bound, so they are always accepted; with the worker,
    // m_PendingUploadCount is capped at kMaxPendingUploads.
    return !UploadWorkerReady() || m_PendingUploadCount < kMaxPendingUploads;
}

size_t PointCloudGLWidget::RecycledBufferCount() const
{
    return m_RecycledBuffers.Size();
}

uint64_t PointCloudGLWidget::ResidentPointCount() const
{
    // Counts every resident node, those of hidden clouds and control-point files included.
    uint64_t points = 0;
    for (const auto& [key, record] : m_NodeBuffers)
        points += record.pointCount;
    return points;
}

void PointCloudGLWidget::RegisterSnapCloud(LodRenderManagerGL* manager)
{
    // Null and already registered managers are ignored, so a cloud is listed at most once.
    if (manager && std::find(m_SnapClouds.begin(), m_SnapClouds.end(), manager) == m_SnapClouds.end())
        m_SnapClouds.push_back(manager);
}

void PointCloudGLWidget::UploadNodeMesh(const std::string& cloudId, const std::string& nodeName, NodeMeshDataPtr mesh)
{
    // The cloud id enters the set before the mesh is checked, so the signal fires once per cloud
    // even for a null mesh, which reports no classes; ReleaseCloudNodeBuffers clears the entry so
    // a reloaded cloud reports again.
    if (m_FirstUploadClouds.insert(cloudId).second)
        emit CloudFirstUpload(cloudId, mesh && !mesh->classifications.empty());
    QueueNodeUpload(MakeNodeKey(cloudId, nodeName), std::move(mesh));
}

std::optional<Vec3d> PointCloudGLWidget::CloudOrigin(const std::string& cloudId) const
{
    const auto it = m_CloudOrigins.find(cloudId);
    // Empty until a node of the cloud has been queued through QueueNodeUpload.
    return it == m_CloudOrigins.end() ? std::nullopt : std::optional<Vec3d>(it->second);
}

NodeColoring PointCloudGLWidget::ColoringOf(const std::string& cloudId) const
{
    NodeColoring coloring;
    coloring.palette = m_ClassPalette;
    // Without a cloud only the palette is set and the mode stays at its default.
    if (cloudId.empty())
        return coloring;
    coloring.mode = CloudColorMode(GetCloudColorMode(cloudId));
    if (const auto it = m_CloudLayerColors.find(cloudId); it != m_CloudLayerColors.end())
        coloring.layerColor = it->second;
    // The range is taken only in elevation mode and only when one is recorded for the cloud;
    // otherwise the default range stays.
    if (const auto it = m_CloudElevationRanges.find(cloudId);
        coloring.mode == CloudColorMode::Elevation && it != m_CloudElevationRanges.end())
        coloring.elevationRange = it->second;
    return coloring;
}

void PointCloudGLWidget::QueueNodeUpload(const std::string& nodeKey, NodeMeshDataPtr mesh)
{
    // Null or empty meshes and a missing GL context are dropped without a warning.
    if (!mesh || mesh->pointCount == 0 || !m_GlReady || !isValid())
        return;
    if (!MeshIsConsistent(*mesh)) {
        qWarning().noquote() << QStringLiteral("[viewport] node %1 is not drawn: its point data is incomplete")
                                    .arg(QString::fromStdString(nodeKey));
        return;
    }
    // Frees the key's current buffers and its pending mark first; the mark is set again below, and
    // an older upload still travelling is told apart by the per-key count in m_UploadsInFlight.
    ReleaseNodeBuffersByKey(nodeKey);
    WithContext([&] {
        const Vec3d first{mesh->positions[0], mesh->positions[1], mesh->positions[2]};
        // The first node ever queued fixes the reference origin at its first point, until
        // ReleaseAllNodeBuffers clears it.
        if (!m_ReferenceOriginSet) {
            m_ReferenceOrigin = first;
            m_ReferenceOriginSet = true;
        }
        const std::string cloudId(CloudIdOfKey(nodeKey));
        // try_emplace keeps the origin of the cloud's first queued node, so all its nodes share
        // one origin; with a first point at (500000, 6200000, 30) a later point at (500010,
        // 6200020, 31) is stored as (10, 20, 1). Nodes without a cloud use the reference origin.
        const Vec3d origin = cloudId.empty() ? m_ReferenceOrigin : m_CloudOrigins.try_emplace(cloudId, first).first->second;
        // The mesh is kept for recolouring and for queueing again when origins move.
        m_NodeMeshes[nodeKey] = mesh;

        if (!UploadWorkerReady()) {
            if (!m_WarnedSynchronousUploads) {
                qWarning("[viewport] the GL upload thread is not available; node uploads run on the viewport's "
                         "own context");
                m_WarnedSynchronousUploads = true;
            }
            // Builds relative positions and colours here, blocking the GUI thread for the whole
            // node.
            UploadSynchronously(nodeKey, RelativeNodePositions(*mesh, origin),
                                ComputeNodeColors(*mesh, ColoringOf(cloudId)), mesh->classifications);
            return;
        }
        // The points are made relative and coloured on the upload thread: a
        // camera change that hands over hundreds of nodes must not walk their
        // points here.
        const uint64_t n = mesh->pointCount;
        const bool withClasses = !mesh->classifications.empty();
        // Recycled position and class buffers are reused when available; a colour buffer it hands
        // back is freed rather than sent with the request.
        const BufferReuse reuse = m_RecycledBuffers.TakeForUpload(withClasses);
        if (reuse.colorBufferToDelete)
            DeleteNodeBuffers(0, reuse.colorBufferToDelete, 0);
        GLUploadWorker::Request request;
        request.key = nodeKey;
        request.mesh = mesh;
        request.origin = origin;
        request.coloring = ColoringOf(cloudId);
        request.pointCount = n;
        request.positionBuffer = reuse.positionBuffer;
        request.classBuffer = reuse.classBuffer;
        request.positionCapacity = reuse.capacity.position;
        request.classCapacity = reuse.capacity.classes;
        // Three counts work together: the pending mark says the key wants its result, the per-key
        // count tells stale results apart, and the total bounds CanAcceptUpload.
        m_PendingUploads.insert(nodeKey);
        ++m_UploadsInFlight[nodeKey];
        ++m_PendingUploadCount;
        // A queued call runs QueueUpload on the worker's thread; Q_ARG looks the request up by its
        // fully qualified type name, so that name must match the registered metatype.
        QMetaObject::invokeMethod(m_UploadWorker.get(), "QueueUpload", Qt::QueuedConnection,
                                  Q_ARG(korvane::GLUploadWorker::Request, std::move(request)));
    });
}

// Attributes 0 and 1 read three tightly packed floats per point; the class attribute goes through
// glVertexAttribIPointer so the shader gets an integer rather than a float, and it is disabled
// without a class buffer so the shader reads the attribute's constant value.
GLuint PointCloudGLWidget::CreateNodeVertexArray(GLuint positionBuffer, GLuint colorBuffer, GLuint classBuffer)
{
    GLuint vertexArray = 0;
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, positionBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, colorBuffer);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    if (classBuffer) {
        glBindBuffer(GL_ARRAY_BUFFER, classBuffer);
        glEnableVertexAttribArray(2);
        glVertexAttribIPointer(2, 1, GL_UNSIGNED_BYTE, 0, nullptr);
    } else {
        glDisableVertexAttribArray(2);
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return vertexArray;
}

void PointCloudGLWidget::UploadSynchronously(const std::string& key, const std::vector<float>& positions,
                                             const std::vector<float>& colors, const std::vector<uint8_t>& classes)
{
    // The point count comes from the positions; colours are assumed to hold as many triples, and a
    // class buffer one byte per point.
    const uint32_t n = uint32_t(positions.size() / 3);
    GLuint buffers[3] = {};
    // Only two names are made without classes, so buffers[2] stays 0 and the class upload and
    // attribute are skipped.
    glGenBuffers(classes.empty() ? 2 : 3, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    // 12 bytes are three floats: 1000 points take 12000 bytes each for positions and colours.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n) * 12, positions.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n) * 12, colors.data(), GL_STATIC_DRAW);
    if (buffers[2]) {
        glBindBuffer(GL_ARRAY_BUFFER, buffers[2]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n), classes.data(), GL_STATIC_DRAW);
    }
    // On the path from QueueNodeUpload the key's previous record was already released, so this
    // assignment orphans no objects.
    NodeGpuBuffers& record = m_NodeBuffers[key];
    record = {CreateNodeVertexArray(buffers[0], buffers[1], buffers[2]), buffers[0], buffers[1], buffers[2], n,
              std::string(CloudIdOfKey(key))};
    // The capacity equals the count, leaving no headroom for a later reuse.
    m_NodeBufferCapacity[key] = {n, buffers[2] ? n : 0};
    InvalidateNodeDrawList();
}

void PointCloudGLWidget::OnUploadCompleted(const GLUploadWorker::Result& result)
{
    // Guarded so a stray result cannot wrap the unsigned count.
    if (m_PendingUploadCount > 0)
        --m_PendingUploadCount;
    // Results arrive in request order. While a newer upload of the same key
    // is on its way, this one is stale (an older colouring, or positions
    // relative to an origin that has moved since) and must not be adopted.
    bool newerInFlight = false;
    if (const auto it = m_UploadsInFlight.find(result.key); it != m_UploadsInFlight.end()) {
        // A key queued twice counts 2: the first result drops it to 1 and is discarded as stale,
        // the second drops it to 0, clears the entry and may be adopted.
        newerInFlight = --it->second > 0;
        if (!newerInFlight)
            m_UploadsInFlight.erase(it);
    }
    // A zero position buffer means the worker made nothing, so there is nothing to adopt or
    // recycle.
    if (result.positionBuffer == 0 || !m_GlReady || !isValid())
        return;
    WithContext([&] {
        if (result.fence) {
            // Makes this context's command stream wait for the worker's writes before the buffers
            // are used; glWaitSync requires flags 0 and GL_TIMEOUT_IGNORED.
            glWaitSync(result.fence, 0, GL_TIMEOUT_IGNORED);
            glDeleteSync(result.fence);
        }
        const NodeBufferCapacity capacity{result.positionCapacity, result.classCapacity};
        // The short circuit keeps the pending mark for the newer result; an erase returning 0
        // means the key was released while this upload travelled.
        if (newerInFlight || m_PendingUploads.erase(result.key) == 0) {
            // Released while in flight, or superseded: keep the buffers for
            // later uploads.
            DeleteNodeBuffers(0, result.colorBuffer, 0);
            m_RecycledBuffers.Push({result.positionBuffer, 0, result.classBuffer, capacity});
            return;
        }
        if (const auto old = m_NodeBuffers.find(result.key); old != m_NodeBuffers.end()) {
            glDeleteVertexArrays(1, &old->second.vertexArray);
            // The vertex array belongs to this context and is deleted here; the colour buffer is
            // freed and the position and class buffers go back to the recycle pool with their
            // capacity.
            DeleteNodeBuffers(0, old->second.colorBuffer, 0);
            RecycleNodeRecord(old->second, m_NodeBufferCapacity[result.key]);
            old->second = {};
        }
        NodeGpuBuffers& record = m_NodeBuffers[result.key];
        record = {CreateNodeVertexArray(result.positionBuffer, result.colorBuffer, result.classBuffer),
                  result.positionBuffer,
                  result.colorBuffer,
                  result.classBuffer,
                  uint32_t(result.pointCount),
                  std::string(CloudIdOfKey(result.key))};
        m_NodeBufferCapacity[result.key] = capacity;
        InvalidateNodeDrawList();
    });
    update();
}

void PointCloudGLWidget::RecycleNodeRecord(const NodeGpuBuffers& record, NodeBufferCapacity capacity)
{
    // The colour slot is always 0, so callers must free the colour buffer themselves.
    m_RecycledBuffers.Push({record.positionBuffer, 0, record.classBuffer, capacity});
}

void PointCloudGLWidget::DeleteNodeBuffers(GLuint positionBuffer, GLuint colorBuffer, GLuint classBuffer)
{
    // With the worker, deletions join its queue behind its other work; an all-zero request is
    // skipped there.
    if (UploadWorkerReady()) {
        if (positionBuffer == 0 && colorBuffer == 0 && classBuffer == 0)
            return;
        QMetaObject::invokeMethod(m_UploadWorker.get(), "QueueDeleteBuffers", Qt::QueuedConnection,
                                  Q_ARG(korvane::GLUploadWorker::DeleteRequest,
                                        (GLUploadWorker::DeleteRequest{positionBuffer, colorBuffer, classBuffer, {}})));
        return;
    }
    // Deletes through this widget, so the context must be current; the callers shown do so inside
    // WithContext.
    DeleteArrayBuffers(*this, {positionBuffer, colorBuffer, classBuffer});
}

void PointCloudGLWidget::DeleteNodeBufferList(std::vector<GLuint> buffers)
{
    if (buffers.empty())
        return;
    if (UploadWorkerReady()) {
        QMetaObject::invokeMethod(m_UploadWorker.get(), "QueueDeleteBuffers", Qt::QueuedConnection,
                                  Q_ARG(korvane::GLUploadWorker::DeleteRequest,
                                        (GLUploadWorker::DeleteRequest{0, 0, 0, std::move(buffers)})));
        return;
    }
    // Empty lists are skipped before either path.
    DeleteArrayBuffers(*this, std::span<const GLuint>(buffers));
}

void PointCloudGLWidget::ReleaseNodeBuffers(const std::string& cloudId, std::span<const OctreeNode* const> nodes)
{
    DetachedNodeBuffers detached;
    for (const OctreeNode* node : nodes)
        DetachNodeBuffers(cloudId.empty() ? node->name : MakeNodeKey(cloudId, node->name), detached);
    FreeDetachedNodeBuffers(detached);
}

void PointCloudGLWidget::ReleaseNodeBuffers(const std::string& cloudId, const std::string& nodeName)
{
    ReleaseNodeBuffersByKey(MakeNodeKey(cloudId, nodeName));
}

void PointCloudGLWidget::ReleaseNodeBuffersByKey(const std::string& nodeKey)
{
    DetachedNodeBuffers detached;
    DetachNodeBuffers(nodeKey, detached);
    FreeDetachedNodeBuffers(detached);
}

void PointCloudGLWidget::DetachNodeBuffers(const std::string& nodeKey, DetachedNodeBuffers& detached)
{
    // The pending mark and mesh go even when the node has no buffers yet, which is what keeps an
    // in-flight upload from being adopted.
    m_PendingUploads.erase(nodeKey);
    m_NodeMeshes.erase(nodeKey);
    const auto it = m_NodeBuffers.find(nodeKey);
    if (it == m_NodeBuffers.end())
        return;
    // Stays default-constructed when no capacity was recorded for the key.
    NodeBufferCapacity capacity;
    if (const auto found = m_NodeBufferCapacity.find(nodeKey); found != m_NodeBufferCapacity.end()) {
        capacity = found->second;
        m_NodeBufferCapacity.erase(found);
    }
    detached.emplace_back(std::move(it->second), capacity);
    m_NodeBuffers.erase(it);
    InvalidateNodeDrawList();
}

void PointCloudGLWidget::FreeDetachedNodeBuffers(DetachedNodeBuffers& detached)
{
    if (detached.empty())
        return;
    WithContext([&] {
        std::vector<GLuint> vertexArrays;
        std::vector<GLuint> colorBuffers;
        vertexArrays.reserve(detached.size());
        colorBuffers.reserve(detached.size());
        for (const auto& [record, capacity] : detached) {
            vertexArrays.push_back(record.vertexArray);
            colorBuffers.push_back(record.colorBuffer);
            RecycleNodeRecord(record, capacity);
        }
        // Vertex arrays are deleted on this context, since they are not shared between contexts,
        // while the colour buffers go in one request.
        glDeleteVertexArrays(GLsizei(vertexArrays.size()), vertexArrays.data());
        DeleteNodeBufferList(std::move(colorBuffers));
    });
    detached.clear();
}

void PointCloudGLWidget::ReleaseCloudNodeBuffers(const std::string& cloudId)
{
    DetachedNodeBuffers detached;
    std::vector<std::string> keys;
    // Keys are collected first because DetachNodeBuffers erases from m_NodeBuffers.
    for (const auto& [key, record] : m_NodeBuffers) {
        if (KeyBelongsToCloud(key, cloudId))
            keys.push_back(key);
    }
    for (const std::string& key : keys)
        DetachNodeBuffers(key, detached);
    FreeDetachedNodeBuffers(detached);
    // Also clears pending marks and meshes of nodes still travelling, which have no buffers to
    // detach.
    std::erase_if(m_PendingUploads, [&](const std::string& key) { return KeyBelongsToCloud(key, cloudId); });
    std::erase_if(m_NodeMeshes, [&](const auto& entry) { return KeyBelongsToCloud(entry.first, cloudId); });
    m_HiddenClouds.erase(cloudId);
    m_CloudElevationRanges.erase(cloudId);
    // Loaded again, the cloud reports its first upload again, takes the
    // colour mode its project holds then and is placed around its first
    // point then: a moved file may land kilometres away, where positions
    // relative to the old place would keep only half a metre in floats. An
    // upload still on its way relative to the old place is never adopted:
    // its key is no longer pending, or a newer upload of it follows.
    m_FirstUploadClouds.erase(cloudId);
    m_CloudColorModes.erase(cloudId);
    m_CloudOrigins.erase(cloudId);
    InvalidateNodeDrawList();
}

void PointCloudGLWidget::ReleaseAllNodeBuffers()
{
    WithContext([&] {
        // The maps are cleared only after the loop, so iteration stays valid.
        for (auto& [key, record] : m_NodeBuffers) {
            glDeleteVertexArrays(1, &record.vertexArray);
            DeleteNodeBuffers(0, record.colorBuffer, 0);
            const auto capacity = m_NodeBufferCapacity.find(key);
            RecycleNodeRecord(record, capacity == m_NodeBufferCapacity.end() ? NodeBufferCapacity{} : capacity->second);
        }
    });
    m_NodeBuffers.clear();
    m_NodeBufferCapacity.clear();
    m_NodeMeshes.clear();
    m_PendingUploads.clear();
    // The next queued node sets the reference origin again.
    m_ReferenceOriginSet = false;
    InvalidateNodeDrawList();
}

void PointCloudGLWidget::ReleaseRecycledBuffers()
{
    for (const RecycledBufferSet& set : m_RecycledBuffers.TakeAll())
        DeleteArrayBuffers(*this, {set.positionBuffer, set.colorBuffer, set.classBuffer});
}

void PointCloudGLWidget::InvalidateNodeDrawList()
{
    m_NodeDrawListStale = true;
}

const std::vector<const PointCloudGLWidget::NodeGpuBuffers*>& PointCloudGLWidget::NodeDrawList() const
{
    // Rebuilt lazily; every insert or erase of a node record shown calls InvalidateNodeDrawList,
    // which keeps the stored pointers from outliving their records.
    if (!m_NodeDrawListStale)
        return m_NodeDrawList;
    m_NodeDrawListStale = false;
    m_NodeDrawList.clear();
    m_NodeDrawList.reserve(m_NodeBuffers.size());
    // A control-point file shows as its markers, not as points.
    for (const auto& [key, record] : m_NodeBuffers) {
        // Nodes without a cloud are always drawn; hidden clouds and control-point files are
        // skipped.
        if (record.cloudId.empty()
            || (!m_HiddenClouds.contains(record.cloudId) && !m_GcpMarkers.contains(record.cloudId)))
            m_NodeDrawList.push_back(&record);
    }
    // A stable sort groups nodes by cloud while keeping their map order within each cloud.
    std::stable_sort(m_NodeDrawList.begin(), m_NodeDrawList.end(),
                     [](const NodeGpuBuffers* a, const NodeGpuBuffers* b) { return a->cloudId < b->cloudId; });
    return m_NodeDrawList;
}

void PointCloudGLWidget::RecolorCloud(const std::string& cloudId)
{
    if (cloudId.empty())
        return;
    // Uploads on their way carry the colouring of when they were queued.
    // Queued again, they turn stale and are not adopted (OnUploadCompleted).
    std::vector<std::pair<std::string, NodeMeshDataPtr>> inFlight;
    // Collected first because QueueNodeUpload erases and reinserts pending marks.
    for (const std::string& key : m_PendingUploads) {
        if (const auto mesh = m_NodeMeshes.find(key); mesh != m_NodeMeshes.end() && KeyBelongsToCloud(key, cloudId))
            inFlight.emplace_back(key, mesh->second);
    }
    for (auto& [key, mesh] : inFlight)
        QueueNodeUpload(key, std::move(mesh));
    const bool levelOfDetail = GetCloudColorMode(cloudId) == int(CloudColorMode::LevelOfDetail);
    // Starts at 1, so the maximum used for level colouring is never below 1.
    int maxLevel = 1;
    if (levelOfDetail) {
        for (const auto& [key, mesh] : m_NodeMeshes) {
            if (KeyBelongsToCloud(key, cloudId))
                maxLevel = std::max(maxLevel, NodeLevelOfKey(key));
        }
    }
    const NodeColoring coloring = ColoringOf(cloudId);
    WithContext([&] {
        std::vector<float> colors;
        for (const auto& [key, mesh] : m_NodeMeshes) {
            const auto record = m_NodeBuffers.find(key);
            // Only nodes with adopted buffers are recoloured in place; the colour buffer is
            // refilled with glBufferData and the colours vector is reused across nodes.
            if (!KeyBelongsToCloud(key, cloudId) || record == m_NodeBuffers.end())
                continue;
            if (levelOfDetail)
                FillLevelOfDetailColors(NodeLevelOfKey(key), maxLevel, mesh->pointCount, colors);
            else
                colors = ComputeNodeColors(*mesh, coloring);
            glBindBuffer(GL_ARRAY_BUFFER, record->second.colorBuffer);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(colors.size() * sizeof(float)), colors.data(), GL_STATIC_DRAW);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    });
    update();
}

void PointCloudGLWidget::RecolorAllClouds()
{
    std::unordered_set<std::string> clouds;
    // A set so each cloud is recoloured once; nodes without a cloud are not recoloured.
    for (const auto& [key, record] : m_NodeBuffers) {
        if (!record.cloudId.empty())
            clouds.insert(record.cloudId);
    }
    for (const std::string& cloudId : clouds)
        RecolorCloud(cloudId);
}

void PointCloudGLWidget::RebuildRelativeGeometry()
{
    // Nodes of a cloud keep their cloud's own origin; only nodes without a
    // cloud are stored relative to the reference origin and go up again.
    std::vector<std::pair<std::string, NodeMeshDataPtr>> requeue;
    // Only cloudless meshes are re-queued; each re-queue replaces the node's buffers as in
    // QueueNodeUpload.
    for (const auto& [key, mesh] : m_NodeMeshes) {
        if (CloudIdOfKey(key).empty())
            requeue.emplace_back(key, mesh);
    }
    for (auto& [key, mesh] : requeue)
        QueueNodeUpload(key, std::move(mesh));
    // Vector files and the drawn features; fills rebuild in their pass, as
    // they remember the origin they were built for, and the overlays are
    // made relative on every frame.
    WithContext([this] {
        // Only line geometries that keep their source geometry can be made relative again.
        for (auto& [id, record] : m_LineGeometries) {
            if (record.geometry)
                RebuildLineGeometryPositions(record);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        // Vector layers go up again only when edits are present.
        if (m_VectorLayerSource.edits)
            UploadVectorLayers();
    });
}

} // namespace korvane
