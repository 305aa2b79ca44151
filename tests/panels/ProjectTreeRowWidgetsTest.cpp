/*
 * Tests that the project files tree makes its column-1 row widgets lazily, only for rows in or
 * near the viewport of a long project. Helpers build a synthetic project, find top-level rows by
 * the id in IdRole, fetch a row's widget and count the rows that hold one. Scrolling sets the
 * vertical scroll bar and then processes events, so the panel can make or release widgets before a
 * check. Fixture gives each test a shown panel on the project tab with a two-layer point catalog
 * and a filled tree. The tests cover values surviving widget rebuilds, focus, rebuilds of the
 * tree, a hidden panel, language changes and splats.
 */
#include "panels/ControlPanel.h"
#include "project/LayerTable.h"
#include "support/TestRegistry.h"

#include <QComboBox>
#include <QPointer>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTreeWidget>
#include <QtTest>

using namespace korvane;

namespace {

// A long project: clouds, orthophotos and shapefiles by turns, then
// control points under their header.
std::vector<ProjectFileEntry> LongProject(int count)
{
    // Data rows cycle through these by index: i % 3 gives las, tif, shp, so f0 is a cloud, f1 an
    // orthophoto, f2 a shapefile and f3 a cloud again.
    const char* formats[] = {"las", "tif", "shp"};
    std::vector<ProjectFileEntry> files;
    for (int i = 0; i < count; ++i) {
        ProjectFileEntry entry;
        // Ids are "f" plus the index, for example "f12". Row() matches them against IdRole.
        entry.id = "f" + std::to_string(i);
        // The last three entries are control points. With 600 files that is f597 to f599; with 30
        // files it is f27 to f29.
        entry.role = i >= count - 3 ? kRoleControlPoints : kRoleData;
        entry.format = entry.role == kRoleControlPoints ? "txt" : formats[i % 3];
        // For example "f0.las", or "f598.txt" for a control-point file.
        entry.localName = entry.id + "." + entry.format;
        files.push_back(std::move(entry));
    }
    return files;
}

QTreeWidget* Tree(ControlPanel& panel)
{
    // Looked up by object name. Callers dereference the result without a check, so the panel must
    // have this tree.
    return panel.findChild<QTreeWidget*>(QStringLiteral("panel.project.tree"));
}

QTreeWidgetItem* Row(ControlPanel& panel, const std::string& id)
{
    QTreeWidget* tree = Tree(panel);
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        // Linear scan over top-level rows only, comparing the id as a QString.
        if (tree->topLevelItem(i)->data(0, IdRole).toString() == QString::fromStdString(id))
            return tree->topLevelItem(i);
    }
    // Null when no top-level row carries the id.
    return nullptr;
}

QWidget* Cell(ControlPanel& panel, const std::string& id)
{
    // Column 1 holds a row's widget. The result is null when the row has no widget made at the
    // moment.
    return Tree(panel)->itemWidget(Row(panel, id), 1);
}

int RowsWithWidgets(ControlPanel& panel)
{
    QTreeWidget* tree = Tree(panel);
    int count = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        count += tree->itemWidget(tree->topLevelItem(i), 1) != nullptr;
    return count;
}

void ScrollTo(ControlPanel& panel, int value)
{
    Tree(panel)->verticalScrollBar()->setValue(value);
    // Processing events lets the panel react to the new scroll position before the test reads any
    // cell.
    QCoreApplication::processEvents();
}

struct Fixture {
    // The default of 600 rows is long enough that most rows sit far outside a 700-pixel-high view.
    explicit Fixture(int count = 600)
        : files(LongProject(count))
    {
        // Two point layers with codes 7 and 9. A control-point row with no code of its own shows 7
        // in its layer combo, as the check on f599 confirms.
        catalog.Add({QStringLiteral("Marker"), kLayerTypePoint, 7, QColor(Qt::blue)});
        catalog.Add({QStringLiteral("Pole"), kLayerTypePoint, 9, QColor(Qt::green)});
        // The panel size fixes how many rows fit, and so how many widgets the tests expect.
        panel.resize(420, 700);
        panel.SetCurrentTabIndex(1);
        panel.SetProjectSectionVisible(true);
        // The layer catalog is handed over before the tree is filled.
        panel.OnLayerCatalogChanged(&catalog);
        panel.show();
        // Only the files are given: no load errors, no sink and no shape sets.
        panel.RefreshProjectTree(files, {}, {}, {});
        // Events are processed so that layout and the first widgets are done before any test
        // looks.
        QCoreApplication::processEvents();
    }
    std::vector<ProjectFileEntry> files;
    LayerTable catalog;
    // Members are destroyed in reverse order, so the panel goes before the catalog it was handed.
    ControlPanel panel;
};

} // namespace

