#include "support/TestRegistry.h"
#include "SavedLinesFixture.h"
#include "ViewportMouse.h"

#include "../vectorstore/ShapefileFixtures.h"
#include "core/SnapElementMask.h"
#include "editing/ToolState.h"
#include "panels/ControlPanel.h"
#include "project/ProjectDocument.h"
#include "vectorstore/ShapelibSupport.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace korvane::test {

namespace {

bool Near(const Vec3d& a, const Vec3d& b)
{
    return Length(a - b) < 1e-6;
}

Vec3d VertexOf(const XyzList& coords, int index)
{
    const auto i = std::size_t(index) * 3;
    return i + 2 < coords.size() ? Vec3d{coords[i], coords[i + 1], coords[i + 2]} : Vec3d{-1.0, -1.0, -1.0};
}

QPointF Where(const PointCloudGLWidget& viewport, const Vec3d& world)
{
    QPointF at;
    if (!viewport.ProjectToWidget(world, at))
        qWarning("(%g, %g, %g) is not in view", world.x, world.y, world.z);
    return at;
}

// The second site line's vertex `index` as the viewport draws it.
Vec3d ShownVertex(const PointCloudGLWidget& viewport, int index)
{
    const LineGeometry* geometry = viewport.InstalledLineGeometry(kBundleLines);
    return geometry && geometry->m_Polylines.size() == 2 ? VertexOf(geometry->m_Polylines[1].m_Coords, index)
                                                          : Vec3d{-1.0, -1.0, -1.0};
}

// The project of the two saved site lines, its lines shown in the viewport
// and their vertices snapped to, with `tool` armed from its tool-bar button.
PointCloudGLWidget* ArmOverSiteLines(MainWindow& window, const QString& folder, const char* tool)
{
    if (!MakeProjectWithLines(window, folder))
        qFatal("the site lines were not saved");
    PointCloudGLWidget* viewport = window.Viewer()->GlWidget();
    if (!QTest::qWaitFor([&] { return viewport->HasLineGeometry(kBundleLines)
                                      && !viewport->IsLineGeometryPending(kBundleLines); },
                         10000))
        qFatal("the site lines never reached the viewport");
    window.findChild<ControlPanel*>()->ApplySnapElements(SnapVectorVertices);
    if (tool)
        QTest::mouseClick(ToolBarButton(window, "DrawingToolBar", tool), Qt::LeftButton);
    return viewport;
}

} // namespace

