#include "ViewportFixture.h"
#include "core/CloudColorMode.h"
#include "core/DefaultClassColors.h"
#include "support/TestRegistry.h"

#include <QtTest>

#include <cmath>

using namespace korvane;
using namespace korvane::test;

namespace {

// A 10 m square at the site centre, one colour and class per quadrant.
PointStyle Quadrants(double x, double y)
{
    if (x < 0 && y >= 0)
        return {QColor(255, 0, 0), 2, 0.25f};
    if (x >= 0 && y >= 0)
        return {QColor(0, 255, 0), 6, 0.5f};
    if (x < 0)
        return {QColor(0, 0, 255), 9, 0.75f};
    return {QColor(255, 255, 255), 2, 1.0f};
}

// Quadrant centres in image fractions for a 4:3 window looking down from
// 50 m with a 30 degree view: 2.5 m is 0.093 of the height, 0.07 of the width.
constexpr double kLeft = 0.43;
constexpr double kRight = 0.57;
constexpr double kTop = 0.407;
constexpr double kBottom = 0.593;

std::array<QColor, 256> DefaultPalette()
{
    static constexpr auto kColors = DefaultClassColors();
    std::array<QColor, 256> palette;
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = QColor(kColors[i].r, kColors[i].g, kColors[i].b);
    return palette;
}

QColor Gray(double value)
{
    const int v = int(std::lround(value * 255));
    return QColor(v, v, v);
}

} // namespace

// What one mono frame shows for the settings that change pixels.
class ViewportRenderTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PointCloudGLWidget> m_Window;

    QImage Shot()
    {
        const ViewportCapture capture = CaptureFrame(*m_Window);
        if (const QByteArray dir = qgetenv("KORVANE_VIEWPORT_SHOTS"); !dir.isEmpty())
            capture.image.save(QString::fromLocal8Bit(dir) + "/" + QTest::currentTestFunction() + ".png");
        return capture.image;
    }

    static void AddColourModeRows(bool withLevelOfDetail)
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QColor>("topLeft");
        QTest::addColumn<QColor>("topRight");
        QTest::addColumn<QColor>("bottomLeft");
        QTest::addColumn<QColor>("bottomRight");
        QTest::newRow("rgb") << 0 << QColor(255, 0, 0) << QColor(0, 255, 0) << QColor(0, 0, 255) << QColor(255, 255, 255);
        QTest::newRow("color") << 1 << Gray(0.9) << Gray(0.9) << Gray(0.9) << Gray(0.9);
        // Ramp of z within the cloud range 98..102: t = 0.5, pure green.
        QTest::newRow("elevation") << 2 << QColor(0, 255, 0) << QColor(0, 255, 0) << QColor(0, 255, 0)
                                   << QColor(0, 255, 0);
        QTest::newRow("intensity") << 3 << Gray(0.25) << Gray(0.5) << Gray(0.75) << Gray(1.0);
        QTest::newRow("classification") << 5 << QColor(153, 102, 51) << QColor(229, 51, 51) << QColor(0, 128, 255)
                                        << QColor(153, 102, 51);
        // One node at level 0 of at least 1: the start of the ramp.
        if (withLevelOfDetail)
            QTest::newRow("level of detail") << 9 << QColor(0, 0, 255) << QColor(0, 0, 255) << QColor(0, 0, 255)
                                             << QColor(0, 0, 255);
        QTest::newRow("phong") << 8 << Gray(0.15) << Gray(0.15) << Gray(0.15) << Gray(0.15);
        QTest::newRow("layer") << 10 << QColor(10, 200, 90) << QColor(10, 200, 90) << QColor(10, 200, 90)
                               << QColor(10, 200, 90);
    }

    // The quadrant colours of the current data row.
    void CheckQuadrants(const QImage& image, const char* when)
    {
        QVERIFY2(!image.isNull(), when);
        QFETCH(QColor, topLeft);
        QFETCH(QColor, topRight);
        QFETCH(QColor, bottomLeft);
        QFETCH(QColor, bottomRight);
        const QColor seen = PixelAt(image, kLeft, kTop);
        QVERIFY2(ColorDistance(seen, topLeft) <= 2, qPrintable(QStringLiteral("%1: %2").arg(when, seen.name())));
        QVERIFY2(ColorDistance(PixelAt(image, kRight, kTop), topRight) <= 2, when);
        QVERIFY2(ColorDistance(PixelAt(image, kLeft, kBottom), bottomLeft) <= 2, when);
        QVERIFY2(ColorDistance(PixelAt(image, kRight, kBottom), bottomRight) <= 2, when);
    }

