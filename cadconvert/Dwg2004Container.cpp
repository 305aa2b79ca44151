#include "cadconvert/Dwg2004Container.h"

#include "cadconvert/Dwg2004Compression.h"
#include "cadconvert/LittleEndian.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace korvane {

namespace {

constexpr std::size_t kEncryptedHeaderOffset = 0x80;
constexpr std::size_t kEncryptedHeaderSize = 0x6C;
constexpr std::size_t kFirstPageAddress = 0x100;
constexpr std::uint32_t kPageMapType = 0x41630E3B;
constexpr std::uint32_t kSectionMapType = 0x4163003B;
constexpr std::uint32_t kDataPageType = 0x4163043B;
constexpr std::uint32_t kDataPageMask = 0x4164536B;
constexpr std::size_t kSystemPageHeaderSize = 20;
constexpr std::size_t kDataPageHeaderSize = 32;
constexpr std::size_t kSectionNameSize = 64;
// LZ77 opcodes expand at most a few hundred times; anything claiming more than
// this many times the file's size is damage, never an allocation.
constexpr std::uint64_t kMaxExpansion = 256;

struct Page {
    std::uint64_t m_Address = 0;
    std::uint32_t m_Size = 0;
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
    bool ReadSystemPage(std::uint64_t address, std::uint32_t type, std::vector<std::uint8_t>& out);
    bool ReadPageMap(std::uint64_t address);
    bool ReadSection(const std::uint8_t*& cursor, const std::uint8_t* end, DwgObjectSections& sections);
    bool ReadDataPage(const Page& page, std::uint64_t offset, std::uint32_t maxSize, bool compressed,
                      std::vector<std::uint8_t>& out);

    const std::uint8_t* m_Data;
    std::size_t m_Size;
    std::string& m_Error;
    std::unordered_map<std::int32_t, Page> m_Pages;
};

bool Container::Read(DwgObjectSections& sections)
{
    if (m_Size < kFirstPageAddress)
        return Fail("the DWG file header is cut short");
    std::uint8_t header[kEncryptedHeaderSize];
    std::uint32_t seed = 1;
    for (std::size_t i = 0; i < kEncryptedHeaderSize; ++i) {
        seed = seed * 0x343FDu + 0x269EC3u;
        header[i] = static_cast<std::uint8_t>(m_Data[kEncryptedHeaderOffset + i] ^ (seed >> 16));
    }
    if (std::memcmp(header, "AcFssFcAJMB", 12) != 0)
        return Fail("the DWG file header is damaged");
    const std::uint64_t pageMapAddress = Le64(header + 0x54) + kFirstPageAddress;
    const auto sectionMapId = static_cast<std::int32_t>(Le32(header + 0x5C));
    if (!ReadPageMap(pageMapAddress))
        return false;
    const auto sectionMap = m_Pages.find(sectionMapId);
    if (sectionMap == m_Pages.end())
        return Fail("the DWG section map is missing");
    std::vector<std::uint8_t> map;
    if (!ReadSystemPage(sectionMap->second.m_Address, kSectionMapType, map))
        return false;
    if (map.size() < 20)
        return Fail("the DWG section map is damaged");
    const std::uint32_t count = Le32(map.data());
    const std::uint8_t* cursor = map.data() + 20;
    const std::uint8_t* end = map.data() + map.size();
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!ReadSection(cursor, end, sections))
            return false;
    }
    if (sections.m_Objects.empty() || sections.m_Handles.empty())
        return Fail("the DWG object sections are missing");
    return true;
}

bool Container::ReadSystemPage(std::uint64_t address, std::uint32_t type, std::vector<std::uint8_t>& out)
{
    if (address > m_Size || m_Size - address < kSystemPageHeaderSize)
        return Fail("a DWG system page lies outside the file");
    const std::uint8_t* page = m_Data + address;
    const std::uint32_t expanded = Le32(page + 4);
    const std::uint32_t stored = Le32(page + 8);
    const std::uint32_t compression = Le32(page + 12);
    if (Le32(page) != type || compression != 2 || stored > m_Size - address - kSystemPageHeaderSize
        || expanded > kMaxExpansion * m_Size)
        return Fail("a DWG system page is damaged");
    const std::uint8_t* body = page + kSystemPageHeaderSize;
    std::uint8_t zeroed[kSystemPageHeaderSize];
    std::memcpy(zeroed, page, kSystemPageHeaderSize);
    std::memset(zeroed + 16, 0, 4);
    const std::uint32_t checksum = DwgPageChecksum(DwgPageChecksum(0, zeroed, kSystemPageHeaderSize), body, stored);
    if (checksum != Le32(page + 16))
        return Fail("a DWG system page is damaged (checksum)");
    out.assign(expanded, 0);
    if (DwgDecompress2004(body, stored, out.data(), out.size()) != static_cast<std::ptrdiff_t>(expanded))
        return Fail("a DWG system page does not expand");
    return true;
}

