/*
 * Resolves the path to an absolute one with native separators, then hands it to the platform
 * helpers that build and start the file-manager command.
 */
#include "dialogs/RevealInFileManager.h"

#include "platform/FileManagerReveal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace korvane::RevealInFileManager {

bool Reveal(const QString& path)
{
    const QString native = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    return StartFileManager(RevealFileCommand(native, ExplorerArguments(native)));
}

QString RevealLabel()
{
    return QCoreApplication::translate("RevealInFileManager", "Show in Explorer");
}

} // namespace korvane::RevealInFileManager
