#include "support/TestRegistry.h"
#include "WindowFixture.h"

#include "core/ActionIds.h"
#include "dialogs/UserPrompts.h"
#include "editing/ToolState.h"
#include "mainwindow/actions/ActionHub.h"
#include "mainwindow/clouds/LoadedCloud.h"
#include "panels/ControlPanel.h"
#include "mainwindow/editing/DrawingVertexLog.h"
#include "mainwindow/editing/EditingSession.h"
#include "mainwindow/editing/RecordTransforms.h"
#include "mainwindow/editing/ToolArming.h"
#include "mainwindow/editing/ToolCursors.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/PolylineDrawingTool.h"
#include "viewport/ViewerWidget.h"
#include "viewport/ViewportInteraction.h"

#include <QAbstractButton>
#include <QLabel>
#include <QStandardPaths>

namespace korvane::test {

namespace {

// Informational log lines while it lives.
class Lines
{
public:
    Lines() { s_Lines.clear(); m_Previous = qInstallMessageHandler(&Lines::Handler); }
    ~Lines() { qInstallMessageHandler(m_Previous); }
    QStringList With(const QString& prefix) const { return s_Lines.filter(prefix); }

private:
    static void Handler(QtMsgType, const QMessageLogContext&, const QString& text) { s_Lines << text; }
    static inline QStringList s_Lines;
    QtMessageHandler m_Previous;
};

bool Checked(MainWindow& window, const char* panelButton)
{
    auto* button = Find<QAbstractButton>(&window, panelButton);
    return button && button->isChecked();
}

QAction* ToolBarTwin(MainWindow& window, const char* id)
{
    for (QAction* action : window.Actions().Actions(id)) {
        if (!action->actionGroup())
            return action;
    }
    return nullptr;
}

class NoPrompts : public UserPrompts
{
public:
    void Warning(QWidget*, const QString& title, const QString& text) override { asked << title + ": " + text; }
    void Information(QWidget*, const QString&, const QString&) override {}
    bool Question(QWidget*, const QString&, const QString&) override { return false; }
    QString OpenFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString ExistingFolder(QWidget*, const QString&, const QString&) override { return {}; }
    QString SaveFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QColor Color(QWidget*, const QColor&, const QString&) override { return {}; }
    int Exec(QDialog&) override { return 0; }
    QStringList asked;
};

std::unique_ptr<LoadedCloud> VectorFile(const std::string& id, int records)
{
    auto cloud = std::make_unique<LoadedCloud>();
    cloud->id = id;
    cloud->path = "/nowhere/" + id + ".shp";
    cloud->geometry = std::make_unique<LineGeometry>();
    for (int i = 0; i < records; ++i) {
        LinePolyline record;
        record.m_Coords = {double(i), 0, 0, double(i) + 1, 1, 0};
        record.m_ObjectId = i + 1;
        record.m_RecordIndex = i;
        cloud->geometry->m_Polylines.push_back(record);
    }
    return cloud;
}

} // namespace

class EditingToolsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { QSettings().clear(); }

    // Each arming puts away its own list; the lists are not symmetric.
    void armingPutsAwayItsList()
    {
        const auto window = MakeWindow();
        ToolArming& tools = window->Tools();
        ToolState& state = tools.State();
        Lines log;
        QCOMPARE(tools.GetArmedSelectKind(), std::optional<int>(0)); // armed as the window opens

        tools.OnDeleteModeChanged(1);
        QVERIFY(state.deleteArmed);
        QVERIFY(!tools.GetArmedSelectKind());
        tools.OnMoveModeChanged(1);
        QVERIFY(!state.deleteArmed && state.moveArmed);
        QVERIFY(Checked(*window, "panel.move.vertex"));
        QVERIFY(!Checked(*window, "panel.delete.tool"));
        QVERIFY(ToolBarTwin(*window, ids::MoveVertex)->isChecked());
        QVERIFY(!ToolBarTwin(*window, ids::DeleteTool)->isChecked());
        QCOMPARE(log.With(QStringLiteral("Tool: Move Vertex armed")).size(), 1);
        tools.SyncArmedToolLabel();
        QCOMPARE(log.With(QStringLiteral("Tool: Move Vertex armed")).size(), 1); // unchanged text: no line

        // The profile tool stays armed beside the fence tools.
        tools.ApplyProfileMode(true);
        QVERIFY(state.profileArmed && !state.moveArmed);
        tools.SetFenceAdjustArmed(true);
        QVERIFY(state.fenceAdjustArmed);
        QVERIFY(!state.profileArmed); // Adjust Sides puts the profile away
        tools.SetFenceRotateArmed(true);
        QVERIFY(state.fenceRotateArmed && !state.fenceAdjustArmed);
        QVERIFY(window->Actions().Action(ids::FenceRotate)->isChecked());
        // Rotate Fence stays armed when a select kind, Explode or Join is armed.
        tools.SetSelectKind(3);
        QVERIFY(state.fenceRotateArmed);
        tools.SetExplodeArmed(true);
        QVERIFY(state.fenceRotateArmed && state.explodeArmed);
        tools.SetJoinArmed(true);
        QVERIFY(!state.explodeArmed && state.joinArmed && state.fenceRotateArmed);
        QCOMPARE(state.drawObject, -1);
        tools.SetSelectKind(7); // outside 0..3: nothing
        QVERIFY(state.joinArmed);
    }

