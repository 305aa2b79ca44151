#include "cadconvert/CadColors.h"
#include "cadconvert/DwgExportPlan.h"
#include "cadconvert/Flatten.h"
#include "support/TestRegistry.h"

#include <QTest>

#include <cmath>
#include <numbers>

using namespace korvane;

namespace {

constexpr double kPi = std::numbers::pi;

CadDocument StartedDocument()
{
    CadDocument document;
    document.m_Layers.Add("0", 0xFFFFFFFFu);
    return document;
}

double AngleOf(const CadPolyline& polyline, std::size_t vertex, double cx, double cy)
{
    return std::atan2(polyline.m_Coords[3 * vertex + 1] - cy, polyline.m_Coords[3 * vertex] - cx);
}

} // namespace

class FlattenTest : public QObject {
    Q_OBJECT

private slots:
    void arcAcrossZeroSpansTheShortWay()
    {
        CadDocument document = StartedDocument();
        CadEntity arc;
        arc.m_Kind = CadEntityKind::Arc;
        arc.m_Center = {10, 20, 3};
        arc.m_Radius = 2;
        arc.m_StartAngle = 350 * kPi / 180;
        arc.m_EndAngle = 10 * kPi / 180;
        FlattenCadEntity(arc, document);
        const CadPolyline& polyline = document.m_Polylines[0];
        QCOMPARE(polyline.VertexCount(), std::size_t(33));
        QCOMPARE(polyline.m_Closed, std::uint8_t(0));
        for (std::size_t j = 0; j <= 32; ++j) {
            const double expected = std::remainder((350 + 20.0 * j / 32) * kPi / 180, 2 * kPi);
            QVERIFY(std::abs(AngleOf(polyline, j, 10, 20) - expected) < 1e-12);
            QCOMPARE(polyline.m_Coords[3 * j + 2], 3.0);
        }
    }

    void circleIsClosedWithoutRepeatingItsStart()
    {
        CadDocument document = StartedDocument();
        CadEntity circle;
        circle.m_Kind = CadEntityKind::Circle;
        circle.m_Radius = 1;
        FlattenCadEntity(circle, document);
        const CadPolyline& polyline = document.m_Polylines[0];
        QCOMPARE(polyline.VertexCount(), std::size_t(32));
        QCOMPARE(polyline.m_Closed, std::uint8_t(1));
        for (std::size_t j = 0; j < 32; ++j)
            QVERIFY(std::abs(std::remainder(AngleOf(polyline, j, 0, 0) - j * 11.25 * kPi / 180, 2 * kPi)) < 1e-12);
    }

    // Bulges bend the side they start; a negative one bends the other way,
    // and a tilted extrusion carries the shape into world coordinates.
    void bulgedPolylineSidesAreSampled_data()
    {
        QTest::addColumn<double>("bulge");
        QTest::addColumn<double>("extrusionZ");
        QTest::addColumn<double>("middleX");
        QTest::addColumn<double>("middleY");
        QTest::addColumn<double>("middleZ");
        QTest::newRow("half circle, right of the way") << 1.0 << 1.0 << 1.0 << -1.0 << 5.0;
        QTest::newRow("half circle, left of the way") << -1.0 << 1.0 << 1.0 << 1.0 << 5.0;
        QTest::newRow("quarter circle") << std::tan(kPi / 8) << 1.0 << 1.0 << 1.0 - std::sqrt(2.0) << 5.0;
        QTest::newRow("mirrored") << 1.0 << -1.0 << -1.0 << -1.0 << -5.0;
    }
    void bulgedPolylineSidesAreSampled()
    {
        QFETCH(double, bulge);
        QFETCH(double, extrusionZ);
        QFETCH(double, middleX);
        QFETCH(double, middleY);
        QFETCH(double, middleZ);
        CadDocument document = StartedDocument();
        CadEntity polyline;
        polyline.m_Kind = CadEntityKind::LwPolyline;
        polyline.m_Elevation = 5;
        polyline.m_Extrusion = {0, 0, extrusionZ};
        polyline.m_Vertices = {{{0, 0, 0}, bulge}, {{2, 0, 0}, 0.0}};
        FlattenCadEntity(polyline, document);
        const CadPolyline& result = document.m_Polylines[0];
        QCOMPARE(result.VertexCount(), std::size_t(33));
        const double* middle = result.m_Coords.data() + 3 * 16;
        QVERIFY2(std::abs(middle[0] - middleX) < 1e-12 && std::abs(middle[1] - middleY) < 1e-12
                     && std::abs(middle[2] - middleZ) < 1e-12,
                 qPrintable(QString("%1 %2 %3").arg(middle[0]).arg(middle[1]).arg(middle[2])));
        QCOMPARE(result.m_Coords[3 * 32], extrusionZ > 0 ? 2.0 : -2.0);
    }

