#include "ViewportFixture.h"
#include "core/CloudColorMode.h"
#include "core/SplatSet.h"
#include "core/SplatTransform.h"
#include "importers/SplatCache.h"
#include "importers/SplatFileLoader.h"
#include "support/TestRegistry.h"
#include "viewport/SplatRenderer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

using namespace korvane;
using namespace korvane::test;

namespace {

constexpr int kSplats = int(CloudColorMode::Splats);

// One splat, position relative to the set's origin, isotropic variance in
// world units squared.
void AddSplat(SplatSet& set, float x, float y, float z, QColor colour, float variance)
{
    const std::uint32_t xx = FloatToHalf(variance * set.covarianceScale);
    const std::uint32_t zero = FloatToHalf(0.0f);
    std::uint32_t words[8];
    std::memcpy(words, &x, 4);
    std::memcpy(words + 1, &y, 4);
    std::memcpy(words + 2, &z, 4);
    words[3] = std::uint32_t(colour.red()) | std::uint32_t(colour.green()) << 8 | std::uint32_t(colour.blue()) << 16
               | 255u << 24;
    words[4] = xx | zero << 16;
    words[5] = zero | xx << 16;
    words[6] = zero | xx << 16;
    words[7] = 0;
    set.records.insert(set.records.end(), words, words + 8);
    ++set.count;
    ++set.totalCount;
}

// A red splat 1 m above the site centre and a blue one 1 m below it, the
// nearer one first in the file, so only a sorted order puts red on top; a
// green one 2.5 m east.
std::shared_ptr<SplatSet> SiteSplats()
{
    auto set = std::make_shared<SplatSet>();
    set->origin[0] = kSiteCenter.x;
    set->origin[1] = kSiteCenter.y;
    set->origin[2] = kSiteCenter.z;
    AddSplat(*set, 0, 0, 1, QColor(255, 0, 0), 0.25f);
    AddSplat(*set, 0, 0, -1, QColor(0, 0, 255), 0.25f);
    AddSplat(*set, 2.5f, 0, 0, QColor(0, 255, 0), 0.25f);
    return set;
}

// Window depth of a world point in a capture, as the frame wrote it.
float CaptureDepthOf(const ViewportCapture& capture, Vec3d world)
{
    float m[16];
    capture.camera.GetViewProjection(capture.originX, capture.originY, capture.originZ, m);
    const double x = world.x - capture.originX;
    const double y = world.y - capture.originY;
    const double z = world.z - capture.originZ;
    const double clipZ = m[2] * x + m[6] * y + m[10] * z + m[14];
    const double clipW = m[3] * x + m[7] * y + m[11] * z + m[15];
    return float(0.5 * (clipZ / clipW + 1.0));
}

float DepthAt(const ViewportCapture& capture, double fx, double fy)
{
    // Depth rows run bottom up.
    const int x = std::clamp(int(fx * capture.depthWidth), 0, capture.depthWidth - 1);
    const int y = std::clamp(int((1.0 - fy) * capture.depthHeight), 0, capture.depthHeight - 1);
    return capture.depth[size_t(y) * size_t(capture.depthWidth) + size_t(x)];
}

void AppendFloat(QByteArray& bytes, float value)
{
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// One record of a .splat file: position, linear scale, RGBA, rotation
// (identity).
QByteArray SplatFileRecord(float x, float y, float z, float scale, QColor colour)
{
    QByteArray bytes;
    for (float f : {x, y, z, scale, scale, scale})
        AppendFloat(bytes, f);
    const char rgba[8] = {char(colour.red()), char(colour.green()), char(colour.blue()), char(255),
                          char(255),          char(128),            char(128),           char(128)};
    bytes.append(rgba, 8);
    return bytes;
}

} // namespace

// The splat steps of the viewport window: splat clouds drawn by the splat
// renderer instead of their points, their depth in the scene depth, and the
// fallbacks to points.
class ViewportSplatsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PointCloudGLWidget> m_Window;

