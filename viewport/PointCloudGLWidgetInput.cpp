// Mouse and wheel input: camera drags, the hover move that keeps the 3D
// cursor under the mouse through snapping, clicks that become vertices of
// the drawing, fence drags and the double-click re-centre.
#include "viewport/PointCloudGLWidget.h"

#include "core/logging/Descriptions.h"
#include "core/logging/LogStream.h"
#include "viewport/CameraNavigation.h"
#include "viewport/PolylineDrawingTool.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>
#include <cstring>
#include <limits>

namespace korvane {

namespace {

using SnapText = logging::SnapDescriptionKind;

constexpr double kClickDistance = 4.0;
constexpr qint64 kClickMilliseconds = 250;

bool WithinClickDistance(const QPointF& a, const QPointF& b)
{
    return std::abs(a.x() - b.x()) + std::abs(a.y() - b.y()) <= kClickDistance;
}

} // namespace

bool PointCloudGLWidget::IsClick(const QPointF& release, quint64 releaseTime) const
{
    return WithinClickDistance(release, m_PressPos) && m_PressTime && releaseTime >= *m_PressTime
           && releaseTime - *m_PressTime <= quint64(kClickMilliseconds);
}

void PointCloudGLWidget::mousePressEvent(QMouseEvent* event)
{
    m_PressPos = event->position();
    m_LastMousePos = event->position();
    m_DragButton = event->button();
    m_PressTime = event->timestamp();
    m_PressWandered = false;
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    if (PickFenceHandle(event->position().toPoint()))
        return;
    // Only the rotate tool turns a fence; Adjust Sides drags its handles and
    // leaves every other drag to the camera.
    if (!m_FenceRotate)
        return;
    for (const FenceDisplay& fence : m_Fences) {
        if (!fence.selected)
            continue;
        Vec3d origin;
        Vec3d direction;
        if (WidgetToWorldRay(int(m_PressPos.x()), int(m_PressPos.y()), origin, direction)
            && std::abs(direction.z) >= 1e-9) {
            const double t = (fence.topZ - origin.z) / direction.z;
            if (t > 0.0) {
                const Vec3d hit = origin + direction * t;
                FenceRotateDrag drag;
                drag.active = true;
                drag.fenceId = fence.id;
                drag.corners = fence.corners;
                drag.centerX = (fence.corners[0] + fence.corners[2] + fence.corners[4] + fence.corners[6]) / 4;
                drag.centerY = (fence.corners[1] + fence.corners[3] + fence.corners[5] + fence.corners[7]) / 4;
                drag.planeZ = fence.topZ;
                drag.lastX = hit.x - drag.centerX;
                drag.lastY = hit.y - drag.centerY;
                if (drag.lastX * drag.lastX + drag.lastY * drag.lastY < 1e-12) {
                    drag.lastX = 1.0;
                    drag.lastY = 0.0;
                }
                m_RotateDrag = drag;
            }
        }
        break;
    }
}

void PointCloudGLWidget::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (m_DragButton == Qt::NoButton && isExposed())
        TraceMouse(event->position());
    // While raw deltas of the primary mouse drive the stereo cursor, the
    // pointer's own hover moves would fight them. Drags still go through:
    // raw deltas do not act during a drag.
    if (!m_SyntheticMove && m_DragButton == Qt::NoButton && m_StereoMode != 0 && m_PrimaryMouseRawInput && m_PrimaryMouseAssigned
        && m_VirtualCursorActive && m_RawMotionSeen)
        return;
    const QPointF position = event->position();
    if (m_DragButton == Qt::NoButton || m_SyntheticMove) {
        HandleHoverMove(position);
        return;
    }
    const bool dragStarts = !m_PressWandered && !WithinClickDistance(position, m_PressPos);
    if (dragStarts)
        m_PressWandered = true;

