#pragma once

namespace korvane::platform {

// For the calling thread's background work that must not take the
// processor from the window's own threads (painting, GL uploads) when many
// such threads run at once, as the node loaders of a project of a hundred
// clouds do. The thread still runs whenever a core is free.
void RunBelowWindowPriority();

} // namespace korvane::platform
