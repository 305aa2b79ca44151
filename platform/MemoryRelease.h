#pragma once

namespace korvane::platform {

// Hands the heap's free pages back to the system. Work that frees a lot of
// memory on many threads before the next step allocates on other threads
// otherwise keeps it resident, and the next step's peak adds to it.
void ReleaseFreedMemory();

} // namespace korvane::platform
