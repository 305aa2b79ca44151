/*
 * Drives a real main window through whole project round trips and checks both the window and the
 * files on disk. Each test builds a window with MakeWindow or MakeMcpWindow and creates a fresh
 * project in a QTemporaryDir. It then works through actions, queued prompt answers, pending
 * drawings or agent tool calls. Results are read back from the GL widget, the control panel, the
 * undo history, and the shapefiles themselves through shapelib. Several tests depend on the event
 * loop turning while a save runs: zero-interval timers and frame counters act only while IsSaving
 * is true.
 */
#include "support/TestRegistry.h"
#include "McpWindowFixture.h"
#include "WindowFixture.h"

#include "core/Camera.h"
#include "core/PendingEdits.h"
#include "editing/UndoHistory.h"
#include "mainwindow/editing/EditingSession.h"
#include "mainwindow/clouds/LoadedCloud.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "panels/ControlPanel.h"
#include "vectorstore/AttributeSchema.h"
#include "vectorstore/BundleSlots.h"
#include "vectorstore/PendingAppend.h"
#include "vectorstore/ShapefileReader.h"
#include "mainwindow/project/ProjectCommands.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <shapefil.h>

namespace korvane::test {

// A project comes back in the view it was closed in: the camera, its
// projection with the controls that depend on it, and the stereo eye angle;
// a save the disk refused is told to the user.
class SavedProjectTest : public QObject
{
    Q_OBJECT

private slots:
    // Clears the stored QSettings before every test function, so a projection, path or answer
    // stored by one test cannot shape the next window.
    void init() { QSettings().clear(); }

    // The test runs once per projection: the row's value is the projection the project is closed
    // in, and the opposite one is set in between before reopening.
    void aReopenedProjectComesBackAsItWasClosed_data()
    {
        QTest::addColumn<bool>("orthographic");
        QTest::newRow("perspective") << false;
        QTest::newRow("orthographic") << true;
    }

    void aReopenedProjectComesBackAsItWasClosed()
    {
        QFETCH(bool, orthographic);
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        // The path is kept because the same file is reopened by path after CloseProject.
        const QString projectFile = window->findChild<ProjectDocument*>()->ProjectFilePath();
        PointCloudGLWidget* gl = window->Viewer()->GlWidget();

        // The view the project is closed in.
        Find<QAction>(window.get(), orthographic ? "nav.projection-ortho" : "nav.projection-perspective")->trigger();
        // A reference into the GL widget, so these settings change the live view, and the
        // in-between changes later act on the same object.
        Camera& camera = gl->GetCamera();
        camera.SetPosition(1200.5, -340.25, 95.0);
        camera.SetFocalPoint(1180.0, -300.0, 12.5);
        camera.SetViewUp(0.0, 0.0, 1.0);
        camera.SetViewAngle(42.0);
        camera.SetClippingRange(0.75, 8000.0);
        auto* eyeAngle = Find<QSlider>(window.get(), "panel.rendering.stereo-eye-angle");
        QVERIFY(eyeAngle);
        eyeAngle->setValue(95); // 9.5 degrees
        // A copy rather than a reference, so the expected values stay fixed while the live camera
        // is moved before the reopen.
        const Camera saved = camera;
        QVERIFY(window->Projects().CloseProject());

        // Another view in between: the other projection, elsewhere, another eye angle.
        Find<QAction>(window.get(), orthographic ? "nav.projection-perspective" : "nav.projection-ortho")->trigger();
        camera.SetPosition(5.0, 5.0, 5.0);
        camera.SetFocalPoint(0.0, 0.0, 0.0);
        camera.SetViewAngle(30.0);
        // Both the slider and the widget's own angle are moved, so reading 95 and 9.5 back shows
        // the open restores each of them, not just one through the other.
        eyeAngle->setValue(60);
        gl->SetStereoEyeAngle(6.0f);

        QVERIFY(window->OpenProjectAtPath(projectFile, false));
        const Camera& back = gl->GetCamera();
        // Position, focal point and view-up are compared with the copied camera, while the view
        // angle and clipping range are compared with the literal values that were set.
        QCOMPARE(back.Position(), saved.Position());
        QCOMPARE(back.FocalPoint(), saved.FocalPoint());
        QCOMPARE(back.ViewUp(), saved.ViewUp());
        QCOMPARE(back.GetViewAngle(), 42.0);
        double nearClip = 0.0;
        double farClip = 0.0;
        back.GetClippingRange(nearClip, farClip);
        QCOMPARE(nearClip, 0.75);
        QCOMPARE(farClip, 8000.0);
        QCOMPARE(back.IsOrthographic(), orthographic);
        // The reference origin is expected at the saved focal point, (1180, -300, 12.5).
        QCOMPARE(gl->ReferenceOrigin(), saved.FocalPoint());
        QCOMPARE(gl->StereoEyeAngle(), 9.5f);
        QCOMPARE(eyeAngle->value(), 95);

        // The controls that depend on the projection follow it.
        QCOMPARE(Find<QAction>(window.get(), "nav.projection-ortho")->isChecked(), orthographic);
        QCOMPARE(Find<QAction>(window.get(), "nav.projection-perspective")->isChecked(), !orthographic);
        // Arrow-key pan and steer, and both stereo-mode combos (the menu one and the panel one),
        // must be disabled in orthographic projection and enabled in perspective.
        for (const char* name : {"nav.arrowkey-pan", "nav.arrowkey-steer"})
            QVERIFY2(Find<QAction>(window.get(), name)->isEnabled() == !orthographic, name);
        QCOMPARE(Find<QComboBox>(window.get(), "rendering.stereo-mode")->isEnabled(), !orthographic);
        QCOMPARE(Find<QComboBox>(window.get(), "panel.rendering.stereo-mode")->isEnabled(), !orthographic);
    }

