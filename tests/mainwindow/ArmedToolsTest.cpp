#include "support/TestRegistry.h"
#include "SavedLinesFixture.h"

#include "core/Camera.h"
#include "core/PendingEdits.h"
#include "editing/ToolState.h"
#include "mainwindow/statusbar/ElidingLabel.h"
#include "resources/IconRegistry.h"
#include "mainwindow/editing/ToolArming.h"
#include "panels/ControlPanel.h"
#include "mainwindow/project/ProjectCommands.h"
#include "project/ProjectDocument.h"
#include "vectorstore/AttributeSchema.h"
#include "vectorstore/BundleSlots.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/PolylineDrawingTool.h"
#include "viewport/ViewerWidget.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <cmath>

namespace korvane::test {

namespace {

// The enabled state of the panel's layer radios, by their layer mask.
// The status bar's tool indicator: its one indicator that never speaks of snapping.
QString ToolIndicatorText(QObject* window)
{
    for (const ElidingLabel* label : Find<QWidget>(window, "statusbar.container")->findChildren<ElidingLabel*>()) {
        if (!label->text().startsWith(QLatin1String("Snap")))
            return label->text();
    }
    return QStringLiteral("(no indicator)");
}

bool ShowsPrecisionCursor(const PointCloudGLWidget* viewport)
{
    return viewport->cursor().shape() == Qt::BitmapCursor
           && viewport->cursor().pixmap().toImage()
                  == IconRegistry::Cursor(QStringLiteral("cursor.precision")).pixmap().toImage();
}

QMap<unsigned, bool> LayerRadiosEnabled(QObject* window)
{
    QMap<unsigned, bool> enabled;
    auto* table = Find<QTableWidget>(window, "panel.layers.table");
    if (!table)
        return enabled;
    for (QRadioButton* radio : table->findChildren<QRadioButton*>())
        enabled.insert(radio->property("layerMask").toUInt(), radio->isEnabled());
    return enabled;
}

// A left drag in the viewport window, from `from` through `to`.
void Drag(QWindow* viewport, QPointF from, QPointF to)
{
    const auto send = [viewport](QEvent::Type type, QPointF at) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, viewport->mapToGlobal(at), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, from);
    for (int step = 1; step <= 4; ++step)
        send(QEvent::MouseMove, from + (to - from) * (step / 4.0));
    send(QEvent::MouseButtonRelease, to);
}

// A 10 m square fence from z 0 to 5, with the camera looking down on it at
// an angle, the fence selected in the panel.
PointCloudGLWidget* ShowFence(MainWindow& window)
{
    auto* project = window.findChild<ProjectDocument*>();
    ProjectFence fence;
    fence.id = "fence-1";
    fence.name = QStringLiteral("Wall");
    fence.footprint = {0.0, 0.0, 10.0, 0.0, 10.0, 10.0, 0.0, 10.0};
    fence.bottomZ = 0.0;
    fence.topZ = 5.0;
    project->AddFence(fence);
    window.RefreshProjectFilesPanel();
    PointCloudGLWidget* gl = window.Viewer()->GlWidget();
    Camera& camera = gl->GetCamera();
    camera.SetPosition(5.0, -25.0, 30.0);
    camera.SetFocalPoint(5.0, 5.0, 2.5);
    camera.SetViewUp(0.0, 0.0, 1.0);
    window.Viewer()->SetReferenceOrigin(5.0, 5.0, 2.5);
    gl->NotifyCameraChanged();
    return gl;
}

ProjectFence SavedFence(MainWindow& window)
{
    const QString path = window.findChild<ProjectDocument*>()->ProjectFilePath();
    if (!window.Projects().Save())
        qFatal("the project was not saved");
    ProjectDocument saved;
    QString error;
    if (!saved.Load(path, &error, false))
        qFatal("%s", qPrintable(error));
    const ProjectFence* fence = saved.FindFence("fence-1");
    return fence ? *fence : ProjectFence{};
}

} // namespace

