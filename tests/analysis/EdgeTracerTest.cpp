/*
 * Checks EdgeTracer together with the free functions SimplifyPolyline and WindowedFitValue. Most
 * checks are Qt data-driven tables, where each _data slot feeds rows to the slot of the same name.
 * Every trace uses the same order of calls: build the tracer from EdgeDetectionParams, Init it
 * with a guide polyline and a point density, hand it corridor points, call Step until it returns
 * false, then read FinalResult or PartialResult. The helpers in the anonymous namespace build
 * params, read back rounded stations, and sample synthetic ground heights into point grids, so
 * each expectation follows from known geometry.
 */
#include "AnalysisFixture.h"

#include "analysis/EdgeTracer.h"
#include "support/TestRegistry.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace korvane;
using namespace korvane::test;

namespace {

// Surfaces return this for positions that should hold no ground point, as Curb does wherever its
// hidden predicate holds.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Spacing and tolerance default to 0. The automaticSpacing rows show that a zero spacing lets Init
// choose one from the density, and the simplification test shows that a zero tolerance keeps every
// traced vertex.
EdgeDetectionParams Params(int kind, double spacing = 0.0, double tolerance = 0.0)
{
    EdgeDetectionParams params;
    params.kind = kind;
    params.spacing = spacing;
    params.tolerance = tolerance;
    return params;
}

std::vector<double> Stations(const EdgeTracer& tracer)
{
    std::vector<double> stations;
    for (const EdgeProfile& p : tracer.Profiles())
        stations.push_back(std::round(p.station * 1e9) / 1e9);
    return stations;
}

// A ten-metre straight guide along x at height 0, for tests that only need Init to succeed.
const std::vector<EdgePoint> kStraight10{{0, 0, 0}, {10, 0, 0}};

// Runs a tracer over every profile of a straight guide along x from 0 to
// length at height guideZ, with the given corridor points.
EdgeTraceResult Trace(const EdgeDetectionParams& params, const std::vector<EdgePoint>& points, double length = 20.0,
                      double guideZ = 0.0, bool final = true)
{
    EdgeTracer tracer(params);
    std::string error;
    // A failed Init returns a default-constructed result, so the callers' count checks fail
    // instead of stepping an uninitialised tracer. The density of 400 equals 1 / 0.05², the
    // density of a square grid with Scene's default 0.05 m step.
    if (!tracer.Init({{0, 0, guideZ}, {length, 0, guideZ}}, 400.0, error))
        return {};
    tracer.AddCorridorPoints(points, 0);
    // Step does the work and returns false once no profile is left, so the empty body only drives
    // it to the end.
    while (tracer.Step()) {
    }
    // The simplification test depends on this choice, because only FinalResult applies the params
    // tolerance to the polylines.
    return final ? tracer.FinalResult() : tracer.PartialResult();
}

// Ground with a kerb along y = edgeY, rising by `rise` toward +y; no points
// where hidden(x) holds.
SceneSurface Curb(double rise, double edgeY = 0.5, std::function<bool(double)> hidden = {})
{
    // Captured by value because the lambda is stored as a SceneSurface and outlives the arguments.
    // With Curb(0.15), the point (3, 0.6) gives 0.15 and (3, 0.4) gives 0, so the edge lies at y =
    // 0.5 wherever it is not hidden.
    return [=](double x, double y) {
        if (hidden && hidden(x))
            return kNaN;
        return y >= edgeY ? rise : 0.0;
    };
}

std::vector<EdgePoint> Scene(const SceneSurface& surface, double length = 20.0, double spacing = 0.05)
{
    // The grid reaches 2 m beyond each end of the guide and 2.6 m to either side of it.
    return SurfacePoints(surface, -2.0, length + 2.0, -2.6, 2.6, spacing, 11);
}

} // namespace

