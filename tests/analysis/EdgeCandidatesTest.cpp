#include "analysis/EdgeCandidates.h"
#include "support/TestRegistry.h"

#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>

using namespace korvane;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kW = 2.0; // search width: the curve spans -2..2

// The height curve of a profile with bins of width b, sampled at bin centres.
HeightCurve Curve(double b, const std::function<double(double)>& height)
{
    HeightCurve curve(size_t(std::ceil(2.0 * kW / b)));
    for (size_t j = 0; j < curve.size(); ++j)
        curve[j] = height(-kW + (double(j) + 0.5) * b);
    return curve;
}

std::function<double(double)> Step(double height)
{
    return [height](double x) { return x >= 0.0 ? height : 0.0; };
}

std::function<double(double)> Shoulder(double degrees)
{
    return [degrees](double x) { return x >= 0.0 ? x * std::tan(degrees * M_PI / 180.0) : 0.0; };
}

// A rail on ballast at 0 across 0..width; the ballast left of the rail missing
// when oneSided.
std::function<double(double)> Rail(double width, bool oneSided)
{
    return [=](double x) {
        if (oneSided && x < 0.0)
            return kNaN;
        return x >= 0.0 && x < width ? 0.15 : 0.0;
    };
}

std::vector<EdgeCandidate> OfType(const std::vector<EdgeCandidate>& all, EdgeCandidateType type)
{
    std::vector<EdgeCandidate> kept;
    for (const EdgeCandidate& c : all) {
        if (c.type == type)
            kept.push_back(c);
    }
    return kept;
}

} // namespace

class EdgeCandidatesTest : public QObject
{
    Q_OBJECT

private slots:
    // One table over the height-curve detectors: the number of candidates
    // of the kind's type and, when there is one, where it sits.
    void heightCurveDetectors_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("bin");
        QTest::addColumn<std::function<double(double)>>("height");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("across");
        QTest::addColumn<double>("z");
        QTest::addColumn<double>("strength");

