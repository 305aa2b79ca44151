#include "cadconvert/Dwg2007Container.h"

#include "cadconvert/Dwg2007Compression.h"
#include "cadconvert/LittleEndian.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace korvane {

namespace {

constexpr std::size_t kHeaderBlockOffset = 0x80;
constexpr std::size_t kHeaderBlockSize = 0x3D8;
constexpr std::size_t kFirstPageAddress = 0x480;
constexpr std::size_t kHeaderFieldsSize = 0x110;
constexpr std::size_t kCodeWord = 255;
constexpr std::size_t kSystemWordData = 239;
constexpr std::size_t kDataWordData = 251;
constexpr std::size_t kPageMapRecord = 16;
constexpr std::size_t kSectionRecord = 64;
constexpr std::size_t kSectionPageRecord = 56;
// Compression expands a few hundred times at most; a size claiming more than
// this many times the file is damage, never an allocation.
constexpr std::uint64_t kMaxExpansion = 256;
// The pages of the system maps repeat their data this many times at most.
constexpr std::uint64_t kMaxRepeats = 64;

std::int64_t Int64(const std::uint8_t* p)
{
    return static_cast<std::int64_t>(Le64(p));
}

std::uint64_t RoundUp(std::uint64_t value, std::uint64_t step)
{
    return (value + step - 1) / step * step;
}

struct Page {
    std::uint64_t m_Address = 0;
    std::uint64_t m_Size = 0;
};

// What the file header says of the two system pages.
struct SystemPage {
    std::uint64_t m_Compressed = 0;
    std::uint64_t m_Expanded = 0;
    std::uint64_t m_Repeats = 0;
};

class Container {
public:
    Container(const std::uint8_t* data, std::size_t size, std::string& error)
        : m_Data(data)
        , m_Size(size)
        , m_Error(error)
    {
    }

    bool Read(DwgObjectSections& sections);

private:
    bool Fail(const char* message)
    {
        m_Error = message;
        return false;
    }
    // Gathers the data bytes of `words` Reed-Solomon code words stored byte
    // by byte across each other at `address`.
    bool Deinterleave(std::uint64_t address, std::uint64_t words, std::size_t dataBytes, std::vector<std::uint8_t>& out) const;
    bool Expand(const std::uint8_t* in, std::uint64_t stored, std::uint64_t expanded, std::vector<std::uint8_t>& out) const;
    bool ReadSystemPage(std::uint64_t address, const SystemPage& page, const char* what, std::vector<std::uint8_t>& out);
    bool ReadPageMap(std::uint64_t address, const SystemPage& page);
    bool ReadSectionMap(const std::vector<std::uint8_t>& map, DwgObjectSections& sections);
    bool ReadSection(const std::uint8_t* record, std::uint64_t pageCount, std::uint64_t encoding,
                     std::uint64_t dataSize, std::vector<std::uint8_t>& out);

