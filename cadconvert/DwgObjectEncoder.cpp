#include "cadconvert/DwgObjectEncoder.h"

#include "cadconvert/DwgLayout.h"

namespace korvane {

namespace {
constexpr std::uint8_t kLineweightByLayer = 29;
}

DwgObjectEncoder::DwgObjectEncoder(std::uint16_t type, std::uint32_t handle)
{
    m_Data.BS(type);
    m_SizePosition = m_Data.BitCount();
    m_Data.RL(0); // data size in bits, known at the end
    m_Data.Handle(0, handle);
    m_Data.BS(0); // no extended data
}

void DwgObjectEncoder::ObjectCommon(std::uint32_t owner)
{
    m_Data.BL(0); // reactors
    m_Refs.Handle(kDwgRefSoftPointer, owner);
    m_Refs.Handle(kDwgRefHardOwner, 0); // no extension dictionary
}

void DwgObjectEncoder::EntityCommon(const EntityLinks& links, std::uint32_t layer)
{
    m_Data.B(false); // no preview graphics
    m_Data.BB(links.m_Owner == 0 ? 2 : 0); // 2: model space without an owner reference
    m_Data.BL(0); // reactors
    m_Data.B(!links.m_Linked);
    m_Data.CMC(256); // colour by layer
    m_Data.BD(1.0); // line type scale
    m_Data.BB(0); // line type by layer
    m_Data.BB(0); // plot style by layer
    m_Data.BS(0); // visible
    m_Data.RC(kLineweightByLayer);
    if (links.m_Owner != 0)
        m_Refs.Handle(kDwgRefSoftPointer, links.m_Owner);
    m_Refs.Handle(kDwgRefHardOwner, 0); // no extension dictionary
    if (links.m_Linked) {
        m_Refs.Handle(kDwgRefSoftPointer, links.m_Previous);
        m_Refs.Handle(kDwgRefSoftPointer, links.m_Next);
    }
    m_Refs.Handle(kDwgRefHardPointer, layer);
}

std::vector<std::uint8_t> DwgObjectEncoder::Finish()
{
    m_Data.PatchRL(m_SizePosition, static_cast<std::uint32_t>(m_Data.BitCount()));
    const std::vector<std::uint8_t>& refs = m_Refs.Bytes();
    const std::size_t whole = m_Refs.BitCount() / 8;
    for (std::size_t i = 0; i < whole; ++i)
        m_Data.RC(refs[i]);
    if (const int rest = static_cast<int>(m_Refs.BitCount() % 8))
        m_Data.Bits(refs[whole] >> (8 - rest), rest);
    const std::vector<std::uint8_t>& body = m_Data.Bytes();
    std::vector<std::uint8_t> object;
    object.reserve(body.size() + 6);
    AppendModularShort(object, static_cast<std::uint32_t>(body.size()));
    object.insert(object.end(), body.begin(), body.end());
    const std::uint16_t crc = DwgCrc(object.data(), object.size(), kDwgCrcSeed);
    object.push_back(static_cast<std::uint8_t>(crc & 0xFFu));
    object.push_back(static_cast<std::uint8_t>(crc >> 8));
    return object;
}

} // namespace korvane
