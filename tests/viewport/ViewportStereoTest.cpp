#include "ViewportFixture.h"
#include "support/TestRegistry.h"

#include <QtTest>

using namespace korvane;
using namespace korvane::test;

namespace {

bool IsRed(const QColor& c)
{
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}
bool IsCyan(const QColor& c)
{
    return c.red() < 60 && c.green() > 200 && c.blue() > 200;
}
bool IsBlue(const QColor& c)
{
    return c.red() < 60 && c.green() < 60 && c.blue() > 200;
}
bool IsWhite(const QColor& c)
{
    return c.red() > 200 && c.green() > 200 && c.blue() > 200;
}
bool IsBlack(const QColor& c)
{
    return c.red() < 60 && c.green() < 60 && c.blue() < 60;
}

// Mean x (in image fractions) of the pixels of the middle row that match.
double MeanX(const QImage& image, bool (*match)(const QColor&))
{
    double sum = 0;
    int count = 0;
    const int y = image.height() / 2;
    for (int x = 0; x < image.width(); ++x) {
        if (match(image.pixelColor(x, y))) {
            sum += x;
            ++count;
        }
    }
    return count ? sum / count / image.width() : -1.0;
}

} // namespace

// The stereo modes: which eye lands where. A white block floats 20 m above
// the focal plane, so the two eyes see it apart (the left eye sees it
// farther right); everything else is black.
class ViewportStereoTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PointCloudGLWidget> m_Window;

    // Stereo frames cannot be captured: the test reads what is on screen.
    QImage StereoFrame()
    {
        const QImage image = ShownFrame(*m_Window);
        if (const QByteArray dir = qgetenv("KORVANE_VIEWPORT_SHOTS"); !dir.isEmpty())
            image.save(QString::fromLocal8Bit(dir) + "/" + QTest::currentTestFunction() + "-" +
                       QString::number(m_Window->GetStereoMode()) + ".png");
        return image;
    }

