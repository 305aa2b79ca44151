/*
 * Tests the height profile flow, which turns band changes into background profile queries and
 * publishes their point counts to a dock. The Flow fixture builds an octree of a ramp in a
 * temporary folder and gives the flow hooks that count source lookups and record warnings and
 * toasts. The tests cover several behaviours: band changes are debounced by a refresh timer, a
 * generation counter drops stale answers, and an invalid band keeps the last profile. They also
 * cover saving as LAS, joining running queries when the flow is destroyed, choosing sources by
 * bounds, and the main window's wiring.
 */
#include "analysis/AnalysisFixture.h"

#include "analysis/HeightProfileDock.h"
#include "analysis/HeightProfilePlotCanvas.h"
#include "mainwindow/wiring/AnalysisWiring.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "WindowFixture.h"

#include <QFileInfo>
#include <QtTest>

using namespace korvane;
using namespace korvane::test;

namespace {

// A 40 m x 4 m ramp, dense enough that a full-detail query takes a while.
const std::vector<EdgePoint>& RampPoints()
{
    // Static, so the points are built once and shared by every test; the height rises 0.02 per
    // unit of x from 50.
    static const std::vector<EdgePoint> points =
        SurfacePoints([](double x, double) { return 50.0 + 0.02 * x; }, 0.0, 40.0, -2.0, 2.0, 0.04, 7);
    return points;
}

ProfileBand Across(double x0, double x1, double width = 1.0)
{
    // A band along the x axis at y 0 and height 50; equal x0 and x1 give a zero-length band, which
    // the tests use as an invalid one.
    return {x0, 0.0, 50.0, x1, 0.0, 50.0, width};
}

// A flow on a dock of its own, reading one converted cloud, with its
// messages recorded.
struct Flow {
    // Declared first so the folder outlives the octree built in it; the flow is declared after the
    // dock, so it is destroyed before the dock it writes to.
    QTemporaryDir dir;
    std::unique_ptr<TestOctree> octree;
    HeightProfileDock dock;
    std::unique_ptr<HeightProfileFlow> flow;
    QStringList warnings;
    QStringList toasts;
    QString lasPath;
    // Counts calls to the sources hook, which lets a test tell a query that has started from one
    // only scheduled.
    int sourceCalls = 0;

    Flow()
    {
        // Every test needs the cloud, so a failed build aborts the run.
        octree = TestOctree::Build(MakeTempDir(dir), RampPoints());
        if (!octree)
            qFatal("cannot build the test octree");
        HeightProfileFlow::Hooks hooks;
        // Any band is answered with the one test octree.
        hooks.sources = [this](const ProfileBand&) {
            ++sourceCalls;
            return std::vector<OctreeQuerySource>{octree->Source()};
        };
        hooks.loadedPaths = [this] { return std::vector<std::string>{octree->LasPath()}; };
        // Tests set lasPath before each save; clearing it is how the last save test models a
        // cancelled dialog.
        hooks.askLasPath = [this] { return lasPath; };
        hooks.warn = [this](const QString& title, const QString& text) { warnings << title + ": " + text; };
        hooks.toastInfo = [this](const QString& text) { toasts << text; };
        hooks.toastSuccess = [this](const QString& text) { toasts << text; };
        flow = std::make_unique<HeightProfileFlow>(&dock, std::move(hooks), nullptr);
    }
};

} // namespace

class HeightProfileFlowTest : public QObject
{
    Q_OBJECT

private slots:
    void aBurstOfBandChangesRunsOneQuery()
    {
        Flow f;
        QSignalSpy published(f.flow.get(), &HeightProfileFlow::Published);
        // Five changes 40 ms apart: each restarts the refresh timer, so no query starts during the
        // burst, yet the canvas shows busy at once.
        for (int i = 0; i < 5; ++i) {
            f.flow->OnProfileBandChanged(Across(2.0, 20.0 + i));
            QVERIFY(f.dock.Canvas()->Busy());
            QTest::qWait(40);
        }
        QCOMPARE(f.sourceCalls, 0);
        QTRY_COMPARE(published.count(), 1);
        QCOMPARE(f.sourceCalls, 1);
        // Only one query was started for the five changes.
        QCOMPARE(f.flow->Generation(), 1);
        QVERIFY(!f.dock.Canvas()->Busy());
        // The automatic refresh reads cached nodes only, and none is cached.
        QCOMPARE(published.at(0).at(0).toInt(), 0);
        QCOMPARE(f.toasts, QStringList{QStringLiteral("Computing profile…")});

        // Full detail reads the band from disk.
        emit f.dock.refreshFullDetailRequested();
        QVERIFY(f.dock.Canvas()->Busy());
        QTRY_COMPARE(published.count(), 2);
        QVERIFY(published.at(1).at(0).toInt() > 100);
        // Distances run along the last band.
        for (const ProfileSample& s : f.dock.Canvas()->Samples())
            QVERIFY(s.distance >= -0.01f && s.distance <= 22.01f);
    }

