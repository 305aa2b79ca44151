#include "cadconvert/DwgBits.h"

#include <cstring>

namespace korvane {

void DwgBitWriter::Bits(std::uint64_t value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        if (m_Bits % 8 == 0)
            m_Bytes.push_back(0);
        if ((value >> i) & 1u)
            m_Bytes.back() |= static_cast<std::uint8_t>(0x80u >> (m_Bits % 8));
        ++m_Bits;
    }
}

void DwgBitWriter::RS(std::uint16_t value)
{
    RC(static_cast<std::uint8_t>(value & 0xFFu));
    RC(static_cast<std::uint8_t>(value >> 8));
}

void DwgBitWriter::RL(std::uint32_t value)
{
    RS(static_cast<std::uint16_t>(value & 0xFFFFu));
    RS(static_cast<std::uint16_t>(value >> 16));
}

void DwgBitWriter::RD(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i)
        RC(static_cast<std::uint8_t>(bits >> (8 * i)));
}

void DwgBitWriter::BS(std::uint16_t value)
{
    if (value == 0) {
        BB(2);
    } else if (value == 256) {
        BB(3);
    } else if (value < 256) {
        BB(1);
        RC(static_cast<std::uint8_t>(value));
    } else {
        BB(0);
        RS(value);
    }
}

void DwgBitWriter::BL(std::uint32_t value)
{
    if (value == 0) {
        BB(2);
    } else if (value < 256) {
        BB(1);
        RC(static_cast<std::uint8_t>(value));
    } else {
        BB(0);
        RL(value);
    }
}

void DwgBitWriter::BD(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    if (bits == 0) {
        BB(2);
    } else if (value == 1.0) {
        BB(1);
    } else {
        BB(0);
        RD(value);
    }
}

void DwgBitWriter::Point3(Vec3d p)
{
    BD(p.x);
    BD(p.y);
    BD(p.z);
}

void DwgBitWriter::Point2Raw(double x, double y)
{
    RD(x);
    RD(y);
}

void DwgBitWriter::TV(const std::string& bytes)
{
    BS(static_cast<std::uint16_t>(bytes.size()));
    for (char c : bytes)
        RC(static_cast<std::uint8_t>(c));
}

void DwgBitWriter::Handle(unsigned code, std::uint32_t handle)
{
    int count = 0;
    for (std::uint32_t rest = handle; rest != 0; rest >>= 8)
        ++count;
    RC(static_cast<std::uint8_t>((code << 4) | static_cast<unsigned>(count)));
    for (int i = count - 1; i >= 0; --i)
        RC(static_cast<std::uint8_t>(handle >> (8 * i)));
}

void DwgBitWriter::PatchRL(std::size_t bitPosition, std::uint32_t value)
{
    for (int byte = 0; byte < 4; ++byte) {
        const auto part = static_cast<std::uint8_t>(value >> (8 * byte));
        for (int i = 7; i >= 0; --i, ++bitPosition) {
            const auto mask = static_cast<std::uint8_t>(0x80u >> (bitPosition % 8));
            if ((part >> i) & 1u)
                m_Bytes[bitPosition / 8] |= mask;
            else
                m_Bytes[bitPosition / 8] &= static_cast<std::uint8_t>(~mask);
        }
    }
}

std::uint16_t DwgCrc(const std::uint8_t* data, std::size_t size, std::uint16_t seed)
{
    static const auto table = [] {
        std::vector<std::uint16_t> entries(256);
        for (unsigned i = 0; i < 256; ++i) {
            unsigned crc = i;
            for (int k = 0; k < 8; ++k)
                crc = (crc & 1u) ? (crc >> 1) ^ 0xA001u : crc >> 1;
            entries[i] = static_cast<std::uint16_t>(crc);
        }
        return entries;
    }();
    std::uint16_t crc = seed;
    for (std::size_t i = 0; i < size; ++i)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ table[(crc ^ data[i]) & 0xFFu]);
    return crc;
}

void AppendModularShort(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    do {
        std::uint32_t word = value & 0x7FFFu;
        value >>= 15;
        if (value != 0)
            word |= 0x8000u;
        out.push_back(static_cast<std::uint8_t>(word & 0xFFu));
        out.push_back(static_cast<std::uint8_t>(word >> 8));
    } while (value != 0);
}

void AppendModularChar(std::vector<std::uint8_t>& out, std::int64_t value)
{
    const bool negative = value < 0;
    auto rest = static_cast<std::uint64_t>(negative ? -value : value);
    while (rest > 0x3Fu) {
        out.push_back(static_cast<std::uint8_t>((rest & 0x7Fu) | 0x80u));
        rest >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(rest | (negative ? 0x40u : 0u)));
}

} // namespace korvane
