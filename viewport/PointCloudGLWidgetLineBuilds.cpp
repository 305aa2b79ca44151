// Building the buffers of a loaded vector file: the arrays, the fill
// triangulation and the snap boxes are made on a worker, since a file of a
// million vertices takes about a second; the buffers are then reserved and
// filled on the upload thread, because a software renderer takes half a
// second to reserve and copy 70 MB. Only the vertex arrays over them are
// made on the GUI thread. Without the upload thread the buffers are filled
// here, a slice per event-loop turn. Each call starts a new generation and
// only the newest one of a file is installed, so a burst of calls (hidden
// layers toggled quickly, a file saved twice) ends with the last geometry
// given. The file's earlier record stays drawn meanwhile.
#include "viewport/PointCloudGLWidget.h"

#include "viewport/GlErrors.h"
#include "viewport/PackedLineGeometry.h"

#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace korvane {

namespace {

// Bytes copied into a file's buffers per event-loop turn: about 10 ms on a
// software renderer.
constexpr size_t kUploadSliceBytes = size_t(2) << 20;

// With fill false the storage is only reserved, to be filled in slices.
// The point indices too are made through the array target: a buffer takes
// its data through any binding point, and the element binding belongs to a
// vertex array, which the upload thread has none of.
template <class T>
GLuint CreateBuffer(QOpenGLFunctions_3_3_Core& gl, const std::vector<T>& data, bool fill)
{
    GLuint buffer = 0;
    gl.glGenBuffers(1, &buffer);
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
    gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(T)), fill ? data.data() : nullptr,
                    GL_STATIC_DRAW);
    return buffer;
}

} // namespace

void PointCloudGLWidget::SetLineGeometry(const std::string& cloudId, const LineGeometry& geometry)
{
    if (!m_GlReady || !isValid())
        return;
    // The caller goes on editing its geometry, so the viewport keeps a copy;
    // the packed one is all the GUI thread makes, the records are unpacked
    // on the worker.
    std::shared_ptr<const PackedLineGeometry> packed = PackLineGeometry(geometry);
    const size_t total = packed->vertexCount;
    if (total == 0) {
        RemoveLineGeometry(cloudId, true);
        return;
    }
    if (!m_ReferenceOriginSet) {
        Vec3d seed;
        bool nonFinite = false;
        if (LineGeometrySeedOrigin(*packed, seed, nonFinite)) {
            m_ReferenceOrigin = seed;
            m_ReferenceOriginSet = true;
        }
        if (nonFinite && !m_WarnedNonFiniteGeometry) {
            m_WarnedNonFiniteGeometry = true;
            qWarning("[viewport] vector file %s holds non-finite coordinates; the view origin is taken from its "
                     "finite vertices",
                     cloudId.c_str());
        }
    }
    if (total < m_LineBuildWorkerThreshold) {
        // A small file is built at once: a worker round trip would cost a
        // frame of delay for less than a few milliseconds of work.
        DropPendingLineBuild(cloudId);
        LineGeometryBuild build = BuildLineGeometry(std::make_shared<LineGeometry>(UnpackLineGeometry(*packed)),
                                                    m_ReferenceOrigin, m_HiddenLayerCodes);
        WithContext([&] {
            LineGeometryGpu record;
            CreateLineGeometryObjects(record, build.arrays, true);
            InstallLineGeometry(cloudId, std::move(record), std::move(build));
        });
        return;
    }
    PendingLineBuild& pending = m_PendingLineBuilds[cloudId];
    // Moves made before this call are part of the geometry given now.
    pending.moves.clear();
    StartLineGeometryBuild(cloudId, [packed = std::move(packed)] {
        return std::make_shared<LineGeometry>(UnpackLineGeometry(*packed));
    });
}

void PointCloudGLWidget::StartLineGeometryBuild(const std::string& cloudId,
                                                std::function<std::shared_ptr<LineGeometry>()> geometry)
{
    PendingLineBuild& pending = m_PendingLineBuilds[cloudId];
    DropStagedUpload(pending);
    pending.generation = ++m_LineBuildGeneration;
    const uint64_t generation = pending.generation;
    auto* watcher = new QFutureWatcher<LineGeometryBuild>(this);
    connect(watcher, &QFutureWatcher<LineGeometryBuild>::finished, this, [this, watcher, cloudId, generation] {
        watcher->deleteLater();
        OnLineGeometryBuilt(cloudId, generation, watcher->future().takeResult());
    });
    watcher->setFuture(QtConcurrent::run(
        [geometry = std::move(geometry), origin = m_ReferenceOrigin, hidden = m_HiddenLayerCodes]() mutable {
            return BuildLineGeometry(geometry(), origin, std::move(hidden));
        }));
}

