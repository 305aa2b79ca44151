#include "cadconvert/DwgClasses.h"

#include "cadconvert/DwgBits.h"
#include "cadconvert/DwgLayout.h"
#include "cadconvert/LittleEndian.h"

#include <algorithm>
#include <cstring>

namespace korvane {

namespace {

constexpr std::uint16_t kFirstClassNumber = 500;

std::string WithoutNul(std::string text)
{
    // R14 writers count a terminating NUL in the length.
    text.resize(std::min(text.size(), text.find('\0')));
    return text;
}

} // namespace

bool ReadDwgClassSection(const std::uint8_t* section, std::size_t size, std::vector<DwgClass>& classes,
                         std::string& error)
{
    constexpr std::size_t kFrame = 16 + 4 + 2 + 16;
    if (size < kFrame || std::memcmp(section, kDwgClassesStart.data(), kDwgClassesStart.size()) != 0) {
        error = "the DWG class section is damaged";
        return false;
    }
    const std::uint32_t dataSize = Le32(section + 16);
    if (dataSize > size - kFrame) {
        error = "the DWG class section is damaged (size)";
        return false;
    }
    const std::uint16_t stored = static_cast<std::uint16_t>(section[20 + dataSize] | (section[21 + dataSize] << 8));
    if (DwgCrc(section + 16, 4 + std::size_t(dataSize), kDwgCrcSeed) != stored) {
        error = "the DWG class section is damaged (CRC)";
        return false;
    }
    DwgBitReader bits(section + 20, dataSize);
    // Fewer bits than a byte after the last record are padding.
    while (bits.BitCount() - bits.Position() >= 8) {
        DwgClass found;
        found.m_Number = bits.BS();
        bits.BS(); // version
        bits.TV(); // application
        bits.TV(); // C++ class
        found.m_DxfName = WithoutNul(bits.TV());
        bits.B(); // was a zombie
        bits.BS(); // item class id
        if (!bits.Ok()) {
            error = "the DWG class section is damaged (a class record is cut short)";
            return false;
        }
        if (found.m_Number < kFirstClassNumber) {
            error = "the DWG class section is damaged (class number " + std::to_string(found.m_Number) + ")";
            return false;
        }
        classes.push_back(std::move(found));
    }
    return true;
}

std::uint16_t DwgClassNumber(const std::vector<DwgClass>& classes, const std::string& dxfName)
{
    const auto found = std::find_if(classes.begin(), classes.end(),
                                    [&dxfName](const DwgClass& c) { return c.m_DxfName == dxfName; });
    return found == classes.end() ? 0 : found->m_Number;
}

} // namespace korvane
