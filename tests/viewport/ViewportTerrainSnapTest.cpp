#include "ViewportFixture.h"
#include "support/TestRegistry.h"

#include <QRandomGenerator>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>
#include <functional>

using namespace korvane;
using namespace korvane::test;

namespace {

// A generated ground: its height at a plan offset from the site centre.
struct Surface {
    const char* name;
    std::function<double(double x, double y)> height;
};

constexpr double kGroundZ = 120.0;
constexpr double kSide = 21.0;     // about 20,000 points at
constexpr double kSpacing = 0.15;  // a surveyor's 15 cm step

NodeMeshDataPtr SurfaceMesh(const Surface& surface)
{
    auto mesh = std::make_shared<NodeMeshData>();
    const int steps = int(std::lround(kSide / kSpacing));
    for (int i = 0; i <= steps; ++i) {
        for (int j = 0; j <= steps; ++j) {
            const double x = -kSide / 2 + i * kSpacing;
            const double y = -kSide / 2 + j * kSpacing;
            mesh->positions.insert(mesh->positions.end(),
                                   {kSiteCenter.x + x, kSiteCenter.y + y, surface.height(x, y)});
            mesh->colors.insert(mesh->colors.end(), {200, 200, 200});
            mesh->classifications.push_back(2);
            mesh->intensities.push_back(0.5f);
        }
    }
    mesh->pointCount = mesh->classifications.size();
    return mesh;
}

// Lowest and highest ground within `reach` of a plan position.
std::pair<double, double> RangeNear(const Surface& surface, double x, double y, double reach)
{
    double low = std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::lowest();
    for (int i = -8; i <= 8; ++i) {
        for (int j = -8; j <= 8; ++j) {
            const double h = surface.height(x - kSiteCenter.x + reach * i / 8.0, y - kSiteCenter.y + reach * j / 8.0);
            low = std::min(low, h);
            high = std::max(high, h);
        }
    }
    return {low, high};
}

// Where a world point shows in the window, in logical pixels.
bool OnScreen(const PointCloudGLWidget& window, const Vec3d& p, QPoint& out)
{
    QPointF at;
    if (!WindowPosition(window, p, at))
        return false;
    out = QPoint(int(at.x()), int(at.y()));
    return out.x() >= 2 && out.y() >= 2 && out.x() < window.width() - 2 && out.y() < window.height() - 2;
}

// Where the ray of a window pixel meets the ground, for that camera.
bool GroundUnder(const PointCloudGLWidget& window, const Camera& camera, QPoint at, const Surface& surface,
                 Vec3d& out)
{
    const double ratio = window.devicePixelRatio() > 0 ? window.devicePixelRatio() : 1.0;
    const double w = window.width() * ratio;
    const double h = window.height() * ratio;
    const double xd = at.x() * ratio;
    const double yd = h - 1 - at.y() * ratio;
    const Vec3d o = camera.FocalPoint();
    Vec3d a;
    Vec3d b;
    if (!camera.Unproject(xd, yd, 1.0, w, h, o.x, o.y, o.z, a.x, a.y, a.z)
        || !camera.Unproject(xd, yd, 0.001, w, h, o.x, o.y, o.z, b.x, b.y, b.z) || std::abs(b.z - a.z) < 1e-9)
        return false;
    // The steep views of the test make this converge in a few rounds.
    double z = kGroundZ;
    double t = 0.0;
    for (int round = 0; round < 20; ++round) {
        t = (z - a.z) / (b.z - a.z);
        out = a + (b - a) * t;
        z = surface.height(out.x - kSiteCenter.x, out.y - kSiteCenter.y);
    }
    return t > 0.0 && std::abs(out.z - z) < 0.01;
}

bool Inside(const Vec3d& p, double margin)
{
    return std::abs(p.x - kSiteCenter.x) <= kSide / 2 - margin && std::abs(p.y - kSiteCenter.y) <= kSide / 2 - margin;
}

void Send(PointCloudGLWidget& window, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), QPointF(window.mapToGlobal(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &event);
}

} // namespace

// Terrain snapping over generated ground: wherever the user hovers, after
// whatever zoom, pan or turn, and whether or not the window has drawn since,
// the cursor's height is the ground's height there.
class ViewportTerrainSnapTest : public QObject
{
    Q_OBJECT

private slots:
    void snappedHeightsLieOnTheGround_data()
    {
        QTest::addColumn<int>("surface");
        QTest::newRow("flat at 120 m") << 0;
        QTest::newRow("tilted plane") << 1;
        QTest::newRow("rolling ground") << 2;
    }

