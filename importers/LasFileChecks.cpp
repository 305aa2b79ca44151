#include "importers/LasFileChecks.h"

#include "importers/LazChunkTable.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace korvane {
namespace {

constexpr qint64 kHeaderBytes = 227;
constexpr qint64 kLas14HeaderBytes = 375;
constexpr qint64 kExtendedCountOffset = 247;

using HeaderBlock = std::array<unsigned char, kHeaderBytes>;

template <typename T>
T ReadLe(const unsigned char* bytes)
{
    // The LAS format is little-endian, as is every platform we build for.
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

QString ToQString(const std::string& path)
{
    return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
}

bool HasSignature(const HeaderBlock& header)
{
    return std::memcmp(header.data(), "LASF", 4) == 0;
}

bool ReadHeaderBlock(QFile& file, HeaderBlock* header)
{
    return file.read(reinterpret_cast<char*>(header->data()), kHeaderBytes) == kHeaderBytes;
}

// A LAS 1.4 header may carry a 64-bit count beyond the 227-byte block; it wins
// whenever it can be read and is not zero.
std::uint64_t PointCountOf(QFile& file, const HeaderBlock& header)
{
    const std::uint64_t legacy = ReadLe<std::uint32_t>(header.data() + 107);
    const int major = header[24];
    const int minor = header[25];
    const int headerSize = ReadLe<std::uint16_t>(header.data() + 94);
    if (major != 1 || minor < 4 || headerSize < kLas14HeaderBytes)
        return legacy;
    std::array<unsigned char, 8> extended{};
    if (!file.seek(kExtendedCountOffset)
        || file.read(reinterpret_cast<char*>(extended.data()), 8) != 8)
        return legacy;
    const std::uint64_t count = ReadLe<std::uint64_t>(extended.data());
    return count != 0 ? count : legacy;
}

void BoundsOf(const HeaderBlock& header, double min[3], double max[3])
{
    for (int a = 0; a < 3; ++a) {
        max[a] = ReadLe<double>(header.data() + 179 + 16 * a);
        min[a] = ReadLe<double>(header.data() + 187 + 16 * a);
    }
}

bool OpenHeader(const std::string& path, QFile& file, HeaderBlock* header)
{
    file.setFileName(ToQString(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return ReadHeaderBlock(file, header) && HasSignature(*header);
}

} // namespace

bool ReadLasHeaderBounds(const std::string& path, double* minX, double* minY, double* minZ,
                         double* maxX, double* maxY, double* maxZ)
{
    QFile file;
    HeaderBlock header{};
    if (!OpenHeader(path, file, &header))
        return false;
    double min[3];
    double max[3];
    BoundsOf(header, min, max);
    *minX = min[0];
    *minY = min[1];
    *minZ = min[2];
    *maxX = max[0];
    *maxY = max[1];
    *maxZ = max[2];
    return true;
}

bool ReadLasPointCount(const std::string& path, std::uint64_t* count)
{
    *count = 0;
    QFile file;
    HeaderBlock header{};
    if (!OpenHeader(path, file, &header))
        return false;
    *count = PointCountOf(file, header);
    return true;
}

bool ValidateLasFile(const std::string& path, std::string* error)
{
    const QString qpath = ToQString(path);
    const QFileInfo info(qpath);
    if (!info.exists()) {
        *error = "File does not exist: " + path;
        return false;
    }
    // A folder has no meaningful size and cannot be read as a file.
    if (info.isDir()) {
        *error = "Cannot stat file: " + path;
        return false;
    }
    const qint64 size = info.size();
    QFile file(qpath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = "Cannot open file: " + path;
        return false;
    }
    if (size < kHeaderBytes) {
        *error = "File is too small to be a valid LAS file (header is "
            + std::to_string(kHeaderBytes) + " bytes, file is " + std::to_string(size)
            + " bytes).";
        return false;
    }
    HeaderBlock header{};
    if (!ReadHeaderBlock(file, &header)) {
        *error = "Failed to read LAS header.";
        return false;
    }
    if (!HasSignature(header)) {
        *error = "Not a LAS/LAZ file (missing LASF signature).";
        return false;
    }
    const std::uint64_t recordLength = ReadLe<std::uint16_t>(header.data() + 105);
    if (recordLength == 0) {
        *error = "LAS header reports zero-length point records \u2014 file is malformed.";
        return false;
    }
    const std::uint64_t count = PointCountOf(file, header);
    double min[3];
    double max[3];
    BoundsOf(header, min, max);
    if (std::string problem = LasBoundsProblem(path, min, max, count); !problem.empty()) {
        *error = std::move(problem);
        return false;
    }
    const bool compressed = path.size() >= 4
        && (path.compare(path.size() - 4, 4, ".laz") == 0
            || path.compare(path.size() - 4, 4, ".LAZ") == 0);
    if (compressed)
        return true;
    const std::uint64_t offset = ReadLe<std::uint32_t>(header.data() + 96);
    const std::uint64_t expected = count * recordLength + offset;
    if (static_cast<std::uint64_t>(size) < expected) {
        *error = "LAS file is truncated. Header expects at least " + std::to_string(expected)
            + " bytes (" + std::to_string(count) + " points \u00d7 " + std::to_string(recordLength)
            + " bytes/record after a " + std::to_string(offset)
            + "-byte header), but the file is only " + std::to_string(size) + " bytes.";
        return false;
    }
    return true;
}

namespace {

constexpr std::uint64_t kVlrHeaderBytes = 54;
constexpr std::uint64_t kEvlrHeaderBytes = 60;
constexpr std::uint64_t kLaszipVlrFixedBytes = 34;
constexpr std::uint64_t kLaszipItemBytes = 6;
constexpr std::uint16_t kLaszipRecordId = 22204;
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

// The smallest record each point format 0..10 needs.
constexpr std::array<std::uint64_t, 11> kFormatRecordBytes = {20, 28, 26, 34, 57, 63, 30, 36, 38, 59, 67};

// LASzip's arithmetic coder gives every symbol at least 1/2^15 of the range
// and decodes at least one 64- or 128-symbol model per point, so the range
// shrinks by a fixed fraction per point and a byte of output holds at most a
// few thousand points (about 2900; 45 000 if only a bit model were left).
// 2^18 per byte stays far above either, so no real file is refused, while a
// count of billions in a file of a few hundred bytes is.
constexpr std::uint64_t kMaxPointsPerCompressedByte = std::uint64_t(1) << 18;

// Reads a header for the consistency check: the fields it needs sit in the
// first 375 bytes (fewer for older versions) and in records found by seeking.
class HeaderProbe
{
public:
    HeaderProbe(const std::string& path, std::string* error) : m_path(path), m_error(error) {}

    bool Open()
    {
        m_file.setFileName(ToQString(m_path));
        if (!m_file.open(QIODevice::ReadOnly))
            return false;
        m_size = static_cast<std::uint64_t>(m_file.size());
        return true;
    }

    std::uint64_t Size() const { return m_size; }

    // Reads sizeof(T) bytes at offset; false when the file ends before them.
    template <typename T>
    bool At(std::uint64_t offset, T* value)
    {
        unsigned char bytes[sizeof(T)];
        if (offset > m_size || m_size - offset < sizeof(T) || !m_file.seek(static_cast<qint64>(offset))
            || m_file.read(reinterpret_cast<char*>(bytes), sizeof(T)) != qint64(sizeof(T)))
            return false;
        *value = ReadLe<T>(bytes);
        return true;
    }

    bool Read(std::uint64_t offset, void* target, std::uint64_t length)
    {
        return offset <= m_size && m_size - offset >= length && m_file.seek(static_cast<qint64>(offset))
            && m_file.read(static_cast<char*>(target), static_cast<qint64>(length)) == qint64(length);
    }

    // A second reader of the same file, placed at offset.
    bool OpenAt(std::uint64_t offset, QFile* file) const
    {
        file->setFileName(ToQString(m_path));
        return offset <= m_size && file->open(QIODevice::ReadOnly) && file->seek(static_cast<qint64>(offset));
    }

    bool Fail(const std::string& detail)
    {
        *m_error = "Damaged LAS header in " + m_path + ": " + detail + ".";
        return false;
    }

private:
    std::string m_path;
    std::string* m_error;
    QFile m_file;
    std::uint64_t m_size = 0;
};

struct HeaderFacts {
    int minor = 0;
    std::uint64_t headerSize = 0;
    std::uint64_t pointOffset = 0;
    std::uint64_t vlrCount = 0;
    int format = 0;
    bool compressed = false;
    std::uint64_t recordLength = 0;
    std::uint64_t pointCount = 0;
};

std::string Num(std::uint64_t value)
{
    return std::to_string(value);
}

bool CheckLayout(HeaderProbe& probe, const HeaderBlock& header, HeaderFacts* facts)
{
    facts->minor = header[25];
    facts->headerSize = ReadLe<std::uint16_t>(header.data() + 94);
    facts->pointOffset = ReadLe<std::uint32_t>(header.data() + 96);
    facts->vlrCount = ReadLe<std::uint32_t>(header.data() + 100);
    facts->format = header[104] & 0x3F;
    facts->compressed = (header[104] & 0xC0) != 0;
    facts->recordLength = ReadLe<std::uint16_t>(header.data() + 105);
    facts->pointCount = ReadLe<std::uint32_t>(header.data() + 107);

    const std::uint64_t needed = facts->minor >= 4 ? kLas14HeaderBytes : facts->minor == 3 ? 235 : kHeaderBytes;
    if (facts->headerSize < needed)
        return probe.Fail("a LAS 1." + Num(facts->minor) + " header needs " + Num(needed)
                          + " bytes, but the header size is " + Num(facts->headerSize));
    if (facts->headerSize > probe.Size())
        return probe.Fail("the header size of " + Num(facts->headerSize) + " bytes exceeds the file size of "
                          + Num(probe.Size()) + " bytes");
    if (facts->pointOffset < facts->headerSize || facts->pointOffset > probe.Size())
        return probe.Fail("the point data offset " + Num(facts->pointOffset) + " lies outside the "
                          + Num(facts->headerSize) + "-byte header and the " + Num(probe.Size()) + "-byte file");
    if (facts->format >= int(kFormatRecordBytes.size()))
        return probe.Fail("point format " + Num(facts->format) + " does not exist");
    if (facts->recordLength < kFormatRecordBytes[facts->format])
        return probe.Fail("point records of " + Num(facts->recordLength) + " bytes are shorter than the "
                          + Num(kFormatRecordBytes[facts->format]) + " bytes of point format "
                          + Num(facts->format));
    if (facts->minor >= 4) {
        std::uint64_t extended = 0;
        if (!probe.At(kExtendedCountOffset, &extended))
            return probe.Fail("the LAS 1.4 point count cannot be read");
        facts->pointCount = std::max(facts->pointCount, extended);
    }
    for (int a = 0; a < 3; ++a) {
        const double scale = ReadLe<double>(header.data() + 131 + 8 * a);
        const double offset = ReadLe<double>(header.data() + 155 + 8 * a);
        if (!std::isfinite(scale) || scale == 0.0 || !std::isfinite(offset))
            return probe.Fail(std::string("the ") + "xyz"[a] + " scale factor or offset is zero or not a finite number");
    }
    return true;
}

// Walks the variable-length records between the header and the point data;
// hands back the laszip record's data when there is one.
bool CheckVlrs(HeaderProbe& probe, const HeaderFacts& facts, QByteArray* laszipRecord)
{
    const std::uint64_t room = facts.pointOffset - facts.headerSize;
    if (facts.vlrCount > room / kVlrHeaderBytes)
        return probe.Fail(Num(facts.vlrCount) + " variable-length records cannot fit in the " + Num(room)
                          + " bytes before the point data");
    std::uint64_t position = facts.headerSize;
    for (std::uint64_t i = 0; i < facts.vlrCount; ++i) {
        std::array<unsigned char, kVlrHeaderBytes> vlr{};
        if (position + kVlrHeaderBytes > facts.pointOffset || !probe.Read(position, vlr.data(), vlr.size()))
            return probe.Fail("variable-length record " + Num(i) + " runs into the point data at byte "
                              + Num(facts.pointOffset));
        const std::uint64_t length = ReadLe<std::uint16_t>(vlr.data() + 20);
        const std::uint64_t end = position + kVlrHeaderBytes + length;
        if (end > facts.pointOffset)
            return probe.Fail("variable-length record " + Num(i) + " of " + Num(length)
                              + " bytes runs into the point data at byte " + Num(facts.pointOffset));
        const bool laszip = std::memcmp(vlr.data() + 2, "laszip encoded", 15) == 0
            && ReadLe<std::uint16_t>(vlr.data() + 18) == kLaszipRecordId;
        if (laszip) {
            laszipRecord->resize(static_cast<qsizetype>(length));
            if (!probe.Read(position + kVlrHeaderBytes, laszipRecord->data(), length))
                return probe.Fail("the laszip record cannot be read");
        }
        position = end;
    }
    return true;
}

bool CheckUncompressedPoints(HeaderProbe& probe, const HeaderFacts& facts)
{
    const std::uint64_t room = probe.Size() - facts.pointOffset;
    if (facts.pointCount > room / facts.recordLength)
        return probe.Fail(Num(facts.pointCount) + " points of " + Num(facts.recordLength)
                          + " bytes do not fit in the " + Num(room) + " bytes after byte "
                          + Num(facts.pointOffset));
    return true;
}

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
// it must fill them all. It must hold `points` points (0: any number but 0).
// *end receives where it ends; false with *end at 0 when the file ends before
// its sizes, which LASzip's own reading reports.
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
    if (count == 0 || (points != 0 && count != points))
        return probe.Fail("chunk " + Num(chunk) + " says it holds " + Num(count) + " points, where "
                          + (points != 0 ? Num(points) : std::string("at least one")) + " belong in it");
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

bool CheckExtendedVlrs(HeaderProbe& probe, const HeaderFacts& facts)
{
    std::uint64_t start = 0;
    std::uint32_t count = 0;
    if (!probe.At(235, &start) || !probe.At(243, &count))
        return probe.Fail("the extended record fields cannot be read");
    if (count == 0)
        return true;
    if (start < facts.pointOffset || start > probe.Size())
        return probe.Fail("extended records start at byte " + Num(start) + ", outside the point data end and the "
                          + Num(probe.Size()) + "-byte file");
    if (count > (probe.Size() - start) / kEvlrHeaderBytes)
        return probe.Fail(Num(count) + " extended records cannot fit in the " + Num(probe.Size() - start)
                          + " bytes after byte " + Num(start));
    std::uint64_t position = start;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint64_t length = 0;
        if (!probe.At(position + 20, &length) || length > probe.Size() - position - kEvlrHeaderBytes)
            return probe.Fail("extended record " + Num(i) + " runs past the end of the "
                              + Num(probe.Size()) + "-byte file");
        position += kEvlrHeaderBytes + length;
    }
    return true;
}

} // namespace

bool CheckLasHeaderAgainstFile(const std::string& path, std::string* error, PlainPoints plain)
{
    HeaderProbe probe(path, error);
    // What is no LAS file at all, or cannot be opened, LASzip refuses by
    // itself before it trusts any field, and its own message says so best.
    if (!probe.Open())
        return true;
    HeaderBlock header{};
    if (!probe.Read(0, header.data(), header.size()) || !HasSignature(header))
        return true;
    HeaderFacts facts;
    QByteArray laszipRecord;
    if (!CheckLayout(probe, header, &facts) || !CheckVlrs(probe, facts, &laszipRecord))
        return false;
    if (facts.compressed) {
        if (!CheckCompressedPoints(probe, facts, laszipRecord))
            return false;
    } else if (plain == PlainPoints::MustAllBeThere && !CheckUncompressedPoints(probe, facts)) {
        return false;
    }
    return facts.minor < 4 || CheckExtendedVlrs(probe, facts);
}

std::uint32_t ReadLazChunkSize(const std::string& path)
{
    std::string refused;
    HeaderProbe probe(path, &refused);
    HeaderBlock header{};
    if (!probe.Open() || !probe.Read(0, header.data(), header.size()) || !HasSignature(header))
        return 0;
    HeaderFacts facts;
    QByteArray laszipRecord;
    if (!CheckLayout(probe, header, &facts) || !CheckVlrs(probe, facts, &laszipRecord) || !facts.compressed
        || laszipRecord.size() < qsizetype(kLaszipVlrFixedBytes))
        return 0;
    const auto* record = reinterpret_cast<const unsigned char*>(laszipRecord.constData());
    if (ReadLe<std::uint16_t>(record) == kPointwiseCompressor)
        return 0;
    const auto chunk = ReadLe<std::uint32_t>(record + 12);
    return chunk == kVariableChunks ? 0 : chunk;
}

std::string LasBoundsProblem(const std::string& path, const double min[3], const double max[3],
                             std::uint64_t pointCount)
{
    for (int a = 0; a < 3; ++a) {
        if (!std::isfinite(min[a]) || !std::isfinite(max[a]))
            return "The LAS header of " + path + " declares bounds that are not finite numbers.";
    }
    for (int a = 0; a < 3; ++a) {
        if (pointCount > 0 && min[a] > max[a])
            return "The LAS header of " + path + " declares a " + "xyz"[a] + " minimum above its maximum.";
    }
    return {};
}

} // namespace korvane
