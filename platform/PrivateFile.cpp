#include "platform/PrivateFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace korvane::platform {

namespace {

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

#ifndef Q_OS_WIN

QString SystemText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Missing folders are created owner-only from the start, parents included,
// so a permissive umask never opens them for a moment.
bool MakeFolders(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return true;
    const QString parent = QFileInfo(folder).absolutePath();
    if (parent != folder && !MakeFolders(parent))
        return false;
    return ::mkdir(QFile::encodeName(folder).constData(), 0700) == 0 || errno == EEXIST;
}

// Creates the folder and its parents; the last component is made (or made
// again) owner-only, and must belong to this user.
bool EnsurePrivateFolder(const QString& folder, QString* error)
{
    if (!MakeFolders(folder)) {
        SetError(error, QStringLiteral("Cannot create folder '%1'").arg(folder));
        return false;
    }
    const QByteArray native = QFile::encodeName(folder);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        SetError(error, QStringLiteral("'%1' is not a folder").arg(folder));
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        SetError(error, QStringLiteral("Folder '%1' belongs to another user").arg(folder));
        return false;
    }
    if ((info.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0) {
        SetError(error, QStringLiteral("Cannot restrict folder '%1': %2").arg(folder, SystemText()));
        return false;
    }
    return true;
}

bool WriteAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

#endif

} // namespace

bool WritePrivateFile(const QString& path, const QByteArray& bytes, QString* error)
{
    const QString folder = QFileInfo(path).absolutePath();
#ifdef Q_OS_WIN
    // The per-user application data folder is already closed to other users
    // by its inherited access list.
    if (!QDir().mkpath(folder)) {
        SetError(error, QStringLiteral("Cannot create folder '%1'").arg(folder));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        SetError(error, QStringLiteral("Cannot open '%1' for write: %2").arg(path, file.errorString()));
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        SetError(error, QStringLiteral("Short write to '%1'").arg(path));
        return false;
    }
    if (!file.commit()) {
        SetError(error, QStringLiteral("Commit failed for '%1': %2").arg(path, file.errorString()));
        return false;
    }
    return true;
#else
    if (!EnsurePrivateFolder(folder, error))
        return false;
    QByteArray pattern = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        SetError(error, QStringLiteral("Cannot open '%1' for write: %2").arg(path, SystemText()));
        return false;
    }
    // mkstemp already asks for 0600; the explicit mode makes it exact
    // whatever the umask says.
    bool ok = ::fchmod(fd, 0600) == 0;
    QString reason = ok ? QString() : QStringLiteral("Cannot restrict '%1': %2").arg(path, SystemText());
    if (ok && !WriteAll(fd, bytes)) {
        ok = false;
        reason = QStringLiteral("Short write to '%1': %2").arg(path, SystemText());
    }
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        reason = QStringLiteral("Commit failed for '%1': %2").arg(path, SystemText());
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        reason = QStringLiteral("Commit failed for '%1': %2").arg(path, SystemText());
    }
    if (ok && ::rename(pattern.constData(), QFile::encodeName(path).constData()) != 0) {
        ok = false;
        reason = QStringLiteral("Commit failed for '%1': %2").arg(path, SystemText());
    }
    if (!ok) {
        ::unlink(pattern.constData());
        SetError(error, reason);
    }
    return ok;
#endif
}

} // namespace korvane::platform
