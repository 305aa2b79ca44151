/*
 * Keeps per-class point counts for an octree as 256 counters indexed by the classification byte.
 * ScanOctreeClassCounts computes them by reading every point record of octree.bin in blocks.
 * WriteClassCounts stores them as JSON in classcounts.json, ReadClassCounts loads that file back
 * with strict checks, and SumClassCounts adds up the counts of several octrees whose metadata has
 * them. Both reading functions fill a local array and copy it into the caller's only on success.
 */
#include "octree/ClassCounts.h"

#include "octree/OctreeFiles.h"
#include "platform/AtomicWrite.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace korvane {

namespace {

// Appended directly to the folder path, hence the leading separator.
constexpr const char* kClassCountsFile = "/classcounts.json";
// Upper limit of records per read; kMaxBlockBytes lowers it for wide records.
constexpr uint64_t kRecordsPerBlock = 65536;
// Bounds the scan buffer for records far wider than real ones.
constexpr uint64_t kMaxBlockBytes = uint64_t(64) << 20;

// No octree holds more points than a double counts exactly.
constexpr uint64_t kMaxClassCount = uint64_t(1) << 53;

// A count as stored: a whole number from 0 to the bound. Anything else marks
// the file as damaged rather than being cast into a count.
std::optional<uint64_t> CountOf(const nlohmann::json& value)
{
    // nlohmann keeps non-negative integers as unsigned, negative integers as signed, and numbers
    // with a fraction or exponent as float. Each is checked in its own type, so no cast wraps a
    // negative or oversized value.
    if (value.is_number_unsigned()) {
        const auto count = value.get<uint64_t>();
        return count <= kMaxClassCount ? std::optional(count) : std::nullopt;
    }
    if (value.is_number_integer()) {
        const auto count = value.get<int64_t>();
        return count >= 0 && uint64_t(count) <= kMaxClassCount ? std::optional(uint64_t(count)) : std::nullopt;
    }
    if (!value.is_number_float())
        return std::nullopt;
    const double count = value.get<double>();
    // The negated range test also rejects NaN, whose comparisons are all false. For example, 12.0
    // gives 12, while 12.5 or -1.0 marks the file as damaged.
    if (!(count >= 0.0 && count <= double(kMaxClassCount)) || count != std::floor(count))
        return std::nullopt;
    return uint64_t(count);
}

} // namespace

bool ReadClassCounts(const std::string& octreeFolder, uint64_t counts[256])
{
    std::string bytes;
    if (ReadWholeFile(octreeFolder + kClassCountsFile, bytes) != Success)
        return false;
    // With exceptions off, malformed text yields a discarded value, which is tested next.
    const auto document = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded() || !document.is_object())
        return false;
    const auto it = document.find("classCounts");
    if (it == document.end() || !it->is_array() || it->size() != 256)
        return false;
    std::array<uint64_t, 256> local{};
    for (size_t i = 0; i < 256; ++i) {
        const std::optional<uint64_t> count = CountOf((*it)[i]);
        if (!count)
            return false;
        local[i] = *count;
    }
    std::copy(local.begin(), local.end(), counts);
    return true;
}

bool ScanOctreeClassCounts(const OctreeMetadata& metadata, const std::string& octreeFolder,
                           uint64_t counts[256])
{
    // Only this encoding is scanned, where each record holds the classification byte at the same
    // fixed offset.
    if (metadata.AttributeIndex("classification") < 0 || metadata.encoding != "DEFAULT")
        return false;
    const int offset = metadata.AttributeOffset("classification");
    if (offset < 0 || metadata.bytesPerPoint <= 0 || offset >= metadata.bytesPerPoint)
        return false;

    QFile file(QString::fromStdString(octreeFolder + "/octree.bin"));
    if (!file.open(QIODevice::ReadOnly))
        return false;

    const uint64_t recordSize = uint64_t(metadata.bytesPerPoint);
    // With 16-byte records, 64 MiB / 16 = 4,194,304, clamped down to 65536 records, a 1 MiB
    // buffer. A 2048-byte record gives 32768 records, and a record over 64 MiB still gets one per
    // block.
    const uint64_t blockRecords =
        std::clamp<uint64_t>(kMaxBlockBytes / recordSize, 1, kRecordsPerBlock);
    std::vector<unsigned char> buffer(size_t(blockRecords * recordSize));
    std::array<uint64_t, 256> local{};
    uint64_t left = metadata.points;
    while (left > 0) {
        const uint64_t records = std::min(blockRecords, left);
        const qint64 wanted = qint64(records * recordSize);
        // A short read, such as from a truncated file, fails the whole scan and leaves the
        // caller's counts untouched.
        if (file.read(reinterpret_cast<char*>(buffer.data()), wanted) != wanted)
            return false;
        const unsigned char* classification = buffer.data() + offset;
        // The byte itself is the index, so every one of its 256 values has a counter.
        for (uint64_t i = 0; i < records; ++i, classification += recordSize)
            ++local[*classification];
        left -= records;
    }
    std::copy(local.begin(), local.end(), counts);
    return true;
}

bool WriteClassCounts(const std::string& octreeFolder, const uint64_t counts[256])
{
    nlohmann::json values = nlohmann::json::array();
    for (int i = 0; i < 256; ++i)
        values.push_back(counts[i]);
    // dump() with no indent gives the compact form.
    const std::string text = nlohmann::json{{"classCounts", values}}.dump();

    // Written through a temporary file so a failed write never leaves a
    // half-written cache that a later start would trust.
    return platform::ReplaceFileContents(QString::fromStdString(octreeFolder + kClassCountsFile),
                                         QByteArray::fromStdString(text));
}

ClassCountTotals SumClassCounts(const std::vector<const OctreeMetadata*>& metadata)
{
    ClassCountTotals totals;
    for (const OctreeMetadata* entry : metadata) {
        // Null entries and octrees without counts are skipped; contributed tells an all-zero total
        // apart from having no data at all.
        if (!entry || !entry->hasClassCounts)
            continue;
        for (int i = 0; i < 256; ++i)
            totals.counts[i] += entry->classCounts[i];
        totals.contributed = true;
    }
    return totals;
}

} // namespace korvane
