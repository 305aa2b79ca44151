/*
 * Puts splat sets on the GPU and draws them in three steps. Each cloud holds a 2D RGBA32UI texture
 * of packed records (two texels per splat), an index buffer giving the draw order, and a buffer
 * texture of projected records. Each frame, Render takes the latest order from the cloud's
 * background sorter and requests a new sort when the camera moved. A projection pass then uses
 * transform feedback to write one 48-byte ellipse record per splat, and a colour pass draws three
 * vertices per splat from those records, blended back to front. RenderDepth replays the clouds
 * last drawn with depth writes on. m_LastDrawn holds raw pointers into m_Clouds, so every removal
 * must clear them as well.
 */
#include "viewport/SplatRenderer.h"

#include "core/SplatSet.h"
#include "core/logging/LogStream.h"
#include "viewport/GlErrors.h"
#include "viewport/SplatLimits.h"
#include "viewport/SplatSorter.h"
#include "viewport/SplatUploadFailureSimulation.h"

#include <QDebug>
#include <QOpenGLFunctions_3_3_Core>

#include <algorithm>
#include <atomic>
#include <numeric>

namespace korvane {

namespace {

// This size is the stride used both to size the projected buffer and to bind the transform
// feedback range.
constexpr GLsizeiptr kProjectedRecordBytes = 48; // three RGBA32F texels
// Each splat's packed record is eight 32-bit words, which is two four-channel texels; StageCloud
// divides records.size() by 8 for the same reason.
constexpr int kTexelsPerSplat = 2;

int ClippingFences(const SplatFrameInput& frame)
{
    // Fences past kMaxFenceClipBoxes are dropped, because the uniform arrays filled in Render and
    // ProjectCloud hold only that many.
    return int(std::min<std::size_t>(frame.fences.size(), kMaxFenceClipBoxes));
}

std::atomic<int>& SimulatedFailures()
{
    // Read from the environment once, on the first call; an unset or non-numeric variable gives 0,
    // so no failures are simulated.
    static std::atomic<int> remaining{qEnvironmentVariableIntValue("KORVANE_DEBUG_SPLAT_OOM")};
    return remaining;
}

} // namespace

bool TakeSimulatedSplatUploadFailure()
{
    int remaining = SimulatedFailures().load();
    // compare_exchange_weak reloads remaining whenever it fails, including spurious failures.
    // Concurrent callers therefore each take at most one failure, and the counter never drops
    // below zero.
    while (remaining > 0) {
        if (SimulatedFailures().compare_exchange_weak(remaining, remaining - 1))
            return true;
    }
    return false;
}

void RearmSplatUploadFailureSimulation()
{
    // Resets the count from the environment, so later uploads fail again as many times as the
    // variable says.
    SimulatedFailures() = qEnvironmentVariableIntValue("KORVANE_DEBUG_SPLAT_OOM");
}

const char* const SplatRenderer::k_UnavailableWarning =
    "Gaussian splat rendering is not available on this GPU; splat files are shown as points.";

struct SplatRenderer::CloudGpu : StagedCloud {
    GLuint vertexArray = 0;
    std::uint64_t drawCount = 0;
    std::unique_ptr<SplatSorter> sorter;
    std::vector<std::uint32_t> pendingOrder;
    bool sortRequested = false;
    double lastSortPosition[3] = {0.0, 0.0, 0.0};
    double lastSortDirection[3] = {0.0, 0.0, 0.0};
};

SplatRenderer::SplatRenderer(QOpenGLFunctions_3_3_Core* gl, std::function<void()> onSortReady)
    : m_Gl(gl)
    , m_OnSortReady(std::move(onSortReady))
{
}

SplatRenderer::~SplatRenderer()
{
    // GL objects are gone with ReleaseGL; only the sorter threads remain.
    for (auto& [id, cloud] : m_Clouds)
        cloud->sorter.reset();
}

std::unique_ptr<SplatRenderer> SplatRenderer::Create(QOpenGLFunctions_3_3_Core* gl,
                                                     std::function<void()> onSortReady,
                                                     const SplatShaderSources& sources)
{
    auto renderer = std::make_unique<SplatRenderer>(gl, std::move(onSortReady));
    // When Initialize fails it has already released whatever it created, and the caller gets null
    // plus the warning.
    if (renderer->Initialize(sources))
        return renderer;
    qWarning().noquote() << k_UnavailableWarning;
    return nullptr;
}

bool SplatRenderer::Initialize(const SplatShaderSources& sources)
{
    QOpenGLFunctions_3_3_Core& gl = *m_Gl;
    // Passed with a count of 3 when the projection program is linked: one name for each RGBA32F
    // texel of a 48-byte projected record.
    static const char* const varyings[] = {"tCenter", "tAxes", "tColor"};
    m_ProjectionProgram =
        LinkSplatProgram(gl, CompileSplatShader(gl, GL_VERTEX_SHADER, sources.projectionVertex),
                         CompileSplatShader(gl, GL_FRAGMENT_SHADER, sources.projectionFragment), varyings, 3);
    m_DrawProgram = LinkSplatProgram(gl, CompileSplatShader(gl, GL_VERTEX_SHADER, sources.drawVertex),
                                     CompileSplatShader(gl, GL_FRAGMENT_SHADER, sources.drawFragment));
    // The projection and draw programs are both required. ReleaseGL deletes whichever of them did
    // link, and leaves both handles at 0.
    if (!m_ProjectionProgram || !m_DrawProgram) {
        ReleaseGL();
        return false;
    }
    auto projection = [&](const char* name) { return gl.glGetUniformLocation(m_ProjectionProgram, name); };
    m_Uniform.splats = projection("uSplats");
    m_Uniform.texWidth = projection("uTexWidth");
    m_Uniform.viewProj = projection("uViewProj");
    m_Uniform.viewport = projection("uViewport");
    m_Uniform.invCovScale = projection("uInvCovScale");
    m_Uniform.fenceClipCount = projection("uFenceClipCount");
    m_Uniform.fenceC0 = projection("uFenceC0");
    m_Uniform.fenceU = projection("uFenceU");
    m_Uniform.fenceV = projection("uFenceV");
    m_Uniform.fenceZ = projection("uFenceZ");
    m_Uniform.projected = gl.glGetUniformLocation(m_DrawProgram, "uProjected");
    m_Uniform.depthPass = gl.glGetUniformLocation(m_DrawProgram, "uDepthPass");

    // The composite program is optional: if it fails to link, Initialize still succeeds, and its
    // uniform locations are looked up only when it linked.
    m_CompositeProgram = LinkSplatProgram(gl, CompileSplatShader(gl, GL_VERTEX_SHADER, sources.compositeVertex),
                                          CompileSplatShader(gl, GL_FRAGMENT_SHADER, sources.compositeFragment));
    if (m_CompositeProgram) {
        m_CompositeColorLocation = gl.glGetUniformLocation(m_CompositeProgram, "uColor");
        m_CompositeUvScaleLocation = gl.glGetUniformLocation(m_CompositeProgram, "uUvScale");
    }

    // The colour and depth passes take everything from the projected-record texture, so they draw
    // with a vertex array that has no attributes; a core profile needs some vertex array bound to
    // draw.
    gl.glGenVertexArrays(1, &m_EmptyVertexArray);
    GLint maxTextureSize = 0;
    gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    // Example: a maximum of 16384 gives a width of 4096, while the full 16384 stays in m_Limits as
    // the row limit for SplatCapacity.
    m_TextureWidth = SplatTextureWidth(maxTextureSize);
    m_Limits.textureWidth = m_TextureWidth;
    m_Limits.maxTextureSize = maxTextureSize;
    gl.glGetIntegerv(GL_MAX_TEXTURE_BUFFER_SIZE, &m_Limits.maxTextureBufferSize);
    return true;
}

bool SplatRenderer::HasCloud(const std::string& id) const
{
    return m_Clouds.count(id) != 0;
}

void SplatRenderer::SetCloud(const std::string& id, std::shared_ptr<const SplatSet> set)
{
    // The old cloud is removed before staging. If the set is null or fails to stage, the id is
    // left with no cloud at all.
    RemoveCloud(id);
    if (!m_ProjectionProgram || !set)
        return;
    StagedCloud staged;
    if (StageCloud(*m_Gl, *set, m_Limits, staged))
        AdoptCloud(id, std::move(staged));
}

bool SplatRenderer::StageCloud(QOpenGLFunctions_3_3_Core& gl, const SplatSet& set, const Limits& limits,
                               StagedCloud& out)
{
    if (set.count == 0)
        return false;
    // A damaged set whose records are shorter than its count claims must not
    // make the upload read past them.
    const std::uint64_t available = std::min<std::uint64_t>(set.count, set.records.size() / 8);
    if (available < set.count)
        qWarning().noquote() << QStringLiteral("Splat cloud holds %1 of the %2 splats it declares; only those are "
                                               "drawn.")
                                    .arg(available)
                                    .arg(set.count);
    const std::uint64_t n =
        SplatCapacity(available, limits.textureWidth, limits.maxTextureSize, limits.maxTextureBufferSize);
    if (n < available)
        logging::LogInfoText(SplatLimitMessage(n));
    if (n == 0)
        return false;

    StagedCloud cloud;
    // On failure, the objects that were created are deleted here and out is left untouched.
    if (!UploadCloud(gl, cloud, set, n, limits.textureWidth)) {
        DeleteStagedCloud(gl, cloud);
        return false;
    }
    std::copy_n(set.origin, 3, cloud.origin);
    cloud.covScale = set.covarianceScale;
    // One xyz triple per uploaded splat; AdoptCloud later moves these into the sorter.
    cloud.positions.resize(std::size_t(n) * 3);
    for (std::uint64_t i = 0; i < n; ++i)
        set.GetPosition(i, cloud.positions.data() + 3 * i);
    out = std::move(cloud);
    return true;
}

void SplatRenderer::DeleteStagedCloud(QOpenGLFunctions_3_3_Core& gl, StagedCloud& staged)
{
    if (staged.splatTexture)
        gl.glDeleteTextures(1, &staged.splatTexture);
    if (staged.projectedTexture)
        gl.glDeleteTextures(1, &staged.projectedTexture);
    if (staged.indexBuffer)
        gl.glDeleteBuffers(1, &staged.indexBuffer);
    if (staged.projectedBuffer)
        gl.glDeleteBuffers(1, &staged.projectedBuffer);
    // Resetting staged drops the deleted handles, so they cannot be deleted or used again.
    staged = StagedCloud();
}

void SplatRenderer::AdoptCloud(const std::string& id, StagedCloud&& staged)
{
    // Adopting under an id that is already present first destroys the old cloud's GL objects and
    // sorter.
    RemoveCloud(id);
    auto cloud = std::make_unique<CloudGpu>();
    // The GL handles move into the CloudGpu's base part. Resetting staged stops the caller from
    // deleting objects this cloud now owns.
    static_cast<StagedCloud&>(*cloud) = std::move(staged);
    staged = StagedCloud();
    // Until the first sorted order arrives, the whole identity index buffer is drawn.
    cloud->drawCount = cloud->capacity;
    QOpenGLFunctions_3_3_Core& gl = *m_Gl;
    gl.glGenVertexArrays(1, &cloud->vertexArray);
    gl.glBindVertexArray(cloud->vertexArray);
    gl.glBindBuffer(GL_ARRAY_BUFFER, cloud->indexBuffer);
    gl.glEnableVertexAttribArray(0);
    // Attribute 0 is the splat index, read as an integer without conversion. Its order in the
    // buffer is the order of the projected records.
    gl.glVertexAttribIPointer(0, 1, GL_UNSIGNED_INT, 0, nullptr);
    gl.glBindVertexArray(0);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The positions move into the sorter, so the CloudGpu's own copy is empty from here on; every
    // sorter shares the same ready callback.
    cloud->sorter = std::make_unique<SplatSorter>(std::move(cloud->positions), m_OnSortReady);
    m_Clouds.emplace(id, std::move(cloud));
}

bool SplatRenderer::UploadCloud(QOpenGLFunctions_3_3_Core& gl, StagedCloud& cloud, const SplatSet& set,
                                std::uint64_t n, int textureWidth)
{
    // Clears earlier errors, so TakeGlError below reports only what this upload caused.
    ClearGlErrors(gl);
    const std::uint64_t width = std::uint64_t(textureWidth);
    const std::uint64_t texels = kTexelsPerSplat * n;
    // Example: width 4096 and 3000 splats give 6000 texels and 2 rows. Because 6000 % 4096 != 0,
    // the data is padded to 8192 texels (32768 words), with the last 2192 texels zero.
    const std::uint64_t rows = (texels + width - 1) / width;
    const std::uint32_t* data = set.records.data();
    std::vector<std::uint32_t> padded;
    // glTexImage2D reads whole rows, so a partly filled last row would read past the records
    // without this padding.
    if (texels % width != 0) {
        padded.assign(std::size_t(width * rows * 4), 0u);
        std::copy_n(set.records.data(), std::size_t(n * 8), padded.data());
        data = padded.data();
    }

    gl.glGenTextures(1, &cloud.splatTexture);
    gl.glBindTexture(GL_TEXTURE_2D, cloud.splatTexture);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A row of RGBA32UI texels is always a multiple of 16 bytes, so an alignment of 4 always
    // holds.
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32UI, GLsizei(width), GLsizei(rows), 0, GL_RGBA_INTEGER,
                    GL_UNSIGNED_INT, data);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    // Frees the padded copy right away instead of keeping it until the end of the function.
    padded = {};

