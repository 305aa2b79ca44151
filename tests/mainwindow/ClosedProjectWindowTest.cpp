#include "support/TestRegistry.h"
#include "WindowFixture.h"

#include "viewport/PointCloudGLWidget.h"
#include "viewport/PolylineDrawingTool.h"
#include "viewport/ViewerWidget.h"
#include "viewport/ViewportCapture.h"

#include <QTemporaryDir>
#include <QTest>

namespace korvane::test {

namespace {

// Pixels of the logo's amber "K" in a capture of the next frame; -1 when no
// frame could be captured.
int AmberPixels(PointCloudGLWidget& gl)
{
    ViewportCapture capture;
    QString error;
    if (!gl.CaptureViewport(false, capture, error))
        return -1;
    int amber = 0;
    for (int y = 0; y < capture.image.height(); ++y) {
        for (int x = 0; x < capture.image.width(); ++x) {
            const QColor c = capture.image.pixelColor(x, y);
            amber += c.red() > 150 && c.green() > 90 && c.blue() < 80;
        }
    }
    return amber;
}

// The amber pixels once the logo has stopped streaming in: two frames half
// a second apart agree. -1 when they never did.
int SettledAmberPixels(PointCloudGLWidget& gl)
{
    int last = -1;
    int now = -1;
    const bool settled = QTest::qWaitFor(
        [&] {
            last = now;
            QTest::qWait(500);
            now = AmberPixels(gl);
            return now > 0 && now == last;
        },
        60000);
    return settled ? now : -1;
}

} // namespace

// File > Close Project leaves the window as a start leaves it: the logo
// shown whole, View mode, and no tool of the closed project armed.
class ClosedProjectWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void theLogoComesBackWhole()
    {
        const auto window = MakeWindow();
        PointCloudGLWidget& gl = *window->Viewer()->GlWidget();
        // At start the logo streams in to all of its points.
        const int atStart = SettledAmberPixels(gl);
        QVERIFY(atStart > 0);
        QTemporaryDir dir;
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        QTRY_COMPARE_WITH_TIMEOUT(AmberPixels(gl), 0, 10000);

        Find(window.get(), "file.close-project")->trigger();
        QTRY_VERIFY2_WITH_TIMEOUT(AmberPixels(gl) >= atStart * 9 / 10,
                                  qPrintable(QStringLiteral("%1 amber pixels, %2 at start")
                                                 .arg(AmberPixels(gl))
                                                 .arg(atStart)),
                                  30000);
    }

    void noToolOfTheClosedProjectStaysArmed_data()
    {
        QTest::addColumn<bool>("viewModeFirst");
        QTest::newRow("drawing a polyline in Edit mode") << false;
        QTest::newRow("polyline kept for Edit mode") << true;
    }

    void noToolOfTheClosedProjectStaysArmed()
    {
        QFETCH(bool, viewModeFirst);
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        PointCloudGLWidget& gl = *window->Viewer()->GlWidget();
        PolylineDrawingTool& tool = *gl.DrawingTool();
        QAbstractButton* polyline = ToolBarButton(*window, "DrawingToolBar", "object.polyline");
        QVERIFY(polyline);
        QTest::mouseClick(polyline, Qt::LeftButton);
        QCOMPARE(gl.AppMode(), 1);
        QVERIFY(tool.IsArmed());
        if (viewModeFirst) {
            // Space leaves Edit mode; the polyline comes back with the next one.
            QTest::keyClick(&gl, Qt::Key_Space);
            QCOMPARE(gl.AppMode(), 0);
            QVERIFY(!tool.IsArmed());
        }

        Find(window.get(), "file.close-project")->trigger();
        QCOMPARE(gl.AppMode(), 0);
        QVERIFY(StatusLabel(*window, QStringLiteral("View")));
        QVERIFY(!StatusLabel(*window, QStringLiteral("Edit")));
        QVERIFY(!Named<QMenu>(window.get(), "menu.editing")->isEnabled());
        QVERIFY(!tool.IsArmed());
        QVERIFY(!polyline->isChecked());

        // Edit mode before any project is open brings none of its tools back.
        QTest::keyClick(&gl, Qt::Key_Space);
        QCOMPARE(gl.AppMode(), 1);
        QVERIFY(!tool.IsArmed());
        QVERIFY(!polyline->isChecked());
    }
};

KORVANE_TEST(ClosedProjectWindowTest)

} // namespace korvane::test

#include "ClosedProjectWindowTest.moc"
