/*
 * Tests the welcome scene the main window shows when no project is open. The cases check that its
 * data folder is found relative to the test program, that the viewport draws its logo, and that
 * the fixed welcome camera comes back once a project closes. Each case builds a fresh window with
 * MakeWindow. The last case records FileLoading::CloudOpened with a signal spy, and OpenedWelcome
 * searches those recordings for the welcome entry's id.
 */
#include "support/TestRegistry.h"
#include "WindowFixture.h"

#include "mainwindow/files/FileLoading.h"
#include "mainwindow/files/WelcomeScene.h"
#include "mainwindow/project/ProjectCommands.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"
#include "viewport/ViewportCapture.h"
#include "project/LayerTable.h"
#include "vectorstore/AttributeSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace korvane::test {

namespace {

// True when the first argument of any recorded emission, read as std::string, equals
// kWelcomeEntryId; false for an empty spy.
bool OpenedWelcome(const QSignalSpy& spy)
{
    for (const QList<QVariant>& opened : spy) {
        if (opened.at(0).value<std::string>() == kWelcomeEntryId)
            return true;
    }
    return false;
}

} // namespace

class WelcomeSceneTest : public QObject
{
    Q_OBJECT

private slots:
    void theBuildTreeHoldsTheScene()
    {
        // The test program lies two levels below the build folder's data.
        const QString folder = FindWelcomeFolder(QCoreApplication::applicationDirPath());
        QCOMPARE(folder, QDir(QCoreApplication::applicationDirPath() + "/../../data/welcome").absolutePath());
        // A start folder with no welcome data above it yields an empty string.
        QVERIFY(FindWelcomeFolder(QDir::tempPath() + "/no/such/place").isEmpty());
    }

    void theLogoIsDrawn()
    {
        // Loaded is not shown: the viewport must draw the logo's amber "K"
        // in the middle of the picture once its nodes are streamed in.
        auto window = MakeWindow();
        PointCloudGLWidget* gl = window->Viewer()->GlWidget();
        const auto amberAtCentre = [&] {
            ViewportCapture capture;
            QString error;
            if (!gl->CaptureViewport(false, capture, error))
                return false;
            const QImage& image = capture.image;
            int amber = 0;
            // Samples every second pixel of the middle third each way: a 1200x600 image gives x
            // 400..798 and y 200..398, so 200x100 samples.
            for (int y = image.height() / 3; y < image.height() * 2 / 3; y += 2) {
                for (int x = image.width() / 3; x < image.width() * 2 / 3; x += 2) {
                    const QColor c = image.pixelColor(x, y);
                    // The bool adds 0 or 1, so amber counts the sampled pixels in that colour
                    // range.
                    amber += c.red() > 150 && c.green() > 90 && c.blue() < 80;
                }
            }
            return amber > 50;
        };
        // Polled for up to 20 s; a failed capture counts as not yet drawn.
        QVERIFY(QTest::qWaitFor(amberAtCentre, 20000));
    }

    void theSceneShowsWithoutAProjectAndComesBackAfterAClose()
    {
        auto window = MakeWindow();
        // Shown at start with its fixed camera.
        const auto atWelcomeView = [&] {
            const Vec3d position = window->Viewer()->GlWidget()->GetCamera().Position();
            return position.x == 0.0 && position.y == -120.0 && position.z == 18.0;
        };
        QVERIFY(QTest::qWaitFor(atWelcomeView, 10000));
        QSignalSpy opened(&window->Files(), &FileLoading::CloudOpened);

        QTemporaryDir dir;
        LayerTable catalog;
        catalog.Add(LayerDefinition{QStringLiteral("Default"), 7, 1, QColor(255, 200, 0)});
        // Cleared so only emissions from creating and closing the project are checked.
        opened.clear();
        QVERIFY(window->Projects().NewProject(QStringLiteral("site"), dir.path(), std::move(catalog), QString(),
                                              DefaultAttributeSchema()));
        QVERIFY(!OpenedWelcome(opened));
        // Moves the camera away, so the final check shows that closing resets it.
        window->Viewer()->GlWidget()->GetCamera().SetPosition(1.0, 2.0, 3.0);
        QVERIFY(window->Projects().CloseProject());
        QVERIFY(OpenedWelcome(opened));
        QVERIFY(atWelcomeView());
    }
};

KORVANE_TEST(WelcomeSceneTest)

} // namespace korvane::test

#include "WelcomeSceneTest.moc"
