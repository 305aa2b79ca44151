// The offscreen render targets: the eye-dome lighting target with its retry
// and give-up rules, and the stereo eye target of the composited modes.
#include "viewport/PointCloudGLWidget.h"

#include "viewport/EdlFailureSimulation.h"
#include "viewport/GlErrors.h"

#include <QOpenGLContext>
#include <QTimer>

#include <mutex>

namespace korvane {

namespace {

std::mutex g_SimulationMutex;
int g_SimulatedFailures = -1; // -1: not read yet

int ReadSimulatedFailures()
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("KORVANE_DEBUG_EDL_FAIL", &ok);
    return ok && value > 0 ? value : 0;
}

} // namespace

bool TakeSimulatedEdlFailure()
{
    std::lock_guard lock(g_SimulationMutex);
    if (g_SimulatedFailures < 0)
        g_SimulatedFailures = ReadSimulatedFailures();
    if (g_SimulatedFailures == 0)
        return false;
    --g_SimulatedFailures;
    return true;
}

void RearmEdlFailureSimulation()
{
    std::lock_guard lock(g_SimulationMutex);
    g_SimulatedFailures = ReadSimulatedFailures();
}

// An RGBA8 texture without data, linearly filtered; left bound.
GLuint PointCloudGLWidget::CreateColorTexture(int width, int height)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return texture;
}

void PointCloudGLWidget::EnsureEdlTarget(int width, int height)
{
    if (m_EdlDisabled || m_EdlRetryPending)
        return;
    const GLenum preError = TakeGlError(*this);
    ReleaseEdlTarget();
    m_Edl.width = width;
    m_Edl.height = height;

    glGenFramebuffers(1, &m_Edl.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_Edl.framebuffer);
    const GLenum fboError = TakeGlError(*this);

    m_Edl.colorTexture = CreateColorTexture(width, height);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_Edl.colorTexture, 0);
    const GLenum colorError = TakeGlError(*this);

    glGenTextures(1, &m_Edl.depthTexture);
    glBindTexture(GL_TEXTURE_2D, m_Edl.depthTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, width, height, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_Edl.depthTexture, 0);
    const GLenum depthError = TakeGlError(*this);
    glBindTexture(GL_TEXTURE_2D, 0);

    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        glFinish();
        status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    }
    if (TakeSimulatedEdlFailure())
        status = 0;

    if (status == GL_FRAMEBUFFER_COMPLETE) {
        if (m_EdlFailures > 0) {
            qWarning("EDL FBO created after %d failed attempt(s) (size %dx%d)", m_EdlFailures, width, height);
            m_EdlFailures = 0;
        }
        if (!m_Edl.quadArray)
            CreateScreenQuad(m_Edl.quadArray, m_Edl.quadBuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
        return;
    }

    const GLenum checkError = TakeGlError(*this);
    ++m_EdlFailures;
    const bool givingUp = m_EdlFailures >= kEdlMaxFailures;
    qWarning("EDL FBO incomplete: 0x%x (size %dx%d), failure %d of %d%s [contextCurrent=%d preError=0x%x "
             "fboError=0x%x colorError=0x%x depthError=0x%x checkError=0x%x pendingUploads=%zu]",
             status, width, height, m_EdlFailures, kEdlMaxFailures,
             givingUp ? " — disabling EDL rendering for this GL context" : " — retrying later",
             QOpenGLContext::currentContext() == context() ? 1 : 0, preError, fboError, colorError, depthError,
             checkError, m_PendingUploadCount);
    ReleaseEdlTarget();
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    if (givingUp) {
        m_EdlDisabled = true;
        emit EdlUnavailable();
        return;
    }
    m_EdlRetryPending = true;
    QTimer::singleShot(500 << (m_EdlFailures - 1), this, &PointCloudGLWidget::OnEdlRetryTimeout);
}

void PointCloudGLWidget::OnEdlRetryTimeout()
{
    m_EdlRetryPending = false;
    if (m_EdlEnabled && !m_EdlDisabled && m_Edl.framebuffer == 0)
        update();
}

void PointCloudGLWidget::ReleaseEdlTarget()
{
    if (m_Edl.framebuffer)
        glDeleteFramebuffers(1, &m_Edl.framebuffer);
    if (m_Edl.colorTexture)
        glDeleteTextures(1, &m_Edl.colorTexture);
    if (m_Edl.depthTexture)
        glDeleteTextures(1, &m_Edl.depthTexture);
    if (m_Edl.quadArray)
        glDeleteVertexArrays(1, &m_Edl.quadArray);
    if (m_Edl.quadBuffer)
        glDeleteBuffers(1, &m_Edl.quadBuffer);
    const int width = m_Edl.width;
    const int height = m_Edl.height;
    m_Edl = EdlTarget{};
    m_Edl.width = width;
    m_Edl.height = height;
}

void PointCloudGLWidget::EnsureStereoTarget(int width, int height)
{
    ReleaseStereoTarget();
    m_Stereo.width = width;
    m_Stereo.height = height;
    m_Stereo.leftTexture = CreateColorTexture(width, height);
    m_Stereo.rightTexture = CreateColorTexture(width, height);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &m_Stereo.depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, m_Stereo.depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &m_Stereo.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_Stereo.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_Stereo.leftTexture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_Stereo.depthStencil);
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    if (!m_Stereo.quadArray)
        CreateScreenQuad(m_Stereo.quadArray, m_Stereo.quadBuffer);
}

void PointCloudGLWidget::ReleaseStereoTarget()
{
    if (m_Stereo.framebuffer)
        glDeleteFramebuffers(1, &m_Stereo.framebuffer);
    if (m_Stereo.leftTexture)
        glDeleteTextures(1, &m_Stereo.leftTexture);
    if (m_Stereo.rightTexture)
        glDeleteTextures(1, &m_Stereo.rightTexture);
    if (m_Stereo.depthStencil)
        glDeleteRenderbuffers(1, &m_Stereo.depthStencil);
    if (m_Stereo.quadArray)
        glDeleteVertexArrays(1, &m_Stereo.quadArray);
    if (m_Stereo.quadBuffer)
        glDeleteBuffers(1, &m_Stereo.quadBuffer);
    m_Stereo = StereoTarget{};
}

} // namespace korvane
