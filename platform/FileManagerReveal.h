#pragma once

#include <QString>
#include <QStringList>

namespace korvane {

// A program and its arguments.
struct FileManagerCommand {
    QString program;
    QStringList arguments;
};

// How the desktop shows a file. Windows: Explorer with the file selected,
// given Explorer's arguments. Elsewhere no file manager selects a file in a
// standard way, so the containing folder is opened with xdg-open.
FileManagerCommand RevealFileCommand(const QString& nativePath, const QStringList& explorerArguments);

// Starts the command detached with an empty working directory; true when it
// started.
bool StartFileManager(const FileManagerCommand& command);

} // namespace korvane
