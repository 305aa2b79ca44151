// The splat renderer's half-resolution target and its GPU timers.
#include "viewport/SplatRenderer.h"

#include "core/logging/LogStream.h"
#include "viewport/GlErrors.h"
#include "viewport/SplatLimits.h"

#include <QElapsedTimer>
#include <QOpenGLFunctions_3_3_Core>

namespace korvane {

namespace {

constexpr std::size_t kMaxPendingTimers = 64;
constexpr std::int64_t kReportIntervalNs = 1000000000;

std::int64_t MonotonicNs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock.nsecsElapsed();
}

} // namespace

// Returns true with the half-size target bound, cleared to transparent colour and holding a copy
// of the caller's depth, after saving the caller's draw framebuffer and viewport for
// CompositeHalfResolution to restore. False leaves the caller's framebuffer bound, so the frame is
// drawn at full resolution.
bool SplatRenderer::BeginHalfResolution(int width, int height)
{
    // m_HalfResolutionDisabled is set after a failed depth blit and nothing in this file clears
    // it, so from then on every call returns here at once.
    if (m_HalfResolutionDisabled || !m_CompositeProgram || width < 2 || height < 2)
        return false;
    QOpenGLFunctions_3_3_Core& gl = *m_Gl;
    GLint saved = 0;
    gl.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &saved);
    m_SavedFramebuffer = GLuint(saved);
    gl.glGetIntegerv(GL_VIEWPORT, m_SavedViewport);
    // The attachment queries and the later blit both read from the read binding, so it must name
    // the caller's framebuffer.
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, m_SavedFramebuffer);

    GLint depthBits = 0;
    GLint stencilBits = 0;
    GLint componentType = 0;
    // The default framebuffer (0) names its buffers GL_DEPTH and GL_STENCIL rather than attachment
    // points.
    const GLenum depthAttachment = m_SavedFramebuffer ? GL_DEPTH_ATTACHMENT : GL_DEPTH;
    const GLenum stencilAttachment = m_SavedFramebuffer ? GL_STENCIL_ATTACHMENT : GL_STENCIL;
    gl.glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, depthAttachment,
                                             GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depthBits);
    gl.glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, stencilAttachment,
                                             GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, &stencilBits);
    gl.glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, depthAttachment,
                                             GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE, &componentType);
    // Attachments that do not exist raise errors that belong to nobody.
    ClearGlErrors(gl);
    // The half target's depth format is chosen from the caller's depth bits, stencil bits and
    // component type; zero means no format is available and drawing stays at full resolution.
    const GLenum depthFormat = HalfResolutionDepthFormat(GLenum(componentType), depthBits, stencilBits);
    if (depthFormat == 0)
        return false;
    // Combined depth-stencil formats must go on the depth-stencil attachment point; the others go
    // on the depth point only.
    const bool withStencil = depthFormat == GL_DEPTH24_STENCIL8 || depthFormat == GL_DEPTH32F_STENCIL8;

    // Rounds up, so an odd size is still covered: a width of 1279 gives 640.
    m_HalfWidth = (width + 1) / 2;
    m_HalfHeight = (height + 1) / 2;
    // An existing target is reused while it is at least as large as needed and has the same depth
    // format; for example a 960x540 target also serves a 1280x720 viewport, which needs 640x360.
    if (!m_HalfFramebuffer || m_HalfCapacityWidth < m_HalfWidth || m_HalfCapacityHeight < m_HalfHeight ||
        m_HalfDepthFormat != depthFormat) {
        ReleaseHalfResolutionTarget();
        gl.glGenTextures(1, &m_HalfColorTexture);
        gl.glBindTexture(GL_TEXTURE_2D, m_HalfColorTexture);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, m_HalfWidth, m_HalfHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        gl.glGenRenderbuffers(1, &m_HalfDepthRenderbuffer);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, m_HalfDepthRenderbuffer);
        gl.glRenderbufferStorage(GL_RENDERBUFFER, depthFormat, m_HalfWidth, m_HalfHeight);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
        gl.glGenFramebuffers(1, &m_HalfFramebuffer);
        gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_HalfFramebuffer);
        gl.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_HalfColorTexture, 0);
        gl.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, withStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                     GL_RENDERBUFFER, m_HalfDepthRenderbuffer);
        // The capacity is recorded before the status check so that ReleaseHalfResolutionTarget
        // resets it along with the objects.
        const GLenum status = gl.glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
        m_HalfCapacityWidth = m_HalfWidth;
        m_HalfCapacityHeight = m_HalfHeight;
        m_HalfDepthFormat = depthFormat;
        // Restores the caller's draw binding before the possible failure return, so a false result
        // leaves the caller's bindings as they were.
        gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_SavedFramebuffer);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            ReleaseHalfResolutionTarget();
            return false;
        }
    }

    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, m_SavedFramebuffer);
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_HalfFramebuffer);
    ClearGlErrors(gl); // only the blit's own errors switch half resolution off
    // Shrinks the caller's viewport region of depth into the whole half target. GL only blits
    // depth with GL_NEAREST and between matching depth formats, which is why the format above is
    // taken from the caller's buffer.
    gl.glBlitFramebuffer(m_SavedViewport[0], m_SavedViewport[1], m_SavedViewport[0] + m_SavedViewport[2],
                         m_SavedViewport[1] + m_SavedViewport[3], 0, 0, m_HalfWidth, m_HalfHeight,
                         GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    if (TakeGlError(gl) != GL_NO_ERROR) {
        m_HalfResolutionDisabled = true;
        logging::LogInfoText(QStringLiteral(
            "Splats: half-resolution drawing while moving is not available here; drawing at full resolution."));
        gl.glBindFramebuffer(GL_FRAMEBUFFER, m_SavedFramebuffer);
        return false;
    }
    // Binding GL_FRAMEBUFFER sets both the read and draw bindings to the half target for the splat
    // passes.
    gl.glBindFramebuffer(GL_FRAMEBUFFER, m_HalfFramebuffer);
    gl.glViewport(0, 0, m_HalfWidth, m_HalfHeight);
    // Only colour is cleared, which keeps the blitted depth. The write mask is forced on for the
    // clear and then restored, so the caller's mask is kept. Alpha 0 makes pixels without splats
    // leave the frame unchanged when composited.
    GLboolean colourMask[4];
    gl.glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    gl.glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
    return true;
}

