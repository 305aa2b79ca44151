#include "../converter/LasFixture.h"
#include "support/TestRegistry.h"
#include "ProjectBench.h"
#include "WindowFixture.h"

#include "core/PendingEdits.h"
#include "dialogs/ProjectLoadProgressDialog.h"
#include "dialogs/ToolReferenceDialog.h"
#include "mainwindow/clouds/LoadedCloud.h"
#include "mainwindow/editing/ToolArming.h"
#include "mainwindow/files/ConversionQueue.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/project/ProjectCommands.h"
#include "octree/LodRenderManagerGL.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/PolylineDrawingTool.h"
#include "viewport/ViewerWidget.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "project/ProjectDocument.h"
#include "vectorstore/ShapefileReader.h"

#include <cmath>
#include <optional>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QToolBar>

namespace korvane::test {


class ProjectWorkflowTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().clear(); }

    void aReopenedProjectStreamsAllOfItsCloud()
    {
        // Opening a project loads its clouds and drawings; the view must go
        // on streaming the nodes afterwards, not stop at the first few
        // uploads, look at them and draw what was saved.
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        window->AddFilesToProject({WriteLas(dir.filePath(QStringLiteral("scan.las")), 300000, 5)});
        QVERIFY(QTest::qWaitFor([&] { return !window->Files().IsConverting(); }, 120000));
        window->PendingDrawings().polylines.push_back(Line(500000.0));
        QVERIFY(window->Projects().CloseProject());

        QVERIFY(window->Projects().OpenProjectAtPath(dir.filePath(QStringLiteral("site/site.KVP")), false));
        const auto streamed = [&] {
            for (const auto& cloud : window->Files().Clouds()) {
                if (cloud->lod)
                    return cloud->lod->SelectedNodes().size() > size_t(LodRenderManagerGL::kMaxUploadsPerUpdate)
                           && cloud->lod->PendingNodes().empty()
                           && cloud->lod->ResidentNodes() == cloud->lod->SelectedNodes();
            }
            return false;
        };
        QVERIFY(QTest::qWaitFor(streamed, 60000));
        // The cloud's points are a snapping source: an agent's pick or a
        // snap near its middle finds one.
        Vec3d nearest;
        QVERIFY(window->Viewer()->GlWidget()->FindNearestCloudPoint({500050.0, 4000040.0, 110.0}, 5.0, nearest));
        // The saved drawing is shown again, not only read.
        QVERIFY(window->Viewer()->GlWidget()->HasLineGeometry("__bundle_lines__"));
        // The view is the cloud's own, not the empty camera the closed
        // project's welcome scene left behind.
        const Vec3d focal = window->Viewer()->GlWidget()->GetCamera().FocalPoint();
        QVERIFY2(focal.x > 500000.0 && focal.x < 500100.0 && focal.y > 4000000.0 && focal.y < 4000080.0,
                 qPrintable(QStringLiteral("%1 %2").arg(focal.x).arg(focal.y)));
    }

    // Each cloud the user adds is shown where it lies, the second as well as
    // the first; reopening the project keeps the view it was saved with.
    void everyAddedCloudIsFramedInTheViewport()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        PointCloudGLWidget* viewport = window->Viewer()->GlWidget();
        // The focal point as the viewport reports its own state.
        const auto focal = [viewport]() -> std::optional<Vec3d> {
            static const QRegularExpression pattern(QStringLiteral("focal=\\(([-0-9.]+), ([-0-9.]+), ([-0-9.]+)\\)"));
            const QRegularExpressionMatch match = pattern.match(viewport->DescribeState());
            if (!match.hasMatch())
                return std::nullopt;
            return Vec3d{match.captured(1).toDouble(), match.captured(2).toDouble(), match.captured(3).toDouble()};
        };
        const auto addAndWait = [&](const QString& name, double originX) {
            window->AddFilesToProject({WriteLas(dir.filePath(name), 20000, 3, originX)});
            return QTest::qWaitFor([&] { return !window->Files().IsConverting(); }, 120000)
                   && window->Files().LoadErrors().isEmpty();
        };
        // The clouds span 100 × 80 × 20 m from their origin: centres at
        // x + 50, 4000040, 110.
        const auto centredOn = [&](double originX) {
            const std::optional<Vec3d> f = focal();
            return f && std::abs(f->x - (originX + 50.0)) < 5.0 && std::abs(f->y - 4000040.0) < 5.0
                   && std::abs(f->z - 110.0) < 5.0;
        };
        QVERIFY(addAndWait(QStringLiteral("west.las"), 500000.0));
        QVERIFY2(centredOn(500000.0), qPrintable(viewport->DescribeState()));
        QVERIFY(addAndWait(QStringLiteral("east.las"), 501000.0));
        QVERIFY2(centredOn(501000.0), qPrintable(viewport->DescribeState()));
        // Both stay shown: a kilometre apart is the same survey.
        for (const auto& cloud : window->Files().Clouds())
            QVERIFY(cloud->visible);

        // Reopened, the clouds load without moving the saved camera.
        QVERIFY(window->Projects().CloseProject());
        QVERIFY(window->Projects().OpenProjectAtPath(dir.filePath(QStringLiteral("site/site.KVP")), false));
        QVERIFY(QTest::qWaitFor([&] { return !window->Files().IsConverting(); }, 120000));
        QVERIFY2(centredOn(501000.0), qPrintable(viewport->DescribeState()));
    }

    // A background save the disk refused is told over the viewport with the
    // file's name; the change is kept and written once the disk takes it.
    void aRefusedSaveIsToldNamingTheFile()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        auto* project = window->findChild<ProjectDocument*>();
        const QString path = project->ProjectFilePath();
        // A folder in the project file's place: no write lands there, not
        // even with the rights of the superuser the tests may run as.
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("save failed")));
        // A setting kept for the next save, then a change saved at once.
        project->SetLineWidth(4.0f);
        project->SetGeometryBundleVisible(false);
        PointCloudGLWidget* viewport = window->Viewer()->GlWidget();
        QVERIFY(QTest::qWaitFor(
            [&] {
                return viewport->IsViewportMessageVisible()
                       && viewport->ViewportMessageText().contains(QDir::toNativeSeparators(path));
            },
            10000));
        QCOMPARE(viewport->ViewportMessageKind(), 0);
        QVERIFY(project->IsDirty());

        QVERIFY(QDir(path).removeRecursively());
        QVERIFY(window->Projects().CloseProject());
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains("\"lineWidth\": 4"));
    }

    void drawingsReachTheBundleAndComeBackAfterReopening()
    {
        QTemporaryDir dir;
        Workbench bench;
        QVERIFY(CreateProject(bench.commands, QStringLiteral("site"), dir.path()));
        const QString projectFile = bench.document.ProjectFilePath();
        bench.edits.polylines.push_back(Line(0.0));

        // Cancel keeps everything; the question comes for drawings alone.
        bench.prompts.QueueAnswer(QMessageBox::Cancel);
        QVERIFY(!bench.commands.PromptSaveIfDirty());
        QCOMPARE(bench.edits.polylines.size(), std::size_t(1));

        QVERIFY(bench.commands.Save());
        QVERIFY(bench.edits.IsEmpty());
        QCOMPARE(PolylineRecords(bench.document.BundlePaths().lines), 1);
        // A second save writes nothing twice.
        QVERIFY(bench.commands.Save());
        QCOMPARE(PolylineRecords(bench.document.BundlePaths().lines), 1);

        QVERIFY(bench.commands.CloseProject());
        QVERIFY(!bench.document.IsOpen());
        QVERIFY(bench.clouds.empty());
        QVERIFY(bench.commands.OpenProjectAtPath(projectFile, false));
        LoadedCloud* lines = FindLoadedCloud(bench.clouds, "__bundle_lines__");
        QVERIFY(lines);
        QCOMPARE(lines->geometry->m_Polylines.size(), std::size_t(1));
    }

    void pendingDrawingsAreSavedByEverySwitch_data()
    {
        AddProjectSwitchRows();
    }

    void pendingDrawingsAreSavedByEverySwitch()
    {
        QFETCH(int, command);
        QTemporaryDir dir;
        Workbench bench;
        const QString other = bench.CreateSiteBesideOther(dir.path());
        QVERIFY(!other.isEmpty());
        const std::string lines = bench.document.BundlePaths().lines;
        bench.edits.polylines.push_back(Line(0.0));
        bench.edits.polylines.push_back(Line(100.0));
        QVERIFY(bench.SwitchProject(command, other, dir.path()));
        QCOMPARE(PolylineRecords(lines), 2);
        QVERIFY(bench.edits.IsEmpty());
    }

    void anAddedLasFileIsConvertedAndOpened()
    {
        QTemporaryDir dir;
        Workbench bench;
        QVERIFY(CreateProject(bench.commands, QStringLiteral("site"), dir.path()));
        const QString las = WriteLas(dir.filePath(QStringLiteral("scan.las")), 20000, 7);
        QSignalSpy started(&bench.files.Conversions(), &ConversionQueue::JobStarted);
        QSignalSpy progress(&bench.files.Conversions(), &ConversionQueue::JobProgress);
        const std::vector<std::string> ids = bench.files.AddFiles({las});
        QCOMPARE(ids.size(), std::size_t(1));
        QVERIFY(bench.files.IsConverting());
        QVERIFY(bench.WaitForOctree(ids.front()));
        QCOMPARE(started.count(), 1);
        QCOMPARE(started.first().at(0).value<std::string>(), ids.front());
        // The converter reports every half second, so a small file may finish
        // before its first report; whatever came is this file's.
        for (const QList<QVariant>& report : progress)
            QCOMPARE(report.at(0).value<std::string>(), ids.front());
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("scan_octree/metadata.json"))));
        QVERIFY(bench.files.FileProgress().isEmpty());

        // Reopened, the fresh octree opens at once, without a conversion.
        QVERIFY(bench.commands.Save());
        const QString project = bench.document.ProjectFilePath();
        QVERIFY(bench.commands.CloseProject());
        QVERIFY(bench.commands.OpenProjectAtPath(project, false));
        QVERIFY(!bench.files.IsConverting());
        QCOMPARE(bench.clouds.back()->id, ids.front());
        QVERIFY(bench.clouds.back()->metadata);
    }

    void badAndMissingFilesBecomeErrorsAndTheQueueGoesOn()
    {
        QTemporaryDir dir;
        Workbench bench;
        QVERIFY(CreateProject(bench.commands, QStringLiteral("site"), dir.path()));
        QFile broken(dir.filePath(QStringLiteral("broken.las")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("LASF but nothing else");
        broken.close();
        QFile drawing(dir.filePath(QStringLiteral("plan.dxf")));
        QVERIFY(drawing.open(QIODevice::WriteOnly));
        drawing.close();
        const QString good = WriteLas(dir.filePath(QStringLiteral("good.las")), 5000, 3);

        bench.prompts.QueueAnswer(QMessageBox::Ok);
        bench.prompts.QueueAnswer(QMessageBox::Ok);
        const std::vector<std::string> ids = bench.files.AddFiles({broken.fileName(), drawing.fileName(), good});
        QCOMPARE(ids.size(), std::size_t(3));
        QVERIFY(bench.WaitForOctree(ids[2]));
        QVERIFY(QTest::qWaitFor([&] { return bench.files.LoadErrors().contains(QString::fromStdString(ids[0])); }));
        // No loader takes the drawing here: the octree converter names what it
        // could not read.
        QVERIFY2(bench.files.LoadErrors()
                     .value(QString::fromStdString(ids[1]))
                     .startsWith(QStringLiteral("Failed to convert plan.dxf to octree.\n\n")),
                 qPrintable(bench.files.LoadErrors().value(QString::fromStdString(ids[1]))));
        QVERIFY(!QFileInfo::exists(broken.fileName() + QStringLiteral(".tmp.las")));

        // Opened again, the missing file is an error row without a box.
        QVERIFY(bench.commands.Save());
        const QString project = bench.document.ProjectFilePath();
        QVERIFY(bench.commands.CloseProject());
        QVERIFY(QFile::remove(good));
        const int asked = bench.prompts.Asked().size();
        QVERIFY(bench.commands.OpenProjectAtPath(project, false));
        QVERIFY(bench.files.LoadErrors().value(QString::fromStdString(ids[2])).startsWith(QStringLiteral("The file could not be found on disk:\n")));
        QCOMPARE(bench.prompts.Asked().size(), asked);
    }

    void aCancelledJobsCompletionNeverReachesTheNext()
    {
        QTemporaryDir dir;
        const QString first = WriteLas(dir.filePath(QStringLiteral("first.las")), 400000, 1);
        const QString second = WriteLas(dir.filePath(QStringLiteral("second.las")), 5000, 2);
        ConversionQueue queue;
        QSignalSpy finished(&queue, &ConversionQueue::JobFinished);
        queue.Enqueue("a", first.toStdString(), dir.filePath(QStringLiteral("first_octree")).toStdString());
        queue.Enqueue("b", second.toStdString(), dir.filePath(QStringLiteral("second_octree")).toStdString());
        QCOMPARE(queue.WaitingCount(), std::size_t(1));
        QVERIFY(queue.Cancel("a"));
        QCOMPARE(queue.Current()->fileId, std::string("b"));
        QVERIFY(QTest::qWaitFor([&] { return !queue.IsBusy(); }, 60000));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(0).value<std::string>(), std::string("b"));
        QVERIFY(finished.first().at(2).toBool());
        // Removing a waiting job drops it without a run.
        QVERIFY(!queue.Cancel("b"));
    }

    // Draw Point as a surveyor clicks: the hand moves to a spot and clicks
    // at once, without waiting for the 3D cursor to settle. Each click puts a
    // point under it, or the viewport says why it did not; a click held too
    // long says so too.
    void everyDrawPointClickPlacesAPointOrSaysWhy()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        NewProjectThroughDialog(*window, QStringLiteral("spots"), dir.path());
        window->AddFilesToProject({WriteLas(dir.filePath(QStringLiteral("spots.las")), 20000, 5)});
        QVERIFY(QTest::qWaitFor([&] { return !window->Files().IsConverting(); }, 60000));
        QVERIFY(window->Files().LoadErrors().isEmpty());
        PointCloudGLWidget* viewport = window->Viewer()->GlWidget();
        Find(window.get(), "nav.top")->trigger();
        QVERIFY(QTest::qWaitFor([&] { return viewport->DrawnNodeCount() > 0; }, 60000));
        viewport->EnterEditingMode();
        ToolBarAction(window.get(), "DrawingToolBar", "object.point")->trigger();
        QVERIFY(viewport->DrawingTool()->IsArmed());
        QSignalSpy points(viewport->DrawingTool(), &PolylineDrawingTool::PointCommitted);

        const QPoint centre(viewport->width() / 2, viewport->height() / 2);
        int placed = 0;
        int explained = 0;
        QStringList silent;
        for (int i = 0; i < 24; ++i) {
            // Far apart, so the hover before each click stood somewhere else.
            const QPoint at = centre + QPoint((i % 6 - 3) * 47 + 9, (i / 6 - 2) * 43 + 5);
            viewport->ClearViewportMessage();
            QTest::mouseMove(viewport, at);
            QTest::qWait(300); // past the double-click time: each click is a click of its own
            const int before = int(points.size());
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
            // A viewport message shows a moment after it is asked for, so
            // that a newer one can replace it first.
            const auto saysWhy = [&] {
                return viewport->ViewportMessageText().startsWith(QStringLiteral("No vertex placed: nothing under"));
            };
            static_cast<void>(QTest::qWaitFor([&] { return points.size() > before || saysWhy(); }, 5000));
            if (points.size() == before + 1) {
                ++placed;
            } else if (points.size() == before && saysWhy()) {
                ++explained;
            } else {
                silent << QString::number(i);
            }
        }
        QVERIFY2(silent.isEmpty(), qPrintable(QStringLiteral("clicks without a point or a word: ") + silent.join(' ')));
        QVERIFY2(placed >= 12, qPrintable(QStringLiteral("%1 placed, %2 explained").arg(placed).arg(explained)));

        // Held in place for 400 ms: no click, and the viewport says so.
        viewport->ClearViewportMessage();
        const int before = int(points.size());
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, centre, 400);
        QTRY_VERIFY2(viewport->ViewportMessageText().contains(QStringLiteral("held too long")),
                     qPrintable(viewport->ViewportMessageText()));
        QCOMPARE(int(points.size()), before);
    }

    void theRoadInTheRealWindow()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        NewProjectThroughDialog(*window, QStringLiteral("road"), dir.path());
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("road"))));
        QVERIFY(window->Projects().LastOpenDir() == dir.path());
        QVERIFY(Named<QAction>(window.get(), "file.save-project")->isEnabled());
        const QString las = WriteLas(dir.filePath(QStringLiteral("road.las")), 60000, 11);
        window->AddFilesToProject({las});
        QVERIFY(QTest::qWaitFor([&] { return !window->Files().IsConverting(); }, 60000));
        QVERIFY(window->Files().LoadErrors().isEmpty());
        PointCloudGLWidget* viewport = window->Viewer()->GlWidget();
        QVERIFY(QTest::qWaitFor([&] { return viewport->DrawnNodeCount() > 0; }, 60000));

        // Drawn as a surveyor does: Edit mode, the polyline object, three
        // clicks on the cloud and a right click that ends the line.
        viewport->EnterEditingMode();
        window->Tools().OnEditObjectChanged(1);
        QVERIFY(viewport->DrawingTool()->IsArmed());
        const QPoint centre(viewport->width() / 2, viewport->height() / 2);
        for (const QPoint target : {centre + QPoint(-60, 20), centre + QPoint(0, -30), centre + QPoint(60, 20)}) {
            // The 3D cursor needs ground under the pointer (the hover reads
            // depth a frame late, and the random test cloud has no ground
            // everywhere): the hand moves on a little until the cursor shows.
            std::optional<QPoint> ground;
            // The hand sweeps the 9 x 9 spots around the target again and
            // again until the cursor shows or time runs out.
            const QDeadlineTimer deadline(60000);
            for (int step = 0; !ground && !deadline.hasExpired(); ++step) {
                const QPoint at = target + 3 * QPoint(step % 9 - 4, step / 9 % 9 - 4);
                QTest::mouseMove(viewport, at + QPoint(1, 1));
                QTest::qWait(20);
                QTest::mouseMove(viewport, at);
                if (viewport->IsCursor3DValid())
                    ground = at;
            }
            QVERIFY(ground);
            QTest::qWait(300); // past the double-click time, so each is a vertex of its own
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, *ground);
        }
        QCOMPARE(viewport->DrawingTool()->VertexCount(), 3);
        QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, centre);
        QVERIFY(QTest::qWaitFor([&] { return viewport->DrawingTool()->VertexCount() == 0; }, 10000));
        window->OnSaveProject();
        QVERIFY(window->PendingDrawings().IsEmpty());
        // What the slot holds, read by another program.
        QProcess ogrinfo;
        ogrinfo.start(QStringLiteral("ogrinfo"),
                      {QStringLiteral("-ro"), QStringLiteral("-al"), QStringLiteral("-so"),
                       dir.filePath(QStringLiteral("road/road_polylines.shp"))});
        QVERIFY(ogrinfo.waitForFinished(60000));
        const QString report = QString::fromUtf8(ogrinfo.readAllStandardOutput());
        QVERIFY2(ogrinfo.exitCode() == 0, qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("Geometry: 3D Line String")), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("Feature Count: 1")), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("LAYER: Integer")), qPrintable(report));
        window->OnCloseProject();
        QVERIFY(!Named<QAction>(window.get(), "file.save-project")->isEnabled());
        QVERIFY(!Named<QAction>(window.get(), "project.info")->isEnabled());

        // Opened through the project picker, by its file; the load progress
        // comes and goes, the tool bars stay.
        window->findChild<QToolBar*>(QStringLiteral("DrawingToolBar"))->hide();
        window->Prompts().QueuePaths({dir.filePath(QStringLiteral("road/road.KVP"))});
        Find<QAction>(window.get(), "file.open-project")->trigger();
        QVERIFY(window->Projects().LastOpenDir() == dir.filePath(QStringLiteral("road")));
        QVERIFY(!window->findChild<ProjectLoadProgressDialog*>());
        QVERIFY(window->findChild<QToolBar*>(QStringLiteral("DrawingToolBar"))->isVisible());
        QVERIFY(QTest::qWaitFor([&] { return !window->Files().IsConverting(); }, 60000));
        QVERIFY(window->Files().LoadErrors().isEmpty());
        LoadedCloud* lines = FindLoadedCloud(window->Files().Clouds(), "__bundle_lines__");
        QVERIFY(lines);
        QCOMPARE(lines->geometry->m_Polylines.size(), std::size_t(1));
    }

    void dialogsOpenFromTheirCommands()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        // Without a project the project dialogs' commands are unavailable.
        for (const char* name : {"project.info", "project.settings", "project.layers-data"})
            QVERIFY2(!Find<QAction>(window.get(), name)->isEnabled(), name);
        auto* project = window->findChild<ProjectDocument*>();
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        QVERIFY(project->IsOpen());

        const std::pair<const char*, const char*> modal[] = {
            {"project.info", "korvane::ProjectInfoDialog"},
            {"project.settings", "korvane::ProjectSettingsDialog"},
            {"project.layers-data", "korvane::LayersDataDialog"},
            {"help.about", "korvane::AboutDialog"},
        };
        for (const auto& [action, className] : modal) {
            QString shown;
            window->Prompts().QueueDialog([&shown](QDialog& dialog) {
                shown = QString::fromLatin1(dialog.metaObject()->className());
                return int(QDialog::Rejected);
            });
            QAction* command = Find<QAction>(window.get(), action);
            QVERIFY2(command->isEnabled(), action);
            command->trigger();
            QCOMPARE(shown, QString::fromLatin1(className));
        }
        // The tool reference is one window, brought forward when asked again.
        Find<QAction>(window.get(), "help.tool-reference")->trigger();
        Find<QAction>(window.get(), "help.tool-reference")->trigger();
        const auto references = window->findChildren<ToolReferenceDialog*>();
        QCOMPARE(references.size(), 1);
        QVERIFY(references.front()->isVisible());
        references.front()->close();
        QVERIFY(QTest::qWaitFor([&] { return window->findChildren<ToolReferenceDialog*>().isEmpty(); }));
    }
};

KORVANE_TEST(ProjectWorkflowTest)

} // namespace korvane::test

#include "ProjectWorkflowTest.moc"
