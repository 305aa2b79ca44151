// The window's side of the Gaussian splats: it owns the splat renderer,
// hands it the splat clouds and one frame description per eye, and draws a
// cloud as points whenever the renderer does not hold its splats. A cloud's
// padded copy and uploads (a second or two for millions of splats on a
// software renderer) are staged on the upload thread; the GUI thread only
// adopts the result.
#include "viewport/PointCloudGLWidget.h"

#include "core/CloudColorMode.h"
#include "core/SplatSet.h"
#include "viewport/SplatRenderer.h"

#include <QOpenGLContext>

#include <algorithm>
#include <cmath>

namespace korvane {

void PointCloudGLWidget::CreateSplatRenderer()
{
    if (m_SplatRenderer)
        return;
    // Runs on the sorter threads: posting an event is safe from any thread,
    // and the renderer (with its threads) is gone before this window is.
    auto repaint = [this] { QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection); };
    m_SplatRenderer = SplatRenderer::Create(this, std::move(repaint));
    if (!m_SplatRenderer)
        return;
    // The renderer's GL objects must go while their context still exists,
    // whoever destroys the context first.
    m_ContextLossConnection = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        if (!m_SplatRenderer)
            return;
        makeCurrent();
        ReleaseSplatRenderer();
        doneCurrent();
    });
}

void PointCloudGLWidget::ReleaseSplatRenderer()
{
    disconnect(m_ContextLossConnection);
    if (!m_SplatRenderer)
        return;
    m_SplatRenderer->ReleaseGL();
    m_SplatRenderer.reset();
    m_PendingSplats.clear();
}

void PointCloudGLWidget::SetCloudSplats(const std::string& cloudId, std::shared_ptr<const SplatSet> splats)
{
    if (cloudId.empty() || !m_SplatRenderer)
        return;
    // Whatever was on its way for the cloud is superseded.
    m_PendingSplats.erase(cloudId);
    if (!splats || splats->count == 0 || !UploadWorkerReady()) {
        if (WithContext([&] { m_SplatRenderer->SetCloud(cloudId, std::move(splats)); }))
            update();
        return;
    }
    const uint64_t generation = ++m_SplatGeneration;
    m_PendingSplats[cloudId] = generation;
    auto staged = std::make_shared<SplatRenderer::StagedCloud>();
    MakeObjectsOnUploadThread(
        [staged, splats, limits = m_SplatRenderer->GetLimits()](QOpenGLFunctions_3_3_Core& gl) {
            return SplatRenderer::StageCloud(gl, *splats, limits, *staged);
        },
        {[this, cloudId, generation, staged](bool made) {
             const auto it = m_PendingSplats.find(cloudId);
             const bool current = it != m_PendingSplats.end() && it->second == generation;
             if (current)
                 m_PendingSplats.erase(it);
             if (!current || !m_SplatRenderer) {
                 SplatRenderer::DeleteStagedCloud(*this, *staged);
                 return;
             }
             // A set the GPU could not store leaves the cloud drawn as points.
             if (made)
                 m_SplatRenderer->AdoptCloud(cloudId, std::move(*staged));
             else
                 m_SplatRenderer->RemoveCloud(cloudId);
             update();
         },
         [this, staged] { SplatRenderer::DeleteStagedCloud(*this, *staged); }});
}

bool PointCloudGLWidget::HasSplatCloud(const std::string& cloudId) const
{
    return m_SplatRenderer && m_SplatRenderer->HasCloud(cloudId);
}

void PointCloudGLWidget::RemoveSplatCloud(const std::string& cloudId)
{
    m_PendingSplats.erase(cloudId);
    if (!HasSplatCloud(cloudId))
        return;
    if (WithContext([&] { m_SplatRenderer->RemoveCloud(cloudId); }))
        update();
}

std::uint64_t PointCloudGLWidget::LastDrawnSplats() const
{
    return m_SplatRenderer ? m_SplatRenderer->LastDrawnSplats() : 0;
}

bool PointCloudGLWidget::DrawsCloudAsSplats(const std::string& cloudId) const
{
    return GetCloudColorMode(cloudId) == int(CloudColorMode::Splats) && HasSplatCloud(cloudId);
}

void PointCloudGLWidget::RenderSplats()
{
    if (!m_SplatRenderer)
        return;
    std::vector<std::string> ids;
    for (const auto& [cloudId, mode] : m_CloudColorModes) {
        if (mode == int(CloudColorMode::Splats) && !m_HiddenClouds.count(cloudId) && m_SplatRenderer->HasCloud(cloudId))
            ids.push_back(cloudId);
    }
    if (ids.empty())
        return;
    // The same order as the point nodes, whatever the hash map's order.
    std::sort(ids.begin(), ids.end());

    SplatFrameInput frame;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    frame.width = viewport[2];
    frame.height = viewport[3];
    const Vec3d position = m_Camera.Position();
    Vec3d direction = m_Camera.FocalPoint() - position;
    if (const double length = Length(direction); length > 0.0)
        direction = direction / length;
    frame.cameraPosition[0] = position.x;
    frame.cameraPosition[1] = position.y;
    frame.cameraPosition[2] = position.z;
    frame.viewDirection[0] = direction.x;
    frame.viewDirection[1] = direction.y;
    frame.viewDirection[2] = direction.z;
    const ViewProjectionBuilder mono = [this](const double origin[3], float out[16]) {
        m_Camera.GetViewProjection(origin[0], origin[1], origin[2], out);
    };
    if (m_MatrixProvider) {
        frame.drawViewProjection = [eye = m_MatrixProvider](const double origin[3], float out[16]) {
            eye(origin[0], origin[1], origin[2], out);
        };
    } else {
        frame.drawViewProjection = mono;
    }
    // The order follows the mono camera, so both eyes share one sort.
    frame.cullViewProjection = mono;
    frame.fences = m_FenceClip;
    frame.moving = m_CameraMoving;
    m_SplatRenderer->SetHalfResolutionThresholdMs(m_StereoMode != 0 ? 50.0 : 100.0);
    m_SplatRenderer->Render(ids, frame);
}

void PointCloudGLWidget::RenderSplatDepth()
{
    // A moving camera skips the depth pass to keep frames cheap.
    if (!m_SplatRenderer || m_CameraMoving)
        return;
    if (!IsEdlActive()) {
        m_SplatRenderer->RenderDepth();
        return;
    }
    // After the composite: the splats' depth reaches the scene depth that
    // picking and captures read, without darkening the shading.
    GLint framebuffer = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glBindFramebuffer(GL_FRAMEBUFFER, m_Edl.framebuffer);
    glViewport(0, 0, m_Edl.width, m_Edl.height);
    m_SplatRenderer->RenderDepth();
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

} // namespace korvane
