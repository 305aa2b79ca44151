// Scene settings: setters store their value, repaint when something visible
// changed, and do their GL part only while the context is usable.
#include "viewport/PointCloudGLWidget.h"

#include "core/CloudColorMode.h"
#include "viewport/StereoDisplayMode.h"

#include <cmath>

namespace korvane {

// Showing a cloud erases its id from the hidden set and hiding inserts it, so repeated calls with
// the same value change nothing. The same set also keeps hidden clouds, line geometries and
// orthophotos out of snapping.
void PointCloudGLWidget::SetCloudVisible(const std::string& cloudId, bool visible)
{
    if (visible)
        m_HiddenClouds.erase(cloudId);
    else
        m_HiddenClouds.insert(cloudId);
    // The node draw list is cached, and it has to be rebuilt so that it gains or drops this
    // cloud's nodes.
    InvalidateNodeDrawList();
    update();
}

// An empty id is ignored, and so is a mode equal to the stored one. Without a usable context only
// the map changes and no recolour runs here.
void PointCloudGLWidget::SetCloudColorMode(const std::string& cloudId, int mode)
{
    if (cloudId.empty())
        return;
    const auto it = m_CloudColorModes.find(cloudId);
    if (it != m_CloudColorModes.end() && it->second == mode)
        return;
    m_CloudColorModes[cloudId] = mode;
    if (m_GlReady && isValid())
        RecolorCloud(cloudId);
}

// Applies one colour handler to every cloud that has node buffers. The loop recolours all clouds
// once, and only if at least one mode really changed: with modes 1 and 2 and handler 2, the first
// cloud sets changed. Clouds without node buffers keep their modes.
void PointCloudGLWidget::SetColorHandler(int handlerIndex)
{
    bool changed = false;
    for (const auto& [key, record] : m_NodeBuffers) {
        if (record.cloudId.empty())
            continue;
        // operator[] adds a 0 entry for a cloud not yet in the map, so a new cloud counts as
        // unchanged when the handler is 0.
        int& mode = m_CloudColorModes[record.cloudId];
        changed = changed || mode != handlerIndex;
        mode = handlerIndex;
    }
    if (changed && m_GlReady && isValid())
        RecolorAllClouds();
}

// The colour is always stored, but a recolour runs only when this cloud is coloured by layer.
void PointCloudGLWidget::SetCloudLayerColor(const std::string& cloudId, const QColor& color)
{
    if (cloudId.empty())
        return;
    const auto it = m_CloudLayerColors.find(cloudId);
    if (it != m_CloudLayerColors.end() && it->second == color)
        return;
    m_CloudLayerColors[cloudId] = color;
    if (GetCloudColorMode(cloudId) == int(CloudColorMode::LayerColor) && m_GlReady && isValid())
        RecolorCloud(cloudId);
}

// The pair is compared exactly, double for double. The range is always stored, but a recolour runs
// only for a cloud in elevation mode.
void PointCloudGLWidget::SetCloudElevationRange(const std::string& cloudId, double minZ, double maxZ)
{
    if (cloudId.empty())
        return;
    const auto it = m_CloudElevationRanges.find(cloudId);
    if (it != m_CloudElevationRanges.end() && it->second == std::make_pair(minZ, maxZ))
        return;
    m_CloudElevationRanges[cloudId] = {minZ, maxZ};
    if (GetCloudColorMode(cloudId) == int(CloudColorMode::Elevation) && m_GlReady && isValid())
        RecolorCloud(cloudId);
}

void PointCloudGLWidget::SetClassificationVisibility(const std::bitset<256>& visible)
{
    if (visible == m_VisibleClasses)
        return;
    m_VisibleClasses = visible;
    // update() runs only when WithContext reports that the mask upload ran.
    if (WithContext([&] { UploadClassMask(); }))
        update();
}

void PointCloudGLWidget::SetClassificationColors(const std::array<QColor, 256>& colors)
{
    if (colors == m_ClassPalette)
        return;
    m_ClassPalette = colors;
    if (!m_GlReady || !isValid())
        return;
    // Only clouds listed in the mode map with classification mode pick up the new palette.
    for (const auto& [cloudId, mode] : m_CloudColorModes) {
        if (mode == int(CloudColorMode::Classification))
            RecolorCloud(cloudId);
    }
}

void PointCloudGLWidget::SetReferenceOrigin(double x, double y, double z)
{
    // Non-finite coordinates are refused with a warning.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
        qWarning("[viewport] reference origin (%g, %g, %g) refused: not a finite position", x, y, z);
        return;
    }
    // Without a usable context the origin is not stored at all, so a call made before GL is ready
    // leaves the old origin in place.
    if (!m_GlReady || !isValid())
        return;
    m_ReferenceOrigin = {x, y, z};
    m_ReferenceOriginSet = true;
    RebuildRelativeGeometry();
    update();
}

void PointCloudGLWidget::SetPointSizeFloat(float size)
{
    m_PointSize = size;
    update();
}

void PointCloudGLWidget::SetPointSizingMode(int mode)
{
    m_PointSizingMode = mode;
    update();
}

