#include "../vectorstore/Oracles.h"
#include "support/TestRegistry.h"
#include "SavedLinesFixture.h"

#include "core/SnapElementMask.h"
#include "core/logging/LogStream.h"
#include "editing/ToolState.h"
#include "mainwindow/clouds/LoadedCloud.h"
#include "mainwindow/editing/EditingSession.h"
#include "mainwindow/editing/RecordTransforms.h"
#include "mainwindow/editing/ToolCursors.h"
#include "mainwindow/editing/ToolArming.h"
#include "mainwindow/editing/VertexTools.h"
#include "mainwindow/project/ProjectCommands.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "panels/ControlPanel.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/PolylineDrawingTool.h"
#include "viewport/ViewerWidget.h"

#include <QLabel>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <numbers>

namespace korvane::test {

namespace {

// Collects informational log lines while it lives.
class Lines
{
public:
    Lines() { s_Lines.clear(); m_Previous = qInstallMessageHandler(&Lines::Handler); }
    ~Lines() { qInstallMessageHandler(m_Previous); }
    QStringList With(const QString& prefix) const { return s_Lines.filter(prefix); }
    const QStringList& All() const { return s_Lines; }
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

// Draws two polylines into the bundle's lines file: the first makes sure
// the sink exists and is loaded, so the second is a written record of it at
// position 1, (40, 10, 1) (50, 20, 2) (60, 10, 3).
void DrawTwoPolylines(MainWindow& window)
{
    PointCloudGLWidget* viewport = window.Viewer()->GlWidget();
    viewport->EnterEditingMode();
    window.Tools().OnEditObjectChanged(1);
    PolylineDrawingTool* tool = viewport->DrawingTool();
    for (double x : {0.0, 40.0}) {
        tool->AddVertex(x, 10.0, 1.0);
        tool->AddVertex(x + 10.0, 20.0, 2.0);
        tool->AddVertex(x + 20.0, 10.0, 3.0);
        tool->Finish();
    }
}

void Send(QWindow* window, QEvent::Type type, Qt::MouseButton button, QPointF at)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, window->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
}

void PressKey(QWindow* window, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
}

// The leading digits of a positive coordinate as shpdump writes it.
QString Digits(double value)
{
    return QString::number(std::trunc(value * 100) / 100, 'f', 2);
}

Vec3d VertexOf(const XyzList& coords, int index)
{
    const auto i = std::size_t(index) * 3;
    return i + 2 < coords.size() ? Vec3d{coords[i], coords[i + 1], coords[i + 2]} : Vec3d{-1.0, -1.0, -1.0};
}

bool Near(Vec3d a, Vec3d b)
{
    return std::abs(a.x - b.x) < 1e-6 && std::abs(a.y - b.y) < 1e-6 && std::abs(a.z - b.z) < 1e-6;
}

QImage CursorImage(const QWindow* window)
{
    return window->cursor().pixmap().toImage();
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
        QVERIFY(CreateLinesAndAreasProject(*window, dir.path()));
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
        QVERIFY(CreateLinesAndAreasProject(*window, dir.path()));
        DrawTwoSiteLines(*window);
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

    // With line snapping and the conforming insert on, a drawing vertex
    // placed on a saved polyline's segment joins that polyline with the
    // drawing's commit and not before: Escape leaves the neighbour as it
    // was, on disk and in the viewport; a right-click finish writes it.
    void aConformingInsertLandsOnlyWithItsDrawing_data()
    {
        QTest::addColumn<bool>("finish");
        QTest::newRow("Escape discards") << false;
        QTest::newRow("right-click finishes") << true;
    }

    void aConformingInsertLandsOnlyWithItsDrawing()
    {
        QFETCH(bool, finish);
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateLinesAndAreasProject(*window, dir.path()));
        DrawTwoPolylines(*window);
        auto* panel = window->findChild<ControlPanel*>();
        QVERIFY(panel);
        panel->SetConformingSnapInsert(true);
        QVERIFY(panel->GetConformingSnapInsert());
        panel->ApplySnapElements(SnapVectorVertices);
        PointCloudGLWidget* viewport = window->Viewer()->GlWidget();
        const std::string lines = "__bundle_lines__";
        QVERIFY(QTest::qWaitFor(
            [&] { return viewport->HasLineGeometry(lines) && !viewport->IsLineGeometryPending(lines); }, 10000));
        QCOMPARE(viewport->LineSegmentCount(lines), size_t(4));
        Camera& camera = viewport->GetCamera();
        camera.SetFocalPoint(35.0, 15.0, 0.0);
        camera.SetPosition(35.0, 15.0, 120.0);
        camera.SetViewUp(0.0, 1.0, 0.0);
        camera.SetClippingRange(1.0, 500.0);
        viewport->update();
        PolylineDrawingTool* tool = viewport->DrawingTool();
        QVERIFY(tool && tool->IsArmed());
        const VectorFileRef file = window->Editing().FindVectorFile(lines);
        QVERIFY(file);
        QFile shp(QString::fromStdString(file.path));
        QVERIFY(shp.open(QIODevice::ReadOnly));
        const QByteArray savedBytes = shp.readAll();
        shp.close();
        const std::vector<LinePolyline> saved = file.geometry->m_Polylines;
        const auto shown = [&] {
            const LineGeometry* geometry = viewport->InstalledLineGeometry(lines);
            return geometry ? geometry->m_Polylines : std::vector<LinePolyline>{};
        };
        QCOMPARE(shown().size(), saved.size());
        const auto click = [&](Vec3d world, Qt::MouseButton button) {
            QPointF at;
            QVERIFY(viewport->ProjectToWidget(world, at));
            Send(viewport, QEvent::MouseMove, Qt::NoButton, at);
            Send(viewport, QEvent::MouseButtonPress, button, at);
            Send(viewport, QEvent::MouseButtonRelease, button, at);
        };

        // On the neighbour's first segment, (40, 10, 1) to (50, 20, 2).
        click({44.0, 14.0, 1.4}, Qt::LeftButton);
        QCOMPARE(tool->VertexCount(), 1);
        QVERIFY(viewport->Cursor().edge.onFeature);
        QCOMPARE(viewport->Cursor().edge.recordIndex, 1);
        // On the end vertex of the other line, which takes no insert.
        click({20.0, 10.0, 3.0}, Qt::LeftButton);
        QCOMPARE(tool->VertexCount(), 2);
        QVERIFY(!viewport->Cursor().edge.onFeature);
        // Until the drawing is committed, nothing else changed.
        QCOMPARE(file.geometry->m_Polylines[1].VertexCount(), size_t(3));
        QCOMPARE(shown()[1].m_Coords, saved[1].m_Coords);

        if (finish)
            click({20.0, 10.0, 3.0}, Qt::RightButton);
        else
            PressKey(viewport, Qt::Key_Escape);
        QCOMPARE(tool->VertexCount(), 0);
        QVERIFY(QTest::qWaitFor([&] { return !viewport->IsLineGeometryPending(lines); }, 10000));
        const QString dump = ShpDump(file.path);
        QCOMPARE(shown()[0].m_Coords, saved[0].m_Coords);
        QCOMPARE(file.geometry->m_Polylines[0].m_Coords, saved[0].m_Coords);
        if (!finish) {
            QCOMPARE(file.geometry->m_Polylines.size(), saved.size());
            QCOMPARE(file.geometry->m_Polylines[1].m_Coords, saved[1].m_Coords);
            QCOMPARE(shown().size(), saved.size());
            QCOMPARE(shown()[1].m_Coords, saved[1].m_Coords);
            QCOMPARE(viewport->LineSegmentCount(lines), size_t(4));
            QVERIFY(shp.open(QIODevice::ReadOnly));
            QVERIFY2(shp.readAll() == savedBytes, qPrintable(dump));
            return;
        }
        XyzList grown = saved[1].m_Coords;
        grown.insert(grown.begin() + 3, {44.0, 14.0, 1.4});
        const auto sameCoords = [](const XyzList& a, const XyzList& b) {
            if (a.size() != b.size())
                return false;
            for (size_t i = 0; i < a.size(); ++i) {
                if (std::abs(a[i] - b[i]) > 0.05)
                    return false;
            }
            return true;
        };
        QVERIFY(sameCoords(file.geometry->m_Polylines[1].m_Coords, grown));
        QCOMPARE(file.geometry->m_Polylines.size(), saved.size() + 1);
        QCOMPARE(shown().size(), saved.size() + 1);
        QVERIFY(sameCoords(shown()[1].m_Coords, grown));
        // The neighbour's extra segment and the drawn line's one.
        QCOMPARE(viewport->LineSegmentCount(lines), size_t(6));
        QVERIFY2(dump.contains(QRegularExpression(QStringLiteral("Shape:1 \\(Arc\\w*\\)\\s+nVertices=4"))),
                 qPrintable(dump));
        QVERIFY2(dump.contains(QRegularExpression(QStringLiteral("Shape:2 \\(Arc\\w*\\)\\s+nVertices=2"))),
                 qPrintable(dump));
    }

