#include "../converter/LasFixture.h"
#include "ViewportFixture.h"
#include "converter/ConvertLasToOctree.h"
#include "octree/AsyncNodeLoader.h"
#include "octree/LodRenderManagerGL.h"
#include "octree/NodeMeshCache.h"
#include "octree/OctreeHierarchy.h"
#include "octree/OctreeLoader.h"
#include "octree/OctreeMetadata.h"
#include "support/TestRegistry.h"
#include "viewport/ViewerWidget.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>

using namespace korvane;
using namespace korvane::test;

namespace {

// A survey site of rolling ground in UTM-sized coordinates, 420 x 320 m, as
// an airborne scan samples it: 16 points a square metre with 2.5 cm of
// noise in a few working areas (the rest sparse, so the file stays small
// while the cloud spans what a surveyor frames), trees and a house on
// classes of their own.
constexpr double kWestX = 512000.0;
constexpr double kSouthY = 5480000.0;
constexpr double kWidth = 420.0;
constexpr double kDepth = 320.0;
constexpr double kNoise = 0.025;
constexpr double kDensity = 16.0;

double Ground(double x, double y)
{
    const double u = x - kWestX;
    const double v = y - kSouthY;
    return 231.0 + 6.0 * std::sin(u / 45.0) * std::cos(v / 60.0) + 2.0 * std::sin((u + v) / 23.0) + 0.02 * u;
}

struct Area {
    double x, y; // south-west corner, relative to the site
    double side;
};
// Where the views below look and hover.
constexpr Area kAreas[] = {{150, 110, 40}, {60, 40, 30}, {300, 200, 30}, {250, 60, 30}};

struct Tree {
    double x, y, height, crown;
};
constexpr Tree kTrees[] = {{168, 118, 14, 4}, {181, 140, 11, 3.5}, {72, 62, 9, 3}};
// A house: footprint corner, sides and eaves height over the ground.
constexpr double kHouse[] = {312, 205, 10, 8, 6};

bool NearObject(double u, double v, double clearance)
{
    for (const Tree& tree : kTrees) {
        if (std::hypot(u - tree.x, v - tree.y) < tree.crown + clearance)
            return true;
    }
    return u > kHouse[0] - clearance && u < kHouse[0] + kHouse[2] + clearance && v > kHouse[1] - clearance
           && v < kHouse[1] + kHouse[3] + clearance;
}

// Whether a tree or the house stands in the line of sight from the eye to
// a ground point (within the last 60 m before it, which is as far as an
// object of this site can hide the ground from the views below).
bool Hidden(const Vec3d& eye, const Vec3d& ground)
{
    const Vec3d towards = eye - ground;
    const double length = Length(towards);
    for (double s = 0.3; s < std::min(60.0 / std::max(std::hypot(towards.x, towards.y) / length, 1e-3), length);
         s += 0.25) {
        const Vec3d p = ground + towards * (s / length);
        const double u = p.x - kWestX, v = p.y - kSouthY;
        for (const Tree& tree : kTrees) {
            if (std::hypot(u - tree.x, v - tree.y) < tree.crown + 0.5
                && p.z < Ground(kWestX + tree.x, kSouthY + tree.y) + tree.height + 0.5)
                return true;
        }
        if (u > kHouse[0] - 0.5 && u < kHouse[0] + kHouse[2] + 0.5 && v > kHouse[1] - 0.5
            && v < kHouse[1] + kHouse[3] + 0.5 && p.z < Ground(kWestX + kHouse[0], kSouthY + kHouse[1]) + kHouse[4] + 0.5)
            return true;
    }
    return false;
}

std::vector<FixturePoint> SurveyPoints()
{
    QRandomGenerator random(4512u);
    const auto uniform = [&](double low, double high) { return low + (high - low) * random.generateDouble(); };
    std::vector<FixturePoint> points;
    const auto add = [&](double u, double v, double z, std::uint8_t cls, std::uint16_t grey) {
        FixturePoint p;
        p.x = kWestX + u;
        p.y = kSouthY + v;
        p.z = z;
        p.classification = cls;
        p.intensity = grey;
        p.red = p.green = p.blue = std::uint16_t(grey * 200);
        p.gpsTime = double(points.size()) * 1e-5;
        points.push_back(p);
    };
    const auto ground = [&](double u, double v) {
        add(u, v, Ground(kWestX + u, kSouthY + v) + uniform(-kNoise, kNoise), 2, 160);
    };
    // Sparse ground over the whole site.
    for (int i = 0; i < int(kWidth * kDepth * 0.15); ++i)
        ground(uniform(0, kWidth), uniform(0, kDepth));
    for (const Area& area : kAreas) {
        for (int i = 0; i < int(area.side * area.side * kDensity); ++i) {
            const double u = uniform(area.x, area.x + area.side);
            const double v = uniform(area.y, area.y + area.side);
            if (!NearObject(u, v, -0.5))
                ground(u, v);
        }
    }
    for (const Tree& tree : kTrees) {
        const double base = Ground(kWestX + tree.x, kSouthY + tree.y);
        for (int i = 0; i < int(tree.crown * tree.crown * 3.14 * kDensity * 2); ++i) {
            const double r = tree.crown * std::sqrt(random.generateDouble());
            const double a = uniform(0, 2 * M_PI);
            const double top = tree.height * (1.0 - 0.5 * (r / tree.crown) * (r / tree.crown));
            add(tree.x + r * std::cos(a), tree.y + r * std::sin(a), base + uniform(0.4, 1.0) * top, 5, 90);
        }
    }
    const double eaves = Ground(kWestX + kHouse[0], kSouthY + kHouse[1]) + kHouse[4];
    for (int i = 0; i < int(kHouse[2] * kHouse[3] * kDensity); ++i)
        add(uniform(kHouse[0], kHouse[0] + kHouse[2]), uniform(kHouse[1], kHouse[1] + kHouse[3]),
            eaves + uniform(-kNoise, kNoise), 6, 220);
    return points;
}

// Where a world point shows in the window, in logical pixels.
bool OnScreen(const PointCloudGLWidget& window, const Vec3d& p, QPoint& out)
{
    QPointF at;
    if (!WindowPosition(window, p, at))
        return false;
    out = QPoint(int(std::lround(at.x())), int(std::lround(at.y())));
    return out.x() >= 40 && out.y() >= 40 && out.x() < window.width() - 40 && out.y() < window.height() - 40;
}

// A camera `distance` from target, `elevation` degrees above the horizon,
// looking from `azimuth` degrees (0 from the south).
void LookAt(Camera& camera, Vec3d target, double distance, double elevation, double azimuth)
{
    const double e = elevation * M_PI / 180.0;
    const double a = azimuth * M_PI / 180.0;
    const Vec3d back{-std::sin(a) * std::cos(e), -std::cos(a) * std::cos(e), std::sin(e)};
    camera.SetFocalPoint(target.x, target.y, target.z);
    camera.SetPosition(target.x + back.x * distance, target.y + back.y * distance, target.z + back.z * distance);
    if (elevation > 89.0)
        camera.SetViewUp(std::sin(a), std::cos(a), 0.0);
    else
        camera.SetViewUp(0.0, 0.0, 1.0);
}

} // namespace

