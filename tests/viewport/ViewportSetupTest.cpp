/*
 * Tests what the point-cloud window does before it has a usable GL context, without its upload
 * thread, and when shader programs or the eye-dome lighting target fail. Each failure is forced
 * through an environment variable that must be set before MakeShownWindow builds the window, so
 * each test creates its own window instead of sharing one. ScopedEnv clears the variable when the
 * test returns. The EDL failure simulation also keeps its own count, which
 * RearmEdlFailureSimulation resets after the variable changes. Pixel checks look straight down on
 * white grid squares at kSiteCenter and read image fractions through PixelAt.
 */
#include "ViewportFixture.h"
#include "octree/OctreeHierarchy.h"
#include "support/TestRegistry.h"
#include "viewport/EdlFailureSimulation.h"
#include "viewport/GlContextCheck.h"

#include <QtTest>

using namespace korvane;
using namespace korvane::test;

namespace {

// Only the version and profile are set; every other field keeps QSurfaceFormat's default, so these
// are the only inputs UnsupportedContextError sees from the format.
QSurfaceFormat Format(int major, int minor, QSurfaceFormat::OpenGLContextProfile profile)
{
    QSurfaceFormat format;
    format.setVersion(major, minor);
    format.setProfile(profile);
    return format;
}

// A 10 m square of points 0.05 m apart, all with the default PointStyle; the tests below expect it
// to read as pure white when seen from above.
NodeMeshDataPtr WhiteSquare()
{
    return GridMesh(kSiteCenter, 10.0, 0.05, [](double, double) { return PointStyle{}; });
}

// Sets an environment variable for one scope.
struct ScopedEnv {
    // Copied into a QByteArray so the destructor can still name the variable after the caller's
    // pointer is gone.
    QByteArray name;
    ScopedEnv(const char* n, const QByteArray& value)
        : name(n)
    {
        qputenv(n, value);
    }
    // Unsets rather than restores, so a window made after this scope is built without the
    // variable.
    ~ScopedEnv() { qunsetenv(name.constData()); }
};

} // namespace

// What the window does before and without a usable GL context, and how it
// copes with programs that do not build.
class ViewportSetupTest : public QObject
{
    Q_OBJECT

private slots:
    void contextCheck_data()
    {
        QTest::addColumn<QSurfaceFormat>("format");
        // Whether the GL function pointers were resolved; a format with a good version still fails
        // if they were not.
        QTest::addColumn<bool>("resolved");
        QTest::addColumn<QString>("expected"); // empty: usable
        QTest::newRow("3.3 core") << Format(3, 3, QSurfaceFormat::CoreProfile) << true << QString();
        QTest::newRow("4.5 core") << Format(4, 5, QSurfaceFormat::CoreProfile) << true << QString();
        QTest::newRow("2.1") << Format(2, 1, QSurfaceFormat::NoProfile) << false << "OpenGL 2.1 (no profile)";
        QTest::newRow("3.0 compatibility") << Format(3, 0, QSurfaceFormat::CompatibilityProfile) << false
                                           << "OpenGL 3.0 (compatibility)";
        // Version and profile are acceptable, yet the error must still name them because the
        // functions did not resolve.
        QTest::newRow("3.3 without functions") << Format(3, 3, QSurfaceFormat::CoreProfile) << false
                                               << "OpenGL 3.3 (core)";
    }

    void contextCheck()
    {
        QFETCH(QSurfaceFormat, format);
        QFETCH(bool, resolved);
        QFETCH(QString, expected);
        // The renderer string is passed so the message can quote it back to the user.
        const QString error = UnsupportedContextError(format, resolved, QStringLiteral("Soft Rasteriser 1.0"));
        if (expected.isEmpty()) {
            QVERIFY(error.isEmpty());
            return;
        }
        // A refusal must name the context that was found, the required 3.3 and the quoted renderer
        // name.
        QVERIFY2(error.contains(expected), qPrintable(error));
        QVERIFY(error.contains("3.3"));
        QVERIFY(error.contains("\"Soft Rasteriser 1.0\""));
    }

