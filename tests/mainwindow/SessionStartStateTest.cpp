// A session recorded in the real window replays in the program's self-test
// whatever state the window was in when the recording started: the replay
// brings back every piece of that state the comparison looks at.
#include "SavedLinesFixture.h"
#include "SessionFixture.h"
#include "support/TestRegistry.h"

#include "core/StateSnapshot.h"
#include "project/ProjectDocument.h"
#include "resources/IconRegistry.h"
#include "sessions/SessionBundle.h"
#include "sessions/SessionEvent.h"
#include "sessions/StateSnapshotFile.h"

#include <QSlider>
#include <QTemporaryDir>

#include <algorithm>

namespace korvane::test {

namespace {

enum class StartState {
    AsDrawn,
    LineSelected,
    ShapefileLineSelected,
    PolylineSelectArmed,
    SelectPutAway,
    LayerHidden,
    Orthographic,
    ViewMode,
    UnsavedSnapRadius,
};

// Two saved lines on layer 1, seen from above, that points snap to: in the
// project's own files, or in an added shapefile made the current sink for
// them when `external`. Draw Point then goes to the project's own files.
bool DrawSiteLines(MainWindow& window, const QString& folder, bool external)
{
    if (external && MakeExternalSinkCurrent(window, folder, 13).empty())
        return false;
    DrawTwoSiteLines(window);
    window.Tools().OnEditObjectChanged(-1);
    // Points snap to the lines' vertices, as the snap tool bar sets it.
    QAction* vertices = ToolBarAction(&window, "SnapToolBar", "snap.line");
    if (!vertices)
        return false;
    vertices->trigger();
    emit window.findChild<ControlPanel*>()->MakeShapefileCurrentClicked("__bundle__");
    BoundingBox box;
    box.maxX = 90.0;
    box.maxY = 40.0;
    box.maxZ = 2.0;
    window.FrameCameraOnBoundingBox(box);
    return window.findChild<ProjectDocument*>()->IsCurrentSinkBundle();
}

// The file the site lines went to: the added shapefile, else the project's own.
std::string SiteLinesFile(MainWindow& window)
{
    for (const ProjectFileEntry& file : window.findChild<ProjectDocument*>()->Files()) {
        if (file.format == "shp")
            return file.id;
    }
    return kBundleLines;
}

// The first line picked with Select Any, as the user clicks on it.
bool SelectFirstLine(MainWindow& window, const std::string& file)
{
    if (!ClickToolButton(window, "SelectToolBar", "select.any"))
        return false;
    PointCloudGLWidget* viewport = window.Viewer()->GlWidget();
    QPointF onLine;
    if (!viewport->ProjectToWidget(Vec3d{15.0, 20.0, 1.0}, onLine))
        return false;
    QTest::mouseClick(viewport, Qt::LeftButton, {}, onLine.toPoint());
    return window.Editing().SelectedFileId() == file && window.Editing().SelectedPosition() == 0;
}

// Puts the window into `state` through its own controls.
bool Enter(MainWindow& window, StartState state)
{
    PointCloudGLWidget* viewport = window.Viewer()->GlWidget();
    switch (state) {
    case StartState::AsDrawn:
        return true;
    case StartState::LineSelected:
        return SelectFirstLine(window, kBundleLines);
    case StartState::ShapefileLineSelected:
        return SelectFirstLine(window, SiteLinesFile(window));
    case StartState::PolylineSelectArmed:
        return ClickToolButton(window, "SelectToolBar", "select.polyline")
               && Find<QAction>(&window, "select.polyline")->isChecked();
    case StartState::SelectPutAway:
        QTest::keyClick(viewport, Qt::Key_Escape);
        return !Find<QAction>(&window, "select.any")->isChecked();
    case StartState::LayerHidden: {
        auto* visible3 = Named<QCheckBox>(&window, "panel.layers.visible-3");
        QTest::mouseClick(visible3, Qt::LeftButton, {}, visible3->rect().center());
        return !visible3->isChecked();
    }
    case StartState::Orthographic:
        return ClickToolButton(window, "NavigationToolBar", "nav.projection-ortho")
               && viewport->GetCamera().IsOrthographic();
    case StartState::ViewMode:
        // Drawing the lines left the window in Edit mode; Space leaves it.
        QTest::keyClick(viewport, Qt::Key_Space);
        return viewport->AppMode() == 0;
    case StartState::UnsavedSnapRadius: {
        // A setting that marks the project unsaved without saving it.
        auto* radius = Named<QSlider>(&window, "statusbar.snap-radius");
        QTest::keyClick(radius, Qt::Key_PageUp);
        return window.findChild<ProjectDocument*>()->IsDirty();
    }
    }
    return false;
}

} // namespace

class SessionStartStateTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { IconRegistry::Init(); }

