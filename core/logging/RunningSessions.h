#pragma once

#include <QString>

namespace korvane::logging {

// A session log without the end marker means a crash only when no program
// still writes it: while a run goes on, it holds a lock file beside its
// session log ("<log>.lock") naming its process. A second start, which sees
// the first run's log as the newest, can so tell a running copy of Korvane
// from one that crashed.

// Holds the lock beside `sessionLogPath` until the process ends.
void MarkSessionRunning(const QString& sessionLogPath);
// True when a run other than the one writing `ownSessionLogPath` holds the
// lock of a session log in `folder`. Locks left by runs that were killed are
// removed on the way.
bool OtherSessionRunning(const QString& folder, const QString& ownSessionLogPath);

} // namespace korvane::logging
