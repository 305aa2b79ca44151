#pragma once

#include "sessions/SessionEvent.h"

#include <QFile>
#include <QString>

#include <mutex>

namespace korvane {

// Appends one flushed line per event to a bundle's events.jsonl and counts
// the events that reached the file. Every operation holds the mutex.
class SessionEventWriter
{
public:
    SessionEventWriter() = default;
    ~SessionEventWriter();
    SessionEventWriter(const SessionEventWriter&) = delete;
    SessionEventWriter& operator=(const SessionEventWriter&) = delete;

    // Creates or empties the file and restarts the count.
    bool Open(const QString& path, QString* error);
    // A failed flush closes the file: later appends fail until the next Open.
    bool Append(const SessionEvent& event);
    int EventCount() const;
    bool IsOpen() const;
    void Close();

private:
    void CloseLocked();

    mutable std::mutex m_Mutex;
    QFile m_File;
    QString m_Path;
    int m_Count = 0;
};

} // namespace korvane
