#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

// A class the drawing defines: objects of type `m_Number` are of the class
// with this DXF name.
struct DwgClass {
    std::uint16_t m_Number = 0;
    std::string m_DxfName;
};

// Reads the classes section of an R13 to 2000 file (sentinel, size, class
// records with 8-bit names, CRC, end sentinel) from section[0, size). False
// with a message naming the damage when it is cut short, fails its CRC or
// holds a class number below 500.
bool ReadDwgClassSection(const std::uint8_t* section, std::size_t size, std::vector<DwgClass>& classes,
                         std::string& error);

// The number of the class with this DXF name, 0 when there is none.
std::uint16_t DwgClassNumber(const std::vector<DwgClass>& classes, const std::string& dxfName);

} // namespace korvane
