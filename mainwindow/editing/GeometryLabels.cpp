/*
 * Turns control-point sets and vector records into viewport text labels. AppendGcpLabels emits one
 * label per control point according to a mode. AppendFeatureLabels resolves each configured
 * attribute name to a schema column, picks a text per record kind, and places labels at the first
 * vertex, the bounds centre, or both. Both functions only append to out, so a caller can gather
 * several files into one vector.
 */
#include "mainwindow/editing/GeometryLabels.h"

#include "project/FeatureMeasures.h"
#include "project/LayerTable.h"

#include <algorithm>

namespace korvane {

namespace {

// Gives the attribute's position in the schema, or -1 for an empty name, a missing schema or an
// unknown name; -1 later makes ValueAt return empty text, which suppresses the label.
int ColumnOf(const QString& attribute, const std::vector<QString>* schema)
{
    if (attribute.isEmpty() || !schema)
        return -1;
    const auto found = std::find(schema->begin(), schema->end(), attribute);
    return found == schema->end() ? -1 : static_cast<int>(found - schema->begin());
}

// Colour order: the catalog layer found by the record's layer code, then the record's style if its
// index is in range, then white.
QColor LabelColor(const LinePolyline& record, const LineGeometry& store, const LayerTable* catalog)
{
    if (catalog) {
        if (const LayerDefinition* layer = catalog->FindByCode(record.m_LayerCode))
            return layer->color;
    }
    if (record.m_StyleIndex >= 0 && static_cast<std::size_t>(record.m_StyleIndex) < store.m_Styles.size())
        return QColor::fromRgba(store.m_Styles[static_cast<std::size_t>(record.m_StyleIndex)].m_Color);
    return QColor(Qt::white);
}

// A record may hold fewer attribute cells than the schema has columns; an out-of-range column
// yields an empty string instead of reading past the end.
QString ValueAt(const LinePolyline& record, int column)
{
    if (column < 0 || static_cast<std::size_t>(column) >= record.m_Attributes.size())
        return {};
    return record.m_Attributes[static_cast<std::size_t>(column)];
}

} // namespace

void AppendGcpLabels(const GcpLabelSet& set, int mode, std::vector<GeometryLabel>& out)
{
    // Mode 0 or any value above 3 adds nothing, as does a set without coordinates.
    if (!set.xyz || mode <= 0 || mode > 3)
        return;
    // Coordinates are flat triples; integer division drops a trailing partial triple, so 7 doubles
    // give 2 points.
    const std::size_t points = set.xyz->size() / 3;
    for (std::size_t i = 0; i < points; ++i) {
        const double* p = set.xyz->data() + 3 * i;
        const QString id = set.names && i < set.names->size() ? (*set.names)[i] : QString();
        const QString z = QString::number(p[2], 'f', 2);
        QString text;
        // Mode 1 shows the id, mode 2 the height with two decimals, mode 3 the id over the height;
        // in mode 3 a point without an id falls back to the height alone, e.g. z 12.3 gives
        // "12.30", while in mode 1 it gets empty text and is skipped.
        if (mode == 1)
            text = id;
        else if (mode == 2 || id.isEmpty())
            text = z;
        else
            text = id + QLatin1Char('\n') + z;
        if (!text.isEmpty())
            out.push_back({{p[0], p[1], p[2]}, QPoint(set.dx, 0), set.color, text});
    }
}

void AppendFeatureLabels(const LineGeometry& store, const FeatureLabelSettings& settings,
                         std::vector<GeometryLabel>& out)
{
    // "$Z" names the point's height rather than a column, so it bypasses the schema lookup and
    // leaves pointColumn at -1.
    const bool pointZ = settings.pointAttribute == QLatin1String("$Z");
    const int pointColumn = pointZ ? -1 : ColumnOf(settings.pointAttribute, settings.schema);
    const int polylineColumn = ColumnOf(settings.polylineAttribute, settings.schema);
    const int polygonColumn = ColumnOf(settings.polygonAttribute, settings.schema);
    // With no usable column for any kind and no height mode, no record could get text.
    if (!pointZ && pointColumn < 0 && polylineColumn < 0 && polygonColumn < 0)
        return;
    // Runs on the GUI thread after every edit: one allocation for the whole
    // store, and the colour looked up again only when the layer changes.
    const std::size_t need = out.size() + 2 * store.m_Polylines.size();
    // The estimate allows two labels per record (a polyline's pair); capacity at least doubles, so
    // calls for several files in a row do not reallocate once per file.
    if (out.capacity() < need)
        out.reserve(std::max(need, 2 * out.capacity()));
    const LinePolyline* previous = nullptr;
    QColor color;
    for (const LinePolyline& record : store.m_Polylines) {
        // Fewer than three coordinates is not even one vertex, so the record is skipped before
        // Coords[0..2] are read.
        if (record.m_Coords.size() < 3)
            continue;
        const FeatureKind kind = FeatureKindOf(record);
        QString text;
        switch (kind) {
        case FeatureKind::Point:
            text = pointZ ? QString::number(record.m_Coords[2], 'f', 5) : ValueAt(record, pointColumn);
            break;
        case FeatureKind::Polyline: text = ValueAt(record, polylineColumn); break;
        case FeatureKind::Polygon: text = ValueAt(record, polygonColumn); break;
        }
        if (text.isEmpty())
            continue;
        // The colour is looked up again only when layer code or style index differs from the
        // previously labelled record, so a run of same-layer records shares one lookup.
        if (!previous || previous->m_LayerCode != record.m_LayerCode || previous->m_StyleIndex != record.m_StyleIndex)
            color = LabelColor(record, store, settings.catalog);
        previous = &record;
        const Vec3d first{record.m_Coords[0], record.m_Coords[1], record.m_Coords[2]};
        Vec3d center;
        // Only polylines and polygons need a centre; a point's label sits beside its own vertex.
        if (kind != FeatureKind::Point)
            VertexBoundsCenter(record.m_Coords, &center);
        switch (kind) {
        case FeatureKind::Point: out.push_back({first, QPoint(8, 0), color, std::move(text)}); break;
        case FeatureKind::Polyline:
            // The first polyline label copies the text because the second one moves it.
            out.push_back({first, QPoint(8, 0), color, text});
            out.push_back({center, QPoint(0, 0), color, std::move(text)});
            break;
        case FeatureKind::Polygon: out.push_back({center, QPoint(0, 0), color, std::move(text)}); break;
        }
    }
}

} // namespace korvane
