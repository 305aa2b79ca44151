// The virtual stereo cursor: in the stereo modes the system cursor is
// hidden and a second pointer position, moved by the primary mouse's raw
// counts, stands in for it, so that the operator's hand keeps its feel for
// distance whatever the system's pointer acceleration does. The trackball
// moves the cursor height (StereoCursorZ) through the device wiring.
#include "viewport/PointCloudGLWidget.h"

#include "core/logging/Descriptions.h"

#include <QMouseEvent>
#include <QPointingDevice>

#include <algorithm>
#include <cmath>

namespace korvane {

void PointCloudGLWidget::MarkTrackballMotion()
{
    m_LastTrackballMotionMs = m_Now();
}

void PointCloudGLWidget::SetPrimaryMouseSensitivity(double pixelsPerCount)
{
    // A factor that is not a positive number would throw the cursor off
    // screen or freeze it.
    m_PrimaryMouseSensitivity = std::isfinite(pixelsPerCount) && pixelsPerCount > 0.0 ? pixelsPerCount : 1.0;
}

void PointCloudGLWidget::SetPrimaryMouseRawInput(bool enabled)
{
    m_PrimaryMouseRawInput = enabled;
}

void PointCloudGLWidget::SetPrimaryMouseAssigned(bool assigned)
{
    m_PrimaryMouseAssigned = assigned;
}

void PointCloudGLWidget::SetHideOsCursorInStereo(bool enabled)
{
    m_HideOsCursorInStereo = enabled;
    if (m_StereoMode != 0)
        ShowSystemCursor(!enabled);
}

void PointCloudGLWidget::OnPrimaryMouseDelta(int dx, int dy)
{
    if (!RawStereoInputApplies())
        return;
    m_RawMotionSeen = true;
    m_VirtualCursor += QPointF(dx, dy) * m_PrimaryMouseSensitivity;
    SynthesizeMouseMove();
    WarpSystemCursor();
}

void PointCloudGLWidget::OnTrackballStereoDelta()
{
    if (!RawStereoInputApplies())
        return;
    m_RawMotionSeen = true;
    if (!m_Cursor.valid) {
        // Without a valid 3D cursor the new height has nothing to carry yet:
        // the cursor is only re-evaluated where it stands.
        SynthesizeMouseMove();
        WarpSystemCursor();
        return;
    }
    // The trackball moves the height alone; x and y stay where they are.
    const double z = m_StereoCursorZ.Z();
    m_Cursor.position.z = z;
    m_Cursor.raw.z = z;
    m_SnapDescription.kind = int(logging::SnapDescriptionKind::Other);
    emit MouseWorldCoordinates(m_Cursor.position.x, m_Cursor.position.y, z, QStringLiteral("stereo"));
    if (m_DrawingTool->IsArmed())
        m_DrawingTool->SetHover(m_Cursor.position.x, m_Cursor.position.y, z, true);
    emit MouseMovedInWidget(ClampedVirtualCursor());
    update();
    WarpSystemCursor();
}

bool PointCloudGLWidget::RawStereoInputApplies() const
{
    return m_StereoMode != 0 && m_PrimaryMouseRawInput && m_PrimaryMouseAssigned && m_VirtualCursorActive
           && m_DragButton == Qt::NoButton;
}

void PointCloudGLWidget::EnterVirtualCursor()
{
    m_StereoCursorZ.OnStereoEntered();
    m_LastTrackballMotionMs = 0;
    m_RawMotionSeen = false;
    m_VirtualCursor = mapFromGlobal(QCursor::pos(screen()));
    m_VirtualCursor = ClampedVirtualCursor();
    m_VirtualCursorActive = true;
    if (m_HideOsCursorInStereo)
        ShowSystemCursor(false);
}

void PointCloudGLWidget::LeaveVirtualCursor()
{
    m_StereoCursorZ.OnStereoExited();
    m_LastTrackballMotionMs = 0;
    m_VirtualCursorActive = false;
    m_RawMotionSeen = false;
    ShowSystemCursor(true);
}

void PointCloudGLWidget::ShowSystemCursor(bool show)
{
    if (!show && !m_SystemCursorHidden) {
        m_SavedCursor = cursor();
        setCursor(Qt::BlankCursor);
        m_SystemCursorHidden = true;
    } else if (show && m_SystemCursorHidden) {
        setCursor(m_SavedCursor);
        m_SystemCursorHidden = false;
    }
}

QPoint PointCloudGLWidget::ClampedVirtualCursor() const
{
    const double maxX = std::max(0, width() - 1);
    const double maxY = std::max(0, height() - 1);
    return QPoint(int(std::clamp(m_VirtualCursor.x(), 0.0, maxX)), int(std::clamp(m_VirtualCursor.y(), 0.0, maxY)));
}

void PointCloudGLWidget::SynthesizeMouseMove()
{
    const QPoint local = ClampedVirtualCursor();
    QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(mapToGlobal(local)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier, QPointingDevice::primaryPointingDevice());
    m_SyntheticMove = true;
    mouseMoveEvent(&move);
    m_SyntheticMove = false;
}

void PointCloudGLWidget::WarpSystemCursor()
{
    if (!m_VirtualCursorActive)
        return;
    // The cursor stays on the viewport: counts that would carry it past an
    // edge are dropped rather than stored up.
    m_VirtualCursor.setX(std::clamp(m_VirtualCursor.x(), 0.0, double(std::max(0, width() - 1))));
    m_VirtualCursor.setY(std::clamp(m_VirtualCursor.y(), 0.0, double(std::max(0, height() - 1))));
    const QPoint target(int(std::lround(m_VirtualCursor.x())), int(std::lround(m_VirtualCursor.y())));
    QCursor::setPos(screen(), mapToGlobal(target));
    // The system may stop the cursor short (a screen edge); follow it then,
    // but not out of the window when the warp did not happen at all. Where it
    // went as asked, the fraction of a pixel is kept for slow hands.
    const QPoint actual = mapFromGlobal(QCursor::pos(screen()));
    if (actual != target && actual.x() >= 0 && actual.y() >= 0 && actual.x() < width() && actual.y() < height())
        m_VirtualCursor = QPointF(actual);
}

} // namespace korvane