// The project files tree makes its row widgets for the rows in and near the
// view only; rows keep their values in their roles, so a widget made again
// shows what the user chose, and the view never jumps.
class ProjectTreeRowWidgetsTest : public QObject
{
    Q_OBJECT

private slots:
    // Shows which rows hold widgets after the first fill, and that rows without a widget keep
    // their full height.
    void onlyRowsNearTheViewHoldWidgets()
    {
        Fixture f;
        QTreeWidget* tree = Tree(f.panel);
        // f0 is a las cloud and gets a colour-mode combo; f1 is an orthophoto and gets an opacity
        // slider.
        QVERIFY(qobject_cast<QComboBox*>(Cell(f.panel, "f0")));
        QVERIFY(qobject_cast<QSlider*>(Cell(f.panel, "f1")));
        // f2 is a shapefile, which never has a widget. f597 is far below the view.
        QVERIFY(!Cell(f.panel, "f2"));
        QVERIFY(!Cell(f.panel, "f597"));
        const int made = RowsWithWidgets(f.panel);
        // Some rows near the view are made, but far fewer than the 600 in the project.
        QVERIFY2(made > 10 && made < 120, qPrintable(QString::number(made)));
        // Every row is as high as a row with a combo, made or not.
        const int height = tree->visualItemRect(Row(f.panel, "f0")).height();
        for (const char* id : {"f1", "f2", "f300", "f597"})
            QCOMPARE(tree->visualItemRect(Row(f.panel, id)).height(), height);
        // Rows are at least as tall as a combo's size hint, so making a widget does not change a
        // row's height.
        QVERIFY(height >= Cell(f.panel, "f0")->sizeHint().height());
        // Widgets sit in their own row.
        QCOMPARE(Cell(f.panel, "f0")->geometry().center().y(), tree->visualItemRect(Row(f.panel, "f0")).center().y());
    }

