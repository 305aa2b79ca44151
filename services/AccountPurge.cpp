#include "services/AccountPurge.h"

#include "core/logging/LogFiles.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace korvane::account {

bool IsKeptPath(const QString& path, const QStringList& keep)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    for (const QString& entry : keep) {
        if (!entry.isEmpty() && QFileInfo(entry).absoluteFilePath() == absolute)
            return true;
    }
    return false;
}

int PurgeFolderFiles(const QString& folder, const QStringList& keep)
{
    int removed = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!IsKeptPath(path, keep) && QFile::remove(path))
            ++removed;
    }
    return removed;
}

int PurgeAppDataFiles(const QString& appDataFolder, const QStringList& keep)
{
    if (appDataFolder.isEmpty())
        return 0;
    int count = PurgeFolderFiles(appDataFolder + QStringLiteral("/logs"), keep)
        + PurgeFolderFiles(appDataFolder + QStringLiteral("/crashes"), keep);
    const QString diagnostics = appDataFolder + QStringLiteral("/diagnostics.log");
    if (QFileInfo::exists(diagnostics) && !IsKeptPath(diagnostics, keep) && QFile::remove(diagnostics))
        ++count;
    return count;
}

void PurgeLocalAccountData()
{
    const QStringList keep{logging::DiagnosticsLogPath(), logging::CurrentSessionLogPath()};
    PurgeAppDataFiles(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), keep);
    logging::RequestLogTruncation();
    logging::SetSessionLogPaths(logging::SessionLogDirectory(), logging::CurrentSessionLogPath(), QString());
}

} // namespace korvane::account
