#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

// The converter's in-memory document: the layer table and the polylines that
// travel in a .kvlines file.
struct CadLayer {
    std::string m_Name; // UTF-8
    std::uint32_t m_Color = 0xFFFFFFFFu; // 0xAARRGGBB
};

class CadLayerTable {
public:
    // The index of the layer with this exact name; a new layer when there is
    // none. The first colour given for a name wins.
    std::uint32_t Add(const std::string& name, std::uint32_t color);
    // Appends without the name search, as a .kvlines file stores its layers.
    void Append(std::string name, std::uint32_t color);
    void Reserve(std::size_t count) { m_Layers.reserve(count); }

    std::size_t Count() const { return m_Layers.size(); }
    const CadLayer& operator[](std::size_t index) const { return m_Layers[index]; }
    const std::vector<CadLayer>& Layers() const { return m_Layers; }

private:
    std::vector<CadLayer> m_Layers;
};

struct CadPolyline {
    std::vector<double> m_Coords; // x, y, z per vertex
    std::uint32_t m_Layer = 0;
    std::uint8_t m_Closed = 0; // kept as stored; non-zero means closed

    void AddVertex(double x, double y, double z)
    {
        m_Coords.push_back(x);
        m_Coords.push_back(y);
        m_Coords.push_back(z);
    }
    std::size_t VertexCount() const { return m_Coords.size() / 3; }
};

class CadPolylineList {
public:
    CadPolyline& Add(std::uint32_t layer, std::uint8_t closed);
    void Reserve(std::size_t count) { m_Polylines.reserve(count); }

    std::size_t Count() const { return m_Polylines.size(); }
    const CadPolyline& operator[](std::size_t index) const { return m_Polylines[index]; }
    CadPolyline& operator[](std::size_t index) { return m_Polylines[index]; }
    const std::vector<CadPolyline>& Polylines() const { return m_Polylines; }

private:
    std::vector<CadPolyline> m_Polylines;
};

struct CadDocument {
    CadLayerTable m_Layers;
    CadPolylineList m_Polylines;
};

// Minimum and maximum over every vertex; zeros without polylines, and the
// untouched start values (+-1e300) when no polyline has a vertex.
void ComputeKvlinesBounds(const CadDocument& document, double minimum[3], double maximum[3]);

} // namespace korvane
