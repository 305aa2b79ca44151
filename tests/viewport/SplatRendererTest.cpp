/*
 * Tests SplatRenderer against an offscreen OpenGL 3.3 core context with a 64×64 framebuffer. The
 * camera sits 10 units above kOrigin and looks down at it. Helpers pack SplatSet records by hand,
 * build per-frame input from the camera, project points to window pixels, and read colour and
 * depth back. Sorting is reported through a callback that bumps m_SortsReady, so tests that need
 * the sorted order render once, wait for the counter, and render again. Each test makes its own
 * renderer and calls ReleaseGL before it ends. limitsAndDecisions checks the free sizing,
 * capacity, half-resolution and resort functions without drawing.
 */
#include "core/Camera.h"
#include "core/SplatSet.h"
#include "core/logging/LogStream.h"
#include "importers/SplatCache.h"
#include "support/TestRegistry.h"
#include "viewport/SplatLimits.h"
#include "viewport/SplatRenderer.h"
#include "viewport/SplatUploadFailureSimulation.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLVersionFunctionsFactory>
#include <QtTest>

#include <atomic>
#include <limits>
#include <cstring>


using namespace korvane;

namespace {

constexpr int kSize = 64;
// Splat positions are stored relative to this large origin, and Frame builds each view-projection
// around a cloud's origin, so the coordinates that reach the GPU stay small.
const double kOrigin[3] = {1000.0, 2000.0, 50.0};

struct Rgba {
    // Components are 0–255, both when packed into a record and when read back with glReadPixels.
    int r, g, b, a;
};

// Appends one splat with an isotropic covariance (variance in world units²),
// position relative to the set's origin.
void AddSplat(SplatSet& set, float x, float y, float z, Rgba colour, float variance)
{
    // The diagonal covariance entry is stored as a half float after scaling, so a variance of 0.25
    // with covarianceScale 4 is stored as 1.0.
    const std::uint32_t xx = FloatToHalf(variance * set.covarianceScale);
    const std::uint32_t zero = FloatToHalf(0.0f);
    // Each splat is eight 32-bit words: three float positions, one packed colour, three words
    // holding six half-float covariance entries, and a trailing zero word.
    std::uint32_t words[8];
    std::memcpy(words, &x, 4);
    std::memcpy(words + 1, &y, 4);
    std::memcpy(words + 2, &z, 4);
    // Red goes in the lowest byte and alpha in the highest.
    words[3] = std::uint32_t(colour.r) | std::uint32_t(colour.g) << 8 | std::uint32_t(colour.b) << 16 |
               std::uint32_t(colour.a) << 24;
    // Each word holds two halves, low 16 bits first. All off-diagonal entries are zero, so the
    // splat is a sphere.
    words[4] = xx | zero << 16; // xx, xy
    words[5] = zero | xx << 16; // xz, yy
    words[6] = zero | xx << 16; // yz, zz
    words[7] = 0;
    set.records.insert(set.records.end(), words, words + 8);
    // count and totalCount are bumped together; damagedSetsDrawWhatIsSound later overwrites count
    // so that it declares more splats than the records hold.
    ++set.count;
    ++set.totalCount;
}

std::shared_ptr<SplatSet> NewSet()
{
    auto set = std::make_shared<SplatSet>();
    std::copy_n(kOrigin, 3, set->origin);
    // AddSplat multiplies every variance by this scale before storing it.
    set->covarianceScale = 4.0f;
    return set;
}

// Red near the camera first in the file, blue behind it, green off-centre.
std::shared_ptr<SplatSet> ThreeSplats()
{
    // From the camera at z = 10, red (z = 1, 9 units away) is nearer than blue (z = -1, 11 units
    // away), and both land on the centre pixel. Green has a standard deviation of 0.2 and sits 2
    // units off-axis, away from them.
    auto set = NewSet();
    AddSplat(*set, 0, 0, 1, {255, 0, 0, 255}, 0.25f);
    AddSplat(*set, 0, 0, -1, {0, 0, 255, 255}, 0.25f);
    AddSplat(*set, 2.0f, 0, 0, {0, 255, 0, 255}, 0.04f);
    return set;
}

} // namespace

