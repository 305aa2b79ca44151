#include "core/SnapElementMask.h"
#include "support/TestRegistry.h"
#include "viewport/PolylineDrawingTool.h"
#include "viewport/StereoCursorZ.h"
#include "viewport/StereoSnapState.h"

#include <QSignalSpy>
#include <QtTest>

using namespace korvane;

namespace {

XyzList Vertices(const QSignalSpy& spy, int call = 0)
{
    return spy.at(call).at(1).value<XyzList>();
}

bool NearList(const XyzList& a, const XyzList& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::abs(a[i] - b[i]) > 1e-9)
            return false;
    }
    return true;
}

} // namespace

Q_DECLARE_METATYPE(korvane::DrawingKind)

class DrawingToolTest : public QObject
{
    Q_OBJECT

private slots:
    void ArmingKeepsOrDropsVertices()
    {
        PolylineDrawingTool tool;
        QSignalSpy armed(&tool, &PolylineDrawingTool::ArmedChanged);
        tool.Arm(5, DrawingKind::Polyline);
        QCOMPARE(armed.size(), 1);
        tool.AddVertex(1, 2, 3);
        tool.Arm(7, DrawingKind::Polyline);
        QCOMPARE(armed.size(), 1);
        QCOMPARE(tool.VertexCount(), 1);
        QCOMPARE(tool.LayerCode(), 7);
        tool.Arm(7, DrawingKind::Polygon);
        QCOMPARE(armed.size(), 2);
        QCOMPARE(armed.last().at(0).toBool(), true);
        QCOMPARE(armed.last().at(1).value<DrawingKind>(), DrawingKind::Polygon);
        QCOMPARE(tool.VertexCount(), 0);

        tool.AddVertex(1, 1, 1);
        tool.SetHover(4, 5, 6, true);
        tool.Disarm();
        QCOMPARE(armed.size(), 3);
        QCOMPARE(armed.last().at(0).toBool(), false);
        QVERIFY(!tool.IsArmed());
        QCOMPARE(tool.VertexCount(), 0);
        QCOMPARE(tool.LayerCode(), 0);
        QVERIFY(!tool.IsHoverValid());
        tool.Disarm();
        QCOMPARE(armed.size(), 3);
    }

    void DisarmedToolIgnoresInput()
    {
        PolylineDrawingTool tool;
        QSignalSpy added(&tool, &PolylineDrawingTool::VertexAdded);
        tool.AddVertex(1, 2, 3);
        tool.SetHover(1, 2, 3, true);
        tool.Finish();
        tool.Cancel();
        QCOMPARE(added.size(), 0);
        QCOMPARE(tool.VertexCount(), 0);
        QVERIFY(!tool.IsHoverValid());
    }

    void VerticesAreReportedAndRemoved()
    {
        PolylineDrawingTool tool;
        QSignalSpy added(&tool, &PolylineDrawingTool::VertexAdded);
        QSignalSpy removed(&tool, &PolylineDrawingTool::LastVertexRemoved);
        QSignalSpy cancelled(&tool, &PolylineDrawingTool::DrawingCancelled);
        tool.Arm(1, DrawingKind::Curve);
        tool.AddVertex(1, 2, 3);
        tool.AddVertex(4, 5, 6);
        QCOMPARE(added.size(), 2);
        QCOMPARE(added.last().at(1).toInt(), 2);
        QCOMPARE(added.last().at(4).toDouble(), 6.0);
        double x, y, z;
        tool.FirstVertex(x, y, z);
        QCOMPARE(x, 1.0);
        tool.RemoveLastVertex();
        QCOMPARE(removed.last().at(1).toInt(), 1);
        tool.AddVertex(7, 8, 9);
        tool.Cancel();
        QCOMPARE(cancelled.size(), 1);
        QCOMPARE(cancelled.last().at(1).toInt(), 2);
        QVERIFY(tool.IsArmed());
        tool.Cancel();
        QCOMPARE(cancelled.size(), 1);
        tool.RemoveLastVertex();
        QCOMPARE(removed.size(), 1);
        tool.FirstVertex(x, y, z);
        QCOMPARE(x, 0.0);
    }

