/*
 * Runs the real main window and checks the control panel's project side. The project tree's rows
 * follow the project document, the conversion queue's progress and phases, load errors, layer and
 * classification choices, fences and the splat colour mode. Widgets are found by object name
 * through Named and rows by id through TreeRow. Tests drive them by clicking or by emitting the
 * panel's signals, and queue prompt answers before each call that asks. Conversions run while the
 * event loop turns, so tests wait with qWaitFor and unload all files before the window goes.
 */
#include "../converter/LasFixture.h"
#include "support/TestRegistry.h"
#include "SplatFixture.h"
#include "WindowFixture.h"

#include "dialogs/UserPrompts.h"
#include "mainwindow/editing/DrawingCommits.h"
#include "mainwindow/files/ConversionQueue.h"
#include "core/CloudColorMode.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/files/SplatEntries.h"
#include "mainwindow/project/ProjectCommands.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "panels/ControlPanel.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace korvane::test {

namespace {

// Two layers: "Default" with code 0 and mask 0x0F, and "Kerb" with code 12 and mask 2. A later
// test finds Kerb's radio by that mask.
bool CreateProject(MainWindow& window, const QString& location)
{
    return CreateSiteProject(window, location,
                             {{QStringLiteral("Default"), 0x0F, 0, QColor(255, 200, 0)},
                              {QStringLiteral("Kerb"), 0x02, 12, QColor(0, 200, 0)}});
}

// A new project in `folder` holding one small splat set; the set's file id,
// empty when the project or the set could not be made.
std::string CreateProjectWithSplatSet(MainWindow& window, const QString& folder)
{
    // Both the project and a 3000-splat file must be made, or the id is empty.
    const QString capture = QDir(folder).filePath(QStringLiteral("capture.splat"));
    if (!CreateProject(window, folder) || !WriteSplatFixture(capture, 3000))
        return {};
    // AddFilesToProject appends, so the set is the document's last file.
    window.AddFilesToProject({capture});
    return window.findChild<ProjectDocument*>()->Files().back().id;
}

// The colour-mode combo of a file's row in the project tree.
QComboBox* ColourCombo(QTreeWidget* tree, const std::string& id)
{
    QTreeWidgetItem* row = TreeRow(tree, id);
    // The colour combo sits in column 1. A missing row, or a column holding another widget such as
    // the progress bar shown while converting, gives null.
    return row ? qobject_cast<QComboBox*>(tree->itemWidget(row, 1)) : nullptr;
}

} // namespace