    // A frame after the camera settled and the sort of the current view
    // arrived: the capture that shows red over blue at the centre.
    ViewportCapture SettledCapture()
    {
        ViewportCapture capture = CaptureFrame(*m_Window);
        // The settle timer clears the moving flag 150 ms after the last
        // camera change; the sort result queues its own repaint.
        QTest::qWait(300);
        capture = CaptureFrame(*m_Window);
        return capture;
    }

    // Waits until the set on its way for the cloud is adopted (or dropped).
    bool Adopted(PointCloudGLWidget& window, const std::string& id)
    {
        return QTest::qWaitFor([&] { return !window.IsSplatCloudPending(id); }, 30000) && window.HasSplatCloud(id);
    }

    QImage Shot()
    {
        const ViewportCapture capture = SettledCapture();
        if (const QByteArray dir = qgetenv("KORVANE_VIEWPORT_SHOTS"); !dir.isEmpty())
            capture.image.save(QString::fromLocal8Bit(dir) + "/" + QTest::currentTestFunction() + ".png");
        return capture.image;
    }

private slots:
    void initTestCase()
    {
        m_Window = MakeShownWindow(320, 240);
        QVERIFY(m_Window);
        QVERIFY2(m_Window->HasSplatRenderer(), "llvmpipe has everything the splat renderer needs");
        // White points under the splats, so points drawn in their stead show.
        m_Window->UploadNodeMesh("site", "r", GridMesh(kSiteCenter, 10.0, 0.05, [](double, double) {
                                     return PointStyle{};
                                 }));
        QVERIFY(QTest::qWaitFor([&] { return m_Window->DrawnNodeCount() == 1; }, 30000));
        m_Window->SetPointSizeFloat(4.0f);
        m_Window->SetBackgroundMode(1);
    }

    void init()
    {
        LookDown(m_Window->GetCamera(), kSiteCenter, 50.0);
        m_Window->SetEdlEnabled(false);
        m_Window->SetCloudVisible("site", true);
        m_Window->SetCloudColorMode("site", kSplats);
        m_Window->SetCloudSplats("site", SiteSplats());
        QVERIFY(Adopted(*m_Window, "site"));
    }

    void cleanupTestCase()
    {
        if (m_Window)
            QCOMPARE(PendingGlError(*m_Window), GLenum(GL_NO_ERROR));
        m_Window.reset();
    }

    void drawsSplatsInsteadOfPoints()
    {
        const QImage image = Shot();
        QVERIFY(!image.isNull());
        // The nearer splat over the farther one, after the sort.
        QVERIFY2(ColorDistance(PixelAt(image, 0.5, 0.5), QColor(255, 0, 0)) < 40,
                 qPrintable(PixelAt(image, 0.5, 0.5).name()));
        QVERIFY(ColorDistance(PixelAt(image, 0.57, 0.5), QColor(0, 255, 0)) < 60);
        // The cloud's points are not drawn: a corner of the grid stays dark.
        QVERIFY(ColorDistance(PixelAt(image, 0.45, 0.42), QColor(0, 0, 0)) < 20);
    }

    void otherColourModesDrawThePoints()
    {
        m_Window->SetCloudColorMode("site", int(CloudColorMode::Rgb));
        const QImage image = Shot();
        QVERIFY(ColorDistance(PixelAt(image, 0.45, 0.42), QColor(255, 255, 255)) < 20);
        QVERIFY(ColorDistance(PixelAt(image, 0.5, 0.5), QColor(255, 255, 255)) < 20);
    }

