// The keyboard, focus and enter/leave handling, the 3D cursor's replay and
// refresh, the debug descriptions and the arrow-key navigation.
#include "viewport/PointCloudGLWidget.h"

#include "core/logging/LogStream.h"
#include "viewport/PolylineDrawingTool.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTimer>

#include <cmath>
#include <numbers>

namespace korvane {

namespace {

enum Arrow { kLeft, kRight, kUp, kDown };

// Maps the four arrow keys to their slot in m_ArrowHeld, or -1 for any other key.
int ArrowIndex(int key)
{
    switch (key) {
    case Qt::Key_Left:
        return kLeft;
    case Qt::Key_Right:
        return kRight;
    case Qt::Key_Up:
        return kUp;
    case Qt::Key_Down:
        return kDown;
    default:
        return -1;
    }
}

bool ArrowNavigationMode(int mode)
{
    // Only navigation modes 0, 2 and 6 move the camera with arrows. In other modes arrow presses
    // fall through, and a running tick clears the held state.
    return mode == 0 || mode == 2 || mode == 6;
}

} // namespace

// Only keys listed here yield an id. Any other key gives an empty string, which keyPressEvent
// treats as unhandled and passes to the base class.
QString PointCloudGLWidget::KeyToShortcutId(int key)
{
    switch (key) {
    case Qt::Key_0: return QStringLiteral("snap.orthophoto");
    case Qt::Key_1: return QStringLiteral("snap.plane");
    case Qt::Key_2: return QStringLiteral("snap.2d");
    case Qt::Key_3: return QStringLiteral("snap.3d");
    case Qt::Key_4: return QStringLiteral("snap.line");
    case Qt::Key_5: return QStringLiteral("snap.vertex");
    case Qt::Key_6: return QStringLiteral("cursor.glyph.0");
    case Qt::Key_7: return QStringLiteral("cursor.glyph.1");
    case Qt::Key_8: return QStringLiteral("cursor.glyph.2");
    case Qt::Key_9: return QStringLiteral("cursor.glyph.3");
    case Qt::Key_A: return QStringLiteral("object.arc");
    case Qt::Key_C: return QStringLiteral("vec.auto");
    case Qt::Key_D: return QStringLiteral("delete.tool");
    case Qt::Key_E: return QStringLiteral("edit.attributes");
    case Qt::Key_G: return QStringLiteral("object.polygon");
    case Qt::Key_H: return QStringLiteral("object.polygon-auto");
    case Qt::Key_I: return QStringLiteral("insert.vertex");
    case Qt::Key_L: return QStringLiteral("object.polyline");
    case Qt::Key_M: return QStringLiteral("move.vertex");
    case Qt::Key_N: return QStringLiteral("object.cutpolygon");
    case Qt::Key_O: return QStringLiteral("object.circle");
    case Qt::Key_P: return QStringLiteral("object.point");
    case Qt::Key_R: return QStringLiteral("object.rectangle");
    case Qt::Key_S: return QStringLiteral("select.any");
    case Qt::Key_T: return QStringLiteral("snap.terrain");
    case Qt::Key_U: return QStringLiteral("vec.union");
    case Qt::Key_V: return QStringLiteral("object.curve");
    case Qt::Key_Y: return QStringLiteral("object.polygonFromPolylines");
    default: return {};
    }
}

void PointCloudGLWidget::SetAppMode(int mode)
{
    // Setting the current mode again does nothing and emits nothing. Any mode other than 1 cancels
    // the drawing tool, so a half-drawn polyline is dropped when leaving edit mode.
    if (mode == m_AppMode)
        return;
    m_AppMode = mode;
    if (mode != 1)
        m_DrawingTool->Cancel();
    emit AppModeChanged(mode);
    update();
}

void PointCloudGLWidget::EnterEditingMode()
{
    // Listeners of AppModeChanged tell this from the user's own switch.
    m_ModeChangeFromProgram = true;
    SetAppMode(1);
    // The flag is cleared straight after the call, so only slots run directly from the emit see it
    // true; queued slots see false.
    m_ModeChangeFromProgram = false;
}

void PointCloudGLWidget::LeaveEditingMode()
{
    SetAppMode(0);
}

bool PointCloudGLWidget::event(QEvent* event)
{
    // Enter only emits a signal. Leave hides the 3D cursor and clears the shown coordinates. Both
    // kinds still reach the base class.
    if (event->type() == QEvent::Enter) {
        emit ViewportEntered();
    } else if (event->type() == QEvent::Leave) {
        logging::LogDebug().noquote() << QStringLiteral("[MOUSE-LEAVE] mode=%1 focus=%2 shape=%3")
                                             .arg(m_AppMode == 1 ? "Edit" : "View", m_HasFocus ? "yes" : "no")
                                             .arg(int(cursor().shape()));
        m_Cursor.visible = false;
        update();
        emit MouseWorldCoordinatesCleared();
    }
    return QOpenGLWindow::event(event);
}

void PointCloudGLWidget::focusInEvent(QFocusEvent* event)
{
    m_HasFocus = true;
    logging::LogDebug().noquote() << QStringLiteral("[FOCUS-IN] mode=%1 shape=%2")
                                         .arg(m_AppMode == 1 ? "Edit" : "View")
                                         .arg(int(cursor().shape()));
    update();
    QOpenGLWindow::focusInEvent(event);
}

void PointCloudGLWidget::focusOutEvent(QFocusEvent* event)
{
    m_HasFocus = false;
    // Key releases after focus is lost are not delivered here, so held arrows are cleared and the
    // timer stopped; otherwise ticks would keep moving the camera.
    std::fill(std::begin(m_ArrowHeld), std::end(m_ArrowHeld), false);
    m_ArrowTimer->stop();
    logging::LogDebug().noquote() << QStringLiteral("[FOCUS-OUT] mode=%1 shape=%2")
                                         .arg(m_AppMode == 1 ? "Edit" : "View")
                                         .arg(int(cursor().shape()));
    update();
    QOpenGLWindow::focusOutEvent(event);
}

// Returns true when the key was consumed. Only used in stereo mode, and auto-repeats are ignored.
// Key 4 toggles bit 1 on press, and its release is swallowed. Keys 5 and T hold bit 2 or bit 4
// only while down. Z without modifiers toggles Z control while snap is active.
bool PointCloudGLWidget::HandleStereoSnapKey(QKeyEvent* event, bool pressed)
{
    if (m_StereoMode == 0 || event->isAutoRepeat())
        return false;
    const int key = event->key();
    bool turnedOn = false;
    if (key == Qt::Key_4) {
        if (pressed) {
            // The new state is the opposite of the current bit: 4 pressed with bit 1 set turns it
            // off.
            const bool on = !(m_StereoSnap.MomentaryBits() & 1);
            m_StereoSnap.SetBits(1, on);
            turnedOn = on;
        } else {
            return true;
        }
    } else if (key == Qt::Key_5 || key == Qt::Key_T) {
        m_StereoSnap.SetBits(key == Qt::Key_5 ? 2 : 4, pressed);
        turnedOn = pressed;
    } else if (key == Qt::Key_Z && pressed && event->modifiers() == Qt::NoModifier && m_StereoSnap.IsActive()) {
        SetStereoZControl(!m_StereoSnap.ZControl());
        return true;
    } else {
        return false;
    }
    // Reports the mask combined from momentary bits and m_SnapElements. When a bit turned on, a
    // snap is re-run at the cursor so it takes effect without moving the mouse. Otherwise only a
    // repaint follows.
    emit StereoSnapMomentaryChanged(m_StereoSnap.EffectiveMask(m_SnapElements));
    if (turnedOn)
        RefreshSnapAtCursor(event->modifiers());
    else
        update();
    return true;
}

// The checks run in a fixed order, and the first match returns. For example, in stereo mode key 4
// is taken by HandleStereoSnapKey before the shortcut map, so snap.line is not emitted then. Keys
// accepted here never reach the base class.
void PointCloudGLWidget::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool repeat = event->isAutoRepeat();
    if (!repeat)
        emit KeyPressedDebug(key, int(event->modifiers()), false);
    PolylineDrawingTool& tool = *m_DrawingTool;
    // Drawing means the tool is armed and already holds at least one vertex. Escape, undo and
    // Delete act on the tool only in this state.
    const bool drawing = tool.IsArmed() && tool.VertexCount() > 0;
    event->accept();
    // Escape cancels an in-progress shape first. EscapePressed is emitted only when nothing is
    // being drawn.
    if (key == Qt::Key_Escape && !repeat) {
        if (drawing) {
            tool.Cancel();
            update();
        } else {
            emit EscapePressed();
        }
        return;
    }
    // Outside drawing, Ctrl+Z and Delete fall through. Neither has a plain modifier, so both end
    // up ignored at the shortcut step.
    const bool undoKey = (key == Qt::Key_Z && event->modifiers() == Qt::ControlModifier)
                         || (key == Qt::Key_Delete && event->modifiers() == Qt::NoModifier);
    if (undoKey && drawing) {
        tool.RemoveLastVertex();
        update();
        return;
    }
    // Enter first closes an in-progress polygon. Otherwise it commits an armed scale or rotate. If
    // neither applies, the key falls through.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !repeat) {
        if (tool.IsArmed() && tool.Kind() == DrawingKind::Polygon && tool.VertexCount() > 0) {
            tool.ClosePolygon();
            update();
            return;
        }
        if (m_ScaleArmed || m_RotateArmed) {
            emit TransformCommitRequested();
            return;
        }
    }
    const bool plain = IsPlainKey(event->modifiers());
    if (key == Qt::Key_Space && !repeat && plain) {
        SetAppMode(m_AppMode == 1 ? 0 : 1);
        return;
    }
    // Auto-repeat is allowed, so holding + keeps raising speed: 1.0, 1.5, 2.25, and so on up to
    // 10. Minus divides by 1.5 down to 0.1. The two keys also show and hide the focal axis.
    if (key == Qt::Key_Plus || key == Qt::Key_Equal) {
        if (!m_FocalAxisVisible)
            SetFocalPointAxisVisible(true);
        m_ArrowSpeed = std::min(10.0, m_ArrowSpeed * 1.5);
        return;
    }
    if (key == Qt::Key_Minus || key == Qt::Key_Underscore) {
        if (m_FocalAxisVisible)
            SetFocalPointAxisVisible(false);
        m_ArrowSpeed = std::max(0.1, m_ArrowSpeed / 1.5);
        return;
    }
    // Only the first press marks the key held and starts the timer. Repeats are swallowed, because
    // the timer ticks drive the movement.
    if (const int arrow = ArrowIndex(key); arrow >= 0 && ArrowNavigationMode(m_NavigationMode)) {
        if (!repeat) {
            m_ArrowHeld[arrow] = true;
            if (!m_ArrowTimer->isActive())
                m_ArrowTimer->start();
        }
        return;
    }
    // Plain S is handled before the general map so it emits SelectShortcutTriggered without
    // switching into edit mode.
    if (key == Qt::Key_S && !repeat && plain) {
        emit SelectShortcutTriggered(QStringLiteral("select.any"));
        return;
    }
    if (HandleStereoSnapKey(event, true))
        return;
    // Repeats and keys with modifiers never map to a shortcut id, so they end up ignored.
    const QString id = repeat || !plain ? QString() : KeyToShortcutId(key);
    if (id.isEmpty()) {
        event->ignore();
        QOpenGLWindow::keyPressEvent(event);
        return;
    }
    // Every mapped shortcut except T first switches into edit mode. T leaves the mode as it is.
    if (key != Qt::Key_T)
        SetAppMode(1);
    emit EditingShortcutTriggered(id);
}