    // A close that comes while the drawn records are being written waits
    // for that save and then closes with a save of its own, so a drawing
    // that arrived meanwhile reaches the file too.
    void aCloseDuringASaveWaitsAndLosesNothing()
    {
        QTemporaryDir dir;
        auto window = MakeWindow();
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        const std::string lines = window->findChild<ProjectDocument*>()->BundlePaths().lines;
        // Enough records for the save to span several turns of the event loop; closeAsked confirms
        // afterwards that the timer did fire during it.
        constexpr int kRecords = 20000;
        PendingEdits& pending = window->PendingDrawings();
        for (int i = 0; i < kRecords; ++i) {
            PendingPolyline line;
            // Each record starts at its own first coordinate, 30 × i, so records can be told apart
            // after they are read back.
            line.coords = {30.0 * i, 0.0, 1.0, 30.0 * i + 10.0, 5.0, 2.0};
            pending.polylines.push_back(std::move(line));
        }
        bool closeAsked = false;
        bool stayedOpen = false;
        QTimer timer;
        // A zero interval fires on each turn of the event loop, so the lambda runs during the save
        // only if Save lets the loop turn.
        timer.setInterval(0);
        connect(&timer, &QTimer::timeout, this, [&] {
            // The guard makes the lambda act exactly once, and only while a save is in progress.
            if (closeAsked || !window->Projects().IsSaving())
                return;
            closeAsked = true;
            PendingPolyline late;
            late.coords = {-100.0, 0.0, 1.0, -90.0, 5.0, 2.0};
            // This drawing is queued while the first save is already writing, so it can reach the
            // file only through the save that the close makes.
            window->PendingDrawings().polylines.push_back(std::move(late));
            window->close();
            // Read straight after close(): a window that is still visible shows the close was held
            // back while the save was running.
            stayedOpen = window->isVisible();
        });
        timer.start();
        QVERIFY(window->Projects().Save(false));
        timer.stop();
        QVERIFY(closeAsked);
        QVERIFY(stayedOpen);
        // The window hides only once the held-back close and its own save finish, which is allowed
        // up to 60 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 60000);
        LineGeometry geometry;
        QVERIFY(LoadShapefile(lines, geometry));
        // The 20000 drawn records plus the late one make 20001, and the late one comes last, as
        // its first coordinate of -100 shows.
        QCOMPARE(int(geometry.m_Polylines.size()), kRecords + 1);
        QCOMPARE(geometry.m_Polylines.back().m_Coords.front(), -100.0);
        QVERIFY(window->PendingDrawings().IsEmpty());
    }

