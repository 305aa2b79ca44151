/*
 * Converts the plain state structs and pending edits into JSON. It produces the project state
 * object, a selection summary, and a GeoJSON-shaped FeatureCollection of pending geometry. Every
 * position is a three-number array from CoordinateToJson, and flat coordinate vectors are read in
 * steps of three. All four edit kinds share one properties builder, so each feature carries the
 * same kind, layer and attribute fields.
 */
#include "mcp/McpStateJson.h"

namespace korvane::mcp {

namespace {

QJsonArray TripleToJson(const Triple& triple)
{
    return CoordinateToJson(triple[0], triple[1], triple[2]);
}

QJsonArray AttributesToJson(const std::vector<QString>& attributes)
{
    QJsonArray values;
    for (const QString& value : attributes)
        values.append(value);
    return values;
}

// Accepts any record type that has layerCode, objectId and attributes members, which lets the four
// pending edit types share one call.
template <typename Record>
QJsonObject Properties(const Record& record, const QString& kind, const QMap<int, LayerStyle>& layers)
{
    return FeatureProperties(record.layerCode, record.objectId, record.attributes, kind, layers);
}

QJsonObject Geometry(const QString& type, const QJsonValue& coordinates)
{
    return QJsonObject{{QStringLiteral("type"), type}, {QStringLiteral("coordinates"), coordinates}};
}

} // namespace

QJsonArray CoordinateToJson(double x, double y, double z)
{
    return QJsonArray{x, y, z};
}

QJsonArray CoordinatesToJson(const std::vector<double>& coords)
{
    QJsonArray positions;
    // The i + 2 < size test drops a trailing partial triple: 7 values give two positions, and the
    // seventh is ignored. Writing it as i + 2, not size - 2, avoids unsigned underflow when the
    // vector holds fewer than two values.
    for (std::size_t i = 0; i + 2 < coords.size(); i += 3)
        positions.append(CoordinateToJson(coords[i], coords[i + 1], coords[i + 2]));
    return positions;
}

QJsonObject BuildCameraObject(const CameraInfo& camera)
{
    return QJsonObject{
        {QStringLiteral("position"), TripleToJson(camera.position)},
        {QStringLiteral("focalPoint"), TripleToJson(camera.focalPoint)},
        {QStringLiteral("viewUp"), TripleToJson(camera.viewUp)},
        {QStringLiteral("viewAngleDegrees"), camera.viewAngle},
    };
}

QJsonObject BuildCloudObject(const CloudInfo& cloud)
{
    return QJsonObject{
        {QStringLiteral("kind"), cloud.kind},
        {QStringLiteral("cloudId"), cloud.cloudId},
        {QStringLiteral("filePath"), cloud.filePath},
        {QStringLiteral("visible"), cloud.visible},
        {QStringLiteral("boundingBoxMin"), TripleToJson(cloud.boxMin)},
        {QStringLiteral("boundingBoxMax"), TripleToJson(cloud.boxMax)},
    };
}

QJsonObject BuildStateObject(const ProjectStateInfo& info)
{
    QJsonObject state{
        {QStringLiteral("projectPath"), info.projectPath},
        {QStringLiteral("projectDirty"), info.projectDirty},
        {QStringLiteral("mode"), info.mode},
        {QStringLiteral("armedTool"), info.armedTool},
        {QStringLiteral("selection"),
         QJsonObject{{QStringLiteral("cloudId"), info.selectionCloudId},
                     {QStringLiteral("polylineIndex"), info.selectionPolylineIndex}}},
    };
    // With no camera the key is left out entirely rather than written as zeros.
    if (info.hasCamera)
        state.insert(QStringLiteral("camera"), BuildCameraObject(info.camera));
    QJsonArray clouds;
    for (const CloudInfo& cloud : info.clouds)
        clouds.append(BuildCloudObject(cloud));
    state.insert(QStringLiteral("clouds"), clouds);
    QJsonArray layers;
    for (const LayerInfo& layer : info.layers) {
        layers.append(QJsonObject{{QStringLiteral("code"), layer.code},
                                  {QStringLiteral("name"), layer.name},
                                  {QStringLiteral("colorHex"), layer.colorHex}});
    }
    state.insert(QStringLiteral("layers"), layers);
    state.insert(QStringLiteral("attributeSchema"), QJsonArray::fromStringList(info.attributeSchema));
    return state;
}

// hasSelection needs both a non-empty cloud id and an index of zero or more. A cloud id with index
// -1 therefore reports no selection.
QJsonObject BuildSelectionObject(const QString& cloudId, int polylineIndex)
{
    return QJsonObject{
        {QStringLiteral("cloudId"), cloudId},
        {QStringLiteral("polylineIndex"), polylineIndex},
        {QStringLiteral("hasSelection"), !cloudId.isEmpty() && polylineIndex >= 0},
    };
}

QJsonObject FeatureProperties(int layerCode, int objectId, const std::vector<QString>& attributes,
                              const QString& kind, const QMap<int, LayerStyle>& layers)
{
    QJsonObject properties{
        {QStringLiteral("kind"), kind},
        {QStringLiteral("layerCode"), layerCode},
        {QStringLiteral("objectId"), objectId},
        {QStringLiteral("attributes"), AttributesToJson(attributes)},
    };
    // layerName is added only for codes found in the map, so a feature on an unknown layer simply
    // lacks that key.
    const auto layer = layers.constFind(layerCode);
    if (layer != layers.cend())
        properties.insert(QStringLiteral("layerName"), QString::fromStdString(layer->name));
    return properties;
}

QJsonObject MakeFeature(const QJsonObject& geometry, const QJsonObject& properties)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("Feature")},
                       {QStringLiteral("geometry"), geometry},
                       {QStringLiteral("properties"), properties}};
}

