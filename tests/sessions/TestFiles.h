/*
 * Writes or reads a whole file in one call; WriteBytes succeeds only if every byte is written, and
 * ReadBytes returns empty bytes when open fails.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace korvane::test {

inline bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace korvane::test
