// One frame: render targets, camera bookkeeping and the stereo modes, each
// of which draws one or two eyes with RenderEye.
#include "viewport/PointCloudGLWidget.h"

#include "viewport/StereoProjection.h"

#include <QTimer>

#include <cmath>

namespace korvane {

// Renders one frame of the point-cloud view. It first makes sure the render targets and GL state
// are ready, then checks that the camera holds only finite values. With a usable camera it records
// a camera snapshot, moves the reference origin if needed, and hands off to DrawStereo. DrawStereo
// picks a stereo mode and draws one or two eyes through DrawEye. DrawEye sets m_MatrixProvider for
// the eye being drawn, and paintGL clears it once the frame is done. m_DrawnDepth stores the
// camera and device size the depth buffer was drawn with, and each frame ends with the overlays
// and the scheduling of the next repaint.
void PointCloudGLWidget::paintGL()
{
    if (!m_GlReady)
        return;
    // Targets are sized in device pixels, not widget pixels: an 800x600 widget at ratio 1.5 gives
    // 1200x900.
    const qreal ratio = devicePixelRatio();
    const int deviceWidth = int(width() * ratio);
    const int deviceHeight = int(height() * ratio);

    // The EDL target is rebuilt only when it is missing or its size no longer matches. Nothing is
    // rebuilt while EDL is disabled or a retry is pending.
    if (m_EdlEnabled && !m_EdlDisabled && !m_EdlRetryPending
        && (m_Edl.framebuffer == 0 || m_Edl.width != deviceWidth || m_Edl.height != deviceHeight))
        EnsureEdlTarget(deviceWidth, deviceHeight);

    const GlProgram& point = m_Programs[size_t(ProgramId::Point)];
    // The uniform is uploaded only when flagged dirty and the program declares it, and it takes
    // the logical height, not deviceHeight.
    if (m_ScreenHeightDirty && point.Has(Uniform::ScreenHeight)) {
        m_ScreenHeightDirty = false;
        glUseProgram(point.id);
        glUniform1f(point.Loc(Uniform::ScreenHeight), float(height()));
    }

    // The painter overlay of the previous frame leaves its own state behind.
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_DEPTH_TEST);
    // Clearing depth to 0.0 with GL_GREATER lets the fragment with the larger depth value win.
    glDepthFunc(GL_GREATER);
    glDepthMask(GL_TRUE);
    glClearDepth(0.0);

    const bool cameraUsable = CameraIsFinite();
    if (cameraUsable) {
        UpdateCameraSnapshot();
        RecenterReferenceOriginIfFar();
    }
    // Every frame is counted, including frames drawn with a bad camera.
    m_FrameStats.AddFrame(m_FrameClock.nsecsElapsed());
    if (cameraUsable) {
        UpdateOrthoTileRequests();
        ProcessPendingOrthoTiles();
    }