class SplatRendererTest : public QObject
{
    Q_OBJECT

    QOffscreenSurface m_Surface;
    QOpenGLContext m_Context;
    QOpenGLFunctions_3_3_Core* m_Gl = nullptr;
    std::unique_ptr<QOpenGLFramebufferObject> m_Target;
    Camera m_Camera;
    // Counts the renderer's sort-ready callbacks while QTRY_VERIFY polls it from the test thread.
    // It is atomic so the callback can increment it from whichever thread calls it.
    std::atomic<int> m_SortsReady{0};

    std::unique_ptr<SplatRenderer> NewRenderer()
    {
        // Reset here so that each test counts only the sorts of its own renderer.
        m_SortsReady = 0;
        auto renderer = std::make_unique<SplatRenderer>(m_Gl, [this] { ++m_SortsReady; });
        // qFatal aborts the whole run, because every test here needs a working renderer.
        if (!renderer->Initialize())
            qFatal("the splat renderer does not initialise on this GL");
        return renderer;
    }

    SplatFrameInput Frame(bool moving = false)
    {
        SplatFrameInput frame;
        frame.width = kSize;
        frame.height = kSize;
        m_Camera.GetPosition(frame.cameraPosition[0], frame.cameraPosition[1], frame.cameraPosition[2]);
        m_Camera.GetDirectionOfProjection(frame.viewDirection[0], frame.viewDirection[1], frame.viewDirection[2]);
        // Called with a cloud's origin, this returns the view-projection relative to that origin.
        // Draw and cull get the same matrix, so culling matches what is drawn.
        auto build = [this](const double origin[3], float out[16]) {
            m_Camera.GetViewProjection(origin[0], origin[1], origin[2], out);
        };
        frame.drawViewProjection = build;
        frame.cullViewProjection = build;
        // moving feeds the half-resolution decision checked in drawsAtHalfResolutionWhileMoving.
        frame.moving = moving;
        return frame;
    }