    void cloudsWithoutSplatsAreDrawnAsPoints()
    {
        // An empty set, a null set and a removed cloud all leave the points.
        auto empty = std::make_shared<SplatSet>();
        m_Window->SetCloudSplats("site", empty);
        QVERIFY(!m_Window->HasSplatCloud("site"));
        QVERIFY(ColorDistance(PixelAt(Shot(), 0.45, 0.42), QColor(255, 255, 255)) < 20);

        m_Window->SetCloudSplats("site", SiteSplats());
        QVERIFY(Adopted(*m_Window, "site"));
        QVERIFY(ColorDistance(PixelAt(Shot(), 0.45, 0.42), QColor(0, 0, 0)) < 20);
        m_Window->RemoveSplatCloud("site");
        QVERIFY(!m_Window->HasSplatCloud("site"));
        QVERIFY(ColorDistance(PixelAt(Shot(), 0.45, 0.42), QColor(255, 255, 255)) < 20);

        m_Window->SetCloudSplats("site", nullptr);
        QVERIFY(!m_Window->HasSplatCloud("site"));
        // An empty id is refused.
        m_Window->SetCloudSplats("", SiteSplats());
        QVERIFY(!m_Window->HasSplatCloud(""));
    }

    // A set is staged on the upload thread: while it is busy the cloud's
    // earlier splats stay drawn, the new ones show once adopted, and a set
    // removed or superseded meanwhile never comes back.
    void setsAreStagedOnTheUploadThread()
    {
        auto green = std::make_shared<SplatSet>();
        green->origin[0] = kSiteCenter.x;
        green->origin[1] = kSiteCenter.y;
        green->origin[2] = kSiteCenter.z;
        AddSplat(*green, 0, 0, 1, QColor(0, 255, 0), 0.25f);
        {
            UploadThreadHold hold(*m_Window);
            QVERIFY(hold.IsHolding());
            m_Window->SetCloudSplats("site", green);
            QVERIFY(m_Window->IsSplatCloudPending("site"));
            QTest::qWait(100);
            QVERIFY(m_Window->IsSplatCloudPending("site"));
            QVERIFY(ColorDistance(PixelAt(Shot(), 0.5, 0.5), QColor(255, 0, 0)) < 40);
        }
        QVERIFY(Adopted(*m_Window, "site"));
        QVERIFY2(ColorDistance(PixelAt(Shot(), 0.5, 0.5), QColor(0, 255, 0)) < 40,
                 qPrintable(PixelAt(Shot(), 0.5, 0.5).name()));

        {
            UploadThreadHold hold(*m_Window);
            m_Window->SetCloudSplats("site", SiteSplats());
            m_Window->RemoveSplatCloud("site");
            m_Window->SetCloudSplats("late", SiteSplats());
            m_Window->SetCloudSplats("late", green);
        }
        QVERIFY(QTest::qWaitFor([&] { return m_Window->ObjectsInFlight() == 0; }, 30000));
        QVERIFY(!m_Window->HasSplatCloud("site"));
        QVERIFY(!m_Window->IsSplatCloudPending("site"));
        QVERIFY(Adopted(*m_Window, "late"));
        m_Window->SetCloudColorMode("late", kSplats);
        m_Window->SetCloudVisible("site", false);
        QVERIFY(ColorDistance(PixelAt(Shot(), 0.5, 0.5), QColor(0, 255, 0)) < 40);
        m_Window->RemoveSplatCloud("late");
        QCOMPARE(PendingGlError(*m_Window), GLenum(GL_NO_ERROR));
    }

    void closingTheWindowWhileASetIsStagedIsSafe()
    {
        auto window = MakeShownWindow(160, 120);
        QVERIFY(window);
        UploadThreadHold hold(*window);
        QVERIFY(hold.IsHolding());
        window->SetCloudColorMode("site", kSplats);
        window->SetCloudSplats("site", SiteSplats());
        QVERIFY(window->IsSplatCloudPending("site"));
        hold.Release();
        window.reset();
        QCoreApplication::processEvents();
    }

    void hiddenCloudsDrawNoSplats()
    {
        m_Window->SetCloudVisible("site", false);
        const QImage image = Shot();
        QVERIFY(ColorDistance(PixelAt(image, 0.5, 0.5), QColor(0, 0, 0)) < 20);
        QVERIFY(ColorDistance(PixelAt(image, 0.57, 0.5), QColor(0, 0, 0)) < 20);
    }

    void depthPassWritesTheSplatsDepth_data()
    {
        QTest::addColumn<bool>("edl");
        QTest::newRow("straight into the frame") << false;
        QTest::newRow("with eye-dome lighting") << true;
    }

