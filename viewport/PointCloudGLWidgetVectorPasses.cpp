// The passes that draw vector data and editing overlays over the clouds:
// fills, loaded files, the selection, control points, fences, the drawn
// features, the edge guide, chain stops and the profile band ends. All draw
// with depth testing off, so points never hide them.
#include "viewport/PointCloudGLWidget.h"

#include "viewport/OverlayBuffer.h"

#include <QTimer>

#include <cmath>
#include <numbers>

namespace korvane {

namespace {

// Shared amber used for selected fences, the edge guide points and the profile band end markers.
constexpr float kAmber[3] = {1.0f, 0.85f, 0.1f};

} // namespace

// Binds the requested line program and sets its view-projection, viewport size, line width and
// alpha. It returns null when that program was never built, so callers put their draws inside a
// test of the result. The viewport size is given in framebuffer pixels, which is the widget size
// times devicePixelRatio.
const GlProgram* PointCloudGLWidget::UseLineProgram(ProgramId id, const float viewProj[16], float lineWidth,
                                                    float alpha)
{
    const GlProgram& program = m_Programs[size_t(id)];
    if (!program.id)
        return nullptr;
    const qreal ratio = devicePixelRatio();
    glUseProgram(program.id);
    glUniformMatrix4fv(program.Loc(Uniform::ViewProj), 1, GL_FALSE, viewProj);
    glUniform2f(program.Loc(Uniform::ViewportSize), float(width() * ratio), float(height() * ratio));
    glUniform1f(program.Loc(Uniform::LineWidth), lineWidth);
    glUniform1f(program.Loc(Uniform::Alpha), alpha);
    return &program;
}

// Does the same for the marker program, setting the radius, the shape index and the outline flag
// as 0 or 1. These values stay set on the program after the call returns.
const GlProgram* PointCloudGLWidget::UseMarkerProgram(const float viewProj[16], float radius, int shape, bool outline)
{
    const GlProgram& program = m_Programs[size_t(ProgramId::Marker)];
    if (!program.id)
        return nullptr;
    const qreal ratio = devicePixelRatio();
    glUseProgram(program.id);
    glUniformMatrix4fv(program.Loc(Uniform::ViewProj), 1, GL_FALSE, viewProj);
    glUniform2f(program.Loc(Uniform::ViewportSize), float(width() * ratio), float(height() * ratio));
    glUniform1f(program.Loc(Uniform::PointRadius), radius);
    glUniform1i(program.Loc(Uniform::MarkerShape), shape);
    glUniform1i(program.Loc(Uniform::Outline), outline ? 1 : 0);
    return &program;
}

// Sets the generic value of attribute 1, which is the colour the shaders read while that
// attribute's array is disabled. Nothing happens when m_VertexAttrib3f is null.
void PointCloudGLWidget::SetConstantColor(float r, float g, float b)
{
    if (m_VertexAttrib3f)
        m_VertexAttrib3f(1, r, g, b);
}

// Streams positions, and optionally per-vertex colours, into one shared vertex array and draws
// them at once. The vertex count is positions.size() / 3, so a trailing partial triple is never
// drawn.
void PointCloudGLWidget::DrawScratch(GLenum mode, const std::vector<float>& positions, const std::vector<float>& colors)
{
    const auto count = GLsizei(positions.size() / 3);
    if (count == 0)
        return;
    // The first call creates one vertex array with two buffers. Buffer 0 feeds attribute 0
    // (positions) and buffer 1 feeds attribute 1 (colours), both as tightly packed vec3. Attribute
    // 1 is enabled or disabled on each draw, not here.
    if (!m_ScratchArray) {
        glGenVertexArrays(1, &m_ScratchArray);
        glGenBuffers(2, m_ScratchBuffers);
        glBindVertexArray(m_ScratchArray);
        for (GLuint attribute = 0; attribute < 2; ++attribute) {
            glBindBuffer(GL_ARRAY_BUFFER, m_ScratchBuffers[attribute]);
            glVertexAttribPointer(attribute, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        }
        glEnableVertexAttribArray(0);
    }
    glBindVertexArray(m_ScratchArray);
    glBindBuffer(GL_ARRAY_BUFFER, m_ScratchBuffers[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(positions.size() * sizeof(float)), positions.data(), GL_STREAM_DRAW);
    // Colours are used only when there are at least as many floats as there are position floats.
    // Exactly that many are uploaded, and any extra colour floats are ignored.
    if (colors.size() >= positions.size()) {
        glBindBuffer(GL_ARRAY_BUFFER, m_ScratchBuffers[1]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(positions.size() * sizeof(float)), colors.data(), GL_STREAM_DRAW);
        glEnableVertexAttribArray(1);
    } else {
        // The colour set with SetConstantColor applies.
        glDisableVertexAttribArray(1);
    }
    // Unbinding the array buffer before the draw is harmless, because the vertex array already
    // recorded both buffers when the attribute pointers were set.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDrawArrays(mode, 0, count);
    glBindVertexArray(0);
}

void PointCloudGLWidget::UploadOverlay(OverlayBuffer& buffer, const std::vector<float>& positions,
                                       const std::vector<float>& colors, const Vec3d& origin)
{
    // m_OverlayUploads counts every overlay upload routed through here.
    buffer.Upload(*this, positions, colors, origin);
    ++m_OverlayUploads;
}

// Frees the GPU objects of each fixed overlay buffer and of every control-point marker set. Each
// buffer's NeedsUpload check then decides whether the next render rebuilds it.
void PointCloudGLWidget::ReleaseOverlayBuffers()
{
    for (OverlayBuffer* buffer : {&m_FenceVerticals, &m_FenceRings, &m_FenceHandles, &m_EdgeGuideBuffer,
                                  &m_ChainStopBuffer, &m_PfpMarkerBuffer, &m_PfpSegmentBuffer, &m_EdgeOverlayLines,
                                  &m_EdgeOverlayPoints})
        buffer->Release(*this);
    for (auto& [id, set] : m_GcpMarkers)
        set.buffer.Release(*this);
}

// Returns the world-space length that one screen pixel spans at the given point, computed as
// 2·depth·tan(viewAngle/2)/height. The view angle is in degrees, so angle·π/360 is its half in
// radians. Example: depth 100, angle 30° and height 1000 give 200·0.268/1000 ≈ 0.054.
double PointCloudGLWidget::PixelWorldSize(const Vec3d& at) const
{
    const double depth = Dot(at - m_Camera.Position(), m_Camera.DirectionOfProjection());
    // Points at or behind the camera plane return 0 instead of a negative or infinite size.
    if (depth <= 1e-6)
        return 0.0;
    // A widget less than 2 pixels high is treated as 1 pixel high, which avoids dividing by zero.
    const double h = height() < 2 ? 1.0 : double(height());
    return 2.0 * depth * std::tan(m_Camera.GetViewAngle() * std::numbers::pi / 360.0) / h;
}

// Draws fill triangles from fill.vertices (double xyz) and fill.colors. They are uploaded
// interleaved as six floats per vertex: the position relative to m_ReferenceOrigin, then the
// colour. That gives a stride of 24 bytes with the colour at offset 12.
void PointCloudGLWidget::DrawFillMesh(FillMesh& fill)
{
    if (fill.vertices.empty())
        return;
    // A newly created vertex array has an empty buffer, so dirty is forced on to make the upload
    // below run on this same call.
    if (!fill.vertexArray) {
        glGenVertexArrays(1, &fill.vertexArray);
        glGenBuffers(1, &fill.buffer);
        glBindVertexArray(fill.vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, fill.buffer);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(12));
        glBindVertexArray(0);
        fill.dirty = true;
    }
    // Positions are stored as floats relative to the reference origin, so a moved origin needs a
    // rebuild just as an edit does. Subtracting in double before the float cast keeps the stored
    // offsets small. fill.colors must hold three floats for every vertex.
    if (fill.dirty || !(fill.builtOrigin == m_ReferenceOrigin)) {
        const size_t count = fill.vertices.size() / 3;
        std::vector<float> interleaved;
        interleaved.reserve(count * 6);
        for (size_t v = 0; v < count; ++v) {
            interleaved.push_back(float(fill.vertices[3 * v] - m_ReferenceOrigin.x));
            interleaved.push_back(float(fill.vertices[3 * v + 1] - m_ReferenceOrigin.y));
            interleaved.push_back(float(fill.vertices[3 * v + 2] - m_ReferenceOrigin.z));
            interleaved.insert(interleaved.end(), fill.colors.begin() + 3 * v, fill.colors.begin() + 3 * v + 3);
        }
        glBindBuffer(GL_ARRAY_BUFFER, fill.buffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(interleaved.size() * sizeof(float)), interleaved.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        // builtCount is the count that later draws use, until the next rebuild.
        fill.builtCount = GLsizei(count);
        fill.builtOrigin = m_ReferenceOrigin;
        fill.dirty = false;
    }
    glBindVertexArray(fill.vertexArray);
    glDrawArrays(GL_TRIANGLES, 0, fill.builtCount);
    glBindVertexArray(0);
}

// Draws the alpha-blended polygon fills of each visible line-geometry file, then the vector layer
// fill, with m_FillOpacity as the alpha. The pass is skipped when fills are off, the opacity is
// zero or below, or the program is missing. It turns blending off and depth testing back on when
// done.
void PointCloudGLWidget::RenderPolygonFills(const float viewProj[16])
{
    const GlProgram& program = m_Programs[size_t(ProgramId::VertexColorAlpha)];
    if (!m_PolygonFill || m_FillOpacity <= 0.0f || !program.id)
        return;
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program.id);
    glUniformMatrix4fv(program.Loc(Uniform::ViewProj), 1, GL_FALSE, viewProj);
    glUniform1f(program.Loc(Uniform::Alpha), m_FillOpacity);
    // A file is hidden when its id appears in m_HiddenClouds. This set is shared with the point
    // clouds.
    for (auto& [id, record] : m_LineGeometries) {
        if (!m_HiddenClouds.contains(id))
            DrawFillMesh(record.fill);
    }
    DrawFillMesh(m_VectorLayerFill);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

// Draws each visible line-geometry file in three passes. Segments are drawn as instanced quads,
// one four-vertex strip per segment. Vertex dots are drawn as a multi-draw over the
// dotFirsts/dotCounts ranges. Point features are drawn as an indexed draw of pointCount elements.
// The selection highlight is drawn last, on top.
void PointCloudGLWidget::RenderLineGeometry(const float viewProj[16])
{
    if (m_LineGeometries.empty())
        return;
    glDisable(GL_DEPTH_TEST);
    // The line width never drops below 1 pixel. If the program is missing, only the segments are
    // skipped and the marker passes still run.
    if (UseLineProgram(ProgramId::SegmentQuad, viewProj, std::max(m_LineWidth, 1.0f), 1.0f)) {
        for (const auto& [id, record] : m_LineGeometries) {
            if (m_HiddenClouds.contains(id) || record.segmentCount == 0)
                continue;
            glBindVertexArray(record.segmentArray);
            glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, record.segmentCount);
        }
        glBindVertexArray(0);
    }
    // Vertex dots of the lines, then the markers of the points: the same
    // marker drawing as the drawn point layers, one call per file each.
    if (m_VertexRadius > 0.0f && UseMarkerProgram(viewProj, m_VertexRadius, 0, false)) {
        for (const auto& [id, record] : m_LineGeometries) {
            if (m_HiddenClouds.contains(id) || record.dotFirsts.empty())
                continue;
            glBindVertexArray(record.vertexArray);
            glMultiDrawArrays(GL_POINTS, record.dotFirsts.data(), record.dotCounts.data(),
                              GLsizei(record.dotFirsts.size()));
        }
    }
    // Point features use the element buffer bound in each file's vertex array, so they index into
    // the same vertices that the lines use.
    if (m_PointRadius > 0.0f && UseMarkerProgram(viewProj, m_PointRadius, 0, false)) {
        for (const auto& [id, record] : m_LineGeometries) {
            if (m_HiddenClouds.contains(id) || record.pointCount == 0)
                continue;
            glBindVertexArray(record.vertexArray);
            glDrawElements(GL_POINTS, record.pointCount, GL_UNSIGNED_INT, nullptr);
        }
    }
    glBindVertexArray(0);
    // The highlight runs while depth testing is still off, so it lies above the file's own lines
    // and dots.
    RenderSelectionHighlight(viewProj);
    glEnable(GL_DEPTH_TEST);
}

// Redraws the selected polyline 2 pixels wider, with its vertices as markers 2 pixels larger. It
// returns early when there is no selection, the file is hidden or gone, the index is out of range,
// or the range is empty.
void PointCloudGLWidget::RenderSelectionHighlight(const float viewProj[16])
{
    if (m_SelectedPolyline < 0 || m_SelectedShapeSet.empty() || m_HiddenClouds.contains(m_SelectedShapeSet))
        return;
    const auto it = m_LineGeometries.find(m_SelectedShapeSet);
    if (it == m_LineGeometries.end())
        return;
    const LineGeometryGpu& record = it->second;
    const auto index = size_t(m_SelectedPolyline);
    if (index >= record.ranges.size() || !record.geometry || index >= record.geometry->m_Polylines.size())
        return;
    // The base colour is the polyline's style colour.
    const Rgb base = StyleColor(*record.geometry, record.geometry->m_Polylines[index].m_StyleIndex);
    bool blinking = false;
    double amount = 0.0;
    // While the blink timer runs, amount is sin² of the phase, which peaks every 250 ms. With
    // m_SelectionBlink set it repeats each second. Without it, it runs only for the first 1000 ms
    // on the blink clock. Example: t = 125 ms gives sin(π/2)² = 1.
    if (m_SelectionBlinkTimer->isActive()) {
        const double t = double(m_SelectionBlinkClock.elapsed());
        if (m_SelectionBlink) {
            blinking = true;
            amount = std::pow(std::sin(2.0 * std::numbers::pi * 2.0 * std::fmod(t, 1000.0) / 1000.0), 2.0);
        } else if (t < 1000.0) {
            blinking = true;
            amount = std::pow(std::sin(2.0 * std::numbers::pi * 2.0 * t / 1000.0), 2.0);
        }
    }
    float color[3];
    // Each channel moves linearly from c toward 1 − c as amount rises. Example: base 0.2 with
    // amount 0.5 gives 0.2 + 0.6·0.5 = 0.5. At amount 1 the colour is fully inverted.
    for (int c = 0; c < 3; ++c)
        color[c] = float(base[size_t(c)] + (1.0 - 2.0 * base[size_t(c)]) * amount);
    const auto [first, count] = record.ranges[index];
    if (count <= 0)
        return;
    glBindVertexArray(record.vertexArray);
    if (UseLineProgram(ProgramId::WideLine, viewProj, std::max(m_LineWidth, 1.0f) + 2.0f, 1.0f)) {
        // The per-vertex colours are replaced only while blinking. Otherwise the wider line keeps
        // its own vertex colours.
        if (blinking) {
            glDisableVertexAttribArray(1);
            SetConstantColor(color[0], color[1], color[2]);
        }
        // A polyline draws closed only when its record has a closing flag and ClosesRange accepts
        // it for this count. Otherwise it draws as an open strip.
        const bool closing = index < record.closing.size() && ClosesRange(count, record.closing[index] != 0);
        glDrawArrays(closing ? GL_LINE_LOOP : GL_LINE_STRIP, first, count);
        // Attribute 1 is re-enabled so the shared vertex array is left with its colour array on
        // for the next pass.
        glEnableVertexAttribArray(1);
    }
    // The vertex markers always take the computed constant colour, which equals the style colour
    // when not blinking.
    if (UseMarkerProgram(viewProj, m_VertexRadius + 2.0f, 0, false)) {
        glDisableVertexAttribArray(1);
        SetConstantColor(color[0], color[1], color[2]);
        glDrawArrays(GL_POINTS, first, count);
        glEnableVertexAttribArray(1);
    }
    glBindVertexArray(0);
}

// Draws the layers under edit from m_VectorLayerBuffers, all from one vertex array. Line ranges
// use each range's own primitive, followed by the dot ranges and the point ranges. The whole pass
// is skipped when there are no line ranges, so point ranges show only alongside lines.
void PointCloudGLWidget::RenderEditedLayers(const float viewProj[16])
{
    const VectorLayerBuffers& buffers = m_VectorLayerBuffers;
    if (!buffers.vertexArray || buffers.vertexCount <= 0 || buffers.lines.empty())
        return;
    glDisable(GL_DEPTH_TEST);
    glBindVertexArray(buffers.vertexArray);
    if (UseLineProgram(ProgramId::WideLine, viewProj, std::max(m_LineWidth, 1.0f), 1.0f)) {
        for (const VectorDrawRange& range : buffers.lines)
            glDrawArrays(range.primitive, range.first, range.count);
    }
    if (m_VertexRadius > 0.0f && UseMarkerProgram(viewProj, m_VertexRadius, 0, false)) {
        for (const VectorDrawRange& range : buffers.dots)
            glDrawArrays(GL_POINTS, range.first, range.count);
    }
    if (m_PointRadius > 0.0f && !buffers.points.empty() && UseMarkerProgram(viewProj, m_PointRadius, 0, false)) {
        for (const VectorDrawRange& range : buffers.points)
            glDrawArrays(GL_POINTS, range.first, range.count);
    }
    glBindVertexArray(0);
    glEnable(GL_DEPTH_TEST);
}

// For each visible marker set holding at least one xyz triple, draws outlined markers with the
// set's size, shape and colour. Each set is uploaded relative to the reference origin when its
// buffer needs it. If the marker program is missing, the loop stops at the first set.
void PointCloudGLWidget::RenderGcpMarkers(const float viewProj[16])
{
    if (m_GcpMarkers.empty())
        return;
    glDisable(GL_DEPTH_TEST);
    for (auto& [id, set] : m_GcpMarkers) {
        if (m_HiddenClouds.contains(id) || set.xyz.size() < 3)
            continue;
        if (!UseMarkerProgram(viewProj, float(set.size), set.shape, true))
            break;
        if (set.buffer.NeedsUpload(m_ReferenceOrigin))
            UploadOverlay(set.buffer, RelativeFloats(set.xyz, m_ReferenceOrigin), {}, m_ReferenceOrigin);
        SetConstantColor(float(set.color.redF()), float(set.color.greenF()), float(set.color.blueF()));
        set.buffer.Draw(*this, GL_POINTS);
    }
    // The marker program's shape and outline are set back to 0 when the pass ends.
    if (const GlProgram& marker = m_Programs[size_t(ProgramId::Marker)]; marker.id) {
        glUniform1i(marker.Loc(Uniform::MarkerShape), 0);
        glUniform1i(marker.Loc(Uniform::Outline), 0);
    }
    glEnable(GL_DEPTH_TEST);
}

// Rebuilds three overlays from every fence. The rings hold the four edges at the bottom and the
// top, 16 line vertices per fence. The verticals hold the four corner posts, 8 vertices. The
// handles hold the 8 corners as points, with no colours. Selected fences are amber and the others
// light blue.
void PointCloudGLWidget::RebuildFenceBuffers()
{
    std::vector<float> verticals;
    std::vector<float> verticalColors;
    std::vector<float> rings;
    std::vector<float> ringColors;
    std::vector<float> handles;
    const float lightBlue[3] = {0.35f, 0.75f, 1.0f};
    const float yellow[3] = {1.0f, 0.9f, 0.2f};
    for (const FenceDisplay& fence : m_Fences) {
        // fence.corners holds four xy pairs, with corner i at indices 2i and 2i + 1. Each output
        // vertex is offset by the reference origin.
        const auto corner = [&](int i, double z, std::vector<float>& out) {
            out.push_back(float(fence.corners[size_t(2 * i)] - m_ReferenceOrigin.x));
            out.push_back(float(fence.corners[size_t(2 * i + 1)] - m_ReferenceOrigin.y));
            out.push_back(float(z - m_ReferenceOrigin.z));
        };
        const float* color = fence.selected ? kAmber : lightBlue;
        // While the sides are adjusted, the rings that the handles move show
        // in yellow.
        const float* ringColor = m_FenceAdjust ? yellow : color;
        for (const double z : {fence.bottomZ, fence.topZ}) {
            for (int i = 0; i < 4; ++i) {
                corner(i, z, rings);
                // (i + 1) % 4 joins corner 3 back to corner 0, which closes each ring.
                corner((i + 1) % 4, z, rings);
                for (int k = 0; k < 2; ++k)
                    ringColors.insert(ringColors.end(), ringColor, ringColor + 3);
            }
        }
        for (int i = 0; i < 4; ++i) {
            corner(i, fence.bottomZ, verticals);
            corner(i, fence.topZ, verticals);
            for (int k = 0; k < 2; ++k)
                verticalColors.insert(verticalColors.end(), color, color + 3);
        }
        for (const double z : {fence.bottomZ, fence.topZ}) {
            for (int i = 0; i < 4; ++i)
                corner(i, z, handles);
        }
    }
    // All three buffers are re-uploaded together. RenderFences checks only m_FenceVerticals, so
    // the setters mark just that buffer dirty.
    UploadOverlay(m_FenceVerticals, verticals, verticalColors, m_ReferenceOrigin);
    UploadOverlay(m_FenceRings, rings, ringColors, m_ReferenceOrigin);
    UploadOverlay(m_FenceHandles, handles, {}, m_ReferenceOrigin);
}

// Draws the posts and rings 1.5 pixels wide. In adjust mode the rings are drawn 3 pixels wide and
// the corners show as yellow handles with a radius of at least 5.
void PointCloudGLWidget::RenderFences(const float viewProj[16])
{
    if (m_Fences.empty())
        return;
    // The fence buffers follow the reference origin too, so moving the origin also triggers a
    // rebuild.
    if (m_FenceVerticals.NeedsUpload(m_ReferenceOrigin))
        RebuildFenceBuffers();
    glDisable(GL_DEPTH_TEST);
    // Lines above one pixel need the wide-line program: the core profile
    // refuses glLineWidth beyond 1.
    if (UseLineProgram(ProgramId::WideLine, viewProj, 1.5f, 1.0f)) {
        m_FenceVerticals.Draw(*this, GL_LINES);
        // This call only changes the line width. The yellow of the rings comes from the colours
        // uploaded in RebuildFenceBuffers.
        if (m_FenceAdjust)
            UseLineProgram(ProgramId::WideLine, viewProj, 3.0f, 1.0f);
        m_FenceRings.Draw(*this, GL_LINES);
    }
    if (m_FenceAdjust && UseMarkerProgram(viewProj, std::max(5.0f, m_VertexRadius), 0, false)) {
        SetConstantColor(1.0f, 0.9f, 0.2f);
        m_FenceHandles.Draw(*this, GL_POINTS);
    }
    glEnable(GL_DEPTH_TEST);
}

// Draws the guide's points with the point-cloud program in amber, 4 sizes larger than the cloud
// points and fully opaque. Fence clipping is switched off for the pass by setting its count to 0.
// The pass needs at least one xyz triple.
void PointCloudGLWidget::RenderEdgeGuide(const float viewProj[16])
{
    const GlProgram& point = m_Programs[size_t(ProgramId::Point)];
    if (m_EdgeGuide.size() < 3 || !point.id)
        return;
    // Guide points are class 0 to the point program's class test.
    if (!m_VisibleClasses.test(0))
        return;
    if (m_EdgeGuideBuffer.NeedsUpload(m_ReferenceOrigin))
        UploadOverlay(m_EdgeGuideBuffer, RelativeFloats(m_EdgeGuide, m_ReferenceOrigin), {}, m_ReferenceOrigin);
    glDisable(GL_DEPTH_TEST);
    glUseProgram(point.id);
    glUniformMatrix4fv(point.Loc(Uniform::ViewProj), 1, GL_FALSE, viewProj);
    glUniform1f(point.Loc(Uniform::PointSize), m_PointSize + 4.0f);
    glUniform1f(point.Loc(Uniform::Opacity), 1.0f);
    glUniform1i(point.Loc(Uniform::PointSizingMode), m_PointSizingMode);
    // The quality mode falls back to 0 when round points are not supported.
    glUniform1i(point.Loc(Uniform::QualityMode), m_CirclesSupported ? m_QualityMode : 0);
    glUniform1i(point.Loc(Uniform::FenceClipCount), 0);
    SetConstantColor(kAmber[0], kAmber[1], kAmber[2]);
    m_EdgeGuideBuffer.Draw(*this, GL_POINTS);
    glEnable(GL_DEPTH_TEST);
}

// Draws red markers whose radius pulses between 9 and 12, with one period every 30 ticks. Example:
// tick 0 gives 10.5, tick 7.5 gives 12 and tick 22.5 gives 9. SetChainStopMarkers restarts the
// ticks at 0.
void PointCloudGLWidget::RenderChainStopMarkers(const float viewProj[16])
{
    if (m_ChainStopMarkers.size() < 3)
        return;
    const double pulse = std::sin(2.0 * std::numbers::pi * m_ChainStopTicks / 30.0) * 0.5 + 0.5;
    if (!UseMarkerProgram(viewProj, float(pulse * 3.0 + 9.0), 0, false))
        return;
    if (m_ChainStopBuffer.NeedsUpload(m_ReferenceOrigin))
        UploadOverlay(m_ChainStopBuffer, RelativeFloats(m_ChainStopMarkers, m_ReferenceOrigin), {}, m_ReferenceOrigin);
    glDisable(GL_DEPTH_TEST);
    SetConstantColor(1.0f, 0.2f, 0.2f);
    m_ChainStopBuffer.Draw(*this, GL_POINTS);
    glEnable(GL_DEPTH_TEST);
}

// State 1 draws only the start marker, and state 2 adds the end marker. The radius is half of five
// times the point size, clamped to the range 10 to 48. Example: point size 1 gives 5, size 4 gives
// 10 and size 20 gives 24. The positions are rebuilt and streamed every frame.
void PointCloudGLWidget::RenderProfileBandMarkers(const float viewProj[16])
{
    if (m_ProfileBandState <= 0)
        return;
    const float radius = std::min(std::max(m_PointSize * 5.0f, 10.0f), 48.0f) * 0.5f;
    if (!UseMarkerProgram(viewProj, radius, 0, false))
        return;
    std::vector<float> positions{float(m_ProfileBand.startX - m_ReferenceOrigin.x),
                                 float(m_ProfileBand.startY - m_ReferenceOrigin.y),
                                 float(m_ProfileBand.startZ - m_ReferenceOrigin.z)};
    if (m_ProfileBandState == 2) {
        positions.push_back(float(m_ProfileBand.endX - m_ReferenceOrigin.x));
        positions.push_back(float(m_ProfileBand.endY - m_ReferenceOrigin.y));
        positions.push_back(float(m_ProfileBand.endZ - m_ReferenceOrigin.z));
    }
    glDisable(GL_DEPTH_TEST);
    SetConstantColor(kAmber[0], kAmber[1], kAmber[2]);
    DrawScratch(GL_POINTS, positions, {});
    glEnable(GL_DEPTH_TEST);
}

// --- Overlay inputs

void PointCloudGLWidget::SetFenceClip(std::vector<FenceClipBox> boxes)
{
    // Boxes beyond the shader's cap are dropped with a warning. The boxes kept are the first ones
    // in the order given.
    if (boxes.size() > size_t(kMaxFenceClipBoxes)) {
        qWarning("SetFenceClip: %zu enabled fences exceeds the shader cap of %zu; the extra %zu will not clip.",
                 boxes.size(), size_t(kMaxFenceClipBoxes), boxes.size() - size_t(kMaxFenceClipBoxes));
        boxes.resize(size_t(kMaxFenceClipBoxes));
    }
    m_FenceClip = std::move(boxes);
    update();
}

void PointCloudGLWidget::SetFences(std::vector<FenceDisplay> fences)
{
    // Only the verticals buffer is marked dirty, but that is enough to rebuild all three fence
    // buffers on the next render.
    m_Fences = std::move(fences);
    m_FenceVerticals.MarkDirty();
    update();
}

void PointCloudGLWidget::SetFenceAdjustMode(bool enabled)
{
    // Adjust mode changes the ring colours, so the buffers are rebuilt only when the mode actually
    // changes.
    if (enabled != m_FenceAdjust)
        m_FenceVerticals.MarkDirty();
    m_FenceAdjust = enabled;
    update();
}

void PointCloudGLWidget::SetFenceRotateMode(bool enabled)
{
    m_FenceRotate = enabled;
    // A drag begun in the mode ends with it.
    if (!enabled)
        m_RotateDrag = {};
    update();
}

// Restarts the pulse phase, and runs the timer only while there are markers to show.
void PointCloudGLWidget::SetChainStopMarkers(std::vector<double> points)
{
    m_ChainStopMarkers = std::move(points);
    m_ChainStopBuffer.MarkDirty();
    m_ChainStopTicks = 0;
    if (m_ChainStopMarkers.empty())
        m_ChainStopTimer->stop();
    else
        m_ChainStopTimer->start();
    update();
}

// The guide is compared element by element, so an unchanged guide skips both the re-upload and the
// repaint.
void PointCloudGLWidget::SetEdgeGuidePolyline(std::vector<double> points)
{
    bool same = points.size() == m_EdgeGuide.size();
    for (size_t i = 0; same && i < points.size(); ++i)
        same = points[i] == m_EdgeGuide[i]; // a NaN always counts as a change
    if (same)
        return;
    m_EdgeGuide = std::move(points);
    m_EdgeGuideBuffer.MarkDirty();
    update();
}

// --- Clipping of the point pass

void PointCloudGLWidget::SetPointClipUniforms(const GlProgram& point)
{
    // An aborted or cleared band colours nothing.
    const bool band = m_ProfileBandState > 0 && m_ProfileBand.IsValid();
    // Sets the clip uniforms that do not depend on a cloud's origin: whether the band is on, the
    // band's half width, the fence count, and each box's u and v vectors. FenceClipCount is always
    // written. SetFenceClip keeps the count within kMaxFenceClipBoxes.
    if (point.Has(Uniform::ProfileBandEnabled)) {
        glUniform1i(point.Loc(Uniform::ProfileBandEnabled), band ? 1 : 0);
        if (band)
            glUniform1f(point.Loc(Uniform::ProfileBandHalfWidth), float(m_ProfileBand.width * 0.5));
    }
    const auto count = GLint(m_FenceClip.size());
    glUniform1i(point.Loc(Uniform::FenceClipCount), count);
    if (count > 0 && point.Has(Uniform::FenceU) && point.Has(Uniform::FenceV)) {
        std::vector<float> u;
        std::vector<float> v;
        for (const FenceClipBox& box : m_FenceClip) {
            // Each box adds one vec2 to u and one to v. glUniform2fv with count then reads 2·count
            // floats from each.
            u.insert(u.end(), {float(box.ux), float(box.uy)});
            v.insert(v.end(), {float(box.vx), float(box.vy)});
        }
        glUniform2fv(point.Loc(Uniform::FenceU), count, u.data());
        glUniform2fv(point.Loc(Uniform::FenceV), count, v.data());
    }
}

// Sets the clip uniforms that depend on position: the band's start and end xy, and each box's c0
// corner xy and its bottom and top z. The given origin is subtracted from each, so they share the
// frame of the float positions drawn with that origin.
void PointCloudGLWidget::SetPointCloudClipUniforms(const GlProgram& point, const Vec3d& origin)
{
    if (m_ProfileBandState > 0 && m_ProfileBand.IsValid() && point.Has(Uniform::ProfileBandStartXY) && point.Has(Uniform::ProfileBandEndXY)) {
        glUniform2f(point.Loc(Uniform::ProfileBandStartXY), float(m_ProfileBand.startX - origin.x),
                    float(m_ProfileBand.startY - origin.y));
        glUniform2f(point.Loc(Uniform::ProfileBandEndXY), float(m_ProfileBand.endX - origin.x),
                    float(m_ProfileBand.endY - origin.y));
    }
    if (!m_FenceClip.empty() && point.Has(Uniform::FenceC0) && point.Has(Uniform::FenceZ)) {
        std::vector<float> c0;
        std::vector<float> z;
        for (const FenceClipBox& box : m_FenceClip) {
            c0.insert(c0.end(), {float(box.c0x - origin.x), float(box.c0y - origin.y)});
            z.insert(z.end(), {float(box.bottomZ - origin.z), float(box.topZ - origin.z)});
        }
        glUniform2fv(point.Loc(Uniform::FenceC0), GLsizei(m_FenceClip.size()), c0.data());
        glUniform2fv(point.Loc(Uniform::FenceZ), GLsizei(m_FenceClip.size()), z.data());
    }
}

} // namespace korvane
