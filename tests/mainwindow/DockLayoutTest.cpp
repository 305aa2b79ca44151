// The docks keep their content within reach: a dock smaller than its content
// scrolls, the file rows keep their check boxes and names in view when the
// recorder opens and the language changes, and a window squeezed to a few
// pixels gets its layout back when it grows again.
#include "ProjectBench.h"
#include "WindowFixture.h"

#include "panels/ControlPanel.h"
#include "resources/IconRegistry.h"
#include "support/TestRegistry.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QPushButton>
#include <QDir>
#include <QDockWidget>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QToolButton>
#include <QLabel>
#include <QMenu>
#include <QWindow>
#include <QtTest>

using namespace korvane;
using namespace korvane::test;

namespace {

// Where the screenshots of a run go, when asked for.
void Screenshot(QWidget& window, const QString& name)
{
    const QString folder = qEnvironmentVariable("KORVANE_TEST_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    // The screen as well: the viewport is a window of its own, which the
    // widget grab leaves out and which may lie over the docks.
    QCoreApplication::processEvents();
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                 QDir(folder).filePath(name + QStringLiteral("-screen.png"))});
}

QScrollArea* PanelScroll(MainWindow& window)
{
    return qobject_cast<QScrollArea*>(Named<QDockWidget>(&window, "control-panel-dock")->widget());
}

// The left end of every file row (its check box and the start of its name)
// lies inside what each scroll area around the tree shows, up to the dock.
QStringList RowsCutOnTheLeft(MainWindow& window)
{
    QStringList cut;
    auto* tree = Named<QTreeWidget>(&window, "panel.project.tree");
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        const QRect row = tree->visualItemRect(item);
        if (row.isEmpty() || !tree->viewport()->rect().intersects(row))
            continue;
        const QPoint start(row.left() + 2, row.center().y());
        for (QWidget* shown = tree->viewport(); shown && shown != &window; shown = shown->parentWidget()) {
            auto* area = qobject_cast<QAbstractScrollArea*>(shown->parentWidget());
            if (!area || area->viewport() != shown)
                continue;
            if (!shown->rect().contains(tree->viewport()->mapTo(shown, start)))
                cut << QStringLiteral("%1 (in %2)").arg(item->text(0), area->objectName());
        }
    }
    return cut;
}

// Each dock but the viewport's either has room for its content or scrolls.
QStringList DocksThatCutTheirContent(MainWindow& window)
{
    QStringList cut;
    for (QDockWidget* dock : window.findChildren<QDockWidget*>()) {
        if (!dock->isVisible() || dock == window.ViewportDock() || !dock->widget())
            continue;
        if (qobject_cast<QAbstractScrollArea*>(dock->widget()))
            continue;
        const QSize needed = dock->widget()->minimumSizeHint();
        if (needed.width() > dock->widget()->width() || needed.height() > dock->widget()->height())
            cut << dock->objectName();
    }
    return cut;
}

// What of the Controls tab cannot be seen: a pane of its splitter, or a
// section inside the lower pane, that is hidden, squashed or outside what its
// scroll area shows. The user can scroll to what lies below, so only the top
// of the lower pane has to show.
QStringList ControlsTabGaps(MainWindow& window)
{
    QStringList gaps;
    auto* splitter = Named<QSplitter>(&window, "panel.controls-splitter");
    if (!splitter->isVisible() || splitter->height() < 100)
        return {QStringLiteral("splitter %1x%2").arg(splitter->width()).arg(splitter->height())};
    for (int i = 0; i < splitter->count(); ++i) {
        QWidget* pane = splitter->widget(i);
        if (pane->isHidden())
            continue; // the layers pane waits for a project
        if (!pane->isVisible() || pane->height() < pane->minimumSizeHint().height() || pane->height() < 40)
            gaps << QStringLiteral("pane %1: %2x%3 of %4").arg(i).arg(pane->width()).arg(pane->height())
                        .arg(splitter->height());
    }
    auto* lower = qobject_cast<QScrollArea*>(splitter->widget(splitter->count() - 1));
    if (!lower || !lower->widget())
        return gaps << QStringLiteral("no lower pane");
    QWidget* content = lower->widget();
    if (!content->isVisible() || content->height() < content->minimumSizeHint().height())
        gaps << QStringLiteral("lower content %1x%2").arg(content->width()).arg(content->height());
    // The first section of the lower pane shows at its top, with its width.
    for (QWidget* section : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (section->isHidden())
            continue;
        const QRect shown = QRect(section->mapTo(lower->viewport(), QPoint()), section->size());
        if (!section->isVisible() || section->width() < 60 || section->height() < 10)
            gaps << QStringLiteral("section %1 %2x%3").arg(section->metaObject()->className()).arg(section->width())
                        .arg(section->height());
        else if (shown.top() == 0 && !lower->viewport()->rect().intersects(shown))
            gaps << QStringLiteral("section outside the view");
        break;
    }
    return gaps;
}

} // namespace

class DockLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { IconRegistry::Init(); }

    void filesStayInReachWithTheRecorderOpenAndAfterASwitch()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, QStringLiteral("a-project-with-a-long-name"), dir.path()));
        window->AddFilesToProject({WriteLas(dir.filePath(QStringLiteral("survey_block_north_2026-03-14.las")), 3000, 1),
                                   WriteLas(dir.filePath(QStringLiteral("survey_block_south.las")), 3000, 2)});
        QVERIFY(QTest::qWaitFor([&] { return !window->Files().IsConverting(); }, 60000));
        window->findChild<ControlPanel*>()->SetCurrentTabIndex(1);

        Find(window.get(), "tools.record-session")->trigger();
        QCoreApplication::processEvents();
        window->SetInterfaceLanguage(QStringLiteral("ro"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        QTest::qWait(200);
        Screenshot(*window, QStringLiteral("docks-recorder-romanian"));

        QVERIFY2(RowsCutOnTheLeft(*window).isEmpty(), qPrintable(RowsCutOnTheLeft(*window).join(", ")));
        QVERIFY2(DocksThatCutTheirContent(*window).isEmpty(), qPrintable(DocksThatCutTheirContent(*window).join(", ")));
        // What does not fit sideways can be scrolled to.
        QScrollArea* panel = PanelScroll(*window);
        if (panel->widget()->width() > panel->viewport()->width())
            QVERIFY(panel->horizontalScrollBar()->isVisible());
        window->SetInterfaceLanguage(QStringLiteral("en"));
    }

    // Opened in the window's start size, the Edge Detection and Session
    // Recorder docks show their controls whole (every button's and combo's
    // text), and the room they take does not squeeze the control panel: it
    // keeps its width and scrolls sideways only if it did before.
    void theRightDocksOpenWideEnoughForTheirControls()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QCOMPARE(window->size(), QSize(1280, 800));
        QVERIFY(CreateProject(*window, QStringLiteral("docks"), dir.path()));
        window->AddFilesToProject({WriteLas(dir.filePath(QStringLiteral("survey_block_north.las")), 3000, 1)});
        QVERIFY(QTest::qWaitFor([&] { return !window->Files().IsConverting(); }, 60000));
        window->findChild<ControlPanel*>()->SetCurrentTabIndex(1);
        QTest::qWait(100);
        QDockWidget* panelDock = Named<QDockWidget>(window.get(), "control-panel-dock");
        const int panelWidthBefore = panelDock->width();
        const bool panelScrolledBefore = PanelScroll(*window)->horizontalScrollBar()->isVisible();

        Find(window.get(), "tools.record-session")->trigger();
        Find(window.get(), "geometry.edge-detection")->trigger();
        auto* recorder = Named<QDockWidget>(window.get(), "session-recorder-dock");
        auto* edges = Named<QDockWidget>(window.get(), "dock.edge-detection");
        QVERIFY(recorder && edges);
        QTRY_VERIFY(recorder->isVisible() && edges->isVisible());
        const auto cut = [&] {
            QStringList found;
            for (QDockWidget* dock : {recorder, edges}) {
                // What the dock shows of its content: its scroll area's view.
                auto* area = qobject_cast<QAbstractScrollArea*>(dock->widget());
                QWidget* view = area ? area->viewport() : dock->widget();
                for (QWidget* control : dock->findChildren<QWidget*>()) {
                    if (!control->isVisible() || !(qobject_cast<QPushButton*>(control) || qobject_cast<QComboBox*>(control)))
                        continue;
                    const QRect shown(control->mapTo(view, QPoint()), control->size());
                    // Sideways only: a short dock scrolls its lower rows into view.
                    if (control->width() < control->sizeHint().width() || shown.left() < 0
                        || shown.right() >= view->width())
                        found << QStringLiteral("%1 %2 < %3 at %4").arg(control->objectName()).arg(control->width())
                                     .arg(control->sizeHint().width()).arg(shown.right());
                }
                if (area && area->horizontalScrollBar()->isVisible())
                    found << dock->objectName() + QStringLiteral(" scrolls sideways");
            }
            return found;
        };
        QTRY_VERIFY2(cut().isEmpty(), qPrintable(cut().join(", ")));
        Screenshot(*window, QStringLiteral("docks-edge-and-recorder"));
        QVERIFY2(panelDock->width() == panelWidthBefore,
                 qPrintable(QStringLiteral("%1 instead of %2").arg(panelDock->width()).arg(panelWidthBefore)));
        if (!panelScrolledBefore)
            QVERIFY(!PanelScroll(*window)->horizontalScrollBar()->isVisible());
        QVERIFY2(RowsCutOnTheLeft(*window).isEmpty(), qPrintable(RowsCutOnTheLeft(*window).join(", ")));
        QVERIFY(window->ViewportDock()->width() > 400);
    }

    void aSqueezedWindowGetsItsLayoutBack()
    {
        const auto window = MakeWindow();
        QTest::qWait(100);
        QDockWidget* panel = Named<QDockWidget>(window.get(), "control-panel-dock");
        const QRect panelBefore = panel->geometry();
        const QRect viewportBefore = window->ViewportDock()->geometry();

        window->resize(8, 8);
        QTest::qWait(100);
        window->resize(1280, 800);
        QTRY_COMPARE(window->size(), QSize(1280, 800));
        QTest::qWait(100);
        Screenshot(*window, QStringLiteral("docks-after-squeeze"));
        QVERIFY2(std::abs(panel->width() - panelBefore.width()) <= 4,
                 qPrintable(QStringLiteral("%1 instead of %2").arg(panel->width()).arg(panelBefore.width())));
        QVERIFY(std::abs(window->ViewportDock()->width() - viewportBefore.width()) <= 4);
        QVERIFY(std::abs(window->ViewportDock()->height() - viewportBefore.height()) <= 4);
    }

    // Every dock the user can close comes back through its View entry: by
    // its close button, or, for those without one, through the frame of its
    // floating window (the only way they go). The recorder's dock is made the
    // first time its entry is checked. The edge-detection dock is the edge
    // tool's panel: closing it puts the tool away, and the tool brings it back.
    void everyClosedDockComesBackFromTheViewMenu_data()
    {
        QTest::addColumn<QString>("dock");
        QTest::addColumn<QString>("entry"); // its object name, or its text where it has none
        QTest::addColumn<bool>("closeButton");
        QTest::newRow("Controls") << "control-panel-dock" << "view.controls" << false;
        QTest::newRow("Viewport") << "viewport-dock" << "Viewport" << false;
        QTest::newRow("Edit Attributes") << "EditedAttribsInspector" << "view.edit-attributes" << true;
        QTest::newRow("Logs") << "dock.logs" << "view.logs" << true;
        QTest::newRow("Height Profile") << "HeightProfileDock" << "view.height-profile" << true;
        QTest::newRow("Session Recorder") << "session-recorder-dock" << "view.session-recorder" << true;
    }
    void everyClosedDockComesBackFromTheViewMenu()
    {
        QFETCH(QString, dock);
        QFETCH(QString, entry);
        QFETCH(bool, closeButton);
        const auto window = MakeWindow();
        auto* viewMenu = Named<QMenu>(window.get(), "menu.view");
        QAction* shows = nullptr;
        for (QAction* action : viewMenu->actions()) {
            if (action->objectName() == entry || (action->objectName().isEmpty() && action->text() == entry))
                shows = action;
        }
        QVERIFY2(shows, "no View entry");
        if (!window->findChild<QDockWidget*>(dock) || window->findChild<QDockWidget*>(dock)->isHidden()) {
            QVERIFY(shows->isEnabled() && !shows->isChecked());
            shows->trigger();
        }
        auto* shown = window->findChild<QDockWidget*>(dock);
        QVERIFY(shown);
        QTRY_VERIFY(shown->isVisible());
        QVERIFY(shows->isChecked());
        QCOMPARE(shows->isEnabled(), closeButton);
        QCOMPARE(shown->features().testFlag(QDockWidget::DockWidgetClosable), closeButton);

        if (closeButton) {
            auto* button = shown->findChild<QAbstractButton*>(QStringLiteral("qt_dockwidget_closebutton"));
            QVERIFY(button && button->isVisible());
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            shown->setFloating(true);
            QTRY_VERIFY(shown->isWindow() && shown->windowHandle());
            // As the window manager closes it.
            shown->windowHandle()->close();
        }
        QTRY_VERIFY(shown->isHidden());
        QVERIFY(!shows->isChecked());
        QVERIFY(viewMenu->actions().contains(shows));
        QVERIFY(shows->isEnabled());

        shows->trigger();
        QTRY_VERIFY(shown->isVisible());
        QVERIFY(shows->isChecked());
        QCOMPARE(shows->isEnabled(), closeButton);
    }

    // The Controls tab, with a project's layers in its upper pane, its
    // sections open and the recorder beside it, shows its sections again
    // after the window was squeezed to a few pixels, each pane at least as
    // high as before.
    void theControlsTabComesBackAfterASqueeze()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateLinesAndAreasProject(*window, dir.path()));
        // A cloud brings the rendering and appearance sections.
        window->AddFilesToProject({WriteLas(dir.filePath(QStringLiteral("scan.las")), 3000, 1)});
        QVERIFY(QTest::qWaitFor([&] { return !window->Files().IsConverting(); }, 60000));
        window->findChild<ControlPanel*>()->SetCurrentTabIndex(0);
        // Every section open, and the recorder beside the panel.
        auto* splitter = Named<QSplitter>(window.get(), "panel.controls-splitter");
        for (QToolButton* toggle : splitter->findChildren<QToolButton*>()) {
            if (toggle->isCheckable() && !toggle->isChecked()
                && toggle->findChild<QLabel*>(QStringLiteral("collapsibleTitle")))
                toggle->click();
        }
        Find(window.get(), "tools.record-session")->trigger();
        QTest::qWait(100);
        QVERIFY2(ControlsTabGaps(*window).isEmpty(), qPrintable(ControlsTabGaps(*window).join(", ")));
        const QList<int> before = splitter->sizes();
        Screenshot(*window, QStringLiteral("controls-before-squeeze"));

        for (const QSize squeezed : {QSize(8, 8), QSize(1, 1), QSize(300, 8), QSize(8, 600)}) {
            // Through the native window, as a window manager would: the
            // widget's own resize stops at the window's minimum size.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    window->windowHandle()->resize(squeezed);
                    QTest::qWait(50);
                    return window->size() == squeezed;
                },
                10000));
            QTest::qWait(100);
            window->resize(1280, 800);
            QTRY_COMPARE(window->size(), QSize(1280, 800));
            QTest::qWait(100);
            Screenshot(*window,
                       QStringLiteral("controls-after-squeeze-%1x%2").arg(squeezed.width()).arg(squeezed.height()));
            QVERIFY2(ControlsTabGaps(*window).isEmpty(),
                     qPrintable(QStringLiteral("after %1x%2: ").arg(squeezed.width()).arg(squeezed.height())
                                + ControlsTabGaps(*window).join(", ")));
            const QList<int> after = splitter->sizes();
            for (int i = 0; i < before.size(); ++i) {
                QVERIFY2(before.at(i) == 0 || after.at(i) >= before.at(i) - 4,
                         qPrintable(
                             QStringLiteral("pane %1: %2 instead of %3").arg(i).arg(after.at(i)).arg(before.at(i))));
            }
        }
    }
};

KORVANE_TEST(DockLayoutTest)

#include "DockLayoutTest.moc"