    void HoverIsKeptOnlyWhenValid()
    {
        PolylineDrawingTool tool;
        tool.Arm(1, DrawingKind::Polyline);
        tool.SetHover(1, 2, 3, true);
        tool.SetHover(9, 9, 9, false);
        QVERIFY(!tool.IsHoverValid());
        double x, y, z;
        tool.HoverPoint(x, y, z);
        QCOMPARE(z, 3.0);
    }

    void PointCommitsOnFirstClick()
    {
        PolylineDrawingTool tool;
        QSignalSpy point(&tool, &PolylineDrawingTool::PointCommitted);
        tool.Arm(3, DrawingKind::Point);
        tool.AddVertex(1, 2, 3);
        QCOMPARE(point.size(), 1);
        QCOMPARE(point.first().at(0).toInt(), 3);
        QCOMPARE(point.first().at(3).toDouble(), 3.0);
        QVERIFY(tool.IsArmed());
        QCOMPARE(tool.VertexCount(), 0);
    }

    void CircleCommitsARingOnSecondClick()
    {
        PolylineDrawingTool tool;
        QSignalSpy polygon(&tool, &PolylineDrawingTool::PolygonCommitted);
        tool.Arm(2, DrawingKind::Circle);
        tool.AddVertex(10, 20, 5);
        tool.Finish(); // one vertex: nothing
        QCOMPARE(polygon.size(), 0);
        tool.AddVertex(13, 24, 99);
        QCOMPARE(polygon.size(), 1);
        const XyzList ring = Vertices(polygon);
        QCOMPARE(ring.size(), 64u * 3);
        for (std::size_t i = 0; i < ring.size(); i += 3) {
            QVERIFY(std::abs(std::hypot(ring[i] - 10, ring[i + 1] - 20) - 5.0) < 1e-9);
            QCOMPARE(ring[i + 2], 5.0);
        }
        QCOMPARE(tool.VertexCount(), 0);
    }

    void ArcThroughThreePointsOrStraightWhenCollinear()
    {
        PolylineDrawingTool tool;
        QSignalSpy polyline(&tool, &PolylineDrawingTool::PolylineCommitted);
        tool.Arm(2, DrawingKind::Arc);
        tool.AddVertex(-1, 0, 0);
        tool.AddVertex(1, 0, 2);
        tool.AddVertex(0, 1, 0);
        QCOMPARE(polyline.size(), 1);
        const XyzList arc = Vertices(polyline);
        QCOMPARE(arc.size(), 65u * 3);
        QVERIFY(NearList({arc[0], arc[1], arc[2]}, {-1, 0, 0}));
        QVERIFY(NearList({arc[arc.size() - 3], arc[arc.size() - 2], arc[arc.size() - 1]}, {1, 0, 2}));

        tool.AddVertex(0, 0, 0);
        tool.AddVertex(4, 0, 1);
        tool.AddVertex(2, 0, 7);
        QCOMPARE(polyline.size(), 2);
        QCOMPARE(Vertices(polyline, 1), (XyzList{0, 0, 0, 4, 0, 1}));
    }

    void RectangleFromThreeClicks()
    {
        PolylineDrawingTool tool;
        QSignalSpy polygon(&tool, &PolylineDrawingTool::PolygonCommitted);
        QSignalSpy removed(&tool, &PolylineDrawingTool::LastVertexRemoved);
        tool.Arm(4, DrawingKind::Rectangle);
        tool.AddVertex(0, 0, 0);
        tool.AddVertex(0, 0, 0); // repeated click is undone
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.first().at(0).value<DrawingKind>(), DrawingKind::Rectangle);
        QCOMPARE(removed.first().at(1).toInt(), 1);
        QCOMPARE(tool.VertexCount(), 1);
        tool.AddVertex(4, 0, 0);
        tool.AddVertex(9, 3, 0);
        QCOMPARE(polygon.size(), 1);
        QVERIFY(NearList(Vertices(polygon), {0, 0, 0, 4, 0, 0, 4, 3, 0, 0, 3, 0}));
        QCOMPARE(tool.VertexCount(), 0);