// The control panel's project side in the real window: the tree follows the
// project, the conversion queue and the load errors, and the panel's requests
// reach the project.
class ProjectFilesPanelTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().clear(); }

    void aQueuedConversionShowsItsProgressThenItsEnd()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        auto* tree = Named<QTreeWidget>(window.get(), "panel.project.tree");
        QVERIFY(tree);
        // Tab 1 shows the tree, yet with no project open the tree stays hidden.
        window->findChild<ControlPanel*>()->SetCurrentTabIndex(1);
        QVERIFY(!tree->isVisibleTo(window.get()));
        QVERIFY(CreateProject(*window, dir.path()));
        QVERIFY(tree->isVisibleTo(window.get()));
        // The first top-level row is the bundle, named after the project and marked as the current
        // sink.
        QCOMPARE(tree->topLevelItem(0)->text(0), QString("site GDB"));
        QVERIFY(tree->topLevelItem(0)->data(0, CurrentSinkRole).toBool());

        QString error;
        const QString las = dir.filePath(QStringLiteral("scan.las"));
        QVERIFY(WriteLasFixture(las, FixtureOptions{}, MakeRandomPoints(40000, 5), &error));
        window->AddFilesToProject({las});
        const ProjectFileEntry& entry = window->findChild<ProjectDocument*>()->Files().back();
        const std::string id = entry.id;
        QTreeWidgetItem* row = TreeRow(tree, id);
        QVERIFY(row);
        // Queued: a bar at its start in the row's second column.
        auto* bar = tree->itemWidget(row, 1) ? tree->itemWidget(row, 1)->findChild<QProgressBar*>() : nullptr;
        QVERIFY(bar);
        QCOMPARE(bar->value(), 0);
        // Each step of the running conversion shows in the row's bar.
        int steps = 0;
        int mismatches = 0;
        // On each state change the row's bar must match the stored percent. A file with no
        // progress entry reads -1 and is skipped. At 100 or more the bar must be in Qt's busy mode
        // (maximum 0) instead of showing a value.
        connect(&window->Files(), &FileLoading::FileStateChanged, this, [&](const std::string& changed) {
            const int percent = window->Files().FileProgress().value(QString::fromStdString(changed), -1);
            QTreeWidgetItem* current = TreeRow(tree, changed);
            QWidget* cell = current ? tree->itemWidget(current, 1) : nullptr;
            auto* shown = cell ? cell->findChild<QProgressBar*>() : nullptr;
            if (percent < 0)
                return;
            ++steps;
            if (!shown || (percent < 100 && shown->value() != percent) || (percent >= 100 && shown->maximum() != 0))
                ++mismatches;
        });

        // The converter's phase shows as the bar's tool tip, also after a
        // rebuild of the tree in the middle of the conversion.
        QStringList phases;
        int phaseMismatches = 0;
        // Each phase is checked before and after a forced tree rebuild, so the tool tip must
        // survive the row widgets being made anew.
        connect(&window->Files().Conversions(), &ConversionQueue::JobPhase, this,
                [&](const std::string& converting, const QString& phase) {
                    const auto tipOf = [&] {
                        QTreeWidgetItem* current = TreeRow(tree, converting);
                        QWidget* cell = current ? tree->itemWidget(current, 1) : nullptr;
                        return cell ? cell->toolTip() : QString();
                    };
                    phases << phase;
                    phaseMismatches += tipOf() != phase;
                    window->RefreshProjectFilesPanel();
                    phaseMismatches += tipOf() != phase;
                });

        QVERIFY(QTest::qWaitFor([&] { return !window->Files().IsConverting(); }, 60000));
        QCOMPARE(mismatches, 0);
        qInfo("progress steps seen: %d", steps);
        // The converter reports its phase at most every half second, so a
        // small file may show only its last one; whichever came was shown.
        qInfo("phases seen: %s", qPrintable(phases.join(QStringLiteral(" / "))));
        QCOMPARE(phaseMismatches, 0);
        // After the conversion the queue keeps no phase and no load error is stored.
        QVERIFY(window->Files().Conversions().CurrentPhase().isEmpty());
        QVERIFY(window->Files().LoadErrors().isEmpty());
        row = TreeRow(tree, id);
        QVERIFY(row);
        // Column 1 now holds the colour combo in mode 0. The row has no warning icon and is
        // checked visible.
        auto* combo = qobject_cast<QComboBox*>(tree->itemWidget(row, 1));
        QVERIFY(combo);
        QCOMPARE(combo->currentData().toInt(), 0);
        QVERIFY(row->icon(0).isNull());
        QCOMPARE(row->checkState(0), Qt::Checked);

        // The panel's visibility box reaches the project.
        row->setCheckState(0, Qt::Unchecked);
        QVERIFY(!window->findChild<ProjectDocument*>()->FindFile(id)->visible);
        // Unloaded before the window is destroyed, so no loaded cloud outlives the test.
        window->Files().UnloadAll();
    }

    void loadErrorsShowOnTheirRowAndRemovalSkipsHeaders()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, dir.path()));
        auto* tree = Named<QTreeWidget>(window.get(), "panel.project.tree");
        auto* panel = window->findChild<ControlPanel*>();
        auto* project = window->findChild<ProjectDocument*>();
        QFile broken(dir.filePath(QStringLiteral("broken.las")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // A file with only the signature fails to load, and the queued Ok answers the error box
        // that the failure raises.
        broken.write("LASF but nothing else");
        broken.close();
        window->Prompts().QueueAnswer(QMessageBox::Ok);
        window->AddFilesToProject({broken.fileName()});
        const std::string id = project->Files().back().id;
        QVERIFY(QTest::qWaitFor([&] { return !window->Files().IsConverting(); }, 60000));
        QTreeWidgetItem* row = TreeRow(tree, id);
        // The failed row is flagged under LoadFailedRole and shows an icon.
        QVERIFY(row->data(0, LoadFailedRole).toBool());
        QVERIFY(!row->icon(0).isNull());

        // The warning icon shows the stored error.
        const int asked = window->Prompts().Asked().size();
        window->Prompts().QueueAnswer(QMessageBox::Ok);
        // Emitting the panel's signal stands for a click on the warning icon, which adds exactly
        // one prompt.
        emit panel->ProjectFileErrorClicked(id);
        QCOMPARE(window->Prompts().Asked().size(), asked + 1);
        QVERIFY(window->Prompts().Asked().last().startsWith("Failed to load broken.las: "));

        // A header's empty id and the bundle are never removed; a file is.
        emit panel->ProjectRemoveFileClicked(std::string());
        emit panel->ProjectRemoveFileClicked("__bundle__");
        QCOMPARE(project->Files().size(), std::size_t(1));
        QVERIFY(TreeRow(tree, "__bundle__"));
        tree->setCurrentItem(TreeRow(tree, id));
        window->Prompts().QueueAnswer(QMessageBox::Yes); // "Remove "broken.las" from the project?"
        // Delete on the selected row asks first, and Yes removes the file from the project and the
        // tree.
        QTest::keyClick(tree, Qt::Key_Delete);
        QVERIFY(project->Files().empty());
        QVERIFY(!TreeRow(tree, id));
    }

    void classesAndLayersFollowTheProject()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, dir.path()));
        auto* panel = window->findChild<ControlPanel*>();
        auto* project = window->findChild<ProjectDocument*>();
        // Lets queued events run before the panel's checkboxes are used.
        QCoreApplication::processEvents();

        // Unchecking the class-2 box clears bit 2 of the document's classification mask.
        Named<QCheckBox>(window.get(), "panel.classification.class-2")->setChecked(false);
        QVERIFY(!project->ClassificationMask().test(2));
        QCOMPARE(panel->CurrentLayer(), project->CurrentLayerCode());

        // Choosing a hidden layer shows it first, then makes it current.
        emit panel->LayerVisibilityChanged(12, false);
        QVERIFY(project->HiddenLayers().count(12));
        panel->SetLayersHidden(project->HiddenLayers());
        auto* table = Named<QWidget>(window.get(), "panel.layers.table");
        QRadioButton* kerb = nullptr;
        // Only Kerb's radio carries layerMask 2, because Default's mask is 0x0F.
        for (QRadioButton* radio : table->findChildren<QRadioButton*>()) {
            if (radio->property("layerMask").toUInt() == 2)
                kerb = radio;
        }
        QVERIFY(kerb);
        // Clicking a hidden layer first unhides code 12 and then makes it current.
        kerb->click();
        QVERIFY(!project->HiddenLayers().count(12));
        QCOMPARE(project->CurrentLayerCode(), 12);

        // Fences: rows from the project, renamed through the window's prompts.
        ProjectFence fence;
        fence.id = "fence-1";
        fence.name = QStringLiteral("Yard");
        // A fence added straight to the document appears only after RefreshProjectFilesPanel
        // rebuilds the tree.
        project->AddFence(fence);
        window->RefreshProjectFilesPanel();
        auto* tree = Named<QTreeWidget>(window.get(), "panel.project.tree");
        QTreeWidgetItem* row = TreeRow(tree, "fence-1");
        QVERIFY(row);
        // Column 1's check state is the fence's box visibility in the document.
        row->setCheckState(1, Qt::Unchecked);
        QVERIFY(!project->FindFence("fence-1")->boxVisible);
        emit panel->FenceRenamed("fence-1", QStringLiteral("Depot"));
        QCOMPARE(TreeRow(tree, "fence-1")->text(0), QString("Depot"));
        // An empty id deletes nothing; only the named fence is removed.
        emit panel->FenceDeleted(std::string());
        QVERIFY(project->FindFence("fence-1"));
        emit panel->FenceDeleted("fence-1");
        QVERIFY(!project->FindFence("fence-1"));

        // The layer table lives on tab 0 and the tree on tab 1. Closing the project hides both,
        // even on their own tabs.
        QVERIFY(table->isVisibleTo(window.get()));
        panel->SetCurrentTabIndex(1);
        QVERIFY(tree->isVisibleTo(window.get()));
        window->OnCloseProject();
        QVERIFY(!tree->isVisibleTo(window.get()));
        panel->SetCurrentTabIndex(0);
        QVERIFY(!table->isVisibleTo(window.get()));
    }

    void cloudsWithSplatsOfferTheSplatsColourMode()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        const std::string id = CreateProjectWithSplatSet(*window, dir.path());
        QVERIFY(!id.empty());
        auto* tree = Named<QTreeWidget>(window.get(), "panel.project.tree");
        const auto firstMode = [&] {
            QComboBox* combo = ColourCombo(tree, id);
            return combo ? combo->itemData(0).toInt() : -1;
        };
        // The set's combo first offers 11 as its leading item once the splats are loaded. A
        // rebuild keeps it, and after unloading the rebuilt combo leads with 0.
        QVERIFY(QTest::qWaitFor([&] { return firstMode() == 11; }, 60000));
        // A rebuild keeps it while the splats stay loaded; unloading drops it.
        window->RefreshProjectFilesPanel();
        QCOMPARE(firstMode(), 11);
        window->Files().UnloadEntry(id);
        window->RefreshProjectFilesPanel();
        QCOMPARE(firstMode(), 0);
        window->Files().UnloadAll();
    }

    // The row's combo shows what the viewport draws: a set kept in "Splats"
    // has its row built before its splats are loaded again, and then says
    // "Splats" while they are drawn.
    void aSetKeptInSplatsSaysSoWhenLoadedAgain_data()
    {
        QTest::addColumn<bool>("reopen");
        // "moved" reloads the set through a splat transform, and "reopened" through closing and
        // opening the project again.
        QTest::newRow("moved") << false;
        QTest::newRow("reopened") << true;
    }

    void aSetKeptInSplatsSaysSoWhenLoadedAgain()
    {
        QFETCH(bool, reopen);
        QTemporaryDir dir;
        const auto window = MakeWindow();
        const std::string id = CreateProjectWithSplatSet(*window, dir.path());
        QVERIFY(!id.empty());
        auto* tree = Named<QTreeWidget>(window.get(), "panel.project.tree");
        auto* project = window->findChild<ProjectDocument*>();
        const auto combo = [&] { return ColourCombo(tree, id); };
        const auto shown = [&] { return combo() ? combo()->currentData().toInt() : -1; };
        PointCloudGLWidget& gl = *window->Viewer()->GlWidget();
        const auto drawnAsSplats = [&] {
            return gl.HasSplatCloud(id) && gl.GetCloudColorMode(id) == int(CloudColorMode::Splats);
        };
        // Waits until the combo offers Splats, picks it, then waits until the viewport draws the
        // set in that mode.
        QVERIFY(QTest::qWaitFor([&] { return combo() && combo()->findData(int(CloudColorMode::Splats)) >= 0; }, 60000));
        combo()->setCurrentIndex(combo()->findData(int(CloudColorMode::Splats)));
        QVERIFY(QTest::qWaitFor(drawnAsSplats, 30000));

        if (reopen) {
            const QString projectFile = project->ProjectFilePath();
            QVERIFY(window->Projects().CloseProject());
            QVERIFY(window->OpenProjectAtPath(projectFile, false));
        } else {
            QVERIFY(window->findChild<SplatEntries*>()->ApplySplatTransform(id, 1, true, {431020.0, 4582030.0, 125.0}));
        }
        // Either route loads the splats again; the wait also covers the conversion queue going
        // idle.
        QVERIFY(QTest::qWaitFor([&] { return gl.HasSplatCloud(id) && !window->Files().IsConverting(); }, 60000));
        QVERIFY(drawnAsSplats());
        // The combo may catch up after the viewport, so the check is retried for up to 10 s.
        QTRY_COMPARE_WITH_TIMEOUT(shown(), int(CloudColorMode::Splats), 10000);
        window->Files().UnloadAll();
    }

    void theSelectedFenceIsShownBold()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, dir.path()));
        auto* tree = Named<QTreeWidget>(window.get(), "panel.project.tree");
        auto* panel = window->findChild<ControlPanel*>();
        auto* project = window->findChild<ProjectDocument*>();
        const auto bold = [&](const std::string& id) {
            QTreeWidgetItem* row = TreeRow(tree, id);
            return row && row->font(0).bold() && row->isSelected();
        };

        // A drawn fence is the selected one and has its row at once.
        window->Drawing().OnFenceFootprintCommitted(0, {0, 0, 5, 10, 0, 5, 10, 10, 5, 0, 10, 5});
        QCOMPARE(project->Fences().size(), std::size_t(1));
        const std::string first = project->Fences().front().id;
        QVERIFY(bold(first));
        window->Drawing().OnFenceFootprintCommitted(0, {20, 0, 5, 30, 0, 5, 30, 10, 5, 20, 10, 5});
        const std::string second = project->Fences().back().id;
        QVERIFY(bold(second));
        QVERIFY(!bold(first));

        // Choosing a fence in the tree moves the highlight once the click is over.
        emit panel->FenceSelected(first);
        QVERIFY(QTest::qWaitFor([&] { return bold(first); }));
        QVERIFY(!bold(second));
        emit panel->FenceRotateRequested(second);
        QVERIFY(QTest::qWaitFor([&] { return bold(second); }));
        QVERIFY(!bold(first));

        // A deleted selected fence leaves no selection behind.
        emit panel->FenceDeleted(second);
        window->Drawing().OnFenceFootprintCommitted(0, {40, 0, 5, 50, 0, 5, 50, 10, 5, 40, 10, 5});
        QVERIFY(!bold(first));
        emit panel->FenceDeleted(project->Fences().back().id);
        QCoreApplication::processEvents();
        QVERIFY(!bold(first));
    }
};

// Registers the class with the suite's test runner.
KORVANE_TEST(ProjectFilesPanelTest)

} // namespace korvane::test

#include "ProjectFilesPanelTest.moc"
