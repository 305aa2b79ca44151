#include "core/logging/RunningSessions.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include <memory>

namespace korvane::logging {

namespace {

QString LockPathOf(const QString& sessionLogPath)
{
    return sessionLogPath + QStringLiteral(".lock");
}

// Only a holder that no longer runs makes a lock stale, never its age.
void OnlyDeadHoldersAreStale(QLockFile& lock)
{
    lock.setStaleLockTime(0);
}

} // namespace

void MarkSessionRunning(const QString& sessionLogPath)
{
    // Released, and its file removed, when the process ends normally.
    static std::unique_ptr<QLockFile> s_Running;
    s_Running = std::make_unique<QLockFile>(LockPathOf(sessionLogPath));
    OnlyDeadHoldersAreStale(*s_Running);
    s_Running->tryLock(0);
}

bool OtherSessionRunning(const QString& folder, const QString& ownSessionLogPath)
{
    if (folder.isEmpty())
        return false;
    const QDir dir(folder);
    const QString own = QFileInfo(LockPathOf(ownSessionLogPath)).fileName();
    for (const QString& name : dir.entryList({QStringLiteral("session-*.log.lock")}, QDir::Files)) {
        if (name == own)
            continue;
        QLockFile probe(dir.filePath(name));
        OnlyDeadHoldersAreStale(probe);
        // Taking it means its holder is gone; letting it go removes the file.
        if (probe.tryLock(0)) {
            probe.unlock();
            continue;
        }
        if (probe.error() == QLockFile::LockFailedError)
            return true;
    }
    return false;
}

} // namespace korvane::logging