        // Collinear third click: the list is dropped, nothing committed.
        tool.AddVertex(0, 0, 0);
        tool.AddVertex(4, 0, 0);
        tool.AddVertex(8, 0, 0);
        QCOMPARE(polygon.size(), 1);
        QCOMPARE(tool.VertexCount(), 0);
    }

    void FenceFootprintIsHorizontal()
    {
        PolylineDrawingTool tool;
        QSignalSpy fence(&tool, &PolylineDrawingTool::FenceFootprintCommitted);
        QSignalSpy removed(&tool, &PolylineDrawingTool::LastVertexRemoved);
        tool.Arm(0, DrawingKind::FenceFootprint);
        tool.AddVertex(0, 0, 5);
        tool.AddVertex(0, 0, 9); // same place seen from above
        QCOMPARE(removed.size(), 1);
        tool.AddVertex(0, 2, 7);
        tool.AddVertex(-3, 5, 1);
        QCOMPARE(fence.size(), 1);
        QVERIFY(NearList(Vertices(fence), {0, 0, 5, 0, 2, 5, -3, 2, 5, -3, 0, 5}));
    }

    void FinishByKind()
    {
        PolylineDrawingTool tool;
        QSignalSpy polyline(&tool, &PolylineDrawingTool::PolylineCommitted);
        QSignalSpy polygon(&tool, &PolylineDrawingTool::PolygonCommitted);
        QSignalSpy autoComplete(&tool, &PolylineDrawingTool::PolygonAutoCompleteRequested);
        QSignalSpy cut(&tool, &PolylineDrawingTool::CutPolygonRequested);

        tool.Arm(1, DrawingKind::Polyline);
        tool.AddVertex(0, 0, 0);
        tool.Finish();
        QCOMPARE(polyline.size(), 0);
        tool.AddVertex(1, 0, 0);
        tool.Finish();
        QCOMPARE(Vertices(polyline), (XyzList{0, 0, 0, 1, 0, 0}));
        QCOMPARE(tool.VertexCount(), 0);

        tool.Arm(1, DrawingKind::Polygon);
        tool.AddVertex(0, 0, 0);
        tool.AddVertex(1, 0, 0);
        tool.Finish();
        QCOMPARE(polygon.size(), 0);
        tool.AddVertex(1, 1, 0);
        tool.ClosePolygon();
        QCOMPARE(polygon.size(), 1);
        QCOMPARE(tool.VertexCount(), 0);

        tool.Arm(1, DrawingKind::PolygonAutoComplete);
        for (int i = 0; i < 3; ++i)
            tool.AddVertex(i, i * i, 0);
        tool.Finish();
        QCOMPARE(autoComplete.size(), 1);
        QCOMPARE(tool.VertexCount(), 3);

        tool.Arm(1, DrawingKind::CutPolygon);
        tool.AddVertex(0, 0, 0);
        tool.AddVertex(1, 0, 0);
        tool.Finish();
        QCOMPARE(cut.size(), 1);
        QCOMPARE(tool.VertexCount(), 2);

        tool.Arm(1, DrawingKind::Curve);
        tool.AddVertex(0, 0, 0);
        tool.AddVertex(1, 1, 0);
        tool.AddVertex(2, 0, 0);
        tool.Finish();
        QCOMPARE(polyline.size(), 2);
        const XyzList curve = Vertices(polyline, 1);
        QVERIFY(curve.size() > 9);
        QVERIFY(NearList({curve[0], curve[1], curve[2]}, {0, 0, 0}));
        QCOMPARE(tool.VertexCount(), 0);
    }

    void SegmentIndicesOfTheDrawingInProgress_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("polyline 3") << 0 << 3 << QList<int>{0, 1};
        QTest::newRow("polygon 2") << 1 << 2 << QList<int>{0};
        QTest::newRow("auto 4") << 2 << 4 << QList<int>{0, 1, 2};
        QTest::newRow("curve 1") << 5 << 1 << QList<int>{};
        QTest::newRow("cut 2") << 6 << 2 << QList<int>{0};
        QTest::newRow("circle") << 3 << 2 << QList<int>{};
        QTest::newRow("rectangle") << 7 << 2 << QList<int>{};
        QTest::newRow("fence") << 9 << 3 << QList<int>{};
    }
    void SegmentIndicesOfTheDrawingInProgress()
    {
        QFETCH(int, kind);
        QFETCH(int, count);
        QFETCH(QList<int>, expected);
        const SegmentIndices indices = InProgressSegmentIndices(DrawingKind(kind), count);
        const std::vector<int> want(expected.begin(), expected.end());
        QCOMPARE(indices.vertices, want);
        QCOMPARE(indices.segments, want);
    }

    void RectangleRejectsDegenerateInput_data()
    {
        QTest::addColumn<QList<double>>("abc");
        QTest::newRow("short edge") << QList<double>{0, 0, 0, 0, 0, 1e-10, 1, 1, 0};
        QTest::newRow("collinear") << QList<double>{0, 0, 0, 1, 0, 0, 2, 0, 0};
        QTest::newRow("third on the line's extension") << QList<double>{0, 0, 0, 1, 1, 1, -3, -3, -3};
    }
    void RectangleRejectsDegenerateInput()
    {
        QFETCH(QList<double>, abc);
        XyzList corners{42};
        QVERIFY(!RectangleFromThreePoints(&abc[0], &abc[3], &abc[6], corners, 1e-9));
    }

    void RectangleInATiltedPlane()
    {
        const double a[3] = {0, 0, 0};
        const double b[3] = {2, 0, 0};
        const double c[3] = {5, 0, 3}; // 3 units up from the edge, in the x-z plane
        XyzList corners;
        QVERIFY(RectangleFromThreePoints(a, b, c, corners, 1e-9));
        QVERIFY(NearList(corners, {0, 0, 0, 2, 0, 0, 2, 0, 3, 0, 0, 3}));
    }

    void StereoCursorHeight()
    {
        StereoCursorZ cursor;
        QSignalSpy changed(&cursor, &StereoCursorZ::cursorZChanged);
        cursor.OnTrackballDelta(0, 50);
        QCOMPARE(changed.size(), 0);
        cursor.OnTrackballDelta(3, 0);
        QCOMPARE(changed.size(), 1);
        QVERIFY(qFuzzyCompare(cursor.Z(), 0.03));
        cursor.OnSnapHit(12.5);
        cursor.OnSnapHit(12.5);
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.last().first().toDouble(), 12.5);
        cursor.OnStereoExited();
        QCOMPARE(cursor.Z(), 12.5);
        cursor.OnStereoEntered();
        QCOMPARE(changed.last().first().toDouble(), 0.0);
        cursor.OnStereoEntered();
        QCOMPARE(changed.size(), 3);

        for (double bad : {0.0, -5.0, std::nan("")}) {
            cursor.OnSensitivityChanged(bad);
            QCOMPARE(cursor.WorldPerCount(), 1e-6);
        }
        cursor.OnSensitivityChanged(0.5);
        cursor.OnTrackballDelta(-2, 0);
        QCOMPARE(cursor.Z(), -1.0);
    }

    void StereoSnapMasks()
    {
        StereoSnapState state;
        QCOMPARE(state.EffectiveMask(9), std::uint8_t(9));
        QCOMPARE(state.MomentaryBits(), std::uint8_t(0));
        state.SetZControl(true); // ignored while not active
        state.SetSavedMask(3);
        QVERIFY(!state.ZControl());
        QCOMPARE(state.SavedMask(), std::uint8_t(0));

        state.Enter(SnapTerrain | SnapVectorVertices);
        QCOMPARE(state.EffectiveMask(0), std::uint8_t(SnapCloudPoints | SnapTerrain));
        state.SetBits(SnapVectorVertices, true);
        QCOMPARE(state.EffectiveMask(0), std::uint8_t(7));
        QCOMPARE(state.MomentaryBits(), std::uint8_t(1));
        state.SetZControl(true);
        QCOMPARE(state.EffectiveMask(0), std::uint8_t(1));
        state.SetBits(0xf0 | SnapOrthophoto, true);
        QCOMPARE(state.MomentaryBits(), std::uint8_t(9));
        state.SetBits(SnapVectorVertices, false);
        QCOMPARE(state.MomentaryBits(), std::uint8_t(8));

        QCOMPARE(state.Exit(), std::uint8_t(5));
        QVERIFY(!state.IsActive());
        QVERIFY(!state.ZControl());
        QCOMPARE(state.MomentaryBits(), std::uint8_t(0));
        QCOMPARE(state.EffectiveMask(4), std::uint8_t(4));

        state.Enter(2);
        state.SetZControl(true);
        state.Enter(4); // entering again starts without z control
        QVERIFY(!state.ZControl());
    }
};

KORVANE_TEST(DrawingToolTest)
#include "DrawingToolTest.moc"
