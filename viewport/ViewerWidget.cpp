#include "viewport/ViewerWidget.h"

#include "octree/LodRenderManagerGL.h"
#include "viewport/PointCloudGLWidget.h"

#include <QLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane {

struct ViewerWidget::Private {
    PointCloudGLWidget* window = nullptr;
    QWidget* container = nullptr;
    std::vector<LodRenderManagerGL*> managers;
    bool showOctreeBoxes = false;
    QTimer* refreshTimer = nullptr;
};

ViewerWidget::ViewerWidget(QWidget* parent)
    : QWidget(parent)
    , d(std::make_unique<Private>())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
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
    d->container->setFocusPolicy(Qt::StrongFocus);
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
    if (!d->container)
        return;
    d->container->hide();
    d->container->show();
    if (layout())
        layout()->activate();
    d->window->requestUpdate();
}

void ViewerWidget::AddLodManager(LodRenderManagerGL* manager)
{
    d->managers.push_back(manager);
    manager->SetShowNodeBoxes(d->showOctreeBoxes);
    connect(manager, &LodRenderManagerGL::StatisticsUpdated, this, &ViewerWidget::LodStatisticsGLUpdated);
}

void ViewerWidget::RemoveLodManager(LodRenderManagerGL* manager)
{
    std::erase(d->managers, manager);
    disconnect(manager, nullptr, this, nullptr);
}

void ViewerWidget::ResetLodTracking()
{
    StopLodTracking();
    EnsureGlWidget();
    connect(d->window, &PointCloudGLWidget::CameraChanged, this, &ViewerWidget::UpdateLod);
    d->refreshTimer = new QTimer(this);
    connect(d->refreshTimer, &QTimer::timeout, this, &ViewerWidget::UpdateLod);
    d->refreshTimer->start(100);
}

void ViewerWidget::StopLodTracking()
{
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
    double nearClip = 1e18;
    double farClip = 0.1;
    bool seen = false;
    // Line geometry and orthophoto extents join the bounds once they exist.
    for (const LodRenderManagerGL* manager : d->managers) {
        const BoundingBox& box = manager->ClipBox();
        double r = box.HalfDiagonal();
        if (r < 1e-6)
            r = 1.0;
        const double distance = Length(box.Center() - position);
        double candidate = (distance - 2.0 * r) / 2.0;
        if (!orthographic)
            candidate = std::max(candidate, 0.1);
        nearClip = std::min(nearClip, candidate);
        farClip = std::max(farClip, distance + 4.0 * r);
        seen = true;
    }
    if (seen) {
        if (!orthographic)
            nearClip = std::max(nearClip, 0.1);
        camera.SetClippingRange(nearClip, farClip > nearClip ? farClip : nearClip + 1.0);
    }
    for (LodRenderManagerGL* manager : d->managers)
        manager->Update();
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
    d->window->SetOctreeBoxLines(std::move(positions), std::move(colors));
}

void ViewerWidget::ToggleAxes(bool)
{
}

void ViewerWidget::ToggleKeyLegend(bool)
{
}

void ViewerWidget::SetColorHandler(int handlerIndex)
{
    if (d->window)
        d->window->SetColorHandler(handlerIndex);
}

void ViewerWidget::SetStereoMode(int stereoMode)
{
    if (!d->window)
        return;
    d->window->SetStereoMode(stereoMode);
    d->window->update();
}

void ViewerWidget::SetStereoEyeAngle(float degrees)
{
    if (!d->window)
        return;
    d->window->SetStereoEyeAngle(degrees);
    d->window->update();
}

void ViewerWidget::SetCloudColorMode(std::string cloudId, int index)
{
    if (d->window)
        d->window->SetCloudColorMode(cloudId, index);
}

void ViewerWidget::SetCloudLayerColor(std::string cloudId, QColor color)
{
    if (d->window)
        d->window->SetCloudLayerColor(cloudId, color);
}

void ViewerWidget::SetCloudElevationRange(std::string cloudId, double minZ, double maxZ)
{
    if (d->window)
        d->window->SetCloudElevationRange(cloudId, minZ, maxZ);
}

void ViewerWidget::SetLodDetailThreshold(int size)
{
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
    for (LodRenderManagerGL* manager : d->managers)
        manager->SetFrozen(frozen);
}

void ViewerWidget::SetShowOctreeBoxes(bool enabled)
{
    if (!d->window)
        return;
    d->showOctreeBoxes = enabled;
    if (d->managers.empty())
        return;
    for (LodRenderManagerGL* manager : d->managers)
        manager->SetShowNodeBoxes(enabled);
    RebuildOctreeBoxLines();
    d->window->update();
}

void ViewerWidget::SetPointSizeFloat(float size)
{
    if (!d->window)
        return;
    d->window->SetPointSizeFloat(size);
    d->window->update();
}

void ViewerWidget::SetFieldOfView(int fov)
{
    if (!d->window)
        return;
    d->window->SetFieldOfView(fov);
    d->window->update();
}

void ViewerWidget::SetProjectionOrthographic(bool ortho)
{
    if (!d->window)
        return;
    d->window->SetProjectionOrthographic(ortho);
    d->window->update();
}

void ViewerWidget::SetOpacity(float opacity)
{
    if (!d->window)
        return;
    d->window->SetOpacity(opacity);
    d->window->update();
}

void ViewerWidget::SetPointSizingMode(int mode)
{
    if (!d->window)
        return;
    d->window->SetPointSizingMode(mode);
    d->window->update();
}

void ViewerWidget::SetQualityMode(int mode)
{
    if (!d->window)
        return;
    d->window->SetQualityMode(mode);
    d->window->update();
}

void ViewerWidget::SetEdlEnabled(bool enabled)
{
    if (!d->window)
        return;
    d->window->SetEdlEnabled(enabled);
    d->window->update();
}

void ViewerWidget::SetEdlRadius(float radius)
{
    if (!d->window)
        return;
    d->window->SetEdlRadius(radius);
    d->window->update();
}

void ViewerWidget::SetEdlStrength(float strength)
{
    if (!d->window)
        return;
    d->window->SetEdlStrength(strength);
    d->window->update();
}

void ViewerWidget::SetBackgroundMode(int mode)
{
    if (!d->window)
        return;
    d->window->SetBackgroundMode(mode);
    d->window->update();
}

void ViewerWidget::SetBenchmarkMode(bool enabled)
{
    if (d->window)
        d->window->SetBenchmarkMode(enabled);
}

void ViewerWidget::SetVSyncEnabled(bool enabled)
{
    if (d->window)
        d->window->SetVSyncEnabled(enabled);
}

void ViewerWidget::SetNavigationMode(int mode)
{
    if (d->window)
        d->window->SetNavigationMode(mode);
}

void ViewerWidget::SetPointBudget(int points)
{
    if (!d->window || d->managers.empty())
        return;
    for (LodRenderManagerGL* manager : d->managers) {
        manager->SetPointBudget(points);
        manager->Update();
    }
    d->window->update();
}

void ViewerWidget::SetReferenceOrigin(double x, double y, double z)
{
    if (d->window)
        d->window->SetReferenceOrigin(x, y, z);
}

} // namespace korvane
