/*
 * Tests of the edge detection flow, driven through its dock: arming, choosing a guide, running a
 * job on a small test octree, and then Accept, Pause or Cancel, with the dock's state and status
 * text checked at each step. Each test builds a Flow, whose hooks count what the flow asks of the
 * window instead of changing a real document. The octree is built once for the whole case, and
 * settings are cleared before each test. Every job test calls SetArmed, then SetGuide, then Start,
 * and waits for LastProgress because the work runs off the GUI thread.
 */
#include "analysis/AnalysisFixture.h"

#include "analysis/EdgeDetectionDock.h"
#include "mainwindow/wiring/EdgeDetectionWiring.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "WindowFixture.h"

#include <QMainWindow>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

using namespace korvane;
using namespace korvane::test;

namespace {

// A road along x with a 15 cm curb at y = 0.5.
const std::vector<EdgePoint>& CurbPoints()
{
    // Ground at height 100 with a 0.15 step where y >= 0.5, sampled over x from -3 to 63 and y
    // from -3 to 3 at a spacing of 0.08. The static builds the cloud once and reuses it in every
    // test.
    static const std::vector<EdgePoint> points = SurfacePoints(
        [](double, double y) { return 100.0 + (y >= 0.5 ? 0.15 : 0.0); }, -3.0, 63.0, -3.0, 3.0, 0.08, 5);
    return points;
}

// A two-point guide at y = 0, half a metre from the curb, running from x 0 to 60 so it stays
// inside the cloud's x range.
const std::vector<EdgePoint> Beside{{0, 0, 100}, {60, 0, 100}};

// The dock's status texts, compared verbatim.
const QString Waiting = QStringLiteral("Draw a guide polyline along the edge, then click it.");
const QString Ready = QStringLiteral("Guide selected. Adjust the settings, then press Start.");

// The window is declared before the flow, so the flow is destroyed first.
struct Flow {
    QMainWindow window;
    std::unique_ptr<EdgeDetectionFlow> flow;
    std::vector<std::vector<std::vector<EdgePoint>>> commits;
    int busyMessages = 0;
    int selectionClears = 0;
    std::vector<OctreeQuerySource> sources;

    explicit Flow(const TestOctree* octree)
    {
        // A null octree leaves `sources` empty, which gives the "no visible point cloud" case.
        if (octree)
            sources.push_back(octree->Source());
        EdgeDetectionFlow::Hooks hooks;
        hooks.addDock = [this](EdgeDetectionDock* dock) { window.addDockWidget(Qt::RightDockWidgetArea, dock); };
        // Returns the same sources whatever the guide and radius are.
        hooks.sources = [this](const std::vector<EdgePoint>&, double) { return sources; };
        hooks.commit = [this](const std::vector<std::vector<EdgePoint>>& polylines) {
            commits.push_back(polylines);
            return 120;
        };
        hooks.clearGuideSelection = [this](const std::string&, int) { ++selectionClears; };
        hooks.showBusyMessage = [this] { ++busyMessages; };
        flow = std::make_unique<EdgeDetectionFlow>(&window, std::move(hooks), nullptr);
        window.show();
    }
    EdgeDetectionDock* Dock() const { return flow->Dock(); }
};

} // namespace

class EdgeDetectionFlowTest : public QObject
{
    Q_OBJECT

private slots:
    // Built in m_Dir; if the build fails, QVERIFY stops the case before any test runs.
    void initTestCase()
    {
        m_Octree = TestOctree::Build(MakeTempDir(m_Dir), CurbPoints());
        QVERIFY(m_Octree);
    }

    // Keeps the dock settings saved by one test from reaching the next.
    void init() { QSettings().clear(); }

    void aGuideBesideACurbBecomesPolylines()
    {
        Flow f(m_Octree.get());
        f.flow->SetArmed(true);
        QVERIFY(f.Dock()->isVisible());
        QCOMPARE(f.Dock()->CurrentState(), EdgeDetectionDock::Idle);
        QCOMPARE(f.Dock()->StatusText(), Waiting);
        f.flow->SetGuide(Beside, "shp-1", 4);
        QCOMPARE(f.Dock()->CurrentState(), EdgeDetectionDock::Ready);
        QCOMPARE(f.Dock()->StatusText(), Ready);

        // Start returns at once: the flow is Busy, refuses other tools, and has shown its busy
        // message once. QTRY then spins the event loop for up to 20 s until a snapshot arrives.
        f.flow->Start();
        QVERIFY(f.flow->Busy());
        QCOMPARE(f.Dock()->CurrentState(), EdgeDetectionDock::Running);
        QVERIFY(f.flow->RefusesOtherTool());
        QCOMPARE(f.busyMessages, 1);
        QTRY_VERIFY_WITH_TIMEOUT(f.flow->LastProgress(), 20000);
        QVERIFY(!f.flow->Busy());
        QCOMPARE(f.Dock()->CurrentState(), EdgeDetectionDock::Finished);
        // The single curb step yields exactly one polyline.
        QCOMPARE(f.flow->LastProgress()->result.polylines.size(), size_t(1));
        QVERIFY(f.Dock()->findChild<QPushButton*>(QStringLiteral("edge.accept"))->isEnabled());

        f.flow->Accept();
        QCOMPARE(f.commits.size(), size_t(1));
        QCOMPARE(f.commits[0].size(), size_t(1));
        // Every committed point lies within 0.1 of y = 0.5, where the step is.
        for (const EdgePoint& p : f.commits[0][0])
            QVERIFY(std::abs(p.y - 0.5) < 0.1);
        QCOMPARE(f.Dock()->CurrentState(), EdgeDetectionDock::Idle);
        QCOMPARE(f.Dock()->StatusText(),
                 QStringLiteral("Created 1 polyline(s). Click another guide polyline to continue."));
        // Accepting clears the guide's selection once and drops the last snapshot.
        QCOMPARE(f.selectionClears, 1);
        QVERIFY(!f.flow->LastProgress());
    }

