#pragma once

#include <QString>

namespace korvane {

struct FileHashCacheKey {
    QString absolutePath;
    qint64 modifiedMs = 0;
    qint64 size = 0;

    bool operator==(const FileHashCacheKey&) const = default;
};

size_t qHash(const FileHashCacheKey& key, size_t seed = 0) noexcept;

// Lower-case hexadecimal SHA-256 of a file, remembered for the life of the
// process per (absolute path, modification time, size), so a cloud of many
// gigabytes is read once while it stays unchanged. Empty for anything that is
// not a readable regular file. Callable from any thread.
QString FileSha256(const QString& path);

// How many fingerprints the cache holds (tests and the benchmark look).
qsizetype FileSha256CacheSize();

} // namespace korvane