void PointCloudGLWidget::keyReleaseEvent(QKeyEvent* event)
{
    // Auto-repeat releases go straight to the base class, so a held arrow or momentary snap key is
    // not cleared mid-hold.
    if (event->isAutoRepeat()) {
        QOpenGLWindow::keyReleaseEvent(event);
        return;
    }
    // Arrow releases clear their slot in any navigation mode. The timer stops only once no arrow
    // remains held.
    if (const int arrow = ArrowIndex(event->key()); arrow >= 0) {
        m_ArrowHeld[arrow] = false;
        if (std::none_of(std::begin(m_ArrowHeld), std::end(m_ArrowHeld), [](bool held) { return held; }))
            m_ArrowTimer->stop();
        event->accept();
        return;
    }
    if (HandleStereoSnapKey(event, false)) {
        event->accept();
        return;
    }
    QOpenGLWindow::keyReleaseEvent(event);
}

// --- The 3D cursor

bool PointCloudGLWidget::GetCursor3D(double& x, double& y, double& z) const
{
    x = m_Cursor.position.x;
    y = m_Cursor.position.y;
    z = m_Cursor.position.z;
    // The stored position is written out even when the cursor is invalid. Only the return value
    // says whether it can be used.
    return m_Cursor.valid;
}

void PointCloudGLWidget::SetCursorFromReplay(QVariantMap rec)
{
    // Replay is applied only in edit mode.
    if (m_AppMode != 1)
        return;
    const auto number = [&](const char* key) {
        const double value = rec.value(key, 0.0).toDouble();
        return value;
    };
    // A missing coordinate reads as 0. The key checks below still mark such a record invalid.
    const Vec3d recorded{number("x"), number("y"), number("z")};
    const bool finite = std::isfinite(recorded.x) && std::isfinite(recorded.y) && std::isfinite(recorded.z);
    // A record without a finite position restores an invalid cursor.
    const bool valid = rec.value("valid", false).toBool() && finite && rec.contains("x") && rec.contains("y")
                       && rec.contains("z");
    const int snap = rec.value("snap", 0).toInt();
    // The recorded point stands until the pointer moves: the next click
    // takes it as it was recorded.
    m_CursorFromReplay = true;
    // A current snapped cursor is kept when the record is valid and has snap 0, or has snap 1
    // within 0.001 of it. For example, recorded (10, 5, 2.0005) against current (10, 5, 2) is
    // 0.0005 apart, so it is kept. Both paths emit MouseMovedInWidget.
    if (valid && m_Cursor.valid && m_Cursor.snapped
        && (snap == 0 || (snap == 1 && Length(recorded - m_Cursor.position) <= 0.001))) {
        emit MouseMovedInWidget(m_LastMousePos.toPoint());
        return;
    }
    // Non-finite coordinates become the zero vector rather than being stored.
    m_Cursor.position = finite ? recorded : Vec3d{};
    m_Cursor.valid = valid;
    m_Cursor.snapped = snap == 1;
    // The edge is reset on every replay and filled only when hasEdge is set. Missing indices
    // default to -1.
    m_Cursor.edge = {};
    if (rec.value("hasEdge", false).toBool()) {
        m_Cursor.edge.cloudId = rec.value("edgeCloudId").toString().toStdString();
        m_Cursor.edge.recordIndex = rec.value("edgePolyline", -1).toInt();
        m_Cursor.edge.segmentIndex = rec.value("edgeSegment", -1).toInt();
        m_Cursor.edge.t = rec.value("edgeT", 0.0).toDouble();
        m_Cursor.edge.onFeature = true;
    }
    emit MouseMovedInWidget(m_LastMousePos.toPoint());
}