    void pointAndLineAndOtherSpaces()
    {
        CadDocument document = StartedDocument();
        CadEntity point;
        point.m_Kind = CadEntityKind::Point;
        point.m_Vertices = {{{1, 2, 3}, 0.0}};
        FlattenCadEntity(point, document);
        CadEntity line;
        line.m_Kind = CadEntityKind::Line;
        line.m_Vertices = {{{0, 0, 0}, 0.0}, {{4, 5, 6}, 0.0}};
        FlattenCadEntity(line, document);
        for (CadSpace space : {CadSpace::Paper, CadSpace::Block}) {
            line.m_Space = space;
            FlattenCadEntity(line, document);
        }
        // Paper space and block definitions are taken too, as stored.
        QCOMPARE(document.m_Polylines.Count(), std::size_t(4));
        QCOMPARE(document.m_Polylines[2].m_Coords, (std::vector<double>{0, 0, 0, 4, 5, 6}));
        QCOMPARE(document.m_Polylines[3].m_Coords, (std::vector<double>{0, 0, 0, 4, 5, 6}));
        QCOMPARE(document.m_Polylines[0].m_Closed, std::uint8_t(1));
        QCOMPARE(document.m_Polylines[0].m_Coords, (std::vector<double>{1, 2, 3, 1, 2, 3}));
        QCOMPARE(document.m_Polylines[1].m_Closed, std::uint8_t(0));
        QCOMPARE(document.m_Polylines[1].m_Coords, (std::vector<double>{0, 0, 0, 4, 5, 6}));
    }

    void layersKeepTheirFirstColour()
    {
        CadDocument document = StartedDocument();
        const CadDrawingLayer zeroGreen{"0", 3};
        const CadDrawingLayer road{"Drum", 1};
        const CadDrawingLayer roadAgain{"Drum", 5};
        const CadDrawingLayer off{"Oprit", -3};
        const CadDrawingLayer unnamed{"", 2};
        CadEntity entity;
        QCOMPARE(LayerForEntity(document, entity), 0u); // no layer
        entity.m_Layer = &zeroGreen;
        QCOMPARE(LayerForEntity(document, entity), 0u);
        entity.m_Layer = &road;
        QCOMPARE(LayerForEntity(document, entity), 1u);
        entity.m_Layer = &roadAgain;
        QCOMPARE(LayerForEntity(document, entity), 1u);
        entity.m_Layer = &off;
        QCOMPARE(LayerForEntity(document, entity), 2u);
        entity.m_Layer = &unnamed;
        QCOMPARE(LayerForEntity(document, entity), 0u);
        QCOMPARE(document.m_Layers[0].m_Color, 0xFFFFFFFFu);
        QCOMPARE(document.m_Layers[1].m_Color, 0xFFFF0000u);
        QCOMPARE(document.m_Layers[2].m_Color, 0xFFCCCCCCu);
    }

