#pragma once

// Damage done in place to a little-endian tiled TIFF, the way a copy that
// stopped early, a failing disk or a faulty writer leaves it.
#include <QByteArray>
#include <QFile>

#include <cstdint>

namespace korvane::test {

namespace tiff_detail {

inline std::uint32_t Read(const QByteArray& bytes, qsizetype offset, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | std::uint8_t(bytes[offset + i]);
    return value;
}

inline void Write(QByteArray& bytes, qsizetype offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char(value >> (8 * i));
}

// The directory entry of `tag` in the first image, or -1.
inline qsizetype Entry(const QByteArray& bytes, std::uint32_t tag)
{
    const qsizetype ifd = Read(bytes, 4, 4);
    for (std::uint32_t i = 0; i < Read(bytes, ifd, 2); ++i) {
        if (Read(bytes, ifd + 2 + 12 * i, 2) == tag)
            return ifd + 2 + 12 * i;
    }
    return -1;
}

// The `index`th value of a SHORT or LONG tag: where it is and its width.
struct Value {
    qsizetype at = -1;
    int size = 0;
};
inline Value ValueOf(const QByteArray& bytes, std::uint32_t tag, std::uint32_t index)
{
    const qsizetype entry = Entry(bytes, tag);
    if (entry < 0)
        return {};
    const std::uint32_t type = Read(bytes, entry + 2, 2);
    const std::uint32_t count = Read(bytes, entry + 4, 4);
    if ((type != 3 && type != 4) || index >= count)
        return {};
    const int size = type == 3 ? 2 : 4;
    const bool inEntry = count * size <= 4;
    return {(inEntry ? entry + 8 : qsizetype(Read(bytes, entry + 8, 4))) + size * qsizetype(index), size};
}

// Reads the file, lets `change` alter its bytes and writes them back; false
// when it is no little-endian TIFF or `change` refuses.
template <typename Change>
bool Rewrite(const QString& path, Change change)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    if (!bytes.startsWith("II*") || !change(bytes))
        return false;
    return file.seek(0) && file.write(bytes) == bytes.size();
}

} // namespace tiff_detail

enum class TileDamage {
    Missing,   // its data lies past the end of the file
    Scrambled, // its bytes are changed (a compressed tile then fails to decode)
};

// Damages the tile with the given index (row by row, the first tile 0).
inline bool DamageTiffTile(const QString& path, std::uint32_t tile, TileDamage damage)
{
    using namespace tiff_detail;
    return Rewrite(path, [&](QByteArray& bytes) {
        const Value offset = ValueOf(bytes, 324, tile); // TileOffsets
        const Value count = ValueOf(bytes, 325, tile);  // TileByteCounts
        if (offset.at < 0 || count.at < 0)
            return false;
        if (damage == TileDamage::Missing) {
            if (offset.size != 4)
                return false;
            Write(bytes, offset.at, std::uint32_t(bytes.size()) + 4096);
            return true;
        }
        const qsizetype start = Read(bytes, offset.at, offset.size);
        const qsizetype length = Read(bytes, count.at, count.size);
        for (qsizetype i = 2; i < length; i += 3)
            bytes[start + i] = char(bytes[start + i] ^ 0x5A);
        return true;
    });
}

// Rewrites the tile width and length tags as 32-bit values: a small file
// whose tags ask for a huge tile buffer.
inline bool SetTiffTileSize(const QString& path, std::uint32_t tile)
{
    using namespace tiff_detail;
    return Rewrite(path, [&](QByteArray& bytes) {
        for (const std::uint32_t tag : {322u, 323u}) { // TileWidth, TileLength
            const qsizetype entry = Entry(bytes, tag);
            if (entry < 0)
                return false;
            const char type[6] = {4, 0, 1, 0, 0, 0}; // LONG, one value
            bytes.replace(entry + 2, 6, type, 6);
            Write(bytes, entry + 8, tile);
        }
        return true;
    });
}

} // namespace korvane::test
