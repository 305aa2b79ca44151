/*
 * Drives one shown PointCloudGLWidget the way a user would, over a dark grey grid cloud with two
 * magenta line segments. It checks drawing, layer hiding and vertex moves in captured pixels, and
 * checks snapping, drawing-tool clicks, double clicks, key handling, cursor replay, the profile
 * band, stereo snap keys and fences through signals and getters. initTestCase builds the window
 * once and every slot shares it. init resets the camera, hidden layers, snap mask and mode, and
 * disarms the drawing tool before each slot. Shot captures a frame and PixelOf turns a world point
 * into the logical pixel that mouse events must hit, so clicks land on known geometry.
 */
#include "ViewportFixture.h"
#include "support/TestRegistry.h"
#include "viewport/PolylineDrawingTool.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <cmath>

using namespace korvane;
using namespace korvane::test;

namespace {

// Magenta lines on a dark grey cloud, so that every drawn overlay stands out.
LineGeometry CrossGeometry()
{
    // One style and two polylines: a horizontal segment 8 m long through the site centre on layer
    // 1, and a vertical segment 6 m long at x + 3 on layer 2. The distinct layer codes let
    // hiddenLayerAndVertexMove hide only the horizontal one.
    LineGeometry geometry;
    geometry.m_Styles.push_back({"edges", 0xFFFF00FFu, 2});
    LinePolyline across;
    across.m_Coords = {kSiteCenter.x - 4, kSiteCenter.y, kSiteCenter.z, kSiteCenter.x + 4, kSiteCenter.y,
                       kSiteCenter.z};
    across.m_LayerCode = 1;
    LinePolyline up;
    up.m_Coords = {kSiteCenter.x + 3, kSiteCenter.y - 3, kSiteCenter.z, kSiteCenter.x + 3, kSiteCenter.y + 3,
                   kSiteCenter.z};
    up.m_LayerCode = 2;
    geometry.m_Polylines = {across, up};
    for (int i = 0; i < 3; ++i) {
        // Reads x, y and z as three consecutive members starting at kSiteCenter.x. A box of ±4 m
        // around the centre holds both segments, since the vertical one stays within ±3 m in y.
        geometry.m_BoundsMin[i] = (&kSiteCenter.x)[i] - 4;
        geometry.m_BoundsMax[i] = (&kSiteCenter.x)[i] + 4;
    }
    return geometry;
}

bool IsMagenta(const QColor& c)
{
    // Loose thresholds, so a blended or antialiased line pixel still counts. The cloud's grey (60,
    // 60, 60) fails on red alone.
    return c.red() > 200 && c.blue() > 200 && c.green() < 80;
}

} // namespace

class ViewportVectorsTest : public QObject
{
    Q_OBJECT

private:
    // Created in initTestCase and kept for every slot, so state a slot changes carries into the
    // slots after it unless that slot undoes it.
    std::unique_ptr<PointCloudGLWidget> m_Window;

    QImage Shot()
    {
        const ViewportCapture capture = CaptureFrame(*m_Window);
        // When the variable names a directory, each frame is also saved there as a PNG named after
        // the running test function. The returned image is the same either way.
        if (const QByteArray dir = qgetenv("KORVANE_VIEWPORT_SHOTS"); !dir.isEmpty())
            capture.image.save(QString::fromLocal8Bit(dir) + "/" + QTest::currentTestFunction() + ".png");
        return capture.image;
    }

    // The logical pixel of a world point.
    QPoint PixelOf(const Vec3d& p)
    {
        float viewProj[16];
        const Vec3d o = m_Window->ReferenceOrigin();
        m_Window->GetCamera().GetViewProjection(o.x, o.y, o.z, viewProj);
        // Projects with the same camera, reference origin, logical size and device pixel ratio
        // that the widget uses. Clip followed by ToScreen gives screen coordinates, rounded to the
        // nearest whole pixel for QTest mouse calls.
        const SnapProjector view(m_Window->GetCamera(), o, m_Window->width(), m_Window->height(),
                                 m_Window->devicePixelRatio());
        float clip[4];
        view.Clip(p, clip);
        float x = 0;
        float y = 0;
        view.ToScreen(clip, x, y);
        return QPoint(int(std::lround(x)), int(std::lround(y)));
    }

private slots:
    void initTestCase()
    {
        // A 320×240 window. Every grid point gets the same grey style, which the pixel checks
        // compare against exactly.
        m_Window = MakeShownWindow(320, 240);
        QVERIFY(m_Window);
        m_Window->UploadNodeMesh("site", "r", GridMesh(kSiteCenter, 10.0, 0.05, [](double, double) {
                                     return PointStyle{QColor(60, 60, 60), 2, 0.5f};
                                 }));
        // The uploaded mesh shows up only once DrawnNodeCount reaches 1, so this waits up to 30 s
        // before lines and point size are set.
        QVERIFY(QTest::qWaitFor([&] { return m_Window->DrawnNodeCount() == 1; }, 30000));
        m_Window->SetPointSizeFloat(3.0f);
        m_Window->SetLineGeometry("lines", CrossGeometry());
        QVERIFY(m_Window->HasLineGeometry("lines"));
    }