// Each private slot is one Qt test; a slot with a _data twin runs once per table row and reads its
// columns with QFETCH.
class EdgeTracerTest : public QObject
{
    Q_OBJECT

private slots:
    void stations_data()
    {
        QTest::addColumn<double>("length");
        QTest::addColumn<double>("spacing");
        QTest::addColumn<std::vector<double>>("expected");
        // Stations fall at multiples of the spacing, and the guide end is always added, so a
        // shorter last gap remains: with a spacing of 3 the last step runs from 9 to 10.
        QTest::newRow("10 m by 2") << 10.0 << 2.0 << std::vector<double>{0, 2, 4, 6, 8, 10};
        QTest::newRow("10 m by 3") << 10.0 << 3.0 << std::vector<double>{0, 3, 6, 9, 10};
        QTest::newRow("10 m by 4") << 10.0 << 4.0 << std::vector<double>{0, 4, 8, 10};
        QTest::newRow("10 m by 3.5") << 10.0 << 3.5 << std::vector<double>{0, 3.5, 7, 10};
        // A guide shorter than one spacing keeps only its end station, 0.55, and not its start.
        QTest::newRow("0.55 m by 2") << 0.55 << 2.0 << std::vector<double>{0.55};
    }
    void stations()
    {
        QFETCH(double, length);
        QFETCH(double, spacing);
        QFETCH(std::vector<double>, expected);
        EdgeTracer tracer(Params(SidewalkEdge, spacing));
        std::string error;
        QVERIFY(tracer.Init({{0, 0, 0}, {length, 0, 0}}, 100.0, error));
        QCOMPARE(Stations(tracer), expected);
    }