    void snappedHeightsLieOnTheGround()
    {
        QFETCH(int, surface);
        const Surface surfaces[] = {
            {"flat", [](double, double) { return kGroundZ; }},
            {"tilted", [](double x, double y) { return kGroundZ + 0.3 * x - 0.2 * y; }},
            {"rolling", [](double x, double y) { return kGroundZ + 1.5 * std::sin(x / 3.0) * std::cos(y / 4.0); }},
        };
        const Surface& ground = surfaces[surface];

        auto window = MakeShownWindow(320, 240);
        QVERIFY(window);
        window->UploadNodeMesh("site", "r", SurfaceMesh(ground));
        QVERIFY(QTest::qWaitFor([&] { return window->DrawnNodeCount() == 1; }, 30000));
        window->SetPointSizeFloat(4.0f);
        window->SetSnapElementsMask(SnapTerrain);
        Camera& camera = window->GetCamera();
        LookDown(camera, {kSiteCenter.x, kSiteCenter.y, kGroundZ}, 60.0);
        QVERIFY(!ShownFrame(*window).isNull());
        // The camera of the frame on screen: what the user sees under the
        // pointer, which may lag the camera by a frame.
        Camera shown = camera;

        QRandomGenerator random(20261213u + quint32(surface));
        const auto uniform = [&](double low, double high) { return low + (high - low) * random.generateDouble(); };
        const auto centre = [&] { return QPoint(window->width() / 2, window->height() / 2); };
        int hovers = 0;
        int snapped = 0;
        for (int step = 0; step < 120; ++step) {
            // What the surveyor does before the next hover; the window draws
            // a new frame only now and then, as it does under a busy event
            // queue.
            const double distance = camera.GetDistance();
            switch (random.bounded(5)) {
            case 0: {
                const int notches = (distance > 110.0 ? 1 : distance < 35.0 ? -1 : (random.bounded(2) ? 1 : -1))
                                    * int(random.bounded(1, 4));
                QWheelEvent wheel(QPointF(centre()), QPointF(window->mapToGlobal(centre())), QPoint(),
                                  QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(window.get(), &wheel);
                break;
            }
            case 1: {
                // A drag of up to 30 pixels, back towards the ground once the
                // middle of the view has left it.
                const Vec3d f = camera.FocalPoint();
                const Vec3d away{f.x - kSiteCenter.x, f.y - kSiteCenter.y, 0.0};
                int dx = int(random.bounded(-30, 31));
                int dy = int(random.bounded(-30, 31));
                if (Length(away) > 4.0) {
                    // The scene follows the mouse: dragging along the view's
                    // right moves the camera the other way.
                    Vec3d right;
                    camera.GetRightVector(right.x, right.y, right.z);
                    const Vec3d up = Cross(right, camera.DirectionOfProjection());
                    const double scale = 30.0 / Length(away);
                    dx = int(std::lround(Dot(away, right) * scale));
                    dy = int(std::lround(-Dot(away, up) * scale));
                }
                Send(*window, QEvent::MouseButtonPress, centre(), Qt::MiddleButton, Qt::MiddleButton);
                Send(*window, QEvent::MouseMove, centre() + QPoint(dx, dy), Qt::NoButton, Qt::MiddleButton);
                Send(*window, QEvent::MouseButtonRelease, centre() + QPoint(dx, dy), Qt::MiddleButton, Qt::NoButton);
                break;
            }
            case 2: {
                // A turn that keeps looking down steeply.
                const Vec3d eye = camera.Position() - camera.FocalPoint();
                const double elevation = std::atan2(eye.z, std::hypot(eye.x, eye.y)) * 180.0 / M_PI;
                const int dy = elevation < 60.0 ? -int(random.bounded(3, 10)) : int(random.bounded(-6, 7));
                const int dx = int(random.bounded(-25, 26));
                Send(*window, QEvent::MouseButtonPress, centre(), Qt::LeftButton, Qt::LeftButton);
                Send(*window, QEvent::MouseMove, centre() + QPoint(dx, dy), Qt::NoButton, Qt::LeftButton);
                Send(*window, QEvent::MouseButtonRelease, centre() + QPoint(dx, dy), Qt::LeftButton, Qt::NoButton);
                break;
            }
            case 3:
                QVERIFY(!ShownFrame(*window).isNull());
                shown = camera;
                break;
            default:
                break;
            }

            // Hover over a ground point well inside the cloud, in the view
            // and in the frame on screen.
            const double gx = uniform(-kSide / 2 + 3.0, kSide / 2 - 3.0);
            const double gy = uniform(-kSide / 2 + 3.0, kSide / 2 - 3.0);
            QPoint at;
            Vec3d seen;
            if (!OnScreen(*window, {kSiteCenter.x + gx, kSiteCenter.y + gy, ground.height(gx, gy)}, at)
                || !GroundUnder(*window, shown, at, ground, seen) || !Inside(seen, 3.0))
                continue;
            ++hovers;
            Send(*window, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
            if (!window->IsCursor3DValid())
                continue;
            ++snapped;
            const Vec3d p = window->Cursor().position;
            QVERIFY2(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z), qPrintable(QString::number(step)));
            // A point is drawn as a square of 4 pixels facing the camera, so
            // the pixels around it stand up to two pixels' width off the
            // ground, and the ground within a metre of the cursor counts.
            const double pixel = 2.0 * std::tan(camera.GetViewAngle() * M_PI / 360.0)
                                 * std::max(camera.GetDistance(), shown.GetDistance()) / window->height();
            const double slack = std::max(0.05, 3.0 * pixel);
            const auto [low, high] = RangeNear(ground, p.x, p.y, 1.0);
            QVERIFY2(p.z >= low - slack && p.z <= high + slack,
                     qPrintable(QStringLiteral("step %1: cursor (%2, %3, %4) over ground %5..%6, camera %7 m away, "
                                               "frame on screen %8 m away")
                                    .arg(step)
                                    .arg(p.x - kSiteCenter.x, 0, 'f', 3)
                                    .arg(p.y - kSiteCenter.y, 0, 'f', 3)
                                    .arg(p.z, 0, 'f', 3)
                                    .arg(low, 0, 'f', 3)
                                    .arg(high, 0, 'f', 3)
                                    .arg(camera.GetDistance(), 0, 'f', 1)
                                    .arg(shown.GetDistance(), 0, 'f', 1)));
        }
        // The walk must have tried the snap often enough to mean something.
        QVERIFY2(hovers >= 60 && snapped >= hovers / 2,
                 qPrintable(QStringLiteral("%1 hovers, %2 snapped").arg(hovers).arg(snapped)));
    }
};

KORVANE_TEST(ViewportTerrainSnapTest)
#include "ViewportTerrainSnapTest.moc"