    void windowNeverShownStoresSettingsOnly()
    {
        PointCloudGLWidget window;
        QSignalSpy firstUpload(&window, &PointCloudGLWidget::CloudFirstUpload);
        // Never shown, so no context exists; uploads are still accepted and later dropped rather
        // than refused.
        QVERIFY(!window.IsGlReady());
        QCOMPARE(window.GetGraphicsDescription(), QString());
        QVERIFY(window.CanAcceptUpload());
        QCOMPARE(window.GetCloudColorMode("nothing"), 0);
        // Seeded with sentinels: a failed lookup must leave the outputs untouched, so lo stays 7.
        double lo = 7, hi = 8;
        QVERIFY(!window.GetCloudElevationRange("nothing", lo, hi));
        QCOMPARE(lo, 7.0);

        // Settings made before any context are stored and read back unchanged.
        window.SetCloudColorMode("c", 5);
        window.SetCloudElevationRange("c", 1.0, 2.0);
        window.SetEdlEnabled(false);
        window.SetStereoMode(3);
        window.SetFieldOfView(60);
        QCOMPARE(window.GetCloudColorMode("c"), 5);
        QVERIFY(window.GetCloudElevationRange("c", lo, hi));
        QCOMPARE(std::pair(lo, hi), std::pair(1.0, 2.0));
        QCOMPARE(window.GetStereoMode(), 3);
        QCOMPARE(window.GetCamera().GetViewAngle(), 60.0);

        // No context: the origin is not stored and nothing is uploaded.
        window.SetReferenceOrigin(1, 2, 3);
        QVERIFY(!window.IsReferenceOriginSet());
        window.UploadNodeMesh("c", "r", WhiteSquare());
        // The first-upload signal still fires once, although nothing is drawn or left pending.
        QCOMPARE(firstUpload.count(), 1);
        QCOMPARE(window.DrawnNodeCount(), size_t(0));
        QCOMPARE(window.PendingUploadCount(), size_t(0));

        ViewportCapture capture;
        QString error;
        window.SetStereoMode(0);
        // With the window never shown, capture fails and explains why in the error string rather
        // than returning an empty image.
        QVERIFY(!window.CaptureViewport(false, capture, error));
        QCOMPARE(error, QStringLiteral("The viewport is not visible (minimised or hidden)."));
    }

