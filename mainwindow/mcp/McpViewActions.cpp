#include "mainwindow/mcp/McpActionTargetAdapter.h"

#include "core/FindObjectByName.h"
#include "core/logging/LogStream.h"
#include "mainwindow/files/WelcomeScene.h"
#include "mcp/McpActionTools.h"
#include "panels/ControlPanel.h"
#include "project/ProjectDocument.h"
#include "project/ProjectPaths.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewportCapture.h"

#include <QAction>
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// The agent reads the messages in the interface's language.
QString Tr(const char* text)
{
    return QCoreApplication::translate("korvane::McpActionTargetAdapter", text);
}

} // namespace

using mcp::FailResult;
using mcp::McpActionResult;

namespace {

// How long a capture waits for the nodes of the present view, as long as
// the capture itself waits for its frame.
constexpr int kCaptureSettleLimitMs = 5000;

// The union of the bounds of every loaded file that has them.
bool VisibleBounds(const LoadedClouds& clouds, mcp::Vec3& min, mcp::Vec3& max)
{
    bool any = false;
    for (const auto& cloud : clouds) {
        // The logo shown without a project is no survey data.
        if (!cloud || cloud->id == kWelcomeEntryId)
            continue;
        const double* b = cloud->bounds;
        const bool known = b[0] <= b[3] && b[1] <= b[4] && b[2] <= b[5] &&
                           (b[0] != 0.0 || b[1] != 0.0 || b[2] != 0.0 || b[3] != 0.0 || b[4] != 0.0 || b[5] != 0.0);
        if (!known)
            continue;
        for (int axis = 0; axis < 3; ++axis) {
            min[axis] = any ? std::min(min[axis], b[axis]) : b[axis];
            max[axis] = any ? std::max(max[axis], b[axis + 3]) : b[axis + 3];
        }
        any = true;
    }
    return any;
}

// Whether the viewport draws what its present camera asks for: every shown
// cloud has the nodes of its selection, and none waits for its upload.
bool ViewSettled(const LoadedClouds* clouds, const PointCloudGLWidget& viewport)
{
    if (viewport.PendingUploadCount() != 0)
        return false;
    return !clouds || std::all_of(clouds->begin(), clouds->end(), [](const auto& cloud) {
        return !cloud || !cloud->visible || !cloud->lod || cloud->lod->IsSettled();
    });
}

// Right after a camera change the nodes of the new view are still on their
// way from disk and to the GPU, and a frame drawn then shows little of the
// cloud. The wait lets the event loop deliver them (node loads and uploads
// arrive as posted events, the selection is refreshed by a timer) but, like
// the capture's own wait, serves neither the user nor another connection.
// At most `limitMs`: a view that never settles is captured as it stands.
void WaitForSettledView(const LoadedClouds* clouds, const PointCloudGLWidget& viewport, int limitMs)
{
    QElapsedTimer waited;
    waited.start();
    // Wakes the wait when nothing else arrives.
    QTimer tick;
    tick.start(50);
    while (!ViewSettled(clouds, viewport)) {
        if (waited.elapsed() >= limitMs) {
            logging::LogInfoText(QStringLiteral("[mcp] capture: the view's nodes did not all arrive within %1 ms; "
                                                "capturing what is drawn")
                                     .arg(limitMs));
            return;
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers
                                        | QEventLoop::WaitForMoreEvents);
    }
}

QJsonObject EdlToJson(const EdlSettings& settings)
{
    const auto rounded = [](float v) { return std::round(double(v) * 10.0) / 10.0; };
    return QJsonObject{{QStringLiteral("enabled"), settings.enabled},
                       {QStringLiteral("radius"), rounded(settings.radius)},
                       {QStringLiteral("strength"), rounded(settings.strength)}};
}

} // namespace

