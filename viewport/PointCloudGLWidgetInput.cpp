// The camera's mouse navigation: orbit with the left button, pan with the
// right or middle button, zoom with the wheel.
#include "viewport/PointCloudGLWidget.h"

#include "viewport/CameraNavigation.h"

#include <QMouseEvent>
#include <QWheelEvent>

namespace korvane {

void PointCloudGLWidget::mousePressEvent(QMouseEvent* event)
{
    m_LastMousePos = event->position();
    m_DragButton = event->button();
}

void PointCloudGLWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (m_DragButton == Qt::NoButton || width() <= 0 || height() <= 0)
        return;
    const QPointF delta = event->position() - m_LastMousePos;
    m_LastMousePos = event->position();
    // Pan distances are fractions of the view height, so the scene follows
    // the mouse in both directions.
    if (m_DragButton == Qt::LeftButton)
        m_Camera.Orbit(delta.x() / width(), delta.y() / height());
    else
        m_Camera.Pan(delta.x() / height(), delta.y() / height());
    emit CameraChanged();
    update();
}

void PointCloudGLWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == m_DragButton)
        m_DragButton = Qt::NoButton;
}

void PointCloudGLWidget::wheelEvent(QWheelEvent* event)
{
    const double steps = event->angleDelta().y() / 120.0;
    m_Camera.Dolly(WheelDollyFactor(steps));
    emit CameraChanged();
    update();
}

} // namespace korvane
