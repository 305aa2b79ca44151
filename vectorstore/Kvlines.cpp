#include "vectorstore/Kvlines.h"

#include "core/CFile.h"
#include "vectorstore/KvlinesInput.h"

#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace korvane {

namespace {

constexpr char kMagic[8] = {'K', 'V', 'L', 'I', 'N', 'E', 'S', '1'};

bool Fail(std::string* error, const char* message)
{
    if (error)
        *error = message;
    return false;
}

class Writer {
public:
    explicit Writer(std::FILE* file)
        : m_File(file)
    {
    }
    bool Bytes(const void* data, std::size_t size) { return size == 0 || std::fwrite(data, 1, size, m_File) == size; }
    bool U32(std::uint32_t value)
    {
        unsigned char bytes[4];
        qToLittleEndian<quint32>(value, bytes);
        return Bytes(bytes, 4);
    }
    bool U8(std::uint8_t value) { return Bytes(&value, 1); }
    bool F64(double value)
    {
        unsigned char bytes[8];
        qToLittleEndian<double>(value, bytes);
        return Bytes(bytes, 8);
    }
    bool Doubles(const std::vector<double>& values)
    {
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
            return Bytes(values.data(), values.size() * sizeof(double));
        for (double value : values) {
            if (!F64(value))
                return false;
        }
        return true;
    }

private:
    std::FILE* m_File;
};

} // namespace