    // A Move Vertex drag rewrites the one vertex in the viewport on every
    // mouse move, without handing the whole file over again; the release
    // writes it into the shapefile.
    void aVertexDragMovesTheOneVertexInTheViewport()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateLinesAndAreasProject(*window, dir.path()));
        DrawTwoPolylines(*window);
        PointCloudGLWidget* viewport = window->Viewer()->GlWidget();
        const std::string lines = "__bundle_lines__";
        QVERIFY(QTest::qWaitFor(
            [&] { return viewport->HasLineGeometry(lines) && !viewport->IsLineGeometryPending(lines); }, 10000));
        // Every hand-over of a whole file now goes through a build that the
        // viewport reports as pending and then ready.
        viewport->SetLineGeometryWorkerThreshold(0);
        auto* panel = window->findChild<ControlPanel*>();
        QVERIFY(panel);
        // The dragged vertex follows the cursor, here snapped onto the
        // other line's vertices.
        panel->ApplySnapElements(SnapVectorVertices);
        Camera& camera = viewport->GetCamera();
        camera.SetFocalPoint(35.0, 15.0, 0.0);
        camera.SetPosition(35.0, 15.0, 120.0);
        camera.SetViewUp(0.0, 1.0, 0.0);
        camera.SetClippingRange(1.0, 500.0);
        viewport->update();
        window->Tools().OnMoveModeChanged(1);
        QVERIFY(!viewport->DrawingTool()->IsArmed());
        const VectorFileRef file = window->Editing().FindVectorFile(lines);
        QVERIFY(file);
        const auto at = [&](Vec3d world) {
            QPointF point;
            if (!viewport->ProjectToWidget(world, point))
                qWarning("(%g, %g, %g) is not in view", world.x, world.y, world.z);
            return point;
        };
        const auto shownEnd = [&] {
            const LineGeometry* geometry = viewport->InstalledLineGeometry(lines);
            return geometry && geometry->m_Polylines.size() == 2 ? VertexOf(geometry->m_Polylines[1].m_Coords, 2)
                                                                  : Vec3d{-1.0, -1.0, -1.0};
        };
        QSignalSpy handedOver(viewport, &PointCloudGLWidget::LineGeometryReady);