void PointCloudGLWidget::SetStereoCursorZFromReplay(double z)
{
    // A non-finite z leaves the stereo cursor height unchanged.
    if (std::isfinite(z))
        m_StereoCursorZ.OnSnapHit(z);
}

// While a mouse button drags, only a repaint happens. Otherwise it feeds mouseMoveEvent a
// synthetic move with the given modifiers. The position is the projected cursor when it is valid
// and on screen, else the last mouse position. The two flags are raised only during that call.
void PointCloudGLWidget::RefreshSnapAtCursor(Qt::KeyboardModifiers modifiers)
{
    if (m_DragButton != Qt::NoButton) {
        update();
        return;
    }
    QPointF position = m_LastMousePos;
    QPointF projected;
    if (m_Cursor.valid && ProjectToWidget(m_Cursor.position, projected))
        position = projected;
    // Clamps to int range before the cast, because converting an out-of-range double to int is
    // undefined.
    const auto clampInt = [](double value) {
        return int(std::clamp(std::round(value), double(std::numeric_limits<int>::min()),
                              double(std::numeric_limits<int>::max())));
    };
    const QPoint global = mapToGlobal(QPoint(clampInt(position.x()), clampInt(position.y())));
    QMouseEvent synthetic(QEvent::MouseMove, position, QPointF(global), Qt::NoButton, Qt::NoButton, modifiers,
                          QPointingDevice::primaryPointingDevice());
    m_SyntheticMove = true;
    m_RefreshInProgress = true;
    mouseMoveEvent(&synthetic);
    m_RefreshInProgress = false;
    m_SyntheticMove = false;
}