    // Until the first sorted order arrives the splats are drawn in file order.
    std::vector<std::uint32_t> identity(static_cast<std::size_t>(n));
    std::iota(identity.begin(), identity.end(), 0u);
    gl.glGenBuffers(1, &cloud.indexBuffer);
    gl.glBindBuffer(GL_ARRAY_BUFFER, cloud.indexBuffer);
    // Dynamic, because UpdateCloudOrder overwrites the buffer with each sorted order.
    gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n * sizeof(std::uint32_t)), identity.data(), GL_DYNAMIC_DRAW);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);

    gl.glGenBuffers(1, &cloud.projectedBuffer);
    gl.glBindBuffer(GL_TEXTURE_BUFFER, cloud.projectedBuffer);
    // Allocated without data: the projection pass refills it every frame, and the colour and depth
    // passes read it as RGBA32F through projectedTexture.
    gl.glBufferData(GL_TEXTURE_BUFFER, GLsizeiptr(n) * kProjectedRecordBytes, nullptr, GL_DYNAMIC_COPY);
    gl.glGenTextures(1, &cloud.projectedTexture);
    gl.glBindTexture(GL_TEXTURE_BUFFER, cloud.projectedTexture);
    gl.glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, cloud.projectedBuffer);
    gl.glBindTexture(GL_TEXTURE_BUFFER, 0);
    gl.glBindBuffer(GL_TEXTURE_BUFFER, 0);

    // One check covers every step above. A simulated failure is used only when the real upload
    // succeeded, so it never hides a real error.
    GLenum error = TakeGlError(gl);
    if (error == GL_NO_ERROR && TakeSimulatedSplatUploadFailure())
        error = GL_OUT_OF_MEMORY;
    if (error != GL_NO_ERROR) {
        qWarning().noquote() << QStringLiteral("Splat cloud of %1 splats could not be stored on the GPU (%2); it is "
                                               "shown as points.")
                                    .arg(n)
                                    .arg(error == GL_OUT_OF_MEMORY ? QStringLiteral("out of memory")
                                                                   : QStringLiteral("GL error 0x%1").arg(error, 0, 16));
        // capacity stays unset; StageCloud deletes the partial objects.
        return false;
    }
    cloud.capacity = n;
    return true;
}

