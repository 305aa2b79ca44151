#include "importers/LasFileChecks.h"

#include "importers/LasHeaderProbe.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace korvane {
namespace {

using namespace lasheader;

constexpr qint64 kHeaderBytes = 227;
constexpr qint64 kLas14HeaderBytes = 375;
constexpr qint64 kExtendedCountOffset = 247;

using HeaderBlock = std::array<unsigned char, kHeaderBytes>;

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
constexpr std::uint16_t kLaszipRecordId = 22204;

// The smallest record each point format 0..10 needs.
constexpr std::array<std::uint64_t, 11> kFormatRecordBytes = {20, 28, 26, 34, 57, 63, 30, 36, 38, 59, 67};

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
    if (!CheckLayout(probe, header, &facts) || !CheckVlrs(probe, facts, &laszipRecord) || !facts.compressed)
        return 0;
    return LaszipFixedChunkSize(laszipRecord);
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