    void mouseAndWheelMoveTheCamera()
    {
        PointCloudGLWidget window;
        window.resize(400, 300);
        QSignalSpy changed(&window, &PointCloudGLWidget::CameraChanged);
        Camera& camera = window.GetCamera();
        const double distance = camera.GetDistance();

        // An angle delta of 120 is one wheel notch; a positive notch divides the camera distance
        // by 1.1, e.g. 100 m becomes about 90.91 m.
        QWheelEvent wheel(QPointF(200, 150), QPointF(200, 150), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&window, &wheel);
        QCOMPARE(changed.count(), 1);
        QVERIFY(std::abs(camera.GetDistance() - distance / 1.1) < 1e-9);

        // A left drag orbits about the focal point, keeping the distance.
        const Vec3d before = camera.Position();
        // An 80 px horizontal left drag; only the position may change, not the distance to the
        // focal point.
        QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseMove(&window, QPoint(180, 100));
        QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(180, 100));
        QVERIFY(Length(camera.Position() - before) > 0.1);
        QVERIFY(std::abs(camera.GetDistance() - distance / 1.1) < 1e-9);
        // The drag may emit several CameraChanged signals, so only a lower bound of 2 is checked.
        QVERIFY(changed.count() >= 2);
    }

    // The nodes a camera change leaves behind are released in one call:
    // exactly those go from the screen, their buffers kept for reuse, with or
    // without the upload thread.
    void releasedNodesGoTogether_data()
    {
        QTest::addColumn<bool>("uploadThread");
        QTest::newRow("upload thread") << true;
        QTest::newRow("viewport context") << false;
    }

    void releasedNodesGoTogether()
    {
        QFETCH(bool, uploadThread);
        std::optional<ScopedEnv> env;
        if (!uploadThread) {
            // Set before MakeShownWindow so the window starts without its upload worker; the
            // warning that it is missing is then expected.
            env.emplace("KORVANE_DEBUG_NO_UPLOAD_THREAD", "1");
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("upload thread is not available"));
        }
        auto window = MakeShownWindow(320, 240);
        QVERIFY(window);
        QCOMPARE(window->IsUploadWorkerReady(), uploadThread);
        // Each square is 12 m wide and 10 m north of the focal point; dx of 0, 20 and -20 gives
        // keys r, r0 and r1.
        const auto square = [](double dx) {
            // North of the focal point, off the lines its marker draws.
            return GridMesh(kSiteCenter + Vec3d{dx, 10, 0}, 12.0, 0.05, [](double, double) { return PointStyle{}; });
        };
        window->UploadNodeMesh("site", "r", square(0));
        window->UploadNodeMesh("site", "r0", square(20));
        window->UploadNodeMesh("site", "r1", square(-20));
        QVERIFY(QTest::qWaitFor([&] { return window->DrawnNodeCount() == 3 && window->PendingUploadCount() == 0; },
                                30000));
        window->SetPointSizeFloat(4.0f);
        LookDown(window->GetCamera(), kSiteCenter, 100.0);
        const QImage before = CaptureFrame(*window).image;
        // tan(15°) is 0.26795, so at 100 m the view is 53.59 m tall; 10 m north is 0.187 of the
        // height above the centre, giving row 0.313.
        constexpr double kRow = 0.5 - 10.0 / (2.0 * 100.0 * 0.26795); // 10 m north, 30 degrees of view
        // The view is 71.45 m wide, so 0.78 and 0.22 lie 20 m east and west (r0 and r1), and 0.44
        // lies 4.3 m west, inside r.
        for (const double x : {0.44, 0.22, 0.78})
            QCOMPARE(PixelAt(before, x, kRow), QColor(255, 255, 255));
        const size_t recycled = window->RecycledBufferCount();

        OctreeNode r;
        r.name = "r";
        OctreeNode r1;
        r1.name = "r1";
        // Named but never uploaded: releasing it must be ignored, so the recycled count rises by
        // 2, not 3.
        OctreeNode neverLoaded;
        neverLoaded.name = "r5";
        const std::array<const OctreeNode*, 3> released{&r, &neverLoaded, &r1};
        window->ReleaseNodeBuffers("site", released);
        QCOMPARE(window->DrawnNodeCount(), size_t(1));
        QCOMPARE(window->RecycledBufferCount(), recycled + 2);
        const QImage after = CaptureFrame(*window).image;
        // The background's gradient runs top to bottom.
        const QColor background = PixelAt(after, 0.02, kRow);
        QCOMPARE(PixelAt(after, 0.44, kRow), background);
        QCOMPARE(PixelAt(after, 0.22, kRow), background);
        // Only r0 was not released and still shows white.
        QCOMPARE(PixelAt(after, 0.78, kRow), QColor(255, 255, 255));
        QCOMPARE(PendingGlError(*window), GLenum(GL_NO_ERROR));
    }

    void uploadsWithoutTheUploadThread()
    {
        // Set before the window exists, so every upload below runs on the viewport's own context.
        ScopedEnv env("KORVANE_DEBUG_NO_UPLOAD_THREAD", "1");
        auto window = MakeShownWindow(320, 240);
        QVERIFY(window);
        QVERIFY(!window->IsUploadWorkerReady());
        // One missing-thread warning is allowed from here on; any other warning mentioning the
        // upload thread fails the test.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("upload thread is not available"));
        QTest::failOnWarning(QRegularExpression("upload thread"));
        // Synchronous: drawable at once, never pending, never refused.
        window->UploadNodeMesh("site", "r", WhiteSquare());
        QCOMPARE(window->DrawnNodeCount(), size_t(1));
        window->UploadNodeMesh("site", "r0", GridMesh(kSiteCenter + Vec3d{0, 0, 1}, 2.0, 0.5, [](double, double) {
                                   return PointStyle{};
                               }));
        QCOMPARE(window->DrawnNodeCount(), size_t(2));
        QCOMPARE(window->PendingUploadCount(), size_t(0));
        QVERIFY(window->CanAcceptUpload());
        window->SetPointSizeFloat(4.0f);
        LookDown(window->GetCamera(), kSiteCenter, 50.0);
        QCOMPARE(PixelAt(CaptureFrame(*window).image, 0.5, 0.5), QColor(255, 255, 255));
        // Released buffers are kept for reuse, their colour buffers freed.
        window->ReleaseCloudNodeBuffers("site");
        QCOMPARE(window->DrawnNodeCount(), size_t(0));
        // One recycled buffer per released node.
        QCOMPARE(window->RecycledBufferCount(), size_t(2));
        QCOMPARE(PendingGlError(*window), GLenum(GL_NO_ERROR));
    }

    void requeuedNodeShowsTheNewestUpload()
    {
        auto window = MakeShownWindow(320, 240);
        QVERIFY(window);
        QVERIFY(window->IsUploadWorkerReady());
        const auto square = [](QColor color) {
            return GridMesh(kSiteCenter, 10.0, 0.05, [color](double, double) { return PointStyle{color}; });
        };
        // The second upload of a key is queued before the first is
        // answered: the first answer is stale and must not be drawn.
        window->UploadNodeMesh("site", "r", square(Qt::red));
        window->UploadNodeMesh("site", "r", square(Qt::blue));
        // Both uploads of the same key are in flight at once.
        QCOMPARE(window->PendingUploadCount(), size_t(2));
        QVERIFY(QTest::qWaitFor([&] { return window->PendingUploadCount() == 0; }, 30000));
        // Both answers are for one key, so only one node is ever drawn.
        QCOMPARE(window->DrawnNodeCount(), size_t(1));
        window->SetPointSizeFloat(4.0f);
        LookDown(window->GetCamera(), kSiteCenter, 50.0);
        // Blue is the second upload's colour.
        QCOMPARE(PixelAt(CaptureFrame(*window).image, 0.5, 0.5), QColor(0, 0, 255));
        // The stale buffers wait for reuse.
        QCOMPARE(window->RecycledBufferCount(), size_t(1));
    }

    void brokenProgramsAreSkipped_data()
    {
        QTest::addColumn<QByteArray>("broken");
        QTest::addColumn<bool>("pointsVisible");
        // Comma-separated names of programs whose compilation is forced to fail; points stay
        // visible only when the point program is not among them.
        QTest::newRow("scene programs") << QByteArray("point,background,edl,orthophoto,segmentquad") << false;
        QTest::newRow("shading only") << QByteArray("edl,background,interlaced") << true;
    }

    void brokenProgramsAreSkipped()
    {
        QFETCH(QByteArray, broken);
        QFETCH(bool, pointsVisible);
        ScopedEnv env("KORVANE_DEBUG_SHADER_FAIL", broken);
        // One warning per listed name: n commas mean n + 1 names, e.g. 4 commas and 5 warnings in
        // the first row.
        for (qsizetype i = 0; i <= broken.count(','); ++i)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Shader compilation failed: "));
        auto window = MakeShownWindow(320, 240);
        QVERIFY(window);
        window->UploadNodeMesh("site", "r", WhiteSquare());
        QVERIFY(QTest::qWaitFor([&] { return window->DrawnNodeCount() == 1; }, 30000));
        window->SetPointSizeFloat(4.0f);
        LookDown(window->GetCamera(), kSiteCenter, 50.0);
        // Both rows break the edl program, so shading never becomes active.
        QVERIFY(!window->IsEdlActive());

        // Gradient missing: the clear colour shows instead.
        const ViewportCapture capture = CaptureFrame(*window);
        QVERIFY(!capture.image.isNull());
        // The flat clear colour that shows once the gradient program is missing.
        QCOMPARE(PixelAt(capture.image, 0.05, 0.05), QColor(26, 26, 26));
        QCOMPARE(PixelAt(capture.image, 0.5, 0.5), pointsVisible ? QColor(255, 255, 255) : QColor(26, 26, 26));
        // The interlaced composite is missing too: the left eye is shown.
        if (pointsVisible) {
            window->SetStereoMode(3);
            const QImage shown = ShownFrame(*window);
            QCOMPARE(PixelAt(shown, 0.5, 0.5), QColor(255, 255, 255));
            window->SetStereoMode(0);
        }
        QCOMPARE(PendingGlError(*window), GLenum(GL_NO_ERROR));
    }

    // Turning shading off keeps its target for later; the pointer must read
    // the frame on screen, not the last shaded one left in that target.
    void theCursorReadsTheShownFrameWithShadingOff()
    {
        auto window = MakeShownWindow(320, 240);
        QVERIFY(window);
        window->UploadNodeMesh("site", "r", WhiteSquare());
        QVERIFY(QTest::qWaitFor([&] { return window->DrawnNodeCount() == 1; }, 30000));
        window->SetPointSizeFloat(4.0f);
        // Snapping to terrain makes the cursor read depth from the frame at once.
        window->SetSnapElementsMask(SnapTerrain);
        const QPoint middle(160, 120);
        const auto cursorAt = [&](QPoint at) {
            // The hover's own depth comes a move late; terrain reads at once.
            QTest::mouseMove(window.get(), at + QPoint(1, 0));
            QTest::mouseMove(window.get(), at);
            return window->IsCursor3DValid();
        };
        LookDown(window->GetCamera(), kSiteCenter, 50.0);
        // Wait until shading is active so the first read comes from the EDL target.
        QVERIFY(QTest::qWaitFor([&] { return window->IsEdlActive(); }, 30000));
        QVERIFY(!ShownFrame(*window).isNull());
        QVERIFY(cursorAt(middle));

        window->SetEdlEnabled(false);
        // 500 m east there is nothing under the centre, while the EDL target still holds the last
        // shaded frame of the square.
        LookDown(window->GetCamera(), {kSiteCenter.x + 500.0, kSiteCenter.y, kSiteCenter.z}, 50.0);
        const QImage sky = ShownFrame(*window);
        QVERIFY(PixelAt(sky, 0.5, 0.5) != QColor(255, 255, 255));
        // A valid cursor here would mean the stale shaded frame was read.
        QVERIFY(!cursorAt(middle));
        window->SetEdlEnabled(true);
    }
};