QString PointCloudGLWidget::DescribeState() const
{
    const auto fixed = [](double v) { return QString::number(v, 'f', 3); };
    const Vec3d p = m_Camera.Position();
    const Vec3d f = m_Camera.FocalPoint();
    // The cursor is printed only when it is both valid and visible. Otherwise the text reads
    // "(invalid)".
    const QString cursorText = m_Cursor.valid && m_Cursor.visible
                                   ? QStringLiteral("(%1, %2, %3)")
                                         .arg(fixed(m_Cursor.position.x), fixed(m_Cursor.position.y),
                                              fixed(m_Cursor.position.z))
                                   : QStringLiteral("(invalid)");
    QStringList words;
    if (m_SnapElements & SnapCloudPoints)
        words << "Vertex";
    if (m_SnapElements & SnapVectorVertices)
        words << "Line";
    if (m_SnapElements & SnapTerrain)
        words << "Terrain";
    if (m_SnapElements & SnapOrthophoto)
        words << "Orthophoto";
    QString drawing = QStringLiteral("(none)");
    if (m_DrawingTool && m_DrawingTool->IsArmed()) {
        drawing = m_DrawingTool->Kind() == DrawingKind::Polygon ? "Polygon" : "Polyline";
        if (m_DrawingTool->VertexCount() > 0)
            drawing += " (in-progress)";
    }
    QString state = QStringLiteral("camera=(%1, %2, %3) focal=(%4, %5, %6) cursor=%7 snap=%8 draw=%9")
                        .arg(fixed(p.x), fixed(p.y), fixed(p.z), fixed(f.x), fixed(f.y), fixed(f.z), cursorText,
                             words.isEmpty() ? QStringLiteral("(none)") : words.join(','), drawing);
    if (m_PivotShown)
        state += QStringLiteral(" pivot=(%1, %2, %3)").arg(fixed(m_Pivot.x), fixed(m_Pivot.y), fixed(m_Pivot.z));
    return state;
}