    if (m_DragButton == Qt::LeftButton && m_HandleDrag.active) {
        DragFenceHandle(int(position.x()), int(position.y()));
    } else if (!m_PressWandered) {
        // Within the click distance the press is still a click: a steady
        // hand's jitter turns neither the view nor a fence or record. The
        // drag, once it starts, runs from the press.
        return;
    } else if (m_DragButton == Qt::LeftButton && m_RotateDrag.active) {
        DragFenceRotation(int(position.x()), int(position.y()));
    } else if (m_DragButton == Qt::LeftButton && m_RotateArmed) {
        // The turn runs from where the press began.
        if (dragStarts)
            emit TransformRotateDragged(m_PressPos.toPoint());
        emit TransformRotateDragged(position.toPoint());
    } else if (width() > 0 && height() > 0) {
        const double dx = (position.x() - m_LastMousePos.x()) / width();
        const double dy = (position.y() - m_LastMousePos.y()) / height();
        const Camera before = m_Camera;
        if (m_DragButton == Qt::LeftButton) {
            if (!m_Camera.IsOrthographic())
                m_Camera.Orbit(dx, dy);
        } else if (m_DragButton == Qt::MiddleButton) {
            m_Camera.Pan(dx, dy);
        } else if (m_DragButton == Qt::RightButton) {
            // Dragging down moves closer; the guard clamps a factor that
            // would flip the camera.
            m_Camera.Dolly(ZoomDragDollyFactor(dy));
        }
        NotifyIfCameraMoved(before);
    }
    m_LastMousePos = position;
}

void PointCloudGLWidget::NotifyIfCameraMoved(const Camera& before)
{
    // Listeners drop what was picked in the old view (a picked vertex among
    // them): a drag that moved nothing, as a left drag in the orthographic
    // view, must not tell them the view changed.
    if (m_Camera == before)
        return;
    emit CameraChanged();
    update();
}

void PointCloudGLWidget::TraceMouse(const QPointF& position)
{
    if (!logging::IsDebugRecordingEnabled())
        return;
    const int shape = int(cursor().shape());
    const qint64 now = m_Now();
    const bool shapeChanged = shape != m_LastMouseTraceShape;
    if (!shapeChanged && now - m_LastMouseTraceMs < 250)
        return;
    m_LastMouseTraceMs = now;
    m_LastMouseTraceShape = shape;
    const char* button = "?";
    switch (m_DragButton) {
    case Qt::NoButton: button = "None"; break;
    case Qt::LeftButton: button = "Left"; break;
    case Qt::RightButton: button = "Right"; break;
    case Qt::MiddleButton: button = "Middle"; break;
    default: break;
    }
    const auto fixed = [](double v) { return QString::number(v, 'f', 3); };
    logging::LogDebug().noquote()
        << QStringLiteral("[MOUSE] pos=(%1,%2) mode=%3 focus=%4 btn=%5 shape=%6 cur3D=(valid=%7 visible=%8) "
                          "world=(%9,%10,%11) %12")
               .arg(int(position.x()))
               .arg(int(position.y()))
               .arg(m_AppMode == 1 ? "Edit" : "View", m_HasFocus ? "yes" : "no", button)
               .arg(shape)
               .arg(m_Cursor.valid ? "T" : "F", m_Cursor.visible ? "T" : "F", fixed(m_Cursor.position.x),
                    fixed(m_Cursor.position.y), fixed(m_Cursor.position.z),
                    shapeChanged ? "[shape-change]" : "[heartbeat]");
}