    // The viewport keeps painting frames while a large save writes its
    // records, and afterwards every record is in the files, each shape with
    // its attribute row and no append left open.
    void theViewportPaintsWhileALargeSaveWrites()
    {
        QTemporaryDir dir;
        auto window = MakeWindow();
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        const GeometryBundlePaths bundle = window->findChild<ProjectDocument*>()->BundlePaths();
        constexpr int kLines = 30000;
        constexpr int kPoints = 10000;
        PendingEdits& pending = window->PendingDrawings();
        for (int i = 0; i < kLines; ++i) {
            PendingPolyline line;
            line.coords = {30.0 * i, 0.0, 1.0, 30.0 * i + 10.0, 5.0, 2.0};
            pending.polylines.push_back(std::move(line));
        }
        for (int i = 0; i < kPoints; ++i)
            pending.points.push_back(PendingPoint{1, {}, 0, -1, 3.0 * i, 7.0, 2.0});
        PointCloudGLWidget* gl = window->Viewer()->GlWidget();
        int framesWhileSaving = 0;
        // Only frames swapped while IsSaving is true are counted, so frames drawn after the save
        // add nothing.
        connect(gl, &QOpenGLWindow::frameSwapped, this, [&] {
            if (window->Projects().IsSaving())
                ++framesWhileSaving;
        });
        // Each turn of the loop during the save asks the viewport for a frame.
        QTimer asker;
        asker.setInterval(0);
        connect(&asker, &QTimer::timeout, this, [&] {
            if (window->Projects().IsSaving())
                gl->update();
        });
        asker.start();
        QVERIFY(window->Projects().Save(false));
        asker.stop();
        // At least one frame during the save shows that the viewport was not blocked for the
        // save's whole length.
        QVERIFY(framesWhileSaving > 0);

        // For the lines and the points shapefiles in turn, the .shp entity count and the .dbf row
        // count must both equal what was drawn, and no .kvappend file may remain.
        for (const auto& [shp, count] : {std::pair{bundle.lines, kLines}, std::pair{bundle.points, kPoints}}) {
            SHPHandle shapes = SHPOpen(shp.c_str(), "rb");
            QVERIFY(shapes);
            int written = 0;
            // Only the entity count is needed from SHPGetInfo, so its other outputs are passed as
            // null.
            SHPGetInfo(shapes, &written, nullptr, nullptr, nullptr);
            SHPClose(shapes);
            QCOMPARE(written, count);
            QString base = QString::fromStdString(shp);
            // Dropping the four characters of ".shp" gives the shared base, so "a/b.shp" becomes
            // "a/b", and ".dbf" and ".kvappend" are appended to that.
            base.chop(4);
            DBFHandle rows = DBFOpen((base + QStringLiteral(".dbf")).toUtf8().constData(), "rb");
            QVERIFY(rows);
            QCOMPARE(DBFGetRecordCount(rows), count);
            DBFClose(rows);
            QVERIFY(!QFileInfo::exists(base + QStringLiteral(".kvappend")));
        }
        LineGeometry lines;
        QVERIFY(LoadShapefile(bundle.lines, lines));
        QCOMPARE(int(lines.m_Polylines.size()), kLines);
        // 30 × 29999 = 899970 is the first coordinate of the last line drawn, so the records kept
        // their order.
        QCOMPARE(lines.m_Polylines.back().m_Coords.front(), 30.0 * (kLines - 1));
        QVERIFY(window->PendingDrawings().IsEmpty());

        // The loaded slots took every record, the viewport draws them, and
        // each record is an undo step of its own, the last drawn first.
        const std::string linesSlot = "__bundle_lines__";
        // The slot's geometry arrives in the viewport after the save, so the test waits until the
        // slot exists and is no longer pending before counting.
        QVERIFY(QTest::qWaitFor(
            [&] { return gl->HasLineGeometry(linesSlot) && !gl->IsLineGeometryPending(linesSlot); }, 60000));
        // Each drawn line has two vertices and so one segment, which makes 30000 segments.
        QCOMPARE(gl->LineSegmentCount(linesSlot), std::size_t(kLines));
        UndoHistory& history = window->Editing().History();
        // 30000 lines plus 10000 points give 40000 undo steps, one per record.
        QCOMPARE(history.UndoStack().size(), std::size_t(kLines + kPoints));
        // The back of the stack is the newest step; it is the last point (first coordinate 29997),
        // so the points were entered after the lines.
        const auto& last = std::get<RecordEdit>(history.UndoStack().back().front());
        QCOMPARE(last.m_CloudId, std::string("__bundle_points__"));
        QCOMPARE(last.m_After.m_Coords.front(), 3.0 * (kPoints - 1));
        // The bottom of the stack is the first line drawn, record index 0 of the lines slot.
        const auto& firstLine = std::get<RecordEdit>(history.UndoStack()[0].front());
        QCOMPARE(firstLine.m_CloudId, linesSlot);
        QCOMPARE(firstLine.m_RecordIndex, 0);
    }

