#include "../vectorstore/Oracles.h"
#include "support/TestRegistry.h"
#include "WindowFixture.h"

#include "core/logging/LogStream.h"
#include "editing/ToolState.h"
#include "mainwindow/clouds/LoadedCloud.h"
#include "mainwindow/editing/EditingSession.h"
#include "mainwindow/editing/ToolArming.h"
#include "mainwindow/editing/VertexTools.h"
#include "mainwindow/project/ProjectCommands.h"
#include "panels/ControlPanel.h"
#include "project/LayerTable.h"
#include "project/ProjectDocument.h"
#include "vectorstore/AttributeSchema.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/PolylineDrawingTool.h"
#include "viewport/ViewerWidget.h"

#include <QLabel>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace korvane::test {

namespace {

// Collects informational log lines while it lives.
class Lines
{
public:
    Lines() { s_Lines.clear(); m_Previous = qInstallMessageHandler(&Lines::Handler); }
    ~Lines() { qInstallMessageHandler(m_Previous); }
    QStringList With(const QString& prefix) const { return s_Lines.filter(prefix); }
    void Clear() { s_Lines.clear(); }

private:
    static void Handler(QtMsgType, const QMessageLogContext&, const QString& text) { s_Lines << text; }
    static inline QStringList s_Lines;
    QtMessageHandler m_Previous;
};

// World x, y in [0, 100] map to screen (x, 99 - y) of a 100 x 100 view.
ScreenView FlatView()
{
    ScreenView view;
    view.viewProjection[0] = 1.0f / 50.0f;
    view.viewProjection[5] = 1.0f / 50.0f;
    view.viewProjection[10] = 1.0f;
    view.viewProjection[12] = -1.0f;
    view.viewProjection[13] = -1.0f;
    view.viewProjection[15] = 1.0f;
    view.logicalWidth = 100;
    view.logicalHeight = 100;
    return view;
}

bool CreateProject(MainWindow& window, const QString& folder)
{
    LayerTable catalog;
    catalog.Add(LayerDefinition{QStringLiteral("Lines"), 0x02, 5, QColor(255, 200, 0)});
    catalog.Add(LayerDefinition{QStringLiteral("Areas"), 0x04, 7, QColor(0, 200, 255)});
    return window.Projects().NewProject(QStringLiteral("site"), folder, std::move(catalog), QString(),
                                        DefaultAttributeSchema());
}

QString ShpDump(const std::string& path)
{
    QString out;
    if (!RunProgram(FindProgram(QStringLiteral("shpdump")), {QString::fromStdString(path)}, &out))
        return QStringLiteral("shpdump failed");
    return out;
}

// Presses a standard key where the window's shortcuts see it (on X11 Redo
// is Ctrl+Shift+Z).
void Press(MainWindow& window, QKeySequence::StandardKey key)
{
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keySequence(&window, QKeySequence(key));
}

} // namespace

class EditingWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { QSettings().clear(); }

    // The main road: a polyline drawn in Edit mode lands in the bundle,
    // selected and logged; Undo writes a NULL shape in its place.
    void aDrawnPolylineLandsInTheBundleAndUndoes()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, dir.path()));
        ProjectDocument& document = *window->findChild<ProjectDocument*>();
        PointCloudGLWidget* viewport = window->Viewer()->GlWidget();
        PolylineDrawingTool* tool = viewport->DrawingTool();
        QVERIFY(tool);
        Lines log;

        // A first drawing makes sure the slot exists and is loaded.
        viewport->EnterEditingMode();
        window->Tools().OnEditObjectChanged(1);
        QVERIFY(tool->IsArmed());
        QCOMPARE(int(tool->Kind()), int(DrawingKind::Polyline));
        const auto draw = [&](double x) {
            tool->AddVertex(x, 10.0, 1.0);
            tool->AddVertex(x + 10.0, 20.0, 2.0);
            tool->AddVertex(x + 20.0, 10.0, 3.0);
            tool->Finish();
        };
        draw(0.0);
        const std::string lines = document.BundlePaths().lines;
        QVERIFY(QFileInfo::exists(QString::fromStdString(lines)));
        QVERIFY(window->PendingDrawings().IsEmpty());
        draw(40.0);
        const QString dump = ShpDump(lines);
        QVERIFY2(dump.contains(QStringLiteral("Shape:1")), qPrintable(dump));
        QVERIFY2(dump.contains(QStringLiteral("60")), qPrintable(dump));
        QCOMPARE(window->Editing().SelectedFileId(), std::string("__bundle_lines__"));
        QCOMPARE(window->Editing().SelectedPosition(), 1);
        QVERIFY(!log.With(QStringLiteral("Select: polyline")).isEmpty());
        QVERIFY(!log.With(QStringLiteral("Draw Polyline: committed 3 vertices, layer 5")).isEmpty());

        QVERIFY(window->Editing().History().CanUndo());
        Press(*window, QKeySequence::Undo);
        const QString undone = ShpDump(lines);
        QVERIFY2(undone.contains(QStringLiteral("Shape:1 (NullShape)")), qPrintable(undone));
        Press(*window, QKeySequence::Redo);
        QVERIFY(!ShpDump(lines).contains(QStringLiteral("NullShape")));
    }

    // Move Vertex and Insert Vertex each commit one undo step on the sink.
    void vertexToolsCommitOneStepEach()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, dir.path()));
        PointCloudGLWidget* viewport = window->Viewer()->GlWidget();
        viewport->EnterEditingMode();
        window->Tools().OnEditObjectChanged(1);
        PolylineDrawingTool* tool = viewport->DrawingTool();
        for (double x : {0.0, 50.0}) {
            tool->AddVertex(x + 10.0, 10.0, 1.0);
            tool->AddVertex(x + 20.0, 30.0, 1.0);
            tool->AddVertex(x + 30.0, 10.0, 1.0);
            tool->Finish();
        }
        EditingSession& editing = window->Editing();
        const std::size_t steps = editing.History().UndoStack().size();
        VertexTools* vertices = window->findChild<VertexTools*>();
        QVERIFY(vertices);
        vertices->SetViewOverride(FlatView());

        window->Tools().OnMoveModeChanged(1);
        // The first click picks (60, 30) of the second polyline.
        vertices->OnLeftClickedInViewport(QPoint(70, 99 - 30));
        auto& pending = window->Tools().State().pendingVertex;
        QVERIFY(pending.has_value());
        const VectorFileRef file = editing.FindVectorFile("__bundle_lines__");
        QVERIFY(file);
        file.geometry->m_Polylines[std::size_t(pending->polylineIndex)].m_Coords[4] = 35.0; // the drag
        vertices->OnLeftClickedInViewport(QPoint(70, 99 - 35));
        QVERIFY(!pending.has_value());
        QCOMPARE(editing.History().UndoStack().size(), steps + 1);
        QVERIFY(ShpDump(file.path).contains(QStringLiteral("35")));

        window->Tools().OnInsertModeChanged(1);
        QVERIFY(!window->Tools().State().moveArmed);
        vertices->OnLeftClickedInViewport(QPoint(15, 99 - 20)); // on the first segment of the first line
        QVERIFY(pending.has_value());
        QCOMPARE(file.geometry->m_Polylines[std::size_t(pending->polylineIndex)].VertexCount(), std::size_t(4));
        vertices->OnLeftClickedInViewport(QPoint(15, 99 - 20));
        QCOMPARE(editing.History().UndoStack().size(), steps + 2);
        Press(*window, QKeySequence::Undo);
        QCOMPARE(file.geometry->m_Polylines[0].VertexCount(), std::size_t(3));
    }
};

KORVANE_TEST(EditingWindowTest)

} // namespace korvane::test

#include "EditingWindowTest.moc"