void ComputeKvlinesBounds(const LineGeometry& geometry, double minimum[3], double maximum[3])
{
    double lo[3];
    double hi[3];
    std::fill(lo, lo + 3, std::numeric_limits<double>::max());
    std::fill(hi, hi + 3, -std::numeric_limits<double>::max());
    bool any = false;
    for (const LinePolyline& record : geometry.m_Polylines) {
        const std::vector<double>& c = record.m_Coords;
        for (std::size_t i = 0; i + 2 < c.size(); i += 3) {
            for (int axis = 0; axis < 3; ++axis) {
                lo[axis] = std::min(lo[axis], c[i + static_cast<std::size_t>(axis)]);
                hi[axis] = std::max(hi[axis], c[i + static_cast<std::size_t>(axis)]);
            }
            any = true;
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        minimum[axis] = any ? lo[axis] : 0.0;
        maximum[axis] = any ? hi[axis] : 0.0;
    }
}

void ExtendBounds(BoundsAccumulator& box, const LineGeometry& geometry)
{
    for (const LinePolyline& record : geometry.m_Polylines) {
        const std::vector<double>& c = record.m_Coords;
        for (std::size_t i = 0; i + 2 < c.size(); i += 3) {
            const double x = c[i], y = c[i + 1], z = c[i + 2];
            if (!box.valid) {
                box.minX = box.maxX = x;
                box.minY = box.maxY = y;
                box.minZ = box.maxZ = z;
                box.valid = true;
                continue;
            }
            if (box.minX > x) box.minX = x;
            if (box.minY > y) box.minY = y;
            if (box.minZ > z) box.minZ = z;
            if (box.maxX < x) box.maxX = x;
            if (box.maxY < y) box.maxY = y;
            if (box.maxZ < z) box.maxZ = z;
        }
    }
}

bool ReadKvlines(const std::string& path, LineGeometry& geometry, std::string* error)
{
    geometry.m_Styles.clear();
    geometry.m_Polylines.clear();
    CFilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return Fail(error, "Failed to open .kvlines file");
    KvlinesInput in(file.get());

    char magic[8];
    if (!in.Bytes(magic, 8))
        return Fail(error, "Truncated file: cannot read magic");
    if (std::memcmp(magic, kMagic, 8) != 0)
        return Fail(error, "Not an .kvlines file (magic mismatch)");
    std::uint32_t layerCount = 0;
    std::uint32_t polylineCount = 0;
    if (!in.U32(layerCount) || !in.U32(polylineCount))
        return Fail(error, "Truncated file: cannot read counts");
    if (layerCount > kKvlinesMaxLayers || polylineCount > kKvlinesMaxPolylines)
        return Fail(error, "Header counts exceed sanity limits");
    for (double& value : geometry.m_BoundsMin) {
        if (!in.F64(value))
            return Fail(error, "Truncated file: cannot read AABB min");
    }
    for (double& value : geometry.m_BoundsMax) {
        if (!in.F64(value))
            return Fail(error, "Truncated file: cannot read AABB max");
    }

    // Each layer record takes at least 8 bytes and each polyline 9, so no more
    // entries are reserved than the file can hold.
    if (in.Holds(8ull * layerCount))
        geometry.m_Styles.reserve(layerCount);
    for (std::uint32_t i = 0; i < layerCount; ++i) {
        LineStyle& style = geometry.m_Styles.emplace_back();
        std::uint32_t length = 0;
        if (!in.U32(length) || length > kKvlinesMaxNameBytes)
            return Fail(error, "Invalid layer name length");
        if (!in.Holds(length))
            return Fail(error, "Truncated file: cannot read layer name");
        style.m_LayerName.resize(length);
        if (!in.Bytes(style.m_LayerName.data(), length))
            return Fail(error, "Truncated file: cannot read layer name");
        if (!in.U32(style.m_Color))
            return Fail(error, "Truncated file: cannot read layer color");
    }

    if (in.Holds(9ull * polylineCount))
        geometry.m_Polylines.reserve(polylineCount);
    for (std::uint32_t i = 0; i < polylineCount; ++i) {
        KvlinesInput::PolylineHeader header;
        if (!in.Polyline(header))
            return Fail(error, "Truncated file: cannot read polyline header");
        const std::uint32_t layerIndex = header.m_Layer;
        const std::uint32_t vertexCount = header.m_VertexCount;
        if (layerIndex >= layerCount)
            return Fail(error, "Polyline references unknown layer");
        if (vertexCount > kKvlinesMaxVertices)
            return Fail(error, "Polyline vertex count exceeds sanity limit");
        LinePolyline& record = geometry.m_Polylines.emplace_back();
        record.m_StyleIndex = static_cast<std::int32_t>(layerIndex);
        record.m_Closed = header.m_Closed != 0;
        if (!in.Vertices(record.m_Coords, vertexCount))
            return Fail(error, "Truncated file: cannot read polyline vertices");
    }
    return true;
}

bool WriteKvlines(const std::string& path, const LineGeometry& geometry, std::string* error)
{
    if (geometry.m_Styles.size() > kKvlinesMaxLayers)
        return Fail(error, "Too many layers to write");
    if (geometry.m_Polylines.size() > kKvlinesMaxPolylines)
        return Fail(error, "Too many polylines to write");
    CFilePtr file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return Fail(error, "Failed to create .kvlines file");
    Writer out(file.get());
    if (!out.Bytes(kMagic, 8))
        return Fail(error, "Failed to write magic");
    const auto layerCount = static_cast<std::uint32_t>(geometry.m_Styles.size());
    if (!out.U32(layerCount) || !out.U32(static_cast<std::uint32_t>(geometry.m_Polylines.size())))
        return Fail(error, "Failed to write header counts");
    double minimum[3];
    double maximum[3];
    ComputeKvlinesBounds(geometry, minimum, maximum);
    if (!out.F64(minimum[0]) || !out.F64(minimum[1]) || !out.F64(minimum[2]))
        return Fail(error, "Failed to write AABB min");
    if (!out.F64(maximum[0]) || !out.F64(maximum[1]) || !out.F64(maximum[2]))
        return Fail(error, "Failed to write AABB max");
    for (const LineStyle& style : geometry.m_Styles) {
        if (style.m_LayerName.size() > kKvlinesMaxNameBytes)
            return Fail(error, "Layer name too long to write");
        if (!out.U32(static_cast<std::uint32_t>(style.m_LayerName.size()))
            || !out.Bytes(style.m_LayerName.data(), style.m_LayerName.size()) || !out.U32(style.m_Color))
            return Fail(error, "Failed to write layer");
    }
    for (const LinePolyline& record : geometry.m_Polylines) {
        if (static_cast<std::uint32_t>(record.m_StyleIndex) >= layerCount)
            return Fail(error, "Polyline references unknown layer");
        if (record.m_Coords.size() % 3 != 0)
            return Fail(error, "Polyline vertex array is not a multiple of 3");
        const std::size_t vertices = record.m_Coords.size() / 3;
        if (vertices > kKvlinesMaxVertices)
            return Fail(error, "Polyline vertex count exceeds sanity limit");
        if (!out.U32(static_cast<std::uint32_t>(record.m_StyleIndex)) || !out.U8(record.m_Closed ? 1 : 0)
            || !out.U32(static_cast<std::uint32_t>(vertices)))
            return Fail(error, "Failed to write polyline header");
        if (vertices > 0 && !out.Doubles(record.m_Coords))
            return Fail(error, "Failed to write polyline vertices");
    }
    // Buffered bytes that never reach the disk are a failed write too.
    if (std::fclose(file.release()) != 0)
        return Fail(error, "Failed to finish writing .kvlines file");
    return true;
}

} // namespace korvane