void PointCloudGLWidget::OnLineGeometryBuilt(const std::string& cloudId, uint64_t generation, LineGeometryBuild build)
{
    const auto it = m_PendingLineBuilds.find(cloudId);
    if (it == m_PendingLineBuilds.end() || it->second.generation != generation)
        return; // overtaken by a newer call or removed meanwhile
    if (!m_GlReady || !isValid()) {
        m_PendingLineBuilds.erase(it);
        return;
    }
    auto staged = std::make_shared<PendingLineBuild::Staged>();
    staged->build = std::move(build);
    it->second.staged = staged;
    if (!UploadWorkerReady()) {
        WithContext([&] { CreateLineGeometryObjects(staged->record, staged->build.arrays, false); });
        UploadLineGeometrySlice(cloudId, generation);
        return;
    }
    // Until the answer, only the upload thread touches the staged record.
    staged->onUploadThread = true;
    MakeObjectsOnUploadThread(
        [staged](QOpenGLFunctions_3_3_Core& gl) {
            ClearGlErrors(gl);
            CreateLineGeometryBuffers(gl, staged->record, staged->build.arrays, true);
            if (TakeGlError(gl) == GL_NO_ERROR)
                return true;
            const GLuint buffers[] = {staged->record.positionBuffer, staged->record.colorBuffer,
                                      staged->record.segmentBuffer, staged->record.pointIndexBuffer};
            for (GLuint buffer : buffers) {
                if (buffer)
                    gl.glDeleteBuffers(1, &buffer);
            }
            staged->record = {};
            return false;
        },
        {[this, cloudId, generation, staged](bool made) { OnLineGeometryBuffersMade(cloudId, generation, staged, made); },
         [this, staged] { DeleteLineGeometryObjects(staged->record); }});
}

void PointCloudGLWidget::OnLineGeometryBuffersMade(const std::string& cloudId, uint64_t generation,
                                                   const std::shared_ptr<PendingLineBuild::Staged>& staged, bool made)
{
    staged->onUploadThread = false;
    const auto it = m_PendingLineBuilds.find(cloudId);
    const bool current = it != m_PendingLineBuilds.end() && it->second.generation == generation
                         && it->second.staged == staged;
    if (!current || !made) {
        // Superseded, removed, or the driver was out of memory.
        DeleteLineGeometryObjects(staged->record);
        if (current) {
            qWarning("[viewport] the graphics driver ran out of memory for vector file %s; it is not drawn anew",
                     cloudId.c_str());
            m_PendingLineBuilds.erase(it);
        }
        return;
    }
    CreateLineGeometryArrays(staged->record);
    FinishLineGeometryUpload(cloudId);
}

