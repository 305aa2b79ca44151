#pragma once

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QVariant>

namespace korvane::test {

// A signal spy for signals emitted on a worker thread. QSignalSpy appends on
// the emitting thread without a lock while the test reads it on its own;
// this one receives each emission queued, on the test thread. Reads like
// QSignalSpy: one list of arguments per emission.
class ReceivedSignals : public QObject, public QList<QList<QVariant>>
{
public:
    template <typename Sender, typename... Args>
    ReceivedSignals(const Sender* sender, void (Sender::*signal)(Args...))
    {
        connect(sender, signal, this, [this](Args... args) { append(QList<QVariant>{QVariant::fromValue(args)...}); },
                Qt::QueuedConnection);
    }

    // Takes in what was emitted before now, e.g. after the worker stopped.
    void Flush() { QCoreApplication::sendPostedEvents(this, QEvent::MetaCall); }
};

} // namespace korvane::test