void SplatRenderer::DestroyCloud(CloudGpu& cloud)
{
    // The sorter is released before the GL objects; assigning CloudGpu() then zeroes every handle
    // and count.
    cloud.sorter.reset();
    DeleteStagedCloud(*m_Gl, cloud);
    if (cloud.vertexArray)
        m_Gl->glDeleteVertexArrays(1, &cloud.vertexArray);
    cloud = CloudGpu();
}

void SplatRenderer::RemoveCloud(const std::string& id)
{
    const auto it = m_Clouds.find(id);
    if (it == m_Clouds.end())
        return;
    // The pointer leaves m_LastDrawn before its CloudGpu is freed, so LastDrawnSplats and
    // RenderDepth never follow it.
    std::erase(m_LastDrawn, it->second.get());
    DestroyCloud(*it->second);
    m_Clouds.erase(it);
}

std::uint64_t SplatRenderer::LastDrawnSplats() const
{
    // Sums over the clouds of the last Render call. This is 0 after an early return, because
    // Render clears the list first.
    std::uint64_t total = 0;
    for (const CloudGpu* cloud : m_LastDrawn)
        total += cloud->drawCount;
    return total;
}

void SplatRenderer::UpdateCloudOrder(CloudGpu& cloud, const SplatFrameInput& frame)
{
    // A finished order is used only if it fits in the index buffer; a longer one is ignored, so
    // glBufferSubData never writes past the buffer. An empty order sets drawCount to 0, and Render
    // then skips the cloud.
    if (cloud.sorter->TakeResult(cloud.pendingOrder) && cloud.pendingOrder.size() <= cloud.capacity) {
        cloud.drawCount = cloud.pendingOrder.size();
        if (!cloud.pendingOrder.empty()) {
            m_Gl->glBindBuffer(GL_ARRAY_BUFFER, cloud.indexBuffer);
            m_Gl->glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(cloud.drawCount * sizeof(std::uint32_t)),
                                  cloud.pendingOrder.data());
            m_Gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
    }
    // A sort is requested only on the first frame or after the camera moved or turned past the
    // tolerance. Otherwise the sort in flight or the last order stays.
    if (!SplatSortNeeded(cloud.sortRequested, cloud.lastSortPosition, cloud.lastSortDirection, frame.cameraPosition,
                         frame.viewDirection))
        return;
    // Given relative to the cloud's origin, so float precision holds even for large world
    // coordinates.
    const float position[3] = {float(frame.cameraPosition[0] - cloud.origin[0]),
                               float(frame.cameraPosition[1] - cloud.origin[1]),
                               float(frame.cameraPosition[2] - cloud.origin[2])};
    const float direction[3] = {float(frame.viewDirection[0]), float(frame.viewDirection[1]),
                                float(frame.viewDirection[2])};
    float cull[16];
    // Without a cull builder, the sorter is given null instead of a matrix.
    if (frame.cullViewProjection)
        frame.cullViewProjection(cloud.origin, cull);
    cloud.sorter->Request(position, direction, frame.cullViewProjection ? cull : nullptr);
    // The camera is recorded when the request is made, not when the result arrives, so a still
    // camera does not request again while a sort is running.
    std::copy_n(frame.cameraPosition, 3, cloud.lastSortPosition);
    std::copy_n(frame.viewDirection, 3, cloud.lastSortDirection);
    cloud.sortRequested = true;
}