    if (!cameraUsable) {
        // A camera with NaN or infinite values would make every matrix
        // meaningless: the frame shows the background alone.
        if (!m_WarnedBadCamera)
            qWarning("[viewport] the camera holds non-finite values; drawing the background only");
        // The warning prints once per stretch of bad frames, because the first finite frame resets
        // the flag.
        m_WarnedBadCamera = true;
        glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
        glViewport(0, 0, deviceWidth, deviceHeight);
        glClearColor(m_ClearColor[0], m_ClearColor[1], m_ClearColor[2], 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The background is drawn here only in background mode 0.
        if (m_BackgroundMode == 0)
            RenderBackground();
    } else {
        m_WarnedBadCamera = false;
        DrawStereo(deviceWidth, deviceHeight);
    }
    // Later depth reads compare against this record to know whether the depth buffer still matches
    // the current camera and size. The eye-specific matrix provider is valid only while the eyes
    // are drawn.
    m_DrawnDepth = {m_Camera, deviceWidth, deviceHeight, cameraUsable};
    m_MatrixProvider = nullptr;

    // Captures happen only in mono mode.
    if (m_CaptureRequested && m_StereoMode == 0)
        GrabCaptureFrame(deviceWidth, deviceHeight);
    RenderFocusFrame();
    RenderTextOverlay();

    // Benchmark mode queues a new frame right away. Otherwise the marker timer starts only if
    // markers animate and the timer is idle.
    if (m_BenchmarkMode)
        update();
    else if (MarkersAnimate() && !m_MarkerAnimationTimer->isActive())
        m_MarkerAnimationTimer->start();
}

bool PointCloudGLWidget::MarkersAnimate() const
{
    return CursorGlyphDrawn() || m_HighlightedVertexShown;
}

bool PointCloudGLWidget::CursorGlyphDrawn() const
{
    // The glyph needs a visible, valid cursor and either app mode 1 or any stereo mode.
    return m_Cursor.visible && m_Cursor.valid && (m_AppMode == 1 || m_StereoMode != 0);
}

void PointCloudGLWidget::DrawStereo(int deviceWidth, int deviceHeight)
{
    const GLuint target = defaultFramebufferObject();
    const EyeRect full{0, 0, deviceWidth, deviceHeight};
    switch (m_StereoMode) {
    case 1:
    case 2:
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        glViewport(0, 0, deviceWidth, deviceHeight);
        glClearColor(m_ClearColor[0], m_ClearColor[1], m_ClearColor[2], 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The left eye writes only red. The right eye writes green and blue in mode 1 and only
        // blue in mode 2. The mask is restored afterwards so the overlays write every channel.
        glColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_TRUE);
        DrawEye(-1, target, full);
        if (m_StereoMode == 1)
            glColorMask(GL_FALSE, GL_TRUE, GL_TRUE, GL_TRUE);
        else
            glColorMask(GL_FALSE, GL_FALSE, GL_TRUE, GL_TRUE);
        DrawEye(+1, target, full);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        break;
    case 3:
    case 4: {
        // Mode 3 merges the eyes with the interlaced program and mode 4 with the checkerboard
        // program.
        const GlProgram& composite = m_Programs[size_t(m_StereoMode == 3 ? ProgramId::Interlaced : ProgramId::Checkerboard)];
        if (!composite.id) {
            // Without the composite the eyes cannot be merged; the left eye
            // alone still shows the scene.
            DrawEye(-1, target, full);
            break;
        }
        // The eye textures are sized in widget pixels, while the final composite viewport uses
        // device pixels.
        if (m_Stereo.framebuffer == 0 || m_Stereo.width != width() || m_Stereo.height != height())
            EnsureStereoTarget(width(), height());
        const EyeRect eyeRect{0, 0, m_Stereo.width, m_Stereo.height};
        glBindFramebuffer(GL_FRAMEBUFFER, m_Stereo.framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_Stereo.leftTexture, 0);
        DrawEye(-1, m_Stereo.framebuffer, eyeRect);
        // The stereo framebuffer is bound again before its colour attachment is swapped, so the
        // right texture lands on it whatever DrawEye left bound.
        glBindFramebuffer(GL_FRAMEBUFFER, m_Stereo.framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_Stereo.rightTexture, 0);
        DrawEye(+1, m_Stereo.framebuffer, eyeRect);

        glBindFramebuffer(GL_FRAMEBUFFER, target);
        glViewport(0, 0, deviceWidth, deviceHeight);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glUseProgram(composite.id);
        // The left-eye sampler reads texture unit 0 and the right-eye sampler reads unit 1.
        if (composite.Has(Uniform::LeftEye))
            glUniform1i(composite.Loc(Uniform::LeftEye), 0);
        if (composite.Has(Uniform::RightEye))
            glUniform1i(composite.Loc(Uniform::RightEye), 1);
        DrawTexturedQuad(m_Stereo.quadArray, m_Stereo.leftTexture, m_Stereo.rightTexture);
        break;
    }
    case 5: {
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        glViewport(0, 0, deviceWidth, deviceHeight);
        glClearColor(m_ClearColor[0], m_ClearColor[1], m_ClearColor[2], 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // With an odd width the extra column goes to the right eye: 1001 splits into 500 and 501.
        const int leftWidth = deviceWidth / 2;
        DrawEye(-1, target, {0, 0, leftWidth, deviceHeight});
        DrawEye(+1, target, {leftWidth, 0, deviceWidth - leftWidth, deviceHeight});
        // The full viewport is restored after the right-hand half.
        glViewport(0, 0, deviceWidth, deviceHeight);
        break;
    }
    case 6:
    case 7:
        DrawQuadBufferEyes(deviceWidth, deviceHeight);
        break;
    default:
        // Mode 0 and any unknown mode draw a single centred eye.
        DrawEye(0, target, full);
        break;
    }
}

void PointCloudGLWidget::DrawQuadBufferEyes(int deviceWidth, int deviceHeight)
{
    const GLuint target = defaultFramebufferObject();
    const EyeRect full{0, 0, deviceWidth, deviceHeight};
    // Without stereo buffers in the context format, the mono image is drawn to GL_BACK and the
    // warning is printed once.
    if (!context()->format().stereo()) {
        if (!m_WarnedNoStereoBuffers) {
            qWarning("[viewport] the OpenGL configuration has no stereo buffers; stereo mode %d shows the mono "
                     "image",
                     m_StereoMode);
            m_WarnedNoStereoBuffers = true;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        glDrawBuffer(GL_BACK);
        DrawEye(0, target, full);
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glDrawBuffer(GL_BACK_LEFT);
    DrawEye(-1, target, full);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glDrawBuffer(GL_BACK_RIGHT);
    DrawEye(+1, target, full);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    // GL_BACK is restored so the overlays draw to the ordinary back buffer.
    glDrawBuffer(GL_BACK);
}

void PointCloudGLWidget::ComputeEyeViewProjection(int eye, double originX, double originY, double originZ,
                                                  float out[16]) const
{
    // Eye 0 uses the camera's own matrix, while eyes -1 and +1 go through the stereo projection
    // with m_StereoEyeAngle.
    if (eye == 0)
        m_Camera.GetViewProjection(originX, originY, originZ, out);
    else
        korvane::ComputeEyeViewProjection(m_Camera, m_StereoEyeAngle, eye, {originX, originY, originZ}, out);
}

void PointCloudGLWidget::DrawEye(int eye, GLuint framebuffer, EyeRect rect)
{
    // Code running inside RenderEye can ask for this eye's matrix about other origins through the
    // provider.
    m_MatrixProvider = [this, eye](double x, double y, double z, float out[16]) {
        ComputeEyeViewProjection(eye, x, y, z, out);
    };
    float viewProj[16];
    // The main matrix is built relative to m_ReferenceOrigin.
    ComputeEyeViewProjection(eye, m_ReferenceOrigin.x, m_ReferenceOrigin.y, m_ReferenceOrigin.z, viewProj);
    RenderEye(viewProj, framebuffer, rect);
}

void PointCloudGLWidget::UpdateCameraSnapshot()
{
    const Vec3d p = m_Camera.Position();
    const Vec3d f = m_Camera.FocalPoint();
    const Vec3d u = m_Camera.ViewUp();
    // The snapshot covers position, focal point, view-up, view angle, projection kind and widget
    // size. Any change, including a resize, marks the camera as moving and restarts the settle
    // timer.
    const std::array<double, 13> snapshot{p.x, p.y, p.z, f.x, f.y, f.z, u.x, u.y, u.z, m_Camera.GetViewAngle(),
                                          m_Camera.IsOrthographic() ? 1.0 : 0.0, double(width()), double(height())};
    if (snapshot == m_CameraSnapshot)
        return;
    m_CameraSnapshot = snapshot;
    m_CameraMoving = true;
    m_CameraSettleTimer->start();
}

void PointCloudGLWidget::OnCameraSettleTimeout()
{
    // When the timer fires, the camera counts as settled and one more frame is drawn.
    m_CameraMoving = false;
    update();
}

void PointCloudGLWidget::RecenterReferenceOriginIfFar()
{
    // Nothing moves until a reference origin exists. Once the camera is more than
    // kRecenterDistance away, the origin jumps to the camera and the relative geometry is rebuilt.
    if (!m_ReferenceOriginSet)
        return;
    const Vec3d position = m_Camera.Position();
    if (Length(position - m_ReferenceOrigin) <= kRecenterDistance)
        return;
    m_ReferenceOrigin = position;
    RebuildRelativeGeometry();
}

} // namespace korvane
