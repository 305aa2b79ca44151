#include "analysis/AnalysisFixture.h"

#include "analysis/EdgeDetectionDock.h"
#include "analysis/HeightProfileDock.h"
#include "analysis/HeightProfilePlotCanvas.h"
#include "mainwindow/analysis/EdgeOverlayBuild.h"
#include "mainwindow/editing/EditingSession.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/project/ProjectCommands.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "mainwindow/wiring/AnalysisWiring.h"
#include "mainwindow/wiring/EdgeDetectionWiring.h"
#include "project/ProjectDocument.h"
#include "core/logging/LogStream.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "vectorstore/ShapefileFixtures.h"
#include "vectorstore/ShapefileReader.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"
#include "WindowFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QSignalSpy>
#include <QMainWindow>
#include <QPushButton>
#include <QtTest>

#include <cmath>

using namespace korvane;
using namespace korvane::test;

namespace {

const std::vector<EdgePoint> Guide{{0, 0, 100}, {60, 0, 100}};
const QString Waiting = QStringLiteral("Draw a guide polyline along the edge, then click it.");

std::vector<double> Rounded(const std::vector<double>& values)
{
    std::vector<double> out;
    for (double v : values)
        out.push_back(std::round(v * 1e6) / 1e6);
    return out;
}

// A flow whose picks, toasts and overlays are recorded; no cloud is read.
struct PickFlow {
    QMainWindow window;
    std::unique_ptr<EdgeDetectionFlow> flow;
    GuidePick next;
    std::vector<QPoint> picks;
    QStringList toasts;
    std::vector<std::pair<std::string, int>> selections;
    int overlays = 0;
    int overlayClears = 0;

    PickFlow()
    {
        EdgeDetectionFlow::Hooks hooks;
        hooks.addDock = [this](EdgeDetectionDock* dock) { window.addDockWidget(Qt::RightDockWidgetArea, dock); };
        hooks.pickGuide = [this](QPoint at) {
            picks.push_back(at);
            return next;
        };
        hooks.toastError = [this](const QString& text) { toasts << text; };
        hooks.selectGuide = [this](const std::string& id, int record) { selections.emplace_back(id, record); };
        hooks.clearGuideSelection = [this](const std::string&, int) { selections.emplace_back(std::string(), -1); };
        hooks.showOverlay = [this](const EdgeDetectionOverlay&) { ++overlays; };
        hooks.clearOverlay = [this] { ++overlayClears; };
        flow = std::make_unique<EdgeDetectionFlow>(&window, std::move(hooks), nullptr);
        window.show();
    }
};

// A height-profile flow whose band tool is a recording stand-in.
struct BandFlow {
    HeightProfileDock dock;
    std::unique_ptr<HeightProfileFlow> flow;
    std::vector<bool> armed;
    int clears = 0;
    bool startPlaced = false;
    std::vector<double> widths;

    BandFlow()
    {
        HeightProfileFlow::Hooks hooks;
        hooks.armBandTool = [this](bool on) { armed.push_back(on); };
        hooks.clearBand = [this] {
            ++clears;
            flow->OnProfileBandChanged(ProfileBand{});
        };
        hooks.abortBandStart = [this] { return std::exchange(startPlaced, false); };
        hooks.setBandWidth = [this](double metres) { widths.push_back(metres); };
        flow = std::make_unique<HeightProfileFlow>(&dock, std::move(hooks), nullptr);
    }
};

// A road along x with a 15 cm curb at y = 0.5.
const std::vector<EdgePoint>& CurbPoints()
{
    static const std::vector<EdgePoint> points = SurfacePoints(
        [](double, double y) { return 100.0 + (y >= 0.5 ? 0.15 : 0.0); }, -3.0, 63.0, -3.0, 3.0, 0.08, 5);
    return points;
}

} // namespace

class AnalysisWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().clear(); }

    // The guide's end markers point across the guide; coincident vertices
    // are skipped, and a guide with no extent in XY gets none.
    void guideEndMarkers()
    {
        const struct {
            const char* name;
            std::vector<EdgePoint> guide;
            std::vector<double> expected;
        } cases[] = {
            {"along x", {{0, 0, 1}, {10, 0, 2}}, {0, 0, 1, 0, 1, 2, 10, 0, 2, 0, 1, 2}},
            {"repeated ends", {{0, 0, 1}, {0, 0, 1}, {0, 5, 1}, {0, 5, 3}}, {0, 0, 1, -1, 0, 2, 0, 5, 3, -1, 0, 2}},
            {"one vertex", {{1, 1, 1}}, {}},
            {"all coincide", {{1, 1, 1}, {1, 1, 5}}, {}},
        };
        for (const auto& c : cases) {
            std::vector<double> markers;
            AppendGuideEndMarkers(c.guide, 2.0, markers);
            QVERIFY2(Rounded(markers) == c.expected, c.name);
        }
    }

    // A running job's snapshot shows its points and cross-section; a
    // finished one only what it proposes. Profile circles take the radius.
    void overlayFromSnapshots()
    {
        EdgeProgress progress;
        progress.result.polylines = {{{0, 0.5, 100}, {60, 0.5, 100}}};
        progress.result.bridges = {{{10, 0.5, 100}, {12, 0.5, 100}}};
        progress.result.points = {{5, 0.5, 100}, {6, 0.5, 100}};
        progress.hasSection = true;
        progress.sectionStart = {30, -2, 100};
        progress.sectionEnd = {30, 2, 101};
        progress.profileCircles = {1, 2, 3, 0, 1, 4, 5, 6, 0, 1, 9};
        progress.radius = 0.25;

        EdgeDetectionOverlay running = BuildEdgeDetectionOverlay(Guide, 2.0, &progress);
        QCOMPARE(running.edgePolylines, (std::vector<std::vector<double>>{{0, 0.5, 100, 60, 0.5, 100}}));
        QCOMPARE(running.bridgedGaps, (std::vector<double>{10, 0.5, 100, 12, 0.5, 100}));
        QCOMPARE(running.edgePoints.size(), size_t(6));
        // Two end markers and the cross-section, 2 m each side of its centre.
        QCOMPARE(running.crossSectionCircles.size(), size_t(18));
        QCOMPARE(std::vector<double>(running.crossSectionCircles.begin() + 12, running.crossSectionCircles.end()),
                 (std::vector<double>{30, 0, 100.5, 0, 1, 2}));
        // The incomplete sixth value is no circle.
        QCOMPARE(running.profileCircles, (std::vector<double>{1, 2, 3, 0, 1, 0.25, 4, 5, 6, 0, 1, 0.25}));

        progress.finished = true;
        EdgeDetectionOverlay finished = BuildEdgeDetectionOverlay(Guide, 2.0, &progress);
        QVERIFY(finished.edgePoints.empty());
        QCOMPARE(finished.crossSectionCircles.size(), size_t(12));
        QCOMPARE(finished.edgePolylines.size(), size_t(1));

        const EdgeDetectionOverlay markersOnly = BuildEdgeDetectionOverlay(Guide, 3.0, nullptr);
        QVERIFY(markersOnly.edgePolylines.empty());
        QCOMPARE(markersOnly.crossSectionCircles[5], 3.0);
    }

    // A click picks one double-click interval later; a double click in
    // between, or a click right after one, picks nothing.
    void aClickPicksAfterTheDoubleClickInterval()
    {
        PickFlow f;
        f.flow->OnViewportClick({10, 10});
        QVERIFY(!f.flow->PickTimer()->isActive()); // not armed: not ours
        f.flow->SetArmed(true);
        f.next = {GuidePick::Picked, Guide, "shp-1", 3};

        f.flow->OnViewportClick({10, 10});
        QVERIFY(f.picks.empty());
        QVERIFY(f.flow->PickTimer()->isActive());
        QCOMPARE(f.flow->PickTimer()->interval(), QApplication::doubleClickInterval());
        f.flow->OnViewportDoubleClick();
        QVERIFY(!f.flow->PickTimer()->isActive());
        f.flow->OnViewportClick({10, 10});
        QVERIFY(!f.flow->PickTimer()->isActive());

        QTest::qWait(QApplication::doubleClickInterval() + 20);
        f.flow->OnViewportClick({20, 30});
        QTRY_COMPARE(f.picks.size(), size_t(1));
        QCOMPARE(f.picks[0], QPoint(20, 30));
        QVERIFY(f.flow->HasGuide());
        QCOMPARE(f.selections, (std::vector<std::pair<std::string, int>>{{"shp-1", 3}}));
        QCOMPARE(f.flow->Dock()->CurrentState(), EdgeDetectionDock::Ready);
        QVERIFY(f.overlays > 0);
    }

    void pickOutcomes()
    {
        const struct {
            GuidePick::Outcome outcome;
            const char* toast;
        } cases[] = {
            {GuidePick::Nothing, "Edge Detection: click a guide polyline."},
            {GuidePick::NotOpen, "Edge Detection: the guide must be an open polyline."},
            {GuidePick::Dropped, nullptr},
        };
        for (const auto& c : cases) {
            PickFlow f;
            f.flow->SetArmed(true);
            f.flow->SetGuide(Guide, "shp-1", 1);
            f.next.outcome = c.outcome;
            f.flow->PickAt({1, 1});
            QCOMPARE(f.toasts, c.toast ? QStringList{QString::fromUtf8(c.toast)} : QStringList{});
            // The previous guide stays.
            QVERIFY(f.flow->HasGuide());
            QCOMPARE(f.flow->Dock()->CurrentState(), EdgeDetectionDock::Ready);
        }
    }

    // Escape drops the guide first, then disarms; unloading a project drops
    // everything the tool held.
    void escapeAndUnloadingLetGo()
    {
        PickFlow f;
        QVERIFY(!f.flow->OnEscape());
        f.flow->SetArmed(true);
        f.flow->SetGuide(Guide, "shp-1", 1);
        QVERIFY(f.flow->OnEscape());
        QVERIFY(f.flow->Armed());
        QVERIFY(!f.flow->HasGuide());
        QCOMPARE(f.flow->Dock()->CurrentState(), EdgeDetectionDock::Idle);
        QCOMPARE(f.flow->Dock()->StatusText(), Waiting);
        QVERIFY(f.overlayClears > 0);
        QVERIFY(f.flow->OnEscape());
        QVERIFY(!f.flow->Armed());
        QVERIFY(!f.flow->Dock()->isVisible());

        f.flow->SetGuide(Guide, "shp-1", 1);
        f.flow->OnProjectUnloading();
        QVERIFY(!f.flow->HasGuide());
        f.flow->SetArmed(true);
        f.flow->SetGuide(Guide, "shp-1", 1);
        f.flow->OnProjectUnloading();
        QVERIFY(!f.flow->Armed());
        QVERIFY(!f.flow->HasGuide());
    }

    // The band tool: Escape gives up a started band before it disarms; the
    // dock's close button and an unload disarm and drop the band.
    void theBandToolsLevels()
    {
        BandFlow f;
        QSignalSpy armed(f.flow.get(), &HeightProfileFlow::ToolArmedChanged);
        QVERIFY(!f.flow->OnEscape());
        f.flow->SetToolArmed(true);
        f.startPlaced = true;
        QVERIFY(f.flow->OnEscape());
        QVERIFY(f.flow->ToolArmed());
        QVERIFY(f.flow->OnEscape());
        QVERIFY(!f.flow->ToolArmed());
        QCOMPARE(f.armed, (std::vector<bool>{true, false}));
        QCOMPARE(f.clears, 1);
        QCOMPARE(armed.count(), 2);

        f.flow->SetToolArmed(true);
        f.flow->OnProfileBandChanged(ProfileBand{0, 0, 0, 10, 0, 0, 1.0});
        f.dock.close();
        QVERIFY(!f.flow->ToolArmed());
        QVERIFY(!f.flow->HasBand());
        // The band still waiting for its query gets it: the dock keeps it.
        QVERIFY(!f.flow->RefreshTimer()->isActive());
        QTRY_VERIFY(!f.dock.Canvas()->Busy());

        // Colours changing after the band went still re-query the last band.
        f.flow->OnViewColoursChanged();
        QVERIFY(f.flow->RefreshTimer()->isActive());

        f.flow->SetToolArmed(true);
        f.flow->OnProjectUnloading();
        QVERIFY(!f.flow->ToolArmed());
        QVERIFY(!f.flow->RefreshTimer()->isActive());
    }

    void aDefinedBandShowsTheDock()
    {
        BandFlow f;
        QVERIFY(f.dock.isHidden());
        f.flow->OnProfileBandDefined(ProfileBand{1, 2, 3, 4, 5, 6, 1.0});
        QVERIFY(!f.dock.isHidden());
    }

    // The real window: a guide drawn beside a curb becomes a polyline on the
    // current layer, written into the project's bundle by the same step.
    // A window with a project holding the curb cloud and, in its bundle, a
    // guide along the road beside the curb.
    static std::unique_ptr<MainWindow> CurbWindow(const QTemporaryDir& dir)
    {
        auto window = MakeWindow();
        NewProjectThroughDialog(*window, QStringLiteral("curb"), dir.path());
        auto* project = window->findChild<ProjectDocument*>();
        const QString las = dir.filePath(QStringLiteral("curb.las"));
        if (!project || !project->IsOpen() || !WriteTestLas(las, CurbPoints()))
            qFatal("cannot make the curb project");
        window->AddFilesToProject({las});
        if (!QTest::qWaitFor([&] { return !window->Files().IsConverting(); }, 60000) ||
            !window->Files().LoadErrors().isEmpty())
            qFatal("the curb cloud did not load");

        const int layer = project->CurrentLayerCode();
        PendingPolyline guide;
        guide.layerCode = layer;
        guide.coords = {0, 0, 100, 60, 0, 100};
        window->PendingDrawings().polylines.push_back(guide);
        window->OnSaveProject();
        if (!window->PendingDrawings().IsEmpty())
            qFatal("the guide was not saved");
        // From the top, the cloud's centre (30, 0) lies under the viewport's
        // centre, on the guide.
        Find(window.get(), "nav.top")->trigger();
        return window;
    }

    void aGuideBesideACurbBecomesPolylinesInTheProject()
    {
        QTemporaryDir dir;
        const auto window = CurbWindow(dir);
        auto* project = window->findChild<ProjectDocument*>();
        PointCloudGLWidget* viewport = window->Viewer()->GlWidget();
        QAction* tool = Find(window.get(), "geometry.edge-detection");
        QVERIFY(tool->isEnabled());
        tool->trigger();
        // Armed, the tool offers polyline layers only: the edges go on the one it chose.
        const int layer = project->CurrentLayerCode();
        auto* flow = window->findChild<EdgeDetectionFlow*>(QStringLiteral("edgeDetectionFlow"));
        QVERIFY(flow->Armed());
        emit viewport->LeftClickedInViewport(QPoint(viewport->width() / 2, viewport->height() / 2));
        QTRY_VERIFY(flow->HasGuide());
        auto* dock = flow->Dock();
        QCOMPARE(dock->CurrentState(), EdgeDetectionDock::Ready);

        // Another tool is refused while the job runs, and Escape cancels it.
        dock->findChild<QPushButton*>(QStringLiteral("edge.start"))->click();
        QVERIFY(window->EdgeDetectionBusy());
        QTRY_VERIFY_WITH_TIMEOUT(flow->LastProgress(), 30000);
        QCOMPARE(flow->LastProgress()->result.polylines.size(), size_t(1));
        dock->findChild<QPushButton*>(QStringLiteral("edge.accept"))->click();
        QCOMPARE(dock->CurrentState(), EdgeDetectionDock::Idle);
        QVERIFY(window->PendingDrawings().IsEmpty());

        LineGeometry written;
        QVERIFY(LoadShapefile(project->BundlePaths().lines, written));
        QCOMPARE(written.m_Polylines.size(), size_t(2));
        const LinePolyline& edge = written.m_Polylines.back();
        QCOMPARE(edge.m_LayerCode, layer);
        for (size_t i = 1; i < edge.m_Coords.size(); i += 3)
            QVERIFY(std::abs(edge.m_Coords[i] - 0.5) < 0.1);
        // The new edge, not the guide, stays selected once the guide is let go.
        QCOMPARE(window->Editing().SelectedFileId(), std::string("__bundle_lines__"));
        QCOMPARE(window->Editing().SelectedPosition(), 1);

        // Escape puts the tool away; closing the project leaves nothing armed.
        window->EscapePressed();
        QVERIFY(!flow->Armed());
        QVERIFY(!tool->isChecked());
        tool->trigger();
        window->OnCloseProject();
        QVERIFY(!flow->Armed());
    }

    // Closing the profile dock puts the tool away and drops the viewport's
    // band; the dock, shown again from the View menu, still shows the profile.
    void theProfileDockReopensWithItsLastProfile()
    {
        QTemporaryDir dir;
        const auto window = CurbWindow(dir);
        PointCloudGLWidget* viewport = window->Viewer()->GlWidget();
        auto* dock = window->findChild<HeightProfileDock*>();
        auto* flow = window->findChild<HeightProfileFlow*>(QStringLiteral("heightProfileFlow"));
        QAction* tool = Find(window.get(), "profile.arm");
        tool->trigger();
        QVERIFY(flow->ToolArmed());
        // The two clicks of the band tool, as the viewport reports them.
        const ProfileBand band{30, -2, 100, 30, 3, 100, 2.0};
        emit viewport->ProfileBandChanged(band);
        emit viewport->ProfileBandDefined(band);
        QTRY_VERIFY(dock->isVisible());
        QSignalSpy published(flow, &HeightProfileFlow::Published);
        QTRY_VERIFY_WITH_TIMEOUT(!dock->Canvas()->Busy(), 20000);
        Find<QPushButton>(dock, "profile.full-detail")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!published.isEmpty() && !dock->Canvas()->Busy(), 20000);
        const std::vector<ProfileSample> shown = dock->Canvas()->Samples();
        QVERIFY(shown.size() > 50);
        const QImage plot = dock->Canvas()->grab().toImage();

        auto* close = dock->findChild<QAbstractButton*>(QStringLiteral("qt_dockwidget_closebutton"));
        QVERIFY(close);
        close->click();
        QTRY_VERIFY(!dock->isVisible());
        QVERIFY(!flow->ToolArmed());

        QAction* view = Find(window.get(), "view.height-profile");
        QVERIFY(view);
        view->trigger();
        QTRY_VERIFY(dock->isVisible());
        QCOMPARE(dock->Canvas()->Samples().size(), shown.size());
        QCOMPARE(dock->Canvas()->grab().toImage(), plot);
        QVERIFY(Find<QPushButton>(dock, "profile.save-las")->isEnabled());
    }

    // All polylines of one accept are one undo step on the sink file; the
    // newest is selected.
    void acceptedPolylinesUndoAsOneStep()
    {
        QTemporaryDir dir;
        const auto window = CurbWindow(dir);
        auto* project = window->findChild<ProjectDocument*>();
        auto* flow = window->findChild<EdgeDetectionFlow*>(QStringLiteral("edgeDetectionFlow"));
        EditingSession& editing = window->Editing();
        const size_t steps = editing.History().UndoStack().size();
        std::string base = project->BundlePaths().lines;
        base.resize(base.size() - 4); // without ".shp"
        const auto vertexCounts = [&] {
            std::vector<size_t> counts;
            for (int record = 0; record < ShpRecordCount(base); ++record) {
                int type = -1;
                const size_t n = ShpVertices(base, record, &type).size() / 3;
                counts.push_back(type == SHPT_NULL ? 0 : n);
            }
            return counts;
        };

        flow->SetArmed(true);
        flow->SetGuide(Guide, "__bundle_lines__", 0);
        auto found = std::make_shared<EdgeProgress>();
        found->finished = true;
        found->result.polylines = {{{0, 1, 100}, {20, 1, 100}},
                                   {{0, 2, 100}, {20, 2, 100}, {40, 2, 100}},
                                   {{30, 3, 100}, {50, 3, 100}}};
        flow->OnProgress(flow->Generation(), found);
        flow->Accept();
        QVERIFY(window->PendingDrawings().IsEmpty());
        QCOMPARE(editing.History().UndoStack().size(), steps + 1);
        QCOMPARE(editing.SelectedFileId(), std::string("__bundle_lines__"));
        QCOMPARE(editing.SelectedPosition(), 3);
        const std::vector<size_t> accepted{2, 2, 3, 2};
        QCOMPARE(vertexCounts(), accepted);

        // Undo leaves the guide; Redo brings the three back.
        window->Undo();
        QCOMPARE(vertexCounts(), (std::vector<size_t>{2, 0, 0, 0}));
        QCOMPARE(editing.History().UndoStack().size(), steps);
        window->Redo();
        QCOMPARE(vertexCounts(), accepted);
        QCOMPARE(editing.History().UndoStack().size(), steps + 1);
    }

    // Ending the window while a job and a full-detail query run joins both.
    void endingTheWindowDuringAJobAndAQuery()
    {
        QTemporaryDir dir;
        auto window = CurbWindow(dir);
        auto* flow = window->findChild<EdgeDetectionFlow*>(QStringLiteral("edgeDetectionFlow"));
        flow->SetArmed(true);
        flow->SetGuide(Guide, "guide", 0);
        flow->Start();
        QVERIFY(window->EdgeDetectionBusy());
        auto* profile = window->findChild<HeightProfileFlow*>(QStringLiteral("heightProfileFlow"));
        profile->OnProfileBandChanged(ProfileBand{0, 0, 100, 60, 0, 100, 4.0});
        profile->RefreshProfilePlotAsync(false);
        QVERIFY(profile->RunningQueries() > 0);
        window.reset();
        QTest::qWait(100);
    }

    // The profile tool's action arms the viewport's band tool; a running
    // edge detection keeps it away.
    void theProfileActionArmsTheBandTool()
    {
        const auto window = MakeWindow();
        QAction* profile = Find(window.get(), "profile.arm");
        QVERIFY(profile->isEnabled());
        auto* flow = window->findChild<HeightProfileFlow*>(QStringLiteral("heightProfileFlow"));
        profile->trigger();
        QVERIFY(flow->ToolArmed());
        window->EscapePressed();
        QVERIFY(!flow->ToolArmed());
        QVERIFY(!profile->isChecked());

        profile->trigger();
        window->SetEdgeDetectionArmed(true);
        QVERIFY(!flow->ToolArmed());
        QVERIFY(!profile->isChecked());
    }

    // Toasts reach the viewport 90 ms later; a newer one replaces an older.
    void toastsReachTheViewport()
    {
        const auto window = MakeWindow();
        PointCloudGLWidget* viewport = window->Viewer()->GlWidget();
        window->ShowToastError(QStringLiteral("first"));
        window->ShowToastSuccess(QStringLiteral("second"));
        QTRY_VERIFY(viewport->IsViewportMessageVisible());
        QCOMPARE(viewport->ViewportMessageText(), QStringLiteral("second"));
        QCOMPARE(viewport->ViewportMessageKind(), 2);
        window->ShowToastInfo(QStringLiteral("third"));
        QTRY_COMPARE(viewport->ViewportMessageText(), QStringLiteral("third"));
        QCOMPARE(viewport->ViewportMessageKind(), 1);
    }

    void keyPressDebugLine()
    {
        const auto window = MakeWindow();
        PointCloudGLWidget* viewport = window->Viewer()->GlWidget();
        static QStringList lines;
        lines.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            if (text.startsWith(QLatin1String("[KEY]")))
                lines << text;
        });
        const bool was = logging::IsDebugRecordingEnabled();
        logging::SetDebugRecordingEnabled(true);
        emit viewport->KeyPressedDebug(Qt::Key_P, 0, false);
        emit viewport->KeyPressedDebug(Qt::Key_P, 0, true); // auto-repeat
        emit viewport->KeyPressedDebug(Qt::Key_F12, 0, false);
        logging::SetDebugRecordingEnabled(false);
        emit viewport->KeyPressedDebug(Qt::Key_P, 0, false);
        logging::SetDebugRecordingEnabled(was);
        qInstallMessageHandler(previous);
        QCOMPARE(lines.size(), 2);
        // The window opens with the select tool armed on any feature.
        QVERIFY2(lines[0].startsWith(QLatin1String("[KEY] P mode=View armed=(none) requested=object.point select=Any ")),
                 qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith(QLatin1String("[KEY] F12 mode=View armed=(none) requested=(unmapped) ")),
                 qPrintable(lines[1]));
    }
};

KORVANE_TEST(AnalysisWindowTest)
#include "AnalysisWindowTest.moc"
