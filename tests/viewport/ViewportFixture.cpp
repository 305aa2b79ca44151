/*
 * Test helpers for a point cloud viewport: they set the process's default surface format once,
 * open a shown window and wait for GL, build grid meshes, aim the camera, map world points to
 * window pixels, read frames by capture or screen grab, drain GL errors and stall the upload
 * thread. MakeShownWindow applies the surface format before it creates the window.
 * UploadThreadHold queues a task on the worker that waits on a semaphore it shares with the hold,
 * so the worker stays blocked until Release.
 */
#include "ViewportFixture.h"

#include "app/SurfaceFormat.h"

#include <QOpenGLContext>
#include <QPixmap>
#include <QScreen>
#include <QOpenGLFunctions>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

namespace korvane::test {

void UseProgramSurfaceFormat()
{
    // A function-local static is initialised once, so only the first call sets the format; later
    // calls do nothing.
    static const bool done = [] {
        QSurfaceFormat::setDefaultFormat(DefaultSurfaceFormat());
        FallBackWithoutStereoIfNeeded();
        return true;
    }();
    Q_UNUSED(done);
}

std::unique_ptr<PointCloudGLWidget> MakeShownWindow(int width, int height)
{
    // The default format must be set before the window creates its context.
    UseProgramSurfaceFormat();
    auto window = std::make_unique<PointCloudGLWidget>();
    // Pixel checks look at the data; the focal-point axis, on by default,
    // would sit in the middle of every shown frame.
    window->SetFocalPointAxisVisible(false);
    window->resize(width, height);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) {
        qWarning("viewport window was never exposed");
        return nullptr;
    }
    // initializeGL runs with the first frame.
    if (!QTest::qWaitFor([&] { return window->IsGlReady(); }, 30000)) {
        qWarning("viewport window has no usable GL context");
        return nullptr;
    }
    return window;
}

NodeMeshDataPtr GridMesh(Vec3d center, double size, double spacing,
                         const std::function<PointStyle(double x, double y)>& fill)
{
    auto mesh = std::make_shared<NodeMeshData>();
    // With size 10 and spacing 0.05, steps is 200, so the loops make 201 × 201 = 40401 points,
    // including both edges at -5 and +5.
    const int steps = int(std::lround(size / spacing));
    for (int i = 0; i <= steps; ++i) {
        for (int j = 0; j <= steps; ++j) {
            const double x = -size / 2 + i * spacing;
            const double y = -size / 2 + j * spacing;
            const PointStyle style = fill(x, y);
            mesh->positions.insert(mesh->positions.end(), {center.x + x, center.y + y, center.z});
            mesh->colors.insert(mesh->colors.end(),
                                {uint8_t(style.rgb.red()), uint8_t(style.rgb.green()), uint8_t(style.rgb.blue())});
            mesh->classifications.push_back(style.classification);
            mesh->intensities.push_back(style.intensity);
        }
    }
    // There is one classification per point, while positions and colors hold three entries per
    // point.
    mesh->pointCount = mesh->classifications.size();
    return mesh;
}

void LookDown(Camera& camera, Vec3d target, double distance)
{
    camera.SetFocalPoint(target.x, target.y, target.z);
    camera.SetPosition(target.x, target.y, target.z + distance);
    camera.SetViewUp(0, 1, 0);
    // The near and far planes scale with distance: at 30 they are 1.5 and 120.
    camera.SetClippingRange(distance * 0.05, distance * 4.0);
}

bool WindowPosition(const PointCloudGLWidget& window, const Vec3d& p, QPointF& out)
{
    const Camera& camera = window.GetCamera();
    const Vec3d o = camera.FocalPoint();
    float m[16];
    camera.GetViewProjection(o.x, o.y, o.z, m);
    // The matrix is built around the focal point, so the point is taken relative to that same
    // point.
    const double x = p.x - o.x, y = p.y - o.y, z = p.z - o.z;
    const double cx = m[0] * x + m[4] * y + m[8] * z + m[12];
    const double cy = m[1] * x + m[5] * y + m[9] * z + m[13];
    const double cw = m[3] * x + m[7] * y + m[11] * z + m[15];
    // A cw near zero or negative means the point is at or behind the camera, where dividing would
    // flip or blow up.
    if (cw <= 1e-6)
        return false;
    // NDC -1..1 maps to 0..width, and y is flipped so the top row is 0. For example, cx/cw = 0 in
    // a 320-wide window gives x = 160.
    out = QPointF((cx / cw + 1.0) * 0.5 * window.width(),
                  (window.height() - 1) - (cy / cw + 1.0) * 0.5 * window.height());
    return true;
}

ViewportCapture CaptureFrame(PointCloudGLWidget& window, bool hideGeometry)
{
    ViewportCapture capture;
    QString error;
    if (!window.CaptureViewport(hideGeometry, capture, error))
        qWarning().noquote() << "capture failed:" << error;
    return capture;
}

QImage ShownFrame(PointCloudGLWidget& window)
{
    // The spy is created before update so the frameSwapped signal cannot be missed.
    QSignalSpy swapped(&window, &QOpenGLWindow::frameSwapped);
    window.update();
    if (!swapped.wait(5000))
        return {};
    // The X server holds what the window shows.
    QCoreApplication::processEvents();
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

QColor PixelAt(const QImage& image, double fx, double fy)
{
    if (image.isNull())
        return {};
    // The clamp keeps fx = 1.0 on the last column instead of one past it.
    const int x = std::clamp(int(fx * image.width()), 0, image.width() - 1);
    const int y = std::clamp(int(fy * image.height()), 0, image.height() - 1);
    return image.pixelColor(x, y);
}

int ColorDistance(const QColor& a, const QColor& b)
{
    // This is the largest single-channel difference, not a sum: (255,0,0) against (250,10,0) gives
    // 10.
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

GLenum PendingGlError(PointCloudGLWidget& window)
{
    // glGetError needs the window's context to be current.
    window.makeCurrent();
    QOpenGLFunctions* gl = window.context()->functions();
    GLenum first = GL_NO_ERROR;
    // The loop stops after 16 reads, so a context that keeps reporting errors cannot hang. It
    // returns only the first error and clears the rest.
    for (int i = 0; i < 16; ++i) {
        const GLenum error = gl->glGetError();
        if (error == GL_NO_ERROR)
            break;
        if (first == GL_NO_ERROR)
            first = error;
    }
    window.doneCurrent();
    return first;
}

UploadThreadHold::UploadThreadHold(PointCloudGLWidget& window)
{
    GLUploadWorker* worker = window.UploadWorker();
    if (!worker || !worker->IsReady())
        return;
    // The constructor waits on this semaphore until the worker is inside the task, so IsHolding
    // true means the thread is already blocked.
    auto entered = std::make_shared<QSemaphore>(0);
    // Ticket 0 is never one of the window's own, so the answer is ignored.
    worker->QueueMakeObjects(0, [gate = m_Gate, entered](QOpenGLFunctions_3_3_Core&) {
        entered->release();
        // The task holds its own shared_ptr to the gate, so the gate stays alive while the worker
        // waits here.
        gate->acquire();
        return false;
    });
    entered->acquire();
    m_Holding = true;
}

void UploadThreadHold::Release()
{
    if (!m_Holding)
        return;
    // The flag is cleared first, so a later Release or the destructor releases the gate only once.
    m_Holding = false;
    m_Gate->release();
}

} // namespace korvane::test
