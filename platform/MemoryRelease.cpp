#include "platform/MemoryRelease.h"

#include <QtGlobal>

#if defined(Q_OS_WIN)
#include <malloc.h>
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

namespace korvane::platform {

void ReleaseFreedMemory()
{
#if defined(Q_OS_WIN)
    _heapmin();
#elif defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace korvane::platform
