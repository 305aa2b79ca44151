// Overlays kept on the GPU between frames: drawn where they belong,
// uploaded once per change and again only when the reference origin moves;
// control-point files drawn as their markers instead of their points.
#include "ViewportFixture.h"
#include "support/TestRegistry.h"

#include <QtTest>

using namespace korvane;
using namespace korvane::test;

namespace {

Vec3d At(double dx, double dy)
{
    return {kSiteCenter.x + dx, kSiteCenter.y + dy, kSiteCenter.z};
}

std::vector<double> Xyz(std::initializer_list<Vec3d> points)
{
    std::vector<double> out;
    for (const Vec3d& p : points)
        out.insert(out.end(), {p.x, p.y, p.z});
    return out;
}

// Any pixel of the square of half side `reach` around (x, y) that passes.
bool AnyNear(const QImage& image, QPoint at, int reach, const std::function<bool(const QColor&)>& test)
{
    for (int y = at.y() - reach; y <= at.y() + reach; ++y) {
        for (int x = at.x() - reach; x <= at.x() + reach; ++x) {
            if (image.rect().contains(x, y) && test(image.pixelColor(x, y)))
                return true;
        }
    }
    return false;
}

} // namespace

class ViewportOverlaysTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PointCloudGLWidget> m_Window;

    // The image pixel of a world point; 30 m above looking down on a 320 ×
    // 240 window, the view is 16.08 m high.
    QPoint Pixel(const QImage& image, const Vec3d& p)
    {
        const double metresPerPixel = 16.08 / image.height();
        return QPoint(int(image.width() / 2 + (p.x - kSiteCenter.x) / metresPerPixel),
                      int(image.height() / 2 - (p.y - kSiteCenter.y) / metresPerPixel));
    }

