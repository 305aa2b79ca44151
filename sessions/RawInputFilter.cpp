/*
 * Records input from the whole application as SessionEvents through an event filter on the
 * QCoreApplication instance. eventFilter writes presses, releases, double clicks, key events and
 * wheel turns at once. Hover moves wait in m_PendingMove until the next other input, or until
 * Uninstall, writes them. m_HeldButtons decides whether a move is part of a drag. FillPointerEvent
 * stamps pointer events with the session clock, the rounded position, the receiver's path and,
 * when the probe answers, the 3D cursor. Nothing is recorded until Install succeeds, and the
 * destructor uninstalls.
 */
#include "sessions/RawInputFilter.h"

#include "sessions/ReplayClock.h"
#include "sessions/SemanticHooks.h"
#include "sessions/SessionEventWriter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace korvane {

// Any button not named here is written as "other".
QString MouseButtonName(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return QStringLiteral("left");
    case Qt::RightButton:
        return QStringLiteral("right");
    case Qt::MiddleButton:
        return QStringLiteral("middle");
    case Qt::BackButton:
        return QStringLiteral("back");
    case Qt::ForwardButton:
        return QStringLiteral("forward");
    default:
        return QStringLiteral("other");
    }
}

// Names always come in the order shift, ctrl, alt, meta, so Ctrl+Shift gives ["shift", "ctrl"]
// whatever order the keys were pressed in.
QStringList ModifierNames(Qt::KeyboardModifiers modifiers)
{
    QStringList names;
    if (modifiers & Qt::ShiftModifier)
        names << QStringLiteral("shift");
    if (modifiers & Qt::ControlModifier)
        names << QStringLiteral("ctrl");
    if (modifiers & Qt::AltModifier)
        names << QStringLiteral("alt");
    if (modifiers & Qt::MetaModifier)
        names << QStringLiteral("meta");
    return names;
}

RawInputFilter::RawInputFilter(SessionEventWriter* writer, WorldProbe worldProbe, QObject* parent)
    : QObject(parent)
    , m_Writer(writer)
    , m_Probe(std::move(worldProbe))
{
}

RawInputFilter::~RawInputFilter()
{
    Uninstall();
}

bool RawInputFilter::Install()
{
    // A second install, a missing writer or a missing application object returns false, and
    // nothing is installed.
    if (m_Installed || !m_Writer || !QCoreApplication::instance())
        return false;
    QCoreApplication::instance()->installEventFilter(this);
    m_Installed = true;
    return true;
}

void RawInputFilter::Uninstall()
{
    if (!m_Installed)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    // The last hover move is written so that it is not lost. Held buttons are cleared so that a
    // later Install does not start in a drag.
    WritePendingMove();
    m_HeldButtons = 0;
    m_Installed = false;
}

void RawInputFilter::Write(const SessionEvent& event)
{
    if (m_Writer)
        m_Writer->Append(event);
}

void RawInputFilter::WritePendingMove()
{
    if (!m_HasPendingMove)
        return;
    Write(m_PendingMove);
    m_HasPendingMove = false;
}

void RawInputFilter::FillPointerEvent(SessionEvent& out, const QObject* watched, const QPointF& position,
                                      Qt::KeyboardModifiers modifiers) const
{
    out.ts = SessionClockNowMs();
    // toPoint rounds to the nearest pixel, so (10.6, 3.4) is stored as (11, 3).
    const QPoint rounded = position.toPoint();
    out.x = rounded.x();
    out.y = rounded.y();
    out.target = ObjectPath(watched);
    out.modifiers = ModifierNames(modifiers);
    if (!m_Probe)
        return;
    WorldProbeResult probe;
    // When the probe declines, hasWorld and hasWorldValid stay false, and replay restores no
    // cursor.
    if (!m_Probe(probe, watched))
        return;
    std::copy(std::begin(probe.world), std::end(probe.world), out.world);
    out.hasWorld = true;
    out.worldValid = probe.worldValid;
    out.hasWorldValid = true;
    out.snap = probe.snap;
    out.hasSnapEdge = probe.hasSnapEdge;
    out.snapEdge = {probe.snapEdgeCloudId, probe.snapEdgePolyline, probe.snapEdgeSegment, probe.snapEdgeT};
}

void RawInputFilter::RecordMouseMove(const QObject* watched, const QPointF& position, Qt::KeyboardModifiers modifiers)
{
    SessionEvent move;
    move.type = SessionEventType::MouseMove;
    FillPointerEvent(move, watched, position, modifiers);
    // During a drag every move is written. Any older hover move is written first, so file order
    // matches input order.
    if (m_HeldButtons != 0) {
        WritePendingMove();
        Write(move);
        return;
    }
    // Outside a drag each move replaces the previous pending one, so only the last hover position
    // before the next input survives.
    m_PendingMove = move;
    m_HasPendingMove = true;
}

bool RawInputFilter::eventFilter(QObject* watched, QEvent* event)
{
    // Input inside a modal dialog is not replayable; the dialog's own outcome
    // is recorded by the dialog filter.
    if (!m_Writer || QApplication::activeModalWidget())
        return false;
    SessionEvent record;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The hover position that led up to the click is written ahead of it.
        WritePendingMove();
        if (event->type() == QEvent::MouseButtonPress) {
            // Buttons are tracked as bits. Pressing left (1) and then right (2) gives 3, and
            // releasing left leaves 2, so later moves still count as a drag.
            m_HeldButtons |= mouse->button();
            record.type = SessionEventType::MousePress;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_HeldButtons &= ~static_cast<int>(mouse->button());
            record.type = SessionEventType::MouseRelease;
        } else {
            // A double click leaves m_HeldButtons unchanged.
            record.type = SessionEventType::MouseDblClick;
        }
        record.button = MouseButtonName(mouse->button());
        FillPointerEvent(record, watched, mouse->position(), mouse->modifiers());
        Write(record);
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        RecordMouseMove(watched, mouse->position(), mouse->modifiers());
        break;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        WritePendingMove();
        record.type = event->type() == QEvent::KeyPress ? SessionEventType::KeyPress : SessionEventType::KeyRelease;
        // Key events are not filled as pointer events, so they carry no position or world data.
        record.ts = SessionClockNowMs();
        record.keyCode = key->key();
        // Only a press can be written as auto-repeated.
        record.autoRepeat = event->type() == QEvent::KeyPress && key->isAutoRepeat();
        record.modifiers = ModifierNames(key->modifiers());
        record.target = ObjectPath(watched);
        Write(record);
        break;
    }
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        WritePendingMove();
        record.type = SessionEventType::Wheel;
        FillPointerEvent(record, watched, wheel->position(), wheel->modifiers());
        record.deltaX = wheel->angleDelta().x();
        record.deltaY = wheel->angleDelta().y();
        Write(record);
        break;
    }
    default:
        break;
    }
    return false;
}

} // namespace korvane
