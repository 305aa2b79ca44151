/*
 * Exercises CameraCommands against a real ViewerWidget in a shown window: flying to a loaded
 * cloud, restoring and storing per-file cameras in the ProjectDocument, and copying the live
 * camera into the project. Scene creates a project with two empty data files. Each file gets a
 * LoadedCloud record whose bounds are set by hand, so the commands see the bounds without any
 * points being read. Expected cameras are computed with FrameCameraOnBox and compared within 1e-6.
 */
#include "mainwindow/camera/CameraCommands.h"

#include "mainwindow/camera/CameraFraming.h"
#include "project/LayerTable.h"
#include "project/ProjectDocument.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace korvane;

namespace {

// Each component must differ by less than 1e-6.
bool Near(const Vec3d& a, const Vec3d& b)
{
    return std::abs(a.x - b.x) < 1e-6 && std::abs(a.y - b.y) < 1e-6 && std::abs(a.z - b.z) < 1e-6;
}

// A viewer in a shown window, a project in a temporary folder with two data
// files, and their loaded-cloud records; the commands work on these alone.
struct Scene {
    QTemporaryDir dir;
    QWidget window;
    ViewerWidget* viewer = nullptr;
    ProjectDocument project;
    LoadedClouds clouds;
    QStringList errors;
    std::unique_ptr<CameraCommands> commands;
    std::string first;
    std::string second;

    Scene()
    {
        const QString folder = test::MakeTempDir(dir);
        LayerTable catalog;
        catalog.Add({QStringLiteral("Curb"), 2, 110, QColor(Qt::red)});
        if (project.Create(QStringLiteral("site"), folder, catalog, QString(), {}) !=
            ProjectDocument::CreateResult::Created)
            qFatal("cannot create the test project");
        // The first box has its centre at (50,20,5); the second lies far off, 10 by 10 by 2 with
        // its centre at (1005,1005,1).
        first = AddCloud(folder + QStringLiteral("/a.laz"), {0, 0, 0, 100, 40, 10});
        second = AddCloud(folder + QStringLiteral("/b.laz"), {1000, 1000, 0, 1010, 1010, 2});

        viewer = new ViewerWidget(&window);
        viewer->resize(800, 400);
        window.resize(800, 400);
        window.show();
        // The viewport must be exposed so that framing uses its real 800 by 400 size.
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("the viewer was never exposed");
        commands = std::make_unique<CameraCommands>(&window, project, clouds,
                                                     [this](const QString& text) { errors << text; });
        commands->SetViewer(viewer);
    }

    std::string AddCloud(const QString& path, const BoundingBox& box)
    {
        QFile file(path);
        // The file is left empty; it only needs to exist for AddFile.
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot create %s", qPrintable(path));
        file.close();
        auto cloud = std::make_unique<LoadedCloud>();
        cloud->id = project.AddFile(path, kRoleData);
        cloud->path = path.toStdString();
        // The bounds are stored as min x, y, z followed by max x, y, z.
        const double bounds[6] = {box.minX, box.minY, box.minZ, box.maxX, box.maxY, box.maxZ};
        std::copy(std::begin(bounds), std::end(bounds), cloud->bounds);
        clouds.push_back(std::move(cloud));
        return clouds.back()->id;
    }

    Camera& LiveCamera() { return viewer->GlWidget()->GetCamera(); }
};

} // namespace

class CameraCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void flyingToACloudWithoutAStoredCameraFramesIt()
    {
        Scene scene;
        scene.commands->NavigateToCloud(scene.first);
        Camera expected;
        PointCloudGLWidget* viewport = scene.viewer->GlWidget();
        // A cloud without a stored camera is framed from above, exactly as FrameCameraOnBox frames
        // it at the viewport's size.
        QVERIFY(FrameCameraOnBox(expected, {0, 0, 0, 100, 40, 10}, viewport->width(), viewport->height()));
        QVERIFY(Near(scene.LiveCamera().Position(), expected.Position()));
        QVERIFY(Near(scene.LiveCamera().FocalPoint(), {50, 20, 5}));
        QCOMPARE(scene.commands->CurrentCameraCloud(), scene.first);
        // Flying also moves the viewport's reference origin to the cloud's box centre.
        QVERIFY(Near(viewport->ReferenceOrigin(), {50, 20, 5}));
    }

    // The stored camera comes back exactly, with clipping fitted to the
    // cloud; the view left behind is stored for the cloud it belonged to.
    void flyingRestoresTheStoredCameraAndKeepsTheOneLeft()
    {
        Scene scene;
        // The second cloud is given a stored camera, and the first is left without one.
        scene.project.SetFileCamera(scene.second, {1005, 900, 50}, {1005, 1005, 1}, {0, 0, 1}, 40.0);
        scene.commands->NavigateToCloud(scene.first);
        // The user moves the view over the first cloud, then flies on.
        scene.LiveCamera().SetPosition(10, -30, 60);
        scene.commands->NavigateToCloud(scene.second);

        const Camera& camera = scene.LiveCamera();
        QVERIFY(Near(camera.Position(), {1005, 900, 50}));
        QVERIFY(Near(camera.FocalPoint(), {1005, 1005, 1}));
        QCOMPARE(camera.GetViewAngle(), 40.0);
        double nearClip = 0;
        double farClip = 0;
        camera.GetClippingRange(nearClip, farClip);
        // g = |(0,105,-49)| ≈ 115.87. Near is max(0.001 g, 0.1) ≈ 0.116, and far is 2·|(10,10,2)|
        // + g ≈ 28.57 + 115.87 ≈ 144.44.
        const double g = Length(Vec3d{1005, 1005, 1} - Vec3d{1005, 900, 50});
        QVERIFY(std::abs(nearClip - std::max(0.001 * g, 0.1)) < 1e-9);
        QVERIFY(std::abs(farClip - (2.0 * Length(Vec3d{10, 10, 2}) + g)) < 1e-9);

        const ProjectFileEntry* left = scene.project.FindFile(scene.first);
        QVERIFY(left->hasCamera);
        QVERIFY(Near(left->position, {10, -30, 60}));
    }

    void orthographicViewIgnoresTheStoredCamera()
    {
        Scene scene;
        scene.project.SetFileCamera(scene.second, {1005, 900, 50}, {1005, 1005, 1}, {0, 0, 1}, 40.0);
        // In orthographic projection the stored camera is skipped: the cloud is framed from above
        // with up along y and a 30° angle.
        scene.viewer->SetProjectionOrthographic(true);
        scene.commands->NavigateToCloud(scene.second);
        QVERIFY(Near(scene.LiveCamera().FocalPoint(), {1005, 1005, 1}));
        QVERIFY(Near(scene.LiveCamera().ViewUp(), {0, 1, 0}));
        QCOMPARE(scene.LiveCamera().GetViewAngle(), 30.0);
    }

    void cameraIsCopiedIntoTheProject()
    {
        Scene scene;
        scene.LiveCamera().SetPosition(1, 2, 300);
        scene.LiveCamera().SetFocalPoint(1, 2, 3);
        // Copies the live camera into the project's camera record.
        scene.commands->CaptureIntoProject();
        QVERIFY(Near(scene.project.Camera().position, {1, 2, 300}));
        QVERIFY(Near(scene.project.Camera().focalPoint, {1, 2, 3}));
        QVERIFY(!scene.project.Camera().orthographic);

        // A camera that cannot be drawn with is not saved over a good one.
        scene.LiveCamera().SetPosition(std::nan(""), 2, 300);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not finite"));
        scene.commands->CaptureIntoProject();
        QVERIFY(Near(scene.project.Camera().position, {1, 2, 300}));
    }
};

KORVANE_TEST(CameraCommandsTest)

#include "CameraCommandsTest.moc"