    // The colour-mode combo shows its longest mode whole at the panel's
    // docked width, and the files still fit without scrolling sideways.
    void theColourModeComboShowsItsLongestMode()
    {
        // Twelve files is enough here, since only the top row's combo is measured.
        Fixture f(12);
        // The panel is narrowed to 280 pixels before the combo is measured.
        f.panel.resize(280, 700);
        QCoreApplication::processEvents();
        auto* combo = qobject_cast<QComboBox*>(Cell(f.panel, "f0"));
        QVERIFY(combo);
        // Mode data 4 is the one whose text is checked against "Intensity Gradient" on the next
        // line.
        combo->setCurrentIndex(combo->findData(4));
        QCOMPARE(combo->currentText(), QStringLiteral("Intensity Gradient"));
        // Waits until the combo is shown after the resize, so its font and style are final.
        QTRY_VERIFY(combo->isVisible());
        const int textWidth = combo->fontMetrics().horizontalAdvance(combo->currentText());
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = false;
        // The width is that of the style's edit-field area for a non-editable combo. The whole
        // current text must fit inside it.
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                           QStyle::SC_ComboBoxEditField, combo);
        QVERIFY2(field.width() >= textWidth, qPrintable(QStringLiteral("%1 < %2").arg(field.width()).arg(textWidth)));
        // The narrowed tree must still fit its columns without a horizontal scroll bar.
        QVERIFY(!Tree(f.panel)->horizontalScrollBar()->isVisible());
    }

    // Values set by the user or from outside are kept in the row roles and restored when widgets
    // are made again.
    void widgetsMadeAgainShowTheRowsValues()
    {
        Fixture f;
        // Only the user's combo change below should emit, so the count ends at 1.
        QSignalSpy modes(&f.panel, &ControlPanel::FileColorModeChanged);
        auto* combo = qobject_cast<QComboBox*>(Cell(f.panel, "f0"));
        combo->setCurrentIndex(combo->findData(2));
        qobject_cast<QSlider*>(Cell(f.panel, "f1"))->setValue(35);
        // f3 is a cloud (3 % 3 == 0). The progress it is given should keep its bar even when the
        // row is out of view.
        f.panel.SetFileProgress("f3", 40);
        // Setting a colour mode from outside must not emit a mode signal.
        f.panel.ShowFileColorMode("f6", 5);

        // Scrolls to the very end, so rows at the top leave the view.
        ScrollTo(f.panel, Tree(f.panel)->verticalScrollBar()->maximum());
        // Rows far above gave their widgets back, bar excepted; rows at the
        // end have theirs, control points their layer combo.
        QVERIFY(!Cell(f.panel, "f0"));
        // f1's slider is gone while it is out of view; its value 35 must come back later from the
        // row.
        QVERIFY(!Cell(f.panel, "f1"));
        QCOMPARE(Cell(f.panel, "f3")->findChild<QProgressBar*>()->value(), 40);
        // f594 is a cloud (594 % 3 == 0) near the end, so it has its combo.
        QVERIFY(qobject_cast<QComboBox*>(Cell(f.panel, "f594")));
        // f599 is a control-point file with no code of its own, so it shows the first point layer,
        // 7.
        QCOMPARE(qobject_cast<QComboBox*>(Cell(f.panel, "f599"))->currentData().toInt(), 7);
        // Off-screen rows still take their setters.
        f.panel.ShowFileColorMode("f0", 8);
        // Progress 10 and then -1 on f9 starts and ends progress while the row is away, so no bar
        // is left behind.
        f.panel.SetFileProgress("f9", 10);
        f.panel.SetFileProgress("f9", -1);
        QVERIFY(!Cell(f.panel, "f9"));
        // The setter reaches the role even though f0 has no widget at this point.
        QCOMPARE(Row(f.panel, "f0")->data(0, ColorModeRole).toInt(), 8);

        ScrollTo(f.panel, 0);
        // The remade combo shows 8, set while the row was away, rather than the 2 the user chose
        // before.
        QCOMPARE(qobject_cast<QComboBox*>(Cell(f.panel, "f0"))->currentData().toInt(), 8);
        QCOMPARE(qobject_cast<QSlider*>(Cell(f.panel, "f1"))->value(), 35);
        QCOMPARE(qobject_cast<QComboBox*>(Cell(f.panel, "f6"))->currentData().toInt(), 5);
        // f9 gets its normal combo back, since its progress ended while it was away.
        QVERIFY(qobject_cast<QComboBox*>(Cell(f.panel, "f9")));
        QCOMPARE(Cell(f.panel, "f3")->findChild<QProgressBar*>()->value(), 40);
        // Making widgets emits nothing.
        QCOMPARE(modes.count(), 1);
    }

    // A widget that has focus is not released when its row scrolls out of view.
    void aFocusedWidgetStaysWhileItsRowIsAway()
    {
        Fixture f;
        QApplication::setActiveWindow(&f.panel);
        // The window must be active, otherwise setFocus does not make the combo the focus widget.
        QVERIFY(QTest::qWaitForWindowActive(&f.panel));
        QWidget* combo = Cell(f.panel, "f0");
        combo->setFocus();
        QCOMPARE(QApplication::focusWidget(), combo);
        ScrollTo(f.panel, Tree(f.panel)->verticalScrollBar()->maximum());
        // The very same widget object stays in the row's cell after the scroll.
        QCOMPARE(Cell(f.panel, "f0"), combo);
    }

    // A rebuild of the tree keeps the scroll bar value, and so which rows hold widgets.
    void aRebuildKeepsTheViewWhereItWas()
    {
        Fixture f;
        QTreeWidget* tree = Tree(f.panel);
        ScrollTo(f.panel, 300);
        QCOMPARE(tree->verticalScrollBar()->value(), 300);
        // Rebuilds with the same 600 files.
        f.panel.RefreshProjectTree(f.files, {}, {}, {});
        QCoreApplication::processEvents();
        QCOMPARE(tree->verticalScrollBar()->value(), 300);
        // After the rebuild, widgets are made around the kept position: f300 has its combo and f0
        // has none.
        QVERIFY(qobject_cast<QComboBox*>(Cell(f.panel, "f300")));
        QVERIFY(!Cell(f.panel, "f0"));
        // A shorter list shows its end.
        f.files.resize(20);
        f.panel.RefreshProjectTree(f.files, {}, {}, {});
        QCoreApplication::processEvents();
        QVERIFY(qobject_cast<QComboBox*>(Cell(f.panel, "f0")));
    }

    // Filling a hidden panel with 3000 rows still makes only a bounded number of widgets.
    void aHiddenTreeMakesFewWidgetsUntilShown()
    {
        ControlPanel panel;
        panel.resize(420, 700);
        panel.SetCurrentTabIndex(1);
        panel.SetProjectSectionVisible(true);
        // No Fixture here: the tree is filled before the panel is ever shown.
        panel.RefreshProjectTree(LongProject(3000), {}, {}, {});
        QVERIFY(RowsWithWidgets(panel) < 120);
        panel.show();
        QCoreApplication::processEvents();
        // Showing the panel still keeps the count of widgets bounded.
        QVERIFY(RowsWithWidgets(panel) < 120);
        QVERIFY(qobject_cast<QComboBox*>(Cell(panel, "f0")));
        // Every row in view has its widget.
        QTreeWidget* tree = Tree(panel);
        // Picks the row at the bottom of the viewport, 2 pixels above its edge, to mark the last
        // visible row.
        const QModelIndex bottom = tree->indexAt(QPoint(5, tree->viewport()->height() - 2));
        QVERIFY(bottom.isValid());
        for (int row = 0; row <= bottom.row(); ++row) {
            QTreeWidgetItem* item = tree->topLevelItem(row);
            // Shapefile rows never have a widget; every other visible row must have one. The
            // control points are at the far end, so none are checked here.
            const bool wants = item->data(0, KindRole).toString() != QLatin1String("shp");
            QCOMPARE(tree->itemWidget(item, 1) != nullptr, wants);
        }
    }

    // A LanguageChange event replaces the row widgets with new ones that keep the rows' values,
    // but progress bars stay.
    void aLanguageChangeMakesTheRowWidgetsAgain()
    {
        Fixture f(30);
        auto* combo = qobject_cast<QComboBox*>(Cell(f.panel, "f0"));
        combo->setCurrentIndex(combo->findData(4));
        f.panel.SetFileProgress("f3", 20);
        QWidget* bar = Cell(f.panel, "f3");
        QSignalSpy modes(&f.panel, &ControlPanel::FileColorModeChanged);
        // QPointer becomes null once the old combo is deleted.
        QPointer<QComboBox> old = combo;
        QEvent change(QEvent::LanguageChange);
        QApplication::sendEvent(&f.panel, &change);
        // Flushes deleteLater requests, so the old combo is really gone before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!old);
        QCOMPARE(qobject_cast<QComboBox*>(Cell(f.panel, "f0"))->currentData().toInt(), 4);
        // The progress cell is the same widget object as before the event.
        QCOMPARE(Cell(f.panel, "f3"), bar);
        // Remaking the combos emits no mode change.
        QCOMPARE(modes.count(), 0);
    }

    // Splats change cloud combos but leave a control-point row's layer combo alone.
    void splatsNeverReplaceAControlPointsLayerCombo()
    {
        Fixture f(30);
        // f27 is a control-point file in a 30-file project (27 >= 30 - 3).
        f.panel.SetFileHasSplats("f27", true);
        auto* layers = qobject_cast<QComboBox*>(Cell(f.panel, "f27"));
        QVERIFY(layers);
        // The first item is still the point layer with code 7.
        QCOMPARE(layers->itemData(0).toInt(), 7);
        f.panel.SetFileHasSplats("f0", true);
        // A cloud with splats gets a combo whose first item carries data 11.
        QCOMPARE(qobject_cast<QComboBox*>(Cell(f.panel, "f0"))->itemData(0).toInt(), 11);
    }
};

KORVANE_TEST(ProjectTreeRowWidgetsTest)
#include "ProjectTreeRowWidgetsTest.moc"
