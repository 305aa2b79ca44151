#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane {

// The input and output of a DWG page decompressor: reads the input byte by
// byte and writes the output, refusing every step that would leave either
// buffer. The versions' opcode readers derive from it.
class DwgExpansion
{
public:
    DwgExpansion(const std::uint8_t* in, std::size_t inSize, std::uint8_t* out, std::size_t capacity)
        : m_In(in)
        , m_InSize(inSize)
        , m_Out(out)
        , m_Capacity(capacity)
    {
    }

protected:
    bool AtEnd() const { return m_Read >= m_InSize; }
    bool Next(std::uint32_t& byte)
    {
        if (m_Read >= m_InSize)
            return false;
        byte = m_In[m_Read++];
        return true;
    }
    // Copies `length` bytes from `distance` back in the output.
    bool Copy(std::size_t length, std::size_t distance)
    {
        if (distance == 0 || distance > m_Written || length > m_Capacity - m_Written)
            return false;
        // Byte by byte: a copy may overlap the bytes it is writing.
        for (std::size_t i = 0; i < length; ++i, ++m_Written)
            m_Out[m_Written] = m_Out[m_Written - distance];
        return true;
    }

    const std::uint8_t* m_In;
    std::size_t m_InSize;
    std::size_t m_Read = 0;
    std::uint8_t* m_Out;
    std::size_t m_Capacity;
    std::size_t m_Written = 0;
};

} // namespace korvane