    void aSessionReplaysFromTheStateItsRecordingStartedIn_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("the last line drawn selected") << int(StartState::AsDrawn);
        QTest::newRow("the first line selected") << int(StartState::LineSelected);
        QTest::newRow("a line of an added shapefile selected") << int(StartState::ShapefileLineSelected);
        QTest::newRow("Select Polyline armed") << int(StartState::PolylineSelectArmed);
        QTest::newRow("the select tool put away") << int(StartState::SelectPutAway);
        QTest::newRow("a layer hidden") << int(StartState::LayerHidden);
        QTest::newRow("orthographic projection") << int(StartState::Orthographic);
        QTest::newRow("View mode") << int(StartState::ViewMode);
        QTest::newRow("an unsaved snap radius") << int(StartState::UnsavedSnapRadius);
    }

    // The same two lines and the same steps after the start in every row:
    // the top view, layer 1 made current, one point drawn, Esc, layer 2
    // hidden and Ctrl+S.
    // The self-test replays every one of them and compares the state at the
    // start and at the end.
    void aSessionReplaysFromTheStateItsRecordingStartedIn()
    {
        QFETCH(int, state);
        QTemporaryDir dir;
        const QString projectFolder = dir.filePath(QStringLiteral("site"));
        QString bundle;
        {
            const auto window = MakeWindow();
            QVERIFY(CreateSurveyProject(*window, dir.path()));
            QVERIFY(DrawSiteLines(*window, dir.path(), StartState(state) == StartState::ShapefileLineSelected));
            QVERIFY2(Enter(*window, StartState(state)), "the start state could not be entered");
            // The point goes onto the last vertex of the second line.
            bundle = RecordPointOnAProject(*window, projectFolder, Vec3d{80.0, 10.0, 1.0});
            QVERIFY2(!bundle.isEmpty(), "no session was recorded");
            QVERIFY(window->findChild<ProjectDocument*>()->HiddenLayers().contains(2));
        }
        const SessionBundlePaths paths(projectFolder + QLatin1Char('/') + bundle);
        QList<SessionEvent> events;
        QVERIFY(ReadSessionEvents(paths.EventsFile(), events));
        // The hidden layer is recorded by the name of its control.
        const bool named = std::any_of(events.begin(), events.end(), [](const SessionEvent& event) {
            return event.type == SessionEventType::WidgetSet
                   && event.objectName == QLatin1String("panel.layers.visible-2") && event.value == QJsonValue(false);
        });
        QVERIFY(named);
        StateSnapshot first;
        StateSnapshot last;
        QVERIFY(ReadStateSnapshot(paths.StateSnapshotFile(0), &first, nullptr));
        QVERIFY(ReadStateSnapshot(paths.StateSnapshotFile(int(events.size())), &last, nullptr));
        // The point drawn is saved: a loaded record, digested as a polyline.
        QCOMPARE(last.geometry.polylines + last.geometry.points, first.geometry.polylines + first.geometry.points + 1);

        const ChildRun run = RunSelfTest(projectFolder, bundle, dir.path());
        QVERIFY2(!run.output.contains(QLatin1String("unnamed widget")), qPrintable(run.output));
        const QList<SelfTestResult> results = Report(projectFolder);
        QCOMPARE(results.size(), 1);
        QVERIFY2(results[0].pass, qPrintable(results[0].failureReason));
        QCOMPARE(results[0].eventsReplayed, int(events.size()));
        QCOMPARE(results[0].snapshotsChecked, 2);
        QCOMPARE(run.exitCode, 0);
    }
};

KORVANE_TEST(SessionStartStateTest)

} // namespace korvane::test

#include "SessionStartStateTest.moc"
