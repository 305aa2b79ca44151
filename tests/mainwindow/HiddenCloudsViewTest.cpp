#include "ViewportPixels.h"
#include "WindowFixture.h"
#include "support/TestRegistry.h"

#include "mainwindow/clouds/LoadedCloud.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QMessageBox>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace korvane::test {

namespace {

// The real window with a new project "site" in a folder of its own.
struct SiteWindow {
    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window = MakeWindow();
    bool created = CreateProject(*window, QStringLiteral("site"), dir.path());

    PointCloudGLWidget& gl = *window->Viewer()->GlWidget();
    ProjectDocument* project = window->findChild<ProjectDocument*>();
    QTreeWidget* tree = Named<QTreeWidget>(window.get(), "panel.project.tree");
};

} // namespace

// Hidden clouds in the real window: what the view is fitted to is what it
// shows.
class HiddenCloudsViewTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().clear(); }

    // A classified survey in UTM coordinates, then a small scan without
    // classes near the origin: the survey is hidden as far away, and the scan
    // must show, although its class was hidden as empty while the survey
    // was the only cloud.
    void aCloudNearAHiddenFarSurveyIsDrawn()
    {
        SiteWindow site;
        QVERIFY(site.created);
        site.window->AddFilesToProject({WriteColouredCloud(site.dir.filePath(QStringLiteral("survey.las")),
                                                           {500000, 4500000, 100}, 200.0, 20000, QColor(0, 160, 0))});
        const std::string survey = site.project->Files().back().id;
        QTRY_VERIFY_WITH_TIMEOUT(FindLoadedOctree(site.window->Files().Clouds(), survey), 60000);

        // Asked whether a cloud of another region belongs here: added anyway.
        site.window->Prompts().QueueAnswer(QMessageBox::Ignore);
        site.window->AddFilesToProject({WriteColouredCloud(site.dir.filePath(QStringLiteral("carton.las")),
                                                           {-0.2, -0.2, 0}, 0.4, 3000, kMagenta, 5, 0)});
        const std::string carton = site.project->Files().back().id;
        QTRY_VERIFY_WITH_TIMEOUT(FindLoadedOctree(site.window->Files().Clouds(), carton), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!site.project->FindFile(survey)->visible, 10000);
        QCOMPARE(TreeRow(site.tree, survey)->checkState(0), Qt::Unchecked);

        QTRY_VERIFY_WITH_TIMEOUT(MagentaPixels(site.gl) > 50, 30000);
        double nearClip = 0.0;
        double farClip = 0.0;
        site.gl.GetCamera().GetClippingRange(nearClip, farClip);
        QVERIFY2(farClip < 1000.0, qPrintable(QStringLiteral("clip range %1 .. %2").arg(nearClip).arg(farClip)));

        // Shown again, the survey takes its part once more.
        TreeRow(site.tree, survey)->setCheckState(0, Qt::Checked);
        QTRY_VERIFY_WITH_TIMEOUT((site.gl.GetCamera().GetClippingRange(nearClip, farClip), farClip > 1e6), 10000);
        site.window->Files().UnloadAll();
    }

    // A survey of two tiles, one of which the user hid himself; a scan far
    // away hides the other. Removing the scan again shows the tile it hid,
    // looks at it and stores it as shown; the user's own choice stays.
    void removingAFarFileShowsWhatItHid()
    {
        SiteWindow site;
        QVERIFY(site.created);
        const auto addCloud = [&](const QString& name, const Vec3d& corner, QColor colour) {
            site.window->AddFilesToProject({WriteColouredCloud(site.dir.filePath(name), corner, 200.0, 20000, colour)});
            const std::string id = site.project->Files().back().id;
            [&] { QTRY_VERIFY_WITH_TIMEOUT(FindLoadedOctree(site.window->Files().Clouds(), id), 60000); }();
            return id;
        };
        const std::string survey = addCloud(QStringLiteral("survey.las"), {500000, 4500000, 100}, kMagenta);
        const std::string hiddenByUser = addCloud(QStringLiteral("tile.las"), {500200, 4500000, 100}, kMagenta);
        TreeRow(site.tree, hiddenByUser)->setCheckState(0, Qt::Unchecked);
        QVERIFY(!site.project->FindFile(hiddenByUser)->visible);

        site.window->Prompts().QueueAnswer(QMessageBox::Ignore); // "Cross-region file"
        const std::string milk = addCloud(QStringLiteral("milk.las"), {0, 0, 0}, QColor(0, 200, 0));
        QTRY_VERIFY_WITH_TIMEOUT(!site.project->FindFile(survey)->visible, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(MagentaPixels(site.gl), 0, 30000);

        site.tree->setCurrentItem(TreeRow(site.tree, milk));
        site.window->Prompts().QueueAnswer(QMessageBox::Yes); // "Remove "milk.las" from the project?"
        QTest::keyClick(site.tree, Qt::Key_Delete);
        QVERIFY(!site.project->FindFile(milk));
        QCOMPARE(TreeRow(site.tree, survey)->checkState(0), Qt::Checked);
        QCOMPARE(TreeRow(site.tree, hiddenByUser)->checkState(0), Qt::Unchecked);
        // The view turned to the survey, and the project file says so.
        QTRY_VERIFY_WITH_TIMEOUT(MagentaPixels(site.gl) > 500, 30000);
        const ProjectFileEntry* saved = nullptr;
        ProjectDocument reread;
        QVERIFY(reread.Load(site.project->ProjectFilePath(), nullptr, false));
        QVERIFY((saved = reread.FindFile(survey)) && saved->visible);
        QVERIFY(!reread.FindFile(hiddenByUser)->visible);
        site.window->Files().UnloadAll();
    }
};

KORVANE_TEST(HiddenCloudsViewTest)

} // namespace korvane::test

#include "HiddenCloudsViewTest.moc"
