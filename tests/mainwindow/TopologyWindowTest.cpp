/*
 * Runs the topology commands inside a real main window over a fresh lines-and-areas project in a
 * temporary folder. Features are drawn with the viewport's drawing tool, a command is run from the
 * window's topology object or its tool bar, and each result is checked in three places: the live
 * records of the in-memory geometry, the shapefile on disk, and the depth of the window's undo
 * stack. Drawing needs editing mode and an edit object chosen through the tool arming first, since
 * the edit object decides what a finished stroke becomes.
 */
#include "../vectorstore/Oracles.h"
#include "../vectorstore/ShapefileFixtures.h"
#include "support/TestRegistry.h"
#include "WindowFixture.h"

#include "core/BoundingBox.h"
#include "mainwindow/editing/EditingSession.h"
#include "mainwindow/editing/ToolArming.h"
#include "mainwindow/editing/TopologyCommands.h"
#include "mainwindow/project/ProjectCommands.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/PolylineDrawingTool.h"
#include "viewport/ViewerWidget.h"

#include <QAction>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace korvane::test {

namespace {

// Each call is one finished feature, all its vertices at height 1; what kind of feature it becomes
// comes from the edit object armed before the call.
void Draw(PolylineDrawingTool& tool, std::initializer_list<std::pair<double, double>> points)
{
    for (const auto& [x, y] : points)
        tool.AddVertex(x, y, 1.0);
    tool.Finish();
}

// Counts only records that still hold coordinates: a record emptied by a command or an undo stays
// in m_Polylines, so its size alone would not show the change.
int Live(const LineGeometry& store)
{
    int live = 0;
    for (const LinePolyline& record : store.m_Polylines)
        live += record.m_Coords.empty() ? 0 : 1;
    return live;
}

// Drops the last four characters, the ".shp" suffix, so the shapefile helpers get the base path,
// e.g. "dir/lines.shp" gives "dir/lines"; a string shorter than four characters wraps the count
// and comes back whole.
std::string Base(const std::string& shp)
{
    return shp.substr(0, shp.size() - 4);
}

} // namespace