    void init()
    {
        // Each slot starts looking straight down at the site centre from 30 m, with snapping to
        // vector vertices on and no drawing in progress.
        LookDown(m_Window->GetCamera(), kSiteCenter, 30.0);
        m_Window->SetHiddenLayers({});
        m_Window->SetSnapElementsMask(SnapVectorVertices);
        m_Window->SetSnapMode(1);
        m_Window->DrawingTool()->Disarm();
    }

    void linesDrawOverTheCloud()
    {
        const QImage image = Shot();
        QVERIFY(!image.isNull());
        // Along the horizontal line, left of centre (the vertical one is at +3 m).
        QVERIFY(IsMagenta(PixelAt(image, 0.42, 0.5)));
        // The same column, but above the horizontal line and away from the vertical one, so only
        // the grey cloud is there.
        QVERIFY(!IsMagenta(PixelAt(image, 0.42, 0.42)));
        QCOMPARE(m_Window->LineSegmentCount("lines"), size_t(2));
    }

    void hiddenLayerAndVertexMove()
    {
        // Hiding layer 1 drops the horizontal segment. Both the segment count and the pixel on it
        // reflect that at once.
        m_Window->SetHiddenLayers({1});
        QCOMPARE(m_Window->LineSegmentCount("lines"), size_t(1));
        QVERIFY(!IsMagenta(PixelAt(Shot(), 0.42, 0.5)));
        m_Window->SetHiddenLayers({});
        // Move the left end of the horizontal line up by 3 m: the old place
        // empties, the new slanted segment appears.
        m_Window->MoveLineVertex("lines", 0, 0, kSiteCenter.x - 4, kSiteCenter.y + 3, kSiteCenter.z);
        const QImage moved = Shot();
        QVERIFY(!IsMagenta(PixelAt(moved, 0.40, 0.5)));
        // Putting the vertex back restores the horizontal segment, which later slots depend on.
        m_Window->MoveLineVertex("lines", 0, 0, kSiteCenter.x - 4, kSiteCenter.y, kSiteCenter.z);
        QVERIFY(IsMagenta(PixelAt(Shot(), 0.40, 0.5)));
        // Out of range indices are ignored.
        m_Window->MoveLineVertex("lines", 5, 0, 0, 0, 0);
        m_Window->MoveLineVertex("lines", 0, 9, 0, 0, 0);
    }

