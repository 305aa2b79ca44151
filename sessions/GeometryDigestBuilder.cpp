#include "sessions/GeometryDigestBuilder.h"

#include "sessions/Sha256.h"

#include <QtEndian>

#include <array>
#include <cmath>

namespace korvane {

// Items are gathered into blocks before hashing: one hash call per item would
// cost more than the hashing itself.
struct GeometryDigestBuilder::State {
    static constexpr size_t kBlockItems = 8192;

    Sha256 hash;
    GeometryDigest digest;
    std::array<qint64, kBlockItems> block{};
    size_t used = 0;

    void Item(qint64 value)
    {
        block[used++] = qToLittleEndian(value);
        if (used == kBlockItems)
            Flush();
    }

    void Flush()
    {
        hash.Add(block.data(), used * sizeof(qint64));
        used = 0;
    }
};

GeometryDigestBuilder::GeometryDigestBuilder()
    : m_State(std::make_unique<State>())
{
}

GeometryDigestBuilder::~GeometryDigestBuilder() = default;

void GeometryDigestBuilder::AddPolyline(int layerCode, bool closed, const double* xyz, size_t count)
{
    m_State->Item(1);
    m_State->Item(layerCode);
    m_State->Item(closed ? 1 : 0);
    AddVertices(xyz, count);
    ++m_State->digest.polylines;
}

void GeometryDigestBuilder::AddPolygon(int layerCode, const double* xyz, size_t count)
{
    m_State->Item(2);
    m_State->Item(layerCode);
    AddVertices(xyz, count);
    ++m_State->digest.polygons;
}

void GeometryDigestBuilder::AddPoint(int layerCode, double x, double y, double z)
{
    m_State->Item(3);
    m_State->Item(layerCode);
    const double xyz[3] = {x, y, z};
    AddVertices(xyz, 3);
    ++m_State->digest.points;
}

void GeometryDigestBuilder::AddVertices(const double* xyz, size_t count)
{
    const size_t vertices = count / 3;
    m_State->Item(static_cast<qint64>(vertices));
    for (size_t i = 0; i < vertices * 3; ++i)
        m_State->Item(std::llround(xyz[i] * 1000.0));
}

GeometryDigest GeometryDigestBuilder::Finish()
{
    m_State->digest.present = true;
    m_State->Flush();
    m_State->digest.sha256 = m_State->hash.HexDigest();
    return m_State->digest;
}

} // namespace korvane
