// Aids for aiming and orientation: the 3D cursor point and glyph, the tool
// circle, the transform pivot, the focal-point axis and the focus frame.
#include "viewport/PointCloudGLWidget.h"

#include <cmath>
#include <numbers>

namespace korvane {

namespace {

// Narrows to float. Callers subtract m_ReferenceOrigin first, so the values stay small enough to
// keep precision as floats.
void Push(std::vector<float>& out, const Vec3d& p)
{
    out.push_back(float(p.x));
    out.push_back(float(p.y));
    out.push_back(float(p.z));
}

// Wire sphere of unit radius as line pairs: five latitude rings and twelve
// meridians.
std::vector<Vec3d> WireSphereLines()
{
    // Builds a 7 by 13 grid at index 13*i+j. Column 12 repeats column 0, so every ring closes.
    // Rows 0 and 6 are the poles, which collapse to points.
    std::vector<Vec3d> vertices;
    for (int i = 0; i <= 6; ++i) {
        for (int j = 0; j <= 12; ++j) {
            const double theta = i / 6.0 * std::numbers::pi;
            const double phi = j / 12.0 * 2.0 * std::numbers::pi;
            vertices.push_back({std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)});
        }
    }
    std::vector<Vec3d> lines;
    // Rings use rows 1 to 5 only, skipping the poles, which have no extent.
    for (int i = 1; i <= 5; ++i) {
        for (int j = 0; j < 12; ++j) {
            lines.push_back(vertices[size_t(13 * i + j)]);
            lines.push_back(vertices[size_t(13 * i + j + 1)]);
        }
    }
    // Each meridian joins row k to row k+1 for k 0 to 5, running from pole to pole.
    for (int j = 0; j < 12; ++j) {
        for (int k = 0; k < 6; ++k) {
            lines.push_back(vertices[size_t(j + 13 * k)]);
            lines.push_back(vertices[size_t(j + 13 * (k + 1))]);
        }
    }
    return lines;
}

std::vector<Vec3d> WireCubeLines()
{
    const Vec3d c[8] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                        {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    // Twelve vertex pairs: four bottom edges, four top edges and four verticals.
    const int edges[24] = {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4, 0, 4, 1, 5, 2, 6, 3, 7};
    std::vector<Vec3d> lines;
    for (const int e : edges)
        lines.push_back(c[e]);
    return lines;
}

} // namespace

void PointCloudGLWidget::RenderCursorPoint(const float viewProj[16])
{
    const GlProgram& point = m_Programs[size_t(ProgramId::Point)];
    if (!m_Cursor.valid || !point.id)
        return;
    // Green is sin² of the phase within a 500 ms period, so the point pulses from red to yellow
    // and back. For example, at t = 250 ms the phase is 0.5, sin is 1, and the point is yellow.
    const double t = double(m_FrameClock.elapsed());
    const double s = std::sin(std::numbers::pi * std::fmod(t / 500.0, 1.0));
    // Depth testing is off so the point shows through geometry. It is turned back on at the end.
    glDisable(GL_DEPTH_TEST);
    glUseProgram(point.id);
    glUniformMatrix4fv(point.Loc(Uniform::ViewProj), 1, GL_FALSE, viewProj);
    glUniform1f(point.Loc(Uniform::PointSize), 3.0f);
    glUniform1f(point.Loc(Uniform::Opacity), 1.0f);
    glUniform1i(point.Loc(Uniform::PointSizingMode), m_PointSizingMode);
    // Quality mode falls back to 0 when circles are unsupported.
    glUniform1i(point.Loc(Uniform::QualityMode), m_CirclesSupported ? m_QualityMode : 0);
    SetConstantColor(1.0f, float(s * s), 0.0f);
    std::vector<float> position;
    Push(position, m_Cursor.position - m_ReferenceOrigin);
    DrawScratch(GL_POINTS, position, {});
    glEnable(GL_DEPTH_TEST);
}

void PointCloudGLWidget::RenderCursorGlyph(const float viewProj[16])
{
    if (!CursorGlyphDrawn())
        return;
    // The glyph is 2% of the camera distance, with a floor of 1e-4 so a zero distance still draws
    // something.
    const double size = std::max(1e-4, 0.02 * m_Camera.GetDistance());
    const Vec3d centre = m_Cursor.position - m_ReferenceOrigin;
    const float glyph[3] = {float(m_CursorGlyphColor.redF()), float(m_CursorGlyphColor.greenF()),
                            float(m_CursorGlyphColor.blueF())};
    glDisable(GL_DEPTH_TEST);
    const auto drawShape = [&](const std::vector<Vec3d>& lines, double scale, float lineWidth) {
        std::vector<float> positions;
        for (const Vec3d& p : lines)
            Push(positions, centre + p * scale);
        if (UseLineProgram(ProgramId::WideLine, viewProj, lineWidth, 1.0f)) {
            SetConstantColor(glyph[0], glyph[1], glyph[2]);
            DrawScratch(GL_LINES, positions, {});
        }
    };
    // With inner > 0, each axis is two segments with a gap around the centre. Each axis is
    // coloured by its own unit vector: x red, y green, z blue.
    const auto drawAxes = [&](double outer, double inner) {
        const Vec3d axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        if (!UseLineProgram(ProgramId::WideLine, viewProj, 2.0f, 1.0f))
            return;
        for (int a = 0; a < 3; ++a) {
            std::vector<float> positions;
            if (inner > 0.0) {
                Push(positions, centre - axes[a] * outer);
                Push(positions, centre - axes[a] * inner);
                Push(positions, centre + axes[a] * inner);
                Push(positions, centre + axes[a] * outer);
            } else {
                Push(positions, centre - axes[a] * outer);
                Push(positions, centre + axes[a] * outer);
            }
            SetConstantColor(float(axes[a].x), float(axes[a].y), float(axes[a].z));
            DrawScratch(GL_LINES, positions, {});
        }
    };
    // Kind 0 is a sphere, 2 a cube with axes, and 3 axes with a sphere. Any other kind, 1
    // included, draws axes with a gap of 25% of the size.
    switch (m_CursorGlyph) {
    case 0:
        drawShape(WireSphereLines(), 0.3 * size, 1.0f);
        break;
    case 2:
        drawShape(WireCubeLines(), size, 2.0f);
        drawAxes(size, 0.0);
        break;
    case 3:
        drawAxes(size, 0.0);
        drawShape(WireSphereLines(), 0.3 * size, 1.0f);
        break;
    default:
        drawAxes(size, 0.25 * size);
        break;
    }
    // A centre dot 3 device pixels wide is drawn over whichever shape was chosen.
    if (UseMarkerProgram(viewProj, float(3.0 * devicePixelRatio()), 0, false)) {
        std::vector<float> dot;
        Push(dot, centre);
        SetConstantColor(glyph[0], glyph[1], glyph[2]);
        DrawScratch(GL_POINTS, dot, {});
    }
    glEnable(GL_DEPTH_TEST);
}

namespace {

// A 32-point circle in the horizontal plane at the centre's z. Drawn as a line loop, its last
// point joins the first.
std::vector<float> HorizontalCircle(const Vec3d& centre, double radius)
{
    std::vector<float> positions;
    for (int i = 0; i < 32; ++i) {
        const double a = 2.0 * std::numbers::pi * i / 32.0;
        Push(positions, {centre.x + std::cos(a) * radius, centre.y + std::sin(a) * radius, centre.z});
    }
    return positions;
}

} // namespace

void PointCloudGLWidget::RenderToolCursorCircle(const float viewProj[16])
{
    if (!m_ToolCursorShown || !m_Cursor.valid)
        return;
    // The radius is m_ToolCursorValue times PixelWorldSize at the cursor. A non-positive scale, or
    // no line program, skips drawing.
    const double pixel = PixelWorldSize(m_Cursor.position);
    if (pixel <= 0.0 || !UseLineProgram(ProgramId::WideLine, viewProj, 1.5f, 1.0f))
        return;
    glDisable(GL_DEPTH_TEST);
    SetConstantColor(1.0f, 0.85f, 0.1f);
    DrawScratch(GL_LINE_LOOP, HorizontalCircle(m_Cursor.position - m_ReferenceOrigin, m_ToolCursorValue * pixel), {});
    glEnable(GL_DEPTH_TEST);
}

void PointCloudGLWidget::RenderTransformPivot(const float viewProj[16])
{
    if (!m_PivotShown)
        return;
    const double pixel = PixelWorldSize(m_Pivot);
    if (pixel <= 0.0 || !UseLineProgram(ProgramId::WideLine, viewProj, 2.0f, 1.0f))
        return;
    glDisable(GL_DEPTH_TEST);
    const Vec3d centre = m_Pivot - m_ReferenceOrigin;
    SetConstantColor(1.0f, 0.757f, 0.027f);
    // Ring radius is 11 times the pixel world size at the pivot, plus a centre dot in the same
    // colour.
    DrawScratch(GL_LINE_LOOP, HorizontalCircle(centre, 11.0 * pixel), {});
    if (UseMarkerProgram(viewProj, float(3.0 * devicePixelRatio()), 0, false)) {
        std::vector<float> dot;
        Push(dot, centre);
        SetConstantColor(1.0f, 0.757f, 0.027f);
        DrawScratch(GL_POINTS, dot, {});
    }
    glEnable(GL_DEPTH_TEST);
}

void PointCloudGLWidget::RenderFocalPointAxis(const float viewProj[16])
{
    // Axis length is 4% of the camera distance, floor 1e-4. Each axis runs from the focal point in
    // its positive direction only.
    const double length = std::max(1e-4, 0.04 * m_Camera.GetDistance());
    if (!UseLineProgram(ProgramId::WideLine, viewProj, 2.0f, 1.0f))
        return;
    const Vec3d f = m_Camera.FocalPoint() - m_ReferenceOrigin;
    const Vec3d axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const Vec3d& axis : axes) {
        std::vector<float> positions;
        Push(positions, f);
        Push(positions, f + axis * length);
        SetConstantColor(float(axis.x), float(axis.y), float(axis.z));
        DrawScratch(GL_LINES, positions, {});
    }
}

