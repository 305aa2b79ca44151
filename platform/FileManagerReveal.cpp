#include "platform/FileManagerReveal.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace korvane {

FileManagerCommand RevealFileCommand(const QString& nativePath, const QStringList& explorerArguments)
{
#ifdef Q_OS_WIN
    Q_UNUSED(nativePath);
    return {QStringLiteral("explorer.exe"), explorerArguments};
#else
    Q_UNUSED(explorerArguments);
    const QString folder = QFileInfo(QDir::fromNativeSeparators(nativePath)).absolutePath();
    return {QStringLiteral("xdg-open"), {QDir::toNativeSeparators(folder)}};
#endif
}

bool StartFileManager(const FileManagerCommand& command)
{
    return QProcess::startDetached(command.program, command.arguments, QString());
}

} // namespace korvane
