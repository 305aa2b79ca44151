/*
 * While a LogCapture lives, every Qt log message is added to one shared list and then passed to
 * the handler that was installed before it. The constructor clears the list and installs the
 * static handler, and the destructor puts the previous handler back. The list is guarded by one
 * mutex, and Contains and Count search a copy taken under that lock.
 */
#include "ServiceTestSupport.h"

namespace korvane::test {

namespace {

QMutex s_Mutex;
QStringList s_Messages;
// Handler is static and cannot reach m_Previous, so the constructor copies the previous handler
// here for it to call.
QtMessageHandler s_Chained = nullptr;

} // namespace

LogCapture::LogCapture()
{
    QMutexLocker lock(&s_Mutex);
    s_Messages.clear();
    m_Previous = qInstallMessageHandler(&LogCapture::Handler);
    s_Chained = m_Previous;
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_Previous);
}

void LogCapture::Handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        QMutexLocker lock(&s_Mutex);
        s_Messages.append(message);
    }
    if (s_Chained)
        s_Chained(type, context, message);
}

QStringList LogCapture::Messages() const
{
    QMutexLocker lock(&s_Mutex);
    return s_Messages;
}

bool LogCapture::Contains(const QString& text) const
{
    return Count(text) > 0;
}

int LogCapture::Count(const QString& text) const
{
    int count = 0;
    for (const QString& message : Messages())
        count += message.contains(text) ? 1 : 0;
    return count;
}

} // namespace korvane::test