McpActionResult McpActionTargetAdapter::DoSetCamera(const mcp::McpCameraRequest& request)
{
    PointCloudGLWidget* viewport = m_Parts.viewport ? m_Parts.viewport() : nullptr;
    if (!viewport)
        return FailResult(Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "No viewport.")));
    Camera& camera = viewport->GetCamera();
    mcp::McpCameraPose previous = mcp::PoseOfCamera(camera);
    previous.orthographic = viewport->IsOrthographic();

    mcp::McpCameraPose pose = request.pose;
    if (request.hasPreset) {
        mcp::Vec3 min = request.fitMin;
        mcp::Vec3 max = request.fitMax;
        if (!request.hasFitBox && !(m_Parts.clouds && VisibleBounds(*m_Parts.clouds, min, max)))
            return FailResult(Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "No visible clouds to frame; pass fitBox.")));
        const double aspect = viewport->width() >= 1 && viewport->height() >= 1
                                  ? double(viewport->width()) / double(viewport->height())
                                  : camera.GetAspect();
        pose = mcp::PresetCameraPose(request.preset, min, max, camera.GetViewAngle(), aspect);
    }
    pose.orthographic = request.orthographic;
    if (pose.orthographic != viewport->IsOrthographic()) {
        const QString id = pose.orthographic ? QStringLiteral("nav.projection-ortho")
                                             : QStringLiteral("nav.projection-perspective");
        if (auto* action = qobject_cast<QAction*>(FindObjectByName(m_Parts.window, id)))
            action->trigger();
    }
    Camera& current = viewport->GetCamera();
    current.SetPosition(pose.position[0], pose.position[1], pose.position[2]);
    current.SetFocalPoint(pose.focalPoint[0], pose.focalPoint[1], pose.focalPoint[2]);
    current.SetViewUp(pose.viewUp[0], pose.viewUp[1], pose.viewUp[2]);
    viewport->NotifyCameraChanged();

    McpActionResult result;
    result.data = QJsonObject{{QStringLiteral("previous"), mcp::CameraPoseToJson(previous)},
                              {QStringLiteral("current"), mcp::CameraPoseToJson(pose)}};
    result.message = Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "Camera set."));
    return result;
}

McpActionResult McpActionTargetAdapter::DoSetColorMode(int mode)
{
    ProjectDocument* document = m_Parts.document;
    if (!document || !document->IsOpen())
        return FailResult(Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "No project is open.")));
    const std::vector<ProjectFileEntry> files = document->Files();
    QJsonArray listed;
    for (const ProjectFileEntry& entry : files) {
        if (entry.role != kRoleData || !IsPointCloudFile(entry.format))
            continue;
        listed.append(QJsonObject{
            {QStringLiteral("fileId"), QString::fromStdString(entry.id)},
            {QStringLiteral("name"), QString::fromStdString(entry.localName)},
            {QStringLiteral("previous"),
             entry.colorMode < 0 ? QStringLiteral("default") : mcp::ColorModeName(entry.colorMode)},
        });
        if (entry.colorMode != mode)
            document->SetFileColorMode(entry.id, mode);
    }
    if (listed.isEmpty())
        return FailResult(Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "The project has no point-cloud files.")));
    McpActionResult result;
    result.data = QJsonObject{{QStringLiteral("mode"), mcp::ColorModeName(mode)}, {QStringLiteral("files"), listed}};
    result.message = Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "Colour mode set on %1 point-cloud file(s).")).arg(listed.size());
    return result;
}

McpActionResult McpActionTargetAdapter::DoSetEdl(const mcp::McpEdlRequest& request)
{
    ControlPanel* panel = m_Parts.controlPanel ? m_Parts.controlPanel() : nullptr;
    if (!panel)
        return FailResult(Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "No control panel.")));
    if (panel->IsEdlUnavailable())
        return FailResult(Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "Eye-Dome-Lighting is unavailable on this machine until Korvane is restarted.")));
    const EdlSettings previous = panel->GetEdlSettings();
    EdlSettings wanted = previous;
    if (request.hasEnabled)
        wanted.enabled = request.enabled;
    if (request.hasRadius)
        wanted.radius = static_cast<float>(request.radius);
    if (request.hasStrength)
        wanted.strength = static_cast<float>(request.strength);
    panel->SetEdlSettings(wanted);
    McpActionResult result;
    result.data = QJsonObject{{QStringLiteral("previous"), EdlToJson(previous)},
                              {QStringLiteral("current"), EdlToJson(panel->GetEdlSettings())}};
    result.message = Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "Eye-Dome-Lighting updated."));
    return result;
}

