#include "mcp/McpArguments.h"
#include "mcp/McpStateJson.h"
#include "support/TestRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace korvane;

namespace {

QJsonArray Ring(const QJsonObject& collection, int feature)
{
    return collection.value("features")[feature]["geometry"]["coordinates"][0].toArray();
}

} // namespace

// The resource documents an agent reads before and after its calls.
class McpStateJsonTest : public QObject
{
    Q_OBJECT

private slots:
    void stateWithoutProject()
    {
        const QJsonObject state = mcp::BuildStateObject(mcp::ProjectStateInfo());
        QCOMPARE(state.value("projectPath").toString(), QString());
        QCOMPARE(state.value("projectDirty").toBool(true), false);
        QCOMPARE(state.value("mode").toString(), QStringLiteral("view"));
        QCOMPARE(state.value("selection").toObject(),
                 (QJsonObject{{"cloudId", ""}, {"polylineIndex", -1}}));
        QVERIFY(!state.contains("camera"));
        QCOMPARE(state.value("clouds").toArray(), QJsonArray());
        QCOMPARE(state.value("layers").toArray(), QJsonArray());
    }

    void stateWithCloudsAndCamera()
    {
        mcp::ProjectStateInfo info;
        info.hasCamera = true;
        info.camera.position = {1, 2, 3};
        info.camera.viewAngle = 45;
        info.clouds.push_back({"cad", "id1", "/p/a.shp", false, {0, 1, 2}, {3, 4, 5}});
        info.layers.push_back({7, "Curb", "#00ff10"});
        info.attributeSchema = {"NOTE"};
        const QJsonObject state = mcp::BuildStateObject(info);
        QCOMPARE(state.value("camera")["position"].toArray(), (QJsonArray{1, 2, 3}));
        QCOMPARE(state.value("camera")["viewAngleDegrees"].toDouble(), 45.0);
        const QJsonObject cloud = state.value("clouds")[0].toObject();
        QCOMPARE(cloud.value("kind").toString(), QStringLiteral("cad"));
        QCOMPARE(cloud.value("visible").toBool(true), false);
        QCOMPARE(cloud.value("boundingBoxMax").toArray(), (QJsonArray{3, 4, 5}));
        QCOMPARE(state.value("layers")[0].toObject(),
                 (QJsonObject{{"code", 7}, {"name", "Curb"}, {"colorHex", "#00ff10"}}));
        QCOMPARE(state.value("attributeSchema").toArray(), (QJsonArray{"NOTE"}));
    }

    void selection()
    {
        QCOMPARE(mcp::BuildSelectionObject("", -1).value("hasSelection").toBool(true), false);
        QCOMPARE(mcp::BuildSelectionObject("c", -1).value("hasSelection").toBool(true), false);
        QCOMPARE(mcp::BuildSelectionObject("", 0).value("hasSelection").toBool(true), false);
        QCOMPARE(mcp::BuildSelectionObject("c", 0).value("hasSelection").toBool(), true);
    }

    void geometryCollection()
    {
        PendingEdits edits;
        edits.points.push_back({5, {"a", "b"}, 11, -1, 1, 2, 3});
        edits.polylines.push_back({9, {}, 0, -1, {0, 0, 0, 1, 0, 0}, true});
        // Closed by repetition: the ring keeps its three positions.
        edits.polygons.push_back({5, {}, 0, -1, {0, 0, 0, 1, 0, 0, 0, 0, 0}});
        // Open: the first position is repeated at the end.
        edits.polygons.push_back({5, {}, 0, -1, {0, 0, 0, 1, 0, 0, 1, 1, 0}});
        // Differs only in z: still open.
        edits.polygons.push_back({5, {}, 0, -1, {0, 0, 0, 1, 0, 0, 0, 0, 1}});
        edits.polygons.push_back({5, {}, 0, -1, {}});
        edits.rectangles.push_back({5, {}, 0, -1, 0, 0, 2, 1, 4});
        QMap<int, mcp::LayerStyle> layers;
        layers.insert(5, {"Kerb", 1, 0});

        const QJsonObject collection = mcp::BuildGeometryCollection(edits, layers);
        QCOMPARE(collection.value("type").toString(), QStringLiteral("FeatureCollection"));
        const QJsonArray features = collection.value("features").toArray();
        QCOMPARE(features.size(), 7);

        const QJsonObject point = features[0].toObject();
        QCOMPARE(point.value("geometry").toObject(),
                 (QJsonObject{{"type", "Point"}, {"coordinates", QJsonArray{1, 2, 3}}}));
        QCOMPARE(point.value("properties").toObject(),
                 (QJsonObject{{"kind", "point"}, {"layerCode", 5}, {"layerName", "Kerb"}, {"objectId", 11},
                              {"attributes", QJsonArray{"a", "b"}}}));
        const QJsonObject line = features[1].toObject();
        QCOMPARE(line.value("geometry")["type"].toString(), QStringLiteral("LineString"));
        QCOMPARE(line.value("properties")["closed"].toBool(), true);
        QVERIFY(!line.value("properties").toObject().contains("layerName"));

        QCOMPARE(Ring(collection, 2).size(), 3);
        QCOMPARE(Ring(collection, 3).size(), 4);
        QCOMPARE(Ring(collection, 3).last(), Ring(collection, 3).first());
        QCOMPARE(Ring(collection, 4).size(), 4);
        QCOMPARE(Ring(collection, 5), QJsonArray());
        const QJsonArray rectangle = Ring(collection, 6);
        QCOMPARE(rectangle, (QJsonArray{QJsonArray{0, 0, 4}, QJsonArray{2, 0, 4}, QJsonArray{2, 1, 4},
                                        QJsonArray{0, 1, 4}, QJsonArray{0, 0, 4}}));
        QCOMPARE(features[6]["properties"]["kind"].toString(), QStringLiteral("rectangle"));
    }

    void geometryRefLists()
    {
        const auto deletable = [](const mcp::McpGeometryRef& ref) {
            return ref.polylineIndex == 2 ? QStringLiteral("already deleted") : QString();
        };
        QCOMPARE(mcp::CheckGeometryRefs({}, deletable), QString());
        QCOMPARE(mcp::CheckGeometryRefs({{"a", 0}, {"a", 1}}, deletable), QString());
        QCOMPARE(mcp::CheckGeometryRefs({{"a", 0}, {"a", 0}}, deletable),
                 QStringLiteral("a[0]: listed more than once"));
        QCOMPARE(mcp::CheckGeometryRefs({{"a", 0}, {"b", 2}, {"b", 2}}, deletable),
                 QStringLiteral("b[2]: already deleted; b[2]: listed more than once"));
        QCOMPARE(mcp::CheckGeometryRefs({{"a", 2}}, nullptr), QString());
    }
};

KORVANE_TEST(McpStateJsonTest)
#include "McpStateJsonTest.moc"