// The topology commands inside the window: their new features go through
// the real save, and each command is one step of the window's history.
class TopologyWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Test mode sends the standard locations to test folders, so the window's files stay out of
    // the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Each test starts without the settings the previous one left.
    void init() { QSettings().clear(); }

    void squareOfPolylinesBecomesOnePolygonAndUndoes()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateLinesAndAreasProject(*window, dir.path()));
        ProjectDocument& document = *window->findChild<ProjectDocument*>();
        PointCloudGLWidget* viewport = window->Viewer()->GlWidget();
        PolylineDrawingTool* tool = viewport->DrawingTool();
        viewport->EnterEditingMode();
        // A first polygon brings the polygon slot in.
        window->Tools().OnEditObjectChanged(2);
        Draw(*tool, {{50, 50}, {60, 50}, {60, 60}});
        // Edit object 1 draws polylines; the four two-point strokes meet end to end and close the
        // square from (0,0) to (10,10).
        window->Tools().OnEditObjectChanged(1);
        Draw(*tool, {{0, 0}, {10, 0}});
        Draw(*tool, {{10, 0}, {10, 10}});
        Draw(*tool, {{10, 10}, {0, 10}});
        Draw(*tool, {{0, 10}, {0, 0}});
        EditingSession& editing = window->Editing();
        const VectorFileRef lines = editing.FindVectorFile("__bundle_lines__");
        const VectorFileRef polygons = editing.FindVectorFile("__bundle_polygons__");
        QVERIFY(lines && polygons);
        QCOMPARE(Live(*lines.geometry), 4);
        // The depth before the command, so that each command can be shown to add exactly one step.
        const std::size_t steps = editing.History().UndoStack().size();

        // The current layer takes no polygons: refused, nothing written.
        document.SetCurrentLayerCode(5);
        // The bytes before the refused call; equal bytes afterwards show that nothing was written.
        const QByteArray before = ReadAll(Base(lines.path) + ".shp");
        window->Topology().PolygonFromPolyline("__bundle_lines__", 0);
        QCOMPARE(ReadAll(Base(lines.path) + ".shp"), before);
        QCOMPARE(editing.History().UndoStack().size(), steps);

        document.SetCurrentLayerCode(7);
        window->Topology().PolygonFromPolyline("__bundle_lines__", 0);
        QCOMPARE(Live(*lines.geometry), 0);
        QCOMPARE(Live(*polygons.geometry), 2);
        QCOMPARE(polygons.geometry->m_Polylines.back().m_LayerCode, 7);
        QCOMPARE(editing.History().UndoStack().size(), steps + 1);
        // Two records on disk: the first polygon drawn and the new one.
        QCOMPARE(ShpRecordCount(Base(polygons.path)), 2);

        // One undo reverses the whole command: the four lines come back, the new polygon's record
        // is empty on disk, and line record 2 again holds its two vertices as six coordinates.
        window->Undo();
        QCOMPARE(Live(*lines.geometry), 4);
        QCOMPARE(Live(*polygons.geometry), 1);
        QVERIFY(ShpVertices(Base(polygons.path), 1).empty());
        QCOMPARE(ShpVertices(Base(lines.path), 2).size(), std::size_t(6));
    }

    // Edit object 4 turns the drawing tool into a cut; the stroke from (5,-1) to (5,11) crosses
    // the square at x = 5 and splits it into two polygons, as one undo step.
    void cutStrokeFromTheDrawingTool()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateLinesAndAreasProject(*window, dir.path()));
        PointCloudGLWidget* viewport = window->Viewer()->GlWidget();
        PolylineDrawingTool* tool = viewport->DrawingTool();
        viewport->EnterEditingMode();
        window->Tools().OnEditObjectChanged(2);
        Draw(*tool, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
        EditingSession& editing = window->Editing();
        const VectorFileRef polygons = editing.FindVectorFile("__bundle_polygons__");
        QVERIFY(polygons);
        const std::size_t steps = editing.History().UndoStack().size();

        window->Tools().OnEditObjectChanged(4);
        QCOMPARE(int(tool->Kind()), int(DrawingKind::CutPolygon));
        Draw(*tool, {{5, -1}, {5, 11}});
        // Finishing the cut leaves the tool empty for the next stroke.
        QCOMPARE(tool->VertexCount(), 0);
        QCOMPARE(Live(*polygons.geometry), 2);
        QCOMPARE(editing.History().UndoStack().size(), steps + 1);
        window->Undo();
        QCOMPARE(Live(*polygons.geometry), 1);
    }

    // Join pressed on the tool bar in View mode with a polyline layer current,
    // as after looking around: it takes the polygon layer, stays armed, and
    // the two squares clicked in the viewport become one.
    void joinPolygonsArmedInViewModeJoinsTheTwoClicked()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateLinesAndAreasProject(*window, dir.path()));
        ProjectDocument& document = *window->findChild<ProjectDocument*>();
        PointCloudGLWidget* viewport = window->Viewer()->GlWidget();
        PolylineDrawingTool* tool = viewport->DrawingTool();
        viewport->EnterEditingMode();
        window->Tools().OnEditObjectChanged(2);
        Draw(*tool, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
        Draw(*tool, {{10, 0}, {20, 0}, {20, 10}, {10, 10}});
        // With no edit object, the camera is framed on a box reaching x 20, y 10 and z 2, so both
        // squares are in view for the clicks.
        window->Tools().OnEditObjectChanged(-1);
        BoundingBox box;
        box.maxX = 20.0;
        box.maxY = 10.0;
        box.maxZ = 2.0;
        window->FrameCameraOnBoundingBox(box);
        // Space leaves editing; the tool-bar press below is made in View mode, mode 0.
        QTest::keyClick(viewport, Qt::Key_Space);
        QCOMPARE(viewport->AppMode(), 0);
        // Layer 5 takes no polygons, as the first test shows, so the join has to change layer on
        // its own.
        document.SetCurrentLayerCode(5);
        EditingSession& editing = window->Editing();
        const VectorFileRef polygons = editing.FindVectorFile("__bundle_polygons__");
        QVERIFY(polygons);
        QCOMPARE(Live(*polygons.geometry), 2);

        QAction* join = ToolBarAction(window.get(), "DrawingToolBar", "geometry.join");
        QVERIFY(join && join->isEnabled());
        // The press moves the current layer to 7, the polygon layer, and leaves the action checked
        // for the clicks.
        join->trigger();
        QVERIFY(join->isChecked());
        QVERIFY(window->Tools().State().joinArmed);
        QCOMPARE(document.CurrentLayerCode(), 7);

        // The centres of the two squares, (5,5) and (15,5), at the height they were drawn.
        QPointF left, right;
        QVERIFY(viewport->ProjectToWidget({5.0, 5.0, 1.0}, left));
        QVERIFY(viewport->ProjectToWidget({15.0, 5.0, 1.0}, right));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, left.toPoint());
        // The prompt shows the first click was taken before the second is made.
        QTRY_COMPARE(viewport->ViewportMessageText(), QStringLiteral("Join Polygons: now select the second polygon."));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, right.toPoint());
        QTRY_COMPARE(Live(*polygons.geometry), 1);
        const LinePolyline& merged = polygons.geometry->m_Polylines.back();
        QCOMPARE(merged.m_LayerCode, 7);
        // The merged ring spans x 0 to 20, so it covers both squares rather than either alone.
        double minX = merged.m_Coords[0], maxX = merged.m_Coords[0];
        for (std::size_t i = 0; i < merged.m_Coords.size(); i += 3) {
            minX = std::min(minX, merged.m_Coords[i]);
            maxX = std::max(maxX, merged.m_Coords[i]);
        }
        QCOMPARE(minX, 0.0);
        QCOMPARE(maxX, 20.0);
        QVERIFY(join->isChecked());
    }
};

KORVANE_TEST(TopologyWindowTest)

} // namespace korvane::test

#include "TopologyWindowTest.moc"