// Rebinds the framebuffer and viewport saved by BeginHalfResolution, then draws three vertices
// with no attributes from the empty vertex array, blending the half colour texture over the frame.
void SplatRenderer::CompositeHalfResolution()
{
    QOpenGLFunctions_3_3_Core& gl = *m_Gl;
    gl.glBindFramebuffer(GL_FRAMEBUFFER, m_SavedFramebuffer);
    gl.glViewport(m_SavedViewport[0], m_SavedViewport[1], m_SavedViewport[2], m_SavedViewport[3]);
    gl.glUseProgram(m_CompositeProgram);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, m_HalfColorTexture);
    gl.glUniform1i(m_CompositeColorLocation, 0);
    // Only the m_HalfWidth by m_HalfHeight corner of the texture holds this frame; for example 640
    // / 960 gives a u scale of about 0.667.
    gl.glUniform2f(m_CompositeUvScaleLocation, float(m_HalfWidth) / float(m_HalfCapacityWidth),
                   float(m_HalfHeight) / float(m_HalfCapacityHeight));
    // Depth test and writes are off so the composite covers the whole viewport whatever the depth
    // holds; afterwards they are set back on, not restored to earlier values.
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDepthMask(GL_FALSE);
    gl.glEnable(GL_BLEND);
    // GL_ONE for the source means the splat colour texture is treated as premultiplied by its
    // alpha.
    gl.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl.glBindVertexArray(m_EmptyVertexArray);
    gl.glDrawArrays(GL_TRIANGLES, 0, 3);
    gl.glBindVertexArray(0);
    gl.glDisable(GL_BLEND);
    gl.glDepthMask(GL_TRUE);
    gl.glEnable(GL_DEPTH_TEST);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    m_HalfResolutionUsed = true;
}

// Deletes the objects and zeroes the handles and capacity, so the next BeginHalfResolution
// rebuilds the target.
void SplatRenderer::ReleaseHalfResolutionTarget()
{
    QOpenGLFunctions_3_3_Core& gl = *m_Gl;
    if (m_HalfFramebuffer)
        gl.glDeleteFramebuffers(1, &m_HalfFramebuffer);
    if (m_HalfColorTexture)
        gl.glDeleteTextures(1, &m_HalfColorTexture);
    if (m_HalfDepthRenderbuffer)
        gl.glDeleteRenderbuffers(1, &m_HalfDepthRenderbuffer);
    m_HalfFramebuffer = m_HalfColorTexture = m_HalfDepthRenderbuffer = 0;
    m_HalfCapacityWidth = m_HalfCapacityHeight = 0;
    m_HalfDepthFormat = 0;
}

