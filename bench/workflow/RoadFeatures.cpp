#include "RoadFeatures.h"

#include "analysis/RoadScene.h"

#include <cmath>

namespace korvane::bench {

namespace {

constexpr double kSpan = 50.0;         // metres between poles
constexpr double kVertexStep = 5.0;    // digitised vertex spacing along lines
constexpr double kStreetLength = 20000.0;
constexpr double kStreetSpacing = 200.0;
constexpr double kOriginX = 400000.0;
constexpr double kOriginY = 5200000.0;

enum Layer : int { kCurb = 1, kRail, kShoulder, kWire, kPole, kManhole, kSign, kBuilding };

const char* const kStreets[] = {"Strada Ștefan cel Mare", "Bulevardul Mărășești", "Calea Națională",
                                "Strada Gârlei", "Șoseaua Iașului"};

// Appends features until a limit is reached; false once it is.
class Builder
{
public:
    Builder(std::uint64_t records, std::uint64_t vertices) : m_MaxRecords(records), m_MaxVertices(vertices) {}

    bool Full() const { return m_Records >= m_MaxRecords || m_Vertices >= m_MaxVertices; }

    void Span(std::uint64_t index)
    {
        const std::uint64_t perStreet = std::uint64_t(kStreetLength / kSpan);
        const double x0 = kOriginX + double(index % perStreet) * kSpan;
        const double y0 = kOriginY + double(index / perStreet) * kStreetSpacing;
        const QString street = QString::fromUtf8(kStreets[(index / perStreet) % std::size(kStreets)]);
        const double chainage = double(index % perStreet) * kSpan;
        const QString station =
            QStringLiteral("km %1+%2").arg(int(chainage / 1000.0)).arg(int(std::fmod(chainage, 1000.0)), 3, 10, QLatin1Char('0'));
        const std::vector<QString> attributes = {street, station, QStringLiteral("recepționat")};

        for (const double side : {-1.0, 1.0}) {
            Line(kCurb, attributes, x0, y0 + side * RoadLayout::kCurb, [](double) { return 0.15; });
            Line(kShoulder, attributes, x0, y0 + side * RoadLayout::kShoulder, [](double) { return 0.15; });
        }
        for (const double rail : {RoadLayout::kRailA, RoadLayout::kRailB})
            Line(kRail, attributes, x0, y0 + rail, [](double) { return 0.15; });
        for (int wire = 0; wire < 3; ++wire) {
            Line(kWire, attributes, x0, y0 + RoadLayout::kWireY[wire], [wire](double t) {
                return RoadLayout::kWireZ[wire] - 4.0 * 0.6 * t * (1.0 - t);
            });
        }
        for (const double side : {-1.0, 1.0}) {
            Point(kPole, attributes, x0, y0 + side * (RoadLayout::kShoulder + 0.5), 0.15);
            Point(kSign, attributes, x0 + 25.0, y0 + side * (RoadLayout::kCurb + 0.4), 0.15);
            Point(kManhole, attributes, x0 + 12.5, y0 + side * 1.8, 0.0);
            Point(kManhole, attributes, x0 + 37.5, y0 + side * 1.8, 0.0);
            Building(attributes, x0 + 10.0, y0 + side * (RoadLayout::kHalfWidth + 6.0));
        }
    }

    PendingEdits Take() { return std::move(m_Edits); }

private:
    template <class Height>
    void Line(int layer, const std::vector<QString>& attributes, double x0, double y, Height height)
    {
        if (Full())
            return;
        PendingPolyline line;
        line.layerCode = layer;
        line.attributes = attributes;
        for (double step = 0.0; step <= kSpan; step += kVertexStep) {
            line.coords.insert(line.coords.end(), {x0 + step, y, height(step / kSpan)});
            ++m_Vertices;
        }
        m_Edits.polylines.push_back(std::move(line));
        ++m_Records;
    }

    void Point(int layer, const std::vector<QString>& attributes, double x, double y, double z)
    {
        if (Full())
            return;
        PendingPoint point;
        point.layerCode = layer;
        point.attributes = attributes;
        point.x = x;
        point.y = y;
        point.z = z;
        m_Edits.points.push_back(std::move(point));
        ++m_Records;
        ++m_Vertices;
    }

    // A 20 m x 12 m footprint with its centre at (x, y).
    void Building(const std::vector<QString>& attributes, double x, double y)
    {
        if (Full())
            return;
        PendingPolygon polygon;
        polygon.layerCode = kBuilding;
        polygon.attributes = attributes;
        polygon.coords = {x - 10.0, y - 6.0, 0.15, x + 10.0, y - 6.0, 0.15,
                          x + 10.0, y + 6.0, 0.15, x - 10.0, y + 6.0, 0.15};
        m_Edits.polygons.push_back(std::move(polygon));
        ++m_Records;
        m_Vertices += 4;
    }

    std::uint64_t m_MaxRecords;
    std::uint64_t m_MaxVertices;
    std::uint64_t m_Records = 0;
    std::uint64_t m_Vertices = 0;
    PendingEdits m_Edits;
};

} // namespace

LayerTable RoadSurveyLayers()
{
    LayerTable layers;
    layers.Add({QStringLiteral("Bordură"), kLayerTypePolyline, kCurb, QColor(200, 200, 200)});
    layers.Add({QStringLiteral("Șină de tramvai"), kLayerTypePolyline, kRail, QColor(120, 120, 140)});
    layers.Add({QStringLiteral("Margine acostament"), kLayerTypePolyline, kShoulder, QColor(160, 120, 60)});
    layers.Add({QStringLiteral("Linie electrică"), kLayerTypePolyline, kWire, QColor(255, 220, 0)});
    layers.Add({QStringLiteral("Stâlp"), kLayerTypePoint, kPole, QColor(0, 200, 0)});
    layers.Add({QStringLiteral("Cămin"), kLayerTypePoint, kManhole, QColor(0, 120, 255)});
    layers.Add({QStringLiteral("Indicator rutier"), kLayerTypePoint, kSign, QColor(255, 0, 0)});
    layers.Add({QStringLiteral("Clădire"), kLayerTypePolygon, kBuilding, QColor(255, 128, 0)});
    return layers;
}

PendingEdits RoadSurveyFeatures(std::uint64_t records, std::uint64_t vertices)
{
    Builder builder(records, vertices);
    for (std::uint64_t span = 0; !builder.Full(); ++span)
        builder.Span(span);
    return builder.Take();
}

std::uint64_t CountVertices(const PendingEdits& edits)
{
    std::uint64_t count = edits.points.size() + 4 * edits.rectangles.size();
    for (const PendingPolyline& line : edits.polylines)
        count += line.coords.size() / 3;
    for (const PendingPolygon& polygon : edits.polygons)
        count += polygon.coords.size() / 3;
    return count;
}

} // namespace korvane::bench