private slots:
    void initTestCase()
    {
        m_Window = MakeShownWindow(320, 240);
        QVERIFY(m_Window);
        m_Window->UploadNodeMesh("site", "r", GridMesh(kSiteCenter, 10.0, 0.05, Quadrants));
        QVERIFY(QTest::qWaitFor([&] { return m_Window->DrawnNodeCount() == 1; }, 30000));
        m_Window->SetPointSizeFloat(4.0f);
    }

    void init()
    {
        LookDown(m_Window->GetCamera(), kSiteCenter, 50.0);
        m_Window->SetCloudColorMode("site", 0);
        m_Window->SetBackgroundMode(1);
        m_Window->SetOpacity(1.0f);
        m_Window->SetEdlEnabled(true);
        std::bitset<256> all;
        m_Window->SetClassificationVisibility(all.set());
    }

    void cleanupTestCase()
    {
        if (m_Window)
            QCOMPARE(PendingGlError(*m_Window), GLenum(GL_NO_ERROR));
        m_Window.reset();
    }

    void colourModes_data()
    {
        AddColourModeRows(true);
    }

    void colourModes()
    {
        QFETCH(int, mode);
        m_Window->SetCloudElevationRange("site", 98.0, 102.0);
        m_Window->SetCloudLayerColor("site", QColor(10, 200, 90));
        m_Window->SetCloudColorMode("site", mode);
        const QImage image = Shot();
        QVERIFY(!image.isNull());
        const qreal ratio = m_Window->devicePixelRatio();
        QCOMPARE(image.size(), QSize(int(320 * ratio), int(240 * ratio)));
        QFETCH(QColor, topLeft);
        QFETCH(QColor, topRight);
        QFETCH(QColor, bottomLeft);
        QFETCH(QColor, bottomRight);
        QVERIFY2(ColorDistance(PixelAt(image, kLeft, kTop), topLeft) <= 2, qPrintable(PixelAt(image, kLeft, kTop).name()));
        QVERIFY(ColorDistance(PixelAt(image, kRight, kTop), topRight) <= 2);
        QVERIFY(ColorDistance(PixelAt(image, kLeft, kBottom), bottomLeft) <= 2);
        QVERIFY(ColorDistance(PixelAt(image, kRight, kBottom), bottomRight) <= 2);
        // Outside the square the black background.
        QCOMPARE(PixelAt(image, 0.1, 0.1), QColor(0, 0, 0));
    }

    // Nodes are coloured on the upload thread: a node uploaded in a mode
    // shows that mode's colours, and a mode set while the node is on its way
    // wins over the one it was queued with. (Level-of-detail colours need
    // the whole cloud and are applied when the cloud is recoloured.)
    void uploadedNodesShowTheLatestMode_data()
    {
        AddColourModeRows(false);
    }

    void uploadedNodesShowTheLatestMode()
    {
        QFETCH(int, mode);
        m_Window->SetCloudElevationRange("site", 98.0, 102.0);
        m_Window->SetCloudLayerColor("site", QColor(10, 200, 90));
        for (const bool changedInFlight : {false, true}) {
            m_Window->ReleaseNodeBuffers("site", "r");
            QCOMPARE(m_Window->DrawnNodeCount(), size_t(0));
            // Queued in another mode, changed before the upload is answered.
            m_Window->SetCloudColorMode("site", changedInFlight ? (mode == 1 ? 0 : 1) : mode);
            m_Window->UploadNodeMesh("site", "r", GridMesh(kSiteCenter, 10.0, 0.05, Quadrants));
            if (changedInFlight) {
                QCOMPARE(m_Window->DrawnNodeCount(), size_t(0));
                m_Window->SetCloudColorMode("site", mode);
            }
            QVERIFY(QTest::qWaitFor([&] { return m_Window->DrawnNodeCount() == 1 && m_Window->PendingUploadCount() == 0; },
                                    30000));
            CheckQuadrants(Shot(), changedInFlight ? "mode changed in flight" : "mode set before the upload");
            if (QTest::currentTestFailed())
                return;
        }
    }

    void hiddenClassIsGone()
    {
        std::bitset<256> visible;
        visible.set();
        visible.reset(6);
        m_Window->SetClassificationVisibility(visible);
        const QImage image = Shot();
        QCOMPARE(PixelAt(image, kRight, kTop), QColor(0, 0, 0));
        QCOMPARE(PixelAt(image, kLeft, kTop), QColor(255, 0, 0));
    }

    void paletteAndVisibilityRecolourInPlace()
    {
        m_Window->SetCloudColorMode("site", 5);
        auto palette = DefaultPalette();
        palette[2] = QColor(200, 0, 200);
        m_Window->SetClassificationColors(palette);
        QImage image = Shot();
        QCOMPARE(PixelAt(image, kLeft, kTop), QColor(200, 0, 200));
        QCOMPARE(PixelAt(image, kRight, kBottom), QColor(200, 0, 200));
        m_Window->SetClassificationColors(DefaultPalette());

        // The colour handler switches every cloud with nodes.
        m_Window->SetColorHandler(1);
        QCOMPARE(m_Window->GetCloudColorMode("site"), 1);
        QVERIFY(ColorDistance(PixelAt(Shot(), kLeft, kTop), Gray(0.9)) <= 2);

        m_Window->SetCloudVisible("site", false);
        image = Shot();
        QCOMPARE(PixelAt(image, kLeft, kTop), QColor(0, 0, 0));
        QCOMPARE(m_Window->DrawnNodeCount(), size_t(0));
        m_Window->SetCloudVisible("site", true);
        QCOMPARE(m_Window->DrawnNodeCount(), size_t(1));
    }

    void opacityBlendsOverBackground()
    {
        m_Window->SetEdlEnabled(false);
        m_Window->SetOpacity(0.5f);
        const QImage half = Shot();
        QVERIFY(ColorDistance(PixelAt(half, kRight, kBottom), Gray(0.5)) <= 3);
        m_Window->SetBackgroundMode(2);
        const QImage onWhite = Shot();
        // Blue at half strength over white.
        QVERIFY(ColorDistance(PixelAt(onWhite, kLeft, kBottom), QColor(128, 128, 255)) <= 3);
    }

    void backgroundModes()
    {
        m_Window->SetBackgroundMode(2);
        QCOMPARE(PixelAt(Shot(), 0.05, 0.5), QColor(255, 255, 255));
        // An unknown mode keeps the clear colour of the previous one.
        m_Window->SetBackgroundMode(5);
        QCOMPARE(PixelAt(Shot(), 0.05, 0.5), QColor(255, 255, 255));
        m_Window->SetBackgroundMode(1);
        QCOMPARE(PixelAt(Shot(), 0.05, 0.5), QColor(0, 0, 0));
        // The gradient: dark grey at the bottom, blue-grey at the top.
        m_Window->SetBackgroundMode(0);
        const QImage gradient = Shot();
        QVERIFY(ColorDistance(PixelAt(gradient, 0.05, 0.999), Gray(0.05)) <= 3);
        QVERIFY(ColorDistance(PixelAt(gradient, 0.05, 0.001), QColor(51, 51, 76)) <= 3);
        QVERIFY(ColorDistance(PixelAt(gradient, 0.05, 0.5), QColor(32, 32, 45)) <= 3);
    }

    void edlDarkensStepEdges()
    {
        // A 2 m block 10 m above the white quadrant: the plane around it
        // lies farther away and darkens along the step.
        m_Window->UploadNodeMesh("block", "r",
                                 GridMesh(kSiteCenter + Vec3d{2.5, -2.5, 10.0}, 2.0, 0.05,
                                          [](double, double) { return PointStyle{QColor(255, 255, 255), 2, 1.0f}; }));
        QVERIFY(QTest::qWaitFor([&] { return m_Window->DrawnNodeCount() == 2; }, 30000));
        // Just outside the block's left edge in the image (the block is 40 m
        // from the camera: 28.6 m across the width, 21.4 m up the height),
        // and far from any step.
        const double blockLeft = 0.5 + (2.5 - 1.0) / 28.58;
        const double blockRow = 0.5 + 2.5 / 21.44;
        const auto sample = [&](const QImage& image) {
            int darkest = 255;
            for (double fx = blockLeft - 0.03; fx < blockLeft + 0.01; fx += 0.5 / image.width())
                darkest = std::min(darkest, PixelAt(image, fx, blockRow).red());
            return std::pair{darkest, PixelAt(image, 0.52, 0.52).red()};
        };
        m_Window->SetEdlEnabled(false);
        const auto [edgeOff, farOff] = sample(Shot());
        m_Window->SetEdlEnabled(true);
        const QImage shaded = Shot();
        const auto [edgeOn, farOn] = sample(shaded);
        m_Window->ReleaseCloudNodeBuffers("block");
        QCOMPARE(edgeOff, 255);
        QCOMPARE(farOff, 255);
        QCOMPARE(farOn, 255);
        QVERIFY2(edgeOn < 200, qPrintable(QString::number(edgeOn)));
    }

    void depthImageMatchesTarget()
    {
        const qreal ratio = m_Window->devicePixelRatio();
        const QSize device(int(320 * ratio), int(240 * ratio));
        for (const bool edl : {true, false}) {
            m_Window->SetEdlEnabled(edl);
            const ViewportCapture capture = CaptureFrame(*m_Window);
            QCOMPARE(QSize(capture.depthWidth, capture.depthHeight), device);
            QCOMPARE(capture.depth.size(), size_t(device.width() * device.height()));
            QCOMPARE(capture.camera, m_Window->GetCamera());
            if (!edl)
                continue;
            // Bottom row first: the centre holds the plane, a corner nothing.
            const auto at = [&](double fx, double fy) {
                return capture.depth[size_t(int(fy * device.height())) * size_t(device.width())
                                     + size_t(int(fx * device.width()))];
            };
            QCOMPARE(at(0.05, 0.05), 0.0f);
            QVERIFY(at(kRight, 1.0 - kBottom) > 0.0f);
            double x = 0, y = 0, z = 0;
            const Camera& camera = capture.camera;
            QVERIFY(camera.Unproject(kRight * device.width(), (1.0 - kBottom) * device.height(),
                                     at(kRight, 1.0 - kBottom), device.width(), device.height(), capture.originX,
                                     capture.originY, capture.originZ, x, y, z));
            QVERIFY2(std::abs(z - kSiteCenter.z) < 0.2, qPrintable(QString::number(z, 'f', 3)));
        }
    }

    void nonFiniteCameraDrawsBackgroundOnly()
    {
        m_Window->GetCamera().SetPosition(std::nan(""), kSiteCenter.y, kSiteCenter.z + 50);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("non-finite"));
        const QImage image = Shot();
        QCOMPARE(PixelAt(image, 0.5, 0.5), QColor(0, 0, 0));
        QCOMPARE(PixelAt(image, kRight, kBottom), QColor(0, 0, 0));
    }

    void refusedCameraAndOriginValues()
    {
        const Camera before = m_Window->GetCamera();
        for (int degrees : {0, -5, 180, 270}) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("field of view"));
            m_Window->SetFieldOfView(degrees);
        }
        QCOMPARE(m_Window->GetCamera(), before);
        m_Window->SetFieldOfView(45);
        QCOMPARE(m_Window->GetCamera().GetViewAngle(), 45.0);

        const Vec3d origin = m_Window->ReferenceOrigin();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("reference origin"));
        m_Window->SetReferenceOrigin(std::numeric_limits<double>::infinity(), 0, 0);
        QCOMPARE(m_Window->ReferenceOrigin(), origin);
    }

    void aCloudLoadedAgainElsewhereIsStoredAroundItsNewPlace()
    {
        // A splat set moved by kilometres is unloaded and loaded again under
        // its id: stored relative to where it was, 4.58 million metres off,
        // its floats would keep only half a metre.
        const auto flat = [](double, double) { return PointStyle{}; };
        m_Window->UploadNodeMesh("moved", "r", GridMesh({1.0, 2.0, 3.0}, 4.0, 0.5, flat));
        QVERIFY(m_Window->CloudOrigin("moved"));
        m_Window->ReleaseCloudNodeBuffers("moved");
        const Vec3d far{431020.0, 4582030.0, 125.0};
        m_Window->UploadNodeMesh("moved", "r", GridMesh(far, 4.0, 0.5, flat));
        const std::optional<Vec3d> origin = m_Window->CloudOrigin("moved");
        m_Window->ReleaseCloudNodeBuffers("moved");
        QVERIFY(origin);
        QVERIFY2(Length(*origin - far) < 5.0,
                 qPrintable(QStringLiteral("stored relative to (%1, %2, %3)").arg(origin->x).arg(origin->y).arg(origin->z)));
    }

    void recentresFarCameraAndKeepsPicture()
    {
        // 100 km from the origin the frame moves the origin to the camera;
        // the cloud keeps its own origin, so the picture stays put.
        const Vec3d origin = m_Window->ReferenceOrigin();
        const QImage before = Shot();
        m_Window->GetCamera().SetPosition(origin.x + 100000.0, origin.y, origin.z);
        m_Window->GetCamera().SetFocalPoint(origin.x + 100000.0, origin.y + 1, origin.z);
        CaptureFrame(*m_Window);
        QCOMPARE(m_Window->ReferenceOrigin(), origin);
        m_Window->GetCamera().SetPosition(origin.x + 100001.0, origin.y, origin.z);
        CaptureFrame(*m_Window);
        QCOMPARE(m_Window->ReferenceOrigin(), (Vec3d{origin.x + 100001.0, origin.y, origin.z}));
        LookDown(m_Window->GetCamera(), kSiteCenter, 50.0);
        QCOMPARE(Shot(), before);
    }
};

KORVANE_TEST(ViewportRenderTest)
#include "ViewportRenderTest.moc"