// Clicks of the vertex tools and of the select tool beside Rotate Fence, as
// a steady hand makes them: the button is pressed and released within the
// click distance, the pointer moving a pixel or two between.
class ToolClicksTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().clear(); }

    // The click that places a picked or inserted vertex places it where the
    // pointer took it, in either projection: the view does not turn under a
    // click, and a view that did not change drops no pick.
    void aSteadyClickPlacesThePickedVertex_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<bool>("orthographic");
        QTest::addColumn<QPointF>("pick"); // on the second line, at height 1
        QTest::addColumn<int>("vertex");   // of the second line, once placed
        const QPointF end(80.0, 10.0);
        const QPointF onFirstSegment(65.0, 20.0);
        QTest::newRow("Move, perspective") << "move.vertex" << false << end << 2;
        QTest::newRow("Move, orthographic") << "move.vertex" << true << end << 2;
        QTest::newRow("Insert, perspective") << "insert.vertex" << false << onFirstSegment << 1;
        QTest::newRow("Insert, orthographic") << "insert.vertex" << true << onFirstSegment << 1;
    }

    void aSteadyClickPlacesThePickedVertex()
    {
        QFETCH(QString, tool);
        QFETCH(bool, orthographic);
        QFETCH(QPointF, pick);
        QFETCH(int, vertex);
        QTemporaryDir dir;
        const auto window = MakeWindow();
        const QByteArray id = tool.toLatin1();
        PointCloudGLWidget* viewport = ArmOverSiteLines(*window, dir.path(), id.constData());
        if (orthographic)
            QTest::mouseClick(ToolBarButton(*window, "NavigationToolBar", "nav.projection-ortho"), Qt::LeftButton);
        QCOMPARE(viewport->GetCamera().IsOrthographic(), orthographic);
        const auto& pending = window->Tools().State().pendingVertex;

        SteadyClick(viewport, Where(*viewport, {pick.x(), pick.y(), 1.0}));
        QVERIFY(pending.has_value());
        QCOMPARE(pending->polylineIndex, 1);
        QCOMPARE(pending->vertexIndex, vertex);
        // Taken to the first line's end, where it snaps.
        const Vec3d target{30.0, 10.0, 1.0};
        SendMouse(viewport, QEvent::MouseMove, Qt::NoButton, Where(*viewport, target));
        QVERIFY(Near(ShownVertex(*viewport, vertex), target));

        const Camera view = viewport->GetCamera();
        QSignalSpy cameraChanged(viewport, &PointCloudGLWidget::CameraChanged);
        SteadyClick(viewport, Where(*viewport, target));
        QVERIFY(!pending.has_value());
        QCOMPARE(cameraChanged.count(), 0);
        QVERIFY(viewport->GetCamera() == view);
        const VectorFileRef file = window->Editing().FindVectorFile(kBundleLines);
        QVERIFY(file);
        QVERIFY(Near(VertexOf(ShpVertices(StripShpSuffix(file.path), 1), vertex), target));
        QTRY_VERIFY_WITH_TIMEOUT(!viewport->IsLineGeometryPending(kBundleLines), 10000);
        QVERIFY(Near(ShownVertex(*viewport, vertex), target));
    }

    // Hiding the layer of a vertex being moved drops the move: the record
    // shows as it was and the next click picks afresh. Hiding another layer
    // leaves the move as it is.
    void hidingALayerDropsAVertexMovedOnIt_data()
    {
        QTest::addColumn<int>("hidden");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("the line's layer") << 5 << true;
        QTest::newRow("another layer") << 7 << false;
    }

    void hidingALayerDropsAVertexMovedOnIt()
    {
        QFETCH(int, hidden);
        QFETCH(bool, dropped);
        QTemporaryDir dir;
        const auto window = MakeWindow();
        PointCloudGLWidget* viewport = ArmOverSiteLines(*window, dir.path(), "move.vertex");
        // The lines' layer is current, and the current layer cannot be hidden.
        auto* kerbs = Find<QRadioButton>(window.get(), "panel.layers.current-6");
        QVERIFY(kerbs);
        QTest::mouseClick(kerbs, Qt::LeftButton, {}, QPoint(kerbs->width() / 2, kerbs->height() / 2));
        QCOMPARE(window->findChild<ProjectDocument*>()->CurrentLayerCode(), 6);
        const Vec3d end{80.0, 10.0, 1.0};
        const Vec3d target{30.0, 10.0, 1.0};
        SteadyClick(viewport, Where(*viewport, end));
        SendMouse(viewport, QEvent::MouseMove, Qt::NoButton, Where(*viewport, target));
        QVERIFY(Near(ShownVertex(*viewport, 2), target));

        const QByteArray box = "panel.layers.visible-" + QByteArray::number(hidden);
        auto* visible = Find<QCheckBox>(window.get(), box.constData());
        QVERIFY(visible && visible->isChecked());
        QTest::mouseClick(visible, Qt::LeftButton, {}, QPoint(visible->width() / 2, visible->height() / 2));
        QVERIFY(window->findChild<ProjectDocument*>()->HiddenLayers().contains(hidden));

        const auto& pending = window->Tools().State().pendingVertex;
        QCOMPARE(pending.has_value(), !dropped);
        // The viewport keeps the moved vertex out of its own snapping for as
        // long as the move lasts.
        QCOMPARE(viewport->EditTarget().active, !dropped);
        QTRY_VERIFY_WITH_TIMEOUT(!viewport->IsLineGeometryPending(kBundleLines), 10000);
        QVERIFY(Near(ShownVertex(*viewport, 2), dropped ? end : target));
        const VectorFileRef file = window->Editing().FindVectorFile(kBundleLines);
        QVERIFY(file);
        const std::string base = StripShpSuffix(file.path);
        QVERIFY(Near(VertexOf(ShpVertices(base, 1), 2), end));
        if (!dropped) {
            SteadyClick(viewport, Where(*viewport, target));
            QVERIFY(!pending.has_value());
            QVERIFY(Near(VertexOf(ShpVertices(base, 1), 2), target));
        }
    }

    // Rotate Fence stays armed when a select tool is armed after it: a click
    // on the fence is the select tool's and turns nothing; only a drag turns
    // the fence.
    void aClickBesideRotateFenceSelects()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        PointCloudGLWidget* viewport = ArmOverSiteLines(*window, dir.path(), nullptr);
        auto* project = window->findChild<ProjectDocument*>();
        ProjectFence fence;
        fence.id = "fence-1";
        fence.name = QStringLiteral("Yard");
        fence.footprint = {5.0, 5.0, 35.0, 5.0, 35.0, 35.0, 5.0, 35.0};
        fence.bottomZ = 0.0;
        fence.topZ = 5.0;
        project->AddFence(fence);
        window->RefreshProjectFilesPanel();
        QVERIFY(ClickProjectTreeRow(*window, "fence-1"));
        QTRY_COMPARE(window->Tools().State().selectedFenceId, std::string("fence-1"));
        QTest::mouseClick(ToolBarButton(*window, "FencesToolBar", "fence.rotate"), Qt::LeftButton);
        QTest::mouseClick(ToolBarButton(*window, "SelectToolBar", "select.any"), Qt::LeftButton);
        QVERIFY(window->Tools().State().fenceRotateArmed);
        QCOMPARE(window->Tools().GetArmedSelectKind(), std::optional<int>(0));
        QCOMPARE(viewport->Fences().size(), std::size_t(1));
        const std::array<double, 8> corners = viewport->Fences().front().corners;
        // The newest drawing is selected; the click is on the first line.
        QCOMPARE(window->Editing().SelectedPosition(), 1);

        SteadyClick(viewport, Where(*viewport, {20.0, 30.0, 1.0}));
        QCOMPARE(window->Editing().SelectedFileId(), kBundleLines);
        QCOMPARE(window->Editing().SelectedPosition(), 0);
        QVERIFY(viewport->IsSelectionBlinkRunning());
        QCOMPARE(viewport->Fences().front().corners, corners);
        QCOMPARE(project->FindFence("fence-1")->footprint, corners);

        // A drag on its top turns it.
        const QPointF from = Where(*viewport, {30.0, 20.0, 5.0});
        SendMouse(viewport, QEvent::MouseButtonPress, Qt::LeftButton, from);
        for (int step = 1; step <= 4; ++step)
            SendMouse(viewport, QEvent::MouseMove, Qt::LeftButton,
                      Where(*viewport, {30.0 - 2.5 * step, 20.0 + 2.5 * step, 5.0}));
        SendMouse(viewport, QEvent::MouseButtonRelease, Qt::LeftButton, Where(*viewport, {20.0, 30.0, 5.0}));
        QVERIFY(viewport->Fences().front().corners != corners);
        QCOMPARE(project->FindFence("fence-1")->footprint, viewport->Fences().front().corners);
    }
};

KORVANE_TEST(ToolClicksTest)

} // namespace korvane::test

#include "ToolClicksTest.moc"