void PointCloudGLWidget::HandleHoverMove(const QPointF& position)
{
    m_LastMousePos = position;
    m_CursorFromReplay = false;
    if (!isExposed() || !m_GlReady || !isValid())
        return;
    const double ratio = devicePixelRatio() > 0 ? devicePixelRatio() : 1.0;
    const int deviceWidth = int(width() * ratio);
    const int deviceHeight = int(height() * ratio);
    const int x = int(position.x());
    const int y = int(position.y());
    const int xd = std::clamp(int(x * ratio), 0, std::max(0, deviceWidth - 1));
    const int yd = std::clamp(int((height() - 1 - y) * ratio), 0, std::max(0, deviceHeight - 1));

    SnapResult snap;
    bool planeHit = false;
    bool perpendicular = false;
    Vec3d planePoint;
    WithContext([&] {
        m_HoverDepth = ReadHoverDepth(xd, yd);
        if (m_SnapMode == 2 && m_DrawingTool->VertexCount() >= 3) {
            planeHit = IntersectDrawingPlane(xd, yd, deviceWidth, deviceHeight, planePoint);
            Vec3d guide;
            if (planeHit && SnapToPerpendicularGuide(x, y, guide)) {
                planePoint = guide;
                perpendicular = true;
            }
        } else {
            snap = UpdateSnap(x, y);
        }
    });

    const std::uint8_t mask = EffectiveSnapMask();
    const bool twoD = (m_SnapMode == 2 ? m_SnapFallbackMode : m_SnapMode) == 0;
    m_SnapDescription = {};
    m_SnapDescription.twoD = twoD;
    m_Cursor.visible = true;
    m_Cursor.edge = {};
    m_Cursor.snapped = false;
    QString source;
    const char* branch = "sky-miss";
    int code = 3;
    bool havePoint = false;
    if (planeHit) {
        m_Cursor.position = m_Cursor.raw = planePoint;
        m_Cursor.snapped = true;
        havePoint = true;
        branch = perpendicular ? "plane+perpendicular" : "plane";
        code = perpendicular ? 8 : 7;
        m_SnapDescription.kind = int(perpendicular ? SnapText::PerpendicularPlane : SnapText::Plane);
    } else if (snap.valid) {
        m_Cursor.position = snap.point;
        m_Cursor.raw = snap.rawPoint;
        m_Cursor.edge = snap.edge;
        havePoint = true;
        switch (SnapKind(snap.kind)) {
        case SnapKind::CloudPoint:
            source = "las";
            branch = "hit";
            code = 0;
            m_Cursor.snapped = snap.vertex.hasVertex;
            m_SnapDescription.kind = int(snap.vertex.hasVertex ? SnapText::Vertex : SnapText::CloudPoint);
            break;
        case SnapKind::Vector:
            source = "line";
            branch = "line-hit";
            code = 4;
            m_Cursor.snapped = true;
            m_SnapDescription.kind = int(snap.vertex.hasVertex ? SnapText::Vertex : SnapText::Line);
            break;
        case SnapKind::Terrain:
            source = "terrain";
            branch = "sky-fallback-hit";
            code = 2;
            m_SnapDescription.kind = int(SnapText::Terrain);
            break;
        default:
            source = "orthophoto";
            branch = "resolver-hit";
            code = 6;
            m_SnapDescription.kind = int(SnapText::Orthophoto);
            break;
        }
        m_SnapDescription.targetId = snap.edge.onFeature ? snap.edge.cloudId : snap.vertex.cloudId;
        m_SnapDescription.recordIndex = snap.edge.onFeature ? snap.edge.recordIndex : snap.vertex.recordIndex;
        m_SnapDescription.drawingIndex =
            snap.edge.onDrawing ? snap.edge.drawingSegmentIndex : snap.vertex.drawingVertexIndex;
        if (twoD)
            source = "2D";
    } else if (m_HoverDepth > 0.0f && (mask & SnapCloudPoints)) {
        Vec3d point;
        if (DrawnDepthMatches(deviceWidth, deviceHeight) && UnprojectDrawnDepth(xd, yd, m_HoverDepth, point)) {
            if (twoD)
                point.z = 0.0;
            m_Cursor.position = m_Cursor.raw = point;
            havePoint = true;
            source = twoD ? "2D" : "depth";
            branch = "depth-fallback-hit";
            code = 5;
            m_SnapDescription.kind = int(SnapText::DepthOnly);
        } else {
            branch = "hit-unproject-fail";
            code = 1;
        }
    } else if (m_StereoMode != 0) {
        // The pixel ray meets the stereo cursor's height; while the trackball
        // turns, the cursor only climbs or sinks where it stands.
        const double z = m_StereoCursorZ.Z();
        const bool trackball = !m_RefreshInProgress && m_LastTrackballMotionMs > 0
                               && m_Now() - m_LastTrackballMotionMs <= 99;
        Vec3d a;
        Vec3d b;
        Vec3d point{m_Cursor.position.x, m_Cursor.position.y, z};
        if (!trackball && UnprojectPixel(xd, yd, 1.0, deviceWidth, deviceHeight, a)
            && UnprojectPixel(xd, yd, 0.001, deviceWidth, deviceHeight, b)) {
            if (std::abs(b.z - a.z) <= 1e-6) {
                point = {b.x, b.y, z};
            } else {
                const double t = (z - a.z) / (b.z - a.z);
                point = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, z};
            }
        }
        m_Cursor.position = m_Cursor.raw = point;
        havePoint = true;
        source = "stereo";
        branch = trackball ? "stereo-trackball-z" : "stereo-mouse-xy";
        code = 7;
        m_SnapDescription.kind = int(SnapText::Other);
    }
    m_Cursor.valid = havePoint;
    if (havePoint) {
        if (m_ProfileBandState == 1) {
            m_ProfileBand.endX = m_Cursor.position.x;
            m_ProfileBand.endY = m_Cursor.position.y;
            m_ProfileBand.endZ = m_Cursor.position.z;
        }
        emit MouseWorldCoordinates(m_Cursor.position.x, m_Cursor.position.y, m_Cursor.position.z, source);
    } else {
        emit MouseWorldCoordinatesCleared();
    }
    m_LastSnap = snap;
    LogCursorBranch(code, branch);
    m_DrawingTool->SetHover(m_Cursor.position.x, m_Cursor.position.y, m_Cursor.position.z, havePoint);
    emit MouseMovedInWidget(position.toPoint());
    update();
}