// The eye-dome lighting target's retries and give-up, with failures forced
// through KORVANE_DEBUG_EDL_FAIL.
class EdlRetryTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // Resets both the variable and the simulation's count, so each test starts from zero
        // failures.
        qunsetenv("KORVANE_DEBUG_EDL_FAIL");
        RearmEdlFailureSimulation();
    }

    void thirdAttemptSucceeds()
    {
        // Forces two failures, so the third attempt builds the target; the warnings count against
        // a limit of 6.
        ScopedEnv env("KORVANE_DEBUG_EDL_FAIL", "2");
        // Must follow the variable change for the new count to be read.
        RearmEdlFailureSimulation();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^EDL FBO incomplete: 0x0 .*failure 1 of 6 — retrying later"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^EDL FBO incomplete: 0x0 .*failure 2 of 6 — retrying later"));
        // The success message gives the failure count and the target size; the size depends on the
        // device pixel ratio, so it is matched loosely.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^EDL FBO created after 2 failed attempt\\(s\\) \\(size \\d+x\\d+\\)$"));
        auto window = MakeShownWindow(320, 240);
        QVERIFY(window);
        QSignalSpy unavailable(window.get(), &PointCloudGLWidget::EdlUnavailable);
        QVERIFY(QTest::qWaitFor([&] { return window->IsEdlActive(); }, 30000));
        // Recovered retries must not report EDL as unavailable.
        QCOMPARE(unavailable.count(), 0);
        QVERIFY(!window->IsEdlDisabled());
    }

    void sixthFailureDisablesEdl()
    {
        // Six forced failures reach the limit: five retry warnings, then the warning that disables
        // EDL for this context.
        ScopedEnv env("KORVANE_DEBUG_EDL_FAIL", "6");
        RearmEdlFailureSimulation();
        for (int failure = 1; failure <= 5; ++failure) {
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("^EDL FBO incomplete: .*failure %1 of 6 — retrying later")
                                                        .arg(failure)));
        }
        // Nothing has been uploaded yet, so the diagnostic shows zero pending uploads.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^EDL FBO incomplete: .*failure 6 of 6 — disabling EDL rendering for "
                                                "this GL context \\[contextCurrent=1 .*pendingUploads=0\\]$"));
        auto window = MakeShownWindow(320, 240);
        QVERIFY(window);
        QSignalSpy unavailable(window.get(), &PointCloudGLWidget::EdlUnavailable);
        QVERIFY(QTest::qWaitFor([&] { return window->IsEdlDisabled(); }, 30000));
        // EdlUnavailable is emitted exactly once, when EDL is given up.
        QCOMPARE(unavailable.count(), 1);

        // The window keeps drawing, without shading.
        window->UploadNodeMesh("site", "r", WhiteSquare());
        QVERIFY(QTest::qWaitFor([&] { return window->DrawnNodeCount() == 1; }, 30000));
        window->SetPointSizeFloat(4.0f);
        LookDown(window->GetCamera(), kSiteCenter, 50.0);
        const ViewportCapture capture = CaptureFrame(*window);
        QCOMPARE(PixelAt(capture.image, 0.5, 0.5), QColor(255, 255, 255));
        QVERIFY(!window->IsEdlActive());
        // Frames drawn without shading do not emit the signal again.
        QCOMPARE(unavailable.count(), 1);
    }
};

KORVANE_TEST(ViewportSetupTest)
KORVANE_TEST(EdlRetryTest)
#include "ViewportSetupTest.moc"