    void onlyTheLatestQueryIsShown()
    {
        Flow f;
        QSignalSpy published(f.flow.get(), &HeightProfileFlow::Published);
        f.flow->OnProfileBandChanged(Across(0.0, 40.0, 4.0));
        // Stopping the timer leaves only the two explicit refreshes.
        f.flow->RefreshTimer()->stop();
        f.flow->RefreshProfilePlotAsync(true);  // cache only: nothing cached
        f.flow->RefreshProfilePlotAsync(false); // full detail
        // Each refresh bumps the generation, so the cache-only answer, of generation 1, is dropped
        // even if it finishes first.
        QCOMPARE(f.flow->Generation(), 2);
        QTRY_COMPARE(published.count(), 1);
        // Waiting shows that the stale answer does not arrive late either.
        QTest::qWait(100);
        QCOMPARE(published.count(), 1);
        QVERIFY(published.at(0).at(0).toInt() > 1000); // the full-detail answer, not the empty one
    }

    // A band that leaves the viewport (the tool put away, the dock closed, a
    // new band begun) leaves the last profile in the dock; only the project's
    // end empties it.
    void anInvalidBandKeepsTheLastProfile()
    {
        Flow f;
        QSignalSpy published(f.flow.get(), &HeightProfileFlow::Published);
        f.flow->OnProfileBandChanged(Across(1.0, 9.0));
        f.flow->RefreshTimer()->stop();
        f.flow->RefreshProfilePlotAsync(false);
        QTRY_COMPARE(published.count(), 1);
        const size_t shown = f.dock.Canvas()->Samples().size();
        QVERIFY(shown > 100);

        // A zero-length band starts no timer and clears HasBand, yet Band still returns the last
        // valid band, ending at x 9.
        f.flow->OnProfileBandChanged(Across(5.0, 5.0));
        QVERIFY(!f.flow->RefreshTimer()->isActive());
        QVERIFY(!f.flow->HasBand());
        QCOMPARE(f.flow->Band().endX, 9.0);
        // Longer than the debounce, so a query started by mistake would have published.
        QTest::qWait(300);
        QCOMPARE(published.count(), 1);
        QCOMPARE(f.dock.Canvas()->Samples().size(), shown);
        // It can still be refreshed and saved.
        f.flow->RefreshProfilePlotAsync(false);
        QVERIFY(f.dock.Canvas()->Busy());
        QTRY_COMPARE(published.count(), 2);
        QVERIFY(!f.dock.Canvas()->Busy());
        // Refreshing the kept band gives the same samples.
        QCOMPARE(f.dock.Canvas()->Samples().size(), shown);
        f.lasPath = f.dir.path() + QStringLiteral("/kept.las");
        f.flow->SaveProfileAsLas();
        QVERIFY(QFileInfo(f.lasPath).size() > 227);

        // Only unloading the project empties the canvas and drops the band.
        f.flow->OnProjectUnloading();
        QVERIFY(f.dock.Canvas()->Samples().empty());
        QVERIFY(!f.dock.Canvas()->Busy());
        QVERIFY(!f.flow->Band().IsValid());
    }