void SplatRenderer::Render(const std::vector<std::string>& ids, const SplatFrameInput& frame)
{
    // Cleared first, so that any early return leaves RenderDepth nothing stale to draw.
    m_LastDrawn.clear();
    m_LastFrameHalfResolution = false;
    if (!m_ProjectionProgram || ids.empty() || frame.width <= 0 || frame.height <= 0 || !frame.drawViewProjection)
        return;
    std::vector<CloudGpu*> drawList;
    for (const std::string& id : ids) {
        const auto it = m_Clouds.find(id);
        if (it == m_Clouds.end())
            continue;
        // Every loaded id updates its order even when it ends up with nothing to draw; ids that
        // are not loaded are skipped.
        UpdateCloudOrder(*it->second, frame);
        if (it->second->drawCount > 0)
            drawList.push_back(it->second.get());
    }
    if (drawList.empty())
        return;

    QOpenGLFunctions_3_3_Core& gl = *m_Gl;
    CollectGpuTimings();
    if (logging::IsDebugRecordingEnabled()) {
        // These counters grow only while debug recording is enabled.
        ++m_FramesCounted;
        for (const CloudGpu* cloud : drawList)
            m_SplatsCounted += cloud->drawCount;
    }

    // BeginHalfResolution is called only when WantHalfResolution agrees. If it fails, the frame is
    // drawn at full size.
    const bool halfResolution =
        WantHalfResolution(frame.moving, m_LastFullResolutionColourMs, m_HalfResolutionThresholdMs, frame.width,
                           frame.height) &&
        BeginHalfResolution(frame.width, frame.height);
    const int targetWidth = halfResolution ? m_HalfWidth : frame.width;
    const int targetHeight = halfResolution ? m_HalfHeight : frame.height;

    // Projection pass: ellipse records by transform feedback, nothing drawn.
    const int fenceCount = ClippingFences(frame);
    gl.glUseProgram(m_ProjectionProgram);
    gl.glUniform1i(m_Uniform.splats, 0);
    gl.glUniform1i(m_Uniform.texWidth, m_TextureWidth);
    gl.glUniform2f(m_Uniform.viewport, float(targetWidth), float(targetHeight));
    gl.glUniform1i(m_Uniform.fenceClipCount, fenceCount);
    BeginGpuTimer(0, false, halfResolution);
    if (fenceCount > 0) {
        float u[2 * kMaxFenceClipBoxes];
        float v[2 * kMaxFenceClipBoxes];
        for (int i = 0; i < fenceCount; ++i) {
            u[2 * i] = float(frame.fences[std::size_t(i)].ux);
            u[2 * i + 1] = float(frame.fences[std::size_t(i)].uy);
            v[2 * i] = float(frame.fences[std::size_t(i)].vx);
            v[2 * i + 1] = float(frame.fences[std::size_t(i)].vy);
        }
        gl.glUniform2fv(m_Uniform.fenceU, fenceCount, u);
        gl.glUniform2fv(m_Uniform.fenceV, fenceCount, v);
    }
    gl.glActiveTexture(GL_TEXTURE0);
    // The projection pass only fills the feedback buffers, so rasterizing is turned off and no
    // fragments are made.
    gl.glEnable(GL_RASTERIZER_DISCARD);
    for (CloudGpu* cloud : drawList)
        ProjectCloud(*cloud, frame);
    gl.glDisable(GL_RASTERIZER_DISCARD);
    EndGpuTimer();
    // Recorded after projection, so RenderDepth reuses exactly the records this frame wrote.
    m_LastDrawn = drawList;

    // Colour pass: premultiplied, back to front, tested against the scene's
    // reversed depth without writing it.
    BeginGpuTimer(1, true, halfResolution);
    gl.glUseProgram(m_DrawProgram);
    gl.glUniform1i(m_Uniform.projected, 0);
    gl.glBindVertexArray(m_EmptyVertexArray);
    gl.glEnable(GL_DEPTH_TEST);
    gl.glDepthMask(GL_FALSE);
    // Under reversed depth, GEQUAL keeps splats at or in front of the scene. With depth writes
    // off, splats never hide each other, and blending alone, in sorted order, makes the result.
    gl.glDepthFunc(GL_GEQUAL);
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl.glUniform1i(m_Uniform.depthPass, 0);
    for (CloudGpu* cloud : drawList) {
        gl.glBindTexture(GL_TEXTURE_BUFFER, cloud->projectedTexture);
        // One triangle per splat, read from the cloud's projected texture on unit 0.
        gl.glDrawArrays(GL_TRIANGLES, 0, GLsizei(3 * cloud->drawCount));
    }
    gl.glDisable(GL_BLEND);
    gl.glDepthMask(GL_TRUE);
    // Turns depth writes back on, with the GL_GREATER test, after the blended pass.
    gl.glDepthFunc(GL_GREATER);
    gl.glBindVertexArray(0);
    gl.glBindTexture(GL_TEXTURE_BUFFER, 0);
    gl.glBindTexture(GL_TEXTURE_2D, 0);

    // The composite step runs inside the colour timer, so its cost counts toward the colour time.
    if (halfResolution)
        CompositeHalfResolution();
    EndGpuTimer();
    m_LastFrameHalfResolution = halfResolution;
    ReportGpuTimings();
}