        // Takes up the end vertex (60, 10, 3) of the second line.
        const QPointF start = at({60.0, 10.0, 3.0});
        Send(viewport, QEvent::MouseMove, Qt::NoButton, start);
        Send(viewport, QEvent::MouseButtonPress, Qt::LeftButton, start);
        Send(viewport, QEvent::MouseButtonRelease, Qt::LeftButton, start);
        const auto& pending = window->Tools().State().pendingVertex;
        QVERIFY(pending.has_value());
        QCOMPARE(pending->polylineIndex, 1);
        QCOMPARE(pending->vertexIndex, 2);

        for (const Vec3d target : {Vec3d{20.0, 10.0, 3.0}, Vec3d{10.0, 20.0, 2.0}}) {
            Send(viewport, QEvent::MouseMove, Qt::NoButton, at(target));
            QVERIFY(viewport->Cursor().snapped);
            QVERIFY(Near(shownEnd(), target));
            QVERIFY(!viewport->IsLineGeometryPending(lines));
            QCOMPARE(handedOver.count(), 0);
            QCOMPARE(viewport->LineSegmentCount(lines), size_t(4));
        }
        // The record in the file keeps its end until the release.
        const auto savedSecond = [&] {
            const QString dump = ShpDump(file.path);
            return dump.mid(dump.indexOf(QStringLiteral("Shape:1")));
        };
        QVERIFY2(savedSecond().contains(QStringLiteral("(60,10, 3)")), qPrintable(savedSecond()));