private slots:
    void initTestCase()
    {
        m_Window = MakeShownWindow(320, 240);
        QVERIFY(m_Window);
        m_Window->UploadNodeMesh("block", "r",
                                 GridMesh(kSiteCenter + Vec3d{0, 0, 20}, 4.0, 0.05,
                                          [](double, double) { return PointStyle{QColor(255, 255, 255), 1, 1}; }));
        QVERIFY(QTest::qWaitFor([&] { return m_Window->DrawnNodeCount() == 1; }, 30000));
        m_Window->SetPointSizeFloat(4.0f);
        m_Window->SetBackgroundMode(1);
        m_Window->SetStereoEyeAngle(6.0f);
        LookDown(m_Window->GetCamera(), kSiteCenter, 50.0);
    }

    void cleanup()
    {
        m_Window->SetStereoMode(0);
        m_Window->SetEdlEnabled(true);
    }

    void cleanupTestCase()
    {
        if (m_Window)
            QCOMPARE(PendingGlError(*m_Window), GLenum(GL_NO_ERROR));
        m_Window.reset();
    }

    void anaglyphSplitsEyesByChannel_data()
    {
        QTest::addColumn<bool>("edl");
        QTest::newRow("edl") << true;
        QTest::newRow("plain") << false;
    }

    void anaglyphSplitsEyesByChannel()
    {
        QFETCH(bool, edl);
        m_Window->SetEdlEnabled(edl);
        QSignalSpy changed(m_Window.get(), &PointCloudGLWidget::StereoModeChanged);
        m_Window->SetStereoMode(1);
        QCOMPARE(changed.count(), 1);
        QImage image = StereoFrame();
        // Left eye in red only, right eye in green and blue.
        const double red = MeanX(image, IsRed);
        const double cyan = MeanX(image, IsCyan);
        QVERIFY2(red > 0 && cyan > 0, "both eyes visible on their own");
        QVERIFY(red > cyan);
        QVERIFY(MeanX(image, IsWhite) > 0); // where both eyes see the block

        m_Window->SetStereoMode(2);
        image = StereoFrame();
        QVERIFY(MeanX(image, IsRed) > MeanX(image, IsBlue));
        QCOMPARE(MeanX(image, IsCyan), -1.0);
        QCOMPARE(MeanX(image, IsWhite), -1.0);
    }

    void interlacedAndCheckerboardAlternate_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("edl");
        QTest::newRow("interlaced") << 3 << true;
        QTest::newRow("interlaced plain") << 3 << false;
        QTest::newRow("checkerboard") << 4 << true;
        QTest::newRow("checkerboard plain") << 4 << false;
    }

    void interlacedAndCheckerboardAlternate()
    {
        QFETCH(int, mode);
        QFETCH(bool, edl);
        m_Window->SetEdlEnabled(edl);
        // Where only the left eye sees the block, left-eye pixels are white
        // and right-eye pixels black.
        m_Window->SetStereoMode(1);
        const QImage anaglyph = StereoFrame();
        int leftOnlyX = -1;
        const int middle = anaglyph.height() / 2;
        for (int x = anaglyph.width() - 1; x >= 0 && leftOnlyX < 0; --x) {
            if (IsRed(anaglyph.pixelColor(x, middle)) && IsRed(anaglyph.pixelColor(x - 2, middle)))
                leftOnlyX = x - 1;
        }
        QVERIFY(leftOnlyX > 0);

        m_Window->SetStereoMode(mode);
        const QImage image = StereoFrame();
        const int h = image.height();
        for (int row = middle - 4; row <= middle + 4; ++row) {
            const int fromBottom = h - 1 - row;
            const int parity = mode == 3 ? fromBottom % 2 : (fromBottom + leftOnlyX) % 2;
            const QColor pixel = image.pixelColor(leftOnlyX, row);
            QVERIFY2(parity == 0 ? IsWhite(pixel) : IsBlack(pixel),
                     qPrintable(QStringLiteral("row %1 from the bottom: %2").arg(fromBottom).arg(pixel.name())));
        }
    }

    void sideBySideKeepsBothHalves_data()
    {
        QTest::addColumn<bool>("edl");
        QTest::newRow("edl") << true;
        QTest::newRow("plain") << false;
    }

    void sideBySideKeepsBothHalves()
    {
        QFETCH(bool, edl);
        m_Window->SetEdlEnabled(edl);
        m_Window->SetStereoMode(5);
        const QImage image = StereoFrame();
        // Each half shows the whole view squeezed: the block near each
        // half's centre, and the right eye did not wipe the left half.
        const int y = image.height() / 2;
        QVERIFY(IsWhite(image.pixelColor(image.width() / 4, y)));
        QVERIFY(IsWhite(image.pixelColor(3 * image.width() / 4, y)));
        QVERIFY(IsBlack(image.pixelColor(image.width() / 2, y)));
        QVERIFY(IsBlack(image.pixelColor(2, y)));
        // The left eye sees the block farther right within its half.
        int leftFirst = -1;
        int rightFirst = -1;
        const int half = image.width() / 2;
        for (int x = 0; x < half; ++x) {
            if (leftFirst < 0 && IsWhite(image.pixelColor(x, y)))
                leftFirst = x;
            if (rightFirst < 0 && IsWhite(image.pixelColor(half + x, y)))
                rightFirst = x;
        }
        QVERIFY(leftFirst > rightFirst);
    }

    void quadBufferWithoutStereoBuffersDrawsMono()
    {
        if (m_Window->context()->format().stereo())
            QFAIL("this driver offers stereo buffers; the fallback cannot be seen here");
        // The frame-rate line at the top changes from frame to frame.
        const auto scene = [this] {
            const QImage frame = StereoFrame();
            return frame.copy(0, frame.height() / 8, frame.width(), frame.height() - frame.height() / 8);
        };
        m_Window->SetStereoMode(0);
        const QImage mono = scene();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no stereo buffers"));
        m_Window->SetStereoMode(6);
        QCOMPARE(scene(), mono);
        // One warning, not one a frame.
        QCOMPARE(scene(), mono);
    }

    void captureRefusedInStereo()
    {
        m_Window->SetStereoMode(3);
        ViewportCapture capture;
        QString error;
        QVERIFY(!m_Window->CaptureViewport(false, capture, error));
        QCOMPARE(error, QStringLiteral("Viewport capture needs mono rendering; stereo is on."));
        QVERIFY(capture.image.isNull());
    }

    void invalidModeRefused()
    {
        QSignalSpy changed(m_Window.get(), &PointCloudGLWidget::StereoModeChanged);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("stereo mode 8 refused"));
        m_Window->SetStereoMode(8);
        QCOMPARE(m_Window->GetStereoMode(), 0);
        QCOMPARE(changed.count(), 0);
    }
};

KORVANE_TEST(ViewportStereoTest)
#include "ViewportStereoTest.moc"