// Only one GL_TIME_ELAPSED query may be active at a time, and no more than kMaxPendingTimers may
// wait for results. Query names are reused from m_FreeQueries before new ones are generated. With
// force set, a phase is timed even when debug recording is off.
void SplatRenderer::BeginGpuTimer(int phase, bool force, bool halfResolution)
{
    if (m_TimerActive || (!force && !logging::IsDebugRecordingEnabled()) ||
        m_PendingTimers.size() >= kMaxPendingTimers)
        return;
    GLuint query = 0;
    if (!m_FreeQueries.empty()) {
        query = m_FreeQueries.back();
        m_FreeQueries.pop_back();
    } else {
        m_Gl->glGenQueries(1, &query);
    }
    m_Gl->glBeginQuery(GL_TIME_ELAPSED, query);
    // Records are queued in issue order, which CollectGpuTimings relies on.
    m_PendingTimers.push_back({query, phase, halfResolution});
    m_TimerActive = true;
}

void SplatRenderer::EndGpuTimer()
{
    // A skipped BeginGpuTimer makes this a no-op, so Begin and End can always be called in pairs.
    if (!m_TimerActive)
        return;
    m_Gl->glEndQuery(GL_TIME_ELAPSED);
    m_TimerActive = false;
}

// Polls, never waits: a result not yet available stays queued.
void SplatRenderer::CollectGpuTimings()
{
    if (m_TimerActive)
        return;
    while (!m_PendingTimers.empty()) {
        const TimerRecord record = m_PendingTimers.front();
        GLuint available = GL_FALSE;
        m_Gl->glGetQueryObjectuiv(record.query, GL_QUERY_RESULT_AVAILABLE, &available);
        // Results become available in issue order, so the first pending result stops the loop and
        // the later ones wait for the next call.
        if (!available)
            break;
        GLuint64 ns = 0;
        m_Gl->glGetQueryObjectui64v(record.query, GL_QUERY_RESULT, &ns);
        const double ms = double(ns) / 1e6;
        m_PhaseMs[record.phase] += ms;
        // Only full-resolution colour passes are stored here, since half-resolution passes would
        // understate the cost of a full-size frame.
        if (record.phase == 1 && !record.halfResolution)
            m_LastFullResolutionColourMs = ms;
        m_PendingTimers.pop_front();
        m_FreeQueries.push_back(record.query);
    }
}

// Logs the per-frame average of each phase and the splat count at most once per kReportIntervalNs,
// then clears the sums. For example, 60 frames with 300 ms of colour time in total show as 5.0 ms.
void SplatRenderer::ReportGpuTimings()
{
    // Dropping the frame count means the first call after recording is re-enabled only resets the
    // sums and starts a new interval.
    if (!logging::IsDebugRecordingEnabled()) {
        m_FramesCounted = 0;
        return;
    }
    const std::int64_t now = MonotonicNs();
    if (m_FramesCounted > 0 && now - m_LastReportNs < kReportIntervalNs)
        return;
    if (m_FramesCounted > 0) {
        const double frames = double(m_FramesCounted);
        logging::LogDebug().noquote()
            << QStringLiteral("[splat] gpu proj %1 ms colour %2 ms depth %3 ms | %4 M splats%5")
                   .arg(m_PhaseMs[0] / frames, 0, 'f', 1)
                   .arg(m_PhaseMs[1] / frames, 0, 'f', 1)
                   .arg(m_PhaseMs[2] / frames, 0, 'f', 1)
                   .arg(double(m_SplatsCounted) / frames / 1e6, 0, 'f', 2)
                   .arg(m_HalfResolutionUsed ? QStringLiteral(" | half-res") : QString());
        m_FramesCounted = 0;
    }
    m_HalfResolutionUsed = false;
    m_LastReportNs = now;
    m_SplatsCounted = 0;
    m_PhaseMs[0] = m_PhaseMs[1] = m_PhaseMs[2] = 0.0;
}

} // namespace korvane
