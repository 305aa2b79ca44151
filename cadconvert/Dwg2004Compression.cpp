#include "cadconvert/Dwg2004Compression.h"

#include "cadconvert/DwgExpansion.h"

#include <algorithm>

namespace korvane {

namespace {

// The opcodes of the 2004 pages.
class Expander : public DwgExpansion
{
public:
    using DwgExpansion::DwgExpansion;

    std::ptrdiff_t Run();

private:
    // A run of zero bytes adds 0xFF each; the first other byte ends it.
    bool LongCount(std::uint32_t base, std::uint32_t& count);
    bool LiteralRun(std::uint32_t opcode);
    bool Literals(std::size_t count);
    bool TwoByteOffset(std::uint32_t& offset, std::uint32_t& literals);
};

bool Expander::LongCount(std::uint32_t base, std::uint32_t& count)
{
    std::uint32_t byte = 0;
    count = base;
    for (;;) {
        if (!Next(byte))
            return false;
        if (byte != 0)
            break;
        count += 0xFF;
        if (count > m_Capacity + 0xFFu)
            return false;
    }
    count += byte;
    return true;
}

// A literal run's length opcode: 0x01-0x0F is the length less 3, 0x00 starts
// the long form.
bool Expander::LiteralRun(std::uint32_t opcode)
{
    std::uint32_t length = opcode;
    if (opcode == 0 && !LongCount(0x0F, length))
        return false;
    return Literals(length + 3);
}

bool Expander::Literals(std::size_t count)
{
    if (count > m_InSize - m_Read || count > m_Capacity - m_Written)
        return false;
    std::copy_n(m_In + m_Read, count, m_Out + m_Written);
    m_Read += count;
    m_Written += count;
    return true;
}

bool Expander::TwoByteOffset(std::uint32_t& offset, std::uint32_t& literals)
{
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    if (!Next(first) || !Next(second))
        return false;
    offset = (first >> 2) | (second << 6);
    literals = first & 3u;
    return true;
}

std::ptrdiff_t Expander::Run()
{
    std::uint32_t opcode = 0;
    if (!Next(opcode))
        return -1;
    if (opcode < 0x10) {
        if (!LiteralRun(opcode) || !Next(opcode))
            return -1;
    }
    for (;;) {
        std::uint32_t count = 0;
        std::uint32_t offset = 0;
        std::uint32_t literals = 0;
        if (opcode == 0x11) {
            return static_cast<std::ptrdiff_t>(m_Written);
        } else if (opcode >= 0x40) {
            std::uint32_t next = 0;
            if (!Next(next))
                return -1;
            count = (opcode >> 4) - 1;
            offset = (next << 2) | ((opcode >> 2) & 3u);
            literals = opcode & 3u;
        } else if (opcode == 0x10 || (opcode >= 0x12 && opcode <= 0x1F)) {
            if (opcode == 0x10) {
                if (!LongCount(0, count))
                    return -1;
                count += 9;
            } else {
                count = (opcode & 0x0Fu) + 2;
            }
            if (!TwoByteOffset(offset, literals))
                return -1;
            offset += 0x3FFF;
        } else if (opcode >= 0x20) {
            if (opcode == 0x20) {
                if (!LongCount(0, count))
                    return -1;
                count += 0x21;
            } else {
                count = opcode - 0x1E;
            }
            if (!TwoByteOffset(offset, literals))
                return -1;
        } else {
            return -1;
        }
        if (!Copy(count, std::size_t(offset) + 1))
            return -1;
        if (literals != 0) {
            if (!Literals(literals) || !Next(opcode))
                return -1;
            continue;
        }
        if (!Next(opcode))
            return -1;
        if (opcode < 0x10) {
            if (!LiteralRun(opcode) || !Next(opcode))
                return -1;
        }
    }
}

} // namespace

std::ptrdiff_t DwgDecompress2004(const std::uint8_t* in, std::size_t inSize, std::uint8_t* out, std::size_t capacity)
{
    return Expander(in, inSize, out, capacity).Run();
}

std::uint32_t DwgPageChecksum(std::uint32_t seed, const std::uint8_t* data, std::size_t size)
{
    std::uint32_t low = seed & 0xFFFFu;
    std::uint32_t high = seed >> 16;
    while (size > 0) {
        const std::size_t chunk = std::min<std::size_t>(size, 0x15B0);
        size -= chunk;
        for (std::size_t i = 0; i < chunk; ++i) {
            low += *data++;
            high += low;
        }
        low %= 0xFFF1u;
        high %= 0xFFF1u;
    }
    return (high << 16) | (low & 0xFFFFu);
}

} // namespace korvane