    void aFailedBackgroundSaveIsShown()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        auto* project = window->findChild<ProjectDocument*>();
        const QString projectFile = project->ProjectFilePath();
        // A folder where the project file was: the disk refuses every write.
        QVERIFY(QFile::remove(projectFile));
        // A directory at the project file's path makes every write of that file fail.
        QVERIFY(QDir().mkpath(projectFile));
        // A change to the project, after which the test waits for the failure message instead of
        // calling Save itself.
        project->SetGeometryBundleVisible(false);
        PointCloudGLWidget* gl = window->Viewer()->GlWidget();
        QVERIFY(QTest::qWaitFor([&] { return gl->ViewportMessageText().contains(QLatin1String("could not be saved")); },
                                20000));
        // The message must name the path in native separators, with backslashes on Windows.
        QVERIFY2(gl->ViewportMessageText().contains(QDir::toNativeSeparators(projectFile)),
                 qPrintable(gl->ViewportMessageText()));
        QCOMPARE(gl->ViewportMessageKind(), 0);
        // After the failed save the project stays dirty, so the change is still counted as
        // unsaved.
        QVERIFY(project->IsDirty());
        QVERIFY(QDir(projectFile).removeRecursively());
    }

    void locatingOneMovedFileFindsTheOthers()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        auto* project = window->findChild<ProjectDocument*>();
        const QString before = dir.filePath(QStringLiteral("before"));
        const QString after = dir.filePath(QStringLiteral("after"));
        QVERIFY(QDir().mkpath(before) && QDir().mkpath(after));
        std::vector<std::string> ids;
        for (const char* name : {"roads", "walls", "kerbs"}) {
            const QString path = QDir(before).filePath(QString::fromLatin1(name) + QStringLiteral(".shp"));
            std::string error;
            QVERIFY2(EditedGeometryShapeExporter::CreateShapefileFiles(path.toStdString(), DefaultAttributeSchema(), 13, nullptr, &error),
                     error.c_str());
            // The ids are kept in the order roads, walls, kerbs; walls is the one hidden below.
            ids.push_back(project->AddFile(path, 0));
        }
        // A setting of the file that must outlive the move.
        project->SetFileVisible(ids[1], false);
        const QString projectFile = project->ProjectFilePath();
        QVERIFY(window->Projects().CloseProject());
        // Every file in the folder, including each shapefile's companion files, is moved, so all
        // three registered paths are stale.
        for (const QString& file : QDir(before).entryList(QDir::Files))
            QVERIFY(QFile::rename(QDir(before).filePath(file), QDir(after).filePath(file)));
        QVERIFY(window->OpenProjectAtPath(projectFile, false));
        // One load error for each of the three files that is no longer at its path.
        QCOMPARE(window->Files().LoadErrors().size(), 3);

