#pragma once

#include "sessions/SessionEvent.h"

#include <QObject>
#include <QStringList>

#include <functional>

namespace korvane {

class SessionEventWriter;

QString MouseButtonName(Qt::MouseButton button);
QStringList ModifierNames(Qt::KeyboardModifiers modifiers);

// Records mouse, wheel and key input anywhere in the application with its
// receiver's object path and, where the world probe answers, the viewport's
// 3D cursor. Hover moves are coalesced into the last one before the next
// input; moves during a drag are each written. Nothing is consumed.
class RawInputFilter : public QObject
{
public:
    struct WorldProbeResult {
        double world[3] = {0.0, 0.0, 0.0};
        bool worldValid = false;
        int snap = 0;
        bool hasSnapEdge = false;
        QString snapEdgeCloudId;
        int snapEdgePolyline = -1;
        int snapEdgeSegment = -1;
        double snapEdgeT = 0.0;
    };
    using WorldProbe = std::function<bool(WorldProbeResult&, const QObject*)>;

    RawInputFilter(SessionEventWriter* writer, WorldProbe worldProbe, QObject* parent);
    ~RawInputFilter() override;

    bool Install();
    void Uninstall();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillPointerEvent(SessionEvent& out, const QObject* watched, const QPointF& position,
                          Qt::KeyboardModifiers modifiers) const;
    void RecordMouseMove(const QObject* watched, const QPointF& position, Qt::KeyboardModifiers modifiers);
    void WritePendingMove();
    void Write(const SessionEvent& event);

    SessionEventWriter* m_Writer;
    WorldProbe m_Probe;
    bool m_Installed = false;
    SessionEvent m_PendingMove;
    bool m_HasPendingMove = false;
    int m_HeldButtons = 0;
};

} // namespace korvane
