#pragma once

#include <QString>

namespace korvane {

// The text of the exception being handled, for a message box: inside a catch
// block only. An allocation that failed reads "not enough memory".
QString CurrentExceptionText();

// Runs an importer's body so that no exception leaves it: an allocation sized
// from a damaged file or a library error becomes a false result and a message.
// `message` holds %1 for the file's path and %2 for the reason.
template <typename Call>
bool GuardImport(const QString& message, const QString& path, QString* error, Call&& call)
{
    try {
        return call();
    } catch (...) {
        if (error)
            *error = message.arg(path, CurrentExceptionText());
    }
    return false;
}

} // namespace korvane
