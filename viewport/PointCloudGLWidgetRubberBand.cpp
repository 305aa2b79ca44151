// What the armed drawing tool shows: the placed vertices, the construction
// plane, the perpendicular guide, the live shape outline and the trailing
// segment to the cursor.
#include "viewport/PointCloudGLWidget.h"

#include "viewport/OverlayBuffer.h"

#include "geometry/CurveSampling.h"
#include "viewport/PolylineDrawingTool.h"

namespace korvane {

namespace {

// Reads vertex i from a flat x, y, z list at elements 3i, 3i+1 and 3i+2. For example, i = 2 reads
// elements 6, 7 and 8.
Vec3d VertexOf(const XyzList& list, int i)
{
    return {list[size_t(3 * i)], list[size_t(3 * i + 1)], list[size_t(3 * i + 2)]};
}

// The subtraction is done in double before converting to float, so large world coordinates keep
// their precision near the origin.
void PushRelative(std::vector<float>& out, const Vec3d& p, const Vec3d& origin)
{
    out.push_back(float(p.x - origin.x));
    out.push_back(float(p.y - origin.y));
    out.push_back(float(p.z - origin.z));
}

} // namespace

// Finds a guide through the last vertex p that is perpendicular to the last segment from q to p,
// reaching three camera distances each way. Returns false when the snap is not armed, there are
// fewer than two vertices, or no direction can be found.
bool PointCloudGLWidget::ComputePerpendicularGuide(Vec3d& a, Vec3d& b) const
{
    if (!m_PerpendicularSnapArmed || !m_DrawingTool || m_DrawingTool->VertexCount() < 2)
        return false;
    const XyzList& list = m_DrawingTool->Vertices();
    const int n = m_DrawingTool->VertexCount();
    const Vec3d p = VertexOf(list, n - 1);
    const Vec3d q = VertexOf(list, n - 2);
    Vec3d direction;
    bool found = false;
    // In snap mode 2 with at least three vertices, the guide lies in the plane of the first three
    // vertices. The cross product of the plane normal with the segment direction is perpendicular
    // to both.
    if (m_SnapMode == 2 && n >= 3) {
        const Vec3d v0 = VertexOf(list, 0);
        const Vec3d normal = Cross(VertexOf(list, 1) - v0, VertexOf(list, 2) - v0);
        const Vec3d s = p - q;
        // Rejects a normal that is nearly zero, which happens when the first three vertices are
        // almost collinear, and a last segment of nearly zero length.
        if (Dot(normal, normal) > 1e-12 && Length(s) > 1e-9 && Length(normal) > 1e-9) {
            const Vec3d g = Cross(normal / Length(normal), s / Length(s));
            if (Length(g) > 1e-9) {
                direction = g / Length(g);
                found = true;
            }
        }
    }
    if (!found) {
        // Turns the segment's xy direction by 90 degrees. For q = (0,0) and p = (2,0) this gives
        // (0,2,0), so the direction is (0,1,0). A purely vertical segment gives zero, and the
        // function returns false.
        const Vec3d horizontal{-(p.y - q.y), p.x - q.x, 0.0};
        const double length = Length(horizontal);
        if (length < 1e-9)
            return false;
        direction = horizontal / length;
    }
    // The length grows with camera distance, so the guide keeps its size on screen at any zoom.
    const double half = 3.0 * m_Camera.GetDistance();
    a = p + direction * half;
    b = p - direction * half;
    return true;
}

// Drawn with the depth test off so points never hide the overlay. The order is construction plane,
// perpendicular guide, placed polyline, then the half-transparent preview or trailing segment.
void PointCloudGLWidget::RenderRubberBand(const float viewProj[16])
{
    PolylineDrawingTool* tool = m_DrawingTool.get();
    if (!tool || !tool->IsArmed() || tool->VertexCount() < 1)
        return;
    const int n = tool->VertexCount();
    const XyzList& list = tool->Vertices();
    const DrawingKind kind = tool->Kind();
    const bool fence = kind == DrawingKind::FenceFootprint;
    const bool rectangleLike = kind == DrawingKind::Rectangle || fence;
    const float color[3] = {fence ? 1.0f : float(m_DrawingColor.redF()), fence ? 0.9f : float(m_DrawingColor.greenF()),
                            fence ? 0.2f : float(m_DrawingColor.blueF())};
    const float lineWidth = std::max(m_LineWidth, 1.0f);
    // If the wide-line program is unavailable, nothing is drawn and the depth state is left
    // untouched.
    if (!UseLineProgram(ProgramId::WideLine, viewProj, lineWidth, 1.0f))
        return;
    glDisable(GL_DEPTH_TEST);

    // The construction plane, five times the rectangle its three vertices span.
    if (m_SnapMode == 2 && n >= 3) {
        XyzList corners;
        const GlProgram& plane = m_Programs[size_t(ProgramId::SolidColorAlpha)];
        // Drawn only when the first three vertices span a valid rectangle and the translucent
        // program was built.
        if (plane.id && RectangleFromThreePoints(&list[0], &list[3], &list[6], corners, 1e-9)) {
            Vec3d centre;
            for (int i = 0; i < 4; ++i)
                centre += VertexOf(corners, i) * 0.25;
            std::vector<float> quad;
            for (int i = 0; i < 4; ++i)
                PushRelative(quad, centre + (VertexOf(corners, i) - centre) * 5.0, m_ReferenceOrigin);
            glUseProgram(plane.id);
            glUniformMatrix4fv(plane.Loc(Uniform::ViewProj), 1, GL_FALSE, viewProj);
            glUniform3f(plane.Loc(Uniform::Color), 1.0f, 0.7058824f, 0.3137255f);
            glUniform1f(plane.Loc(Uniform::Alpha), 0.25f);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            DrawScratch(GL_TRIANGLE_FAN, quad, {});
            glDisable(GL_BLEND);
        }
    }

    Vec3d guideA;
    Vec3d guideB;
    if (ComputePerpendicularGuide(guideA, guideB)) {
        if (const GlProgram* dashed = UseLineProgram(ProgramId::DashedLine, viewProj, 1.0f, 1.0f)) {
            glUniform1f(dashed->Loc(Uniform::DashPeriod), 16.0f);
            glUniform1f(dashed->Loc(Uniform::DashLength), 9.0f);
            std::vector<float> guide;
            PushRelative(guide, guideA, m_ReferenceOrigin);
            PushRelative(guide, guideB, m_ReferenceOrigin);
            SetConstantColor(0.0f, 0.85f, 1.0f);
            DrawScratch(GL_LINES, guide, {});
        }
    }

    // The plane and the guide switched programs, so the wide-line program is bound again before
    // the polyline.
    UseLineProgram(ProgramId::WideLine, viewProj, lineWidth, 1.0f);
    SetConstantColor(color[0], color[1], color[2]);
    // Circles and arcs show only their preview, never the straight polyline through their control
    // vertices.
    if (n >= 2 && kind != DrawingKind::Circle && kind != DrawingKind::Arc)
        DrawScratch(GL_LINE_STRIP, RelativeFloats(list, m_ReferenceOrigin), {});

    double hx = 0.0;
    double hy = 0.0;
    double hz = 0.0;
    tool->HoverPoint(hx, hy, hz);
    const Vec3d hover{hx, hy, hz};
    const bool hoverValid = tool->IsHoverValid();
    bool previewDrawn = false;
    // A preview is shown once the next click would finish the shape: a circle with its centre
    // placed, an arc with two points, or a rectangle or fence with two corners.
    const bool wantsPreview = (kind == DrawingKind::Circle && n == 1) || (kind == DrawingKind::Arc && n == 2)
                              || (rectangleLike && n == 2);
    // Sets alpha 0.5 on the wide-line program bound just above. It applies to both the preview and
    // the trailing segment.
    glUniform1f(m_Programs[size_t(ProgramId::WideLine)].Loc(Uniform::Alpha), 0.5f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (wantsPreview && hoverValid) {
        XyzList shape;
        GLenum mode = GL_LINE_LOOP;
        const Vec3d v0 = VertexOf(list, 0);
        if (kind == DrawingKind::Circle) {
            shape = SampleCircle(v0.x, v0.y, v0.z, std::hypot(hover.x - v0.x, hover.y - v0.y), 64);
        } else if (kind == DrawingKind::Arc) {
            const Vec3d v1 = VertexOf(list, 1);
            // The hover point is passed as the arc's middle point and the second placed vertex as
            // its end.
            shape = SampleArcThroughPoints(v0.x, v0.y, v0.z, hover.x, hover.y, hover.z, v1.x, v1.y, v1.z, 64);
            mode = GL_LINE_STRIP;
        } else {
            double p1[3] = {list[3], list[4], list[5]};
            double p2[3] = {hover.x, hover.y, hover.z};
            // A fence footprint puts both points at the first vertex's height, so the preview
            // stays horizontal.
            if (fence) {
                p1[2] = v0.z;
                p2[2] = v0.z;
            }
            if (!RectangleFromThreePoints(&list[0], p1, p2, shape, 1e-9))
                shape.clear();
        }
        if (!shape.empty()) {
            DrawScratch(mode, RelativeFloats(shape, m_ReferenceOrigin), {});
            previewDrawn = true;
        }
    }
    // When no preview was drawn, a segment joins the last vertex to the hover point. Circles skip
    // this even when their preview failed.
    if (!previewDrawn && hoverValid && kind != DrawingKind::Circle) {
        std::vector<float> trailing;
        PushRelative(trailing, VertexOf(list, n - 1), m_ReferenceOrigin);
        PushRelative(trailing, hover, m_ReferenceOrigin);
        DrawScratch(GL_LINES, trailing, {});
    }
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

} // namespace korvane
