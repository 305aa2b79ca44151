#include "platform/KernelCopy.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>
#include <unistd.h>
#endif

namespace korvane::platform {

std::int64_t KernelCopyChunk(int source, int destination, std::int64_t bytes, char const** systemMessage)
{
#ifdef Q_OS_LINUX
    for (;;) {
        const ssize_t copied = ::copy_file_range(source, nullptr, destination, nullptr, std::size_t(bytes), 0);
        if (copied >= 0)
            return copied;
        if (errno == EINTR)
            continue;
        // Older kernels refuse copies across file systems, some file systems
        // refuse any: nothing has moved, a buffered copy takes over.
        if (errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP || errno == EBADF)
            return kKernelCopyUnsupported;
        if (systemMessage)
            *systemMessage = std::strerror(errno);
        return -1;
    }
#else
    Q_UNUSED(source);
    Q_UNUSED(destination);
    Q_UNUSED(bytes);
    Q_UNUSED(systemMessage);
    return kKernelCopyUnsupported;
#endif
}

} // namespace korvane::platform