void SplatRenderer::ProjectCloud(CloudGpu& cloud, const SplatFrameInput& frame)
{
    QOpenGLFunctions_3_3_Core& gl = *m_Gl;
    float viewProjection[16];
    frame.drawViewProjection(cloud.origin, viewProjection);
    gl.glUniformMatrix4fv(m_Uniform.viewProj, 1, GL_FALSE, viewProjection);
    // A scale of 0 or below falls back to 1 instead of being divided by.
    gl.glUniform1f(m_Uniform.invCovScale, cloud.covScale > 0.0f ? 1.0f / cloud.covScale : 1.0f);
    const int fenceCount = ClippingFences(frame);
    if (fenceCount > 0) {
        float c0[2 * kMaxFenceClipBoxes];
        float z[2 * kMaxFenceClipBoxes];
        for (int i = 0; i < fenceCount; ++i) {
            const FenceClipBox& fence = frame.fences[std::size_t(i)];
            // Fence corners and heights are made relative to the origin, as the splat positions
            // are.
            c0[2 * i] = float(fence.c0x - cloud.origin[0]);
            c0[2 * i + 1] = float(fence.c0y - cloud.origin[1]);
            z[2 * i] = float(fence.bottomZ - cloud.origin[2]);
            z[2 * i + 1] = float(fence.topZ - cloud.origin[2]);
        }
        gl.glUniform2fv(m_Uniform.fenceC0, fenceCount, c0);
        gl.glUniform2fv(m_Uniform.fenceZ, fenceCount, z);
    }
    gl.glBindTexture(GL_TEXTURE_2D, cloud.splatTexture);
    gl.glBindVertexArray(cloud.vertexArray);
    // Only drawCount records are bound, so the feedback never writes past the order just uploaded.
    gl.glBindBufferRange(GL_TRANSFORM_FEEDBACK_BUFFER, 0, cloud.projectedBuffer, 0,
                         GLsizeiptr(cloud.drawCount) * kProjectedRecordBytes);
    gl.glBeginTransformFeedback(GL_POINTS);
    gl.glDrawArrays(GL_POINTS, 0, GLsizei(cloud.drawCount));
    gl.glEndTransformFeedback();
    // Unbinding stops later draws from writing into this cloud's buffer.
    gl.glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
    gl.glBindVertexArray(0);
}

