/*
 * Replaces files in one rename step: a copy or a converter's output is written under a partial
 * name, then renamed over the target, with any error reported as text.
 */
#include "mainwindow/export/ReplaceFile.h"

#include <filesystem>
#include <system_error>

namespace korvane {

namespace {

// Goes through QString's UTF-16 form so UTF-8 paths keep their non-ASCII names instead of being
// read in the platform's narrow encoding.
std::filesystem::path PathOf(const std::string& utf8)
{
    return std::filesystem::path(QString::fromStdString(utf8).toStdU16String());
}

// Returns false so callers can end with return Fail(...); the message is dropped when error is
// null.
bool Fail(std::string* error, std::string message)
{
    if (error)
        *error = std::move(message);
    return false;
}

} // namespace

QString PartialPathFor(const QString& target)
{
    return target + QStringLiteral(".partial");
}

bool ReplaceFile(const std::string& partial, const std::string& target, std::string* error)
{
    std::error_code code;
    std::filesystem::rename(PathOf(partial), PathOf(target), code);
    if (code)
        return Fail(error, "Could not replace the existing file: " + target + " (" + code.message() + ")");
    return true;
}

bool CopyThenReplace(const std::string& source, const std::string& partial, const std::string& target,
                     std::string* error)
{
    std::error_code code;
    std::filesystem::copy_file(PathOf(source), PathOf(partial), std::filesystem::copy_options::overwrite_existing,
                               code);
    if (code)
        return Fail(error, "Could not write: " + target + " (" + code.message() + ")");
    return ReplaceFile(partial, target, error);
}

} // namespace korvane
