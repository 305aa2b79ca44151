// Transient overlays handed in by other tools: the live edge detection, the
// polygon-from-polylines preview and the octree node boxes.
#include "viewport/PointCloudGLWidget.h"

#include <QTimer>

#include <cmath>
#include <numbers>

namespace korvane {

// Keeps a copy of the input, skipping the copy when passed the stored input itself, as
// SetEdgeProfileCirclesVisible does, so no self-assignment happens. It then rebuilds the drawable
// arrays. If the build fails, the whole overlay is cleared rather than left half-built.
void PointCloudGLWidget::SetEdgeDetectionOverlay(const EdgeDetectionOverlay& input)
{
    if (!m_GlReady || !isValid())
        return;
    if (&input != &m_EdgeOverlayInput)
        m_EdgeOverlayInput = input;
    m_EdgeOverlayActive = true;
    // The circle flag is passed in so that toggling it changes what is built.
    if (!BuildEdgeOverlay(m_EdgeOverlayInput, m_EdgeProfileCirclesVisible, m_EdgeOverlay)) {
        ClearEdgeDetectionOverlay();
        return;
    }
    // Marks the buffer so RenderEdgeOverlay uploads the new arrays on its next draw.
    m_EdgeOverlayLines.MarkDirty();
    update();
}

// The flag is always stored, but a rebuild only happens while an overlay is active.
void PointCloudGLWidget::SetEdgeProfileCirclesVisible(bool visible)
{
    if (visible == m_EdgeProfileCirclesVisible)
        return;
    m_EdgeProfileCirclesVisible = visible;
    if (m_EdgeOverlayActive)
        SetEdgeDetectionOverlay(m_EdgeOverlayInput);
}

// Repaints only if lines or points were on screen.
void PointCloudGLWidget::ClearEdgeDetectionOverlay()
{
    m_EdgeOverlayActive = false;
    m_EdgeOverlayInput = {};
    const bool shown = !m_EdgeOverlay.linePositions.empty() || !m_EdgeOverlay.points.empty();
    m_EdgeOverlay = {};
    m_EdgeOverlayLines.MarkDirty();
    if (shown)
        update();
}

// Returns how many line vertices and points were drawn. Points come as 6 floats each, xyz then
// rgb, so 18 floats are 3 points.
int PointCloudGLWidget::RenderEdgeOverlay()
{
    const EdgeOverlayArrays& overlay = m_EdgeOverlay;
    const int total = overlay.firstGroupVertices + overlay.secondGroupVertices + int(overlay.points.size() / 6);
    if (total == 0)
        return 0;
    // The interleaved points are split into positions and colours. They are uploaded whenever the
    // line buffer needs it, so the point buffer follows the line buffer's dirty state.
    if (m_EdgeOverlayLines.NeedsUpload(overlay.origin)) {
        UploadOverlay(m_EdgeOverlayLines, overlay.linePositions, overlay.lineColors, overlay.origin);
        std::vector<float> positions;
        std::vector<float> colors;
        for (size_t i = 0; i + 6 <= overlay.points.size(); i += 6) {
            positions.insert(positions.end(), overlay.points.begin() + i, overlay.points.begin() + i + 3);
            colors.insert(colors.end(), overlay.points.begin() + i + 3, overlay.points.begin() + i + 6);
        }
        UploadOverlay(m_EdgeOverlayPoints, positions, colors, overlay.origin);
    }
    float viewProj[16];
    // The view-projection is relative to the overlay's own origin, matching the relative positions
    // uploaded with it.
    m_Camera.GetViewProjection(overlay.origin.x, overlay.origin.y, overlay.origin.z, viewProj);
    // Drawn without depth testing so the overlay stays on top of the cloud; depth testing is
    // restored at the end.
    glDisable(GL_DEPTH_TEST);
    const auto group = [&](int first, int count, float lineWidth, float period, float length) {
        const GlProgram* dashed = UseLineProgram(ProgramId::DashedLine, viewProj, lineWidth, 1.0f);
        if (!dashed || count <= 0)
            return;
        glUniform1f(dashed->Loc(Uniform::DashPeriod), period);
        glUniform1f(dashed->Loc(Uniform::DashLength), length);
        m_EdgeOverlayLines.Draw(*this, GL_LINES, first, count);
    };
    // The first group is drawn wider, with dash length equal to the period. The second group is
    // thinner, with 8 of every 14 units dashed.
    group(0, overlay.firstGroupVertices, 2.5f, 16.0f, 16.0f);
    group(overlay.firstGroupVertices, overlay.secondGroupVertices, 2.0f, 14.0f, 8.0f);
    if (m_EdgeOverlayPoints.Count() > 0 && UseMarkerProgram(viewProj, 3.0f, 0, false))
        m_EdgeOverlayPoints.Draw(*this, GL_POINTS);
    glEnable(GL_DEPTH_TEST);
    return total;
}

// Takes xyz lists and restarts the blink count. The timer runs only while there is something to
// show, and an empty pair stops it.
void PointCloudGLWidget::SetPfpPreview(std::vector<double> markerPoints, std::vector<double> segmentVertices)
{
    m_PfpMarkers = std::move(markerPoints);
    m_PfpSegments = std::move(segmentVertices);
    m_PfpMarkerBuffer.MarkDirty();
    m_PfpSegmentBuffer.MarkDirty();
    m_PfpTicks = 0;
    if (m_PfpMarkers.empty() && m_PfpSegments.empty())
        m_PfpTimer->stop();
    else
        m_PfpTimer->start();
    update();
}

// After 150 ticks the preview is cleared and the timer stops, so each preview blinks for a fixed
// number of ticks.
void PointCloudGLWidget::OnPfpPreviewBlinkTick()
{
    if (++m_PfpTicks > 149) {
        m_PfpTimer->stop();
        m_PfpMarkers.clear();
        m_PfpSegments.clear();
        m_PfpMarkerBuffer.MarkDirty();
        m_PfpSegmentBuffer.MarkDirty();
    }
    update();
}

// Segments need at least one pair of xyz vertices (6 doubles) and markers at least one xyz point
// (3 doubles). Both are drawn over the scene without depth testing.
void PointCloudGLWidget::RenderPfpPreview(const float viewProj[16])
{
    glDisable(GL_DEPTH_TEST);
    if (m_PfpSegments.size() >= 6) {
        if (const GlProgram* dashed = UseLineProgram(ProgramId::DashedLine, viewProj, 1.0f, 1.0f)) {
            glUniform1f(dashed->Loc(Uniform::DashPeriod), 16.0f);
            glUniform1f(dashed->Loc(Uniform::DashLength), 9.0f);
            SetConstantColor(1.0f, 0.65f, 0.0f);
            if (m_PfpSegmentBuffer.NeedsUpload(m_ReferenceOrigin))
                UploadOverlay(m_PfpSegmentBuffer, RelativeFloats(m_PfpSegments, m_ReferenceOrigin), {},
                              m_ReferenceOrigin);
            m_PfpSegmentBuffer.Draw(*this, GL_LINES);
        }
    }
    if (m_PfpMarkers.size() >= 3) {
        // The pulse repeats every 30 ticks and sizes markers from 9 to 12 pixels: at tick 0 the
        // pulse is 0.5 and the size 10.5, and at tick 7.5 the size is 12.
        const double pulse = std::sin(2.0 * std::numbers::pi * m_PfpTicks / 30.0) * 0.5 + 0.5;
        if (UseMarkerProgram(viewProj, float(pulse * 3.0 + 9.0), 0, false)) {
            SetConstantColor(1.0f, 0.65f, 0.0f);
            if (m_PfpMarkerBuffer.NeedsUpload(m_ReferenceOrigin))
                UploadOverlay(m_PfpMarkerBuffer, RelativeFloats(m_PfpMarkers, m_ReferenceOrigin), {},
                              m_ReferenceOrigin);
            m_PfpMarkerBuffer.Draw(*this, GL_POINTS);
        }
    }
    glEnable(GL_DEPTH_TEST);
}

} // namespace korvane