    void automaticSpacing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("density");
        QTest::addColumn<double>("spacing");
        // The first two rows fit spacing = 4 / √density: 4 / √100 = 0.4 and 4 / √4 = 2.0. At 400
        // points/m² that rule gives 0.2, which the table expects raised to 0.25. With no points
        // the table expects 2.0, and wires at 100 points/m² expect 0.5 rather than 0.4.
        QTest::newRow("100 points/m2") << int(SidewalkEdge) << 100.0 << 0.4;
        QTest::newRow("4 points/m2") << int(RoadEdge) << 4.0 << 2.0;
        QTest::newRow("400 points/m2, clamped") << int(RailHead) << 400.0 << 0.25;
        QTest::newRow("no points") << int(RoadShoulder) << 0.0 << 2.0;
        QTest::newRow("wires") << int(Wires) << 100.0 << 0.5;
    }
    void automaticSpacing()
    {
        QFETCH(int, kind);
        QFETCH(double, density);
        QFETCH(double, spacing);
        EdgeTracer tracer(Params(kind));
        std::string error;
        QVERIFY(tracer.Init(kStraight10, density, error));
        // Compared with a tolerance because the spacing is computed from the density in floating
        // point.
        QVERIFY(std::abs(tracer.Spacing() - spacing) < 1e-12);
        // Params(kind) leaves the spacing at 0, so the result must report that the spacing was
        // chosen automatically.
        QVERIFY(tracer.FinalResult().autoSpacing);
    }

    void shortGuides_data()
    {
        QTest::addColumn<std::vector<EdgePoint>>("guide");
        // Every row is under the 0.5 m minimum. The repeated vertex is 5 m higher but only 0.00001
        // m away in plan, and it is still rejected, so the measured length ignores the height
        // difference.
        QTest::newRow("one vertex") << std::vector<EdgePoint>{{1, 1, 0}};
        QTest::newRow("repeated vertex") << std::vector<EdgePoint>{{1, 1, 0}, {1, 1.00001, 5}};
        QTest::newRow("0.3 m") << std::vector<EdgePoint>{{0, 0, 0}, {0.3, 0, 0}};
    }
    void shortGuides()
    {
        QFETCH(std::vector<EdgePoint>, guide);
        EdgeTracer tracer(Params(SidewalkEdge));
        std::string error;
        QVERIFY(!tracer.Init(guide, 100.0, error));
        QCOMPARE(QString::fromStdString(error), "The guide polyline is too short (at least 0.5 m is needed).");
    }

    // A right-angle corner gets extra stations until neighbouring tangents
    // differ by at most 10 degrees or stations are 0.1 m apart.
    void cornerIsRefined()
    {
        EdgeTracer tracer(Params(SidewalkEdge, 2.0));
        std::string error;
        QVERIFY(tracer.Init({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, 100.0, error));
        const std::vector<EdgeProfile>& profiles = tracer.Profiles();
        // Without refinement, a 20 m guide at 2 m spacing has 11 stations, so more than 11 shows
        // that extra stations were added.
        QVERIFY(profiles.size() > 11);
        for (size_t i = 1; i < profiles.size(); ++i) {
            // The tangents are unit vectors, so their dot product is the cosine of the turn.
            // Clamping stops rounding just past ±1 from making acos return NaN.
            const double angle =
                std::acos(std::clamp(profiles[i].tx * profiles[i - 1].tx + profiles[i].ty * profiles[i - 1].ty, -1.0, 1.0));
            // 0.17453292519943295 is 10 degrees in radians.
            QVERIFY(angle <= 0.17453292519943295 + 1e-12 || profiles[i].station - profiles[i - 1].station <= 0.1 + 1e-12);
        }
        // Away from the corner the guide is straight; at the corner it bends.
        QCOMPARE(profiles[1].radius, 1e9);
        const auto corner = std::find_if(profiles.begin(), profiles.end(),
                                         [](const EdgeProfile& p) { return std::abs(p.station - 10.0) < 1e-9; });
        // The profile at the corner vertex, station 10, must report a tight bend.
        QVERIFY(corner != profiles.end() && corner->radius < 10.0);
    }

    // Bin width and sparseness follow the measured density: rows of points
    // 0.25 m either side of each station, `across` apart.
    void binWidthFromDensity_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("across");
        QTest::addColumn<bool>("sparse");
        QTest::addColumn<double>("bin");
        QTest::addColumn<double>("slab");
        // Rows every 0.5 m along x and `across` apart in y give 2 / across points per square
        // metre, so 1/15 gives 30 and 0.1 gives 20. At 20 points/m² the sidewalk profile becomes
        // sparse, with wider bins and a thinner slab, while the shoulder profile does not, so the
        // sparseness threshold depends on the edge kind.
        QTest::newRow("30 points/m2, sidewalk") << int(SidewalkEdge) << 1.0 / 15.0 << false << 1.0 / 12.0 << 2.0;
        QTest::newRow("20 points/m2, sidewalk") << int(SidewalkEdge) << 0.1 << true << 0.2 << 1.25;
        QTest::newRow("20 points/m2, shoulder") << int(RoadShoulder) << 0.1 << false << 0.125 << 2.0;
    }
    void binWidthFromDensity()
    {
        QFETCH(int, kind);
        QFETCH(double, across);
        QFETCH(bool, sparse);
        QFETCH(double, bin);
        QFETCH(double, slab);
        std::vector<EdgePoint> points;
        // Starting at -2.75 puts the rows at x = n - 0.25 and n + 0.25 around every integer
        // station n.
        for (double x = -2.75; x < 13.0; x += 0.5) {
            for (double y = -2.0 + across / 2.0; y < 2.0; y += across)
                points.push_back({x, y, 0.0});
        }
        EdgeTracer tracer(Params(kind, 1.0));
        std::string error;
        QVERIFY(tracer.Init(kStraight10, 30.0, error));
        tracer.AddCorridorPoints(points, 0);
        // The second Step finishes profile 1 at station 1. Init gets the same density of 30 in all
        // three rows, so the differences must come from the points measured near that station.
        QVERIFY(tracer.Step() && tracer.Step());
        const EdgeProfile& p = tracer.Profiles()[1];
        QCOMPARE(p.sparse, sparse);
        QVERIFY2(std::abs(p.binWidth - bin) < 1e-6, qPrintable(QString::number(p.binWidth)));
        QVERIFY2(std::abs(p.slabThickness - slab) < 1e-6, qPrintable(QString::number(p.slabThickness)));
    }

    // Points are sorted into slices by station; one 3.2 m before the start
    // falls into none, and a point of another segment is left to its piece.
    void corridorPointsBeforeTheStart()
    {
        EdgeTracer tracer(Params(SidewalkEdge, 1.0));
        std::string error;
        QVERIFY(tracer.Init(kStraight10, 100.0, error));
        std::vector<EdgePoint> points;
        for (int i = 0; i < 40; ++i)
            points.push_back({-3.2, -1.0 + 0.05 * i, 0.0});
        tracer.AddCorridorPoints(points, 0);
        QVERIFY(tracer.Step());
        // Profile 0 at station 0 sees none of the points at x = -3.2, so it measures zero density
        // and is flagged sparse.
        QCOMPARE(tracer.Profiles()[0].density, 0.0);
        QVERIFY(tracer.Profiles()[0].sparse);
    }

    // One table over whole traces on synthetic ground.
    void traces_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<SceneSurface>("surface");
        QTest::addColumn<double>("guideZ");
        QTest::addColumn<int>("polylines");
        QTest::addColumn<int>("bridges");
        QTest::addColumn<int>("bridgedProfiles");
        QTest::addColumn<double>("edgeY");
        QTest::addColumn<double>("edgeZ");

        // The same 15 cm kerb gives its top, z 0.15, as the sidewalk edge and its foot, z 0, as
        // the road edge. The 40 cm and 4 cm steps give no edge for the sidewalk kind.
        QTest::newRow("15 cm curb, sidewalk edge") << int(SidewalkEdge) << Curb(0.15) << 0.0 << 1 << 0 << 0 << 0.5 << 0.15;
        QTest::newRow("15 cm curb, road edge") << int(RoadEdge) << Curb(0.15) << 0.0 << 1 << 0 << 0 << 0.5 << 0.0;
        QTest::newRow("40 cm step") << int(SidewalkEdge) << Curb(0.40) << 0.0 << 0 << 0 << 0 << 0.0 << 0.0;
        QTest::newRow("4 cm step") << int(SidewalkEdge) << Curb(0.04) << 0.0 << 0 << 0 << 0 << 0.0 << 0.0;
        // Hiding 9.5 < x < 11.5 empties stations 10 and 11; one bridge joins them, and they count
        // as 2 bridged and 2 sparse profiles.
        QTest::newRow("curb hidden for two profiles")
            << int(SidewalkEdge) << Curb(0.15, 0.5, [](double x) { return x > 9.5 && x < 11.5; }) << 0.0 << 1 << 1
            << 2 << 0.5 << 0.15;
        // Hiding 6.5 < x < 12.5 empties the six stations 7 to 12, which is too long a gap to
        // bridge, so the edge splits into two polylines.
        QTest::newRow("gap beyond the look-back")
            << int(SidewalkEdge) << Curb(0.15, 0.5, [](double x) { return x > 6.5 && x < 12.5; }) << 0.0 << 2 << 0
            << 0 << 0.5 << 0.15;
        QTest::newRow("ramp")
            << int(SidewalkEdge) << SceneSurface([](double, double y) { return 0.2 * y; }) << 0.0 << 0 << 0 << 0
            << 0.0 << 0.0;
        QTest::newRow("7 degree shoulder")
            << int(RoadShoulder)
            << SceneSurface([](double, double y) { return y > 0.5 ? (y - 0.5) * std::tan(7.0 * M_PI / 180) : 0.0; })
            << 0.0 << 0 << 0 << 0 << 0.0 << 0.0;
        QTest::newRow("8 degree shoulder")
            << int(RoadShoulder)
            << SceneSurface([](double, double y) { return y > 0.5 ? (y - 0.5) * std::tan(8.5 * M_PI / 180) : 0.0; })
            << 0.0 << 1 << 0 << 0 << 0.5 << 0.0;
        // The rail head spans y 0.3 to 0.37, so the expected edge is its centre, 0.335. The
        // one-sided row removes all ground left of the rail and still expects the same point.
        QTest::newRow("two-sided rail")
            << int(RailHead) << SceneSurface([](double, double y) { return y > 0.3 && y < 0.37 ? 0.15 : 0.0; }) << 0.0
            << 1 << 0 << 0 << 0.335 << 0.15;
        QTest::newRow("one-sided rail")
            << int(RailHead)
            << SceneSurface([](double, double y) { return y < 0.3 ? kNaN : (y < 0.37 ? 0.15 : 0.0); }) << 0.0 << 1
            << 0 << 0 << 0.335 << 0.15;
        // The kerb is still found with the guide 3 m above the ground.
        QTest::newRow("guide 3 m above the ground") << int(SidewalkEdge) << Curb(0.15) << 3.0 << 1 << 0 << 0 << 0.5
                                                     << 0.15;
    }
    void traces()
    {
        QFETCH(int, kind);
        QFETCH(SceneSurface, surface);
        QFETCH(double, guideZ);
        QFETCH(int, polylines);
        QFETCH(int, bridges);
        QFETCH(int, bridgedProfiles);
        QFETCH(double, edgeY);
        QFETCH(double, edgeZ);
        // A spacing of 1 over 20 m gives 21 profiles.
        const EdgeTraceResult result = Trace(Params(kind, 1.0), Scene(surface), 20.0, guideZ);
        QCOMPARE(result.profilesDone, result.profilesTotal);
        QCOMPARE(int(result.polylines.size()), polylines);
        QCOMPARE(int(result.bridges.size()), bridges);
        QCOMPARE(int(result.bridgedProfiles), bridgedProfiles);
        if (polylines == 0)
            return;
        // The sparse count equals the number of hidden profiles: 2 for the bridged gap, 6 for the
        // split one, and none otherwise.
        QCOMPARE(result.sparseProfiles, std::uint64_t(0) + (bridges ? 2 : 0) + (polylines == 2 ? 6 : 0));
        for (const EdgePoint& p : result.points) {
            QVERIFY2(std::abs(p.y - edgeY) < 0.05, qPrintable(QString::number(p.y)));
            QVERIFY2(std::abs(p.z - edgeZ) < 0.02, qPrintable(QString::number(p.z)));
        }
        // Only a single unbroken edge must be found at every profile, with one vertex per profile.
        if (bridges == 0 && polylines == 1) {
            QCOMPARE(result.foundProfiles, result.profilesDone);
            QCOMPARE(result.polylines[0].size(), size_t(result.profilesDone));
        }
    }

    // Only the final result is simplified.
    void simplification()
    {
        const std::vector<EdgePoint> points = Scene(Curb(0.15));
        const EdgeTraceResult partial = Trace(Params(SidewalkEdge, 1.0, 0.02), points, 20.0, 0.0, false);
        const EdgeTraceResult kept = Trace(Params(SidewalkEdge, 1.0, 0.0), points);
        const EdgeTraceResult simplified = Trace(Params(SidewalkEdge, 1.0, 0.02), points);
        QCOMPARE(partial.polylines.at(0).size(), size_t(21));
        QCOMPARE(kept.polylines.at(0).size(), size_t(21));
        // A straight kerb drops from 21 vertices to a few when simplified with 0.02 m, while
        // result.points keeps all 21 traced points.
        QVERIFY(simplified.polylines.at(0).size() < 5);
        QCOMPARE(simplified.points.size(), size_t(21));
    }

    void simplifyPolyline()
    {
        const std::vector<EdgePoint> line{{0, 0, 0}, {1, 0.01, 0}, {2, 0, 0}, {3, 0.5, 0}, {4, 0, 0}};
        // Tolerance 0 keeps all five vertices. At 0.02, the vertex (1, 0.01) lies 0.01 off the
        // line from (0,0) to (2,0) and is dropped, but the 0.5 spike at x 3 stays, leaving 0, 2, 3
        // and 4. At 1.0 the spike is dropped too, and only the endpoints remain.
        QCOMPARE(SimplifyPolyline(line, 0.0).size(), size_t(5));
        const std::vector<EdgePoint> kept = SimplifyPolyline(line, 0.02);
        QCOMPARE(kept.size(), size_t(4));
        QCOMPARE(kept[2].x, 3.0);
        QCOMPARE(SimplifyPolyline(line, 1.0).size(), size_t(2));
    }

    void windowedFit()
    {
        // Values follow 1 + 0.5s + 0.25s², and station 20 lies far from the others.
        const std::vector<double> stations{0, 1, 2, 3, 4, 20};
        const std::vector<int> groups{0, 0, 0, 0, 0, 0};
        std::vector<double> values;
        for (double s : stations)
            values.push_back(1.0 + 0.5 * s + 0.25 * s * s);
        // Evaluated at 2.5 with a window of 10, the fit reproduces the quadratic exactly: 1 + 1.25
        // + 1.5625 = 3.8125.
        QVERIFY(std::abs(WindowedFitValue(values, stations, groups, 0, 2.5, 10.0) - (1.0 + 1.25 + 0.25 * 6.25)) < 1e-9);
        // Around station 20 with a window of 2, only index 5 is present, and its own value comes
        // back unchanged.
        QCOMPARE(WindowedFitValue(values, stations, groups, 5, 20.0, 2.0), values[5]);
        // No station lies within 2 of 50, so the result is NaN.
        QVERIFY(std::isnan(WindowedFitValue(values, stations, groups, 0, 50.0, 2.0)));
        const std::vector<int> split{0, 0, 1, 1, 1, 1};
        // With group 1 split off, index 0 sees only stations 0 and 1. The result, 1.375, is the
        // straight line through (0, 1) and (1, 1.75) at 0.5, not the quadratic's 1.3125, so two
        // points give a linear fit.
        QVERIFY(std::abs(WindowedFitValue(values, stations, split, 0, 0.5, 2.0) - 1.375) < 1e-9);
    }

    // Several edges: two curbs 3 m apart become two polylines; a patch
    // along 3 m of the road gives tracks too short to keep, which do not
    // stop the search.
    void multipleEdges_data()
    {
        QTest::addColumn<bool>("patch");
        QTest::newRow("two curbs") << false;
        QTest::newRow("two curbs and a short patch") << true;
    }
    void multipleEdges()
    {
        QFETCH(bool, patch);
        const SceneSurface twoCurbs = [patch](double x, double y) {
            if (patch && x > 8.0 && x < 11.0 && y > -0.2 && y < 0.4)
                return 0.1;
            return std::abs(y) > 1.5 ? 0.15 : 0.0;
        };
        const EdgeTraceResult result = Trace(Params(MultipleEdges, 0.5), Scene(twoCurbs));
        // A spacing of 0.5 over 20 m gives 41 profiles.
        QCOMPARE(result.profilesDone, std::uint64_t(41));
        QCOMPARE(result.polylines.size(), size_t(2));
        // Every profile must still find an edge, so the short tracks of the patch neither survive
        // nor interrupt the kerbs.
        QCOMPARE(result.foundProfiles, result.profilesDone);
        for (const auto& line : result.polylines) {
            for (const EdgePoint& p : line)
                QVERIFY(std::abs(std::abs(p.y) - 1.5) < 0.1);
        }
    }

    // Wires: guides drawn at wire height; one 3-point wire per profile.
    void wires_data()
    {
        QTest::addColumn<int>("wires");
        QTest::addColumn<int>("polylines");
        QTest::newRow("one wire") << 1 << 1;
        QTest::newRow("three wires") << 3 << 3;
    }
    void wires()
    {
        QFETCH(int, wires);
        QFETCH(int, polylines);
        std::vector<EdgePoint> points;
        for (int w = 0; w < wires; ++w) {
            // The wires lie at y -1, -0.2 and 0.6, rising 0.2 m each, and sag as 0.001(x - 10)² to
            // their lowest point at x 10, with a point every 0.3 m.
            for (double x = -1.0; x <= 21.0; x += 0.3)
                points.push_back({x, -1.0 + 0.8 * w, 10.0 + 0.2 * w + 0.001 * (x - 10.0) * (x - 10.0)});
        }
        // A guide height of 10.2 is the middle wire's lowest point when there are three wires.
        const EdgeTraceResult result = Trace(Params(Wires), points, 20.0, 10.2);
        QCOMPARE(int(result.polylines.size()), polylines);
        for (const auto& line : result.polylines)
            QVERIFY(line.size() >= 30);
    }
};

KORVANE_TEST(EdgeTracerTest)
#include "EdgeTracerTest.moc"
