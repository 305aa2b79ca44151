#include "geometry/RaySurfaceHit.h"
#include "support/TestRegistry.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>

using namespace korvane;

namespace {

// Ground z = 100 + 0.2 x - 0.1 y around the origin, sampled at 16 points a
// square metre with `noise` either side, plus what a case adds.
std::vector<Vec3d> Ground(double noise, quint32 seed)
{
    QRandomGenerator random(seed);
    std::vector<Vec3d> points;
    for (int i = 0; i < 16 * 20 * 20; ++i) {
        const double x = -10.0 + 20.0 * random.generateDouble();
        const double y = -10.0 + 20.0 * random.generateDouble();
        points.push_back({x, y, 100.0 + 0.2 * x - 0.1 * y + noise * (2.0 * random.generateDouble() - 1.0)});
    }
    return points;
}

double GroundZ(const Vec3d& p)
{
    return 100.0 + 0.2 * p.x - 0.1 * p.y;
}

PointGatherer Gatherer(const std::vector<Vec3d>& points)
{
    return [&points](const Vec3d& centre, double radius, std::vector<Vec3d>& out) {
        for (const Vec3d& p : points) {
            if (Length(p - centre) <= radius)
                out.push_back(p);
        }
    };
}

// A ray from a camera `distance` away at `elevation` degrees that meets the
// ground at (1, 2); the guess lies `off` metres towards the camera from there,
// as a depth read off point sprites does.
RaySurfaceQuery Looking(double elevation, double distance, double off)
{
    const Vec3d target{1.0, 2.0, 100.0 + 0.2 - 0.2};
    const double e = elevation * M_PI / 180.0;
    const Vec3d back{0.0, -std::cos(e), std::sin(e)};
    RaySurfaceQuery query;
    query.origin = target + back * distance;
    query.direction = back * -1.0;
    query.guess = target + back * off;
    query.radius = 0.6;
    query.maxRadius = 10.0;
    return query;
}

} // namespace

class RaySurfaceHitTest : public QObject
{
    Q_OBJECT

private slots:
    // The hit lies on the ground the points sample, wherever the guess was.
    void hitsTheSampledGround_data()
    {
        QTest::addColumn<double>("elevation");
        QTest::addColumn<double>("off");
        QTest::addColumn<double>("noise");
        QTest::addColumn<int>("extra"); // 0 none, 1 stray returns above, 2 a wall beside
        QTest::newRow("tilted, guess 30 cm in front") << 40.0 << 0.3 << 0.025 << 0;
        QTest::newRow("grazing, guess 50 cm in front") << 20.0 << 0.5 << 0.025 << 0;
        QTest::newRow("straight down, guess 20 cm behind") << 90.0 << -0.2 << 0.025 << 0;
        QTest::newRow("no noise, guess on the ray's far side") << 60.0 << -0.4 << 0.0 << 0;
        QTest::newRow("stray returns above the ground") << 40.0 << 0.3 << 0.025 << 1;
        QTest::newRow("a wall stands beside the spot") << 40.0 << 0.3 << 0.025 << 2;
    }

    void hitsTheSampledGround()
    {
        QFETCH(double, elevation);
        QFETCH(double, off);
        QFETCH(double, noise);
        QFETCH(int, extra);
        std::vector<Vec3d> points = Ground(noise, 11u);
        QRandomGenerator random(5u);
        for (int i = 0; i < 20 && extra == 1; ++i)
            points.push_back({2.0 * random.generateDouble(), 1.0 + 2.0 * random.generateDouble(),
                              100.3 + 1.2 * random.generateDouble()});
        for (int i = 0; i < 100 && extra == 2; ++i)
            points.push_back({1.5, 1.0 + 2.0 * random.generateDouble(), 100.0 + 3.0 * random.generateDouble()});
        const RaySurfaceQuery query = Looking(elevation, 300.0, off);
        Vec3d hit;
        QVERIFY(RaySurfaceHit(query, Gatherer(points), hit));
        QVERIFY2(std::abs(hit.z - GroundZ(hit)) <= std::max(0.5 * noise, 0.001),
                 qPrintable(QStringLiteral("%1 m off the ground").arg(hit.z - GroundZ(hit))));
        // And on the ray.
        const Vec3d d = Normalized(query.direction);
        const Vec3d along = hit - query.origin;
        QVERIFY(Length(along - d * Dot(along, d)) < 1e-6);
    }

    void refusesWhatGivesNoSurface_data()
    {
        QTest::addColumn<int>("shape");
        QTest::newRow("too few points within the largest radius") << 0;
        QTest::newRow("points on one line across the ray") << 1;
        QTest::newRow("the ray runs along the ground") << 2;
    }

    void refusesWhatGivesNoSurface()
    {
        QFETCH(int, shape);
        std::vector<Vec3d> points;
        RaySurfaceQuery query = Looking(45.0, 100.0, 0.0);
        if (shape == 0) {
            for (int i = 0; i < 8; ++i)
                points.push_back({1.0 + 0.1 * i, 2.0, 100.2});
        } else if (shape == 1) {
            for (int i = 0; i < 100; ++i)
                points.push_back({1.0 + 0.02 * (i - 50), 2.0, 100.2});
        } else {
            points = Ground(0.0, 3u);
            query.origin = {-50.0, 2.0, 100.0 - 10.0 - 0.1 * 2.0};
            query.direction = {1.0, 0.0, 0.2};
            query.guess = {1.0, 2.0, GroundZ({1.0, 2.0, 0.0})};
        }
        Vec3d hit{7.0, 8.0, 9.0};
        QVERIFY(!RaySurfaceHit(query, Gatherer(points), hit));
        QCOMPARE(hit.x, 7.0);
        QCOMPARE(hit.z, 9.0);
    }
};

KORVANE_TEST(RaySurfaceHitTest)
#include "RaySurfaceHitTest.moc"