void PointCloudGLWidget::SetQualityMode(int mode)
{
    m_QualityMode = mode;
    update();
}

void PointCloudGLWidget::SetOpacity(float opacity)
{
    m_Opacity = opacity;
    update();
}

void PointCloudGLWidget::SetBackgroundMode(int mode)
{
    m_BackgroundMode = mode;
    // Modes 0, 1 and 2 give dark grey, black and white. Any other mode is stored but keeps the
    // previous clear colour. Only mode 0 also draws the background program in RenderEye.
    if (mode == 0)
        m_ClearColor = {0.1f, 0.1f, 0.1f};
    else if (mode == 1)
        m_ClearColor = {0.0f, 0.0f, 0.0f};
    else if (mode == 2)
        m_ClearColor = {1.0f, 1.0f, 1.0f};
    update();
}

void PointCloudGLWidget::SetBenchmarkMode(bool enabled)
{
    if (enabled == m_BenchmarkMode)
        return;
    m_BenchmarkMode = enabled;
    // The frame statistics restart on each toggle, but a repaint is requested only when
    // benchmarking starts.
    m_FrameStats.Reset();
    if (enabled)
        update();
}

void PointCloudGLWidget::SetVSyncEnabled(bool enabled)
{
    if (enabled == m_VSyncEnabled)
        return;
    m_VSyncEnabled = enabled;
    QSurfaceFormat surfaceFormat = format();
    // A swap interval of 1 waits for vertical sync and 0 does not.
    surfaceFormat.setSwapInterval(enabled ? 1 : 0);
    setFormat(surfaceFormat);
    update();
}

void PointCloudGLWidget::SetEdlEnabled(bool enabled)
{
    m_EdlEnabled = enabled;
    update();
}

void PointCloudGLWidget::SetEdlRadius(float radius)
{
    m_EdlRadius = radius;
    update();
}

void PointCloudGLWidget::SetEdlStrength(float strength)
{
    m_EdlStrength = strength;
    update();
}

void PointCloudGLWidget::SetFieldOfView(int degrees)
{
    // 0 and 180 degrees have no perspective projection.
    if (degrees <= 0 || degrees >= 180) {
        qWarning("[viewport] field of view %d degrees refused: it must lie between 0 and 180", degrees);
        return;
    }
    m_Camera.SetViewAngle(degrees);
    update();
}

void PointCloudGLWidget::SetProjectionOrthographic(bool ortho)
{
    m_Camera.SetOrthographic(ortho);
    update();
}

void PointCloudGLWidget::SetStereoEyeAngle(float degrees)
{
    m_StereoEyeAngle = degrees;
    update();
}

void PointCloudGLWidget::SetNavigationMode(int mode)
{
    m_NavigationMode = mode;
    // Listeners of CameraChanged hear of the navigation mode change as well.
    emit CameraChanged();
    update();
}

void PointCloudGLWidget::NotifyCameraChanged()
{
    emit CameraChanged();
    update();
}

void PointCloudGLWidget::SetStereoZControl(bool enabled)
{
    // Z control changes only in a stereo mode with stereo snapping active, and only when the value
    // really differs.
    if (m_StereoMode == 0 || !m_StereoSnap.IsActive() || m_StereoSnap.ZControl() == enabled)
        return;
    m_StereoSnap.SetZControl(enabled);
    emit StereoSnapMomentaryChanged(m_StereoSnap.EffectiveMask(m_SnapElements));
    emit StereoZControlChanged(enabled);
    // Snapping is redone at the cursor, so the cursor height follows the new Z control rule at
    // once.
    RefreshSnapAtCursor(Qt::NoModifier);
}

void PointCloudGLWidget::SetStereoMode(int mode)
{
    // The range check runs first, so an out-of-range mode never changes any state.
    if (mode < 0 || mode > 7) {
        qWarning("[viewport] stereo mode %d refused: modes run from 0 (mono) to 7", mode);
        return;
    }
    if (mode == m_StereoMode)
        return;
    const bool fromMono = m_StereoMode == 0;
    m_StereoMode = mode;
    const bool toMono = mode == 0;
    if (fromMono && mode == 7)
        CycleDisplayModeForStereo(quintptr(winId()));
    // Entering stereo hands the current snap mask to the stereo snap state and clears the runtime
    // mask. Leaving stereo restores the mask that Exit returns. A change between two stereo modes,
    // for example 3 to 5, does neither.
    if (fromMono) {
        m_StereoSnap.Enter(m_SnapElements);
        m_SnapElements = 0;
        EnterVirtualCursor();
    } else if (toMono) {
        m_SnapElements = m_StereoSnap.Exit();
        LeaveVirtualCursor();
    }
    emit StereoModeChanged(mode);
    // These signals fire only when the mono boundary is crossed, and Z control is then reported
    // off.
    if (fromMono != toMono) {
        emit StereoZControlChanged(false);
        emit StereoSnapMomentaryChanged(m_StereoSnap.MomentaryBits());
    }
    update();
}

} // namespace korvane
