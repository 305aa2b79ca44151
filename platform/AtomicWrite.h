#pragma once

#include <QByteArray>
#include <QString>

namespace korvane::platform {

enum class FileAccess {
    // The permissions of the file being replaced, or the usual ones for a new file.
    Usual,
    // Readable and writable by the owner only, from the first byte on.
    OwnerOnly,
};

// Replaces the file at `path` with `bytes`, or leaves it exactly as it was.
// The bytes go to a temporary file beside the target; every write, the flush
// to the disk and the close are checked before that file is renamed over the
// target, so a full disk, a failing device or a kill at any moment leaves
// either the old or the new file, never a shortened one. On failure
// `reason` receives the system's own text (such as "No space left on
// device"), `failedStep` the step that failed, and nothing is left behind.
enum class AtomicWriteStep { Create, Write, Sync, Close, Rename };
bool ReplaceFileContents(const QString& path, const QByteArray& bytes, QString* reason = nullptr,
                         FileAccess access = FileAccess::Usual, AtomicWriteStep* failedStep = nullptr);

// Removes the temporaries that writers of `path` left behind when they were
// killed mid-write. A temporary that a writer (of this process or another)
// still holds is left alone. Returns how many were removed.
int RemoveStaleTemporaries(const QString& path);

// Tests make one step fail the way a device would.
// Returns the error number the step should fail with, or 0 to let it run.
using AtomicWriteFault = int (*)(AtomicWriteStep step);
void SetAtomicWriteFaultForTesting(AtomicWriteFault fault);

} // namespace korvane::platform
