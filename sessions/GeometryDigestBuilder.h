#pragma once

#include "core/StateSnapshot.h"

#include <cstddef>
#include <memory>

namespace korvane {

// Condenses vector features into one SHA-256 over coordinates rounded to
// millimetres, so a replay that draws the same features at the same places
// yields the same digest. Every item is a little-endian signed 64-bit integer.
class GeometryDigestBuilder
{
public:
    GeometryDigestBuilder();
    ~GeometryDigestBuilder();
    GeometryDigestBuilder(const GeometryDigestBuilder&) = delete;
    GeometryDigestBuilder& operator=(const GeometryDigestBuilder&) = delete;

    // `count` is the number of doubles (x0, y0, z0, x1, ...); a trailing
    // incomplete triple is ignored.
    void AddPolyline(int layerCode, bool closed, const double* xyz, size_t count);
    void AddPolygon(int layerCode, const double* xyz, size_t count);
    void AddPoint(int layerCode, double x, double y, double z);
    void AddVertices(const double* xyz, size_t count);
    GeometryDigest Finish();

private:
    struct State;
    std::unique_ptr<State> m_State;
};

} // namespace korvane