    void savingTheBandAsLas()
    {
        Flow f;
        // With no band yet the save only warns.
        f.flow->SaveProfileAsLas();
        QCOMPARE(f.warnings,
                 QStringList{QStringLiteral("Save profile as LAS: No profile band is currently defined.")});

        f.flow->OnProfileBandChanged(Across(1.0, 9.0, 0.5));
        f.lasPath = f.dir.path() + QStringLiteral("/band.las");
        f.flow->SaveProfileAsLas();
        QVERIFY(QFileInfo(f.lasPath).size() > 227);
        QVERIFY(f.toasts.last().startsWith(QStringLiteral("Wrote ")));
        QVERIFY(f.toasts.last().endsWith(QStringLiteral(" points to ") + f.lasPath));

        // A band beside the cloud: nothing to export, nothing written.
        f.flow->OnProfileBandChanged(Across(100.0, 120.0, 0.5));
        f.lasPath = f.dir.path() + QStringLiteral("/empty.las");
        f.flow->SaveProfileAsLas();
        QVERIFY(!QFileInfo::exists(f.lasPath));
        QVERIFY(f.warnings.last().startsWith(QStringLiteral("Save profile as LAS: Failed to write LAS file:\n")));

        // Cancelling the file dialog does nothing.
        const int warnings = f.warnings.size();
        f.lasPath.clear();
        f.flow->SaveProfileAsLas();
        QCOMPARE(f.warnings.size(), warnings);
    }

    // Ending the flow stops and joins a running full-detail query; its
    // result never arrives.
    void endingTheFlowJoinsRunningQueries()
    {
        // Held on the heap so the flow can be reset while a query runs.
        auto f = std::make_unique<Flow>();
        QSignalSpy published(f->flow.get(), &HeightProfileFlow::Published);
        f->flow->OnProfileBandChanged(Across(0.0, 40.0, 4.0));
        f->flow->RefreshTimer()->stop();
        f->flow->RefreshProfilePlotAsync(false);
        // Destroying the flow stops and joins the running query, so no result can be posted
        // afterwards.
        f->flow.reset();
        QCOMPARE(published.count(), 0);
        QTest::qWait(100); // a posted result would run now
    }

    void sourcesAreTheCloudsBesideTheBand()
    {
        const struct {
            double minX, minY, maxX, maxY;
            bool octree;
            bool taken;
        } cases[] = {{0, 0, 10, 10, true, true},      {10.5, -5, 20, 5, true, true}, // touches the grown box
                     {10.6, -5, 20, 5, true, false},  {-5, 0.5, 5, 9, true, true},
                     {-5, 0.6, 5, 9, true, false},    {0, 0, 10, 10, false, false}};
        LoadedClouds clouds;
        QTemporaryDir dir;
        const auto octree = TestOctree::Build(MakeTempDir(dir), RampPoints());
        for (const auto& c : cases) {
            auto cloud = std::make_unique<LoadedCloud>();
            // Each path is its case index, so the expected list is built from the taken cases.
            cloud->path = std::to_string(clouds.size());
            if (c.octree) {
                cloud->hierarchy = octree->Hierarchy();
                cloud->loader = octree->Source().loader;
            }
            const double bounds[6] = {c.minX, c.minY, 0, c.maxX, c.maxY, 1};
            std::copy(std::begin(bounds), std::end(bounds), cloud->bounds);
            // Alternating visibility shows that hidden clouds are taken too.
            cloud->visible = clouds.size() % 2 == 0; // visibility is no filter
            clouds.push_back(std::move(cloud));
        }
        const auto sources = ProfileSourcesFor(clouds, ProfileBand{0, 0, 0, 10, 0, 0, 1.0});
        std::vector<std::string> expected;
        for (size_t i = 0; i < std::size(cases); ++i)
            if (cases[i].taken)
                expected.push_back(std::to_string(i));
        std::vector<std::string> got;
        for (const auto& source : sources)
            got.push_back(source.path);
        QCOMPARE(got, expected);
    }

    void theMainWindowWiresItsFlow()
    {
        // The real window with no cloud loaded.
        const auto window = MakeWindow();
        auto* flow = window->findChild<HeightProfileFlow*>(QStringLiteral("heightProfileFlow"));
        QVERIFY(flow);
        auto* dock = window->findChild<HeightProfileDock*>();
        flow->OnProfileBandChanged(Across(0.0, 10.0));
        QVERIFY(dock->Canvas()->Busy());
        // No cloud is loaded: the query runs without sources and the dock
        // shows an empty band.
        QSignalSpy published(flow, &HeightProfileFlow::Published);
        QTRY_COMPARE(published.count(), 1);
        QCOMPARE(published.at(0).at(0).toInt(), 0);
        QVERIFY(!dock->Canvas()->Busy());
    }
};

// Registers the test class with the test runner.
KORVANE_TEST(HeightProfileFlowTest)
#include "HeightProfileFlowTest.moc"