float PointCloudGLWidget::ReadHoverDepth(int xd, int yd)
{
    // Two pixel-pack buffers: the read started now is taken on the next move,
    // so a move never waits for the GPU.
    if (!m_DepthPackBuffers[0]) {
        glGenBuffers(2, m_DepthPackBuffers);
        for (const GLuint buffer : m_DepthPackBuffers) {
            glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
            glBufferData(GL_PIXEL_PACK_BUFFER, 4, nullptr, GL_STREAM_READ);
        }
    }
    if (m_DepthReadNow) {
        const float now = ReadDepthAt(xd, yd);
        return std::isfinite(now) ? now : 0.0f;
    }
    float depth = m_HoverDepth;
    if (m_DepthPackPending) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, m_DepthPackBuffers[1 - m_DepthPackNext]);
        if (const void* mapped = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, 4, GL_MAP_READ_BIT)) {
            std::memcpy(&depth, mapped, 4);
            glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
        }
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, SceneDepthFramebuffer());
    glBindBuffer(GL_PIXEL_PACK_BUFFER, m_DepthPackBuffers[m_DepthPackNext]);
    glReadPixels(xd, yd, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    m_DepthPackPending = true;
    m_DepthPackNext = 1 - m_DepthPackNext;
    return std::isfinite(depth) ? depth : 0.0f;
}

float PointCloudGLWidget::ReadDepthAt(int xd, int yd)
{
    float depth = 0.0f;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, SceneDepthFramebuffer());
    glReadPixels(xd, yd, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return depth;
}