// Drawn only while focused, in clip space with an identity matrix. Red in edit mode, white
// otherwise.
void PointCloudGLWidget::RenderFocusFrame()
{
    if (!m_HasFocus)
        return;
    const qreal ratio = devicePixelRatio();
    const float deviceWidth = float(width() * ratio);
    const float deviceHeight = float(height() * ratio);
    if (deviceWidth < 1.0f || deviceHeight < 1.0f)
        return;
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (!UseLineProgram(ProgramId::WideLine, kIdentity, 3.0f, 1.0f))
        return;
    // Binds the default framebuffer and a full viewport, so the frame lands on the window whatever
    // an earlier pass left bound.
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    glViewport(0, 0, int(deviceWidth), int(deviceHeight));
    glDisable(GL_DEPTH_TEST);
    // NDC spans 2 units, so 3/width insets the frame by 1.5 device pixels. For example, at 1000 px
    // dx is 0.003.
    const float dx = 3.0f / deviceWidth;
    const float dy = 3.0f / deviceHeight;
    const std::vector<float> corners{-1 + dx, -1 + dy, 0, 1 - dx, -1 + dy, 0, 1 - dx, 1 - dy, 0, -1 + dx, 1 - dy, 0};
    const float c = m_AppMode == 1 ? 0.0f : 1.0f;
    SetConstantColor(1.0f, c, c);
    DrawScratch(GL_LINE_LOOP, corners, {});
    glEnable(GL_DEPTH_TEST);
}

} // namespace korvane