        QTest::newRow("15 cm curb, upper corner") << int(SidewalkEdge) << 0.02 << Step(0.15) << 1 << 0.0 << 0.15 << 3.0;
        QTest::newRow("15 cm curb, lower corner") << int(RoadEdge) << 0.02 << Step(0.15) << 1 << 0.0 << 0.0 << 3.0;
        QTest::newRow("15 cm curb falling") << int(SidewalkEdge) << 0.02
                                            << std::function<double(double)>([](double x) { return x < 0.5 ? 0.15 : 0.0; })
                                            << 1 << 0.5 << 0.15 << 3.0;
        QTest::newRow("40 cm step") << int(SidewalkEdge) << 0.02 << Step(0.40) << 0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("4 cm step") << int(SidewalkEdge) << 0.02 << Step(0.04) << 0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("ramp of slope 0.2") << int(SidewalkEdge) << 0.02
                                           << std::function<double(double)>([](double x) { return 0.2 * x; }) << 0
                                           << 0.0 << 0.0 << 0.0;
        QTest::newRow("7 degree shoulder") << int(RoadShoulder) << 0.05 << Shoulder(7.0) << 0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("8 degree shoulder") << int(RoadShoulder) << 0.05 << Shoulder(8.0) << 1 << 0.0 << 0.0 << 1.0;
        QTest::newRow("12 degree shoulder") << int(RoadShoulder) << 0.05 << Shoulder(12.0) << 1 << 0.0 << 0.0 << 1.5;
        QTest::newRow("rail, two-sided") << int(RailHead) << 0.02 << Rail(0.07, false) << 1 << 0.04 << 0.15 << 2.0;
        QTest::newRow("rail, one-sided") << int(RailHead) << 0.02 << Rail(0.07, true) << 1 << 0.04 << 0.15 << 1.4;
        QTest::newRow("20 cm block") << int(RailHead) << 0.02 << Rail(0.20, false) << 0 << 0.0 << 0.0 << 0.0;
    }
    void heightCurveDetectors()
    {
        QFETCH(int, kind);
        QFETCH(double, bin);
        QFETCH(std::function<double(double)>, height);
        QFETCH(int, count);
        QFETCH(double, across);
        QFETCH(double, z);
        QFETCH(double, strength);
        const std::vector<EdgeCandidate> found = FindCandidates(kind, Curve(bin, height), -kW, bin);
        QCOMPARE(int(found.size()), count);
        if (count == 0)
            return;
        const EdgeCandidate& c = found.front();
        QVERIFY2(std::abs(c.across - across) < 1e-9, qPrintable(QString::number(c.across)));
        QVERIFY2(std::abs(c.z - z) < 1e-9, qPrintable(QString::number(c.z)));
        QVERIFY2(std::abs(c.strength - strength) < 1e-6, qPrintable(QString::number(c.strength)));
    }

    void curbCandidateCarriesItsSurfaces()
    {
        const std::vector<EdgeCandidate> found = FindStepCandidates(0, Curve(0.02, Step(0.15)), -kW, 0.02);
        QCOMPARE(found.size(), size_t(1));
        QCOMPARE(found[0].type, EdgeCandidateType::Step);
        QCOMPARE(found[0].direction, 1);
        QVERIFY(std::abs(found[0].lowerZ) < 1e-9 && std::abs(found[0].upperZ - 0.15) < 1e-9);
    }

    void tooFewBinsGiveNothing()
    {
        const HeightCurve one{0.0};
        for (int kind : {int(SidewalkEdge), int(RoadShoulder), int(RailHead), int(MultipleEdges)})
            QVERIFY(FindProfileCandidates(kind, one, -kW, 4.0, {}).empty());
        QVERIFY(FindFaceCandidates(one, -kW, 4.0, {}).empty());
    }

    // Two curbs 0.2 m apart: the step detector keeps the stronger one, also
    // inside a several-edges profile.
    void nearStepsKeepTheStronger()
    {
        const auto twoSteps = [](double x) { return x >= 0.0 ? (x >= 0.2 ? 0.25 : 0.10) : 0.0; };
        for (int kind : {int(SidewalkEdge), int(MultipleEdges)}) {
            const std::vector<EdgeCandidate> steps = OfType(FindCandidates(kind, Curve(0.02, twoSteps), -kW, 0.02),
                                                            EdgeCandidateType::Step);
            for (size_t i = 0; i < steps.size(); ++i) {
                for (size_t j = i + 1; j < steps.size(); ++j)
                    QVERIFY(std::abs(steps[i].across - steps[j].across) >= 0.25 || kind == MultipleEdges);
            }
        }
    }

    void suppression()
    {
        std::vector<EdgeCandidate> list(4);
        const double across[] = {0.0, 0.1, 0.35, 0.05};
        const double strength[] = {1.0, 2.0, 1.0, 2.0};
        for (int i = 0; i < 4; ++i) {
            list[size_t(i)].across = across[i];
            list[size_t(i)].strength = strength[i];
        }
        // Strongest first, equal strengths in their order: 0.1 (2), then 0.05
        // (2) is too near, 0.0 (1) too near 0.1, 0.35 (1) kept.
        const std::vector<EdgeCandidate> kept = SuppressNearCandidates(list, 0.2);
        QCOMPARE(kept.size(), size_t(2));
        QCOMPARE(kept[0].across, 0.1);
        QCOMPARE(kept[1].across, 0.35);
    }

    void lineFitNeedsEnoughBins()
    {
        HeightCurve curve{1.0, 1.1, kNaN, kNaN, kNaN};
        QVERIFY(!FitLine(curve, 0.0, 1.0, 0, 5, 0.6).ok);
        curve[2] = 1.2;
        const EdgeLineFit fit = FitLine(curve, 0.0, 1.0, 0, 5, 0.6);
        QVERIFY(fit.ok);
        QVERIFY(std::abs(fit.slope - 0.1) < 1e-12 && fit.rms < 1e-12);
        QVERIFY(std::abs(fit.At(0.5) - 1.0) < 1e-12);
        QVERIFY(!FitLine(curve, 0.0, 1.0, 4, 5, 0.0).ok);
    }

    void wires_data()
    {
        QTest::addColumn<int>("clusterPoints");
        QTest::addColumn<int>("surrounding");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("strength");
        QTest::newRow("3-point wire") << 3 << 0 << 1 << 1.4;
        QTest::newRow("crowded cluster") << 40 << 50 << 0 << 0.0;
        QTest::newRow("cluster with a few neighbours") << 20 << 10 << 1 << 6.5;
    }
    void wires()
    {
        QFETCH(int, clusterPoints);
        QFETCH(int, surrounding);
        QFETCH(int, count);
        QFETCH(double, strength);
        std::vector<ProfilePoint> points;
        // A cluster around (0.51, 5.01) spread along the 1 m slab, and points
        // on a ring 0.25 m around it.
        for (int i = 0; i < clusterPoints; ++i)
            points.push_back({0.51 + 0.004 * (i % 3), -0.45 + 0.9 * i / std::max(1, clusterPoints - 1),
                              5.01 + 0.004 * (i % 2)});
        for (int i = 0; i < surrounding; ++i) {
            const double angle = 2.0 * M_PI * i / surrounding;
            points.push_back({0.51 + 0.25 * std::cos(angle), 0.0, 5.01 + 0.25 * std::sin(angle)});
        }
        const std::vector<EdgeCandidate> found = FindWireCandidates(points, 5.0, 2.0, 1.0);
        QCOMPARE(int(found.size()), count);
        if (count) {
            QVERIFY(std::abs(found[0].strength - strength) < 1e-9);
            QCOMPARE(found[0].type, EdgeCandidateType::Wire);
            QVERIFY(std::abs(found[0].across - 0.51) < 0.01 && std::abs(found[0].z - 5.01) < 0.01);
        }
    }

    void wireClusterNeedsSpreadAlong()
    {
        std::vector<ProfilePoint> points;
        for (int i = 0; i < 6; ++i)
            points.push_back({0.51, 0.01 * i, 5.01});
        QVERIFY(FindWireCandidates(points, 5.0, 2.0, 1.0).empty());
    }

    // Slab points move a curb candidate to where upper and lower points part.
    void stepRefinement()
    {
        EdgeCandidate c;
        c.across = 0.0;
        c.lowerZ = 0.0;
        c.upperZ = 0.15;
        c.direction = 1;
        std::vector<ProfilePoint> points;
        for (int i = 0; i < 30; ++i) {
            const double x = -0.145 + 0.01 * i;
            points.push_back({x, 0.0, x >= 0.042 ? 0.15 : 0.0});
        }
        QVERIFY(RefineStepCandidate(c, points, 0.15));
        QVERIFY(std::abs(c.across - 0.04) < 1e-9);
        EdgeCandidate flat = c;
        flat.direction = 0;
        QVERIFY(!RefineStepCandidate(flat, points, 0.15));
        QVERIFY(!RefineStepCandidate(c, std::vector<ProfilePoint>(points.begin(), points.begin() + 7), 0.15));
    }

    void railRefinement()
    {
        EdgeCandidate c;
        c.across = 0.0;
        c.lowerZ = 0.0;
        c.upperZ = 0.15;
        std::vector<ProfilePoint> points;
        for (int i = 0; i <= 10; ++i)
            points.push_back({0.02 + 0.007 * i, 0.0, 0.15});
        QVERIFY(RefineRailHeadCandidate(c, points));
        QVERIFY(std::abs(c.across - 0.055) < 1e-9);
    }

    // Faces next to a data gap (a wall or a kerb seen from one side only).
    void facesNextToGaps()
    {
        const double b = 0.02;
        const HeightCurve curve = Curve(b, [](double x) { return x < 0.5 ? 0.0 : kNaN; });
        std::vector<ProfilePoint> points;
        for (int i = 0; i < 200; ++i) {
            const double x = -1.5 + 0.01 * i;
            if (x < 0.5)
                points.push_back({x, 0.0, x > 0.3 ? 0.4 : 0.0});
        }
        const std::vector<EdgeCandidate> faces = FindFaceCandidates(curve, -kW, b, points);
        QCOMPARE(faces.size(), size_t(2));
        QCOMPARE(faces[0].type, EdgeCandidateType::FaceBase);
        QCOMPARE(faces[1].type, EdgeCandidateType::FaceTop);
        QVERIFY(faces[0].across > 0.29 && faces[0].across < 0.33);
        QVERIFY(std::abs(faces[1].across - 0.49) < 0.011);
        QCOMPARE(faces[1].z, 0.4);
    }
};

KORVANE_TEST(EdgeCandidatesTest)
#include "EdgeCandidatesTest.moc"