    void escapeRules()
    {
        const auto window = MakeWindow();
        ToolArming& tools = window->Tools();
        ToolState& state = tools.State();
        PolylineDrawingTool* tool = window->Viewer()->GlWidget()->DrawingTool();

        // A drawing in progress needs two presses.
        tools.OnAppModeChanged(1);
        tools.OnEditObjectChanged(1);
        QVERIFY(tool->IsArmed());
        tool->AddVertex(0, 0, 0);
        tool->AddVertex(1, 0, 0);
        tool->AddVertex(1, 1, 0);
        window->EscapePressed();
        QVERIFY(tool->IsArmed());
        QCOMPARE(tool->VertexCount(), 0);
        window->EscapePressed();
        QVERIFY(!tool->IsArmed());
        QCOMPARE(state.drawObject, -1);

        // Join waiting for its second polygon forgets the first and stays.
        tools.SetJoinArmed(true);
        state.joinFirstFileId = "a";
        state.joinFirstIndex = 3;
        window->EscapePressed();
        QVERIFY(state.joinArmed);
        QCOMPARE(state.joinFirstIndex, -1);
        window->EscapePressed();
        QVERIFY(!state.joinArmed);

        // A select kind goes, then the selection.
        tools.SetSelectKind(1);
        window->EscapePressed();
        QVERIFY(!tools.GetArmedSelectKind());
        window->Editing().SetGeometrySelection("x", 2);
        window->EscapePressed();
        QVERIFY(window->Editing().SelectedFileId().empty());

        // Move Vertex: the pending drag first, then the tool itself.
        tools.OnMoveModeChanged(1);
        state.pendingVertex = EditTarget{"none", "none.shp", 0, 0, {}};
        window->EscapePressed();
        QVERIFY(!state.pendingVertex && state.moveArmed);
        window->EscapePressed();
        QVERIFY(!state.moveArmed);

        // Fences: Draw Fence with no vertices, then Adjust Sides.
        tools.SetDrawFenceArmed(true);
        QVERIFY(state.drawFenceArmed);
        QCOMPARE(int(tool->Kind()), int(DrawingKind::FenceFootprint));
        window->EscapePressed();
        QVERIFY(!state.drawFenceArmed);
        tools.SetFenceAdjustArmed(true);
        window->EscapePressed();
        QVERIFY(!state.fenceAdjustArmed);

        // A turned rotate preview goes back but stays armed; then it is cancelled.
        state.pendingTransform = PendingTransform{};
        state.pendingTransform->kind = TransformKind::Rotate;
        state.pendingTransform->angle = 0.5;
        state.pendingTransform->baseCoords = {9, 9, 9};
        window->EscapePressed();
        QVERIFY(state.pendingTransform);
        QCOMPARE(state.pendingTransform->angle, 0.0);
        QVERIFY(state.pendingTransform->baseCoords.empty());
        window->EscapePressed();
        QVERIFY(!state.pendingTransform);
    }

