#include "../vectorstore/Oracles.h"
#include "../vectorstore/ShapefileFixtures.h"
#include "support/TestRegistry.h"
#include "WindowFixture.h"

#include "mainwindow/editing/EditingSession.h"
#include "mainwindow/editing/ToolArming.h"
#include "mainwindow/editing/TopologyCommands.h"
#include "mainwindow/project/ProjectCommands.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/PolylineDrawingTool.h"
#include "viewport/ViewerWidget.h"

#include <QStandardPaths>
#include <QTemporaryDir>

namespace korvane::test {

namespace {

void Draw(PolylineDrawingTool& tool, std::initializer_list<std::pair<double, double>> points)
{
    for (const auto& [x, y] : points)
        tool.AddVertex(x, y, 1.0);
    tool.Finish();
}

int Live(const LineGeometry& store)
{
    int live = 0;
    for (const LinePolyline& record : store.m_Polylines)
        live += record.m_Coords.empty() ? 0 : 1;
    return live;
}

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
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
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
        const std::size_t steps = editing.History().UndoStack().size();

        // The current layer takes no polygons: refused, nothing written.
        document.SetCurrentLayerCode(5);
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
        QCOMPARE(ShpRecordCount(Base(polygons.path)), 2);

        window->Undo();
        QCOMPARE(Live(*lines.geometry), 4);
        QCOMPARE(Live(*polygons.geometry), 1);
        QVERIFY(ShpVertices(Base(polygons.path), 1).empty());
        QCOMPARE(ShpVertices(Base(lines.path), 2).size(), std::size_t(6));
    }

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
        QCOMPARE(tool->VertexCount(), 0);
        QCOMPARE(Live(*polygons.geometry), 2);
        QCOMPARE(editing.History().UndoStack().size(), steps + 1);
        window->Undo();
        QCOMPARE(Live(*polygons.geometry), 1);
    }
};

KORVANE_TEST(TopologyWindowTest)

} // namespace korvane::test

#include "TopologyWindowTest.moc"
