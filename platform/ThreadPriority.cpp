#include "platform/ThreadPriority.h"

#include <QThread>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace korvane::platform {

void RunBelowWindowPriority()
{
#ifdef Q_OS_LINUX
    // Qt maps its priorities onto the normal policy's single level, so the
    // threads would still share the cores equally; the nice value weighs
    // them apart, and on Linux it belongs to the thread.
    constexpr int kBackgroundNice = 10;
    const auto thread = id_t(gettid());
    if (getpriority(PRIO_PROCESS, thread) < kBackgroundNice)
        setpriority(PRIO_PROCESS, thread, kBackgroundNice);
#else
    QThread::currentThread()->setPriority(QThread::LowPriority);
#endif
}

} // namespace korvane::platform
