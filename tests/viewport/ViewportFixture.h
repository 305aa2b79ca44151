#pragma once

#include "core/Vec3d.h"
#include "octree/NodeMeshData.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewportCapture.h"

#include <QColor>
#include <QImage>

#include <QSemaphore>

#include <functional>
#include <memory>

namespace korvane::test {

// Survey-like coordinates, so that every pixel test also checks that
// positions reach the GPU relative to an origin.
inline constexpr Vec3d kSiteCenter{500000.0, 4000000.0, 100.0};

// Makes the process's default surface format the program's own (with the
// stereo fallback), once.
void UseProgramSurfaceFormat();

// A shown, exposed viewport window of the given logical size whose GL state
// is initialised; null (with a failed check) when that cannot be had.
std::unique_ptr<PointCloudGLWidget> MakeShownWindow(int width, int height);

// Points on a square grid of side `size` around (center.x, center.y) at
// height center.z, `spacing` apart; each point's attributes come from fill
// (x, y relative to the centre in -size/2..size/2).
struct PointStyle {
    QColor rgb = Qt::white;
    uint8_t classification = 0;
    float intensity = 0.5f;
};
NodeMeshDataPtr GridMesh(Vec3d center, double size, double spacing,
                         const std::function<PointStyle(double x, double y)>& fill);

// Looks straight down on target from distance above it, north up.
void LookDown(Camera& camera, Vec3d target, double distance);

// Where a world point shows in the window, in logical pixels with y from the
// top, unrounded; false when it lies behind the camera.
bool WindowPosition(const PointCloudGLWidget& window, const Vec3d& p, QPointF& out);

// Captures the next mono frame; an empty capture with a failed check when
// none arrives.
ViewportCapture CaptureFrame(PointCloudGLWidget& window, bool hideGeometry = false);

// Paints a fresh frame and reads what it put on screen, for frames the
// capture refuses (stereo); a null image when no frame came.
QImage ShownFrame(PointCloudGLWidget& window);

// The pixel at fractions (fx, fy) of the image, y counted from the top.
QColor PixelAt(const QImage& image, double fx, double fy);
// Channel-wise distance.
int ColorDistance(const QColor& a, const QColor& b);

// GL errors pending on the window's context, drained.
GLenum PendingGlError(PointCloudGLWidget& window);

// Keeps the window's upload thread busy from construction until Release (or
// destruction), so that what is queued for it meanwhile stays in flight.
class UploadThreadHold
{
public:
    explicit UploadThreadHold(PointCloudGLWidget& window);
    ~UploadThreadHold() { Release(); }
    UploadThreadHold(const UploadThreadHold&) = delete;
    UploadThreadHold& operator=(const UploadThreadHold&) = delete;
    // False when the window has no upload thread to hold.
    bool IsHolding() const { return m_Holding; }
    void Release();

private:
    std::shared_ptr<QSemaphore> m_Gate = std::make_shared<QSemaphore>(0);
    bool m_Holding = false;
};

} // namespace korvane::test