// Logs when the code changes, or as a heartbeat once 250 ms have passed. For example, with the
// same code 100 ms after the last entry it is skipped, and at 300 ms it logs. Time and code are
// updated even when debug recording is off.
void PointCloudGLWidget::LogCursorBranch(int code, const char* name)
{
    const qint64 now = m_Now();
    const bool changed = code != m_LastBranchCode;
    if (!changed && now - m_LastBranchTime < 250)
        return;
    m_LastBranchTime = now;
    m_LastBranchCode = code;
    if (!logging::IsDebugRecordingEnabled())
        return;
    const auto fixed = [](double v) { return QString::number(v, 'f', 3); };
    logging::LogDebug().noquote() << QStringLiteral("[BRANCH:%1] depth=%2 valid=%3 visible=%4 world=(%5,%6,%7) %8")
                                         .arg(QString::fromLatin1(name), QString::number(m_HoverDepth, 'f', 6),
                                              m_Cursor.valid ? "T" : "F", m_Cursor.visible ? "T" : "F",
                                              fixed(m_Cursor.position.x), fixed(m_Cursor.position.y),
                                              fixed(m_Cursor.position.z),
                                              changed ? "[branch-change]" : "[heartbeat]");
}

// Runs on each timer tick. Views steeper than |z| 0.707 pan in screen space with step s*0.025,
// except in mode 6. All other views move along the horizontal heading with step s*0.0025*d^1.5.
// For example, s=1 and d=100 give a step of 2.5.
void PointCloudGLWidget::ArrowKeyNavigationTick()
{
    if (!ArrowNavigationMode(m_NavigationMode)) {
        std::fill(std::begin(m_ArrowHeld), std::end(m_ArrowHeld), false);
        m_ArrowTimer->stop();
        return;
    }
    const double s = m_ArrowSpeed;
    const Vec3d view = m_Camera.DirectionOfProjection();
    // Left counts +1 and right -1, up +1 and down -1. Holding both keys of a pair cancels out.
    const int horizontal = (m_ArrowHeld[kLeft] ? 1 : 0) - (m_ArrowHeld[kRight] ? 1 : 0);
    const int vertical = (m_ArrowHeld[kUp] ? 1 : 0) - (m_ArrowHeld[kDown] ? 1 : 0);
    bool moved = false;
    if (m_NavigationMode != 6 && std::abs(view.z) > 0.707) {
        const double step = s * 0.05 * 0.5;
        if (horizontal == 0 && vertical == 0)
            return;
        m_Camera.Pan(horizontal * step, vertical * step);
        moved = true;
    } else {
        const double h = std::hypot(view.x, view.y);
        // A near-zero horizontal length means looking straight up or down, so there is no heading
        // to follow and nothing moves.
        if (h <= 1e-9)
            return;
        const double hx = view.x / h;
        const double hy = view.y / h;
        const double d = m_Camera.GetDistance();
        const double step = s * 0.005 * std::pow(d, 1.5) * 0.5;
        double mx = vertical * step * hx;
        double my = vertical * step * hy;
        // With arrow-key mode 1, left and right orbit by a third of the turn instead of strafing.
        // Up and down still move along the heading.
        if (m_ArrowKeyMode == 1) {
            const double turn = horizontal * s * 0.05235987755982989 * 0.5;
            if (turn != 0.0) {
                m_Camera.Orbit(-turn / 3.0, 0.0);
                moved = true;
            }
        } else {
            // Right strafes along the view direction turned by -90 degrees.
            mx -= horizontal * step * hy;
            // Example: looking along +x (hx=1, hy=0) with right held (horizontal=-1) gives my =
            // -step, a move towards -y.
            my -= horizontal * step * -hx;
        }
        if (mx != 0.0 || my != 0.0) {
            const Vec3d p = m_Camera.Position();
            const Vec3d f = m_Camera.FocalPoint();
            // Shifting position and focal point by the same amount keeps the view direction and
            // distance. Z is unchanged, so height stays the same.
            m_Camera.SetPosition(p.x + mx, p.y + my, p.z);
            m_Camera.SetFocalPoint(f.x + mx, f.y + my, f.z);
            moved = true;
        }
    }
    if (!moved)
        return;
    // Keeps the speed readout for 500 ms after a move. The sample restarts after a gap of more
    // than 500 ms. The speed is recomputed once more than 332 ms have passed. For example, 10
    // units in 400 ms is 25 per second, times 3.6 = 90 km/h.
    const qint64 t = m_FrameClock.elapsed();
    const Vec3d position = m_Camera.Position();
    m_TravelSpeedUntil = t + 500;
    if (m_SpeedSampleTime < 0 || t - m_SpeedSampleTime > 500) {
        m_TravelSpeedKmh = 0.0;
        m_SpeedSamplePos = position;
        m_SpeedSampleTime = t;
    } else if (t - m_SpeedSampleTime > 332) {
        m_TravelSpeedKmh = Length(position - m_SpeedSamplePos) / ((t - m_SpeedSampleTime) / 1000.0) * 3.6;
        m_SpeedSamplePos = position;
        m_SpeedSampleTime = t;
    }
    emit CameraChanged();
    update();
}

