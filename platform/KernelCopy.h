#pragma once

#include <cstdint>

namespace korvane::platform {

// The system offers no in-kernel copy between these two files.
inline constexpr std::int64_t kKernelCopyUnsupported = -2;

// Copies up to `bytes` bytes from the open file `source` to the open file
// `destination`, each at and advancing its own file offset, without passing
// the data through this process (copy_file_range on Linux). Returns the bytes
// copied, 0 at the end of the source, kKernelCopyUnsupported when the system
// or the file systems cannot (the caller then copies through a buffer; the
// offsets have not moved), or -1 on an error, with `systemMessage` set.
std::int64_t KernelCopyChunk(int source, int destination, std::int64_t bytes, char const** systemMessage);

} // namespace korvane::platform
