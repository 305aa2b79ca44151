#include "sessions/GeometryDigestBuilder.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <cmath>

namespace korvane {

struct GeometryDigestBuilder::State {
    QCryptographicHash hash{QCryptographicHash::Sha256};
    GeometryDigest digest;

    void Item(qint64 value)
    {
        const qint64 little = qToLittleEndian(value);
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&little), sizeof little));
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
    m_State->digest.sha256 = QString::fromLatin1(m_State->hash.result().toHex());
    return m_State->digest;
}

} // namespace korvane
