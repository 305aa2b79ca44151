/*
 * Builds the JSON schemas shared by the action tools' arguments from the ObjectOf, Typed and
 * ArrayOf helpers. These are a geometry reference (cloud id plus polyline index), an x/y/z point,
 * a number array, a list of geometry references, and a point list with a layer code.
 */
#include "mcp/McpActionTools.h"
#include "mcp/McpSchemaBuilders.h"

namespace korvane::mcp {

using namespace schema;

QJsonObject GeometryRefSchema()
{
    // The second list names the required fields; here every field listed is required.
    return ObjectOf({{QStringLiteral("cloudId"), Typed("string")}, {QStringLiteral("polylineIndex"), Typed("integer")}},
                    {QStringLiteral("cloudId"), QStringLiteral("polylineIndex")});
}

QJsonObject PointSchema()
{
    return ObjectOf({{QStringLiteral("x"), Typed("number")},
                     {QStringLiteral("y"), Typed("number")},
                     {QStringLiteral("z"), Typed("number")}},
                    {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")});
}

QJsonObject NumberArraySchema()
{
    return ArrayOf(Typed("number"));
}

QJsonObject GeometryRefListSchema()
{
    return ObjectOf({{QStringLiteral("ids"), ArrayOf(GeometryRefSchema())}}, {QStringLiteral("ids")});
}

QJsonObject PointsWithLayerSchema()
{
    return ObjectOf({{QStringLiteral("points"), ArrayOf(PointSchema())}, {QStringLiteral("layerCode"), Typed("integer")}},
                    {QStringLiteral("points"), QStringLiteral("layerCode")});
}

} // namespace korvane::mcp