void PointCloudGLWidget::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    const Qt::MouseButton button = event->button();
    const QPointF position = event->position();
    const bool click = IsClick(position, event->timestamp());
    m_DragButton = Qt::NoButton;
    if (button == Qt::LeftButton && m_RotateDrag.active && !m_PressWandered) {
        // Rotate Fence stays armed beside the select tools: a press on the
        // fence that never left the click distance turned nothing and is
        // their click.
        m_RotateDrag = {};
    }
    if (button == Qt::LeftButton && (m_HandleDrag.active || m_RotateDrag.active)) {
        const std::string id = m_HandleDrag.active ? m_HandleDrag.fenceId : m_RotateDrag.fenceId;
        m_HandleDrag = {};
        m_RotateDrag = {};
        emit FencePlaneDragFinished(id);
        return;
    }
    if (m_RotateArmed && button == Qt::LeftButton) {
        // The second release of a double click is a pivot click as well;
        // the flag must not swallow a release after the mode ends.
        m_AfterDoubleClick = false;
        if (click)
            emit TransformRotatePivotClicked();
        else
            emit TransformRotateFinished();
        return;
    }
    if (button == Qt::LeftButton && m_AfterDoubleClick) {
        m_AfterDoubleClick = false;
        // Quick clicks at different places are clicks of their own, even
        // when the system calls the pair a double click.
        if (m_LastLeftClick && WithinClickDistance(position, *m_LastLeftClick))
            return;
    }
    if (m_StereoMode != 0 && m_Cursor.valid && !WithinClickDistance(position, m_PressPos))
        WarpToStereoCursor();
    if (!click) {
        // Held in place too long to be a click: the armed tool says so rather
        // than leave the surveyor wondering where the vertex went.
        if (button == Qt::LeftButton && m_DrawingTool->IsArmed() && !m_PressWandered
            && WithinClickDistance(position, m_PressPos))
            emit DrawingClickRefused(DrawingClickRefusal::HeldTooLong);
        return;
    }
    PolylineDrawingTool& tool = *m_DrawingTool;
    const QPoint widgetPos = position.toPoint();
    if (button == Qt::LeftButton) {
        m_LastLeftClick = position;
        if (tool.IsArmed() || m_ProfileToolArmed)
            SettleCursorForClick(position);
        if (tool.IsArmed()) {
            if (!m_Cursor.valid) {
                emit DrawingClickRefused(DrawingClickRefusal::NothingUnderPointer);
                return;
            }
            if (tool.Kind() == DrawingKind::Polygon && tool.VertexCount() >= 3) {
                double fx = 0.0;
                double fy = 0.0;
                double fz = 0.0;
                tool.FirstVertex(fx, fy, fz);
                QPointF first;
                if (ProjectToWidget({fx, fy, fz}, first)) {
                    const double dx = first.x() - position.x();
                    const double dy = first.y() - position.y();
                    if (dx * dx + dy * dy <= 144.0) {
                        tool.ClosePolygon();
                        update();
                        return;
                    }
                }
            }
            tool.AddVertex(m_Cursor.position.x, m_Cursor.position.y, m_Cursor.position.z);
            if (m_Cursor.edge.onFeature || m_Cursor.edge.onDrawing)
                emit ConformingSnapVertexPlaced(m_Cursor.edge);
            update();
        } else if (m_PfpPickMode) {
            emit PolygonFromPolylinesClicked(widgetPos);
        } else if (!m_ProfileToolArmed) {
            emit LeftClickedInViewport(widgetPos);
        } else if (!m_Cursor.valid) {
            emit ProfileSkyClickRejected();
        } else {
            const Vec3d p = m_Cursor.position;
            if (m_ProfileBandState == 1) {
                m_ProfileBand.endX = p.x;
                m_ProfileBand.endY = p.y;
                m_ProfileBand.endZ = p.z;
                m_ProfileBandState = 2;
                emit ProfileBandChanged(m_ProfileBand);
                emit ProfileBandDefined(m_ProfileBand);
            } else {
                const bool replaced = m_ProfileBandState == 2;
                m_ProfileBand.startX = m_ProfileBand.endX = p.x;
                m_ProfileBand.startY = m_ProfileBand.endY = p.y;
                m_ProfileBand.startZ = m_ProfileBand.endZ = p.z;
                m_ProfileBandState = 1;
                if (replaced)
                    emit ProfileBandChanged(m_ProfileBand);
            }
            update();
        }
    } else if (button == Qt::RightButton) {
        if (tool.IsArmed() && tool.VertexCount() > 0) {
            tool.Finish();
            update();
        } else if (tool.IsArmed()) {
            emit RightClickIgnoredByDrawingTool();
        } else {
            emit ContextMenuRequestedInViewport(widgetPos);
        }
    }
}

void PointCloudGLWidget::SettleCursorForClick(const QPointF& position)
{
    // In stereo the cursor is steered by the raw mouse and the trackball, not
    // by the pointer: it stands where the user sees it. A replayed click
    // takes the point its recording holds.
    if (m_StereoMode != 0 || m_CursorFromReplay)
        return;
    m_DepthReadNow = true;
    HandleHoverMove(position);
    m_DepthReadNow = false;
}

