// Loaded vector files built on a worker, their buffers made on the upload
// thread: the newest call wins, removals and vertex moves made while a build
// is on its way are kept, a build made for an old origin or hidden set is
// redone, and what the viewport keeps is the geometry as it was handed over.
#include "ViewportFixture.h"
#include "support/TestRegistry.h"
#include "viewport/PackedLineGeometry.h"

#include "viewport/VectorLayerBuild.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <functional>

using namespace korvane;
using namespace korvane::test;

namespace {

LinePolyline Line(std::vector<double> relative, int layer = 1, bool closed = false)
{
    LinePolyline line;
    for (size_t i = 0; i + 2 < relative.size(); i += 3) {
        line.m_Coords.insert(line.m_Coords.end(), {kSiteCenter.x + relative[i], kSiteCenter.y + relative[i + 1],
                                                   kSiteCenter.z + relative[i + 2]});
    }
    line.m_LayerCode = layer;
    line.m_Closed = closed;
    return line;
}

LineGeometry Geometry(std::vector<LinePolyline> lines)
{
    LineGeometry geometry;
    geometry.m_Styles.push_back({"edges", 0xFFFF00FFu, 2});
    geometry.m_Polylines = std::move(lines);
    for (int i = 0; i < 3; ++i) {
        geometry.m_BoundsMin[i] = (&kSiteCenter.x)[i] - 4;
        geometry.m_BoundsMax[i] = (&kSiteCenter.x)[i] + 4;
    }
    return geometry;
}

// A horizontal line through the centre's west (layer 1) and a vertical one
// 3 m east of it (layer 2).
LineGeometry Cross()
{
    return Geometry({Line({-4, 0, 0, 4, 0, 0}, 1), Line({3, -3, 0, 3, 3, 0}, 2)});
}

bool SamePacked(const PackedLineGeometry& a, const PackedLineGeometry& b)
{
    const auto sameRow = [](const PackedLineRecord& x, const PackedLineRecord& y) {
        return x.firstCoord == y.firstCoord && x.coordCount == y.coordCount && x.styleIndex == y.styleIndex
               && x.layerCode == y.layerCode && x.objectId == y.objectId && x.recordIndex == y.recordIndex
               && x.closed == y.closed;
    };
    const auto sameStyle = [](const LineStyle& x, const LineStyle& y) {
        return x.m_LayerName == y.m_LayerName && x.m_Color == y.m_Color && x.m_TypeMask == y.m_TypeMask;
    };
    // Compared bitwise, so that NaN coordinates count as equal.
    return std::equal(a.records.begin(), a.records.end(), b.records.begin(), b.records.end(), sameRow)
           && std::equal(a.styles.begin(), a.styles.end(), b.styles.begin(), b.styles.end(), sameStyle)
           && a.coords.size() == b.coords.size()
           && std::memcmp(a.coords.data(), b.coords.data(), a.coords.size() * sizeof(double)) == 0
           && a.vertexCount == b.vertexCount && std::memcmp(a.boundsMin, b.boundsMin, sizeof a.boundsMin) == 0
           && std::memcmp(a.boundsMax, b.boundsMax, sizeof a.boundsMax) == 0;
}

bool IsMagenta(const QColor& c)
{
    return c.red() > 200 && c.blue() > 200 && c.green() < 80;
}

} // namespace

class ViewportLineBuildsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PointCloudGLWidget> m_Window;

    bool WaitBuilt()
    {
        return QTest::qWaitFor([&] { return m_Window->PendingLineGeometryBuilds() == 0; }, 10000);
    }

    bool WestLineShown() { return IsMagenta(PixelAt(CaptureFrame(*m_Window).image, 0.42, 0.5)); }

