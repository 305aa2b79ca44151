#include "platform/AtomicWrite.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <atomic>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace korvane::platform {

namespace {

std::atomic<AtomicWriteFault> g_Fault{nullptr};

// Temporaries are named after their target: "<target>.kvtmp-<random>".
constexpr char kTemporaryInfix[] = ".kvtmp-";

// The error number a step is made to fail with by a test, else 0.
int InjectedFault(AtomicWriteStep step)
{
    const AtomicWriteFault fault = g_Fault.load();
    return fault ? fault(step) : 0;
}

struct Failure {
    QString* reason;
    AtomicWriteStep* failedStep;

    bool operator()(AtomicWriteStep step, const QString& text) const
    {
        if (reason)
            *reason = text;
        if (failedStep)
            *failedStep = step;
        return false;
    }
};

#ifndef Q_OS_WIN

QString SystemText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Runs one system call of a step; a fault injected for the step replaces it.
template <typename Call>
bool RunStep(AtomicWriteStep step, int& code, Call call)
{
    if (const int injected = InjectedFault(step)) {
        code = injected;
        return false;
    }
    if (call())
        return true;
    code = errno;
    return false;
}

bool WriteAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += n;
    }
    return true;
}

// A fresh file beside the target that no other writer can have opened.
int CreateTemporary(const QByteArray& target, mode_t mode, QByteArray& name)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        name = target + kTemporaryInfix + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// The writer's claim on its temporary file, held from its creation until it
// has been renamed or removed: a second descriptor, so the writing one can
// be closed (and its close checked) before the rename. A temporary nobody
// holds was left by a writer that died.
class TemporaryClaim
{
public:
    explicit TemporaryClaim(const QByteArray& name)
        : m_Fd(::open(name.constData(), O_RDONLY | O_CLOEXEC))
    {
        if (m_Fd >= 0)
            ::flock(m_Fd, LOCK_EX | LOCK_NB);
    }
    ~TemporaryClaim()
    {
        if (m_Fd >= 0)
            ::close(m_Fd);
    }
    TemporaryClaim(const TemporaryClaim&) = delete;
    TemporaryClaim& operator=(const TemporaryClaim&) = delete;

private:
    int m_Fd;
};

// Removes the file when no writer holds it; the claim taken here stops a
// writer from starting on it meanwhile (it never would: its names are new).
bool RemoveIfUnclaimed(const QByteArray& name)
{
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool unclaimed = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const bool removed = unclaimed && ::unlink(name.constData()) == 0;
    ::close(fd);
    return removed;
}

// The rename is durable only once the folder's entry is on the disk too. The
// file has been replaced by then, so a failure here changes nothing.
void SyncFolder(const QByteArray& target)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(target)).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

#endif

} // namespace

void SetAtomicWriteFaultForTesting(AtomicWriteFault fault)
{
    g_Fault.store(fault);
}

bool ReplaceFileContents(const QString& path, const QByteArray& bytes, QString* reason, FileAccess access,
                         AtomicWriteStep* failedStep)
{
    const Failure fail{reason, failedStep};
    if (path.isEmpty())
        return fail(AtomicWriteStep::Create, QStringLiteral("No file name"));
#ifdef Q_OS_WIN
    QSaveFile file(path);
    if (InjectedFault(AtomicWriteStep::Create) || !file.open(QIODevice::WriteOnly))
        return fail(AtomicWriteStep::Create, file.errorString());
    // QSaveFile renames even when its last buffered write failed; the explicit
    // flush catches that before the commit.
    if (InjectedFault(AtomicWriteStep::Write) || file.write(bytes) != bytes.size() || !file.flush()) {
        const QString text = file.errorString();
        file.cancelWriting();
        return fail(AtomicWriteStep::Write, text);
    }
    if (InjectedFault(AtomicWriteStep::Sync) || InjectedFault(AtomicWriteStep::Close)
        || InjectedFault(AtomicWriteStep::Rename) || !file.commit())
        return fail(AtomicWriteStep::Rename, file.errorString());
    (void)access;
    return true;
#else
    const QByteArray target = QFile::encodeName(path);
    const bool ownerOnly = access == FileAccess::OwnerOnly;
    QByteArray temporary;
    int code = 0;
    int fd = -1;
    AtomicWriteStep step = AtomicWriteStep::Create;
    if (!RunStep(step, code, [&] {
            fd = CreateTemporary(target, ownerOnly ? 0600 : 0666, temporary);
            return fd >= 0;
        }))
        return fail(step, SystemText(code));
    const TemporaryClaim claim(temporary);

    struct stat existing {};
    bool ok = true;
    if (ownerOnly)
        ok = ::fchmod(fd, 0600) == 0; // exact whatever the umask says
    else if (::stat(target.constData(), &existing) == 0)
        ok = ::fchmod(fd, existing.st_mode & 07777) == 0; // the user's permissions stay
    if (!ok)
        code = errno;
    ok = ok && RunStep(step = AtomicWriteStep::Write, code, [&] { return WriteAll(fd, bytes); });
    ok = ok && RunStep(step = AtomicWriteStep::Sync, code, [&] { return ::fsync(fd) == 0; });
    // The descriptor goes whatever happened; an injected fault only changes
    // what the close reports.
    const int closeCode = ::close(fd) == 0 ? InjectedFault(AtomicWriteStep::Close) : errno;
    if (ok && closeCode != 0) {
        ok = false;
        step = AtomicWriteStep::Close;
        code = closeCode;
    }
    ok = ok && RunStep(step = AtomicWriteStep::Rename, code, [&] {
             return ::rename(temporary.constData(), target.constData()) == 0;
         });
    if (!ok) {
        ::unlink(temporary.constData());
        return fail(step, SystemText(code));
    }
    SyncFolder(target);
    return true;
#endif
}

int RemoveStaleTemporaries(const QString& path)
{
    const QFileInfo target(path);
    const QString prefix = target.fileName() + QLatin1String(kTemporaryInfix);
    const QDir folder = target.absoluteDir();
    int removed = 0;
    for (const QString& name : folder.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System)) {
        // The listing's wildcard ignores case where the file system does.
        if (!name.startsWith(prefix))
            continue;
        const QString stale = folder.filePath(name);
#ifdef Q_OS_WIN
        // A temporary still being written is open without delete sharing.
        removed += QFile::remove(stale) ? 1 : 0;
#else
        removed += RemoveIfUnclaimed(QFile::encodeName(stale)) ? 1 : 0;
#endif
    }
    return removed;
}

} // namespace korvane::platform