bool Container::ReadPageMap(std::uint64_t address)
{
    std::vector<std::uint8_t> map;
    if (!ReadSystemPage(address, kPageMapType, map))
        return false;
    std::uint64_t pageAddress = kFirstPageAddress;
    for (std::size_t at = 0; at + 8 <= map.size();) {
        const auto number = static_cast<std::int32_t>(Le32(map.data() + at));
        const std::uint32_t size = Le32(map.data() + at + 4);
        at += 8;
        if (number < 0) {
            at += 16; // a free page: parent, left, right and a zero
        } else {
            m_Pages[number] = {pageAddress, size};
        }
        // The last page may be declared longer than the file; pages are
        // checked against the file when they are read.
        pageAddress += size;
    }
    return true;
}

bool Container::ReadSection(const std::uint8_t*& cursor, const std::uint8_t* end, DwgObjectSections& sections)
{
    constexpr std::size_t kDescriptionSize = 0x20 + kSectionNameSize;
    if (std::size_t(end - cursor) < kDescriptionSize)
        return Fail("the DWG section map is damaged");
    const std::uint64_t size = Le64(cursor);
    const std::uint32_t pageCount = Le32(cursor + 8);
    const std::uint32_t maxSize = Le32(cursor + 12);
    const std::uint32_t compressed = Le32(cursor + 20);
    const std::uint32_t encrypted = Le32(cursor + 28);
    const char* nameStart = reinterpret_cast<const char*>(cursor + 32);
    const std::string name(nameStart, strnlen(nameStart, kSectionNameSize));
    cursor += kDescriptionSize;
    if (pageCount > std::size_t(end - cursor) / 16)
        return Fail("the DWG section map is damaged");
    const std::uint8_t* pages = cursor;
    cursor += std::size_t(pageCount) * 16;
    std::vector<std::uint8_t>* target = name == "AcDb:AcDbObjects" ? &sections.m_Objects
                                        : name == "AcDb:Handles"     ? &sections.m_Handles
                                                                     : nullptr;
    if (!target)
        return true;
    if (encrypted == 1)
        return Fail("the DWG object sections are encrypted");
    if (size == 0 || size > kMaxExpansion * m_Size || maxSize == 0 || maxSize > kMaxExpansion * m_Size)
        return Fail("the DWG section map is damaged");
    // The last page expands to its full size; what lies past the section's
    // size is padding.
    const std::uint64_t room = std::uint64_t(pageCount) * maxSize;
    if (room < size || room > kMaxExpansion * m_Size)
        return Fail("the DWG section map is damaged");
    target->assign(room, 0);
    for (std::uint32_t i = 0; i < pageCount; ++i) {
        const std::uint8_t* entry = pages + 16 * i;
        const auto found = m_Pages.find(static_cast<std::int32_t>(Le32(entry)));
        const std::uint64_t offset = Le64(entry + 8);
        if (found == m_Pages.end() || offset > room - maxSize)
            return Fail("the DWG section map names a page that is not in the file");
        if (!ReadDataPage(found->second, offset, maxSize, compressed == 2, *target))
            return false;
    }
    target->resize(size);
    return true;
}

bool Container::ReadDataPage(const Page& page, std::uint64_t offset, std::uint32_t maxSize, bool compressed,
                             std::vector<std::uint8_t>& out)
{
    if (page.m_Address > m_Size || m_Size - page.m_Address < kDataPageHeaderSize)
        return Fail("a DWG data page lies outside the file");
    std::uint8_t header[kDataPageHeaderSize];
    const std::uint32_t mask = kDataPageMask ^ static_cast<std::uint32_t>(page.m_Address);
    for (std::size_t i = 0; i < kDataPageHeaderSize; i += 4) {
        const std::uint32_t word = Le32(m_Data + page.m_Address + i) ^ mask;
        for (int k = 0; k < 4; ++k)
            header[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
    }
    const std::uint32_t stored = Le32(header + 8);
    if (Le32(header) != kDataPageType || stored > m_Size - page.m_Address - kDataPageHeaderSize)
        return Fail("a DWG data page is damaged");
    const std::uint8_t* body = m_Data + page.m_Address + kDataPageHeaderSize;
    const std::uint32_t dataChecksum = DwgPageChecksum(0, body, stored);
    std::memset(header + 24, 0, 4);
    if (dataChecksum != Le32(header + 28) || DwgPageChecksum(dataChecksum, header, kDataPageHeaderSize) !=
                                                 (Le32(m_Data + page.m_Address + 24) ^ mask))
        return Fail("a DWG data page is damaged (checksum)");
    const std::size_t room = maxSize;
    if (!compressed) {
        std::memcpy(out.data() + offset, body, std::min<std::size_t>(room, stored));
        return true;
    }
    if (DwgDecompress2004(body, stored, out.data() + offset, room) < 0)
        return Fail("a DWG data page does not expand");
    return true;
}

} // namespace

bool ReadDwg2004Sections(const std::uint8_t* data, std::size_t size, DwgObjectSections& sections, std::string& error)
{
    return Container(data, size, error).Read(sections);
}

} // namespace korvane
