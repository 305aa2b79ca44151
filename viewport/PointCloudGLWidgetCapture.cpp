// Viewport capture: asks for a frame, lets the event loop run until the
// frame has been grabbed inside paintGL, and hands the grab back.
#include "viewport/PointCloudGLWidget.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace korvane {

// Sets the capture request flags and asks for a repaint. It then pumps the event loop until
// GrabCaptureFrame sets m_CaptureGrabbed, stereo is turned on, or 5000 ms pass. It clears the
// request flags again and moves the grab into out. Fails at once in stereo mode or when the window
// is not exposed.
bool PointCloudGLWidget::CaptureViewport(bool hideGeometry, ViewportCapture& out, QString& error)
{
    if (m_StereoMode != 0) {
        error = tr("Viewport capture needs mono rendering; stereo is on.");
        return false;
    }
    if (!isExposed()) {
        error = tr("The viewport is not visible (minimised or hidden).");
        return false;
    }
    m_CaptureRequested = true;
    m_CaptureHideGeometry = hideGeometry;
    m_CaptureGrabbed = false;
    m_Capture = ViewportCapture{};
    update();

    QElapsedTimer waited;
    waited.start();
    // Events are run in slices of up to 50 ms. User input and socket notifiers are excluded, so
    // key or mouse handlers cannot run while the capture waits. Turning stereo on during the wait
    // ends the loop early.
    while (!m_CaptureGrabbed && m_StereoMode == 0 && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers,
                                        50);
    }
    m_CaptureRequested = false;
    m_CaptureHideGeometry = false;
    // Reads the grab flag and resets it in one step, so the next capture starts unset.
    const bool grabbed = std::exchange(m_CaptureGrabbed, false);
    // Repaints once more with the request flags cleared, so a frame drawn with geometry hidden
    // does not stay on screen.
    update();
    if (grabbed && m_StereoMode == 0) {
        out = std::exchange(m_Capture, ViewportCapture{});
        return true;
    }
    m_Capture = ViewportCapture{};
    error = tr("The viewport did not render a frame within 5 seconds.");
    return false;
}

// Reads the colour of the default framebuffer and the depth of the scene depth framebuffer into
// m_Capture. Sizes of zero or less leave m_Capture untouched and the flag unset.
void PointCloudGLWidget::GrabCaptureFrame(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    // Unbinding the pack buffer makes glReadPixels write into the client pointer. Alignment 1 is
    // put back to 4 once both reads are done.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, defaultFramebufferObject());
    QImage rgba(width, height, QImage::Format_RGBA8888);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.bits());
    // GL returns rows bottom-up, so mirrored() flips them into QImage's top-down order.
    m_Capture.image = rgba.mirrored().convertToFormat(QImage::Format_RGB32);

    const bool fromEdl = IsEdlActive();
    // While EDL is active, the depth size comes from the EDL target and can differ from the colour
    // size. The product is taken in size_t so the element count cannot overflow int.
    m_Capture.depthWidth = fromEdl ? m_Edl.width : width;
    m_Capture.depthHeight = fromEdl ? m_Edl.height : height;
    m_Capture.depth.assign(size_t(m_Capture.depthWidth) * size_t(m_Capture.depthHeight), 0.0f);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, SceneDepthFramebuffer());
    glReadPixels(0, 0, m_Capture.depthWidth, m_Capture.depthHeight, GL_DEPTH_COMPONENT, GL_FLOAT,
                 m_Capture.depth.data());

    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Stores the camera and reference origin that were in use for this frame next to its pixels.
    m_Capture.camera = m_Camera;
    m_Capture.originX = m_ReferenceOrigin.x;
    m_Capture.originY = m_ReferenceOrigin.y;
    m_Capture.originZ = m_ReferenceOrigin.z;
    m_CaptureGrabbed = true;
}

} // namespace korvane
