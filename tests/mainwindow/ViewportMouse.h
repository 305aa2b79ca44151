#pragma once

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointF>
#include <QWindow>

namespace korvane::test {

// One mouse event on the viewport window as the window system delivers it;
// a move holds `button` down (Qt::NoButton for a hover).
inline void SendMouse(QWindow* window, QEvent::Type type, Qt::MouseButton button, QPointF at)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, window->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
}

// A left click as a steady hand makes it: hovered to, pressed, moved a pixel
// each way with the button down, released a pixel off; within the click
// distance, so still a click.
inline void SteadyClick(QWindow* window, QPointF at)
{
    SendMouse(window, QEvent::MouseMove, Qt::NoButton, at);
    SendMouse(window, QEvent::MouseButtonPress, Qt::LeftButton, at);
    SendMouse(window, QEvent::MouseMove, Qt::LeftButton, at + QPointF(1, 0));
    SendMouse(window, QEvent::MouseMove, Qt::LeftButton, at + QPointF(1, 1));
    SendMouse(window, QEvent::MouseButtonRelease, Qt::LeftButton, at + QPointF(1, 1));
}

} // namespace korvane::test