private slots:
    void initTestCase()
    {
        m_Window = MakeShownWindow(320, 240);
        QVERIFY(m_Window);
        m_Window->UploadNodeMesh("site", "r", GridMesh(kSiteCenter, 10.0, 0.05, [](double, double) {
                                     return PointStyle{QColor(60, 60, 60), 2, 0.5f};
                                 }));
        QVERIFY(QTest::qWaitFor([&] { return m_Window->DrawnNodeCount() == 1; }, 20000));
        m_Window->SetPointSizeFloat(3.0f);
        LookDown(m_Window->GetCamera(), kSiteCenter, 30.0);
    }

    void overlaysUploadOncePerChange()
    {
        m_Window->SetFences({{"f1", {kSiteCenter.x - 2, kSiteCenter.y - 2, kSiteCenter.x + 2, kSiteCenter.y - 2,
                                     kSiteCenter.x + 2, kSiteCenter.y + 2, kSiteCenter.x - 2, kSiteCenter.y + 2},
                              kSiteCenter.z - 1, kSiteCenter.z + 1, true}});
        m_Window->SetEdgeGuidePolyline(Xyz({At(-3, 3), At(-2, 3)}));
        m_Window->SetChainStopMarkers(Xyz({At(3, -3)}));
        m_Window->SetPfpPreview(Xyz({At(-3, -3)}), Xyz({At(-3, -3), At(-1, -3)}));
        EdgeDetectionOverlay edges;
        edges.edgePolylines = {Xyz({At(1, 1), At(3, 1)})};
        edges.edgePoints = Xyz({At(2, 2)});
        m_Window->SetEdgeDetectionOverlay(edges);

        const QImage first = ShownFrame(*m_Window);
        QVERIFY(!first.isNull());
        if (const QByteArray dir = qgetenv("KORVANE_VIEWPORT_SHOTS"); !dir.isEmpty())
            first.save(QString::fromLocal8Bit(dir) + "/overlays.png");
        const uint64_t uploads = m_Window->OverlayUploadCount();
        QVERIFY(uploads >= 8);
        const auto amber = [](const QColor& c) { return c.red() > 200 && c.green() > 150 && c.blue() < 100; };
        const auto orange = [](const QColor& c) { return c.red() > 200 && c.green() > 120 && c.green() < 200; };
        const auto red = [](const QColor& c) { return c.red() > 200 && c.green() < 90 && c.blue() < 90; };
        const auto cyan = [](const QColor& c) { return c.red() < 60 && c.green() > 180 && c.blue() > 200; };
        QVERIFY(AnyNear(first, Pixel(first, At(-2, 0)), 2, amber));    // fence side
        QVERIFY(AnyNear(first, Pixel(first, At(-3, 3)), 2, amber));    // guide point
        QVERIFY(AnyNear(first, Pixel(first, At(3, -3)), 3, red));      // chain stop
        QVERIFY(AnyNear(first, Pixel(first, At(-3, -3)), 3, orange));  // preview marker
        QVERIFY(AnyNear(first, Pixel(first, At(2, 1)), 2, cyan));      // edge polyline

        // Still frames upload nothing.
        QVERIFY(!ShownFrame(*m_Window).isNull());
        QVERIFY(!ShownFrame(*m_Window).isNull());
        QCOMPARE(m_Window->OverlayUploadCount(), uploads);

        // A change uploads that overlay alone (the fence's three buffers).
        m_Window->SetFenceAdjustMode(true);
        QVERIFY(!ShownFrame(*m_Window).isNull());
        QCOMPARE(m_Window->OverlayUploadCount(), uploads + 3);
        m_Window->SetFenceAdjustMode(false);

        // A new reference origin rebuilds the overlays relative to it, and
        // they stay in place; the edge overlay has its own origin.
        const Vec3d origin = m_Window->ReferenceOrigin();
        m_Window->SetReferenceOrigin(origin.x + 700, origin.y + 100, origin.z);
        const QImage moved = ShownFrame(*m_Window);
        QVERIFY(m_Window->OverlayUploadCount() > uploads + 6);
        QVERIFY(AnyNear(moved, Pixel(moved, At(-2, 0)), 2, amber));
        QVERIFY(AnyNear(moved, Pixel(moved, At(3, -3)), 3, red));
        QVERIFY(AnyNear(moved, Pixel(moved, At(2, 1)), 2, cyan));
        m_Window->SetReferenceOrigin(origin.x, origin.y, origin.z);

        m_Window->SetFences({});
        m_Window->SetEdgeGuidePolyline({});
        m_Window->SetChainStopMarkers({});
        m_Window->SetPfpPreview({}, {});
        m_Window->ClearEdgeDetectionOverlay();
        const QImage cleared = ShownFrame(*m_Window);
        QVERIFY(!AnyNear(cleared, Pixel(cleared, At(3, -3)), 3, red));
        QVERIFY(!AnyNear(cleared, Pixel(cleared, At(2, 1)), 2, cyan));
    }

    void controlPointFileShowsAsMarkers()
    {
        // A control-point file: three white points in the north-west.
        auto gcp = std::make_shared<NodeMeshData>();
        gcp->pointCount = 3;
        for (const Vec3d& p : {At(-3, 2), At(-2, 2), At(-1, 2)}) {
            gcp->positions.insert(gcp->positions.end(), {p.x, p.y, p.z + 0.5});
            gcp->colors.insert(gcp->colors.end(), {255, 255, 255});
            gcp->classifications.push_back(2);
            gcp->intensities.push_back(0.5f);
        }
        m_Window->UploadNodeMesh("gcp", "r", gcp);
        QVERIFY(QTest::qWaitFor([&] { return m_Window->DrawnNodeCount() == 2; }, 20000));

        m_Window->SetGcpMarkers("gcp", Xyz({At(-3, 2), At(-1, 2)}), QColor(0, 255, 0), 8, 0);
        QCOMPARE(m_Window->DrawnNodeCount(), size_t(1));
        const QImage image = CaptureFrame(*m_Window).image;
        if (const QByteArray dir = qgetenv("KORVANE_VIEWPORT_SHOTS"); !dir.isEmpty())
            image.save(QString::fromLocal8Bit(dir) + "/control-points.png");
        const auto green = [](const QColor& c) { return c.green() > 200 && c.red() < 80 && c.blue() < 80; };
        const auto white = [](const QColor& c) { return c.red() > 230 && c.green() > 230 && c.blue() > 230; };
        QVERIFY(AnyNear(image, Pixel(image, At(-3, 2)), 2, green));
        QVERIFY(AnyNear(image, Pixel(image, At(-1, 2)), 2, green));
        // The middle point has no marker and its node is out of the draw list.
        QVERIFY(!AnyNear(image, Pixel(image, At(-2, 2)), 2, white));

        // The style changes colour without new points; unknown files are
        // ignored.
        m_Window->SetGcpStyle("gcp", QColor(255, 0, 0), 8, 1);
        m_Window->SetGcpStyle("other", QColor(0, 0, 255), 8, 1);
        const QImage restyled = CaptureFrame(*m_Window).image;
        const auto red = [](const QColor& c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; };
        QVERIFY(AnyNear(restyled, Pixel(restyled, At(-3, 2)), 3, red));

        // Clearing the markers (the window does so whenever it unloads an
        // id, also one that never had markers) gives the points back.
        m_Window->SetGcpMarkers("other", {}, QColor(), 0, 0);
        m_Window->SetGcpMarkers("gcp", {}, QColor(), 0, 0);
        QCOMPARE(m_Window->DrawnNodeCount(), size_t(2));
        const QImage cleared = CaptureFrame(*m_Window).image;
        QVERIFY(AnyNear(cleared, Pixel(cleared, At(-2, 2)), 2, white));
        QVERIFY(!AnyNear(cleared, Pixel(cleared, At(-3, 2)), 3, red));
        m_Window->ReleaseCloudNodeBuffers("gcp");
    }
};

KORVANE_TEST(ViewportOverlaysTest)
#include "ViewportOverlaysTest.moc"
