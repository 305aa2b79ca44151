#include "ProjectBench.h"
#include "ViewportMouse.h"
#include "WindowFixture.h"
#include "support/TestRegistry.h"

#include "core/SnapElementMask.h"
#include "mainwindow/clouds/LoadedCloud.h"
#include "octree/LodRenderManagerGL.h"
#include "octree/OctreeLoader.h"
#include "panels/ControlPanel.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QFile>
#include <QHash>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace korvane::test {

namespace {

bool Loaded(const FileLoading& files, const std::string& id)
{
    const LoadedClouds& clouds = files.Clouds();
    return std::any_of(clouds.begin(), clouds.end(),
                       [&](const auto& cloud) { return cloud->id == id && cloud->lod; });
}

enum CloudChange { Rebuild, Remove, Replace };

} // namespace

// A loaded cloud is rebuilt, removed or replaced while its nodes stream in,
// upload, are drawn, snapped to and read by background queries: none of
// them may touch what the cloud left behind.
class CloudLifetimeTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // What a height profile or an edge job holds keeps reading the cloud it
    // was given after the cloud is gone from the window.
    void aQueryReadsOnAfterItsCloudIsUnloaded()
    {
        QTemporaryDir dir;
        Workbench bench;
        QVERIFY(CreateProject(bench.commands, QStringLiteral("site"), dir.path()));
        const QString las = WriteLas(dir.filePath(QStringLiteral("scan.las")), 5000, 3);
        const std::string id = bench.files.AddFiles({las}).front();
        QVERIFY(bench.WaitForOctree(id));
        std::vector<OctreeQuerySource> sources = QuerySourcesInBox(bench.clouds, -1e9, -1e9, 1e9, 1e9, true);
        QCOMPARE(sources.size(), std::size_t(1));

        bench.files.UnloadEntry(id);
        QVERIFY(!Loaded(bench.files, id));
        const OctreeQuerySource& source = sources.front();
        const NodeMeshDataPtr root = source.loader->LoadNode(*source.hierarchy->Root());
        QVERIFY(root && root->pointCount > 0);
        QCOMPARE(root->positions.size(), std::size_t(3 * root->pointCount));
        QVERIFY(root->positions[0] >= 500000.0 && root->positions[0] <= 500100.0);
    }

    // The user's road: two clouds on screen, the camera moving and the
    // pointer snapping, while each is changed again and again in its own way:
    // rebuilt, removed and added back, or replaced on disk by another scan
    // and rebuilt. Run under both sanitizer builds.
    void changingCloudsWhileTheCameraMoves_data()
    {
        QTest::addColumn<int>("firstChange");
        QTest::addColumn<int>("secondChange");
        QTest::newRow("rebuild one, remove the other") << int(Rebuild) << int(Remove);
        QTest::newRow("replace one, rebuild the other") << int(Replace) << int(Rebuild);
        QTest::newRow("remove one, replace the other") << int(Remove) << int(Replace);
    }

    void changingCloudsWhileTheCameraMoves()
    {
        QFETCH(int, firstChange);
        QFETCH(int, secondChange);
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        const QString first = WriteLas(dir.filePath(QStringLiteral("first.las")), 60000, 11);
        const QString second = WriteLas(dir.filePath(QStringLiteral("second.las")), 60000, 12, 500050.0);
        window->AddFilesToProject({first, second});
        FileLoading& files = window->Files();
        const ProjectDocument* document = window->findChild<ProjectDocument*>();
        QVERIFY(document);
        // A removed file comes back under a new id; a rebuilt one keeps its id
        // but leaves the loaded clouds while it converts.
        const auto idOf = [&](const QString& path) {
            for (const ProjectFileEntry& file : document->Files()) {
                if (QFileInfo(document->AbsolutePath(file.path)) == QFileInfo(path))
                    return file.id;
            }
            return std::string();
        };
        const auto shown = [&](const QString& path) {
            const LoadedCloud* cloud = FindLoadedOctree(files.Clouds(), idOf(path));
            return cloud && cloud->lod ? cloud : nullptr;
        };
        QVERIFY(QTest::qWaitFor([&] { return shown(first) && shown(second); }, 120000));
        PointCloudGLWidget* viewport = window->Viewer()->GlWidget();
        QVERIFY(QTest::qWaitFor([&] { return viewport->DrawnNodeCount() > 0; }, 60000));
        auto* panel = window->findChild<ControlPanel*>();
        QVERIFY(panel);
        viewport->SetSnapElementsMask(SnapCloudPoints | SnapTerrain);

        QRandomGenerator random(4242u);
        const QPointF centre(viewport->width() / 2.0, viewport->height() / 2.0);
        const auto stir = [&](int moves) {
            for (int i = 0; i < moves; ++i) {
                const QPointF at(random.bounded(viewport->width()), random.bounded(viewport->height()));
                switch (random.bounded(3)) {
                case 0: {
                    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, random.bounded(2) ? 120 : -120),
                                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                    QCoreApplication::sendEvent(viewport, &wheel);
                    break;
                }
                case 1:
                    SendMouse(viewport, QEvent::MouseButtonPress, Qt::LeftButton, centre);
                    SendMouse(viewport, QEvent::MouseMove, Qt::LeftButton, centre + QPointF(random.bounded(-20, 21), 0));
                    SendMouse(viewport, QEvent::MouseButtonRelease, Qt::LeftButton,
                              centre + QPointF(random.bounded(-20, 21), 0));
                    break;
                default:
                    SendMouse(viewport, QEvent::MouseMove, Qt::NoButton, at);
                    break;
                }
                // Streaming, uploads and frames run between the moves.
                QTest::qWait(random.bounded(0, 15));
            }
        };

        // Where each file's points lie now: a replacement moves them east.
        QHash<QString, double> westEdge{{first, 500000.0}, {second, 500050.0}};
        int replacements = 0;
        const auto change = [&](const QString& path, int how) {
            const std::string id = idOf(path);
            QVERIFY(!id.empty());
            if (how == Remove) {
                window->Prompts().QueueAnswer(QMessageBox::Yes);
                emit panel->ProjectRemoveFileClicked(id);
                QVERIFY(!FindLoadedOctree(files.Clouds(), id));
                stir(5);
                window->AddFilesToProject({path});
                return;
            }
            if (how == Replace) {
                // Written aside and renamed over the original, as other
                // programs save: a conversion still reading it keeps the old scan.
                ++replacements;
                westEdge[path] += 30.0;
                const QString aside = WriteLas(path + QStringLiteral(".new"), 40000 + 5000 * replacements,
                                               100u + std::uint32_t(replacements), westEdge[path]);
                QVERIFY(std::rename(QFile::encodeName(aside).constData(), QFile::encodeName(path).constData()) == 0);
            }
            window->Prompts().QueueAnswer(QMessageBox::Yes);
            emit panel->RebuildOctreeRequested(id);
        };

        stir(20);
        for (int round = 0; round < 3; ++round) {
            change(first, firstChange);
            if (QTest::currentTestFailed())
                return;
            stir(10);
            change(second, secondChange);
            if (QTest::currentTestFailed())
                return;
            stir(10);
            QVERIFY(QTest::qWaitFor([&] { return shown(first) && shown(second); }, 120000));
            stir(10);
        }
        // Both clouds are back on screen, each with the points of its file
        // as it is now (the stirring may have turned the camera away).
        QVERIFY(QTest::qWaitFor([&] { return !files.IsConverting(); }, 60000));
        QVERIFY(shown(first) && shown(second));
        const double* a = shown(first)->bounds;
        const double* b = shown(second)->bounds;
        window->FrameCameraOnBoundingBox({std::min(a[0], b[0]), std::min(a[1], b[1]), std::min(a[2], b[2]),
                                          std::max(a[3], b[3]), std::max(a[4], b[4]), std::max(a[5], b[5])});
        QVERIFY(QTest::qWaitFor([&] {
            return viewport->DrawnNodeCount() > 1 && !shown(first)->lod->ResidentNodes().empty()
                && !shown(second)->lod->ResidentNodes().empty();
        }, 60000));
        for (const QString& path : {first, second}) {
            const LoadedCloud* cloud = shown(path);
            QVERIFY2(std::abs(cloud->lod->ClipBox().minX - westEdge[path]) < 1.0,
                     qPrintable(QStringLiteral("%1: west edge %2, file's %3")
                                    .arg(path)
                                    .arg(cloud->lod->ClipBox().minX, 0, 'f', 3)
                                    .arg(westEdge[path], 0, 'f', 3)));
        }
    }
};

KORVANE_TEST(CloudLifetimeTest)

} // namespace korvane::test

#include "CloudLifetimeTest.moc"