// Every drawing tool acts on what it arms and offers only what its target
// can take.
class ArmedToolsTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().clear(); }

    void anExternalSinkOffersOnlyItsOwnKind_data()
    {
        QTest::addColumn<int>("shapeType");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QStringList>("refused");
        QTest::newRow("PointZ") << 11 << QStringList{"object.point"}
                                << QStringList{"object.polyline", "object.polygon", "object.rectangle", "object.arc"};
        QTest::newRow("PolyLineZ") << 13 << QStringList{"object.polyline", "object.arc", "object.curve"}
                                   << QStringList{"object.point", "object.polygon", "object.circle"};
        QTest::newRow("PolygonZ") << 15 << QStringList{"object.polygon", "object.rectangle", "object.circle"}
                                  << QStringList{"object.point", "object.polyline"};
    }

    void anExternalSinkOffersOnlyItsOwnKind()
    {
        QFETCH(int, shapeType);
        QFETCH(QStringList, offered);
        QFETCH(QStringList, refused);
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        PolylineDrawingTool* tool = window->Viewer()->GlWidget()->DrawingTool();
        // A polyline half drawn into the bundle when the sink changes.
        ToolBarAction(window.get(), "DrawingToolBar", "object.polyline")->trigger();
        QVERIFY(tool->IsArmed());
        tool->AddVertex(1.0, 2.0, 3.0);
        tool->AddVertex(4.0, 5.0, 6.0);

        MakeExternalSinkCurrent(*window, dir.path(), shapeType);
        QCOMPARE(window->findChild<ProjectDocument*>()->CurrentSink(), CurrentSinkKind::External);
        for (const QString& name : refused) {
            const QByteArray id = name.toLatin1();
            QAction* action = ToolBarAction(window.get(), "DrawingToolBar", id.constData());
            QVERIFY2(!action->isEnabled(), id.constData());
            QVERIFY2(!Find<QRadioButton>(window.get(), ("panel." + id).constData())->isEnabled(), id.constData());
            // Asked for anyway, through the panel's command, it is refused.
            window->findChild<ControlPanel*>()->ApplyCommand(name);
            QVERIFY2(!tool->IsArmed() || shapeType == 13, id.constData());
        }
        if (shapeType != 13) {
            // What was drawn for a kind the sink refuses is gone with its tool.
            QVERIFY(!tool->IsArmed());
            QCOMPARE(tool->VertexCount(), 0);
            QCOMPARE(window->Tools().State().drawObject, -1);
        }
        for (const QString& name : offered) {
            const QByteArray id = name.toLatin1();
            QAction* action = ToolBarAction(window.get(), "DrawingToolBar", id.constData());
            QVERIFY2(action->isEnabled(), id.constData());
            // A checked action would be put away by its trigger.
            if (!action->isChecked())
                action->trigger();
            QVERIFY2(tool->IsArmed(), id.constData());
        }
        // Nothing the sink refuses was committed, so closing is never blocked.
        QVERIFY(window->PendingDrawings().IsEmpty());
        QVERIFY(window->Projects().CloseProject());
    }

    void theLayerListsFollowTheArmedKind()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateLinesAndAreasProject(*window, dir.path()));
        // The layer rows are built once the catalogue change is delivered.
        QVERIFY(QTest::qWaitFor([&] { return LayerRadiosEnabled(window.get()).size() == 2; }));
        auto* project = window->findChild<ProjectDocument*>();
        QCOMPARE(project->CurrentLayerCode(), 5);
        ToolBarAction(window.get(), "DrawingToolBar", "object.polygon")->trigger();
        QMap<unsigned, bool> enabled = LayerRadiosEnabled(window.get());
        QCOMPARE(enabled.value(0x04), true);
        QCOMPARE(enabled.value(0x02), false);
        // The lines layer takes no polygons: the tool took the areas layer.
        QCOMPARE(project->CurrentLayerCode(), 7);
        ToolBarAction(window.get(), "DrawingToolBar", "object.polyline")->trigger();
        enabled = LayerRadiosEnabled(window.get());
        QCOMPARE(enabled.value(0x04), false);
        QCOMPARE(enabled.value(0x02), true);
        // Put away, every layer is offered again.
        ToolBarAction(window.get(), "DrawingToolBar", "object.polyline")->trigger();
        enabled = LayerRadiosEnabled(window.get());
        QCOMPARE(enabled.value(0x04), true);
        QCOMPARE(enabled.value(0x02), true);
    }

    // Only a tool that draws a feature of its own kind on the current layer
    // takes another layer, says which, and arms itself with it; fences,
    // vertex edits, the profile and the select tools leave the layer the user
    // chose, also when the step passes through Edit mode, which re-arms the
    // draw object chosen before, or puts a vertex tool away. Steps are
    // tool-bar buttons ("ToolBar/action"), viewport keys ("key:M") and the
    // panel's layer radios ("layer:1"); the layer is read after the last.
    void aToolTakesALayerOnlyForWhatItDraws_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("layer");
        QTest::addColumn<bool>("taken"); // by the last step, with a message
        QTest::newRow("Draw Fence") << QStringList{"FencesToolBar/draw.fence"} << 1 << false;
        QTest::newRow("Move Vertex") << QStringList{"DrawingToolBar/move.vertex"} << 1 << false;
        QTest::newRow("Insert Vertex") << QStringList{"DrawingToolBar/insert.vertex"} << 1 << false;
        QTest::newRow("Delete Vertex") << QStringList{"DrawingToolBar/delete.tool"} << 1 << false;
        QTest::newRow("Move Vertex by its key") << QStringList{"key:M"} << 1 << false;
        QTest::newRow("Profile") << QStringList{"ProfileToolBar/profile.arm"} << 1 << false;
        QTest::newRow("Select after a vertex tool")
            << QStringList{"DrawingToolBar/object.polyline", "DrawingToolBar/move.vertex", "layer:1",
                           "SelectToolBar/select.polygon"}
            << 1 << false;
        QTest::newRow("Rotate Fence after a vertex tool")
            << QStringList{"DrawingToolBar/object.polyline", "DrawingToolBar/insert.vertex", "layer:1",
                           "FencesToolBar/fence.rotate"}
            << 1 << false;
        QTest::newRow("Point") << QStringList{"DrawingToolBar/object.point"} << 1 << false;
        QTest::newRow("Polygon") << QStringList{"DrawingToolBar/object.polygon"} << 10 << true;
        QTest::newRow("Polyline") << QStringList{"DrawingToolBar/object.polyline"} << 10 << true;
        QTest::newRow("Point after a fence") << QStringList{"FencesToolBar/draw.fence", "layer:3",
                                                            "DrawingToolBar/object.point"}
                                             << 3 << false;
    }

    void aToolTakesALayerOnlyForWhatItDraws()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, layer);
        QFETCH(bool, taken);
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateSiteProject(*window, dir.path(),
                                  {{QStringLiteral("Survey point"), 0x01, 1, QColor(240, 160, 60)},
                                   {QStringLiteral("Spot height"), 0x01, 3, QColor(60, 240, 60)},
                                   {QStringLiteral("Building outline"), 0x06, 10, QColor(220, 30, 80)},
                                   {QStringLiteral("Building footprint"), 0x04, 11, QColor(60, 160, 240)},
                                   {QStringLiteral("Roof edge"), 0x02, 12, QColor(200, 220, 40)}}));
        QVERIFY(QTest::qWaitFor([&] { return LayerRadiosEnabled(window.get()).size() == 4; }));
        auto* project = window->findChild<ProjectDocument*>();
        QCOMPARE(project->CurrentLayerCode(), 1);
        PointCloudGLWidget* viewport = window->Viewer()->GlWidget();
        QCOMPARE(viewport->AppMode(), 0);

        for (int i = 0; i < steps.size(); ++i) {
            const QString& step = steps[i];
            QSignalSpy took(&window->Tools(), &ToolArming::CurrentLayerSwitched);
            if (step.startsWith(QLatin1String("key:"))) {
                QTest::keyClick(viewport, Qt::Key(step.back().unicode()));
            } else if (step.startsWith(QLatin1String("layer:"))) {
                const QByteArray name = "panel.layers.current-" + step.mid(6).toLatin1();
                auto* radio = Find<QRadioButton>(window.get(), name.constData());
                QVERIFY2(radio && radio->isEnabled(), name.constData());
                QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(radio->width() / 2, radio->height() / 2));
                // The layer the user chose stays chosen.
                QCOMPARE(project->CurrentLayerCode(), step.mid(6).toInt());
                QCOMPARE(took.count(), 0);
            } else {
                const QByteArray bar = step.section('/', 0, 0).toLatin1();
                const QByteArray id = step.section('/', 1).toLatin1();
                QAbstractButton* button = ToolBarButton(*window, bar.constData(), id.constData());
                QVERIFY2(button, id.constData());
                QTest::mouseClick(button, Qt::LeftButton);
                QVERIFY2(button->isChecked(), id.constData());
            }
            if (i + 1 == steps.size())
                QCOMPARE(took.count(), taken ? 1 : 0);
        }
        QCOMPARE(project->CurrentLayerCode(), layer);
        auto* combo = Find<QComboBox>(window.get(), "statusbar.layer-combo");
        QVERIFY(combo);
        QVERIFY2(combo->currentText().startsWith(QString::number(layer) + QStringLiteral(" ")),
                 qPrintable(combo->currentText()));
        if (taken)
            QTRY_VERIFY2_WITH_TIMEOUT(viewport->ViewportMessageText().contains(QStringLiteral("layer 10 — Building outline")),
                                      qPrintable(viewport->ViewportMessageText()), 10000);
        // What the armed drawing tool commits goes on the layer shown.
        PolylineDrawingTool* tool = viewport->DrawingTool();
        if (tool->IsArmed() && tool->Kind() != DrawingKind::FenceFootprint)
            QCOMPARE(tool->LayerCode(), layer);
    }

    void uncheckingADrawingActionPutsTheToolAway_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("polyline") << QStringLiteral("object.polyline");
        QTest::newRow("polygon") << QStringLiteral("object.polygon");
        QTest::newRow("polygon from polylines") << QStringLiteral("object.polygonFromPolylines");
    }

    void uncheckingADrawingActionPutsTheToolAway()
    {
        QFETCH(QString, action);
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        PointCloudGLWidget* gl = window->Viewer()->GlWidget();
        PolylineDrawingTool* tool = gl->DrawingTool();
        const QByteArray id = action.toLatin1();
        QAction* toolAction = ToolBarAction(window.get(), "DrawingToolBar", id.constData());
        toolAction->trigger();
        QVERIFY(toolAction->isChecked());
        const bool pick = action == QLatin1String("object.polygonFromPolylines");
        if (pick) {
            QVERIFY(gl->IsPfpPickMode());
        } else {
            QVERIFY(tool->IsArmed());
            tool->AddVertex(1.0, 2.0, 3.0);
            tool->AddVertex(4.0, 5.0, 6.0);
        }

        toolAction->trigger();
        QVERIFY(!toolAction->isChecked());
        QVERIFY(!tool->IsArmed());
        QCOMPARE(tool->VertexCount(), 0);
        QVERIFY(!gl->IsPfpPickMode());
        QCOMPARE(window->Tools().State().drawObject, -1);
        for (QAction* other : ToolBarActions(window.get(), "DrawingToolBar"))
            QVERIFY2(!other->isChecked() || !other->objectName().startsWith(QLatin1String("object.")),
                     qPrintable(other->objectName()));
        QVERIFY(!Find<QRadioButton>(window.get(), ("panel." + id).constData())->isChecked());
    }

    void armingEdgeDetectionPutsTheOtherToolsAway_data()
    {
        QTest::addColumn<QString>("armed");
        QTest::newRow("polygon drawing") << QStringLiteral("object.polygon");
        QTest::newRow("move vertex") << QStringLiteral("move.vertex");
        QTest::newRow("draw fence") << QStringLiteral("draw.fence");
        QTest::newRow("explode polygon") << QStringLiteral("geometry.explode");
        QTest::newRow("join polygons") << QStringLiteral("geometry.join");
        // Select: Any is armed from the start: another kind is what the user picks.
        QTest::newRow("select") << QStringLiteral("select.polyline");
    }

    void armingEdgeDetectionPutsTheOtherToolsAway()
    {
        QFETCH(QString, armed);
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateLinesAndAreasProject(*window, dir.path()));
        QVERIFY(QTest::qWaitFor([&] { return LayerRadiosEnabled(window.get()).size() == 2; }));
        // The tool bar's button, as the user presses it.
        QAction* other = nullptr;
        for (QToolBar* bar : window->findChildren<QToolBar*>()) {
            for (QAction* action : bar->actions()) {
                if (!other && action->objectName() == armed)
                    other = action;
            }
        }
        QVERIFY2(other && other->isEnabled(), qPrintable(armed));
        other->trigger();
        const ToolState& state = window->Tools().State();
        PolylineDrawingTool* tool = window->Viewer()->GlWidget()->DrawingTool();
        const auto anyArmed = [&] {
            return tool->IsArmed() || state.moveArmed || state.drawFenceArmed || state.joinArmed || state.explodeArmed
                   || window->Tools().GetArmedSelectKind().has_value();
        };
        QVERIFY(anyArmed());

        Find<QAction>(window.get(), "geometry.edge-detection")->trigger();
        QVERIFY(!anyArmed());
        QCOMPARE(state.drawObject, -1);
        // Its guides are polylines: only polyline layers are offered.
        QMap<unsigned, bool> enabled = LayerRadiosEnabled(window.get());
        QCOMPARE(enabled.value(0x02), true);
        QCOMPARE(enabled.value(0x04), false);

        Find<QAction>(window.get(), "geometry.edge-detection")->trigger();
        enabled = LayerRadiosEnabled(window.get());
        QCOMPARE(enabled.value(0x02), true);
        QCOMPARE(enabled.value(0x04), true);
    }

    // Armed edge detection has no indicator of its own: what it put away no
    // longer shows in the status bar, and the viewport shows the plain
    // precision cross, not a marching select cursor; put away, it leaves
    // them so.
    void armingEdgeDetectionRefreshesTheIndicatorAndCursor_data()
    {
        QTest::addColumn<bool>("moveVertex");
        QTest::addColumn<QString>("indicator");
        QTest::newRow("select, armed at start") << false << QStringLiteral("Select: Any");
        QTest::newRow("move vertex") << true << QStringLiteral("Move Vertex");
    }

    void armingEdgeDetectionRefreshesTheIndicatorAndCursor()
    {
        QFETCH(bool, moveVertex);
        QFETCH(QString, indicator);
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateLinesAndAreasProject(*window, dir.path()));
        PointCloudGLWidget* viewport = window->Viewer()->GlWidget();
        if (moveVertex)
            window->Tools().OnMoveModeChanged(1);
        QCOMPARE(ToolIndicatorText(window.get()), indicator);
        QVERIFY(!ShowsPrecisionCursor(viewport) || moveVertex);

        auto* edge = Find<QAction>(window.get(), "geometry.edge-detection");
        edge->trigger();
        QVERIFY(edge->isChecked());
        QCOMPARE(ToolIndicatorText(window.get()), QString());
        QVERIFY(ShowsPrecisionCursor(viewport));
        // No select cursor marching on behind it.
        QTest::qWait(250);
        QVERIFY(ShowsPrecisionCursor(viewport));

        edge->trigger();
        QVERIFY(!edge->isChecked());
        QCOMPARE(ToolIndicatorText(window.get()), QString());
        QVERIFY(ShowsPrecisionCursor(viewport));
    }

    void aDraggedFenceCornerIsSavedWithTheProject()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        PointCloudGLWidget* gl = ShowFence(*window);
        emit window->findChild<ControlPanel*>()->FenceEditRequested("fence-1");
        QVERIFY(window->Tools().State().fenceAdjustArmed);

        // The top of the third corner, dragged right and up on the screen.
        QPointF corner;
        QVERIFY(gl->ProjectToWidget({10.0, 10.0, 5.0}, corner));
        Drag(gl, corner, corner + QPointF(80.0, -60.0));

        const ProjectFence saved = SavedFence(*window);
        QVERIFY2(saved.footprint[4] > 10.5, qPrintable(QString::number(saved.footprint[4])));
        QCOMPARE(saved.footprint[0], 0.0);
        QCOMPARE(saved.footprint[1], 0.0);
        QVERIFY2(saved.topZ > 5.5, qPrintable(QString::number(saved.topZ)));
        QCOMPARE(saved.bottomZ, 0.0);
        // The viewport draws and clips with the moved fence.
        QCOMPARE(gl->Fences().size(), std::size_t(1));
        QCOMPARE(gl->Fences().front().corners, saved.footprint);
        QCOMPARE(gl->Fences().front().topZ, saved.topZ);
    }

    // Rotate Fence, armed from its tool-bar button, turns the fence chosen in
    // the panel's tree with a left drag; Adjust Sides leaves such a drag to
    // the camera.
    void aRotatedFenceIsSavedWithTheProject()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        PointCloudGLWidget* gl = ShowFence(*window);
        QVERIFY(ClickProjectTreeRow(*window, "fence-1"));
        QTRY_COMPARE(window->Tools().State().selectedFenceId, std::string("fence-1"));

        QAbstractButton* rotate = ToolBarButton(*window, "FencesToolBar", "fence.rotate");
        QVERIFY(rotate);
        QTest::mouseClick(rotate, Qt::LeftButton);
        QVERIFY(window->Tools().State().fenceRotateArmed);
        QVERIFY(gl->IsFenceRotateMode());
        // The pivot shows at the selected fence's centre.
        QVERIFY2(gl->DescribeState().contains(QLatin1String("pivot=(5.000, 5.000, 2.500)")),
                 qPrintable(gl->DescribeState()));

        // Turned a quarter about its centre on its top plane.
        const Vec3d eye = gl->GetCamera().Position();
        QPointF from;
        QPointF to;
        QVERIFY(gl->ProjectToWidget({9.0, 5.0, 5.0}, from));
        QVERIFY(gl->ProjectToWidget({5.0, 9.0, 5.0}, to));
        Drag(gl, from, to);
        QCOMPARE(gl->GetCamera().Position(), eye);
        // The viewport draws the first corner moved from (0, 0) to (10, 0).
        QCOMPARE(gl->Fences().size(), std::size_t(1));
        const std::array<double, 8> turned = gl->Fences().front().corners;
        QVERIFY2(std::abs(turned[0] - 10.0) < 0.5 && std::abs(turned[1]) < 0.5,
                 qPrintable(QStringLiteral("%1 %2").arg(turned[0]).arg(turned[1])));
        const ProjectFence saved = SavedFence(*window);
        QCOMPARE(saved.footprint, turned);

        // Adjust Sides drags corner handles only: a drag inside the fence
        // turns the camera and leaves the fence as it is.
        QAbstractButton* adjust = ToolBarButton(*window, "FencesToolBar", "fence.adjust");
        QVERIFY(adjust);
        QTest::mouseClick(adjust, Qt::LeftButton);
        QVERIFY(!gl->IsFenceRotateMode() && !window->Tools().State().fenceRotateArmed);
        QVERIFY(gl->ProjectToWidget({7.0, 5.0, 5.0}, from));
        QVERIFY(gl->ProjectToWidget({5.0, 7.0, 5.0}, to));
        Drag(gl, from, to);
        QVERIFY(gl->GetCamera().Position() != eye);
        QCOMPARE(gl->Fences().front().corners, turned);
    }

    void aDoubleClickedFenceIsSelectedAndFocused()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        PointCloudGLWidget* gl = ShowFence(*window);
        gl->GetCamera().SetFocalPoint(100.0, 100.0, 100.0);
        emit window->findChild<ControlPanel*>()->FenceDoubleClicked("fence-1");
        QCOMPARE(window->Tools().State().selectedFenceId, std::string("fence-1"));
        QCOMPARE(gl->GetCamera().FocalPoint(), (Vec3d{5.0, 5.0, 2.5}));
        QCOMPARE(gl->Fences().size(), std::size_t(1));
        QVERIFY(gl->Fences().front().selected);
    }
};

KORVANE_TEST(ArmedToolsTest)

} // namespace korvane::test

#include "ArmedToolsTest.moc"