    void hoverSnapsAndClicksDraw()
    {
        const Vec3d vertex{kSiteCenter.x + 3, kSiteCenter.y + 3, kSiteCenter.z};
        // The pointer sits 3 px right and 2 px down from the vertex, so the cursor reaches the
        // vertex only by snapping.
        const QPoint near = PixelOf(vertex) + QPoint(3, 2);
        QSignalSpy coordinates(m_Window.get(), &PointCloudGLWidget::MouseWorldCoordinates);
        QTest::mouseMove(m_Window.get(), near);
        // The 3D cursor is not valid right after the move, so the slot polls for it.
        QVERIFY(QTest::qWaitFor([&] { return m_Window->IsCursor3DValid(); }, 30000));
        QVERIFY(Length(m_Window->Cursor().position - vertex) < 1e-6);
        QVERIFY(m_Window->Cursor().snapped);
        QVERIFY(!coordinates.isEmpty());
        // The fourth argument of MouseWorldCoordinates names what the cursor snapped to.
        QCOMPARE(coordinates.last().at(3).toString(), QStringLiteral("line"));

        // Armed, a click places the snapped vertex; on a segment the
        // conforming signal carries the edge.
        m_Window->DrawingTool()->Arm(7, DrawingKind::Polyline);
        QTest::mouseClick(m_Window.get(), Qt::LeftButton, {}, near);
        QCOMPARE(m_Window->DrawingTool()->VertexCount(), 1);
        // Vertices() is a flat x, y, z list, so index 0 is the first vertex's x, which must equal
        // the snapped vertex.
        QCOMPARE(m_Window->DrawingTool()->Vertices()[0], vertex.x);
        QSignalSpy conforming(m_Window.get(), &PointCloudGLWidget::ConformingSnapVertexPlaced);
        // A point 2 m west of the centre on the horizontal segment. A click 3 px below it snaps
        // onto the segment rather than a vertex, and the conforming signal carries polyline 0 of
        // "lines".
        const QPoint onSegment = PixelOf({kSiteCenter.x - 2, kSiteCenter.y, kSiteCenter.z});
        QTest::mouseMove(m_Window.get(), onSegment + QPoint(0, 3));
        QTest::mouseClick(m_Window.get(), Qt::LeftButton, {}, onSegment + QPoint(0, 3));
        QCOMPARE(m_Window->DrawingTool()->VertexCount(), 2);
        QCOMPARE(conforming.count(), 1);
        const SnapEdgeRef edge = conforming.first().at(0).value<SnapEdgeRef>();
        QCOMPARE(edge.cloudId, std::string("lines"));
        QCOMPARE(edge.recordIndex, 0);
        // Index 4 is the second vertex's y. It equals the segment's y because the click was pulled
        // onto the segment.
        QVERIFY(std::abs(m_Window->DrawingTool()->Vertices()[4] - kSiteCenter.y) < 1e-6);

        // The rubber band shows on screen (not in captures).
        const QImage shown = ShownFrame(*m_Window);
        QVERIFY(!shown.isNull());

        // A slow press-release is no click: the hand held the button 300 ms.
        QTest::mousePress(m_Window.get(), Qt::LeftButton, {}, onSegment);
        // The last argument delays the release by 300 ms. The vertex count staying at 2 shows that
        // a hold this long is not taken as a click.
        QTest::mouseRelease(m_Window.get(), Qt::LeftButton, {}, onSegment, 300);
        QCOMPARE(m_Window->DrawingTool()->VertexCount(), 2);

        // Escape with vertices cancels; without them it is reported.
        QSignalSpy escape(m_Window.get(), &PointCloudGLWidget::EscapePressed);
        // The first Escape cancels the two-vertex drawing without emitting EscapePressed. The
        // second, with nothing drawn, is emitted.
        QTest::keyClick(m_Window.get(), Qt::Key_Escape);
        QCOMPARE(m_Window->DrawingTool()->VertexCount(), 0);
        QCOMPARE(escape.count(), 0);
        QTest::keyClick(m_Window.get(), Qt::Key_Escape);
        QCOMPARE(escape.count(), 1);
    }

    void polygonClosesNearFirstVertex()
    {
        PolylineDrawingTool& tool = *m_Window->DrawingTool();
        tool.Arm(3, DrawingKind::Polygon);
        QSignalSpy committed(&tool, &PolylineDrawingTool::PolygonCommitted);
        m_Window->SetSnapElementsMask(0);
        m_Window->SetSnapElementsMask(SnapVectorVertices);
        const Vec3d corners[3] = {{kSiteCenter.x - 4, kSiteCenter.y, kSiteCenter.z},
                                  {kSiteCenter.x + 3, kSiteCenter.y - 3, kSiteCenter.z},
                                  {kSiteCenter.x + 3, kSiteCenter.y + 3, kSiteCenter.z}};
        // Each corner is hovered first so the snap is set, then clicked at the same pixel.
        for (const Vec3d& corner : corners) {
            const QPoint p = PixelOf(corner);
            QTest::mouseMove(m_Window.get(), p);
            QTest::mouseClick(m_Window.get(), Qt::LeftButton, {}, p);
        }
        QCOMPARE(tool.VertexCount(), 3);
        // The closing click lands 5 px off the first vertex, yet still closes and commits the
        // polygon exactly once.
        const QPoint first = PixelOf(corners[0]) + QPoint(5, 5);
        QTest::mouseMove(m_Window.get(), first);
        QTest::mouseClick(m_Window.get(), Qt::LeftButton, {}, first);
        QCOMPARE(committed.count(), 1);
    }