private slots:
    void buildArraysTable()
    {
        // Pure building, no GL: what each kind of record contributes.
        struct Case {
            const char* name;
            LineGeometry geometry;
            std::unordered_set<int> hidden;
            size_t segments;
            std::vector<GLsizei> dots; // vertex dots of the drawn records
            std::vector<GLuint> points; // the vertex of each drawn point
            bool filled;
        };
        const std::vector<Case> cases{
            {"two lines", Cross(), {}, 2, {2, 2}, {}, false},
            {"hidden layer keeps vertices only", Cross(), {1}, 1, {2}, {}, false},
            {"point feature", Geometry({Line({1, 1, 0, 1, 1, 0})}), {}, 1, {}, {0}, false},
            {"hidden point feature", Geometry({Line({1, 1, 0, 1, 1, 0})}), {1}, 0, {}, {}, false},
            {"closed square fills", Geometry({Line({0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0, 0, 0, 0}, 1, true)}), {}, 4,
             {5}, {}, true},
            {"closed outline not repeating its first vertex",
             Geometry({Line({0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0}, 1, true)}), {}, 4, {4}, {}, true},
            {"closed record of two vertices", Geometry({Line({0, 0, 0, 2, 0, 0}, 1, true)}), {}, 1, {2}, {}, false},
            {"hidden square is not filled",
             Geometry({Line({0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0, 0, 0, 0}, 1, true)}), {1}, 0, {}, {}, false},
        };
        for (const Case& c : cases) {
            const LineGeometryBuild build =
                BuildLineGeometry(std::make_shared<LineGeometry>(c.geometry), kSiteCenter, c.hidden);
            QVERIFY2(build.arrays.segments.size() == c.segments * 12, c.name);
            QVERIFY2(build.arrays.dotCounts == c.dots, c.name);
            QVERIFY2(build.arrays.pointVertices == c.points, c.name);
            QVERIFY2(build.fill.vertices.empty() != c.filled, c.name);
            QVERIFY2(build.recordBoxes && build.recordBoxes->size() == c.geometry.m_Polylines.size(), c.name);
            // Positions are relative to the origin the build was made for.
            QVERIFY2(std::abs(build.arrays.positions[0] - float(c.geometry.m_Polylines[0].m_Coords[0]
                                                                - kSiteCenter.x)) < 1e-6f,
                     c.name);
        }
    }

    // A worker that grew a file prepares the arrays of its next packed copy,
    // which the GUI thread's copy then takes without growing them.
    void aPreparedHandOverIsWhatTheNextCopyFills()
    {
        const std::size_t coords = 3 * 100000;
        PrepareLineHandOver(coords, 5000);
        const std::shared_ptr<const PackedLineGeometry> packed = PackLineGeometry(Cross());
        QVERIFY(packed->coords.capacity() >= coords);
        QVERIFY(packed->records.capacity() >= 5000);
        QCOMPARE(packed->records.size(), Cross().m_Polylines.size());
        QCOMPARE(UnpackLineGeometry(*packed).m_Polylines[1].m_Coords, Cross().m_Polylines[1].m_Coords);
    }

    // A worker that grew a file packs the records it built into the next
    // copy of that file; the hand-over packs only the records before them,
    // while the file holds exactly those records after them. Any other
    // state of the file is packed whole, so the copy always equals the file.
    void aPreparedHandOverIsFinishedOnlyWhereItFits()
    {
        const auto tail = [] {
            std::vector<LinePolyline> lines{Line({0, 0, 0, 1, 0, 0, 1, 1, 0}, 2, true), Line({2, 2, 1, 2, 2, 1}, 3),
                                            Line({-1, 0, 0, -1, 2, 0, 0, 3, NAN}, 1)};
            lines[0].m_StyleIndex = 1;
            lines[0].m_ObjectId = 8;
            lines[0].m_RecordIndex = 2;
            lines[2].m_RecordIndex = 4;
            return lines;
        };
        const auto moveIn = [](LineGeometry& store, std::vector<LinePolyline>& added) {
            store.m_Polylines.insert(store.m_Polylines.end(), std::make_move_iterator(added.begin()),
                                     std::make_move_iterator(added.end()));
        };
        struct Case {
            const char* name;
            LineGeometry store;
            // What happens to the store after the worker prepared its copy.
            std::function<void(LineGeometry&, std::vector<LinePolyline>&)> meanwhile;
            bool finished; // the prepared copy was used
        };
        const std::vector<Case> cases{
            {"records appended as prepared", Cross(), moveIn, true},
            {"an empty store takes them all", Geometry({}), moveIn, true},
            {"a record before them grew",
             Cross(),
             [&](LineGeometry& store, std::vector<LinePolyline>& added) {
                 store.m_Polylines[0].m_Coords.insert(store.m_Polylines[0].m_Coords.end(), {1.0, 2.0, 3.0});
                 moveIn(store, added);
             },
             false},
            {"a record before them went",
             Cross(),
             [&](LineGeometry& store, std::vector<LinePolyline>& added) {
                 store.m_Polylines.pop_back();
                 moveIn(store, added);
             },
             false},
            {"the same records made again elsewhere",
             Cross(),
             [](LineGeometry& store, std::vector<LinePolyline>& added) {
                 store.m_Polylines.insert(store.m_Polylines.end(), added.begin(), added.end());
             },
             false},
            {"a record added after them",
             Cross(),
             [&](LineGeometry& store, std::vector<LinePolyline>& added) {
                 moveIn(store, added);
                 store.m_Polylines.push_back(Line({5, 5, 0, 6, 6, 0}));
             },
             false},
            {"a style and the bounds changed",
             Cross(),
             [&](LineGeometry& store, std::vector<LinePolyline>& added) {
                 moveIn(store, added);
                 store.m_Styles.push_back({"kerbs", 0xFF00FF00u, 1});
                 store.m_BoundsMax[2] += 1.0;
             },
             true},
        };
        for (const Case& c : cases) {
            LineGeometry store = c.store;
            std::vector<LinePolyline> added = tail();
            std::size_t headCoords = 0;
            for (const LinePolyline& line : store.m_Polylines)
                headCoords += line.m_Coords.size();
            std::shared_ptr<PreparedLineHandOver> prepared =
                PrepareLineHandOver(&store, store.m_Polylines.size(), headCoords, added);
            const std::size_t head = store.m_Polylines.size();
            c.meanwhile(store, added);
            std::shared_ptr<const PackedLineGeometry> handedOver;
            {
                const LineHandOverOffer offer({prepared});
                handedOver = PackLineGeometry(store);
                // Offered once: the next hand-over packs the store again.
                QVERIFY2(PackLineGeometry(store)->boxedFrom == store.m_Polylines.size(), c.name);
            }
            prepared.reset();
            const std::shared_ptr<const PackedLineGeometry> whole = PackLineGeometry(store);
            QVERIFY2(SamePacked(*handedOver, *whole), c.name);
            // The worker's records were read where they were packed.
            QVERIFY2(handedOver->boxedFrom == (c.finished ? head : store.m_Polylines.size()), c.name);
            Vec3d fromHandOver, fromWhole;
            bool nonFiniteHandOver = false, nonFiniteWhole = false;
            QVERIFY2(LineGeometrySeedOrigin(*handedOver, fromHandOver, nonFiniteHandOver), c.name);
            QVERIFY2(LineGeometrySeedOrigin(*whole, fromWhole, nonFiniteWhole), c.name);
            QVERIFY2(nonFiniteHandOver && nonFiniteWhole, c.name);
            QVERIFY2(fromHandOver.x == fromWhole.x && fromHandOver.y == fromWhole.y && fromHandOver.z == fromWhole.z,
                     c.name);
        }

        // An offer that ended before the hand-over leaves the store packed whole.
        LineGeometry store = Cross();
        std::vector<LinePolyline> added = tail();
        std::shared_ptr<PreparedLineHandOver> prepared = PrepareLineHandOver(&store, 2, 12, added);
        moveIn(store, added);
        { const LineHandOverOffer offer({prepared}); }
        QCOMPARE(PackLineGeometry(store)->boxedFrom, store.m_Polylines.size());
    }

    void packedCopyTable()
    {
        // Pure: what the viewport keeps of a file is every record in its
        // place with its coordinates and flags, and no attributes.
        LinePolyline attributed = Line({0, 0, 0, 1, 0, 0, 1, 1, 0}, 4);
        attributed.m_Attributes = {QStringLiteral("kerb"), QStringLiteral("12")};
        attributed.m_ObjectId = 17;
        attributed.m_RecordIndex = 3;
        attributed.m_StyleIndex = 1;
        LinePolyline outer = Line({0, 0, 0, 4, 0, 0, 4, 4, 0, 0, 0, 0}, 2, true);
        LinePolyline hole = Line({1, 1, 0, 2, 1, 0, 2, 2, 0, 1, 1, 0}, 2, true);
        outer.m_RecordIndex = hole.m_RecordIndex = 0;
        LineGeometry bothKinds = Geometry({outer, hole, Line({}), Line({5, 5, 1, 5, 5, 1}), attributed});
        bothKinds.m_Styles.push_back({"kerbs", 0xFF00FF00u, 1});
        struct Case {
            const char* name;
            LineGeometry geometry;
        };
        const std::vector<Case> cases{
            {"nothing", LineGeometry{}},
            {"two lines", Cross()},
            {"parts, an empty record, a point and attributes", bothKinds},
            // Packed into the arrays the larger copies before it left behind.
            {"two lines again", Cross()},
            {"nothing again", LineGeometry{}},
        };
        for (const Case& c : cases) {
            const std::shared_ptr<const PackedLineGeometry> shared = PackLineGeometry(c.geometry);
            const PackedLineGeometry& packed = *shared;
            size_t total = 0;
            for (const LinePolyline& line : c.geometry.m_Polylines)
                total += line.m_Coords.size();
            QVERIFY2(packed.coords.size() == total, c.name);
            const LineGeometry back = UnpackLineGeometry(packed);
            QVERIFY2(back.m_Polylines.size() == c.geometry.m_Polylines.size(), c.name);
            for (size_t i = 0; i < back.m_Polylines.size(); ++i) {
                const LinePolyline& was = c.geometry.m_Polylines[i];
                const LinePolyline& is = back.m_Polylines[i];
                QVERIFY2(is.m_Coords == was.m_Coords && is.m_Closed == was.m_Closed
                             && is.m_LayerCode == was.m_LayerCode && is.m_StyleIndex == was.m_StyleIndex
                             && is.m_ObjectId == was.m_ObjectId && is.m_RecordIndex == was.m_RecordIndex,
                         c.name);
                QVERIFY2(is.m_Attributes.empty(), c.name);
            }
            QVERIFY2(back.m_Styles.size() == c.geometry.m_Styles.size(), c.name);
            for (size_t i = 0; i < back.m_Styles.size(); ++i) {
                QVERIFY2(back.m_Styles[i].m_LayerName == c.geometry.m_Styles[i].m_LayerName
                             && back.m_Styles[i].m_Color == c.geometry.m_Styles[i].m_Color
                             && back.m_Styles[i].m_TypeMask == c.geometry.m_Styles[i].m_TypeMask,
                         c.name);
            }
            for (int k = 0; k < 3; ++k) {
                QVERIFY2(back.m_BoundsMin[k] == c.geometry.m_BoundsMin[k], c.name);
                QVERIFY2(back.m_BoundsMax[k] == c.geometry.m_BoundsMax[k], c.name);
            }
        }
    }

    void initTestCase()
    {
        m_Window = MakeShownWindow(320, 240);
        QVERIFY(m_Window);
        m_Window->UploadNodeMesh("site", "r", GridMesh(kSiteCenter, 10.0, 0.05, [](double, double) {
                                     return PointStyle{QColor(60, 60, 60), 2, 0.5f};
                                 }));
        QVERIFY(QTest::qWaitFor([&] { return m_Window->DrawnNodeCount() == 1; }, 20000));
        m_Window->SetPointSizeFloat(3.0f);
        // Every file goes through the worker here.
        m_Window->SetLineGeometryWorkerThreshold(0);
    }

    void init()
    {
        LookDown(m_Window->GetCamera(), kSiteCenter, 30.0);
        m_Window->SetHiddenLayers({});
    }

    void cleanup()
    {
        m_Window->RemoveLineGeometry("lines", true);
        QVERIFY(WaitBuilt());
    }

    void buildArrivesLaterAndRepaints()
    {
        QSignalSpy ready(m_Window.get(), &PointCloudGLWidget::LineGeometryReady);
        m_Window->SetLineGeometry("lines", Cross());
        QVERIFY(m_Window->IsLineGeometryPending("lines"));
        QVERIFY(!m_Window->HasLineGeometry("lines"));
        QVERIFY(ready.wait(10000));
        QCOMPARE(ready.first().at(0).value<std::string>(), std::string("lines"));
        QVERIFY(!m_Window->IsLineGeometryPending("lines"));
        QCOMPARE(m_Window->LineSegmentCount("lines"), size_t(2));
        QVERIFY(WestLineShown());
    }

    void newestCallWins()
    {
        QSignalSpy ready(m_Window.get(), &PointCloudGLWidget::LineGeometryReady);
        m_Window->SetLineGeometry("lines", Cross());
        m_Window->SetLineGeometry("lines", Geometry({Line({3, -3, 0, 3, 3, 0})}));
        QVERIFY(WaitBuilt());
        QTest::qWait(200); // an older result arriving late must change nothing
        QCOMPARE(ready.count(), 1);
        QCOMPARE(m_Window->LineSegmentCount("lines"), size_t(1));
        QVERIFY(!WestLineShown());

        // While the next build runs, the installed record stays drawn.
        m_Window->SetLineGeometry("lines", Cross());
        QVERIFY(WaitBuilt());
        m_Window->SetLineGeometry("lines", Cross());
        QVERIFY(m_Window->HasLineGeometry("lines"));
        QVERIFY(WaitBuilt());
    }

    // A file of several megabytes is filled between event-loop turns; the
    // earlier record stays drawn until it is in, and a vertex moved in
    // between is kept.
    void largeFileArrivesInSlices()
    {
        m_Window->SetLineGeometry("lines", Cross());
        QVERIFY(WaitBuilt());
        std::vector<LinePolyline> lines{Line({-4, 0, 0, 4, 0, 0}, 1)};
        for (int i = 0; i < 2000; ++i) {
            std::vector<double> zigzag;
            for (int k = 0; k < 50; ++k)
                zigzag.insert(zigzag.end(), {-4.5 + k * 0.01, -4.5 + (k % 2) * 0.01 + i * 1e-4, 0.0});
            lines.push_back(Line(zigzag, 3));
        }
        m_Window->SetLineGeometry("lines", Geometry(lines));
        int turns = 0;
        bool moved = false;
        // Bounded by time: a busy machine spends any count of turns first.
        const QDeadlineTimer deadline(60000);
        while (m_Window->IsLineGeometryPending("lines") && !deadline.hasExpired()) {
            QVERIFY(m_Window->HasLineGeometry("lines"));
            QVERIFY(m_Window->LineSegmentCount("lines") == 2 || m_Window->LineSegmentCount("lines") == 0);
            if (!moved && turns > 0) {
                m_Window->MoveLineVertex("lines", 0, 0, kSiteCenter.x - 4, kSiteCenter.y + 3, kSiteCenter.z);
                moved = true;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            ++turns;
        }
        QVERIFY(!m_Window->IsLineGeometryPending("lines"));
        QCOMPARE(m_Window->LineSegmentCount("lines"), size_t(1 + 2000 * 49));
        QVERIFY(!IsMagenta(PixelAt(CaptureFrame(*m_Window).image, 0.40, 0.5)));
    }

    // The buffers are made on the upload thread: while it is busy the file
    // stays on its way and undrawn, and it shows once they are adopted.
    void buffersAreMadeOnTheUploadThread()
    {
        QSignalSpy ready(m_Window.get(), &PointCloudGLWidget::LineGeometryReady);
        {
            UploadThreadHold hold(*m_Window);
            QVERIFY(hold.IsHolding());
            m_Window->SetLineGeometry("lines", Cross());
            QVERIFY(QTest::qWaitFor([&] { return m_Window->ObjectsInFlight() == 1; }, 10000));
            QVERIFY(m_Window->IsLineGeometryPending("lines"));
            QVERIFY(!m_Window->HasLineGeometry("lines"));
            QVERIFY(!WestLineShown());
        }
        QVERIFY(ready.wait(10000));
        QCOMPARE(m_Window->ObjectsInFlight(), size_t(0));
        QCOMPARE(m_Window->LineSegmentCount("lines"), size_t(2));
        QVERIFY(WestLineShown());
    }

    // A newer call while the older one's buffers are being made: the older
    // ones are dropped unseen, also when the newer file is small enough to be
    // built at once.
    void supersededUploadNeverShows()
    {
        QSignalSpy ready(m_Window.get(), &PointCloudGLWidget::LineGeometryReady);
        for (const size_t threshold : {size_t(0), size_t(1000)}) {
            ready.clear();
            m_Window->RemoveLineGeometry("lines", true);
            UploadThreadHold hold(*m_Window);
            QVERIFY(hold.IsHolding());
            m_Window->SetLineGeometry("lines", Cross());
            QVERIFY(QTest::qWaitFor([&] { return m_Window->ObjectsInFlight() == 1; }, 10000));
            m_Window->SetLineGeometryWorkerThreshold(threshold);
            m_Window->SetLineGeometry("lines", Geometry({Line({3, -3, 0, 3, 3, 0})}));
            m_Window->SetLineGeometryWorkerThreshold(0);
            hold.Release();
            QVERIFY(WaitBuilt());
            QVERIFY(QTest::qWaitFor([&] { return m_Window->ObjectsInFlight() == 0; }, 10000));
            QCOMPARE(ready.count(), threshold == 0 ? 1 : 0);
            QCOMPARE(m_Window->LineSegmentCount("lines"), size_t(1));
            QVERIFY(!WestLineShown());
        }
    }

    // Removed, or its window closed, while the upload thread makes its
    // buffers: nothing comes back, and the sanitizers watch the late answer.
    void removalOrClosingDuringUploadIsSafe()
    {
        {
            UploadThreadHold hold(*m_Window);
            QVERIFY(hold.IsHolding());
            m_Window->SetLineGeometry("lines", Cross());
            QVERIFY(QTest::qWaitFor([&] { return m_Window->ObjectsInFlight() == 1; }, 10000));
            m_Window->RemoveLineGeometry("lines", true);
            QVERIFY(!m_Window->IsLineGeometryPending("lines"));
        }
        QVERIFY(QTest::qWaitFor([&] { return m_Window->ObjectsInFlight() == 0; }, 10000));
        QVERIFY(!m_Window->HasLineGeometry("lines"));
        QVERIFY(!WestLineShown());
        QCOMPARE(PendingGlError(*m_Window), GLenum(GL_NO_ERROR));

        auto window = MakeShownWindow(160, 120);
        QVERIFY(window);
        window->SetLineGeometryWorkerThreshold(0);
        UploadThreadHold hold(*window);
        QVERIFY(hold.IsHolding());
        window->SetLineGeometry("lines", Cross());
        QVERIFY(QTest::qWaitFor([&] { return window->ObjectsInFlight() == 1; }, 10000));
        // The buffers are made while the window goes.
        hold.Release();
        window.reset();
        QCoreApplication::processEvents();
    }

    void removalWhileBuildingSticks()
    {
        m_Window->SetLineGeometry("lines", Cross());
        m_Window->RemoveLineGeometry("lines", true);
        QVERIFY(!m_Window->IsLineGeometryPending("lines"));
        QTest::qWait(300);
        QVERIFY(!m_Window->HasLineGeometry("lines"));
        // An empty geometry removes too.
        m_Window->SetLineGeometry("lines", Cross());
        m_Window->SetLineGeometry("lines", LineGeometry{});
        QTest::qWait(300);
        QVERIFY(!m_Window->HasLineGeometry("lines"));
    }

    // The caller edits its geometry in place right after handing it over:
    // the viewport shows what it was given, built at once or
    // on the worker.
    void callerEditsAfterTheCallStayOut()
    {
        for (const size_t threshold : {size_t(0), size_t(1000)}) {
            m_Window->SetLineGeometryWorkerThreshold(threshold);
            LineGeometry mine = Cross();
            mine.m_Polylines[0].m_Attributes = {QStringLiteral("road")};
            const LineGeometry given = mine;
            m_Window->SetLineGeometry("lines", mine);
            mine.m_Polylines[0].m_Coords[1] += 3.0;
            mine.m_Polylines.push_back(Line({-4, -2, 0, 4, -2, 0}));
            QVERIFY(WaitBuilt());
            const LineGeometry* shown = m_Window->InstalledLineGeometry("lines");
            QVERIFY(shown);
            QCOMPARE(shown->m_Polylines.size(), given.m_Polylines.size());
            for (size_t i = 0; i < given.m_Polylines.size(); ++i) {
                QCOMPARE(shown->m_Polylines[i].m_Coords, given.m_Polylines[i].m_Coords);
                QCOMPARE(shown->m_Polylines[i].m_LayerCode, given.m_Polylines[i].m_LayerCode);
            }
            QVERIFY(shown->m_Polylines[0].m_Attributes.empty());
            QCOMPARE(m_Window->LineSegmentCount("lines"), size_t(2));
            QVERIFY(WestLineShown());
            m_Window->RemoveLineGeometry("lines", true);
        }
        m_Window->SetLineGeometryWorkerThreshold(0);
    }

    void vertexMoveWhileBuildingIsReplayed()
    {
        m_Window->SetLineGeometry("lines", Cross());
        // Drag the west end 3 m north before the build is in.
        m_Window->MoveLineVertex("lines", 0, 0, kSiteCenter.x - 4, kSiteCenter.y + 3, kSiteCenter.z);
        QVERIFY(WaitBuilt());
        QVERIFY(!IsMagenta(PixelAt(CaptureFrame(*m_Window).image, 0.40, 0.5)));
        // The record's own copy keeps the move for later rebuilds.
        m_Window->SetHiddenLayers({2});
        QVERIFY(WaitBuilt());
        QVERIFY(!IsMagenta(PixelAt(CaptureFrame(*m_Window).image, 0.40, 0.5)));
        m_Window->MoveLineVertex("lines", 0, 0, kSiteCenter.x - 4, kSiteCenter.y, kSiteCenter.z);
        QVERIFY(WestLineShown());
    }

    // A drawing's closed outline keeps its closed flag without repeating its
    // first vertex: its last side is drawn all the same, and follows a drag
    // of either of its ends.
    void closedOutlineShowsItsLastSide()
    {
        // South, east and north sides, and the west one only by closing.
        m_Window->SetLineGeometry("lines", Geometry({Line({-3, -3, 0, 3, -3, 0, 3, 3, 0, -3, 3, 0}, 1, true)}));
        QVERIFY(WaitBuilt());
        QCOMPARE(m_Window->LineSegmentCount("lines"), size_t(4));
        const auto magentaWest = [&] {
            const QImage image = CaptureFrame(*m_Window).image;
            for (double fx = 0.02; fx < 0.46; fx += 0.005) {
                if (IsMagenta(PixelAt(image, fx, 0.5)))
                    return true;
            }
            return false;
        };
        const auto magentaEast = [&] {
            const QImage image = CaptureFrame(*m_Window).image;
            for (double fx = 0.54; fx < 0.98; fx += 0.005) {
                if (IsMagenta(PixelAt(image, fx, 0.5)))
                    return true;
            }
            return false;
        };
        QVERIFY(magentaEast());
        QVERIFY(magentaWest());

        // The last vertex onto the north-east corner: the closing side runs
        // through the centre, nothing is left on the west.
        m_Window->MoveLineVertex("lines", 0, 3, kSiteCenter.x + 3, kSiteCenter.y + 3, kSiteCenter.z);
        QVERIFY(!magentaWest());
        m_Window->MoveLineVertex("lines", 0, 3, kSiteCenter.x - 3, kSiteCenter.y + 3, kSiteCenter.z);
        QVERIFY(magentaWest());
        // The first vertex onto the south-east corner: the same.
        m_Window->MoveLineVertex("lines", 0, 0, kSiteCenter.x + 3, kSiteCenter.y - 3, kSiteCenter.z);
        QVERIFY(!magentaWest());
        QVERIFY(magentaEast());
    }

    void originOrHiddenSetChangedMeanwhile()
    {
        m_Window->SetLineGeometry("lines", Cross());
        m_Window->SetHiddenLayers({1});
        QVERIFY(WaitBuilt());
        QCOMPARE(m_Window->LineSegmentCount("lines"), size_t(1));
        m_Window->SetHiddenLayers({});
        QVERIFY(WaitBuilt());
        QCOMPARE(m_Window->LineSegmentCount("lines"), size_t(2));

        const Vec3d before = m_Window->ReferenceOrigin();
        m_Window->SetLineGeometry("lines", Cross());
        m_Window->SetReferenceOrigin(before.x + 500, before.y - 300, before.z + 20);
        QVERIFY(WaitBuilt());
        // Built for the old origin, the line would sit 500 m away.
        QVERIFY(WestLineShown());
        m_Window->SetReferenceOrigin(before.x, before.y, before.z);
        QVERIFY(WestLineShown());
    }
};

KORVANE_TEST(ViewportLineBuildsTest)
#include "ViewportLineBuildsTest.moc"
