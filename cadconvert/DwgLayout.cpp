/*
 * Picks the value XOR-ed into the file header CRC for three to six locators; any other count gets
 * 0, which leaves the CRC unchanged.
 */
#include "cadconvert/DwgLayout.h"

namespace korvane {

std::uint16_t DwgFileHeaderCrcMask(std::uint32_t sections)
{
    switch (sections) {
    case 3: return 0xA598;
    case 4: return 0x8101;
    case 5: return 0x3CC4;
    case 6: return 0x8461;
    default: return 0;
    }
}

} // namespace korvane
