/*
 * Hosts the viewport window inside an ordinary widget and drives level-of-detail refresh for the
 * octree managers registered with it. ResetLodTracking connects camera changes and a 100 ms timer
 * to UpdateLod. Because ResetLodTracking also clears the manager list, managers must be added
 * after it. UpdateLod fits the camera's clipping range to the bounds of what is shown, then runs
 * each manager through BeginUpdate, a parallel Walk on the walk pool and FinishUpdate, and
 * rebuilds the octree box lines. Most other slots hand one setting to the window through Forward,
 * some with a repaint; the LOD settings slots instead go to every manager.
 */
#include "viewport/ViewerWidget.h"

#include "octree/LodRenderManagerGL.h"
#include "viewport/LodWalkPool.h"
#include "viewport/PointCloudGLWidget.h"

#include <QLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <thread>

namespace korvane {

namespace {

// Hands a setting to the window when there is one, and repaints it when
// asked.
template <typename Setter, typename... Values>
void Forward(PointCloudGLWidget* window, bool repaint, Setter setter, Values&&... values)
{
    // Without a window the setting is dropped rather than stored, and only calls made with repaint
    // set schedule a frame.
    if (!window)
        return;
    (window->*setter)(std::forward<Values>(values)...);
    if (repaint)
        window->update();
}

} // namespace

struct ViewerWidget::Private {
    // Created without a parent; the window container created from it takes ownership, as Qt does
    // for createWindowContainer.
    PointCloudGLWidget* window = nullptr;
    QWidget* container = nullptr;
    // These are not owned; the list is cleared by StopLodTracking and by ResetLodTracking.
    std::vector<LodRenderManagerGL*> managers;
    // Kept so that a manager added later starts with the current box setting.
    bool showOctreeBoxes = false;
    QTimer* refreshTimer = nullptr;
    // A project of a hundred clouds walks them all on every camera change.
    LodWalkPool walkPool{std::clamp(int(std::thread::hardware_concurrency()) - 1, 0, 3)};
    // A scratch list refilled on each UpdateLod with the managers whose BeginUpdate returned true;
    // the pool's tasks read it by index.
    std::vector<LodRenderManagerGL*> walks;
};

ViewerWidget::ViewerWidget(QWidget* parent)
    : QWidget(parent)
    , d(std::make_unique<Private>())
{
    // Zero margins let the container fill the whole widget.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window must exist before the layout can take its container.
    EnsureGlWidget();
    layout->addWidget(d->container);
}

ViewerWidget::~ViewerWidget() = default;

void ViewerWidget::EnsureGlWidget()
{
    if (d->window)
        return;
    d->window = new PointCloudGLWidget();
    d->container = QWidget::createWindowContainer(d->window, this);
    // StrongFocus lets the embedded window receive keyboard input by click and by tab.
    d->container->setFocusPolicy(Qt::StrongFocus);
    // The window's signals are re-emitted as this widget's own, so callers never need to connect
    // to the window directly.
    connect(d->window, &PointCloudGLWidget::PointPicked, this, &ViewerWidget::PointPicked);
    connect(d->window, &PointCloudGLWidget::MouseWorldCoordinates, this, &ViewerWidget::MouseWorldCoordinates);
    connect(d->window, &PointCloudGLWidget::MouseWorldCoordinatesCleared, this,
            &ViewerWidget::MouseWorldCoordinatesCleared);
    connect(d->window, &PointCloudGLWidget::FocalPointAxisVisibilityChanged, this,
            &ViewerWidget::FocalPointAxisVisibilityChanged);
}

PointCloudGLWidget* ViewerWidget::GlWidget()
{
    EnsureGlWidget();
    return d->window;
}

void ViewerWidget::RefreshContainer()
{
    // The container and the window are created together, so a container means the window pointer
    // is also set.
    if (!d->container)
        return;
    // Hiding and showing the container, then activating the layout, makes it be laid out again;
    // requestUpdate then asks the window for a new frame.
    d->container->hide();
    d->container->show();
    if (layout())
        layout()->activate();
    d->window->requestUpdate();
}

void ViewerWidget::AddLodManager(LodRenderManagerGL* manager)
{
    // Walked side by side, a manager listed twice would race with itself.
    if (std::find(d->managers.begin(), d->managers.end(), manager) != d->managers.end())
        return;
    d->managers.push_back(manager);
    // A new manager takes the current box setting, and its statistics are re-emitted through
    // LodStatisticsGLUpdated.
    manager->SetShowNodeBoxes(d->showOctreeBoxes);
    connect(manager, &LodRenderManagerGL::StatisticsUpdated, this, &ViewerWidget::LodStatisticsGLUpdated);
}

void ViewerWidget::RemoveLodManager(LodRenderManagerGL* manager)
{
    std::erase(d->managers, manager);
    // This drops every connection from the manager to this widget, which is only the statistics
    // one made by AddLodManager.
    disconnect(manager, nullptr, this, nullptr);
}

void ViewerWidget::ResetLodTracking()
{
    // Stopping first removes any earlier timer and CameraChanged connection, so UpdateLod is never
    // connected twice.
    StopLodTracking();
    EnsureGlWidget();
    connect(d->window, &PointCloudGLWidget::CameraChanged, this, &ViewerWidget::UpdateLod);
    d->refreshTimer = new QTimer(this);
    connect(d->refreshTimer, &QTimer::timeout, this, &ViewerWidget::UpdateLod);
    // UpdateLod then runs on each camera change and also every 100 ms while the camera is still;
    // SetLodRefreshInterval changes this interval.
    d->refreshTimer->start(100);
}

void ViewerWidget::StopLodTracking()
{
    // Deleting the timer and nulling the pointer together are what make IsLodTracking report
    // false.
    delete std::exchange(d->refreshTimer, nullptr);
    if (d->window)
        disconnect(d->window, &PointCloudGLWidget::CameraChanged, this, &ViewerWidget::UpdateLod);
    d->managers.clear();
}

bool ViewerWidget::IsLodTracking() const
{
    return d->refreshTimer != nullptr;
}

void ViewerWidget::SetLodRefreshInterval(int intervalMs)
{
    // This has no effect while tracking is stopped, and the next ResetLodTracking starts again at
    // 100 ms.
    if (d->refreshTimer)
        d->refreshTimer->setInterval(intervalMs);
}

void ViewerWidget::UpdateLod()
{
    if (!d->window)
        return;
    PointCloudGLWidget& window = *d->window;
    Camera& camera = window.GetCamera();
    if (!window.CameraIsFinite()) {
        // Nothing sensible can be selected for such a camera.
        window.update();
        return;
    }
    const Vec3d position = camera.Position();
    const bool orthographic = camera.IsOrthographic();
    // These start values lose to any real box: the first box always lowers the near value and
    // raises the far one.
    double nearClip = 1e18;
    double farClip = 0.1;
    bool seen = false;
    // Clouds, vector files and orthophotos alike: a project of drawings and
    // images alone must not be clipped either. Only what is shown counts: a
    // hidden survey kilometres away would stretch the range until the depth
    // of the shown data near the camera can no longer be told apart.
    std::vector<BoundingBox> boxes;
    for (const LodRenderManagerGL* manager : d->managers) {
        if (!window.IsCloudHidden(manager->CloudId()))
            boxes.push_back(manager->ClipBox());
    }
    for (const BoundingBox& box : window.VectorAndOrthoBounds())
        boxes.push_back(box);
    for (const BoundingBox& box : boxes) {
        // A box with almost no extent, such as a single point, counts as radius 1 so that it still
        // gets some depth range.
        double r = box.HalfDiagonal();
        if (r < 1e-6)
            r = 1.0;
        const double distance = Length(box.Center() - position);
        // For a box of radius 10 at distance 100, the near candidate is (100 − 20) / 2 = 40 and
        // the far value is 100 + 40 = 140.
        double candidate = (distance - 2.0 * r) / 2.0;
        // In perspective, near is kept at 0.1 or above; an orthographic camera may take a near
        // value at or behind the camera.
        if (!orthographic)
            candidate = std::max(candidate, 0.1);
        nearClip = std::min(nearClip, candidate);
        farClip = std::max(farClip, distance + 4.0 * r);
        seen = true;
    }
    // With nothing shown, the camera keeps its previous clipping range.
    if (seen) {
        if (!orthographic)
            nearClip = std::max(nearClip, 0.1);
        // If far does not exceed near, the range becomes near to near + 1, so it never collapses.
        camera.SetClippingRange(nearClip, farClip > nearClip ? farClip : nearClip + 1.0);
    }
    d->walks.clear();
    for (LodRenderManagerGL* manager : d->managers) {
        if (manager->BeginUpdate())
            d->walks.push_back(manager);
    }
    // Walks run on the pool; BeginUpdate before and FinishUpdate after run on this thread.
    // FinishUpdate is called on every manager, including those whose BeginUpdate returned false.
    d->walkPool.Run(d->walks.size(), [this](size_t i) { d->walks[i]->Walk(); });
    for (LodRenderManagerGL* manager : d->managers)
        manager->FinishUpdate();
    // The box lines are rebuilt after FinishUpdate so they match the node selection just made.
    RebuildOctreeBoxLines();
    window.update();
}

void ViewerWidget::RebuildOctreeBoxLines()
{
    if (!d->window)
        return;
    std::vector<float> positions;
    std::vector<float> colors;
    for (const LodRenderManagerGL* manager : d->managers)
        manager->AppendNodeBoxLines(positions, colors);
    d->window->SetOctreeNodeBoxLines(std::move(positions), std::move(colors));
}

void ViewerWidget::ToggleAxes(bool)
{
}

void ViewerWidget::ToggleKeyLegend(bool)
{
}

void ViewerWidget::SetColorHandler(int handlerIndex)
{
    Forward(d->window, false, &PointCloudGLWidget::SetColorHandler, handlerIndex);
}

void ViewerWidget::SetStereoMode(int stereoMode)
{
    Forward(d->window, true, &PointCloudGLWidget::SetStereoMode, stereoMode);
}

void ViewerWidget::SetStereoEyeAngle(float degrees)
{
    Forward(d->window, true, &PointCloudGLWidget::SetStereoEyeAngle, degrees);
}

void ViewerWidget::SetCloudColorMode(std::string cloudId, int index)
{
    Forward(d->window, false, &PointCloudGLWidget::SetCloudColorMode, cloudId, index);
}

void ViewerWidget::SetCloudLayerColor(std::string cloudId, QColor color)
{
    Forward(d->window, false, &PointCloudGLWidget::SetCloudLayerColor, cloudId, color);
}

void ViewerWidget::SetCloudElevationRange(std::string cloudId, double minZ, double maxZ)
{
    Forward(d->window, false, &PointCloudGLWidget::SetCloudElevationRange, cloudId, minZ, maxZ);
}

void ViewerWidget::SetLodDetailThreshold(int size)
{
    // Each manager reselects at once with the new threshold instead of waiting for the camera or
    // the timer.
    if (!d->window || d->managers.empty())
        return;
    for (LodRenderManagerGL* manager : d->managers) {
        manager->SetDetailThreshold(size);
        manager->Update();
    }
    d->window->update();
}

void ViewerWidget::SetFrozen(bool frozen)
{
    if (!d->window)
        return;
    // No repaint is requested here; the flag only reaches the managers.
    for (LodRenderManagerGL* manager : d->managers)
        manager->SetFrozen(frozen);
}

void ViewerWidget::SetShowOctreeBoxes(bool enabled)
{
    if (!d->window)
        return;
    // The flag is stored even with no managers yet, so AddLodManager applies it to managers added
    // later.
    d->showOctreeBoxes = enabled;
    if (d->managers.empty())
        return;
    for (LodRenderManagerGL* manager : d->managers)
        manager->SetShowNodeBoxes(enabled);
    // The lines are rebuilt immediately, so the change shows without moving the camera.
    RebuildOctreeBoxLines();
    d->window->update();
}

void ViewerWidget::SetPointSizeFloat(float size)
{
    Forward(d->window, true, &PointCloudGLWidget::SetPointSizeFloat, size);
}

void ViewerWidget::SetFieldOfView(int fov)
{
    Forward(d->window, true, &PointCloudGLWidget::SetFieldOfView, fov);
}

void ViewerWidget::SetProjectionOrthographic(bool ortho)
{
    Forward(d->window, true, &PointCloudGLWidget::SetProjectionOrthographic, ortho);
}

void ViewerWidget::SetOpacity(float opacity)
{
    Forward(d->window, true, &PointCloudGLWidget::SetOpacity, opacity);
}

void ViewerWidget::SetPointSizingMode(int mode)
{
    Forward(d->window, true, &PointCloudGLWidget::SetPointSizingMode, mode);
}

void ViewerWidget::SetQualityMode(int mode)
{
    Forward(d->window, true, &PointCloudGLWidget::SetQualityMode, mode);
}

void ViewerWidget::SetEdlEnabled(bool enabled)
{
    Forward(d->window, true, &PointCloudGLWidget::SetEdlEnabled, enabled);
}

void ViewerWidget::SetEdlRadius(float radius)
{
    Forward(d->window, true, &PointCloudGLWidget::SetEdlRadius, radius);
}

void ViewerWidget::SetEdlStrength(float strength)
{
    Forward(d->window, true, &PointCloudGLWidget::SetEdlStrength, strength);
}

void ViewerWidget::SetBackgroundMode(int mode)
{
    Forward(d->window, true, &PointCloudGLWidget::SetBackgroundMode, mode);
}

void ViewerWidget::SetBenchmarkMode(bool enabled)
{
    Forward(d->window, false, &PointCloudGLWidget::SetBenchmarkMode, enabled);
}

void ViewerWidget::SetVSyncEnabled(bool enabled)
{
    Forward(d->window, false, &PointCloudGLWidget::SetVSyncEnabled, enabled);
}

void ViewerWidget::SetMouseCursorGlyph(int variant, QColor color)
{
    Forward(d->window, true, &PointCloudGLWidget::SetMouseCursorGlyph, variant, color);
}

void ViewerWidget::SetCloudOpacity(std::string cloudId, float opacity)
{
    Forward(d->window, false, &PointCloudGLWidget::SetCloudOpacity, cloudId, opacity);
}

void ViewerWidget::SetNavigationMode(int mode)
{
    Forward(d->window, false, &PointCloudGLWidget::SetNavigationMode, mode);
}

void ViewerWidget::SetPointBudget(int points)
{
    if (!d->window || d->managers.empty())
        return;
    // As with the detail threshold, each manager reselects immediately under the new budget before
    // the repaint.
    for (LodRenderManagerGL* manager : d->managers) {
        manager->SetPointBudget(points);
        manager->Update();
    }
    d->window->update();
}

void ViewerWidget::SetReferenceOrigin(double x, double y, double z)
{
    Forward(d->window, false, &PointCloudGLWidget::SetReferenceOrigin, x, y, z);
}

} // namespace korvane