    void colourTable_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<quint32>("argb");
        const quint32 table[16] = {0xFFCCCCCC, 0xFFFF0000, 0xFFFFFF00, 0xFF00FF00, 0xFF00FFFF, 0xFF0000FF,
                                   0xFFFF00FF, 0xFFFFFFFF, 0xFF808080, 0xFFC0C0C0, 0xFFFF0000, 0xFFFFAAAA,
                                   0xFFBD0000, 0xFFBD7E7E, 0xFF810000, 0xFF815656};
        for (int i = 0; i < 16; ++i)
            QTest::addRow("%d", i) << i << table[i];
        QTest::newRow("-3") << -3 << 0xFFCCCCCCu;
        QTest::newRow("16") << 16 << 0xFFCCCCCCu;
        QTest::newRow("250") << 250 << 0xFFCCCCCCu;
    }
    void colourTable()
    {
        QFETCH(int, index);
        QFETCH(quint32, argb);
        QCOMPARE(AciToArgb(index), argb);
    }

    void nearestColourIndex_data()
    {
        QTest::addColumn<quint32>("argb");
        QTest::addColumn<int>("index");
        QTest::newRow("red, not its twin 10") << 0xFFFF0000u << 1;
        QTest::newRow("grey CC") << 0xFFCCCCCCu << 9;
        QTest::newRow("white") << 0xFFFFFFFFu << 7;
        QTest::newRow("black") << 0xFF000000u << 14;
        QTest::newRow("green 128") << 0xFF008000u << 3;
        QTest::newRow("alpha ignored") << 0x00FFFF00u << 2;
    }
    void nearestColourIndex()
    {
        QFETCH(quint32, argb);
        QFETCH(int, index);
        QCOMPARE(NearestAciColor(argb), index);
    }

    // Unique as CAD programs compare names, without regard to letter case
    // (beyond ASCII too); a name made by numbering is not reused.
    void layerNamesAreMadeUnique_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QList<int>>("renamed");
        QTest::newRow("repeated") << QStringList{"A", "B", "A", "A"} << QStringList{"A", "B", "A (2)", "A (3)"}
                                  << QList<int>{};
        QTest::newRow("a numbered name given later") << QStringList{"A", "A", "A (2)"}
                                                     << QStringList{"A", "A (2)", "A (2) (2)"} << QList<int>{2};
        QTest::newRow("case") << QStringList{"Road", "ROAD", "road", "Road"}
                              << QStringList{"Road", "ROAD (2)", "road (3)", "Road (4)"} << QList<int>{1, 2, 3};
        QTest::newRow("beyond ASCII") << QStringList{"Țarc", "ȚARC", "țarc"} << QStringList{"Țarc", "ȚARC (2)", "țarc (3)"}
                                      << QList<int>{1, 2};
        QTest::newRow("different names") << QStringList{"0", "Road", "Roads"} << QStringList{"0", "Road", "Roads"}
                                         << QList<int>{};
    }
    void layerNamesAreMadeUnique()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, written);
        QFETCH(QList<int>, renamed);
        CadLayerTable layers;
        for (const QString& name : names)
            layers.Append(name.toStdString(), 0xFFFFFFFFu);
        std::vector<DwgLayerRename> renames;
        QStringList got;
        for (const std::string& name : UniqueLayerNames(layers, &renames))
            got << QString::fromStdString(name);
        QCOMPARE(got, written);
        QList<int> gotRenamed;
        for (const DwgLayerRename& rename : renames) {
            gotRenamed << int(rename.m_Layer);
            QCOMPARE(QString::fromStdString(rename.m_Written), written[int(rename.m_Layer)]);
        }
        QCOMPARE(gotRenamed, renamed);
    }

    // Exactly the polyline's vertices are written; points, stray layer
    // indices and too-short polylines are decided before any byte is encoded.
    void exportPlan()
    {
        CadDocument document;
        document.m_Layers.Add("Drum", 0xFF008000u);
        auto add = [&document](std::uint32_t layer, std::uint8_t closed, std::vector<double> coords) {
            document.m_Polylines.Add(layer, closed).m_Coords = std::move(coords);
        };
        add(0, 1, {1, 2, 3, 1, 2, 3}); // point
        add(0, 0, {1, 2, 3, 1, 2, 3}); // open: a polyline of 2 vertices
        add(0, 1, {0, 0, 0}); // one vertex: nothing
        add(7, 1, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}); // closed square on an unknown layer
        add(0, 1, {NAN, 0, 0, NAN, 0, 0}); // NaN is never equal: a polyline
        const DwgExportPlan plan = PlanDwgExport(document);
        QCOMPARE(plan.m_Layers.size(), std::size_t(2));
        QCOMPARE(plan.m_Layers[0].m_ColorIndex, 3);
        QCOMPARE(plan.m_Layers[1].m_Name, std::string("0"));
        QCOMPARE(plan.m_Entities.size(), std::size_t(4));
        QVERIFY(plan.m_Entities[0].m_IsPoint);
        QVERIFY(!plan.m_Entities[1].m_IsPoint);
        QCOMPARE(plan.m_Entities[1].m_Source->VertexCount(), std::size_t(2));
        QCOMPARE(plan.m_Entities[2].m_Layer, std::size_t(1));
        QVERIFY(plan.m_Entities[2].m_Closed);
        QCOMPARE(plan.m_Entities[2].m_Source->VertexCount(), std::size_t(4));
        QVERIFY(!plan.m_Entities[3].m_IsPoint);
    }
};

KORVANE_TEST(FlattenTest)
#include "FlattenTest.moc"