// --- Modes, pivot, axis and glyph

void PointCloudGLWidget::SetProfileToolArmed(bool armed)
{
    if (armed == m_ProfileToolArmed)
        return;
    m_ProfileToolArmed = armed;
    // Arming resets band state 1 to 0, the same reset AbortProfileBandDefinition does.
    if (armed && m_ProfileBandState == 1)
        m_ProfileBandState = 0;
}

void PointCloudGLWidget::SetProfileBandWidth(double width)
{
    // Exact float comparison: only an identical width skips the signal and repaint.
    if (width == m_ProfileBand.width)
        return;
    m_ProfileBand.width = width;
    emit ProfileBandChanged(m_ProfileBand);
    update();
}

void PointCloudGLWidget::ClearProfileBand()
{
    // Clears the band but carries its width over.
    const double width = m_ProfileBand.width;
    m_ProfileBand = {};
    m_ProfileBand.width = width;
    m_ProfileBandState = 0;
    emit ProfileBandChanged(m_ProfileBand);
    update();
}

void PointCloudGLWidget::AbortProfileBandDefinition()
{
    if (m_ProfileBandState != 1)
        return;
    m_ProfileBandState = 0;
    update();
}

void PointCloudGLWidget::SetTransformPivot(double x, double y, double z)
{
    m_Pivot = {x, y, z};
    m_PivotShown = true;
    update();
}

void PointCloudGLWidget::ClearTransformPivot()
{
    if (!m_PivotShown)
        return;
    m_PivotShown = false;
    update();
}

void PointCloudGLWidget::SetFocalPointAxisVisible(bool visible)
{
    if (visible == m_FocalAxisVisible)
        return;
    m_FocalAxisVisible = visible;
    emit FocalPointAxisVisibilityChanged(visible);
    update();
}

void PointCloudGLWidget::SetToolCursorOverlay(bool visible, float value)
{
    // The repaint is skipped only when both visibility and value are unchanged.
    if (visible == m_ToolCursorShown && value == m_ToolCursorValue)
        return;
    m_ToolCursorShown = visible;
    m_ToolCursorValue = value;
    update();
}

void PointCloudGLWidget::SetMouseCursorGlyph(int kind, const QColor& color)
{
    m_CursorGlyph = kind;
    // An invalid colour keeps the previous colour, while the glyph kind is still replaced.
    if (color.isValid())
        m_CursorGlyphColor = color;
    update();
}

} // namespace korvane