        const QPointF end = at({10.0, 20.0, 2.0});
        Send(viewport, QEvent::MouseButtonPress, Qt::LeftButton, end);
        Send(viewport, QEvent::MouseButtonRelease, Qt::LeftButton, end);
        QVERIFY(!pending.has_value());
        QVERIFY(Near(VertexOf(file.geometry->m_Polylines[1].m_Coords, 2), {10.0, 20.0, 2.0}));
        QVERIFY2(savedSecond().contains(QStringLiteral("(10,20, 2)")), qPrintable(savedSecond()));
        QVERIFY(!savedSecond().contains(QStringLiteral("(60,10, 3)")));
        QVERIFY(QTest::qWaitFor([&] { return !viewport->IsLineGeometryPending(lines); }, 10000));
        QVERIFY(Near(shownEnd(), {10.0, 20.0, 2.0}));
    }

    // A pending Rotate takes left drags in the viewport, a pending Scale the
    // wheel; Enter commits either as one undo step, and the camera stays.
    void rotateByDragAndScaleByWheel()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateLinesAndAreasProject(*window, dir.path()));
        DrawTwoPolylines(*window);
        window->Tools().SetSelectKind(0);
        PointCloudGLWidget* viewport = window->Viewer()->GlWidget();
        // Written, the features draw from their file only: no stale copy
        // stays behind the preview.
        QCOMPARE(viewport->PendingLayerVertexCount(), 0);
        Camera& camera = viewport->GetCamera();
        camera.SetOrthographic(false);
        camera.SetFocalPoint(50, 13, 1);
        camera.SetPosition(50, 13, 61);
        camera.SetViewUp(0, 1, 0);
        EditingSession& editing = window->Editing();
        const VectorFileRef file = editing.FindVectorFile("__bundle_lines__");
        QVERIFY(file);
        const std::vector<double> before = file.geometry->m_Polylines[1].m_Coords;
        const std::size_t steps = editing.History().UndoStack().size();
        auto* transforms = window->findChild<RecordTransforms*>(QStringLiteral("recordTransforms"));
        QVERIFY(transforms);
        auto& pending = window->Tools().State().pendingTransform;

        transforms->ArmRecordTransform(TransformKind::Rotate, "__bundle_lines__", 1, QPoint(10, 10));
        QVERIFY(pending);
        QVERIFY(viewport->IsRotateDragMode() && !viewport->IsWheelScaleMode());
        const double cx = 50.0, cy = 40.0 / 3.0;
        QPointF projected;
        QVERIFY(viewport->ProjectToWidget({cx, cy, 1.0}, projected));
        const QPointF pivot = projected.toPoint();
        const Vec3d eye = camera.Position();
        // A quarter turn to the left, drawn as a dozen drag steps far enough
        // out that whole pixels hardly bend the angle.
        Send(viewport, QEvent::MouseButtonPress, Qt::LeftButton, pivot + QPointF(200, 0));
        for (int step = 0; step <= 12; ++step) {
            const double a = step * std::numbers::pi / 24;
            Send(viewport, QEvent::MouseMove, Qt::LeftButton, pivot + QPointF(200 * std::cos(a), -200 * std::sin(a)));
        }
        Send(viewport, QEvent::MouseButtonRelease, Qt::LeftButton, pivot + QPointF(0, -200));
        QVERIFY(std::abs(pending->angle - std::numbers::pi / 2) < 1e-2);
        QVERIFY(!pending->dragging);
        QCOMPARE(camera.Position(), eye);
        // The preview turned the record in memory; the file is untouched.
        const std::vector<double>& turned = file.geometry->m_Polylines[1].m_Coords;
        QVERIFY(std::abs(turned[0] - (cx - (10.0 - cy))) < 0.1);
        QVERIFY(std::abs(turned[1] - (cy + (40.0 - cx))) < 0.1);
        QCOMPARE(turned[2], 1.0);
        QVERIFY(!ShpDump(file.path).contains(Digits(turned[0])));

        PressKey(viewport, Qt::Key_Return);
        QVERIFY(!pending);
        QVERIFY(!viewport->IsRotateDragMode());
        QCOMPARE(editing.History().UndoStack().size(), steps + 1);
        const QString rotated = ShpDump(file.path);
        QVERIFY2(rotated.contains(Digits(file.geometry->m_Polylines[1].m_Coords[0])), qPrintable(rotated));
        Press(*window, QKeySequence::Undo);
        QCOMPARE(file.geometry->m_Polylines[1].m_Coords, before);

        // Ten notches up scale by 1.02^10 about the mean of the vertices.
        transforms->ArmRecordTransform(TransformKind::Scale, "__bundle_lines__", 1, QPoint(10, 10));
        QVERIFY(viewport->IsWheelScaleMode() && !viewport->IsRotateDragMode());
        const double distance = camera.GetDistance();
        QWheelEvent wheel(pivot, viewport->mapToGlobal(pivot), {}, QPoint(0, 1200), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &wheel);
        QVERIFY(std::abs(pending->scale - std::pow(1.02, 10)) < 1e-12);
        QCOMPARE(camera.GetDistance(), distance);
        const double factor = pending->scale;
        PressKey(viewport, Qt::Key_Enter);
        QVERIFY(!pending);
        QVERIFY(!viewport->IsWheelScaleMode());
        QCOMPARE(editing.History().UndoStack().size(), steps + 1); // the undone rotation is gone from the stack
        const double scaledX = (40.0 - cx) * factor + cx;
        QVERIFY(std::abs(file.geometry->m_Polylines[1].m_Coords[0] - scaledX) < 1e-9);
        QVERIFY(ShpDump(file.path).contains(Digits(scaledX)));

        // Cancelling puts the modes away as well.
        transforms->ArmRecordTransform(TransformKind::Rotate, "__bundle_lines__", 1, QPoint(10, 10));
        transforms->CancelTransform();
        QVERIFY(!viewport->IsRotateDragMode());
        const double afterCancel = camera.GetDistance();
        QCoreApplication::sendEvent(viewport, &wheel);
        QVERIFY(camera.GetDistance() < afterCancel);
    }

    // A Move preview rewrites the record's vertices in the viewport in place:
    // the file is not handed over again on each mouse move, yet what the
    // viewport draws and snaps to is where the record is now. A Copy's new
    // record reaches the viewport once, when it is armed.
    void transformPreviewUpdatesTheViewportInPlace()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateLinesAndAreasProject(*window, dir.path()));
        DrawTwoPolylines(*window);
        window->Tools().SetSelectKind(0);
        PointCloudGLWidget* viewport = window->Viewer()->GlWidget();
        Camera& camera = viewport->GetCamera();
        camera.SetOrthographic(true);
        camera.SetFocalPoint(50, 13, 1);
        camera.SetPosition(50, 13, 61);
        camera.SetViewUp(0, 1, 0);
        const std::string lines = "__bundle_lines__";
        QTRY_VERIFY(!viewport->IsLineGeometryPending(lines));
        // From here every hand-over of the file shows as a build on its way.
        viewport->SetLineGeometryWorkerThreshold(0);
        viewport->SetSnapElementsMask(SnapVectorVertices);
        const VectorFileRef file = window->Editing().FindVectorFile(lines);
        QVERIFY(file);
        auto* transforms = window->findChild<RecordTransforms*>(QStringLiteral("recordTransforms"));
        QVERIFY(transforms);

        QPointF start;
        QVERIFY(viewport->ProjectToWidget({50, 20, 2}, start));
        transforms->ArmRecordTransform(TransformKind::Move, lines, 1, start.toPoint());
        QVERIFY(window->Tools().State().pendingTransform);
        for (const int step : {15, 30}) {
            Send(viewport, QEvent::MouseMove, Qt::NoButton, start.toPoint() + QPointF(step, 0));
            QVERIFY(!viewport->IsLineGeometryPending(lines));
            const std::vector<double>& moved = file.geometry->m_Polylines[1].m_Coords;
            QVERIFY2(moved[3] > 50.2 && std::abs(moved[4] - 20.0) < 1e-6, qPrintable(QString::number(moved[3])));
            QPointF at;
            QVERIFY(viewport->ProjectToWidget({moved[3], moved[4], moved[5]}, at));
            // Snapping passes over the record being transformed.
            viewport->ClearEditTarget();
            const SnapResult snap = viewport->UpdateSnap(qRound(at.x()), qRound(at.y()));
            QVERIFY(snap.valid);
            QVERIFY2(std::abs(snap.rawPoint.x - moved[3]) < 1e-3 && std::abs(snap.rawPoint.y - 20.0) < 1e-3,
                     qPrintable(QStringLiteral("%1 %2").arg(snap.rawPoint.x).arg(snap.rawPoint.y)));
        }
        transforms->CancelTransform();
        QCOMPARE(file.geometry->m_Polylines[1].m_Coords[3], 50.0);
        QTRY_VERIFY(!viewport->IsLineGeometryPending(lines));

        transforms->ArmRecordTransform(TransformKind::Copy, lines, 1, start.toPoint());
        QVERIFY(viewport->IsLineGeometryPending(lines));
        // Moves made while the copy is on its way are replayed on it.
        Send(viewport, QEvent::MouseMove, Qt::NoButton, start.toPoint() + QPointF(30, 0));
        QTRY_VERIFY(!viewport->IsLineGeometryPending(lines));
        const std::vector<double>& copy = file.geometry->m_Polylines[2].m_Coords;
        QVERIFY(copy[3] > 50.2);
        QPointF at;
        QVERIFY(viewport->ProjectToWidget({copy[3], copy[4], copy[5]}, at));
        viewport->ClearEditTarget();
        const SnapResult snap = viewport->UpdateSnap(qRound(at.x()), qRound(at.y()));
        QVERIFY(snap.valid && std::abs(snap.rawPoint.x - copy[3]) < 1e-3);
        transforms->CancelTransform();
    }

    // Snap settings changed in the panel reach the user settings, the open
    // project and the viewport; the project's own reach panel and viewport.
    void snapSettingsReachProjectAndViewport()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateLinesAndAreasProject(*window, dir.path()));
        ProjectDocument& document = *window->findChild<ProjectDocument*>();
        PointCloudGLWidget* viewport = window->Viewer()->GlWidget();
        auto* panel = window->findChild<ControlPanel*>();
        QVERIFY(panel);
        QSettings settings;

        panel->ApplySnapMode(0);
        QCOMPARE(settings.value(QStringLiteral("snap/mode")).toInt(), 0);
        QCOMPARE(int(document.SnapMode()), 0);
        QCOMPARE(viewport->SnapMode(), 0);
        emit panel->SnapModeChanged(3); // kept as given, applied as 3D
        QCOMPARE(settings.value(QStringLiteral("snap/mode")).toInt(), 3);
        QCOMPARE(int(document.SnapMode()), 1);
        QCOMPARE(viewport->SnapMode(), 1);

        panel->ApplySnapRadiusPx(20);
        QCOMPARE(settings.value(QStringLiteral("snap/radiusPx")).toInt(), 20);
        QCOMPARE(document.SnapRadiusPx(), 20);
        QCOMPARE(viewport->SnapRadiusPx(), 20);
        auto* slider = Find<QSlider>(window.get(), "statusbar.snap-radius");
        QVERIFY(slider);
        QCOMPARE(slider->value(), 20);

        emit panel->ConformingSnapInsertChanged(false);
        QCOMPARE(settings.value(QStringLiteral("snap/conformingInsert")).toBool(), false);
        QVERIFY(!document.ConformingSnapInsert());

        QAction* perpendicular = Find(window.get(), "snap.perpendicular");
        QVERIFY(perpendicular);
        perpendicular->setChecked(!perpendicular->isChecked());
        QCOMPARE(viewport->IsPerpendicularSnapArmed(), perpendicular->isChecked());
        QCOMPARE(settings.value(QStringLiteral("snap/perpendicularArmed")).toBool(), perpendicular->isChecked());

        panel->ApplySnapElements(panel->GetSnapElements() ^ 1);
        QCOMPARE(viewport->SnapElementsMask(), panel->GetSnapElements());
        QCOMPARE(int(document.SnapElementsMask()), panel->GetSnapElements());

        document.SetSnapRadiusPx(30);
        document.SetSnapMode(2);
        window->SyncEditingSettings();
        QCOMPARE(panel->GetSnapRadiusPx(), 30);
        QCOMPARE(viewport->SnapRadiusPx(), 30);
        QCOMPARE(viewport->SnapMode(), 2);
        QCOMPARE(settings.value(QStringLiteral("snap/radiusPx")).toInt(), 30);
    }

    // Each drawn vertex logs how it was snapped, then the point.
    void drawnVertexLogsItsSnapFirst()
    {
        const auto window = MakeWindow();
        PointCloudGLWidget* viewport = window->Viewer()->GlWidget();
        viewport->EnterEditingMode();
        window->Tools().OnEditObjectChanged(1);
        Lines log;
        viewport->DrawingTool()->AddVertex(1, 2, 3);
        const QStringList& lines = log.All();
        const qsizetype snap = lines.indexOf(QStringLiteral("Snap: no snap information at (1.000, 2.000, 3.000)"));
        QVERIFY2(snap >= 0, qPrintable(lines.join('\n')));
        QCOMPARE(lines.value(snap + 1), QStringLiteral("Draw Polyline: start p1(1.000, 2.000, 3.000)"));
    }

    // In stereo the snap elements are held keys: a click on one stays
    // unchecked, explains the keys and leaves the mask as it was; the
    // panel's own boxes say the same.
    void snapElementsInStereoExplainTheKeys()
    {
        const auto window = MakeWindow();
        auto* panel = window->findChild<ControlPanel*>();
        const int mask = panel->GetSnapElements();
        window->Viewer()->GlWidget()->SetStereoMode(1);
        QAction* terrain = Find<QAction>(window.get(), "snap.terrain");
        QVERIFY(terrain);
        window->Prompts().QueueAnswer(QMessageBox::Ok);
        terrain->trigger();
        QVERIFY(!terrain->isChecked());
        QCOMPARE(panel->GetSnapElements(), mask);
        QCOMPARE(window->Prompts().Asked().size(), 1);
        QVERIFY2(window->Prompts().Asked().front().startsWith(
                     QStringLiteral("Snap in Stereo mode: In Stereo mode, snap can only be used with the keys:")),
                 qPrintable(window->Prompts().Asked().front()));
        window->Viewer()->GlWidget()->SetStereoMode(0);
        window->Prompts().QueueAnswer(QMessageBox::Ok);
        terrain->trigger();
        QCOMPARE(window->Prompts().Asked().size(), 1);
    }

    // The select tool's cursor marches while a select kind is armed, and
    // stops in stereo (no OS cursor) and for the other tools.
    void selectCursorIsAnimated()
    {
        const auto window = MakeWindow();
        PointCloudGLWidget* viewport = window->Viewer()->GlWidget();
        ToolArming& tools = window->Tools();
        QVERIFY(tools.GetArmedSelectKind());
        QCOMPARE(viewport->cursor().shape(), Qt::BitmapCursor);
        const QImage first = CursorImage(viewport);
        QVERIFY(QTest::qWaitFor([&] { return CursorImage(viewport) != first; }, 10000));
        bool isFrame = false;
        for (int i = 0; i < 8; ++i)
            isFrame = isFrame || CursorImage(viewport) == ToolCursorFrame(i).pixmap().toImage();
        QVERIFY(isFrame);

        viewport->SetStereoMode(1);
        tools.SyncViewportCursor();
        QCOMPARE(viewport->cursor().shape(), Qt::BlankCursor);
        QTest::qWait(250);
        QCOMPARE(viewport->cursor().shape(), Qt::BlankCursor);
        viewport->SetStereoMode(0);
        tools.SyncViewportCursor();
        const QImage again = CursorImage(viewport);
        QVERIFY(QTest::qWaitFor([&] { return CursorImage(viewport) != again; }, 10000));

        tools.OnMoveModeChanged(1);
        QVERIFY(!tools.GetArmedSelectKind());
        const QImage precision = CursorImage(viewport);
        for (int i = 0; i < 8; ++i)
            QVERIFY(precision != ToolCursorFrame(i).pixmap().toImage());
        QTest::qWait(250);
        QCOMPARE(CursorImage(viewport), precision);
    }
};

KORVANE_TEST(EditingWindowTest)

} // namespace korvane::test

#include "EditingWindowTest.moc"
