#include "project/ProjectLock.h"

#include <QDateTime>
#include <QFileInfo>

namespace korvane {

namespace {

// A lock file whose holder cannot be read (empty, or written by something
// else) is left alone for this long: its maker may still be writing it.
constexpr qint64 kUnreadableLockGraceMs = 5000;

} // namespace

ProjectLock::ProjectLock(const QString& projectFilePath)
    : m_LockFilePath(LockFilePathFor(projectFilePath))
    , m_Lock(m_LockFilePath)
{
    // A project stays open for days: only a holder that no longer runs
    // makes its lock stale, never the lock's age.
    m_Lock.setStaleLockTime(0);
}

QString ProjectLock::LockFilePathFor(const QString& projectFilePath)
{
    // Two paths to one file (a link, "..") share its lock.
    const QFileInfo info(projectFilePath);
    const QString canonical = info.canonicalFilePath();
    return (canonical.isEmpty() ? info.absoluteFilePath() : canonical) + QStringLiteral(".lock");
}

bool ProjectLock::IsLockFile(const QString& fileName)
{
    // QLockFile briefly adds ".rmlock" while it takes over a stale lock.
    return fileName.contains(QLatin1String(".kvp.lock"), Qt::CaseInsensitive);
}

bool ProjectLock::Guards(const QString& projectFilePath) const
{
    return LockFilePathFor(projectFilePath) == m_LockFilePath;
}

ProjectLock::Outcome ProjectLock::Acquire()
{
    if (m_Lock.isLocked())
        return Outcome::Held;
    m_HolderProcessId = 0;
    m_HolderHost.clear();
    m_Error.clear();
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_Lock.tryLock(0))
            return Outcome::Held;
        if (m_Lock.error() != QLockFile::LockFailedError) {
            m_Error = m_Lock.error() == QLockFile::PermissionError
                          ? QStringLiteral("no permission to create %1").arg(m_LockFilePath)
                          : QStringLiteral("%1 could not be created").arg(m_LockFilePath);
            return Outcome::NotPossible;
        }
        QString application;
        if (m_Lock.getLockInfo(&m_HolderProcessId, &m_HolderHost, &application))
            return Outcome::HeldElsewhere;
        // Nothing names a holder that could still be running: once its maker
        // has had time to fill it, it guards nothing.
        const QDateTime written = QFileInfo(m_LockFilePath).lastModified();
        if (!written.isValid() || written.msecsTo(QDateTime::currentDateTime()) < kUnreadableLockGraceMs
            || !m_Lock.removeStaleLockFile())
            return Outcome::HeldElsewhere;
    }
    return Outcome::HeldElsewhere;
}

} // namespace korvane