    void keyTableAndModes()
    {
        QSignalSpy mode(m_Window.get(), &PointCloudGLWidget::AppModeChanged);
        QSignalSpy shortcut(m_Window.get(), &PointCloudGLWidget::EditingShortcutTriggered);
        // Space toggles between modes 0 and 1. Starting in mode 0 makes the mode checks below
        // independent of earlier slots.
        if (m_Window->AppMode() == 1)
            QTest::keyClick(m_Window.get(), Qt::Key_Space);
        QCOMPARE(m_Window->AppMode(), 0);
        // T only emits its shortcut. L emits its shortcut and also switches to mode 1, which
        // brings the shortcut count to 2.
        QTest::keyClick(m_Window.get(), Qt::Key_T);
        QCOMPARE(m_Window->AppMode(), 0); // T does not switch
        QTest::keyClick(m_Window.get(), Qt::Key_L);
        QCOMPARE(m_Window->AppMode(), 1);
        QCOMPARE(shortcut.count(), 2);
        QCOMPARE(shortcut.at(0).at(0).toString(), QStringLiteral("snap.terrain"));
        QCOMPARE(shortcut.at(1).at(0).toString(), QStringLiteral("object.polyline"));
        QTest::keyClick(m_Window.get(), Qt::Key_V);
        QCOMPARE(shortcut.last().at(0).toString(), QStringLiteral("object.curve"));
        // B has no entry in the key table, so the count stays at 3.
        QTest::keyClick(m_Window.get(), Qt::Key_B); // outside the table
        QCOMPARE(shortcut.count(), 3);

        // Ten presses of Plus stop at the upper bound of 10.0, and twenty presses of Minus stop at
        // the lower bound of 0.1.
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(m_Window.get(), Qt::Key_Plus);
        QCOMPARE(m_Window->ArrowSpeed(), 10.0);
        QTest::keyClick(m_Window.get(), Qt::Key_Minus);
        // After one Minus the focal point axis is hidden. Equal makes it visible again.
        QVERIFY(!m_Window->IsFocalPointAxisVisible());
        for (int i = 0; i < 20; ++i)
            QTest::keyClick(m_Window.get(), Qt::Key_Minus);
        QCOMPARE(m_Window->ArrowSpeed(), 0.1);
        QTest::keyClick(m_Window.get(), Qt::Key_Equal);
        QVERIFY(m_Window->IsFocalPointAxisVisible());
    }

    // A tool key with Ctrl, Alt or Meta is another command (Ctrl+Y is Redo):
    // neither the tool, the select key nor the mode key answers it.
    void toolKeysWantAPlainKey_data()
    {
        // Five keys times six modifier sets give 30 rows, named like "Ctrl Y". Only the plain and
        // Shift rows expect a reaction.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("acts");
        const std::pair<const char*, int> keys[] = {
            {"Y", Qt::Key_Y}, {"L", Qt::Key_L}, {"S", Qt::Key_S}, {"Space", Qt::Key_Space}, {"5", Qt::Key_5}};
        const std::pair<const char*, int> held[] = {{"plain", 0},
                                                    {"Shift", int(Qt::ShiftModifier)},
                                                    {"Ctrl", int(Qt::ControlModifier)},
                                                    {"Alt", int(Qt::AltModifier)},
                                                    {"Meta", int(Qt::MetaModifier)},
                                                    {"Ctrl+Shift", int(Qt::ControlModifier | Qt::ShiftModifier)}};
        for (const auto& [keyName, key] : keys) {
            for (const auto& [heldName, modifiers] : held) {
                const bool acts = !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
                QTest::addRow("%s %s", heldName, keyName) << key << modifiers << acts;
            }
        }
    }