    void acceptWhilePausedCommitsThePartFound()
    {
        Flow f(m_Octree.get());
        f.flow->SetArmed(true);
        f.flow->SetGuide(Beside, "shp-1", 4);
        // Pause once part of the curb is traced: the worker waits after its
        // second corridor read until Pause is pressed, however fast it runs.
        CorridorReadGate gate(2);
        // The gate exists before Start, so the worker stops at its second corridor read.
        f.flow->Start();
        QTRY_VERIFY_WITH_TIMEOUT(gate.Reached(), 20000);
        QVERIFY(f.flow->Busy());
        // Pause is pressed while the worker is held, so the dock reaches Paused however fast the
        // job would otherwise end.
        f.Dock()->findChild<QPushButton*>(QStringLiteral("edge.pause"))->click();
        gate.Release();
        QCOMPARE(f.Dock()->CurrentState(), EdgeDetectionDock::Paused);
        QCOMPARE(f.Dock()->StatusText(),
                 QStringLiteral("Paused. Continue, Accept the part found so far, or Cancel."));
        // Accept while paused does not commit at once: the dock shows Running and "Finishing…",
        // and the commit arrives when the worker ends.
        f.Dock()->findChild<QPushButton*>(QStringLiteral("edge.accept"))->click();
        QCOMPARE(f.Dock()->CurrentState(), EdgeDetectionDock::Running);
        QCOMPARE(f.Dock()->StatusText(), QStringLiteral("Finishing…"));
        QTRY_COMPARE_WITH_TIMEOUT(f.commits.size(), size_t(1), 20000);
        QVERIFY(!f.flow->Busy());
        QCOMPARE(f.commits[0].size(), size_t(1));
        QCOMPARE(f.Dock()->CurrentState(), EdgeDetectionDock::Idle);
    }

    void cancelKeepsTheGuideAndDropsLateSnapshots()
    {
        Flow f(m_Octree.get());
        f.flow->SetArmed(true);
        f.flow->SetGuide(Beside, "shp-1", 4);
        f.flow->Start();
        // Cancel raises the generation, so snapshots tagged with the old value are ignored.
        const int generation = f.flow->Generation();
        f.Dock()->findChild<QPushButton*>(QStringLiteral("edge.cancel"))->click();
        QVERIFY(!f.flow->Busy());
        QVERIFY(f.flow->Generation() > generation);
        QCOMPARE(f.Dock()->CurrentState(), EdgeDetectionDock::Ready);
        QCOMPARE(f.Dock()->StatusText(),
                 QStringLiteral("Cancelled. Adjust the settings and press Start, or click another guide."));
        // A snapshot of the old job changes nothing.
        auto stale = std::make_shared<EdgeProgress>();
        stale->finished = true;
        // Sent with the old generation, this snapshot leaves LastProgress empty; qWait lets any
        // queued events run before the state is checked again.
        f.flow->OnProgress(generation, stale);
        QVERIFY(!f.flow->LastProgress());
        QTest::qWait(200);
        QCOMPARE(f.Dock()->CurrentState(), EdgeDetectionDock::Ready);

        // Cancel again: back to waiting for a guide.
        f.Dock()->findChild<QPushButton*>(QStringLiteral("edge.cancel"))->click();
        QCOMPARE(f.Dock()->CurrentState(), EdgeDetectionDock::Idle);
        QCOMPARE(f.Dock()->StatusText(), Waiting);
        QCOMPARE(f.selectionClears, 1);
    }