QJsonObject BuildGeometryCollection(const PendingEdits& edits, const QMap<int, LayerStyle>& layers)
{
    QJsonArray features;
    for (const PendingPoint& point : edits.points) {
        features.append(MakeFeature(Geometry(QStringLiteral("Point"), CoordinateToJson(point.x, point.y, point.z)),
                                    Properties(point, QStringLiteral("point"), layers)));
    }
    for (const PendingPolyline& line : edits.polylines) {
        QJsonObject properties = Properties(line, QStringLiteral("polyline"), layers);
        properties.insert(QStringLiteral("closed"), line.closed);
        features.append(
            MakeFeature(Geometry(QStringLiteral("LineString"), CoordinatesToJson(line.coords)), properties));
    }
    for (const PendingPolygon& polygon : edits.polygons) {
        // GeoJSON rings end where they start, so the first vertex is appended when the last one
        // differs. Example: (0,0,0), (1,0,0), (1,1,0) gives n = 3, and the ring gets a fourth
        // position, (0,0,0). A ring whose last triple already equals its first is left unchanged.
        QJsonArray ring = CoordinatesToJson(polygon.coords);
        // n counts whole triples only, matching CoordinatesToJson, so last always points at the
        // final complete triple.
        const std::size_t n = polygon.coords.size() / 3;
        // With no complete triple the ring stays empty, and no closing point is added.
        if (n >= 1) {
            const double* first = polygon.coords.data();
            const double* last = polygon.coords.data() + (n - 1) * 3;
            // The comparison is exact. The n == 1 term is needed because first and last are then
            // the same point, which would otherwise skip the append; a single vertex becomes a
            // two-position ring.
            if (n == 1 || first[0] != last[0] || first[1] != last[1] || first[2] != last[2])
                ring.append(CoordinateToJson(first[0], first[1], first[2]));
        }
        // The Polygon geometry holds one outer ring, so the ring is wrapped in another array.
        features.append(MakeFeature(Geometry(QStringLiteral("Polygon"), QJsonArray{ring}),
                                    Properties(polygon, QStringLiteral("polygon"), layers)));
    }
    for (const PendingRectangle& r : edits.rectangles) {
        // The rectangle lies flat at height z with edges along x and y. The ring runs (x0,y0),
        // (x1,y0), (x1,y1), (x0,y1) and back to (x0,y0), so it is always closed with five
        // positions.
        const QJsonArray ring{CoordinateToJson(r.x0, r.y0, r.z), CoordinateToJson(r.x1, r.y0, r.z),
                              CoordinateToJson(r.x1, r.y1, r.z), CoordinateToJson(r.x0, r.y1, r.z),
                              CoordinateToJson(r.x0, r.y0, r.z)};
        features.append(MakeFeature(Geometry(QStringLiteral("Polygon"), QJsonArray{ring}),
                                    Properties(r, QStringLiteral("rectangle"), layers)));
    }
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("FeatureCollection")},
                       {QStringLiteral("features"), features}};
}

} // namespace korvane::mcp