    // The default clear depth is 0 because the renderer uses reversed depth, where 1 is the near
    // plane; Clear(1.0f) therefore makes every splat fail the depth test.
    void Clear(float depth = 0.0f)
    {
        m_Target->bind();
        m_Gl->glViewport(0, 0, kSize, kSize);
        m_Gl->glClearColor(0, 0, 0, 0);
        m_Gl->glClearDepth(depth);
        // glClear writes depth only while the depth mask is on, so the mask is enabled whatever
        // state the previous pass left.
        m_Gl->glDepthMask(GL_TRUE);
        m_Gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // Window pixel (GL convention, origin bottom left) of a point relative
    // to kOrigin, and its window depth.
    QPoint PixelOf(float x, float y, float z, float* depth = nullptr)
    {
        float m[16];
        m_Camera.GetViewProjection(kOrigin[0], kOrigin[1], kOrigin[2], m);
        // m is column-major, so clip = m × (x, y, z, 1). For example, the point (0, 0, 1) straight
        // below the camera gives NDC x = y = 0 and hence pixel (32, 32).
        const float clip[4] = {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
                               m[2] * x + m[6] * y + m[10] * z + m[14], m[3] * x + m[7] * y + m[11] * z + m[15]};
        if (depth)
            *depth = 0.5f * (clip[2] / clip[3] + 1.0f);
        return QPoint(int((clip[0] / clip[3] + 1.0f) * 0.5f * kSize), int((clip[1] / clip[3] + 1.0f) * 0.5f * kSize));
    }

    Rgba Pixel(QPoint p)
    {
        // Waits for queued draws to finish before the single texel is read from the bound
        // framebuffer.
        m_Gl->glFinish();
        unsigned char rgba[4] = {};
        m_Gl->glReadPixels(p.x(), p.y(), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    }

    float Depth(QPoint p)
    {
        // -1 lies outside the depth range, so a read that writes nothing is visible in a
        // comparison.
        float depth = -1.0f;
        m_Gl->glReadPixels(p.x(), p.y(), 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        return depth;
    }

    // The clear colour has alpha 0, so any pixel with non-zero alpha was covered by a splat.
    int DrawnPixels()
    {
        m_Gl->glFinish();
        std::vector<unsigned char> pixels(kSize * kSize * 4);
        m_Gl->glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        int drawn = 0;
        for (int i = 0; i < kSize * kSize; ++i)
            drawn += pixels[std::size_t(4 * i + 3)] != 0;
        return drawn;
    }

    // Renders until the sorted order of the current camera is in use (the
    // camera never moves, so the renderer's first sort is the one).
    void RenderSorted(SplatRenderer& renderer, const std::vector<std::string>& ids)
    {
        Clear();
        // This first render requests a sort and still draws in file order.
        renderer.Render(ids, Frame());
        // QTRY_VERIFY spins the event loop until the callback has fired or the default timeout
        // runs out.
        QTRY_VERIFY(m_SortsReady.load() > 0);
        Clear();
        // The second render uses the order the sorter delivered.
        renderer.Render(ids, Frame());
    }

private slots:
    void initTestCase()
    {
        QSurfaceFormat format;
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
        format.setDepthBufferSize(24);
        m_Context.setFormat(format);
        // A failure in initTestCase skips every test that follows.
        QVERIFY2(m_Context.create(), "cannot create an OpenGL 3.3 core context (run under xvfb-run)");
        // The surface takes the context's actual format so that makeCurrent can pair the two.
        m_Surface.setFormat(m_Context.format());
        m_Surface.create();
        QVERIFY(m_Context.makeCurrent(&m_Surface));
        m_Gl = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(&m_Context);
        QVERIFY(m_Gl);
        QVERIFY(m_Gl->initializeOpenGLFunctions());
        // CombinedDepthStencil gives the target a depth buffer for the depth pass and for the
        // Depth reads.
        m_Target = std::make_unique<QOpenGLFramebufferObject>(kSize, kSize,
                                                              QOpenGLFramebufferObject::CombinedDepthStencil);
        QVERIFY(m_Target->isValid());
        m_Camera.SetPosition(kOrigin[0], kOrigin[1], kOrigin[2] + 10.0);
        m_Camera.SetFocalPoint(kOrigin[0], kOrigin[1], kOrigin[2]);
        m_Camera.SetViewUp(0, 1, 0);
        m_Camera.SetAspect(1.0);
        // The near and far planes, 0.5 and 100, keep every test splat (at distances of 8 to 11
        // units) inside the frustum.
        m_Camera.SetClippingRange(0.5, 100.0);
    }

    void cleanupTestCase()
    {
        // The framebuffer is destroyed while the context is still current, before doneCurrent.
        m_Target.reset();
        m_Context.doneCurrent();
    }

    void drawsBackToFrontAtTheSplatsPixels()
    {
        auto renderer = NewRenderer();
        renderer->SetCloud("c", ThreeSplats());
        QVERIFY(renderer->HasCloud("c"));
        const QPoint centre = PixelOf(0, 0, 1);
        const QPoint green = PixelOf(2.0f, 0, 0);
        // Green lands more than 5 pixels right of centre, so the centre pixel only sees red and
        // blue.
        QVERIFY(green.x() > centre.x() + 5);

        // Until the first order arrives the file order holds: blue is drawn
        // last and covers red.
        Clear();
        renderer->Render({"c"}, Frame());
        Rgba c = Pixel(centre);
        QVERIFY2(c.b > 200 && c.r < 50, qPrintable(QString("centre %1 %2 %3").arg(c.r).arg(c.g).arg(c.b)));

        RenderSorted(*renderer, {"c"});
        // All three splats pass culling from this camera.
        QCOMPARE(renderer->LastDrawnSplats(), 3u);
        c = Pixel(centre);
        QVERIFY2(c.r > 200 && c.b < 50, qPrintable(QString("centre %1 %2 %3").arg(c.r).arg(c.g).arg(c.b)));
        const Rgba g = Pixel(green);
        QVERIFY2(g.g > 200 && g.r < 50 && g.b < 50, qPrintable(QString("green %1 %2 %3").arg(g.r).arg(g.g).arg(g.b)));
        // The corners lie outside every splat's footprint, so they keep the cleared alpha of 0.
        QCOMPARE(Pixel({0, 0}).a, 0);
        QCOMPARE(Pixel({kSize - 1, kSize - 1}).a, 0);

        // A camera that does not move asks for no further sort.
        const int sorts = m_SortsReady.load();
        for (int i = 0; i < 3; ++i)
            renderer->Render({"c"}, Frame());
        // The 50 ms wait gives any stray sort time to call back before the count is compared.
        QTest::qWait(50);
        QCOMPARE(m_SortsReady.load(), sorts);
        // GL resources are freed while the context is current, before the renderer is destroyed at
        // scope end.
        renderer->ReleaseGL();
    }

    void depthPassWritesTheNearestSplat()
    {
        auto renderer = NewRenderer();
        renderer->SetCloud("c", ThreeSplats());
        RenderSorted(*renderer, {"c"});
        // Writes the nearest splat's depth at each pixel; at the centre that is red at z = 1,
        // whose projected depth is the expected value.
        renderer->RenderDepth();
        float expected = 0.0f;
        const QPoint centre = PixelOf(0, 0, 1, &expected);
        QVERIFY(expected > 0.0f && expected < 1.0f);
        QVERIFY2(qAbs(Depth(centre) - expected) < 1e-3f,
                 qPrintable(QString("depth %1, expected %2").arg(Depth(centre)).arg(expected)));
        // No splat covers the corner, so it keeps the cleared depth of 0.
        QCOMPARE(Depth({0, 0}), 0.0f);

        // Geometry nearer than every splat hides them (reversed depth: 1 is
        // the near plane).
        Clear(1.0f);
        renderer->Render({"c"}, Frame());
        QCOMPARE(DrawnPixels(), 0);
        renderer->ReleaseGL();
    }

    void emptySetsAreNotHeld()
    {
        auto renderer = NewRenderer();
        renderer->SetCloud("c", ThreeSplats());
        renderer->SetCloud("c", NewSet()); // zero splats replaces and removes
        QVERIFY(!renderer->HasCloud("c"));
        // A null set is handled like an empty one: nothing is held.
        renderer->SetCloud("d", nullptr);
        QVERIFY(!renderer->HasCloud("d"));
        Clear();
        // Ids the renderer does not hold are skipped without drawing anything.
        renderer->Render({"c", "d", "unknown"}, Frame());
        renderer->RenderDepth();
        QCOMPARE(DrawnPixels(), 0);
        QCOMPARE(Depth(PixelOf(0, 0, 1)), 0.0f);
        QCOMPARE(renderer->LastDrawnSplats(), 0u);
        renderer->ReleaseGL();
    }

    // 2049 splats take 4098 texels: the last splat lies on the second,
    // zero-padded row of the texture.
    void readsSplatsOnLaterTextureRows()
    {
        auto renderer = NewRenderer();
        auto set = NewSet();
        // With a texture width of 4096 this gives n = 2049.
        const int n = renderer->TextureWidth() / 2 + 1;
        for (int i = 0; i < n - 1; ++i)
            AddSplat(*set, 0, 0, 0, {255, 255, 255, 0}, 0.25f); // fully transparent
        AddSplat(*set, 0, 0, 0, {255, 0, 0, 255}, 0.25f);
        renderer->SetCloud("c", set);
        RenderSorted(*renderer, {"c"});
        const Rgba c = Pixel(PixelOf(0, 0, 0));
        QVERIFY2(c.r > 200 && c.g < 50, qPrintable(QString("centre %1 %2 %3").arg(c.r).arg(c.g).arg(c.b)));
        renderer->ReleaseGL();
    }

    // Damaged input: a position that is not a number is left out of every
    // sorted order, and records shorter than the declared count are not
    // read past.
    void damagedSetsDrawWhatIsSound()
    {
        auto renderer = NewRenderer();
        auto set = ThreeSplats();
        // The NaN splat is the fourth one, so only the original three should be drawn.
        AddSplat(*set, std::numeric_limits<float>::quiet_NaN(), 0, 0, {255, 255, 255, 255}, 0.25f);
        renderer->SetCloud("c", set);
        RenderSorted(*renderer, {"c"});
        QCOMPARE(renderer->LastDrawnSplats(), 3u);
        QVERIFY(Pixel(PixelOf(0, 0, 1)).r > 200);

        auto truncated = ThreeSplats();
        // Declares 1000 splats while the records hold only 3, so SetCloud logs the exact warning
        // expected below.
        truncated->count = 1000;
        QTest::ignoreMessage(QtWarningMsg, "Splat cloud holds 3 of the 1000 splats it declares; only those are drawn.");
        renderer->SetCloud("c", truncated);
        QVERIFY(renderer->HasCloud("c"));
        RenderSorted(*renderer, {"c"});
        QCOMPARE(renderer->LastDrawnSplats(), 3u);
        renderer->ReleaseGL();
    }

    void replacesAndRemovesClouds()
    {
        auto renderer = NewRenderer();
        auto big = NewSet();
        // 300,000 splats on a 100 × 100 grid with 0.01 spacing, repeated 30 times. The set is
        // large enough that its sort is likely still busy when the cloud is replaced.
        for (int i = 0; i < 300000; ++i)
            AddSplat(*big, float(i % 100) * 0.01f, float(i / 100 % 100) * 0.01f, 0, {9, 9, 9, 200}, 0.01f);
        renderer->SetCloud("c", big);
        renderer->SetCloud("e", ThreeSplats());
        Clear();
        renderer->Render({"c", "e"}, Frame());
        // A sort is running or queued: replacing the cloud waits for it.
        renderer->SetCloud("c", ThreeSplats());
        QVERIFY(renderer->HasCloud("c"));
        Clear();
        renderer->Render({"c", "e"}, Frame());
        // Three splats from the new "c" plus three from "e".
        QCOMPARE(renderer->LastDrawnSplats(), 6u);
        renderer->SetCloud("c", big);
        renderer->Render({"c"}, Frame());
        renderer->RemoveCloud("c");
        // Removing an id that is already gone changes nothing.
        renderer->RemoveCloud("c");
        QVERIFY(!renderer->HasCloud("c"));
        // The removed cloud is gone from the depth pass too.
        Clear();
        renderer->RenderDepth();
        QCOMPARE(Depth(PixelOf(0, 0, 1)), 0.0f);
        renderer->ReleaseGL();
    }

    void clipsToFences()
    {
        auto renderer = NewRenderer();
        renderer->SetCloud("c", ThreeSplats());
        SplatFrameInput frame = Frame();
        // A box around the green splat only (world coordinates).
        FenceClipBox box;
        // The box's corner is at (1.5, -0.5) relative to kOrigin, with edges of 1 along x and y,
        // so it spans x 1.5–2.5 and y -0.5–0.5 around green at (2, 0).
        box.c0x = kOrigin[0] + 1.5;
        box.c0y = kOrigin[1] - 0.5;
        box.ux = 1.0;
        box.vy = 1.0;
        box.bottomZ = kOrigin[2] - 0.5;
        box.topZ = kOrigin[2] + 0.5;
        FenceClipBox degenerate = box; // an edge of zero length is ignored
        degenerate.c0x = kOrigin[0] - 5.0;
        degenerate.c0y = kOrigin[1] - 5.0;
        degenerate.ux = 10.0;
        degenerate.vy = 0.0;
        degenerate.bottomZ = -1e9;
        degenerate.topZ = 1e9;
        // Only splats inside an effective box are drawn. The degenerate box covers nothing, so red
        // and blue vanish and green stays.
        frame.fences = {degenerate, box};
        Clear();
        renderer->Render({"c"}, frame);
        QCOMPARE(Pixel(PixelOf(0, 0, 1)).a, 0);
        QVERIFY(Pixel(PixelOf(2.0f, 0, 0)).g > 200);

        // Only the first 16 boxes clip: a 17th around the green splat is
        // ignored, so nothing is drawn.
        frame.fences.assign(16, degenerate);
        frame.fences.push_back(box);
        Clear();
        renderer->Render({"c"}, frame);
        QCOMPARE(DrawnPixels(), 0);
        renderer->ReleaseGL();
    }

    void drawsAtHalfResolutionWhileMoving()
    {
        auto renderer = NewRenderer();
        renderer->SetCloud("c", ThreeSplats());
        RenderSorted(*renderer, {"c"});
        QVERIFY(!renderer->LastFrameHalfResolution());
        // A threshold of 0 ms means any moving frame whose colour pass took time is drawn at half
        // resolution.
        renderer->SetHalfResolutionThresholdMs(0.0);
        Clear();
        renderer->Render({"c"}, Frame(true));
        QVERIFY(renderer->LastFrameHalfResolution());
        const Rgba c = Pixel(PixelOf(0, 0, 1));
        // Red still wins at the centre after the half-resolution image is brought back to the
        // target.
        QVERIFY2(c.r > 200 && c.b < 50, qPrintable(QString("centre %1 %2 %3").arg(c.r).arg(c.g).arg(c.b)));
        QCOMPARE(Pixel({0, 0}).a, 0);
        // The target is bound again with its full viewport.
        GLint viewport[4];
        m_Gl->glGetIntegerv(GL_VIEWPORT, viewport);
        QCOMPARE(viewport[2], kSize);
        GLint bound = 0;
        m_Gl->glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
        QCOMPARE(GLuint(bound), m_Target->handle());
        renderer->ReleaseGL();
    }

    // The colour pass is always timed (it decides on half resolution); the
    // per-pass report appears only while debug recording is on, at most once
    // a second.
    void timesPassesAndReportsWhileRecording()
    {
        // Static so that the captureless lambda, which must convert to a QtMessageHandler function
        // pointer, can reach it.
        static QStringList lines;
        lines.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&,
                                                                    const QString& text) {
            // Only the renderer's per-pass report lines are collected; all other messages are
            // dropped.
            if (text.startsWith("[splat] gpu"))
                lines << text;
        });
        auto renderer = NewRenderer();
        renderer->SetCloud("c", ThreeSplats());
        auto renderFor = [&](int frames) {
            for (int i = 0; i < frames; ++i) {
                Clear();
                renderer->Render({"c"}, Frame());
                renderer->RenderDepth();
                m_Gl->glFinish();
                // Thirteen 100 ms waits cover about 1.3 s, so a report at most once a second
                // yields one or two lines while recording.
                QTest::qWait(100);
            }
        };
        renderFor(13);
        const int quietLines = int(lines.size());
        // Read while recording is off, so the colour pass is timed even without debug recording.
        const double colourMs = renderer->LastFullResolutionColourMs();
        logging::SetDebugRecordingEnabled(true);
        renderFor(13);
        logging::SetDebugRecordingEnabled(false);
        qInstallMessageHandler(previous);
        renderer->ReleaseGL();

        QCOMPARE(quietLines, 0);
        QVERIFY2(colourMs > 0.0, "the colour pass was not timed");
        QVERIFY2(!lines.isEmpty() && lines.size() <= 2, qPrintable(lines.join('\n')));
        const QRegularExpression format(
            "^\\[splat\\] gpu proj \\d+\\.\\d ms colour \\d+\\.\\d ms depth \\d+\\.\\d ms \\| 0\\.00 M splats$");
        QVERIFY2(format.match(lines.first()).hasMatch(), qPrintable(lines.first()));
    }

    void failedInitialisationDrawsNothing()
    {
        SplatShaderSources broken = DefaultSplatShaderSources();
        // A vertex shader that cannot compile, so Initialize has to fail.
        broken.drawVertex = "#version 330 core\nvoid main() { this does not compile }\n";
        // The compile failure is logged as a debug message, which appears only while recording is
        // on; the ignoreMessage below expects it.
        logging::SetDebugRecordingEnabled(true);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^\\[splat\\] shader compile failed: .+"));
        SplatRenderer renderer(m_Gl, [] {});
        const bool initialised = renderer.Initialize(broken);
        logging::SetDebugRecordingEnabled(false);
        QVERIFY(!initialised);
        // After a failed Initialize the renderer accepts no clouds.
        renderer.SetCloud("c", ThreeSplats());
        QVERIFY(!renderer.HasCloud("c"));
        Clear();
        renderer.Render({"c"}, Frame());
        renderer.RenderDepth();
        QCOMPARE(DrawnPixels(), 0);
        renderer.ReleaseGL();

        QTest::ignoreMessage(QtWarningMsg, SplatRenderer::k_UnavailableWarning);
        // Create returns null and warns when given the broken sources, but returns a renderer with
        // the defaults.
        QVERIFY(!SplatRenderer::Create(m_Gl, [] {}, broken));
        QVERIFY(SplatRenderer::Create(m_Gl, [] {}) != nullptr);
    }

    void aCloudTheDriverCannotHoldIsDropped()
    {
        auto renderer = NewRenderer();
        qputenv("KORVANE_DEBUG_SPLAT_OOM", "1");
        // The simulation is rearmed after setting the variable, so the next upload fails and
        // SetCloud logs the out-of-memory warning.
        RearmSplatUploadFailureSimulation();
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Splat cloud of 3 splats could not be stored on the GPU \\(out of "
                                                "memory\\); it is shown as points\\.$"));
        renderer->SetCloud("c", ThreeSplats());
        qunsetenv("KORVANE_DEBUG_SPLAT_OOM");
        // It is rearmed again after unsetting the variable; the next SetCloud then stores the
        // cloud.
        RearmSplatUploadFailureSimulation();
        QVERIFY(!renderer->HasCloud("c"));
        renderer->SetCloud("c", ThreeSplats());
        QVERIFY(renderer->HasCloud("c"));
        renderer->ReleaseGL();
    }