    const std::uint8_t* m_Data;
    std::size_t m_Size;
    std::string& m_Error;
    std::unordered_map<std::int64_t, Page> m_Pages;
    std::unordered_set<std::int64_t> m_Used;
    bool m_PagesPastEnd = false; // the page map lists pages the file is too short for
};

bool Container::Deinterleave(std::uint64_t address, std::uint64_t words, std::size_t dataBytes,
                             std::vector<std::uint8_t>& out) const
{
    if (words == 0 || address > m_Size || words > (m_Size - address) / kCodeWord)
        return false;
    const std::uint8_t* in = m_Data + address;
    out.resize(words * dataBytes);
    for (std::uint64_t w = 0; w < words; ++w) {
        for (std::size_t j = 0; j < dataBytes; ++j)
            out[w * dataBytes + j] = in[j * words + w];
    }
    return true;
}

bool Container::Expand(const std::uint8_t* in, std::uint64_t stored, std::uint64_t expanded,
                       std::vector<std::uint8_t>& out) const
{
    if (expanded > kMaxExpansion * m_Size)
        return false;
    out.assign(expanded, 0);
    if (stored >= expanded) {
        std::copy_n(in, expanded, out.begin());
        return true;
    }
    return DwgDecompress2007(in, stored, out.data(), out.size()) == static_cast<std::ptrdiff_t>(expanded);
}

bool Container::Read(DwgObjectSections& sections)
{
    if (m_Size < kFirstPageAddress)
        return Fail("the DWG file header is cut short");
    std::vector<std::uint8_t> block;
    if (!Deinterleave(kHeaderBlockOffset, 3, kSystemWordData, block))
        return Fail("the DWG file header is cut short");
    // A negative length stores the fields as they are.
    const auto length = static_cast<std::int32_t>(block[24] | (block[25] << 8) | (block[26] << 16)
                                                  | (std::uint32_t(block[27]) << 24));
    const std::uint64_t stored = length < 0 ? std::uint64_t(-std::int64_t(length)) : std::uint64_t(length);
    std::vector<std::uint8_t> fields;
    if (length == 0 || stored > block.size() - 32 || (length < 0 && stored < kHeaderFieldsSize)
        || !Expand(block.data() + 32, stored, kHeaderFieldsSize, fields))
        return Fail("the DWG file header is damaged");
    auto field = [&fields](std::size_t offset) { return Le64(fields.data() + offset); };
    const SystemPage pageMap{field(0x50), field(0x58), field(0x18)};
    const SystemPage sectionMap{field(0xB0), field(0xC8), field(0xD8)};
    const std::uint64_t pageMapOffset = field(0x38);
    if (pageMapOffset > m_Size)
        return Fail("the DWG page map lies outside the file");
    if (!ReadPageMap(kFirstPageAddress + pageMapOffset, pageMap))
        return false;
    const auto found = m_Pages.find(Int64(fields.data() + 0xC0));
    if (found == m_Pages.end())
        return Fail(m_PagesPastEnd ? "the DWG section map lies outside the file" : "the DWG section map is missing");
    std::vector<std::uint8_t> map;
    if (!ReadSystemPage(found->second.m_Address, sectionMap, "section map", map))
        return false;
    if (!ReadSectionMap(map, sections))
        return false;
    if (sections.m_Objects.empty() || sections.m_Handles.empty())
        return Fail("the DWG object sections are missing");
    return true;
}

// The compressed bytes, padded to 8 and repeated, are coded in words of 239
// data bytes.
bool Container::ReadSystemPage(std::uint64_t address, const SystemPage& page, const char* what,
                               std::vector<std::uint8_t>& out)
{
    const std::string name = what;
    if (page.m_Compressed == 0 || page.m_Compressed > m_Size || page.m_Repeats == 0 || page.m_Repeats > kMaxRepeats
        || page.m_Expanded == 0 || page.m_Expanded > kMaxExpansion * m_Size) {
        m_Error = "the DWG " + name + " is damaged (sizes)";
        return false;
    }
    const std::uint64_t words = (RoundUp(page.m_Compressed, 8) * page.m_Repeats + kSystemWordData - 1) / kSystemWordData;
    std::vector<std::uint8_t> coded;
    if (!Deinterleave(address, words, kSystemWordData, coded)) {
        m_Error = "the DWG " + name + " lies outside the file";
        return false;
    }
    if (!Expand(coded.data(), page.m_Compressed, page.m_Expanded, out)) {
        m_Error = "the DWG " + name + " does not expand";
        return false;
    }
    return true;
}

// Pages lie back to back from 0x480, in the order of the map's records.
bool Container::ReadPageMap(std::uint64_t address, const SystemPage& page)
{
    std::vector<std::uint8_t> map;
    if (!ReadSystemPage(address, page, "page map", map))
        return false;
    std::uint64_t pageAddress = kFirstPageAddress;
    for (std::size_t at = 0; at + kPageMapRecord <= map.size(); at += kPageMapRecord) {
        // Records past the file's end name nothing that can be read.
        if (pageAddress >= m_Size) {
            m_PagesPastEnd = true;
            break;
        }
        const std::int64_t size = Int64(map.data() + at);
        const std::int64_t id = Int64(map.data() + at + 8);
        if (size <= 0 || std::uint64_t(size) > kMaxExpansion * m_Size)
            return Fail("the DWG page map is damaged");
        if (id >= 0)
            m_Pages[id] = {pageAddress, std::uint64_t(size)};
        pageAddress += std::uint64_t(size);
    }
    return true;
}

bool Container::ReadSectionMap(const std::vector<std::uint8_t>& map, DwgObjectSections& sections)
{
    std::size_t at = 0;
    while (map.size() - at >= kSectionRecord) {
        const std::uint8_t* record = map.data() + at;
        const std::uint64_t dataSize = Le64(record);
        const std::uint64_t nameLength = Le64(record + 32);
        const std::uint64_t encoding = Le64(record + 48);
        const std::uint64_t pageCount = Le64(record + 56);
        if (nameLength == 0 && dataSize == 0)
            break;
        if (nameLength % 2 != 0 || nameLength > map.size() - at - kSectionRecord
            || pageCount > (map.size() - at - kSectionRecord - nameLength) / kSectionPageRecord)
            return Fail("the DWG section map is damaged");
        std::string name;
        for (std::uint64_t i = 0; i + 1 < nameLength; i += 2) {
            const std::uint16_t unit = static_cast<std::uint16_t>(record[kSectionRecord + i]
                                                                  | (record[kSectionRecord + i + 1] << 8));
            if (unit == 0)
                break;
            name.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
        }
        const std::uint8_t* pages = record + kSectionRecord + nameLength;
        at += kSectionRecord + nameLength + pageCount * kSectionPageRecord;
        std::vector<std::uint8_t>* target = name == "AcDb:AcDbObjects" ? &sections.m_Objects
                                            : name == "AcDb:Handles"     ? &sections.m_Handles
                                                                         : nullptr;
        if (target && !ReadSection(pages, pageCount, encoding, dataSize, *target))
            return false;
    }
    return true;
}

bool Container::ReadSection(const std::uint8_t* record, std::uint64_t pageCount, std::uint64_t encoding,
                            std::uint64_t dataSize, std::vector<std::uint8_t>& out)
{
    if (dataSize == 0 || dataSize > kMaxExpansion * m_Size || (encoding != 1 && encoding != 4))
        return Fail("the DWG section map is damaged");
    out.assign(dataSize, 0);
    std::vector<std::uint8_t> coded;
    std::vector<std::uint8_t> expanded;
    // Pages follow one another in the section and each is read once, so the
    // work stays within the section's size and the file's.
    std::uint64_t filled = 0;
    for (std::uint64_t i = 0; i < pageCount; ++i) {
        const std::uint8_t* entry = record + i * kSectionPageRecord;
        const std::uint64_t offset = Le64(entry);
        const std::int64_t id = Int64(entry + 16);
        const auto found = m_Pages.find(id);
        const std::uint64_t size = Le64(entry + 24);
        const std::uint64_t compressed = Le64(entry + 32);
        if (found == m_Pages.end())
            return Fail(m_PagesPastEnd ? "a DWG data page lies outside the file"
                                       : "the DWG section map names a page that is not in the file");
        if (offset < filled || offset > dataSize || size > dataSize - offset || compressed == 0
            || compressed > found->second.m_Size)
            return Fail("the DWG section map is damaged (page sizes)");
        if (!m_Used.insert(id).second)
            return Fail("the DWG section map names a page twice");
        filled = offset + size;
        const Page& page = found->second;
        if (page.m_Address > m_Size || page.m_Size > m_Size - page.m_Address)
            return Fail("a DWG data page lies outside the file");
        const std::uint8_t* stored = m_Data + page.m_Address;
        if (encoding == 4) {
            const std::uint64_t words = (RoundUp(compressed, 8) + kDataWordData - 1) / kDataWordData;
            if (RoundUp(words * kCodeWord, 32) != page.m_Size || !Deinterleave(page.m_Address, words, kDataWordData, coded))
                return Fail("a DWG data page is damaged");
            stored = coded.data();
        }
        if (!Expand(stored, compressed, size, expanded))
            return Fail("a DWG data page does not expand");
        std::copy(expanded.begin(), expanded.end(), out.begin() + offset);
    }
    return true;
}

} // namespace

bool ReadDwg2007Sections(const std::uint8_t* data, std::size_t size, DwgObjectSections& sections, std::string& error)
{
    return Container(data, size, error).Read(sections);
}

} // namespace korvane