    void depthPassWritesTheSplatsDepth()
    {
        QFETCH(bool, edl);
        m_Window->SetEdlEnabled(edl);
        const ViewportCapture capture = SettledCapture();
        QVERIFY(!capture.depth.empty());
        // The red splat's centre is opaque enough for the depth pass; no
        // point writes depth there since the cloud draws as splats.
        const float expected = CaptureDepthOf(capture, kSiteCenter + Vec3d{0, 0, 1});
        QVERIFY2(std::abs(DepthAt(capture, 0.5, 0.5) - expected) < 1e-4,
                 qPrintable(QString("%1 vs %2").arg(DepthAt(capture, 0.5, 0.5)).arg(expected)));
        // The far clear depth where nothing was drawn.
        QCOMPARE(DepthAt(capture, 0.45, 0.42), 0.0f);
    }

    void movingFramesSkipTheDepthPass()
    {
        // A camera change in every frame keeps the moving flag set.
        CaptureFrame(*m_Window);
        LookDown(m_Window->GetCamera(), kSiteCenter, 50.5);
        const ViewportCapture capture = CaptureFrame(*m_Window);
        QVERIFY(!capture.depth.empty());
        QCOMPARE(DepthAt(capture, 0.5, 0.5), 0.0f);
        // The colour is still there.
        QVERIFY(ColorDistance(capture.image.pixelColor(capture.image.width() / 2, capture.image.height() / 2),
                              QColor(0, 0, 0))
                > 100);
    }

    void showsAnImportedSplatFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QByteArray bytes;
        // A small patch of orange splats around (10, 20, 5).
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j)
                bytes += SplatFileRecord(10.0f + 0.2f * i, 20.0f + 0.2f * j, 5.0f, 0.3f, QColor(255, 128, 0));
        const QString source = dir.filePath("patch.splat");
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const QString cache = dir.filePath("patch.kvs");
        QString error;
        QVERIFY2(SplatFileLoader::Convert(source, QString(), &error, nullptr, cache, SplatTransform{}),
                 qPrintable(error));
        auto set = std::make_shared<SplatSet>();
        QVERIFY2(ReadSplatCache(cache, *set, error, 0), qPrintable(error));
        QCOMPARE(set->count, std::uint64_t(25));

        float centre[3];
        set->GetPosition(12, centre);
        const Vec3d target{set->origin[0] + centre[0], set->origin[1] + centre[1], set->origin[2] + centre[2]};
        m_Window->SetCloudColorMode("imported", kSplats);
        m_Window->SetCloudSplats("imported", set);
        QVERIFY(Adopted(*m_Window, "imported"));
        m_Window->SetCloudVisible("site", false);
        LookDown(m_Window->GetCamera(), target, 10.0);
        const QImage image = Shot();
        QVERIFY2(ColorDistance(PixelAt(image, 0.5, 0.5), QColor(255, 128, 0)) < 40,
                 qPrintable(PixelAt(image, 0.5, 0.5).name()));
        m_Window->RemoveSplatCloud("imported");
        QVERIFY(!m_Window->HasSplatCloud("imported"));
    }

    void closingTheWindowDuringASortIsSafe()
    {
        // Large enough that the sort is still running when the window goes;
        // the sanitizers watch the sorter thread and the queued repaint.
        auto window = MakeShownWindow(160, 120);
        QVERIFY(window);
        auto set = std::make_shared<SplatSet>();
        for (int i = 0; i < 400000; ++i)
            AddSplat(*set, float(i % 1000) * 0.01f, float(i / 1000) * 0.01f, 0.0f, QColor(200, 200, 200), 0.01f);
        window->SetCloudColorMode("big", kSplats);
        window->SetCloudSplats("big", set);
        QVERIFY(Adopted(*window, "big"));
        CaptureFrame(*window);
        window.reset();
        // Repaints queued by sorts that finished meanwhile find no window.
        QCoreApplication::processEvents();
    }
};

KORVANE_TEST(ViewportSplatsTest)
#include "ViewportSplatsTest.moc"
