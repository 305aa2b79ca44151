#pragma once

#include <QLockFile>
#include <QString>

namespace korvane {

// Marks a project as open in one running copy of Korvane: the file
// "<project file>.lock" beside the project file holds that copy's process id
// and host while the project is open there. Two copies writing one project
// would interleave their records in its shapefiles and each overwrite the
// other's project file, so a second copy refuses to open it. The lock of a
// copy that was killed is taken over without a question.
class ProjectLock
{
public:
    enum class Outcome {
        Held,          // this object guards the project now
        HeldElsewhere, // another running copy holds it: see HolderProcessId, HolderHost
        NotPossible,   // no lock file can be made there (a read-only folder)
    };

    explicit ProjectLock(const QString& projectFilePath);
    // Releases the lock when held.
    ~ProjectLock() = default;
    ProjectLock(const ProjectLock&) = delete;
    ProjectLock& operator=(const ProjectLock&) = delete;

    Outcome Acquire();
    bool IsHeld() const { return m_Lock.isLocked(); }
    // True when this lock is for the project file at `path`, by any path.
    bool Guards(const QString& projectFilePath) const;

    QString LockFilePath() const { return m_LockFilePath; }
    // Who holds the lock, after Acquire answered HeldElsewhere.
    qint64 HolderProcessId() const { return m_HolderProcessId; }
    QString HolderHost() const { return m_HolderHost; }
    // Why no lock file could be made, after Acquire answered NotPossible.
    QString Error() const { return m_Error; }

    // The lock file that guards the project file at `projectFilePath`.
    static QString LockFilePathFor(const QString& projectFilePath);
    // Lock files belong to a running program: copies of a project folder
    // leave them out.
    static bool IsLockFile(const QString& fileName);

private:
    QString m_LockFilePath;
    QLockFile m_Lock;
    qint64 m_HolderProcessId = 0;
    QString m_HolderHost;
    QString m_Error;
};

} // namespace korvane