        // The file dialog is answered with roads' new path and the next question with Yes. The
        // count taken first means only this request's prompts are examined.
        window->Prompts().QueuePaths({QDir(after).filePath(QStringLiteral("roads.shp"))});
        window->Prompts().QueueAnswer(QMessageBox::Yes);
        const qsizetype asked = window->Prompts().Asked().size();
        emit window->findChild<ControlPanel*>()->LocateFileRequested(ids[0]);
        // The path question, then the one about the two others; no load failed.
        const QStringList questions = window->Prompts().Asked().mid(asked);
        QCOMPARE(questions.size(), 2);
        // The second question names the two other files found in the same folder; answering Yes
        // relocates them as well.
        QVERIFY2(questions.at(1).contains(QLatin1String("same folder: 2.")), qPrintable(questions.at(1)));
        QVERIFY(window->Files().LoadErrors().isEmpty());
        for (const std::string& id : ids) {
            QVERIFY2(FindLoadedCloud(window->Files().Clouds(), id), id.c_str());
            // Each stored path, resolved against the project, now has the "after" folder as its
            // parent.
            QVERIFY(QFileInfo(project->AbsolutePath(project->FindFile(id)->path)).absolutePath()
                    == QFileInfo(after).absoluteFilePath());
        }
        // The hidden state of walls survives the move, both on its project entry and on its loaded
        // cloud.
        QVERIFY(!project->FindFile(ids[1])->visible);
        QVERIFY(!FindLoadedCloud(window->Files().Clouds(), ids[1])->visible);
    }

    // Each row gives the dialog button to click and the expected counts. As a set gives 1 set of
    // all 3 members, including the unchosen polygons; individually gives the 2 chosen files;
    // cancel adds nothing.
    void aChosenShapefileSetIsOfferedAsOneEntry_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("sets");
        QTest::addColumn<int>("files");
        QTest::newRow("as a set") << QStringLiteral("dialog.shape-set.import-set") << 1 << 3;
        QTest::newRow("individually") << QStringLiteral("dialog.shape-set.individually") << 0 << 2;
        QTest::newRow("cancel") << QStringLiteral("dialog.shape-set.cancel") << 0 << 0;
    }

    void aChosenShapefileSetIsOfferedAsOneEntry()
    {
        QFETCH(QString, button);
        QFETCH(int, sets);
        QFETCH(int, files);
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        auto* project = window->findChild<ProjectDocument*>();
        const QString folder = dir.filePath(QStringLiteral("survey"));
        QVERIFY(QDir().mkpath(folder));
        QStringList chosen;
        // All three members share the base "roads", each created with the type number paired with
        // its suffix. Only points and polylines are chosen, so importing as a set must add a
        // member the user did not pick.
        for (const auto& [suffix, type] : {std::pair{"_points.shp", 11}, {"_polylines.shp", 13}, {"_polygons.shp", 15}}) {
            const QString path = QDir(folder).filePath(QStringLiteral("roads") + QLatin1String(suffix));
            std::string error;
            QVERIFY2(EditedGeometryShapeExporter::CreateShapefileFiles(path.toStdString(), DefaultAttributeSchema(), type, nullptr, &error),
                     error.c_str());
            if (type != 15)
                chosen << path;
        }
        // Features in two members, so the set has something to show and frame.
        const QString base = QDir(folder).filePath(QStringLiteral("roads"));
        const GeometryBundlePaths members{.lines = (base + QStringLiteral("_polylines.shp")).toStdString(),
                                          .polygons = {},
                                          .points = (base + QStringLiteral("_points.shp")).toStdString()};
        PendingEdits features;
        // The line runs from (500000, 600000, 10) to (500100, 600050, 12). The centre of the box
        // around it and the point is (500050, 600025, 11), the focal point expected below.
        features.polylines.push_back(PendingPolyline{1, {}, 0, -1, {500000, 600000, 10, 500100, 600050, 12}, false});
        features.points.push_back(PendingPoint{1, {}, 0, -1, 500050, 600025, 11});
        const ShapeWriteResult written =
            EditedGeometryShapeExporter::AppendPendingEdits(members, features, {}, DefaultAttributeSchema());
        QVERIFY2(written.ok, written.error.c_str());
        QString asked;
        // The queued handler clicks the row's button if the dialog has one and returns the
        // dialog's result. It also records the dialog's object name, to check which dialog was
        // asked.
        window->Prompts().QueueDialog([&](QDialog& dialog) {
            asked = dialog.objectName();
            auto* answer = dialog.findChild<QAbstractButton*>(button);
            if (answer)
                answer->click();
            return dialog.result();
        });
        window->AddFilesToProject(chosen);
        // One question for the two chosen members of one set.
        QCOMPARE(asked, QStringLiteral("dialog.shape-set"));
        QCOMPARE(int(project->ShapeSets().size()), sets);
        QCOMPARE(int(project->Files().size()), files);
        if (sets == 1) {
            const std::string setId = project->ShapeSets().front().id;
            PointCloudGLWidget* gl = window->Viewer()->GlWidget();
            // Every member carries the set's id and is loaded; the polygons file holds no
            // features, so no line geometry is expected for it.
            for (const ProjectFileEntry& file : project->Files()) {
                QCOMPARE(file.shapeSetId, setId);
                QVERIFY2(FindLoadedCloud(window->Files().Clouds(), file.id), file.id.c_str());
                // The members holding features are drawn.
                if (file.localName != "roads_polygons.shp")
                    QVERIFY2(gl->HasLineGeometry(file.id), file.localName.c_str());
            }
            // The view is brought to the set as a whole.
            const QString state = gl->DescribeState();
            QVERIFY2(state.contains(QLatin1String("focal=(500050.000, 600025.000, 11.000)")), qPrintable(state));
        }
    }

    void theDataToolsComeWithAddedFilesAndGoWithTheLastCloud()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        auto* project = window->findChild<ProjectDocument*>();
        auto* panel = window->findChild<ControlPanel*>();
        // The drawing bar is hidden first, so seeing it visible after the add shows the add
        // brought it back.
        auto* drawingBar = Named<QToolBar>(window.get(), "DrawingToolBar");
        drawingBar->hide();
        // A new project with no files offers no level-of-detail controls.
        QVERIFY(!panel->AreLodControlsAvailable());

        const QString path = dir.filePath(QStringLiteral("roads.shp"));
        std::string error;
        QVERIFY2(EditedGeometryShapeExporter::CreateShapefileFiles(path.toStdString(), DefaultAttributeSchema(), 13, nullptr, &error),
                 error.c_str());
        window->AddFilesToProject({path});
        QCOMPARE(int(project->Files().size()), 1);
        QVERIFY(panel->AreLodControlsAvailable());
        QVERIFY(drawingBar->isVisible());

        // No point cloud is left: the level-of-detail controls go.
        const std::string added = project->Files().front().id;
        // Removing the only file leaves no cloud, and the octree-box test action is expected to be
        // unchecked as well.
        project->RemoveFile(added);
        QVERIFY(!panel->AreLodControlsAvailable());
        QVERIFY(!Find<QAction>(window.get(), "tests.octree-boxes")->isChecked());

        window->AddFilesToProject({path});
        QVERIFY(panel->AreLodControlsAvailable());
        // Closing the project takes the controls away, just as removing the last file does.
        QVERIFY(window->Projects().CloseProject());
        QVERIFY(!panel->AreLodControlsAvailable());
    }

    // An agent's save that recreated a missing slot succeeded: the box that
    // told about it is part of the answer, not a failure.
    void anInformationBoxDuringAToolCallIsNoFailure()
    {
        QTemporaryDir dir;
        auto window = MakeMcpWindow(false);
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        const QString points = QString::fromStdString(window->findChild<ProjectDocument*>()->BundlePaths().points);
        // Deleting the points slot's shapefile makes the save recreate it. The tool call must
        // still succeed, with the recreation reported in its text and the file present again.
        QVERIFY(QFile::remove(points));
        const ToolOutcome saved = CallTool(*window, QStringLiteral("save_project"));
        QVERIFY2(saved.ok, qPrintable(saved.text));
        QVERIFY2(saved.text.contains(QLatin1String("Recreated missing slots")), qPrintable(saved.text));
        QVERIFY(QFileInfo::exists(points));
    }
};

KORVANE_TEST(SavedProjectTest)

} // namespace korvane::test

#include "SavedProjectTest.moc"