    // The rules the first table leaves out, each one level per press.
    void escapeTakesOneLevelPerPress()
    {
        const auto window = MakeWindow();
        ToolArming& tools = window->Tools();
        ToolState& state = tools.State();
        PointCloudGLWidget* viewport = window->Viewer()->GlWidget();
        PolylineDrawingTool* tool = viewport->DrawingTool();
        tools.OnAppModeChanged(1);

        // Delete and Insert Vertex go through the panel's buttons.
        tools.OnDeleteModeChanged(1);
        QVERIFY(Checked(*window, "panel.delete.tool"));
        window->EscapePressed();
        QVERIFY(!state.deleteArmed);
        QVERIFY(!Checked(*window, "panel.delete.tool"));
        tools.OnInsertModeChanged(1);
        state.pendingVertex = EditTarget{"none", "none.shp", 0, 0, {}};
        window->EscapePressed();
        QVERIFY(!state.pendingVertex && state.insertArmed);
        window->EscapePressed();
        QVERIFY(!state.insertArmed);
        QVERIFY(!Checked(*window, "panel.insert.vertex"));

        // The profile tool with no band begun is put away.
        tools.ApplyProfileMode(true);
        QVERIFY(state.profileArmed);
        window->EscapePressed();
        QVERIFY(!state.profileArmed);

        // A band with its first point placed by a click is aborted first and
        // the tool stays armed; the second press puts the tool away.
        viewport->EnterEditingMode();
        tools.ApplyProfileMode(true);
        const QPoint centre(viewport->width() / 2, viewport->height() / 2);
        QTest::mousePress(viewport, Qt::LeftButton, {}, centre);
        // The cursor stands on a point, as over a cloud.
        viewport->SetCursorFromReplay({{"valid", true}, {"x", 3.0}, {"y", 4.0}, {"z", 5.0}});
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre);
        QCOMPARE(viewport->ProfileBandState(), 1);
        window->EscapePressed();
        QCOMPARE(viewport->ProfileBandState(), 0);
        QVERIFY(state.profileArmed);
        window->EscapePressed();
        QVERIFY(!state.profileArmed);

        // The polygon-from-polylines pick mode is left and its object forgotten.
        tools.OnEditObjectChanged(9);
        QVERIFY(viewport->IsPfpPickMode());
        window->EscapePressed();
        QVERIFY(!viewport->IsPfpPickMode());
        QCOMPARE(state.drawObject, -1);

        tools.SetExplodeArmed(true);
        window->EscapePressed();
        QVERIFY(!state.explodeArmed);

        // Draw Fence drops its corners first and stays armed.
        tools.SetDrawFenceArmed(true);
        tool->AddVertex(0, 0, 0);
        tool->AddVertex(5, 0, 0);
        window->EscapePressed();
        QVERIFY(state.drawFenceArmed);
        QCOMPARE(tool->VertexCount(), 0);
        window->EscapePressed();
        QVERIFY(!state.drawFenceArmed);

        tools.SetFenceRotateArmed(true);
        window->EscapePressed();
        QVERIFY(!state.fenceRotateArmed);