    void limitsAndDecisions()
    {
        // A requested width of 16384 gives 4096, 2048 stays 2048, and 1 is raised to 2.
        QCOMPARE(SplatTextureWidth(16384), 4096);
        QCOMPARE(SplatTextureWidth(2048), 2048);
        QCOMPARE(SplatTextureWidth(1), 2);
        // 4096 x 16384 texels hold 33,554,432 splats; the buffer texture's
        // 134,217,728 texels hold 44,739,242.
        QCOMPARE(SplatCapacity(50000000, 4096, 16384, 134217728), 33554432u);
        // Here the 2D texture would hold 4096 × 65536 / 2 = 134,217,728 splats, so the buffer
        // texture's 44,739,242 is the limit.
        QCOMPARE(SplatCapacity(50000000, 4096, 65536, 134217728), 44739242u);
        // A request below both limits is returned unchanged.
        QCOMPARE(SplatCapacity(1000, 4096, 16384, 134217728), 1000u);
        // 4096 × 2^21 / 2 = 2^32 splats from the 2D texture, while the buffer gives 2^40 / 3. The
        // result is 2^32, which does not fit in 32 bits.
        QCOMPARE(SplatCapacity(std::uint64_t(1) << 40, 4096, std::int64_t(1) << 21, std::int64_t(1) << 40),
                 std::uint64_t(1) << 32); // past 32 bits without wrapping
        // A negative texture height gives a capacity of 0.
        QCOMPARE(SplatCapacity(10, 4096, -1, 134217728), 0u);
        QCOMPARE(SplatLimitMessage(33554432),
                 QString("Splat cloud limited to 33554432 splats by the GPU's texture limits."));

        QVERIFY(!WantHalfResolution(true, 99.0, 100.0, 800, 600)); // mono, just below
        QVERIFY(WantHalfResolution(true, 60.0, 50.0, 800, 600));   // stereo
        // A time equal to the threshold already counts.
        QVERIFY(WantHalfResolution(true, 100.0, 100.0, 800, 600));
        QVERIFY(!WantHalfResolution(false, 500.0, 100.0, 800, 600));
        // A width or height of 1 never switches to half resolution.
        QVERIFY(!WantHalfResolution(true, 500.0, 100.0, 1, 600));
        QVERIFY(!WantHalfResolution(true, 500.0, 100.0, 600, 1));

        const double p[3] = {1, 2, 3};
        const double d[3] = {0, 0, 1};
        const double nudged[3] = {1 + 4e-7, 2 + 4e-7, 3};
        const double moved[3] = {1 + 6e-7, 2 + 6e-7, 3};
        const double barelyTurned[3] = {0, 0.001, 0.9999995};
        const double turned[3] = {0, 0.002, 0.999998};
        // Without a previous sort, a sort is always needed.
        QVERIFY(SplatSortNeeded(false, p, d, p, d));
        QVERIFY(!SplatSortNeeded(true, p, d, p, d));
        // Moving by 4e-7 along both x and y (about 5.7e-7 in all) stays under the trigger, while
        // 6e-7 (about 8.5e-7) crosses it.
        QVERIFY(!SplatSortNeeded(true, p, d, nudged, d));
        QVERIFY(SplatSortNeeded(true, p, d, moved, d));
        // Tilting the view direction by 0.001 in y keeps the old order, while 0.002 asks for a new
        // sort.
        QVERIFY(!SplatSortNeeded(true, p, d, p, barelyTurned));
        QVERIFY(SplatSortNeeded(true, p, d, p, turned));

        // The result depends on the depth component type, depth bits and stencil bits. With no
        // depth component at all, the result is 0.
        QCOMPARE(HalfResolutionDepthFormat(GL_FLOAT, 32, 8), GLenum(GL_DEPTH32F_STENCIL8));
        QCOMPARE(HalfResolutionDepthFormat(GL_FLOAT, 32, 0), GLenum(GL_DEPTH_COMPONENT32F));
        QCOMPARE(HalfResolutionDepthFormat(GL_UNSIGNED_NORMALIZED, 24, 8), GLenum(GL_DEPTH24_STENCIL8));
        QCOMPARE(HalfResolutionDepthFormat(GL_UNSIGNED_NORMALIZED, 24, 0), GLenum(GL_DEPTH_COMPONENT24));
        QCOMPARE(HalfResolutionDepthFormat(GL_UNSIGNED_NORMALIZED, 16, 0), GLenum(GL_DEPTH_COMPONENT16));
        QCOMPARE(HalfResolutionDepthFormat(GL_UNSIGNED_NORMALIZED, 32, 0), GLenum(GL_DEPTH_COMPONENT32));
        QCOMPARE(HalfResolutionDepthFormat(GL_NONE, 0, 0), GLenum(0));
    }
};

KORVANE_TEST(SplatRendererTest)
#include "SplatRendererTest.moc"
