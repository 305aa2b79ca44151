#pragma once

#include <QtEndian>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace korvane {

// Reads .kvlines fields from an open file and knows how many bytes are left,
// so that no count or length in the file makes a reader allocate more than
// the file can fill. Korvane's reader and korvane-cad-convert share it.
class KvlinesInput {
public:
    explicit KvlinesInput(std::FILE* file)
        : m_File(file)
    {
        if (std::fseek(file, 0, SEEK_END) == 0) {
            const long size = std::ftell(file);
            m_Left = size > 0 ? static_cast<std::uint64_t>(size) : 0;
        }
        std::rewind(file);
    }

    bool Bytes(void* data, std::size_t size)
    {
        if (size == 0)
            return true;
        if (!Holds(size) || std::fread(data, 1, size, m_File) != size)
            return false;
        m_Left -= size;
        return true;
    }
    bool U8(std::uint8_t& value) { return Bytes(&value, 1); }
    bool U32(std::uint32_t& value)
    {
        unsigned char bytes[4];
        if (!Bytes(bytes, 4))
            return false;
        value = qFromLittleEndian<quint32>(bytes);
        return true;
    }
    bool F64(double& value)
    {
        unsigned char bytes[8];
        if (!Bytes(bytes, 8))
            return false;
        value = qFromLittleEndian<double>(bytes);
        return true;
    }
    // A polyline record's layer index, closed byte and vertex count.
    struct PolylineHeader {
        std::uint32_t m_Layer = 0;
        std::uint8_t m_Closed = 0;
        std::uint32_t m_VertexCount = 0;
    };
    bool Polyline(PolylineHeader& header)
    {
        return U32(header.m_Layer) && U8(header.m_Closed) && U32(header.m_VertexCount);
    }
    // A polyline's vertices as x, y, z doubles; nothing is allocated unless
    // the file holds them all.
    bool Vertices(std::vector<double>& coords, std::uint32_t vertexCount)
    {
        const std::uint64_t bytes = 24ull * vertexCount;
        if (!Holds(bytes))
            return false;
        coords.resize(3ull * vertexCount);
        if (!Bytes(coords.data(), bytes))
            return false;
        if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN) {
            for (double& value : coords)
                value = qFromLittleEndian(value);
        }
        return true;
    }
    // Whether the file still holds this many bytes.
    bool Holds(std::uint64_t bytes) const { return m_Left >= bytes; }

private:
    std::FILE* m_File;
    std::uint64_t m_Left = 0;
};

} // namespace korvane