McpActionResult McpActionTargetAdapter::DoCaptureViewport(const mcp::McpCaptureRequest& request)
{
    PointCloudGLWidget* viewport = m_Parts.viewport ? m_Parts.viewport() : nullptr;
    if (!viewport)
        return FailResult(Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "No viewport.")));
    WaitForSettledView(m_Parts.clouds, *viewport, kCaptureSettleLimitMs);
    ViewportCapture capture;
    QString error;
    if (!viewport->CaptureViewport(request.hideGeometry, capture, error))
        return FailResult(error);

    QImage image = std::move(capture.image);
    if (request.maxWidth < image.width())
        image = image.scaledToWidth(request.maxWidth, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return FailResult(Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "Could not encode the capture as PNG.")));

    CaptureRecord record;
    record.camera = capture.camera;
    record.localOrigin[0] = capture.originX;
    record.localOrigin[1] = capture.originY;
    record.localOrigin[2] = capture.originZ;
    record.depthWidth = capture.depthWidth;
    record.depthHeight = capture.depthHeight;
    record.depth = std::move(capture.depth);
    record.imageWidth = image.width();
    record.imageHeight = image.height();
    const double metresPerPixel = record.MetresPerPixel();
    const mcp::McpCameraPose pose = mcp::PoseOfCamera(record.camera);

    std::int32_t evicted = 0;
    const std::int32_t id = m_Captures.Add(std::move(record), evicted);
    if (evicted > 0)
        logging::LogInfoText(QStringLiteral("[mcp] capture %1 evicted").arg(evicted));

    McpActionResult result;
    result.data = QJsonObject{
        {QStringLiteral("captureId"), id},
        {QStringLiteral("width"), image.width()},
        {QStringLiteral("height"), image.height()},
        {QStringLiteral("camera"), mcp::CameraPoseToJson(pose)},
        {QStringLiteral("metresPerPixel"), metresPerPixel > 0.0 ? QJsonValue(metresPerPixel) : QJsonValue()},
    };
    result.message = Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "Captured %1x%2 (captureId %3).")).arg(image.width()).arg(image.height()).arg(id);
    result.image = png;
    result.imageMimeType = QStringLiteral("image/png");
    return result;
}

McpActionResult McpActionTargetAdapter::DoPixelsToWorld(int captureId, const std::vector<mcp::McpPixel>& pixels,
                                                        bool snapToNearestPoint, double snapRadiusPx)
{
    const CaptureRecord* record = m_Captures.Find(captureId);
    if (!record) {
        return FailResult(Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "Unknown or evicted captureId %1 (the last %2 captures are kept)."))
                              .arg(captureId)
                              .arg(m_Captures.Capacity()));
    }
    PointCloudGLWidget* viewport = m_Parts.viewport ? m_Parts.viewport() : nullptr;
    QJsonArray points;
    int hits = 0;
    for (const mcp::McpPixel& pixel : pixels) {
        Vec3d world;
        float depth = 0.0f;
        if (!record->PixelToWorld(pixel.x, pixel.y, world, depth)) {
            points.append(QJsonObject{{QStringLiteral("hit"), false}});
            continue;
        }
        ++hits;
        bool snapped = false;
        double distance = 0.0;
        if (snapToNearestPoint && viewport) {
            const double radius = record->MetresPerPixelAt(world) * snapRadiusPx;
            Vec3d nearest;
            if (radius > 0.0 && viewport->FindNearestCloudPoint(world, radius, nearest)) {
                const Vec3d offset = nearest - world;
                distance = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
                world = nearest;
                snapped = true;
            }
        }
        points.append(QJsonObject{{QStringLiteral("hit"), true},
                                  {QStringLiteral("x"), world.x},
                                  {QStringLiteral("y"), world.y},
                                  {QStringLiteral("z"), world.z},
                                  {QStringLiteral("snapped"), snapped},
                                  {QStringLiteral("snapDistanceM"), distance}});
    }
    McpActionResult result;
    result.data = QJsonObject{{QStringLiteral("captureId"), captureId}, {QStringLiteral("points"), points}};
    result.message = Tr(QT_TRANSLATE_NOOP("korvane::McpActionTargetAdapter", "%1 of %2 pixels hit geometry.")).arg(hits).arg(pixels.size());
    return result;
}

} // namespace korvane