// Terrain snapping on a converted survey of rolling ground, seen as a
// surveyor sees it: from a few hundred metres, tilted, straight down and
// with the working area off the middle of the view. The snapped height is
// the ground's, within the spread of the points there, wherever the user
// hovers over open ground.
class ViewportSurveySnapTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Dir;
    std::string m_Folder;
    BoundingBox m_Box;

private slots:
    void initTestCase()
    {
        UseProgramSurfaceFormat();
        QVERIFY(m_Dir.isValid());
        const std::vector<FixturePoint> points = SurveyPoints();
        m_Box = {kWestX, kSouthY, 1e9, kWestX + kWidth, kSouthY + kDepth, -1e9};
        for (const FixturePoint& p : points) {
            m_Box.minZ = std::min(m_Box.minZ, p.z);
            m_Box.maxZ = std::max(m_Box.maxZ, p.z);
        }
        const QString las = m_Dir.path() + "/survey.laz";
        FixtureOptions options;
        options.compressed = true;
        QString error;
        QVERIFY2(WriteLasFixture(las, options, points, &error), qPrintable(error));
        m_Folder = (m_Dir.path() + "/survey_octree").toStdString();
        const std::string failure = ConvertLasToOctree(las.toStdString(), m_Folder, nullptr, {});
        QVERIFY2(failure.empty(), failure.c_str());
    }

    void snappedHeightsLieOnTheGround_data()
    {
        QTest::addColumn<int>("area");
        QTest::addColumn<double>("distance");
        QTest::addColumn<double>("elevation");
        QTest::addColumn<double>("azimuth");
        QTest::addColumn<QPointF>("pan"); // metres the view's middle lies off the area
        QTest::newRow("tilted 40 degrees from 300 m") << 0 << 300.0 << 40.0 << 20.0 << QPointF();
        QTest::newRow("tilted 25 degrees from 220 m") << 1 << 220.0 << 25.0 << 135.0 << QPointF();
        QTest::newRow("straight down from 400 m") << 2 << 400.0 << 90.0 << 0.0 << QPointF();
        QTest::newRow("panned, 55 degrees from 350 m") << 3 << 350.0 << 55.0 << 250.0 << QPointF(45.0, -30.0);
    }

    void snappedHeightsLieOnTheGround()
    {
        QFETCH(int, area);
        QFETCH(double, distance);
        QFETCH(double, elevation);
        QFETCH(double, azimuth);
        QFETCH(QPointF, pan);

        OctreeMetadata metadata{};
        QCOMPARE(ReadOctreeMetadata(m_Folder + "/metadata.json", metadata), Success);
        OctreeHierarchy hierarchy;
        QCOMPARE(hierarchy.Load(m_Folder + "/hierarchy.bin", metadata), Success);
        OctreeLoader reader(m_Folder, &metadata);
        QCOMPARE(reader.Open(), int(Success));
        AsyncNodeLoader loader(&reader, &hierarchy);
        loader.Start();
        NodeMeshCache cache(4000);

        ViewerWidget viewer;
        viewer.resize(800, 600);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        PointCloudGLWidget& window = *viewer.GlWidget();
        QVERIFY(QTest::qWaitFor([&] { return window.IsGlReady(); }, 30000));
        LodRenderManagerGL manager(&window, &hierarchy, &loader, &cache, "survey");
        manager.SetClipBox(m_Box);
        viewer.ResetLodTracking();
        viewer.AddLodManager(&manager);
        window.RegisterSnapCloud(&manager);
        window.SetSnapElementsMask(SnapTerrain);

        const Area& where = kAreas[area];
        const double cu = where.x + where.side / 2, cv = where.y + where.side / 2;
        const Vec3d target{kWestX + cu + pan.x(), kSouthY + cv + pan.y(),
                           Ground(kWestX + cu + pan.x(), kSouthY + cv + pan.y())};
        LookAt(window.GetCamera(), target, distance, elevation, azimuth);
        window.NotifyCameraChanged();
        QVERIFY(QTest::qWaitFor(
            [&] {
                viewer.UpdateLod();
                return manager.PendingNodes().empty() && window.PendingUploadCount() == 0
                       && window.DrawnNodeCount() == manager.ResidentNodes().size() && window.DrawnNodeCount() > 0;
            },
            30000));
        QVERIFY(!ShownFrame(window).isNull());
        double nearClip = 0.0, farClip = 0.0;
        window.GetCamera().GetClippingRange(nearClip, farClip);

        // Hover over open ground of the area that the trees and the house
        // leave in sight.
        QRandomGenerator random(77u + quint32(area));
        int hovers = 0;
        double sum = 0.0, worst = 0.0;
        QString report;
        for (int attempt = 0; attempt < 400 && hovers < 24; ++attempt) {
            const double u = where.x + 3.0 + (where.side - 6.0) * random.generateDouble();
            const double v = where.y + 3.0 + (where.side - 6.0) * random.generateDouble();
            const Vec3d ground{kWestX + u, kSouthY + v, Ground(kWestX + u, kSouthY + v)};
            QPoint at;
            if (NearObject(u, v, 4.0) || Hidden(window.GetCamera().Position(), ground)
                || !OnScreen(window, ground, at))
                continue;
            QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(window.mapToGlobal(at)), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&window, &move);
            QVERIFY2(window.IsCursor3DValid(), qPrintable(QStringLiteral("no snap at (%1, %2)").arg(u).arg(v)));
            const Vec3d p = window.Cursor().position;
            const double error = p.z - Ground(p.x, p.y);
            // The cursor must also stay under the pointer: where it went in
            // plan is where the ground height is taken.
            QPoint shown;
            QVERIFY(OnScreen(window, p, shown));
            QVERIFY2((shown - at).manhattanLength() <= 2,
                     qPrintable(QStringLiteral("cursor shows at %1,%2, pointer at %3,%4")
                                    .arg(shown.x()).arg(shown.y()).arg(at.x()).arg(at.y())));
            report += QStringLiteral(" %1").arg(error * 100.0, 0, 'f', 1);
            sum += error;
            worst = std::max(worst, std::abs(error));
            ++hovers;
        }
        qInfo().noquote() << QStringLiteral("near %1 m, errors (cm):").arg(nearClip) << report;
        QVERIFY2(hovers >= 12, qPrintable(QStringLiteral("only %1 hovers on open ground").arg(hovers)));
        // The points there spread 2.5 cm either side of the ground.
        QVERIFY2(worst <= 0.05 && std::abs(sum / hovers) <= 0.02,
                 qPrintable(QStringLiteral("snapped heights off the ground by up to %1 cm, %2 cm on average:%3")
                                .arg(worst * 100.0, 0, 'f', 1)
                                .arg(sum / hovers * 100.0, 0, 'f', 1)
                                .arg(report)));

        window.UnregisterSnapCloud(&manager);
        viewer.RemoveLodManager(&manager);
        viewer.StopLodTracking();
        manager.Clear();
        loader.Stop();
    }
};

KORVANE_TEST(ViewportSurveySnapTest)
#include "ViewportSurveySnapTest.moc"
