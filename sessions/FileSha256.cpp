#include "sessions/FileSha256.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include "sessions/Sha256.h"

namespace korvane {

namespace {

struct Cache {
    QMutex mutex;
    QHash<FileHashCacheKey, QString> digests;
};

Cache& TheCache()
{
    static Cache cache;
    return cache;
}

} // namespace

size_t qHash(const FileHashCacheKey& key, size_t seed) noexcept
{
    return ::qHash(key.absolutePath, seed) ^ ::qHash(key.modifiedMs, seed) ^ ::qHash(key.size, seed);
}

QString FileSha256(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return {};
    const FileHashCacheKey key{info.absoluteFilePath(), info.lastModified().toMSecsSinceEpoch(), info.size()};
    Cache& cache = TheCache();
    {
        const QMutexLocker lock(&cache.mutex);
        const auto found = cache.digests.constFind(key);
        if (found != cache.digests.constEnd())
            return *found;
    }
    // Read without the lock: hashing one large file must not hold up
    // look-ups of others.
    QFile file(key.absolutePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    Sha256 hash;
    constexpr qint64 kBlock = 1 << 20;
    QByteArray block(kBlock, Qt::Uninitialized);
    while (!file.atEnd()) {
        const qint64 read = file.read(block.data(), kBlock);
        if (read <= 0)
            break;
        hash.Add(block.constData(), static_cast<size_t>(read));
    }
    const QString digest = hash.HexDigest();
    const QMutexLocker lock(&cache.mutex);
    cache.digests.insert(key, digest);
    return digest;
}

qsizetype FileSha256CacheSize()
{
    Cache& cache = TheCache();
    const QMutexLocker lock(&cache.mutex);
    return cache.digests.size();
}

} // namespace korvane
