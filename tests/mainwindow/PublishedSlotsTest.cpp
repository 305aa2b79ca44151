/*
 * Checks that the main window's published slots still answer to their names and argument types,
 * and that each one has its effect. Each test makes a fresh window with MakeWindow and calls a
 * slot through QMetaObject::invokeMethod. That call returns false when no slot matches the name
 * and the exact Q_ARG types, so wrapping it in QVERIFY turns a rename or signature change into a
 * failure. Each effect is then read from the place it should reach: a signal spy, a status-bar
 * label, the control panel, or the ProjectDocument child.
 */
#include "WindowFixture.h"
#include "../converter/LasFixture.h"

#include "mainwindow/clouds/LoadedCloud.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/project/ProjectCommands.h"
#include "project/LayerTable.h"
#include "project/ProjectDocument.h"

#include "core/LodStatistics.h"
#include "core/StateSnapshot.h"
#include "panels/ControlPanel.h"
#include "resources/IconRegistry.h"
#include "support/TestRegistry.h"

#include <QLabel>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace korvane;
using namespace korvane::test;

// Session replay and the MCP tools reach these slots by name, so a renamed
// slot would be skipped silently: each is invoked by name here.
class PublishedSlotsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt runs this once before the first test function, so the registry is initialised before any
    // window below is made.
    void initTestCase() { IconRegistry::Init(); }

    void pointPickedIsPassedOn()
    {
        const auto window = MakeWindow();
        // The spy records each emission of PointPicked together with its arguments.
        QSignalSpy picked(window.get(), &MainWindow::PointPicked);
        QVERIFY(QMetaObject::invokeMethod(window.get(), "OnPointPicked", Q_ARG(double, 1.0), Q_ARG(double, 2.5),
                                          Q_ARG(double, -3.0)));
        QCOMPARE(picked.count(), 1);
        // at(0) is the first emission and at(1) its second argument, so 2.5 here shows the y value
        // is passed on in its own position.
        QCOMPARE(picked.at(0).at(1).toDouble(), 2.5);
    }

    void mouseCoordinatesReachTheStatusBar()
    {
        const auto window = MakeWindow();
        // The Q_ARG types must match the slot's parameters exactly, including the QString frame
        // name as the fourth argument, or invokeMethod finds no slot.
        QVERIFY(QMetaObject::invokeMethod(window.get(), "OnMouseWorldCoordinates", Q_ARG(double, 10.0),
                                          Q_ARG(double, 20.0), Q_ARG(double, 30.0), Q_ARG(QString, "LAS")));
        QLabel* coordinates = nullptr;
        // The label is found by its text: each axis is shown with three decimals (10.0 becomes
        // 10.000), with two spaces between axes and the frame name in parentheses.
        for (QLabel* label : window->statusBar()->findChildren<QLabel*>()) {
            if (label->text() == QLatin1String("X=10.000  Y=20.000  Z=30.000 (LAS)"))
                coordinates = label;
        }
        QVERIFY(coordinates);
        QVERIFY(QMetaObject::invokeMethod(window.get(), "OnMouseWorldCoordinatesCleared"));
        // Clearing empties the same label found above rather than replacing it.
        QCOMPARE(coordinates->text(), QString());
    }

    void levelOfDetailAvailabilityFollowsTheClouds()
    {
        const auto window = MakeWindow();
        auto* panel = window->findChild<ControlPanel*>();
        QAction* boxes = Find(window.get(), "tests.octree-boxes");
        QVERIFY(QMetaObject::invokeMethod(window.get(), "SetLodControlsAvailable", Q_ARG(bool, true)));
        QVERIFY(panel->AreLodControlsAvailable());
        boxes->setChecked(true);
        // Withdrawing availability must also uncheck the octree-boxes action that was checked just
        // before.
        QVERIFY(QMetaObject::invokeMethod(window.get(), "SetLodControlsAvailable", Q_ARG(bool, false)));
        QVERIFY(!panel->AreLodControlsAvailable());
        QVERIFY(!boxes->isChecked());
        // Both stay disabled until their dialogs and the viewport exist.
        QVERIFY(!boxes->isEnabled());
        QVERIFY(!Find(window.get(), "settings.appearance")->isEnabled());
    }

    void levelOfDetailStatisticsGoToThePanel()
    {
        const auto window = MakeWindow();
        LodStatisticsGL stats;
        stats.nodes = 12;
        stats.gpuPoints = 345678;
        stats.budgetPercent = 4.25f;
        // This slot is called directly, not by name, with statistics whose budget needs rounding.
        window->OnLodStatisticsGLUpdated(stats);
        auto* label = window->findChild<QLabel*>(QStringLiteral("panel.appearance.lod-stats"));
        // The three values go one per line, and the budget is shown with one decimal: 4.25 becomes
        // 4.3%.
        QCOMPARE(label->text(), QStringLiteral("Nodes: 12\nPoints: 345678\nBudget: 4.3%"));
    }

    void projectReplaySlots()
    {
        // The temporary folder holds the project and the LAS file and is removed when the test
        // ends.
        QTemporaryDir dir;
        const auto window = MakeWindow();
        auto* project = window->findChild<ProjectDocument*>();
        LayerTable catalog;
        catalog.Add(LayerDefinition{QStringLiteral("Default"), 0x0F, 0, QColor(255, 200, 0)});
        QVERIFY(window->Projects().NewProject(QStringLiteral("site"), dir.path(), std::move(catalog), QString(), {}));
        const QString projectFile = project->ProjectFilePath();
        QString error;
        const QString las = dir.filePath(QStringLiteral("scan.las"));
        // Writes a 2000-point LAS fixture into the project folder; on failure the reason goes to
        // error.
        QVERIFY(WriteLasFixture(las, FixtureOptions{}, MakeRandomPoints(2000, 3), &error));

        QVERIFY(QMetaObject::invokeMethod(window.get(), "ReplayAddLasFile", Q_ARG(QString, las)));
        // The project entry is added at once, but the cloud loads in the background, so its id is
        // taken here and waited for below.
        QCOMPARE(project->Files().size(), std::size_t(1));
        const std::string id = project->Files().front().id;
        // Polls for up to 60000 ms until a loaded cloud with this id has its metadata.
        QVERIFY(QTest::qWaitFor([&] {
            const auto& clouds = window->Files().Clouds();
            return std::any_of(clouds.begin(), clouds.end(),
                               [&](const auto& cloud) { return cloud->id == id && cloud->metadata; });
        }, 60000));
        QVERIFY(window->Files().LoadErrors().isEmpty());

        QVERIFY(QMetaObject::invokeMethod(window.get(), "ReplayResetCameraToCloud",
                                          Q_ARG(QString, QString::fromStdString(id))));
        QVERIFY(project->FindFile(id)->hasCamera);

        ProjectFence fence;
        fence.id = "fence-1";
        fence.name = QStringLiteral("Old");
        project->AddFence(fence);
        QVERIFY(QMetaObject::invokeMethod(window.get(), "ReplayFenceRenamed", Q_ARG(QString, "fence-1"),
                                          Q_ARG(QString, "New")));
        QCOMPARE(project->Fences().front().name, QStringLiteral("New"));

        // Saving must leave the document clean.
        QVERIFY(QMetaObject::invokeMethod(window.get(), "ReplaySaveProject"));
        QVERIFY(!project->IsDirty());
        QVERIFY(QMetaObject::invokeMethod(window.get(), "ReplayFileRemoved", Q_ARG(QString, QString::fromStdString(id))));
        QVERIFY(project->Files().empty());
        QVERIFY(window->Files().Clouds().size() <= 3); // the bundle slots only

        // The recent list is emptied first, so the final check shows that opening through replay
        // adds nothing to it.
        QSettings().remove(QStringLiteral("recentProjects"));
        // The project is closed so that the replay slot has to open it from its file.
        window->OnCloseProject();
        QVERIFY(QMetaObject::invokeMethod(window.get(), "ReplayOpenProject", Q_ARG(QString, projectFile)));
        QVERIFY(project->IsOpen());
        QVERIFY(QSettings().value(QStringLiteral("recentProjects")).toStringList().isEmpty());
    }

    void sessionSnapshotStartsInViewMode()
    {
        const auto window = MakeWindow();
        StateSnapshot snapshot;
        snapshot.eventIndex = 99;
        // The snapshot's eventIndex is overwritten with the index passed, so the 99 set above must
        // be gone.
        window->BuildPhase1SessionSnapshot(snapshot, 4);
        QCOMPARE(snapshot.eventIndex, 4);
        QCOMPARE(snapshot.mode, QStringLiteral("view"));
    }
};

KORVANE_TEST(PublishedSlotsTest)

#include "PublishedSlotsTest.moc"