    void snapshotTextsForFailuresAndEmptyResults()
    {
        // With no octree, Start fails on the spot: the flow is never Busy and the dock stays
        // Ready.
        Flow f(nullptr);
        f.flow->SetArmed(true);
        f.flow->SetGuide(Beside, "shp-1", 4);
        f.flow->Start();
        QCOMPARE(f.Dock()->StatusText(), QStringLiteral("No visible point cloud around the guide polyline."));
        QCOMPARE(f.Dock()->CurrentState(), EdgeDetectionDock::Ready);
        QVERIFY(!f.flow->Busy());

        // Uses the current generation, so the snapshot is taken and its message is shown after the
        // "failed" prefix.
        const int g = f.flow->Generation();
        auto failed = std::make_shared<EdgeProgress>();
        failed->finished = true;
        failed->message = "The guide polyline is too short.";
        f.flow->OnProgress(g, failed);
        QCOMPARE(f.Dock()->StatusText(), QStringLiteral("Edge Detection failed: The guide polyline is too short."));

        // When done equals sparse and both are nonzero, as in 10 and 10, every profile was sparse,
        // so the text names the 25 points/m² minimum. 10 and 4 gives the general text, and so does
        // 0 and 0 although the two values are equal.
        const struct {
            std::uint64_t done, sparse;
            const char* text;
        } cases[] = {
            {10, 10, "No edge found: the point cloud is too sparse for this edge type (needs at least 25 points/m²)."},
            {10, 4, "No edge of this type was found along the guide. Try another edge type or a wider search."},
            {0, 0, "No edge of this type was found along the guide. Try another edge type or a wider search."},
        };
        for (const auto& c : cases) {
            auto empty = std::make_shared<EdgeProgress>();
            empty->finished = true;
            empty->result.profilesDone = c.done;
            empty->result.sparseProfiles = c.sparse;
            empty->result.minDensity = 25.0;
            f.flow->OnProgress(f.flow->Generation(), empty);
            QCOMPARE(f.Dock()->CurrentState(), EdgeDetectionDock::Finished);
            QCOMPARE(f.Dock()->StatusText(), QString::fromUtf8(c.text));
            // Nothing to accept, and the button says so; Cancel still goes back.
            QVERIFY(!f.Dock()->findChild<QPushButton*>(QStringLiteral("edge.accept"))->isEnabled());
            QVERIFY(f.Dock()->findChild<QPushButton*>(QStringLiteral("edge.cancel"))->isEnabled());
            // With no polylines, Accept commits nothing and the dock stays Finished.
            f.flow->Accept();
            QCOMPARE(f.Dock()->StatusText(), QStringLiteral("Nothing to create — no edge was found."));
            QCOMPARE(f.Dock()->CurrentState(), EdgeDetectionDock::Finished);
        }
        QVERIFY(f.commits.empty());
    }

    void disarmingCancelsAndClosingTheDockDisarms()
    {
        Flow f(m_Octree.get());
        f.flow->SetArmed(true);
        f.flow->SetGuide(Beside, "shp-1", 4);
        // With only a guide, another tool disarms edge detection.
        QVERIFY(!f.flow->RefusesOtherTool());
        QVERIFY(!f.flow->Armed());
        QVERIFY(!f.Dock()->isVisible());

        f.flow->SetArmed(true);
        f.flow->SetGuide(Beside, "shp-1", 4);
        f.flow->Start();
        // Closing the dock during a job disarms the flow, stops the job and returns the dock to
        // Idle.
        f.Dock()->close();
        QVERIFY(!f.flow->Armed());
        QVERIFY(!f.flow->Busy());
        QCOMPARE(f.Dock()->CurrentState(), EdgeDetectionDock::Idle);
    }

    // Ending the flow while a job runs joins it; no snapshot arrives after.
    void endingTheFlowDuringAJobJoinsIt()
    {
        // Held in a unique_ptr so the fixture can be destroyed while the job runs; the wait gives
        // a late snapshot time to arrive, and the test passes if nothing happens.
        auto f = std::make_unique<Flow>(m_Octree.get());
        f->flow->SetArmed(true);
        f->flow->SetGuide(Beside, "shp-1", 4);
        f->flow->Start();
        QVERIFY(f->flow->Busy());
        f.reset();
        QTest::qWait(150);
    }

    // Uses the real main window; the flow, action and dock are found by their object names. The
    // action's check state follows SetArmed, and closing the dock unchecks it.
    void theMainWindowKeepsTheToolButtonInStep()
    {
        const auto window = MakeWindow();
        auto* flow = window->findChild<EdgeDetectionFlow*>(QStringLiteral("edgeDetectionFlow"));
        QVERIFY(flow);
        auto* action = window->findChild<QAction*>(QStringLiteral("geometry.edge-detection"));
        QVERIFY(action);
        flow->SetArmed(true);
        QVERIFY(action->isChecked());
        auto* dock = window->findChild<EdgeDetectionDock*>(QStringLiteral("dock.edge-detection"));
        QVERIFY(dock && dock->isVisible());
        QCOMPARE(window->dockWidgetArea(dock), Qt::RightDockWidgetArea);
        dock->close();
        QVERIFY(!flow->Armed());
        QVERIFY(!action->isChecked());
    }

private:
    // Declared before m_Octree, so the octree is destroyed before its directory.
    QTemporaryDir m_Dir;
    std::unique_ptr<TestOctree> m_Octree;
};

// Registers the case with the project's test runner.
KORVANE_TEST(EdgeDetectionFlowTest)
#include "EdgeDetectionFlowTest.moc"
