/*
 * Tests the editing tools' pure helpers. These cover rotation, wheel scaling, angle accumulation
 * and transform previews, and the picking of vertices and segments in screen space through a
 * ScreenView. They also cover the tables that map draw objects to drawing kinds, re-arm kinds and
 * layer type bits, and the armed-tool and snap indicator texts. Each helper is called directly
 * with literal inputs, with no host or files.
 */
#include "support/TestRegistry.h"

#include "editing/ToolState.h"
#include "editing/ToolTables.h"
#include "editing/TransformMath.h"
#include "editing/VertexPicking.h"

#include <QTest>

#include <cmath>
#include <numbers>

namespace korvane::test {

namespace {

// World x, y in [0, 100] fill a 100 x 100 logical view: (x, y) shows at
// (x, 99 - y) at any device pixel ratio.
ScreenView FlatView(double ratio)
{
    ScreenView view;
    // Scales x and y by 1/50 and shifts them by -1, so world 0..100 spans clip space -1..1; the
    // shift sits in elements 12 and 13, the translation column of a column-major matrix.
    view.viewProjection[0] = 1.0f / 50.0f;
    view.viewProjection[5] = 1.0f / 50.0f;
    view.viewProjection[10] = 1.0f;
    view.viewProjection[12] = -1.0f;
    view.viewProjection[13] = -1.0f;
    view.viewProjection[15] = 1.0f;
    // The logical size stays at 100 while the ratio varies, which lets the pick tests show that
    // radii count in logical pixels.
    view.logicalWidth = 100;
    view.logicalHeight = 100;
    view.devicePixelRatio = ratio;
    return view;
}

// Makes one record per coordinate list, in order, so record index equals list index; the other
// fields keep their defaults.
LineGeometry Store(std::vector<std::vector<double>> records)
{
    LineGeometry store;
    for (auto& coords : records) {
        LinePolyline record;
        record.m_Coords = std::move(coords);
        store.m_Polylines.push_back(std::move(record));
    }
    return store;
}

} // namespace

class ToolMathTest : public QObject
{
    Q_OBJECT

private slots:
    void transformMaths()
    {
        // The two vertices are (1, 0, 5) and (0, 1, 6); a quarter turn about the origin sends them
        // to (0, 1) and (-1, 0).
        std::vector<double> square = {1, 0, 5, 0, 1, 6};
        RotateVerticesXY(square, 0, 0, std::numbers::pi / 2);
        QVERIFY(std::abs(square[0]) < 1e-12 && std::abs(square[1] - 1) < 1e-12);
        QVERIFY(std::abs(square[3] + 1) < 1e-12 && std::abs(square[4]) < 1e-12);
        QCOMPARE(square[2], 5.0); // z kept
        QCOMPARE(square[5], 6.0);

        // Ten notches up give 1.02^10; the factor stays in [0.01, 100].
        QVERIFY(std::abs(WheelScale(1.0, 10) - std::pow(1.02, 10)) < 1e-12);
        // 1.02^1000 is far above 100 and 1.02^-1000 far below 0.01, so both results show the
        // clamp.
        QCOMPARE(WheelScale(1.0, 1000), 100.0);
        QCOMPARE(WheelScale(1.0, -1000), 0.01);

        // A drag once around the pivot in small steps turns by 2 pi, signed.
        double angle = 0.0;
        double px = 1.0, py = 0.0;
        // 36 steps of 10 degrees; adding the small signed steps gives 2 pi, where a single angle
        // between the first and last direction would be 0.
        for (int step = 1; step <= 36; ++step) {
            const double a = step * 2 * std::numbers::pi / 36;
            angle += SignedAngle(px, py, std::cos(a), std::sin(a));
            px = std::cos(a);
            py = std::sin(a);
        }
        QVERIFY(std::abs(angle - 2 * std::numbers::pi) < 1e-9);
        // A clockwise quarter turn gives a negative angle.
        QVERIFY(SignedAngle(1, 0, 0, -1) < 0);

        PendingTransform scale;
        scale.kind = TransformKind::Scale;
        scale.baseCoords = {2, 2, 7, 4, 2, 8};
        scale.pivot[0] = 3;
        scale.pivot[1] = 2;
        scale.scale = 1.5;
        // Scales x and y about the pivot (3, 2): x 2 becomes 3 + 1.5 x (2 - 3) = 1.5, x 4 becomes
        // 4.5, y at the pivot stays 2, and z is left alone.
        QCOMPARE(PreviewCoordinates(scale), (std::vector<double>{1.5, 2, 7, 4.5, 2, 8}));
        PendingTransform move;
        move.kind = TransformKind::Copy;
        move.baseCoords = {1, 1, 1};
        move.offset[0] = 2;
        move.offset[2] = -1;
        // A copy adds the offset on all three axes: (1, 1, 1) + (2, 0, -1) = (3, 1, 0).
        QCOMPARE(PreviewCoordinates(move), (std::vector<double>{3, 1, 0}));
    }