    void toolKeysWantAPlainKey()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, acts);
        // The mode is reset before the spies exist, so the Space press used for the reset is not
        // counted. Each row then starts in mode 0.
        if (m_Window->AppMode() == 1)
            QTest::keyClick(m_Window.get(), Qt::Key_Space);
        QSignalSpy tool(m_Window.get(), &PointCloudGLWidget::EditingShortcutTriggered);
        QSignalSpy select(m_Window.get(), &PointCloudGLWidget::SelectShortcutTriggered);
        QSignalSpy mode(m_Window.get(), &PointCloudGLWidget::AppModeChanged);
        QTest::keyClick(m_Window.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Any of the three signals counts as the key having acted.
        QCOMPARE(tool.count() + select.count() + mode.count() > 0, acts);
    }

    // Quick clicks at different places each place a vertex: clicks closer
    // together than the system's double-click distance, and a release that a
    // busy window takes up late, count as the clicks the hand made.
    void fastClicksAreEachAVertex()
    {
        // A double click would re-centre the view in the orbit mode.
        const int navigation = m_Window->NavigationMode();
        // In mode 0, a double click from the fast clicks does not move the camera away from the
        // clicked points.
        m_Window->SetNavigationMode(0);
        PolylineDrawingTool& tool = *m_Window->DrawingTool();
        tool.Arm(7, DrawingKind::Polyline);
        QSignalSpy doubles(m_Window.get(), &PointCloudGLWidget::LeftDoubleClickedInViewport);

        // Clicks 5 px apart (a double click for the system), 120 ms from one
        // to the next, each held 30 ms; every tenth release waits behind a
        // slow frame. The 3D point under each click is set as replay sets it.
        int stamp = QTest::lastMouseTimestamp + 1000;
        const QPoint start(m_Window->width() / 2 - 60, m_Window->height() / 2 - 8);
        QPoint at;
        // Sends with explicit time stamps, so the double-click timing the system sees comes from
        // stamp and not from the wall clock.
        const auto send = [&](QEvent::Type type, Qt::MouseButtons held, Qt::MouseButton button) {
            qt_handleMouseEvent(m_Window.get(), at, m_Window->mapToGlobal(at), held, button, type, Qt::NoModifier,
                                stamp);
        };
        for (int i = 0; i < 100; ++i) {
            // Columns step 5 px and rows 4 px, 25 per row. For example, i = 27 lands at start +
            // (10, 4).
            at = start + QPoint(5 * (i % 25), 4 * (i / 25));
            // Each click gets its own 3D point, 0.1 m further east per index, so the 100 vertices
            // are all distinct.
            m_Window->SetCursorFromReplay({{"x", kSiteCenter.x + 0.1 * i}, {"y", kSiteCenter.y}, {"z", kSiteCenter.z},
                                           {"valid", true}});
            stamp += 10;
            send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
            // Every tenth press is followed by 300 ms of real time while stamp advances only 30
            // ms. The release is therefore handled late but still stamped as a quick one.
            if (i % 10 == 9)
                QThread::msleep(300);
            stamp += 30;
            send(QEvent::MouseButtonRelease, Qt::NoButton, Qt::LeftButton);
            QCoreApplication::processEvents();
            stamp += 80;
        }
        // Moving QTest's clock past these stamps keeps later QTest events from looking earlier
        // than the ones sent here.
        QTest::lastMouseTimestamp = stamp + 1000;
        // The slot only means something if the system did pair some clicks into a double click.
        QVERIFY2(doubles.count() > 0, "the system saw no double click: the steps no longer test one");
        const int placed = tool.VertexCount();
        // Cleanup comes before the final QCOMPARE, since a failing QCOMPARE leaves the slot and
        // would skip it.
        tool.Cancel();
        m_Window->SetNavigationMode(navigation);
        QCOMPARE(placed, 100);
    }

    // A double click on the last vertex of a drawing the user ends (as the
    // second click of quick clicks on one spot) ends it where the hand is:
    // the view stays, so the next click lands where the user sees it. Only
    // without a drawing tool does a double click re-centre the orbit.
    void aDoubleClickWhileDrawingEndsItAndKeepsTheView_data()
    {
        // Ground points as offsets from the site centre; the first three are
        // ends of the drawn lines, where clicks snap.
        const QPointF a(-4, 0);
        // a is the west end of the horizontal segment, and c and d are the south and north ends of
        // the vertical one.
        const QPointF c(3, -3);
        const QPointF d(3, 3);
        QTest::addColumn<int>("kind"); // -1 no drawing tool
        QTest::addColumn<QList<QPointF>>("clicks");
        QTest::addColumn<QPointF>("doubleClick");
        QTest::addColumn<int>("committedVertices"); // -1 nothing committed
        // Polyline: one click at a, then a double click at d, commits two vertices. Polygon: a and
        // d, then a double click at c, commits three. Point: the double click commits once.
        // Without a tool nothing commits.
        QTest::newRow("polyline ends") << int(DrawingKind::Polyline) << QList<QPointF>{a} << d << 2;
        QTest::newRow("polygon closes") << int(DrawingKind::Polygon) << QList<QPointF>{a, d} << c << 3;
        QTest::newRow("point taken once") << int(DrawingKind::Point) << QList<QPointF>{} << a << 1;
        QTest::newRow("no tool re-centres") << -1 << QList<QPointF>{} << QPointF(-2, 2) << -1;
    }

    void aDoubleClickWhileDrawingEndsItAndKeepsTheView()
    {
        QFETCH(int, kind);
        QFETCH(QList<QPointF>, clicks);
        QFETCH(QPointF, doubleClick);
        QFETCH(int, committedVertices);
        // The slot relies on navigation mode 2, the one the earlier slot restores, where a double
        // click without a tool re-centres.
        QCOMPARE(m_Window->NavigationMode(), 2);
        // The depth under the double click is read from a frame of this view.
        QVERIFY(!ShownFrame(*m_Window).isNull());
        PolylineDrawingTool& tool = *m_Window->DrawingTool();
        if (kind >= 0)
            tool.Arm(7, DrawingKind(kind));
        int committed = -1;
        int commits = 0;
        // A committed list is flat x, y, z, so its size divided by 3 is the vertex count.
        const auto take = [&](int, const XyzList& vertices) {
            committed = int(vertices.size() / 3);
            ++commits;
        };
        // As the connection context, observer removes the connections when it is destroyed at the
        // end of the slot. The tool outlives the slot.
        QObject observer;
        connect(&tool, &PolylineDrawingTool::PolylineCommitted, &observer, take);
        connect(&tool, &PolylineDrawingTool::PolygonCommitted, &observer, take);
        connect(&tool, &PolylineDrawingTool::PointCommitted, &observer, [&] {
            committed = 1;
            ++commits;
        });
        QSignalSpy doubles(m_Window.get(), &PointCloudGLWidget::LeftDoubleClickedInViewport);

        // The hand's own time stamps, so the system sees the double click.
        int stamp = QTest::lastMouseTimestamp + 1000;
        const auto click = [&](QPointF ground) {
            const QPoint at = PixelOf({kSiteCenter.x + ground.x(), kSiteCenter.y + ground.y(), kSiteCenter.z});
            const auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
                qt_handleMouseEvent(m_Window.get(), at, m_Window->mapToGlobal(at), held, Qt::LeftButton, type,
                                    Qt::NoModifier, stamp);
            };
            // A move comes before each press, so the hover snap is set at the click pixel.
            qt_handleMouseEvent(m_Window.get(), at, m_Window->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                                QEvent::MouseMove, Qt::NoModifier, stamp);
            stamp += 10;
            send(QEvent::MouseButtonPress, Qt::LeftButton);
            stamp += 30;
            send(QEvent::MouseButtonRelease, Qt::NoButton);
            QCoreApplication::processEvents();
            stamp += 80;
        };
        for (const QPointF ground : clicks) {
            click(ground);
            // The setup clicks are spaced 1000 ms apart so that none of them pairs into a double
            // click.
            stamp += 1000;
        }
        const Camera before = m_Window->GetCamera();
        click(doubleClick);
        // The two presses here are 120 ms apart at the same pixel: press at +10, release at +40,
        // then the next press at +130. The system pairs them into exactly one double click.
        click(doubleClick);
        QTest::lastMouseTimestamp = stamp + 1000;
        QCOMPARE(doubles.count(), 1);

        QCOMPARE(commits, committedVertices < 0 ? 0 : 1);
        QCOMPARE(committed, committedVertices);
        QCOMPARE(tool.VertexCount(), 0);
        if (kind >= 0) {
            // With a tool, the camera must not change at all, so the next click lands where the
            // user sees it.
            QVERIFY(m_Window->GetCamera() == before);
        } else {
            // Turned to the ground under the double click.
            const Vec3d focus = m_Window->GetCamera().FocalPoint() - kSiteCenter;
            // Re-centring puts the focal point within 0.5 m of the double-clicked ground point,
            // horizontally.
            QVERIFY2(std::hypot(focus.x - doubleClick.x(), focus.y - doubleClick.y()) < 0.5,
                     qPrintable(QStringLiteral("%1 %2").arg(focus.x).arg(focus.y)));
        }
    }

    void arrowKeysPanLookingDown()
    {
        // Key presses reach the widget only once it is active, so the slot waits for activation.
        m_Window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_Window.get()));
        const Vec3d before = m_Window->GetCamera().FocalPoint();
        QTest::keyPress(m_Window.get(), Qt::Key_Left);
        // Panning runs over time while the key is held, so the slot polls until the focal point
        // moves.
        QVERIFY(QTest::qWaitFor([&] { return !(m_Window->GetCamera().FocalPoint() == before); }, 30000));
        QTest::keyRelease(m_Window.get(), Qt::Key_Left);
        // Looking down, Left pans the view: the scene follows to the right.
        QVERIFY(m_Window->GetCamera().FocalPoint().x < before.x);
        // Left and Right together cancel.
        QTest::keyPress(m_Window.get(), Qt::Key_Left);
        QTest::keyPress(m_Window.get(), Qt::Key_Right);
        // With both keys held, the focal point stays unchanged over the 80 ms wait.
        const Vec3d held = m_Window->GetCamera().FocalPoint();
        QTest::qWait(80);
        QVERIFY(m_Window->GetCamera().FocalPoint() == held);
        QTest::keyRelease(m_Window.get(), Qt::Key_Left);
        QTest::keyRelease(m_Window.get(), Qt::Key_Right);
    }

    void wheelBurstLeavesFiniteCamera()
    {
        for (int i = 0; i < 12; ++i) {
            // Twelve events of −1200 each, which is ten standard 120-unit notches per event.
            // Negative turns zoom out in this widget.
            QWheelEvent wheel(QPointF(100, 100), m_Window->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -1200),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(m_Window.get(), &wheel);
        }
        QVERIFY(m_Window->CameraIsFinite());
        // After zooming out, the camera is still finite and farther than the 30 m that init set.
        QVERIFY(m_Window->GetCamera().GetDistance() > 30.0);
    }

    void replayRestoresCursor()
    {
        // The slot enters editing mode (AppMode 1) if the widget is not already in it before
        // hovering.
        if (m_Window->AppMode() != 1)
            m_Window->EnterEditingMode();
        // Hover a vertex so that the live cursor is snapped.
        const Vec3d vertex{kSiteCenter.x + 3, kSiteCenter.y + 3, kSiteCenter.z};
        QTest::mouseMove(m_Window.get(), PixelOf(vertex));
        QVERIFY(m_Window->Cursor().snapped);
        // An unsnapped record over a live snap changes nothing.
        m_Window->SetCursorFromReplay({{"x", 1.0}, {"y", 2.0}, {"z", 3.0}, {"valid", true}, {"snap", 0}});
        QCOMPARE(m_Window->Cursor().position.y, vertex.y);
        m_Window->SetCursorFromReplay({{"x", 1.0}, {"y", 2.0}, {"z", 3.0}, {"valid", true}, {"snap", 1}});
        QVERIFY(m_Window->IsCursor3DValid());
        QCOMPARE(m_Window->Cursor().position.y, 2.0);
        // A NaN coordinate, or a record with no coordinates at all, leaves the cursor invalid even
        // with valid set to true.
        m_Window->SetCursorFromReplay({{"x", NAN}, {"y", 2.0}, {"z", 3.0}, {"valid", true}});
        QVERIFY(!m_Window->IsCursor3DValid());
        m_Window->SetCursorFromReplay({{"valid", true}});
        QVERIFY(!m_Window->IsCursor3DValid());
        // The edge fields become the cursor's edge: edgePolyline maps to recordIndex, and the edge
        // is marked as on a feature.
        m_Window->SetCursorFromReplay({{"x", 1.0}, {"y", 2.0}, {"z", 3.0}, {"valid", true}, {"snap", 1},
                                       {"hasEdge", true}, {"edgeCloudId", "lines"}, {"edgePolyline", 4},
                                       {"edgeSegment", 2}, {"edgeT", 0.25}});
        QCOMPARE(m_Window->Cursor().edge.recordIndex, 4);
        QVERIFY(m_Window->Cursor().edge.onFeature);
        QVERIFY(m_Window->DescribeState().contains("cursor="));
    }

    void profileBandColoursPoints()
    {
        m_Window->DrawingTool()->Disarm();
        m_Window->SetSnapElementsMask(SnapVectorVertices);
        m_Window->SetProfileToolArmed(true);
        QSignalSpy defined(m_Window.get(), &PointCloudGLWidget::ProfileBandDefined);
        // Two clicks on the ends of the vertical line define a north-south band.
        for (const double dy : {-3.0, 3.0}) {
            // The two ends of the vertical segment, 6 m apart, give a north–south band. It is
            // defined after the second click.
            const QPoint p = PixelOf({kSiteCenter.x + 3, kSiteCenter.y + dy, kSiteCenter.z});
            QTest::mouseMove(m_Window.get(), p);
            QTest::mouseClick(m_Window.get(), Qt::LeftButton, {}, p);
        }
        QCOMPARE(defined.count(), 1);
        QCOMPARE(m_Window->ProfileBandState(), 2);
        m_Window->SetProfileBandWidth(2.0);
        // Removing the lines keeps magenta off the sampled pixels. CrossGeometry is put back at
        // the end for later slots.
        m_Window->SetLineGeometry("lines", LineGeometry{}); // out of the way
        const QImage image = Shot();
        // The factor takes the ground view as 16.08 m tall. So 3.5 m east of centre maps to 0.5 +
        // 3.5 / 16.08 × 0.75 ≈ 0.663 of the width, inside the band around x + 3.
        const QColor inside = PixelAt(image, 0.5 + 3.5 / 16.08 * 240 / 320, 0.45);
        QVERIFY2(inside.red() > 200 && inside.green() < 50, qPrintable(inside.name()));
        // West of the band the cloud keeps its own grey. After ClearProfileBand, the same holds
        // inside the band too.
        QCOMPARE(PixelAt(image, 0.45, 0.45), QColor(60, 60, 60));
        m_Window->ClearProfileBand();
        m_Window->SetProfileToolArmed(false);
        m_Window->SetLineGeometry("lines", CrossGeometry());
        QCOMPARE(PixelAt(Shot(), 0.5 + 3.5 / 16.08 * 240 / 320, 0.45), QColor(60, 60, 60));
    }

    void stereoSnapKeys()
    {
        m_Window->SetSnapElementsMask(SnapVectorVertices);
        // Entering stereo mode stores the vector-vertex mask and reports a mask of 0. Leaving
        // stereo mode brings the stored mask back.
        m_Window->SetStereoMode(1);
        // Entering stereo parks the mask; cloud points and terrain then
        // always snap unless z control is on.
        QCOMPARE(m_Window->SnapElementsMask(), 0);
        QSignalSpy momentary(m_Window.get(), &PointCloudGLWidget::StereoSnapMomentaryChanged);
        QSignalSpy zControl(m_Window.get(), &PointCloudGLWidget::StereoZControlChanged);
        QTest::keyPress(m_Window.get(), Qt::Key_5);
        QCOMPARE(momentary.count(), 1);
        QCOMPARE(momentary.last().at(0).toInt(), 6);
        QTest::keyRelease(m_Window.get(), Qt::Key_5);
        QTest::keyClick(m_Window.get(), Qt::Key_4); // toggles on
        QCOMPARE(momentary.last().at(0).toInt(), 7);
        // Turning z control on leaves only the momentary bits in the reported value, and the
        // second press of 4 clears them to 0.
        QTest::keyClick(m_Window.get(), Qt::Key_Z);
        QCOMPARE(zControl.count(), 1);
        QVERIFY(zControl.last().at(0).toBool());
        QCOMPARE(momentary.last().at(0).toInt(), 1); // only the momentary bits
        QTest::keyClick(m_Window.get(), Qt::Key_4); // toggles off
        QCOMPARE(momentary.last().at(0).toInt(), 0);
        // Momentary bits 0 with z control on: no search at all.
        QVERIFY(!m_Window->UpdateSnap(160, 120).valid);
        m_Window->SetStereoMode(0);
        QCOMPARE(m_Window->SnapElementsMask(), int(SnapVectorVertices));
        m_Window->SetSnapElementsMask(0);
        // Outside stereo mode, a mask of 0 also gives no snap. The mask is restored afterwards for
        // later slots.
        QVERIFY(!m_Window->UpdateSnap(160, 120).valid);
        m_Window->SetSnapElementsMask(SnapVectorVertices);
    }

    void fencesAndFills()
    {
        // One fence: a square 4 m across around the centre, a z range of ±1 m, and the final flag
        // set.
        m_Window->SetFences({{"f1", {kSiteCenter.x - 2, kSiteCenter.y - 2, kSiteCenter.x + 2, kSiteCenter.y - 2,
                                     kSiteCenter.x + 2, kSiteCenter.y + 2, kSiteCenter.x - 2, kSiteCenter.y + 2},
                              kSiteCenter.z - 1, kSiteCenter.z + 1, true}});
        const QImage image = Shot();
        m_Window->SetFences({});
        // The amber outline of the selected fence near its left side, about
        // 30 pixels left of the centre.
        bool amber = false;
        // Scans a box a little below the centre row and 10–50 px left of centre, stopping at the
        // first amber pixel found.
        for (int y = image.height() * 55 / 100; y < image.height() * 65 / 100 && !amber; ++y) {
            for (int x = image.width() / 2 - 50; x < image.width() / 2 - 10 && !amber; ++x) {
                const QColor c = image.pixelColor(x, y);
                amber = c.red() > 200 && c.green() > 150 && c.blue() < 100;
            }
        }
        QVERIFY(amber);

        // Clipping to a box over the western half hides the eastern points.
        m_Window->SetFenceClip({{kSiteCenter.x - 6, kSiteCenter.y - 6, 6, 0, 0, 12, kSiteCenter.z - 1,
                                 kSiteCenter.z + 1}});
        const QImage clipped = Shot();
        // The western sample keeps the cloud's grey. The eastern one no longer does, because the
        // points there are clipped.
        QCOMPARE(PixelAt(clipped, 0.42, 0.3), QColor(60, 60, 60));
        QVERIFY(PixelAt(clipped, 0.58, 0.3) != QColor(60, 60, 60));
        // A point on the box's western edge and lower z bound counts as inside. A point 1 m east
        // of centre does not.
        QVERIFY(m_Window->PointInsideEnabledFences({kSiteCenter.x - 6, kSiteCenter.y, kSiteCenter.z - 1}));
        QVERIFY(!m_Window->PointInsideEnabledFences({kSiteCenter.x + 1, kSiteCenter.y, kSiteCenter.z}));
        m_Window->SetFenceClip({});

        std::vector<FenceClipBox> many(17);
        // ignoreMessage expects this exact warning. The slot fails if the warning text differs or
        // the warning is never sent for 17 boxes.
        QTest::ignoreMessage(QtWarningMsg, "SetFenceClip: 17 enabled fences exceeds the shader cap of 16; the extra "
                                           "1 will not clip.");
        m_Window->SetFenceClip(many);
        m_Window->SetFenceClip({});
    }
};

KORVANE_TEST(ViewportVectorsTest)
#include "ViewportVectorsTest.moc"
