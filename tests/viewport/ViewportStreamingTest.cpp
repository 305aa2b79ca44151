#include "../converter/LasFixture.h"
#include "ViewportFixture.h"
#include "converter/ConvertLasToOctree.h"
#include "octree/AsyncNodeLoader.h"
#include "octree/LodRenderManagerGL.h"
#include "octree/NodeMeshCache.h"
#include "octree/OctreeHierarchy.h"
#include "octree/OctreeLoader.h"
#include "octree/OctreeMetadata.h"
#include "support/TestRegistry.h"
#include "viewport/ViewerWidget.h"

#include <QtTest>

using namespace korvane;
using namespace korvane::test;

// The converter's output of a generated survey streams into a real window
// through the level-of-detail manager while the camera moves.
class ViewportStreamingTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Dir;
    std::string m_Folder;
    BoundingBox m_Box;

private slots:
    void initTestCase()
    {
        UseProgramSurfaceFormat();
        QVERIFY(m_Dir.isValid());
        const QString las = m_Dir.path() + "/survey.las";
        QString error;
        // 100 x 80 x 20 m at (500000, 4000000, 100).
        QVERIFY2(WriteLasFixture(las, {}, MakeRandomPoints(300000, 7), &error), qPrintable(error));
        m_Folder = (m_Dir.path() + "/survey_octree").toStdString();
        const std::string failure = ConvertLasToOctree(las.toStdString(), m_Folder, nullptr, {});
        QVERIFY2(failure.empty(), failure.c_str());
        m_Box = {500000.0, 4000000.0, 100.0, 500100.0, 4000080.0, 120.0};
    }

    void streamsWithinBudgetAsCameraMoves()
    {
        OctreeMetadata metadata{};
        QCOMPARE(ReadOctreeMetadata(m_Folder + "/metadata.json", metadata), Success);
        OctreeHierarchy hierarchy;
        QCOMPARE(hierarchy.Load(m_Folder + "/hierarchy.bin", metadata), Success);
        OctreeLoader reader(m_Folder, &metadata);
        QCOMPARE(reader.Open(), int(Success));
        AsyncNodeLoader loader(&reader, &hierarchy);
        loader.Start();
        NodeMeshCache cache(4000);

        ViewerWidget viewer;
        viewer.resize(400, 300);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        PointCloudGLWidget& window = *viewer.GlWidget();
        QVERIFY(QTest::qWaitFor([&] { return window.IsGlReady(); }, 30000));
        QVERIFY(window.IsUploadWorkerReady());

        LodRenderManagerGL manager(&window, &hierarchy, &loader, &cache, "survey");
        manager.SetClipBox(m_Box);
        manager.SetPointBudget(LodRenderManagerGL::kMinPointBudget);
        viewer.ResetLodTracking();
        viewer.AddLodManager(&manager);
        QSignalSpy firstUpload(&window, &PointCloudGLWidget::CloudFirstUpload);

        const auto settle = [&](const char* where) {
            size_t mostPending = 0;
            const bool settled = QTest::qWaitFor(
                [&] {
                    viewer.UpdateLod();
                    mostPending = std::max(mostPending, window.PendingUploadCount());
                    return manager.PendingNodes().empty() && window.PendingUploadCount() == 0
                           && window.DrawnNodeCount() == manager.ResidentNodes().size();
                },
                20000);
            QVERIFY2(settled, where);
            QVERIFY(mostPending <= kMaxPendingUploads);
            QCOMPARE(window.ResidentPointCount(), manager.Statistics().gpuPoints);
            // The budget binds below the top three levels, which always take
            // part; the node that crosses it is the last one taken.
            uint64_t deeper = 0;
            uint64_t largest = 0;
            for (const std::string& name : manager.ResidentNodes()) {
                const OctreeNode* node = hierarchy.FindNode(name);
                QVERIFY(node);
                if (node->level > 2) {
                    deeper += node->numPoints;
                    largest = std::max<uint64_t>(largest, node->numPoints);
                }
            }
            QVERIFY(deeper <= uint64_t(manager.PointBudget()) + largest);
            QVERIFY(window.ResidentPointCount() > 0);
            const ViewportCapture capture = CaptureFrame(window);
            int drawn = 0;
            for (float depth : capture.depth)
                drawn += depth > 0.0f;
            QVERIFY2(drawn > int(capture.depth.size() / 20), where);
            QCOMPARE(PendingGlError(window), GLenum(GL_NO_ERROR));
        };

        Camera& camera = window.GetCamera();
        LookDown(camera, m_Box.Center(), 150.0);
        window.NotifyCameraChanged();
        settle("overview");
        QCOMPARE(firstUpload.count(), 1);
        QCOMPARE(firstUpload.at(0).at(1).toBool(), true);
        const uint64_t overviewPoints = window.ResidentPointCount();

        // Closer in: more detail for the part in view, still in budget.
        LookDown(camera, m_Box.Center() + Vec3d{-30, -25, 0}, 25.0);
        window.NotifyCameraChanged();
        settle("zoomed in");

        // A jump to the far corner drops the nodes left behind.
        LookDown(camera, m_Box.Center() + Vec3d{40, 30, 0}, 25.0);
        window.NotifyCameraChanged();
        settle("after the jump");
        QVERIFY(window.RecycledBufferCount() > 0);

        LookDown(camera, m_Box.Center(), 150.0);
        window.NotifyCameraChanged();
        settle("back to the overview");
        QCOMPARE(window.ResidentPointCount(), overviewPoints);

        viewer.RemoveLodManager(&manager);
        viewer.StopLodTracking();
        manager.Clear();
        QCOMPARE(window.DrawnNodeCount(), size_t(0));
        loader.Stop();
    }
};

KORVANE_TEST(ViewportStreamingTest)
#include "ViewportStreamingTest.moc"
