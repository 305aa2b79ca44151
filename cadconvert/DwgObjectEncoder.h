#pragma once

#include "cadconvert/DwgBits.h"

#include <cstdint>
#include <vector>

namespace korvane {

// Assembles one object of an AutoCAD 2000 drawing: its data bits, then its
// handle references from the bit position the object records, framed by a
// modular-short size and a CRC.
class DwgObjectEncoder {
public:
    DwgObjectEncoder(std::uint16_t type, std::uint32_t handle);

    // The start of a table object, dictionary or control object.
    void ObjectCommon(std::uint32_t owner);
    // The start of an entity. Entities of model space name no owner; others
    // (block and vertex entities) do. Linked entities name their neighbours.
    struct EntityLinks {
        std::uint32_t m_Owner = 0; // 0 for model space
        bool m_Linked = false;
        std::uint32_t m_Previous = 0;
        std::uint32_t m_Next = 0;
    };
    void EntityCommon(const EntityLinks& links, std::uint32_t layer);

    DwgBitWriter& Data() { return m_Data; }
    DwgBitWriter& Refs() { return m_Refs; }

    // The object as stored in the file.
    std::vector<std::uint8_t> Finish();

private:
    DwgBitWriter m_Data;
    DwgBitWriter m_Refs;
    std::size_t m_SizePosition = 0;
};

} // namespace korvane