    // Radii are logical pixels at every device pixel ratio; the selected
    // record wins within the radius; ties go to the first.
    void vertexAndSegmentPicks_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::newRow("ratio 1") << 1.0;
        QTest::newRow("ratio 2") << 2.0;
    }
    void vertexAndSegmentPicks()
    {
        QFETCH(double, ratio);
        const ScreenView view = FlatView(ratio);
        const LineGeometry store = Store({{10, 10, 0, 30, 10, 0}, {10, 10, 0, 10, 40, 0}});
        const std::vector<PickFile> files = {{"a", &store}};

        // Both records start at world (10, 10), which shows at (10, 89); the click is about 1.4 px
        // from both, so the tie goes to record 0.
        const auto nearest = PickVertex(view, QPoint(11, 88), 5, files, {}, -1);
        QVERIFY(nearest);
        QCOMPARE(nearest->record, 0); // equally near: the first wins
        QCOMPARE(nearest->vertex, 0);
        const auto preferred = PickVertex(view, QPoint(10, 89), 5, files, "a", 1);
        QVERIFY(preferred);
        QCOMPARE(preferred->record, 1); // the selected record within the radius
        // (20, 50) is more than 5 px from every vertex; the nearest, (10, 59), is about 13.5 px
        // away.
        QVERIFY(!PickVertex(view, QPoint(20, 50), 5, files, {}, -1));
        QVERIFY(!PickVertex(view, QPoint(14, 89), 3, files, {}, -1)); // 4 logical px away

        // The click is 1 px below the middle of record 0's first segment, (10, 89) to (30, 89), so
        // t is 0.5 and interpolating gives x = 20.
        const auto segment = PickSegment(view, QPoint(20, 88), 3, files, {}, -1);
        QVERIFY(segment);
        QCOMPARE(segment->record, 0);
        QVERIFY(std::abs(segment->t - 0.5) < 1e-6);
        const Vec3d inserted = PointOnSegment(store.m_Polylines[0].m_Coords, segment->vertex, segment->t);
        QVERIFY(std::abs(inserted.x - 20) < 1e-4);
    }

    // A segment whose ends share a screen position inserts its first vertex.
    void degenerateSegmentInsertsTheFirstVertex()
    {
        ScreenView view = FlatView(1.0);
        view.viewProjection[10] = 0.0f; // z does not move a point on screen
        const LineGeometry store = Store({{50, 50, 0, 50, 50, 9}});
        // Both ends show at (50, 49) and the click lies 1 px from there, inside the 4 px radius.
        const auto segment = PickSegment(view, QPoint(51, 49), 4, {{"a", &store}}, {}, -1);
        QVERIFY(segment);
        QCOMPARE(segment->t, 0.0);
    }

    void drawObjectTable()
    {
        // kinds[object] is the integer value of the DrawingKind expected for each draw object; 9
        // and -1 fall outside the table and give no kind.
        const int kinds[] = {8, 0, 1, 7, 6, 2, 3, 4, 5};
        for (int object = 0; object < 9; ++object)
            QCOMPARE(int(*DrawingKindForObject(object)), kinds[object]);
        QVERIFY(!DrawingKindForObject(9));
        QVERIFY(!DrawingKindForObject(-1));
        // Only five draw objects re-arm the tool when a vertex tool is put away.
        const bool rearms[] = {false, true, true, false, false, true, true, true, false, false};
        for (int object = 0; object < 10; ++object)
            QCOMPARE(RearmKindForObject(object).has_value(), rearms[object]);
        QCOMPARE(LayerTypeBitForTool(DrawingKind::FenceFootprint), 4);
        QCOMPARE(LayerTypeBitForTool(DrawingKind::Arc), 2);
        QCOMPARE(LayerTypeBitForTool(DrawingKind::Point), 1);
    }

    void indicatorTable()
    {
        ToolState state;
        // With nothing armed and no selection argument the text is empty; a fourth argument of 2
        // gives the polyline select text.
        QCOMPARE(ArmedToolIndicator(state, false, std::nullopt, std::nullopt).text, QString());
        QCOMPARE(ArmedToolIndicator(state, false, std::nullopt, 2).text, QStringLiteral("Select: Polyline"));
        QCOMPARE(ArmedToolIndicator(state, false, DrawingKind::FenceFootprint, 0).text, QStringLiteral("Draw Fence"));
        QCOMPARE(ArmedToolIndicator(state, false, DrawingKind::FenceFootprint, 0).colour, QStringLiteral("#E07000"));
        state.joinArmed = true;
        // With joinArmed set and true as the second argument, the text is Join Polygons even
        // though a polyline drawing kind is passed.
        QCOMPARE(ArmedToolIndicator(state, true, DrawingKind::Polyline, 0).text, QStringLiteral("Join Polygons"));
        state.moveArmed = true;
        // moveArmed is set while joinArmed stays set and the second argument is false; the text is
        // Move Vertex in blue.
        const ToolIndicator move = ArmedToolIndicator(state, false, std::nullopt, std::nullopt);
        QCOMPARE(move.text, QStringLiteral("Move Vertex"));
        QCOMPARE(move.colour, QStringLiteral("#3070FF"));

        // Read from these cases, bit 1 is Line, bit 2 Vertex and bit 4 Terrain; the names are
        // listed as Vertex, Line, Terrain whatever the bit order, and in stereo the text does not
        // depend on the bits.
        QCOMPARE(SnapIndicatorText(5, false), QStringLiteral("Snap: Line, Terrain"));
        QCOMPARE(SnapIndicatorText(3, false), QStringLiteral("Snap: Vertex, Line"));
        QCOMPARE(SnapIndicatorText(0, false), QStringLiteral("Snap: None"));
        QCOMPARE(SnapIndicatorText(15, true), QStringLiteral("Snap in stereo: keys"));
    }
};

KORVANE_TEST(ToolMathTest)

} // namespace korvane::test

#include "ToolMathTest.moc"
