#include "sessions/SessionEventWriter.h"

namespace korvane {

SessionEventWriter::~SessionEventWriter()
{
    Close();
}

bool SessionEventWriter::Open(const QString& path, QString* error)
{
    const std::lock_guard lock(m_Mutex);
    CloseLocked();
    m_File.setFileName(path);
    if (!m_File.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = QStringLiteral("Cannot open '%1' for write: %2").arg(path, m_File.errorString());
        return false;
    }
    m_Path = path;
    m_Count = 0;
    return true;
}

bool SessionEventWriter::Append(const SessionEvent& event)
{
    const std::lock_guard lock(m_Mutex);
    if (!m_File.isOpen())
        return false;
    const QByteArray line = SessionEventToJsonLine(event);
    if (m_File.write(line) != line.size())
        return false;
    if (m_File.write("\n", 1) != 1)
        return false;
    if (!m_File.flush()) {
        CloseLocked();
        return false;
    }
    ++m_Count;
    return true;
}

int SessionEventWriter::EventCount() const
{
    const std::lock_guard lock(m_Mutex);
    return m_Count;
}

bool SessionEventWriter::IsOpen() const
{
    const std::lock_guard lock(m_Mutex);
    return m_File.isOpen();
}

void SessionEventWriter::Close()
{
    const std::lock_guard lock(m_Mutex);
    CloseLocked();
}

void SessionEventWriter::CloseLocked()
{
    if (m_File.isOpen()) {
        m_File.flush();
        m_File.close();
    }
    m_Path.clear();
}

} // namespace korvane