void PointCloudGLWidget::WarpToStereoCursor()
{
    // A drag moved the view under the 3D cursor: the pointer goes to where
    // the cursor now shows, so hand and cursor agree again.
    QPointF projected;
    if (!ProjectToWidget(m_Cursor.position, projected))
        return;
    const QPoint target(int(std::lround(projected.x())), int(std::lround(projected.y())));
    QCursor::setPos(screen(), mapToGlobal(target));
    m_LastMousePos = QPointF(target);
    if (m_VirtualCursorActive)
        m_VirtualCursor = QPointF(target);
}

void PointCloudGLWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QOpenGLWindow::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    // The first click of the pair placed its vertex; the second release,
    // still to come, adds nothing when it lands on the same spot.
    m_AfterDoubleClick = true;
    emit LeftDoubleClickedInViewport();
    PolylineDrawingTool& tool = *m_DrawingTool;
    if (tool.IsArmed()) {
        // While drawing, the view stays where the vertices were placed: a
        // double click on the last one ends a drawing the user ends, and
        // never re-centres. Quick clicks at different places are clicks of
        // their own, and shapes that close by their count of clicks (points,
        // circles, arcs, rectangles, fences) take no early end.
        const QPointF position = event->position();
        if (tool.VertexCount() > 0 && EndsOnRequest(tool.Kind()) && m_LastLeftClick
            && WithinClickDistance(position, *m_LastLeftClick)) {
            tool.Finish();
            update();
        }
        return;
    }
    if (m_NavigationMode == 2)
        RecentreOnDoubleClick(event->position());
}

void PointCloudGLWidget::RecentreOnDoubleClick(const QPointF& position)
{
    const double ratio = devicePixelRatio() > 0 ? devicePixelRatio() : 1.0;
    const int deviceWidth = int(width() * ratio);
    const int deviceHeight = int(height() * ratio);
    const int xd = int(position.x() * ratio);
    const int yd = int((height() - 1 - position.y()) * ratio);
    const int reach = int(std::ceil(6.0 * ratio));
    bool found = false;
    Vec3d focus;
    WithContext([&] {
        // The square is clamped to the framebuffer, so a click at the border
        // reads no pixel outside it.
        const int x0 = std::max(0, xd - reach);
        const int y0 = std::max(0, yd - reach);
        const int x1 = std::min(deviceWidth - 1, xd + reach);
        const int y1 = std::min(deviceHeight - 1, yd + reach);
        if (x1 < x0 || y1 < y0 || !DrawnDepthMatches(deviceWidth, deviceHeight))
            return;
        const int w = x1 - x0 + 1;
        const int h = y1 - y0 + 1;
        std::vector<float> depths(size_t(w) * size_t(h), 0.0f);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, SceneDepthFramebuffer());
        glReadPixels(x0, y0, w, h, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
        int best = std::numeric_limits<int>::max();
        for (int row = 0; row < h; ++row) {
            for (int column = 0; column < w; ++column) {
                const float depth = depths[size_t(row) * size_t(w) + size_t(column)];
                const int dx = x0 + column - xd;
                const int dy = y0 + row - yd;
                const int d2 = dx * dx + dy * dy;
                if (depth > 0.0f && d2 <= reach * reach && d2 < best) {
                    Vec3d point;
                    if (UnprojectDrawnDepth(x0 + column, y0 + row, depth, point)) {
                        best = d2;
                        focus = point;
                        found = true;
                    }
                }
            }
        }
    });
    if (!found && m_Cursor.valid && m_Cursor.visible) {
        focus = m_Cursor.position;
        found = true;
    }
    if (!found)
        return;
    const Camera before = m_Camera;
    m_Camera.SetFocalPoint(focus.x, focus.y, focus.z);
    NotifyIfCameraMoved(before);
}

void PointCloudGLWidget::wheelEvent(QWheelEvent* event)
{
    event->accept();
    const double steps = event->angleDelta().y() / 120.0;
    if (m_ScaleArmed) {
        emit TransformWheel(steps);
        return;
    }
    const Camera before = m_Camera;
    m_Camera.Dolly(WheelDollyFactor(steps));
    NotifyIfCameraMoved(before);
}

} // namespace korvane
