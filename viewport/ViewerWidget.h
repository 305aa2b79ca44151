#pragma once

#include "core/LodStatistics.h"

#include <QColor>
#include <QWidget>

#include <memory>
#include <string>

namespace korvane {

class LodRenderManagerGL;
class PointCloudGLWidget;

// The widget the main window docks as its viewport: it embeds the viewport
// window through a window container, keeps the level-of-detail managers of
// the loaded octrees and refreshes their selection on every camera change
// and on a timer, and forwards the control panel's settings to the window.
class ViewerWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ViewerWidget(QWidget* parent = nullptr);
    ~ViewerWidget() override;

    PointCloudGLWidget* GlWidget();
    void RefreshContainer();

    // Managers are not owned; remove one before deleting it.
    void AddLodManager(LodRenderManagerGL* manager);
    void RemoveLodManager(LodRenderManagerGL* manager);
    void ResetLodTracking();
    void StopLodTracking();
    bool IsLodTracking() const;

    void SetReferenceOrigin(double x, double y, double z);

public slots:
    void ToggleAxes(bool enabled);
    void ToggleKeyLegend(bool enabled);
    void SetColorHandler(int handlerIndex);
    void SetStereoMode(int stereoMode);
    void SetStereoEyeAngle(float degrees);
    void SetCloudColorMode(std::string cloudId, int index);
    void SetCloudLayerColor(std::string cloudId, QColor color);
    void SetCloudElevationRange(std::string cloudId, double minZ, double maxZ);
    void SetLodDetailThreshold(int size);
    void SetFrozen(bool frozen);
    void SetShowOctreeBoxes(bool enabled);
    void SetPointSizeFloat(float size);
    void SetFieldOfView(int fov);
    void SetProjectionOrthographic(bool ortho);
    void SetLodRefreshInterval(int intervalMs);
    void SetOpacity(float opacity);
    void SetPointSizingMode(int mode);
    void SetQualityMode(int mode);
    void SetEdlEnabled(bool enabled);
    void SetEdlRadius(float radius);
    void SetEdlStrength(float strength);
    void SetBackgroundMode(int mode);
    void SetBenchmarkMode(bool enabled);
    void SetVSyncEnabled(bool enabled);
    void SetMouseCursorGlyph(int variant, QColor color);
    void SetNavigationMode(int mode);
    void SetPointBudget(int points);
    void SetCloudOpacity(std::string cloudId, float opacity);

    // Node selection of every manager for the current camera, with clipping
    // planes fitted to what is loaded.
    void UpdateLod();

signals:
    void PointPicked(float x, float y, float z);
    void MouseWorldCoordinates(double x, double y, double z, QString zSource);
    void MouseWorldCoordinatesCleared();
    void FocalPointAxisVisibilityChanged(bool visible);
    void LodStatisticsGLUpdated(korvane::LodStatisticsGL stats);

private:
    void EnsureGlWidget();
    void RebuildOctreeBoxLines();

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace korvane
