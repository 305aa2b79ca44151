#include "cadconvert/KvlinesForCad.h"

#include "cadconvert/CadMessages.h"
#include "cadconvert/OutputFile.h"
#include "core/CFile.h"
#include "vectorstore/KvlinesInput.h"

#include <QtEndian>

#include <cstdio>
#include <cstring>

namespace korvane {

namespace {

constexpr char kMagic[8] = {'K', 'V', 'L', 'I', 'N', 'E', 'S', '1'};

int Failed(const char* message, const char* path)
{
    CadMessage(message, path);
    return 1;
}

int Failed(const char* message)
{
    CadMessage("%s", message);
    return 1;
}

} // namespace

int ReadKvlinesForCad(const char* path, CadDocument& document)
{
    CFilePtr file(std::fopen(path, "rb"));
    if (!file)
        return Failed("cannot open input: %s", path);
    KvlinesInput in(file.get());

    char magic[8];
    if (!in.Bytes(magic, 8) || std::memcmp(magic, kMagic, 8) != 0)
        return Failed("not an .kvlines file: %s", path);
    std::uint32_t layerCount = 0;
    std::uint32_t polylineCount = 0;
    if (!in.U32(layerCount) || !in.U32(polylineCount))
        return Failed("truncated .kvlines header: %s", path);
    unsigned char bounds[48];
    if (!in.Bytes(bounds, sizeof bounds))
        return Failed("truncated .kvlines AABB: %s", path);

    // A layer record takes at least 8 bytes and a polyline 9.
    if (in.Holds(8ull * layerCount))
        document.m_Layers.Reserve(layerCount);
    for (std::uint32_t i = 0; i < layerCount; ++i) {
        std::uint32_t length = 0;
        if (!in.U32(length))
            return Failed("truncated .kvlines layer table");
        if (!in.Holds(length))
            return Failed("truncated .kvlines layer name");
        std::string name(length, '\0');
        if (!in.Bytes(name.data(), length))
            return Failed("truncated .kvlines layer name");
        std::uint32_t color = 0;
        if (!in.U32(color))
            return Failed("truncated .kvlines layer color");
        document.m_Layers.Append(std::move(name), color);
    }

    if (in.Holds(9ull * polylineCount))
        document.m_Polylines.Reserve(polylineCount);
    for (std::uint32_t i = 0; i < polylineCount; ++i) {
        KvlinesInput::PolylineHeader header;
        if (!in.Polyline(header))
            return Failed("truncated .kvlines polyline header");
        if (header.m_Layer >= document.m_Layers.Count()) {
            CadMessage("polyline references unknown layer %u", header.m_Layer);
            return 1;
        }
        CadPolyline& polyline = document.m_Polylines.Add(header.m_Layer, header.m_Closed);
        if (!in.Vertices(polyline.m_Coords, header.m_VertexCount))
            return Failed("truncated .kvlines polyline vertices");
    }
    return 0;
}

int WriteKvlinesForCad(const char* path, const CadDocument& document)
{
    OutputFile out(path);
    if (!out.Open())
        return Failed("cannot open output: %s", path);
    out.Bytes(kMagic, 8);
    out.U32(static_cast<std::uint32_t>(document.m_Layers.Count()));
    out.U32(static_cast<std::uint32_t>(document.m_Polylines.Count()));
    double minimum[3];
    double maximum[3];
    ComputeKvlinesBounds(document, minimum, maximum);
    for (double value : minimum)
        out.F64(value);
    for (double value : maximum)
        out.F64(value);
    for (const CadLayer& layer : document.m_Layers.Layers()) {
        out.U32(static_cast<std::uint32_t>(layer.m_Name.size()));
        out.Bytes(layer.m_Name.data(), layer.m_Name.size());
        out.U32(layer.m_Color);
    }
    for (const CadPolyline& polyline : document.m_Polylines.Polylines()) {
        out.U32(polyline.m_Layer);
        out.U8(polyline.m_Closed);
        out.U32(static_cast<std::uint32_t>(polyline.VertexCount()));
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            out.Bytes(polyline.m_Coords.data(), polyline.m_Coords.size() * sizeof(double));
        } else {
            for (double value : polyline.m_Coords)
                out.F64(value);
        }
    }
    if (!out.Commit())
        return Failed("cannot write output: %s", path);
    return 0;
}

} // namespace korvane
