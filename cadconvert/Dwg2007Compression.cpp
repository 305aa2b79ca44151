#include "cadconvert/Dwg2007Compression.h"

#include "cadconvert/DwgExpansion.h"

#include <algorithm>
#include <array>

namespace korvane {

namespace {

// How a literal run's last r (< 32) bytes are cut into pieces, in input
// order; the pieces are written in reverse order, each keeping its bytes'
// order. Zero ends a row.
constexpr std::array<std::array<std::uint8_t, 7>, 32> kTailPieces = {{
    {},
    {1},
    {1, 1},
    {1, 1, 1},
    {4},
    {4, 1},
    {1, 4, 1},
    {1, 4, 1, 1},
    {8},
    {8, 1},
    {1, 8, 1},
    {1, 8, 1, 1},
    {8, 4},
    {8, 4, 1},
    {1, 8, 4, 1},
    {1, 8, 4, 1, 1},
    {8, 8},
    {8, 1, 8},
    {1, 8, 8, 1},
    {8, 8, 1, 1, 1},
    {8, 8, 4},
    {8, 8, 4, 1},
    {8, 8, 4, 1, 1},
    {8, 8, 4, 1, 1, 1},
    {8, 8, 8},
    {8, 8, 1, 8},
    {8, 8, 1, 8, 1},
    {8, 8, 1, 8, 1, 1},
    {8, 8, 8, 4},
    {8, 8, 8, 4, 1},
    {8, 8, 8, 4, 1, 1},
    {1, 1, 8, 8, 8, 4, 1},
}};

// The opcodes of the 2007 pages.
class Expander : public DwgExpansion
{
public:
    using DwgExpansion::DwgExpansion;

    std::ptrdiff_t Run();

private:
    bool LiteralLength(std::uint32_t opcode, std::size_t& length);
    bool Literals(std::size_t count);
    // Decodes the copy an opcode starts: its length, distance back and the
    // byte whose low bits give the literals after it.
    bool CopyInstruction(std::uint32_t opcode, std::size_t& length, std::size_t& distance, std::uint32_t& last);
};

// 0x00-0x0E: 8 to 22 bytes; 0x0F: 23 plus a byte, which at 0xFF is followed
// by 16-bit words added while they are 0xFFFF.
bool Expander::LiteralLength(std::uint32_t opcode, std::size_t& length)
{
    if (opcode > 0x0F)
        return false;
    length = opcode + 8;
    if (opcode < 0x0F)
        return true;
    std::uint32_t byte = 0;
    if (!Next(byte))
        return false;
    length += byte;
    if (byte != 0xFF)
        return true;
    for (;;) {
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        if (!Next(low) || !Next(high))
            return false;
        const std::uint32_t word = low | (high << 8);
        length += word;
        if (length > m_Capacity)
            return false;
        if (word != 0xFFFF)
            return true;
    }
}

bool Expander::Literals(std::size_t count)
{
    if (count > m_InSize - m_Read || count > m_Capacity - m_Written)
        return false;
    const std::uint8_t* in = m_In + m_Read;
    std::uint8_t* out = m_Out + m_Written;
    for (; count >= 32; count -= 32, in += 32, out += 32) {
        for (int piece = 0; piece < 4; ++piece)
            std::copy_n(in + 8 * (3 - piece), 8, out + 8 * piece);
    }
    const auto& pieces = kTailPieces[count];
    std::size_t offsets[8] = {};
    int pieceCount = 0;
    for (std::size_t at = 0; pieceCount < 7 && pieces[pieceCount] != 0; at += pieces[pieceCount], ++pieceCount)
        offsets[pieceCount] = at;
    for (int piece = pieceCount - 1; piece >= 0; --piece) {
        std::copy_n(in + offsets[piece], pieces[piece], out);
        out += pieces[piece];
    }
    m_Read = static_cast<std::size_t>(in - m_In) + count;
    m_Written = static_cast<std::size_t>(out - m_Out);
    return true;
}

bool Expander::CopyInstruction(std::uint32_t opcode, std::size_t& length, std::size_t& distance, std::uint32_t& last)
{
    std::uint32_t b1 = 0;
    std::uint32_t b2 = 0;
    if (opcode < 0x10) {
        if (!Next(b1) || !Next(b2))
            return false;
        length = (opcode & 0x0F) + 0x13 + ((b2 & 0x80) ? 16 : 0);
        distance = b1 + ((b2 >> 3) & 0x0F) * 256 + 1;
        last = b2;
    } else if (opcode < 0x20) {
        if (!Next(b1) || !Next(b2))
            return false;
        length = (opcode & 0x0F) + 3;
        distance = b1 + (b2 >> 3) * 256 + 1;
        last = b2;
    } else if (opcode < 0x30) {
        std::uint32_t b3 = 0;
        if (!Next(b1) || !Next(b2) || !Next(b3))
            return false;
        if ((opcode & 8) == 0) {
            length = (opcode & 7) + (b3 & 0xF8);
            distance = b1 + b2 * 256;
            last = b3;
        } else {
            std::uint32_t b4 = 0;
            if (!Next(b4))
                return false;
            length = (opcode & 7) + b3 * 8 + std::size_t(b4 & 0xF8) * 256 + 0x100;
            distance = b1 + b2 * 256 + 1;
            last = b4;
        }
    } else {
        if (!Next(b1))
            return false;
        length = opcode >> 4;
        distance = (opcode & 0x0F) + (b1 >> 3) * 16 + 1;
        last = b1;
    }
    return true;
}

std::ptrdiff_t Expander::Run()
{
    std::uint32_t opcode = 0;
    std::size_t literals = 0;
    if (!Next(opcode))
        return -1;
    if (opcode >= 0x20 && opcode < 0x30) {
        std::uint32_t skipped = 0;
        std::uint32_t first = 0;
        if (!Next(skipped) || !Next(skipped) || !Next(first))
            return -1;
        literals = first & 7;
        if (literals == 0)
            return -1;
    } else if (!LiteralLength(opcode, literals)) {
        return -1;
    }
    for (;;) {
        if (!Literals(literals))
            return -1;
        if (AtEnd())
            return static_cast<std::ptrdiff_t>(m_Written);
        if (!Next(opcode))
            return -1;
        // Copies follow one another until one names literals after it or a
        // literal length opcode comes.
        for (;;) {
            std::size_t length = 0;
            std::size_t distance = 0;
            std::uint32_t last = 0;
            if (!CopyInstruction(opcode, length, distance, last) || !Copy(length, distance))
                return -1;
            if (AtEnd())
                return static_cast<std::ptrdiff_t>(m_Written);
            literals = last & 7;
            if (literals != 0)
                break;
            if (!Next(opcode))
                return -1;
            if (opcode < 0x10) {
                if (!LiteralLength(opcode, literals))
                    return -1;
                break;
            }
            if (opcode >= 0xF0)
                opcode &= 0x0F;
        }
    }
}

} // namespace

std::ptrdiff_t DwgDecompress2007(const std::uint8_t* in, std::size_t inSize, std::uint8_t* out, std::size_t capacity)
{
    return Expander(in, inSize, out, capacity).Run();
}

} // namespace korvane
