#pragma once

#include <QString>
#include <QStringList>

namespace korvane::account {

// After a confirmed account deletion: removes the program's own logs and crash
// files from the application data folder (this run's open logs are kept and
// emptied by the log handler instead). Projects and data files are never
// touched.
void PurgeLocalAccountData();
int PurgeAppDataFiles(const QString& appDataFolder, const QStringList& keep);
int PurgeFolderFiles(const QString& folder, const QStringList& keep);
bool IsKeptPath(const QString& path, const QStringList& keep);

} // namespace korvane::account