void SplatRenderer::RenderDepth()
{
    if (!m_DrawProgram || m_LastDrawn.empty())
        return;
    // Drops pointers to clouds that are no longer in m_Clouds, so only live records are drawn.
    std::erase_if(m_LastDrawn, [this](CloudGpu* cloud) {
        return std::none_of(m_Clouds.begin(), m_Clouds.end(),
                            [cloud](const auto& entry) { return entry.second.get() == cloud; });
    });
    QOpenGLFunctions_3_3_Core& gl = *m_Gl;
    GLboolean colourMask[4];
    // The caller's colour mask is saved here and restored after the depth-only pass.
    gl.glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
    gl.glUseProgram(m_DrawProgram);
    gl.glUniform1i(m_Uniform.projected, 0);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindVertexArray(m_EmptyVertexArray);
    gl.glEnable(GL_DEPTH_TEST);
    // With depth writes on and GL_GREATER, the nearest splat wins under reversed depth; uDepthPass
    // = 1 selects the shader's depth mode.
    gl.glDepthFunc(GL_GREATER);
    gl.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    gl.glDepthMask(GL_TRUE);
    gl.glUniform1i(m_Uniform.depthPass, 1);
    BeginGpuTimer(2, false, false);
    for (CloudGpu* cloud : m_LastDrawn) {
        gl.glBindTexture(GL_TEXTURE_BUFFER, cloud->projectedTexture);
        gl.glDrawArrays(GL_TRIANGLES, 0, GLsizei(3 * cloud->drawCount));
    }
    EndGpuTimer();
    gl.glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
    gl.glBindVertexArray(0);
    gl.glBindTexture(GL_TEXTURE_BUFFER, 0);
}

void SplatRenderer::ReleaseGL()
{
    QOpenGLFunctions_3_3_Core& gl = *m_Gl;
    for (auto& [id, cloud] : m_Clouds)
        DestroyCloud(*cloud);
    m_Clouds.clear();
    m_LastDrawn.clear();
    // Zeroing the programs makes a later Render, SetCloud or RenderDepth return early.
    for (GLuint* program : {&m_ProjectionProgram, &m_DrawProgram, &m_CompositeProgram}) {
        if (*program)
            gl.glDeleteProgram(*program);
        *program = 0;
    }
    if (m_EmptyVertexArray)
        gl.glDeleteVertexArrays(1, &m_EmptyVertexArray);
    m_EmptyVertexArray = 0;
    ReleaseHalfResolutionTarget();
    // Closes any query still open before the pending and free queries are deleted.
    EndGpuTimer();
    for (const TimerRecord& record : m_PendingTimers)
        gl.glDeleteQueries(1, &record.query);
    m_PendingTimers.clear();
    if (!m_FreeQueries.empty())
        gl.glDeleteQueries(GLsizei(m_FreeQueries.size()), m_FreeQueries.data());
    m_FreeQueries.clear();
}

} // namespace korvane
