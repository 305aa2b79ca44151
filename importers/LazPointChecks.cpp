#include "importers/LasHeaderProbe.h"

#include "importers/LazChunkTable.h"

#include <algorithm>
#include <array>
#include <vector>

namespace korvane::lasheader {
namespace {

constexpr std::uint64_t kLaszipVlrFixedBytes = 34;
constexpr std::uint64_t kLaszipItemBytes = 6;
constexpr std::uint16_t kPointwiseCompressor = 1;
constexpr std::uint16_t kLayeredCompressor = 3;
constexpr std::uint32_t kVariableChunks = 0xFFFFFFFFu;

// The item kinds of a laszip record that LASzip reads, with the size each
// needs (0: any size of at least one byte) and the versions it decodes. A
// record it cannot use makes its open fail, and that failure leaks.
struct LaszipItemRule {
    std::uint16_t type;
    std::uint16_t size;
    std::uint16_t versions; // bit v set: version v is read
};
constexpr std::array<LaszipItemRule, 10> kLaszipItems = {{
    {0, 0, 0b110},    // extra bytes
    {6, 20, 0b110},   // LAS 1.0-1.3 point
    {7, 8, 0b110},    // GPS time
    {8, 6, 0b110},    // RGB
    {9, 29, 0b10},    // wave packet
    {10, 30, 0b11100}, // LAS 1.4 point
    {11, 6, 0b11100},  // LAS 1.4 RGB
    {12, 8, 0b11100},  // LAS 1.4 RGB and NIR
    {13, 29, 0b11000}, // LAS 1.4 wave packet
    {14, 0, 0b11100},  // LAS 1.4 extra bytes
}};
constexpr std::uint16_t kLastCompressor = 3;

// LASzip's arithmetic coder gives every symbol at least 1/2^15 of the range
// and decodes at least one 64- or 128-symbol model per point, so the range
// shrinks by a fixed fraction per point and a byte of output holds at most a
// few thousand points (about 2900; 45 000 if only a bit model were left).
// 2^18 per byte stays far above either, so no real file is refused, while a
// count of billions in a file of a few hundred bytes is.
constexpr std::uint64_t kMaxPointsPerCompressedByte = std::uint64_t(1) << 18;

// The laszip record as LASzip itself checks it before reading any point.
bool CheckLaszipItems(HeaderProbe& probe, const unsigned char* record, std::uint64_t items,
                      std::uint64_t recordLength)
{
    const std::uint16_t compressor = ReadLe<std::uint16_t>(record);
    const std::uint16_t coder = ReadLe<std::uint16_t>(record + 2);
    if (compressor > kLastCompressor || coder != 0)
        return probe.Fail("the laszip record names compressor " + Num(compressor) + " with coder " + Num(coder));
    std::uint64_t total = 0;
    for (std::uint64_t i = 0; i < items; ++i) {
        const unsigned char* item = record + kLaszipVlrFixedBytes + kLaszipItemBytes * i;
        const std::uint16_t type = ReadLe<std::uint16_t>(item);
        const std::uint16_t size = ReadLe<std::uint16_t>(item + 2);
        const std::uint16_t version = ReadLe<std::uint16_t>(item + 4);
        const auto rule = std::find_if(kLaszipItems.begin(), kLaszipItems.end(),
                                       [type](const LaszipItemRule& r) { return r.type == type; });
        const bool known = rule != kLaszipItems.end() && (rule->size == 0 ? size > 0 : size == rule->size)
            && version < 16 && (rule->versions >> version & 1) != 0;
        if (!known)
            return probe.Fail("laszip item " + Num(i) + " (type " + Num(type) + ", " + Num(size) + " bytes, version "
                              + Num(version) + ") cannot be decoded");
        total += size;
    }
    if (total != recordLength)
        return probe.Fail("the laszip items add up to " + Num(total) + " bytes, but point records have "
                          + Num(recordLength));
    return true;
}

// The layers an item of the layered compressor keeps in every chunk: those
// of a LAS 1.4 point, its colours, its wave packet, one per extra byte. Zero
// for an item read without layers, whose chunks this walk cannot follow.
std::uint64_t LayersOf(std::uint16_t type, std::uint16_t size, std::uint16_t version)
{
    if (version < 3)
        return 0;
    switch (type) {
    case 10: return 9;
    case 11: return 1;
    case 12: return 2;
    case 13: return 1;
    case 14: return size;
    default: return 0;
    }
}

// The layers of every chunk of the layered compressor; 0 for other
// compressors and for items whose layers are not known.
std::uint64_t ChunkLayers(const unsigned char* record, std::uint64_t items)
{
    if (ReadLe<std::uint16_t>(record) != kLayeredCompressor)
        return 0;
    std::uint64_t layers = 0;
    for (std::uint64_t i = 0; i < items; ++i) {
        const unsigned char* item = record + kLaszipVlrFixedBytes + kLaszipItemBytes * i;
        const std::uint64_t itemLayers = LayersOf(ReadLe<std::uint16_t>(item), ReadLe<std::uint16_t>(item + 2),
                                                  ReadLe<std::uint16_t>(item + 4));
        if (itemLayers == 0)
            return 0;
        layers += itemLayers;
    }
    return layers;
}

// What LASzip needs of the chunks of a file: how many points each holds
// (kVariableChunks: each chunk says) and how many layers each stores.
struct ChunkLayout {
    std::uint32_t chunkSize = 0;
    std::uint64_t layers = 0;
};

// A chunk of the layered compressor is its first point stored plainly, its
// point count, the byte size of every layer and then the layers, and LASzip
// allocates what the sizes say before it reads a byte of them. The chunk at
// `start` may fill `room` bytes; with `exact` (its size from the chunk table)
// it must fill them all, and it must hold `points` points. *end receives
// where it ends, or 0 when a chunk without a size from the table is cut
// before its sizes: LASzip's own reading reports that.
bool CheckLayeredChunk(HeaderProbe& probe, const HeaderFacts& facts, const ChunkLayout& layout, std::uint64_t chunk,
                       std::uint64_t start, std::uint64_t room, bool exact, std::uint64_t points, std::uint64_t* end)
{
    *end = 0;
    const std::uint64_t fixedBytes = facts.recordLength + 4 + 4 * layout.layers;
    std::uint32_t count = 0;
    std::vector<std::uint32_t> sizes(layout.layers);
    if (fixedBytes > room || !probe.At(start + facts.recordLength, &count)
        || !probe.Read(start + facts.recordLength + 4, sizes.data(), 4 * layout.layers)) {
        if (exact)
            return probe.Fail("chunk " + Num(chunk) + " of " + Num(room) + " bytes cannot hold its first point, point "
                              "count and layer sizes");
        return true;
    }
    std::uint64_t asked = 0;
    for (const std::uint32_t size : sizes)
        asked += ReadLe<std::uint32_t>(reinterpret_cast<const unsigned char*>(&size));
    if (asked > room - fixedBytes || (exact && asked != room - fixedBytes))
        return probe.Fail("chunk " + Num(chunk) + " asks for " + Num(asked) + " bytes of compressed layers, but "
                          + Num(room - fixedBytes) + " bytes follow it");
    if (count != points)
        return probe.Fail("chunk " + Num(chunk) + " says it holds " + Num(count) + " points, where " + Num(points)
                          + " belong in it");
    *end = start + fixedBytes + asked;
    return true;
}

// Without a chunk table the layered chunks are found one after the other,
// each of the record's chunk size but the last.
bool CheckUntabledChunks(HeaderProbe& probe, const HeaderFacts& facts, const ChunkLayout& layout)
{
    std::uint64_t position = facts.pointOffset + 8;
    std::uint64_t left = facts.pointCount;
    for (std::uint64_t chunk = 0; left > 0 && position != 0; ++chunk) {
        const std::uint64_t points = std::min<std::uint64_t>(left, layout.chunkSize);
        if (!CheckLayeredChunk(probe, facts, layout, chunk, position, probe.Size() - position, false, points,
                               &position))
            return false;
        left -= points;
    }
    return true;
}

// The chunk table lists each chunk's size in bytes (and its point count when
// they vary), arithmetic coded. LASzip seeks to the chunks it lists and
// allocates an entry per chunk before it decodes one, so the table must tile
// the point data exactly and hold the header's points.
bool CheckChunkTable(HeaderProbe& probe, const HeaderFacts& facts, const ChunkLayout& layout, std::uint64_t table)
{
    const std::uint64_t first = facts.pointOffset + 8;
    const std::uint64_t chunkBytes = table - first;
    std::uint32_t version = 0;
    std::uint32_t chunks = 0;
    if (!probe.At(table, &version) || !probe.At(table + 4, &chunks))
        return probe.Fail("the chunk table at byte " + Num(table) + " cannot be read");
    if (version != 0)
        return probe.Fail("the chunk table at byte " + Num(table) + " has version " + Num(version));
    if (chunks > chunkBytes / facts.recordLength)
        return probe.Fail("the chunk table lists " + Num(chunks) + " chunks in " + Num(chunkBytes)
                          + " bytes of point data");
    const bool variable = layout.chunkSize == kVariableChunks;
    if (!variable) {
        const std::uint64_t needed = (facts.pointCount + layout.chunkSize - 1) / layout.chunkSize;
        if (chunks != needed)
            return probe.Fail("the chunk table lists " + Num(chunks) + " chunks, but " + Num(facts.pointCount)
                              + " points in chunks of " + Num(layout.chunkSize) + " make " + Num(needed));
    } else if (chunks > facts.pointCount) {
        return probe.Fail("the chunk table lists " + Num(chunks) + " chunks for " + Num(facts.pointCount) + " points");
    }
    QFile coded;
    if (!probe.OpenAt(table + 8, &coded))
        return probe.Fail("the chunk table at byte " + Num(table) + " cannot be read");
    LazChunkTableDecoder decoder(coded, variable);
    std::uint64_t start = first;
    std::uint64_t pointsBefore = 0;
    for (std::uint32_t chunk = 0; chunk < chunks; ++chunk) {
        LazChunkEntry entry;
        if (!decoder.Next(&entry))
            return probe.Fail("the chunk table's entry for chunk " + Num(chunk) + " runs past the end of the file");
        if (entry.bytes < facts.recordLength)
            return probe.Fail("chunk " + Num(chunk) + " of " + Num(entry.bytes)
                              + " bytes cannot hold its first point of " + Num(facts.recordLength) + " bytes");
        if (entry.bytes > table - start)
            return probe.Fail("chunk " + Num(chunk) + " of " + Num(entry.bytes) + " bytes at byte " + Num(start)
                              + " runs past the chunk table at byte " + Num(table));
        const std::uint64_t points
            = variable ? entry.points : std::min<std::uint64_t>(layout.chunkSize, facts.pointCount - pointsBefore);
        if (points == 0 || points > facts.pointCount - pointsBefore)
            return probe.Fail("chunk " + Num(chunk) + " holds " + Num(points) + " points, where "
                              + Num(facts.pointCount - pointsBefore) + " of the header's "
                              + Num(facts.pointCount) + " are left");
        std::uint64_t end = 0;
        if (layout.layers != 0
            && !CheckLayeredChunk(probe, facts, layout, chunk, start, entry.bytes, true, points, &end))
            return false;
        start += entry.bytes;
        pointsBefore += points;
    }
    if (start != table)
        return probe.Fail("the chunk table's " + Num(chunks) + " chunks end at byte " + Num(start)
                          + ", but the chunk table starts at byte " + Num(table));
    if (pointsBefore != facts.pointCount)
        return probe.Fail("the chunk table's chunks hold " + Num(pointsBefore) + " points, but the header declares "
                          + Num(facts.pointCount));
    return true;
}

} // namespace

bool CheckCompressedPoints(HeaderProbe& probe, const HeaderFacts& facts, const QByteArray& laszipRecord)
{
    if (laszipRecord.size() < qsizetype(kLaszipVlrFixedBytes))
        return probe.Fail(laszipRecord.isNull() ? std::string("the point data is compressed but the laszip record is missing")
                                                : "the laszip record is only " + Num(laszipRecord.size()) + " bytes");
    const auto* record = reinterpret_cast<const unsigned char*>(laszipRecord.constData());
    const std::uint64_t items = ReadLe<std::uint16_t>(record + 32);
    if (items == 0 || std::uint64_t(laszipRecord.size()) != kLaszipVlrFixedBytes + kLaszipItemBytes * items)
        return probe.Fail("the laszip record of " + Num(laszipRecord.size()) + " bytes does not hold its "
                          + Num(items) + " item descriptions");
    if (!CheckLaszipItems(probe, record, items, facts.recordLength))
        return false;
    const std::uint64_t room = probe.Size() - facts.pointOffset;
    if (facts.pointCount / kMaxPointsPerCompressedByte > room)
        return probe.Fail(Num(facts.pointCount) + " compressed points cannot fit in the " + Num(room)
                          + " bytes after byte " + Num(facts.pointOffset));
    const std::uint16_t compressor = ReadLe<std::uint16_t>(record);
    if (compressor == kPointwiseCompressor)
        return true;
    // LASzip divides by the chunk size and indexes a table it never made
    // when it is 0.
    ChunkLayout layout;
    layout.chunkSize = ReadLe<std::uint32_t>(record + 12);
    layout.layers = ChunkLayers(record, items);
    if (compressor != 0 && layout.chunkSize == 0)
        return probe.Fail("the laszip record names chunked compressor " + Num(compressor) + " with chunks of 0 points");
    // Chunked data starts with the position of its chunk table (or −1, and
    // the position in the file's last 8 bytes). LASzip reads no chunk of a
    // file without points.
    std::int64_t stored = 0;
    if (!probe.At(facts.pointOffset, &stored))
        return facts.pointCount == 0 || probe.Fail("the chunk table position is missing");
    if (facts.pointCount == 0)
        return true;
    // A writer stopped before the table leaves the table's position pointing
    // at itself: LASzip then finds chunks of one size by reading on, but
    // cannot find chunks of varying size.
    if (stored == std::int64_t(facts.pointOffset)) {
        if (layout.chunkSize == kVariableChunks)
            return probe.Fail("the chunk table was never written, and chunks of varying size cannot be found "
                              "without it");
        return layout.layers == 0 || CheckUntabledChunks(probe, facts, layout);
    }
    std::int64_t table = stored;
    if (table == -1)
        probe.At(probe.Size() - 8, &table);
    const std::uint64_t first = facts.pointOffset + 8;
    if (table < std::int64_t(first) || std::uint64_t(table) > probe.Size() - 8)
        return probe.Fail("the chunk table at byte " + std::to_string(table) + " lies outside the point data from byte "
                          + Num(first) + " to the end of the " + Num(probe.Size()) + "-byte file");
    return CheckChunkTable(probe, facts, layout, std::uint64_t(table));
}

std::uint32_t LaszipFixedChunkSize(const QByteArray& laszipRecord)
{
    if (laszipRecord.size() < qsizetype(kLaszipVlrFixedBytes))
        return 0;
    const auto* record = reinterpret_cast<const unsigned char*>(laszipRecord.constData());
    if (ReadLe<std::uint16_t>(record) == kPointwiseCompressor)
        return 0;
    const auto chunk = ReadLe<std::uint32_t>(record + 12);
    return chunk == kVariableChunks ? 0 : chunk;
}

} // namespace korvane::lasheader