        // With nothing armed: the selection and the edge guide highlight go.
        tools.DisarmSelectTool();
        QVERIFY(!tool->IsArmed() && !tools.GetArmedSelectKind());
        window->Editing().SetGeometrySelection("x", 2);
        viewport->SetEdgeGuidePolyline({0, 0, 0, 5, 5, 0});
        window->EscapePressed();
        QVERIFY(window->Editing().SelectedFileId().empty());
        QCOMPARE(window->Editing().SelectedPosition(), -1);
        QVERIFY(viewport->EdgeGuidePolyline().empty());
    }

    // Edge detection comes before Explode, and a Scale at 1.0 is cancelled
    // while a scaled one only goes back.
    void escapeOrderWithoutAWindow()
    {
        LoadedClouds clouds;
        clouds.push_back(VectorFile("f", 1));
        ProjectDocument document;
        NoPrompts prompts;
        EditingSession session(clouds, document, prompts, nullptr, {});
        QWidget owner;
        ActionHub hub(&owner);
        ToolState state;
        int edgeEscapes = 0;
        int cancels = 0;
        ToolArming::Hooks hooks;
        hooks.edgeDetectionArmed = [] { return true; };
        hooks.edgeDetectionEscape = [&edgeEscapes] { ++edgeEscapes; };
        hooks.cancelTransform = [&] {
            ++cancels;
            state.pendingTransform.reset();
        };
        ToolArming tools(state, hub, document, session, std::move(hooks));
        state.explodeArmed = true;
        tools.EscapePressed();
        QCOMPARE(edgeEscapes, 1);
        QVERIFY(state.explodeArmed);

        state.pendingTransform = PendingTransform{};
        state.pendingTransform->kind = TransformKind::Scale;
        state.pendingTransform->fileId = "f";
        state.pendingTransform->polylineIndex = 0;
        state.pendingTransform->saved = clouds[0]->geometry->m_Polylines[0];
        state.pendingTransform->scale = 1.5;
        clouds[0]->geometry->m_Polylines[0].m_Coords[0] = 42;
        tools.EscapePressed();
        QVERIFY(state.pendingTransform);
        QCOMPARE(state.pendingTransform->scale, 1.0);
        QCOMPARE(clouds[0]->geometry->m_Polylines[0].m_Coords[0], 0.0);
        tools.EscapePressed();
        QCOMPARE(cancels, 1);
        QCOMPARE(edgeEscapes, 1);
    }

    // Putting a vertex tool away re-arms five draw objects only; the panel's
    // -1 reverts a pending edit and forgets the draw object.
    void vertexToolPutAwayAndTheDrawObject()
    {
        const auto window = MakeWindow();
        ToolArming& tools = window->Tools();
        ToolState& state = tools.State();
        PolylineDrawingTool* tool = window->Viewer()->GlWidget()->DrawingTool();
        tools.OnAppModeChanged(1);

        tools.OnEditObjectChanged(6); // Circle
        tools.OnMoveModeChanged(1);
        QVERIFY(state.moveArmed && !tool->IsArmed());
        tools.ApplyMoveMode(false, false);
        QVERIFY(tool->IsArmed());
        QCOMPARE(int(tool->Kind()), int(DrawingKind::Circle));

        tools.OnEditObjectChanged(0); // Point
        tools.OnMoveModeChanged(1);
        tools.ApplyMoveMode(false, false);
        QCOMPARE(state.drawObject, 0);
        QVERIFY(!tool->IsArmed());

        tools.OnEditObjectChanged(1);
        tools.OnMoveModeChanged(1);
        state.pendingVertex = EditTarget{"none", "none.shp", 0, 0, {}};
        tools.OnMoveModeChanged(-1);
        QVERIFY(!state.pendingVertex && !state.moveArmed);
        QCOMPARE(state.drawObject, -1);
        QVERIFY(!tool->IsArmed());
        QVERIFY(!Checked(*window, "panel.move.vertex"));
    }

    // Delete removes a drawn stroke's last vertex, else the selection, not
    // the select tool's last pick.
    void deleteKeyDeletesTheSelection()
    {
        const auto window = MakeWindow();
        ToolArming& tools = window->Tools();
        PolylineDrawingTool* tool = window->Viewer()->GlWidget()->DrawingTool();
        tools.OnAppModeChanged(1);
        tools.OnEditObjectChanged(1);
        tool->AddVertex(0, 0, 0);
        tool->AddVertex(1, 0, 0);
        window->findChild<QAction*>(QStringLiteral("shortcut.delete-selection"))->trigger();
        QCOMPARE(tool->VertexCount(), 1);

    }

    // Select A; a later pick (a right click on B) left B in the select
    // tool's cycle. Delete Selection must reach A.
    void deleteSelectionDeletesTheSelectedRecord()
    {
        LoadedClouds clouds;
        clouds.push_back(VectorFile("A", 1));
        clouds.push_back(VectorFile("B", 1));
        ProjectDocument document;
        NoPrompts prompts;
        EditingSession session(clouds, document, prompts, nullptr, {});
        QWidget owner;
        ActionHub hub(&owner);
        ToolState state;
        ToolArming tools(state, hub, document, session, {});
        session.SetGeometrySelection("A", 0);
        state.featureCycle.hits = {FeatureHit{"B", 0, 2, 0.0f}};
        state.featureCycle.valid = true;
        tools.OnDeleteModeChanged(0);
        // The files do not exist, so the write is refused and says which.
        QCOMPARE(prompts.asked.size(), 1);
        QVERIFY2(prompts.asked[0].contains(QStringLiteral("A.shp")), qPrintable(prompts.asked[0]));
        QVERIFY(!prompts.asked[0].contains(QStringLiteral("B.shp")));
        QCOMPARE(clouds[0]->geometry->m_Polylines[0].VertexCount(), std::size_t(2)); // nothing lost
    }

    void viewAndEditModeRememberTheTools()
    {
        const auto window = MakeWindow();
        ToolArming& tools = window->Tools();
        ToolState& state = tools.State();
        tools.OnAppModeChanged(1);
        tools.OnMoveModeChanged(1);
        tools.OnAppModeChanged(0);
        QVERIFY(!state.moveArmed);
        QCOMPARE(state.savedVertexTool, std::optional<std::int32_t>(1));
        QCOMPARE(tools.GetArmedSelectKind(), std::optional<int>(0)); // the kind armed when Edit was entered
        tools.OnAppModeChanged(1);
        QVERIFY(state.moveArmed);

        // Nothing remembered: the drawing tool stays disarmed, the draw object kept.
        tools.OnMoveModeChanged(-1);
        tools.OnAppModeChanged(0);
        tools.OnAppModeChanged(1);
        QVERIFY(!window->Viewer()->GlWidget()->DrawingTool()->IsArmed());
        // Draw Fence enters Edit mode by program: no vertex tool comes back.
        tools.OnAppModeChanged(0);
        tools.SetDrawFenceArmed(true);
        QVERIFY(state.drawFenceArmed && !state.moveArmed);
    }

    // Cancelling a Copy removes its record and refreshes the data table,
    // whose rows name positions.
    void cancelledCopyRefreshesTheDataTable()
    {
        LoadedClouds clouds;
        clouds.push_back(VectorFile("f", 3));
        ProjectDocument document;
        NoPrompts prompts;
        int refreshes = 0;
        EditingSession::Hooks hooks;
        hooks.refreshShapeDataDialog = [&refreshes] { ++refreshes; };
        EditingSession session(clouds, document, prompts, nullptr, std::move(hooks));
        ToolState state;
        RecordTransforms transforms(state, session, {});
        transforms.ArmRecordTransform(TransformKind::Copy, "f", 1, QPoint());
        QVERIFY(state.pendingTransform);
        QCOMPARE(clouds[0]->geometry->m_Polylines.size(), std::size_t(4));
        QCOMPARE(session.SelectedPosition(), 3);
        transforms.CancelTransform();
        QCOMPARE(clouds[0]->geometry->m_Polylines.size(), std::size_t(3));
        QCOMPARE(refreshes, 1);
        QVERIFY(session.SelectedFileId().empty());

        // A cancelled Move puts the record back and leaves the table alone.
        transforms.ArmRecordTransform(TransformKind::Move, "f", 0, QPoint());
        state.pendingTransform->offset[0] = 5;
        transforms.RefreshTransformPreview();
        QCOMPARE(clouds[0]->geometry->m_Polylines[0].m_Coords[0], 5.0);
        transforms.CancelTransform();
        QCOMPARE(clouds[0]->geometry->m_Polylines[0].m_Coords[0], 0.0);
        QCOMPARE(refreshes, 1);
        // Records not yet written cannot be transformed.
        clouds[0]->geometry->m_Polylines[2].m_RecordIndex = -1;
        transforms.ArmRecordTransform(TransformKind::Scale, "f", 2, QPoint());
        QVERIFY(!state.pendingTransform);
    }

    void selectionLogsEachChangeOnce()
    {
        LoadedClouds clouds;
        clouds.push_back(VectorFile("f", 2));
        ProjectDocument document;
        NoPrompts prompts;
        EditingSession session(clouds, document, prompts, nullptr, {});
        Lines log;
        session.SetGeometrySelection("f", 1);
        session.SetGeometrySelection("f", 1);
        session.SetGeometrySelection({}, -1);
        session.SetGeometrySelection({}, -1);
        session.SetGeometrySelection("gone", 4);
        QCOMPARE(log.With(QStringLiteral("Select: polyline f.shp #2")).size(), 1);
        QCOMPARE(log.With(QStringLiteral("Select: cleared")).size(), 1);
        QCOMPARE(log.With(QStringLiteral("Select: record gone #4")).size(), 1);
    }

    void snapSettingsRoundTrip()
    {
        QSettings().setValue(QStringLiteral("snap/radiusPx"), 20);
        QSettings().setValue(QStringLiteral("snap/conformingInsert"), false);
        // Built without the fixture, which starts from empty settings.
        const auto window = std::make_unique<MainWindow>();
        auto* panel = window->findChild<ControlPanel*>();
        QVERIFY(panel);
        QCOMPARE(panel->GetSnapRadiusPx(), 20);
        QVERIFY(!panel->GetConformingSnapInsert());
        panel->ApplySnapRadiusPx(30);
        QCOMPARE(QSettings().value(QStringLiteral("snap/radiusPx")).toInt(), 30);
        emit panel->ConformingSnapInsertChanged(true);
        QCOMPARE(QSettings().value(QStringLiteral("snap/conformingInsert")).toBool(), true);
    }

    // Eight frames of dashes marching along four arms around an open centre.
    void selectCursorFrames()
    {
        const auto image = [](int index) { return ToolCursorFrame(index).pixmap().toImage(); };
        QCOMPARE(image(-1), image(7));
        QCOMPARE(image(9), image(1));
        QCOMPARE(image(-9), image(7));
        for (int i = 0; i < 8; ++i) {
            for (int j = i + 1; j < 8; ++j)
                QVERIFY2(image(i) != image(j), qPrintable(QStringLiteral("frames %1 and %2").arg(i).arg(j)));
        }
        const QCursor cursor = ToolCursorFrame(3);
        QCOMPARE(cursor.hotSpot(), QPoint(32, 32));
        const QImage frame = image(3);
        QCOMPARE(frame.size(), QSize(64, 64));
        // The gap around the hot spot and the corners stay clear.
        for (const QPoint clear : {QPoint(32, 32), QPoint(32, 20), QPoint(44, 32), QPoint(2, 2), QPoint(60, 60)})
            QCOMPARE(qAlpha(frame.pixel(clear)), 0);
        // Each arm is covered end to end, in black and white.
        int black = 0, white = 0;
        for (int y = 5; y < 18; ++y) {
            const QRgb pixel = frame.pixel(32, y);
            QCOMPARE(qAlpha(pixel), 255);
            black += qGray(pixel) == 0;
            white += qGray(pixel) == 255;
        }
        QVERIFY(black > 0 && white > 0);
        QCOMPARE(black + white, 13);
    }

    // The snap line names the drawing's own vertex or segment, else the
    // target record; the point line names the vertex before it.
    void drawnVertexLines_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("record");
        QTest::addColumn<int>("drawing");
        QTest::addColumn<bool>("twoD");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("snapLine");
        QTest::addColumn<QString>("pointLine");
        const QString start = QStringLiteral("Draw Polyline: start p1(7.000, 8.000, 9.000)");
        const QString third =
            QStringLiteral("Draw Polyline: segment p2(4.000, 5.000, 6.000) → p3(7.000, 8.000, 9.000)");
        QTest::newRow("vertex of a record") << 3 << "f" << 1 << -1 << false << 1
                                            << "Snap: vertex of f.shp #7 at (7.000, 8.000, 9.000)" << start;
        QTest::newRow("line of an unloaded file") << 4 << "gone" << 2 << -1 << false << 1
                                                  << "Snap: line gone #2 at (7.000, 8.000, 9.000)" << start;
        QTest::newRow("own segment") << 4 << "" << -1 << 1 << false << 3
                                     << "Snap: segment p2 → p3 of the current drawing at (7.000, 8.000, 9.000)"
                                     << third;
        QTest::newRow("own first vertex") << 3 << "" << -1 << 0 << false << 3
                                          << "Snap: point p1 of the current drawing at (7.000, 8.000, 9.000)"
                                          << third;
        QTest::newRow("depth in 2D") << 1 << "" << -1 << -1 << true << 3
                                     << "Snap: none (depth) at (7.000, 8.000, 9.000) (2D, Z = 0)" << third;
        QTest::newRow("no snap") << 0 << "" << -1 << -1 << false << 1
                                 << "Snap: no snap information at (7.000, 8.000, 9.000)" << start;
        // The drawing no longer holds the vertex before: no previous point.
        QTest::newRow("drawing shorter than the index") << 2 << "" << -1 << -1 << false << 5
                                                        << "Snap: LAS point at (7.000, 8.000, 9.000)"
                                                        << "Draw Polyline: start p5(7.000, 8.000, 9.000)";
    }
    void drawnVertexLines()
    {
        QFETCH(int, kind);
        QFETCH(QString, target);
        QFETCH(int, record);
        QFETCH(int, drawing);
        QFETCH(bool, twoD);
        QFETCH(int, index);
        QFETCH(QString, snapLine);
        QFETCH(QString, pointLine);
        LoadedClouds clouds;
        clouds.push_back(VectorFile("f", 2));
        clouds[0]->geometry->m_Polylines[1].m_ObjectId = 7;
        SnapDescription snap;
        snap.kind = kind;
        snap.targetId = target.toStdString();
        snap.recordIndex = record;
        snap.drawingIndex = drawing;
        snap.twoD = twoD;
        const XyzList vertices = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        const QStringList lines = DrawnVertexLines(snap, clouds, DrawingKind::Polyline, index, Vec3d{7, 8, 9},
                                                   vertices);
        QCOMPARE(lines, (QStringList{snapLine, pointLine}));
    }
};

KORVANE_TEST(EditingToolsTest)

} // namespace korvane::test

#include "EditingToolsTest.moc"