void PointCloudGLWidget::UploadLineGeometrySlice(const std::string& cloudId, uint64_t generation)
{
    const auto it = m_PendingLineBuilds.find(cloudId);
    if (it == m_PendingLineBuilds.end() || it->second.generation != generation || !it->second.staged)
        return;
    PendingLineBuild::Staged& staged = *it->second.staged;
    const LineGeometryArrays& arrays = staged.build.arrays;
    struct Part {
        GLuint buffer;
        const void* data;
        size_t bytes;
    };
    const auto part = [](GLuint buffer, const auto& data) {
        return Part{buffer, data.data(), buffer ? data.size() * sizeof(data[0]) : 0};
    };
    const Part parts[] = {part(staged.record.positionBuffer, arrays.positions),
                          part(staged.record.colorBuffer, arrays.colors),
                          part(staged.record.segmentBuffer, arrays.segments),
                          part(staged.record.pointIndexBuffer, arrays.pointVertices)};
    bool done = true;
    WithContext([&] {
        size_t budget = kUploadSliceBytes;
        size_t skip = staged.uploadedBytes;
        for (const auto& [buffer, data, bytes] : parts) {
            if (skip >= bytes) {
                skip -= bytes;
                continue;
            }
            const size_t count = std::min(bytes - skip, budget);
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
            glBufferSubData(GL_ARRAY_BUFFER, GLintptr(skip), GLsizeiptr(count),
                            static_cast<const char*>(data) + skip);
            staged.uploadedBytes += count;
            budget -= count;
            skip = 0;
            if (budget == 0)
                break;
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        size_t total = 0;
        for (const Part& each : parts)
            total += each.bytes;
        done = staged.uploadedBytes >= total;
    });
    if (!done) {
        QTimer::singleShot(0, this, [this, cloudId, generation] { UploadLineGeometrySlice(cloudId, generation); });
        return;
    }
    FinishLineGeometryUpload(cloudId);
}

void PointCloudGLWidget::FinishLineGeometryUpload(const std::string& cloudId)
{
    const auto it = m_PendingLineBuilds.find(cloudId);
    PendingLineBuild::Staged& staged = *it->second.staged;
    if (!(staged.build.origin == m_ReferenceOrigin) || staged.build.hiddenCodes != m_HiddenLayerCodes) {
        // The origin moved or layers were hidden while it was built: build
        // it again for what holds now, keeping the moves that wait for it.
        StartLineGeometryBuild(cloudId, [geometry = staged.build.geometry] { return geometry; });
        return;
    }
    const std::shared_ptr<PendingLineBuild::Staged> finished = std::move(it->second.staged);
    const std::vector<PendingLineBuild::Move> moves = std::move(it->second.moves);
    m_PendingLineBuilds.erase(it);
    WithContext([&] { InstallLineGeometry(cloudId, std::move(finished->record), std::move(finished->build)); });
    for (const PendingLineBuild::Move& move : moves)
        MoveLineVertex(cloudId, move.polyline, move.vertex, move.position.x, move.position.y, move.position.z);
    update();
    emit LineGeometryReady(cloudId);
}

void PointCloudGLWidget::CreateLineGeometryBuffers(QOpenGLFunctions_3_3_Core& gl, LineGeometryGpu& record,
                                                   const LineGeometryArrays& arrays, bool fill)
{
    record.vertexCount = GLsizei(arrays.positions.size() / 3);
    record.positionBuffer = CreateBuffer(gl, arrays.positions, fill);
    record.colorBuffer = CreateBuffer(gl, arrays.colors, fill);
    record.pointCount = GLsizei(arrays.pointVertices.size());
    if (record.pointCount > 0)
        record.pointIndexBuffer = CreateBuffer(gl, arrays.pointVertices, fill);
    record.segmentCount = GLsizei(arrays.segments.size() / 12);
    if (record.segmentCount > 0)
        record.segmentBuffer = CreateBuffer(gl, arrays.segments, fill);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void PointCloudGLWidget::CreateLineGeometryObjects(LineGeometryGpu& record, const LineGeometryArrays& arrays,
                                                   bool fill)
{
    CreateLineGeometryBuffers(*this, record, arrays, fill);
    CreateLineGeometryArrays(record);
}

void PointCloudGLWidget::CreateLineGeometryArrays(LineGeometryGpu& record)
{
    glGenVertexArrays(1, &record.vertexArray);
    glBindVertexArray(record.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, record.positionBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, record.colorBuffer);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    // Bound while the vertex array is, the point indices become part of it.
    if (record.pointIndexBuffer)
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, record.pointIndexBuffer);
    glBindVertexArray(0);

    if (record.segmentBuffer) {
        glGenVertexArrays(1, &record.segmentArray);
        glBindVertexArray(record.segmentArray);
        glBindBuffer(GL_ARRAY_BUFFER, record.segmentBuffer);
        for (GLuint attribute = 0; attribute < 4; ++attribute) {
            glEnableVertexAttribArray(attribute);
            glVertexAttribPointer(attribute, 3, GL_FLOAT, GL_FALSE, 48,
                                  reinterpret_cast<const void*>(uintptr_t(attribute * 12)));
            glVertexAttribDivisor(attribute, 1);
        }
        glBindVertexArray(0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void PointCloudGLWidget::InstallLineGeometry(const std::string& cloudId, LineGeometryGpu record,
                                             LineGeometryBuild build)
{
    if (const auto old = m_LineGeometries.find(cloudId); old != m_LineGeometries.end()) {
        DeleteLineGeometryObjects(old->second);
        m_LineGeometries.erase(old);
    }
    LineGeometryArrays& arrays = build.arrays;
    record.ranges = std::move(arrays.ranges);
    record.closing = std::move(arrays.closing);
    record.counts = std::move(arrays.counts);
    record.dotFirsts = std::move(arrays.dotFirsts);
    record.dotCounts = std::move(arrays.dotCounts);
    record.fill = std::move(build.fill);
    record.recordBoxes = std::move(build.recordBoxes);
    record.geometry = std::move(build.geometry);
    m_LineGeometries[cloudId] = std::move(record);
}

void PointCloudGLWidget::DropStagedUpload(PendingLineBuild& pending)
{
    if (!pending.staged)
        return;
    // Buffers still being made on the upload thread are freed when their
    // answer finds them superseded.
    if (!pending.staged->onUploadThread)
        WithContext([&] { DeleteLineGeometryObjects(pending.staged->record); });
    pending.staged.reset();
}

void PointCloudGLWidget::DropPendingLineBuild(const std::string& cloudId)
{
    const auto it = m_PendingLineBuilds.find(cloudId);
    if (it == m_PendingLineBuilds.end())
        return;
    DropStagedUpload(it->second);
    m_PendingLineBuilds.erase(it);
}

bool PointCloudGLWidget::IsLineGeometryPending(const std::string& cloudId) const
{
    return m_PendingLineBuilds.contains(cloudId);
}

void PointCloudGLWidget::SetLineGeometryWorkerThreshold(size_t vertices)
{
    m_LineBuildWorkerThreshold = vertices;
}

} // namespace korvane
