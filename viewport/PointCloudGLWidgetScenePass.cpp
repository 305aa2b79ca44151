// The per-eye scene pass: background, point nodes, splats, node boxes and
// the eye-dome lighting composite, drawn into one rectangle of a framebuffer.
#include "viewport/PointCloudGLWidget.h"

namespace korvane {

// With eye-dome lighting the scene is drawn into the EDL framebuffer at its full size and then
// composited into this eye's rectangle. Otherwise it is drawn straight into the rectangle. The
// order is clear, background, points, splats, splat depth, boxes, then overlays.
void PointCloudGLWidget::RenderEye(const float viewProj[16], GLuint framebuffer, EyeRect rect)
{
    const bool edl = IsEdlActive();
    if (edl) {
        // The EDL framebuffer holds one eye at a time, so its whole area is cleared without a
        // scissor.
        glBindFramebuffer(GL_FRAMEBUFFER, m_Edl.framebuffer);
        glViewport(0, 0, m_Edl.width, m_Edl.height);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(rect.x, rect.y, rect.width, rect.height);
        // Side by side draws two eyes into one framebuffer: the clear must
        // not reach the other eye's half.
        glEnable(GL_SCISSOR_TEST);
        glScissor(rect.x, rect.y, rect.width, rect.height);
    }
    glClearColor(m_ClearColor[0], m_ClearColor[1], m_ClearColor[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The scissor is switched off right after the clear, so no later pass of either path is
    // clipped by it.
    glDisable(GL_SCISSOR_TEST);

    // The background program runs only in mode 0. The other modes show the plain clear colour.
    if (m_BackgroundMode == 0)
        RenderBackground();
    RenderPointNodes(viewProj);
    RenderSplats();
    // RenderSplatDepth runs once in each path, always with the eye's own framebuffer bound: here
    // before the boxes, or after the composite when EDL is on.
    if (!edl)
        RenderSplatDepth();
    RenderOctreeBoxes(viewProj);

    if (edl) {
        // The shaded image lands in this eye's rectangle only.
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(rect.x, rect.y, rect.width, rect.height);
        CompositeEdl();
        RenderSplatDepth();
    }
    // A capture that hides geometry skips every overlay pass as well.
    if (m_CaptureRequested && m_CaptureHideGeometry)
        return;
    RenderOverlayPasses(viewProj);
}

// During a capture the chain stop markers, preview, edge overlay and cursor point are left out,
// while profile band markers are still drawn.
void PointCloudGLWidget::RenderOverlayPasses(const float viewProj[16])
{
    RenderPolygonFills(viewProj);
    RenderLineGeometry(viewProj);
    RenderGcpMarkers(viewProj);
    RenderFences(viewProj);
    RenderEditedLayers(viewProj);
    RenderEdgeGuide(viewProj);
    if (!m_CaptureRequested) {
        RenderChainStopMarkers(viewProj);
        RenderPfpPreview(viewProj);
        RenderEdgeOverlay();
        RenderCursorPoint(viewProj);
    }
    RenderProfileBandMarkers(viewProj);
    // A capture shows the data, not the aids of the moment.
    if (m_CaptureRequested)
        return;
    RenderRubberBand(viewProj);
    if (m_FocalAxisVisible)
        RenderFocalPointAxis(viewProj);
    RenderToolCursorCircle(viewProj);
    RenderCursorGlyph(viewProj);
    RenderTransformPivot(viewProj);
}

void PointCloudGLWidget::RenderBackground()
{
    const GlProgram& background = m_Programs[size_t(ProgramId::Background)];
    if (!background.id)
        return;
    // Depth testing and depth writes are off while the four-vertex strip is drawn, so the
    // background never hides points, and both are restored afterwards.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glUseProgram(background.id);
    glBindVertexArray(m_BackgroundArray);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
}

void PointCloudGLWidget::RenderPointNodes(const float viewProj[16])
{
    // Orthophotos are drawn even when the point program is missing.
    RenderOrthophotos(viewProj);
    const GlProgram& point = m_Programs[size_t(ProgramId::Point)];
    if (!point.id)
        return;
    // Blending is enabled only for opacity below 1 and is switched off again at the end.
    const bool blend = m_Opacity < 1.0f;
    if (blend) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glUseProgram(point.id);
    glUniform1f(point.Loc(Uniform::PointSize), m_PointSize);
    glUniform1f(point.Loc(Uniform::Opacity), m_Opacity);
    glUniform1i(point.Loc(Uniform::PointSizingMode), m_PointSizingMode);
    // Quality mode 0 is sent whenever circles are not supported, whatever mode was chosen.
    glUniform1i(point.Loc(Uniform::QualityMode), m_CirclesSupported ? m_QualityMode : 0);
    SetPointClipUniforms(point);

    // A cloud gets its own view-projection only when a matrix provider exists and the cloud has a
    // recorded origin. Every other cloud uses the shared matrix and clips against the reference
    // origin.
    const bool perCloud = m_MatrixProvider && !m_CloudOrigins.empty();
    const std::string* currentCloud = nullptr;
    bool splatCloud = false;
    for (const NodeGpuBuffers* node : NodeDrawList()) {
        // Uniforms are re-sent only when the cloud id differs from the previous node's. Nodes of
        // one cloud that sit apart in the list simply get the same uniforms again.
        if (!currentCloud || *currentCloud != node->cloudId) {
            currentCloud = &node->cloudId;
            splatCloud = DrawsCloudAsSplats(node->cloudId);
            // Splat clouds are drawn by RenderSplats. The flag stays set, so the rest of this
            // cloud's nodes are skipped further down.
            if (splatCloud)
                continue;
            const auto origin = perCloud ? m_CloudOrigins.find(node->cloudId) : m_CloudOrigins.end();
            if (origin != m_CloudOrigins.end()) {
                float cloudViewProj[16];
                m_MatrixProvider(origin->second.x, origin->second.y, origin->second.z, cloudViewProj);
                glUniformMatrix4fv(point.Loc(Uniform::ViewProj), 1, GL_FALSE, cloudViewProj);
                SetPointCloudClipUniforms(point, origin->second);
            } else {
                glUniformMatrix4fv(point.Loc(Uniform::ViewProj), 1, GL_FALSE, viewProj);
                SetPointCloudClipUniforms(point, m_ReferenceOrigin);
            }
        }
        if (splatCloud)
            continue;
        glBindVertexArray(node->vertexArray);
        glDrawArrays(GL_POINTS, 0, GLsizei(node->pointCount));
    }
    glBindVertexArray(0);
    // The fence clip count is reset to 0, so the program's next use starts with no fence clipping
    // from this pass.
    glUniform1i(point.Loc(Uniform::FenceClipCount), 0);
    if (blend)
        glDisable(GL_BLEND);
}

void PointCloudGLWidget::RenderOctreeBoxes(const float viewProj[16])
{
    const GlProgram& program = m_Programs[size_t(ProgramId::VertexColor)];
    // Nothing is drawn until SetOctreeNodeBoxLines has uploaded at least one vertex.
    if (!program.id || m_BoxVertexCount == 0)
        return;
    glUseProgram(program.id);
    glUniformMatrix4fv(program.Loc(Uniform::ViewProj), 1, GL_FALSE, viewProj);
    glBindVertexArray(m_BoxArray);
    glDrawArrays(GL_LINES, 0, m_BoxVertexCount);
    glBindVertexArray(0);
}

void PointCloudGLWidget::CompositeEdl()
{
    const GlProgram& edl = m_Programs[size_t(ProgramId::Edl)];
    glUseProgram(edl.id);
    // The colour texture is read from unit 0 and depth from unit 1. The screen size is the EDL
    // buffer's size, not the eye rectangle's.
    glUniform1i(edl.Loc(Uniform::ColorTex), 0);
    glUniform1i(edl.Loc(Uniform::DepthTex), 1);
    glUniform1f(edl.Loc(Uniform::EdlRadius), m_EdlRadius);
    glUniform1f(edl.Loc(Uniform::EdlStrength), m_EdlStrength);
    glUniform2f(edl.Loc(Uniform::ScreenSize), float(m_Edl.width), float(m_Edl.height));
    double nearClip = 0.0;
    double farClip = 0.0;
    // The camera's current clipping range is handed to the EDL program.
    m_Camera.GetClippingRange(nearClip, farClip);
    glUniform1f(edl.Loc(Uniform::NearClip), float(nearClip));
    glUniform1f(edl.Loc(Uniform::FarClip), float(farClip));
    DrawTexturedQuad(m_Edl.quadArray, m_Edl.colorTexture, m_Edl.depthTexture);
}

void PointCloudGLWidget::SetOctreeNodeBoxLines(std::vector<float> positions, std::vector<float> colors)
{
    // Each vertex takes 3 floats, and the shorter array decides the count. 24 position floats and
    // 27 colour floats give 8 vertices.
    const GLsizei count = GLsizei(std::min(positions.size(), colors.size()) / 3);
    WithContext([&] {
        // The vertex array is created on first use: attribute 0 reads positions from buffer 0 and
        // attribute 1 reads colours from buffer 1.
        if (!m_BoxArray) {
            glGenVertexArrays(1, &m_BoxArray);
            glGenBuffers(2, m_BoxBuffers);
            glBindVertexArray(m_BoxArray);
            for (GLuint attribute = 0; attribute < 2; ++attribute) {
                glBindBuffer(GL_ARRAY_BUFFER, m_BoxBuffers[attribute]);
                glEnableVertexAttribArray(attribute);
                glVertexAttribPointer(attribute, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
            }
            glBindVertexArray(0);
        }
        glBindBuffer(GL_ARRAY_BUFFER, m_BoxBuffers[0]);
        // 12 bytes is 3 floats of 4 bytes, so 8 vertices upload 96 bytes per buffer.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(count) * 12, positions.data(), GL_DYNAMIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, m_BoxBuffers[1]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(count) * 12, colors.data(), GL_DYNAMIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        // The count is stored only inside the lambda, so when WithContext does not run, the old
        // boxes stay.
        m_BoxVertexCount = count;
    });
}

} // namespace korvane
