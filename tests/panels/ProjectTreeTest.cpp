/*
 * Tests the project files tree of ControlPanel against a fixed project with one file of each kind:
 * clouds, an orthophoto, a shapefile, a drawing, an unsupported file, a failed cloud, a shape-set
 * member and two control-point files. Helpers find rows by IdRole or KindRole and fetch column-1
 * widgets. A context menu is opened by emitting the tree's request signal and taking the panel's
 * last direct QMenu child, so each test closes its menus with CloseMenus before opening another.
 * Clicks go to an offset from a row's left edge. Every test builds its own Fixture, so no tree
 * state carries between tests.
 */
#include "panels/ControlPanel.h"
#include "project/LayerTable.h"
#include "support/TestRegistry.h"

#include "ScriptedPrompts.h"

#include <QAbstractItemDelegate>
#include <QComboBox>
#include <QMenu>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QTreeWidget>
#include <QtTest>

using namespace korvane;

namespace {

// For example, Entry("cloud", "las") gives localName "cloud.las". Defaults: a data role, colour
// mode -1 and no shape set.
ProjectFileEntry Entry(const char* id, const char* format, int role = kRoleData, int colorMode = -1,
                       const char* shapeSet = "")
{
    ProjectFileEntry entry;
    entry.id = id;
    entry.localName = std::string(id) + "." + format;
    entry.format = format;
    entry.role = role;
    entry.colorMode = colorMode;
    entry.shapeSetId = shapeSet;
    return entry;
}

// Layer codes are 3 for a polyline, then 7 and 9 for points. Control points without a code show 7,
// the first point layer; gcp2 carries its own code, 3.
LayerTable Catalog()
{
    LayerTable table;
    table.Add({QStringLiteral("Road"), kLayerTypePolyline, 3, QColor(Qt::red)});
    table.Add({QStringLiteral("Marker"), kLayerTypePoint, 7, QColor(Qt::blue)});
    table.Add({QStringLiteral("Pole"), kLayerTypePoint, 9, QColor(Qt::green)});
    return table;
}

std::vector<ProjectFileEntry> Files()
{
    std::vector<ProjectFileEntry> files = {
        Entry("cloud", "las", kRoleData, 11), Entry("elev", "laz", kRoleData, 2), Entry("odd", "las", kRoleData, 10),
        Entry("ortho", "tif"),                Entry("shape", "shp"),              Entry("drawing", "dxf"),
        Entry("doc", "pdf"),                  Entry("broken", "las"),             Entry("member", "shp", kRoleData, -1, "set1"),
        Entry("gcp", "txt", kRoleControlPoints), Entry("gcp2", "csv", kRoleControlPoints)};
    // Only gcp2, the last entry, has its own layer code, 3.
    files.back().hasLayerCode = true;
    files.back().layerCode = 3;
    // files[1] is elev, so its row starts unchecked.
    files[1].visible = false;
    return files;
}

// Errors are keyed by file id. broken's error shows in its own row's tooltip; member has no row,
// so its error shows on shape set set1.
const std::unordered_map<std::string, QString> kErrors = {{"broken", QStringLiteral("bad header")},
                                                          {"member", QStringLiteral("no .dbf")}};

QTreeWidget* Tree(ControlPanel& panel)
{
    return panel.findChild<QTreeWidget*>(QStringLiteral("panel.project.tree"));
}

QTreeWidgetItem* Row(ControlPanel& panel, const QString& id)
{
    QTreeWidget* tree = Tree(panel);
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->data(0, IdRole).toString() == id)
            return tree->topLevelItem(i);
    }
    return nullptr;
}

// Finds the first row of a kind. Used for header rows, which are not looked up by a file id.
QTreeWidgetItem* RowOfKind(ControlPanel& panel, const QString& kind)
{
    QTreeWidget* tree = Tree(panel);
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->data(0, KindRole).toString() == kind)
            return tree->topLevelItem(i);
    }
    return nullptr;
}

QWidget* Cell(ControlPanel& panel, const QString& id)
{
    return Tree(panel)->itemWidget(Row(panel, id), 1);
}

// A panel with the fixture project: bundle, one shape set, every kind of file.
struct Fixture {
    Fixture()
    {
        panel.resize(420, 900);
        panel.SetCurrentTabIndex(1);
        panel.SetProjectSectionVisible(true);
        panel.show();
        panel.OnLayerCatalogChanged(&catalog);
        // The bundle's name "Site" is the source of the "Site GDB" row.
        panel.SetGeometryBundleInfo(true, true, false, QStringLiteral("Site"));
        // "shape" is the current sink. Shape set set1 is named North, with path /p/north, and
        // member belongs to it.
        panel.RefreshProjectTree(Files(), kErrors, "shape",
                                 {{"set1", QStringLiteral("North"), QStringLiteral("/p/north"), true, false}});
    }
    LayerTable catalog = Catalog();
    // The catalog is declared first, so it outlives the panel it was handed.
    ControlPanel panel;
};

// Separators are skipped, and a submenu is listed by its menu's object name, which is the form the
// expected lists in menusOfEachRow use.
QStringList ActionNames(QMenu* menu)
{
    QStringList names;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        if (action->menu())
            names << action->menu()->objectName();
        else
            names << action->objectName();
    }
    return names;
}

QMenu* OpenMenu(ControlPanel& panel, QTreeWidgetItem* item)
{
    QTreeWidget* tree = Tree(panel);
    // Emitting the tree's signal at the row centre drives the panel's menu code directly, without
    // a real right click.
    emit tree->customContextMenuRequested(tree->visualItemRect(item).center());
    const QList<QMenu*> menus = panel.findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
    // The newest direct child menu is taken as the one just opened. The result is null when the
    // panel has no menu at all.
    return menus.isEmpty() ? nullptr : menus.last();
}

void CloseMenus(ControlPanel& panel)
{
    for (QMenu* menu : panel.findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
        // Each menu is hidden and then deleted, so a later OpenMenu cannot return a stale menu.
        menu->hide();
        delete menu;
    }
}

void ClickAt(ControlPanel& panel, QTreeWidgetItem* item, int dx)
{
    QTreeWidget* tree = Tree(panel);
    const QRect rect = tree->visualItemRect(item);
    // The click is dx pixels from the row's left edge, at its vertical centre, in viewport
    // coordinates.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(rect.left() + dx, rect.center().y()));
}

} // namespace

// The project files tree: rows, roles and row widgets, progress, clicks,
// fence rows, the context menus and the keys.
class ProjectTreeTest : public QObject
{
    Q_OBJECT

private slots:
    // Each data row covers one file kind: whether it has a checkbox, whether column 0 spans the
    // row, which widget sits in column 1, and the values in its roles.
    void rowsFollowTheirFileKind_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<bool>("spanned");
        QTest::addColumn<QString>("cell"); // class name of the column-1 widget, empty for none
        QTest::addColumn<int>("colorMode");
        QTest::addColumn<int>("layerCode");
        QTest::addColumn<bool>("failed");
        QTest::newRow("splats without splats show RGB") << "cloud" << true << false << "QComboBox" << 0 << -1 << false;
        QTest::newRow("elevation cloud") << "elev" << true << false << "QComboBox" << 2 << -1 << false;
        QTest::newRow("layer colour mode shows RGB") << "odd" << true << false << "QComboBox" << 0 << -1 << false;
        QTest::newRow("orthophoto") << "ortho" << true << false << "QSlider" << -1 << -1 << false;
        QTest::newRow("shapefile") << "shape" << true << true << "" << -1 << -1 << false;
        QTest::newRow("drawing") << "drawing" << true << true << "" << -1 << -1 << false;
        QTest::newRow("unsupported") << "doc" << false << true << "" << -1 << -1 << false;
        QTest::newRow("failed cloud") << "broken" << true << false << "QComboBox" << 0 << -1 << true;
        QTest::newRow("control points, first point layer") << "gcp" << true << false << "QComboBox" << -1 << 7 << false;
        QTest::newRow("control points, own layer") << "gcp2" << true << false << "QComboBox" << -1 << 3 << false;
    }
    // Checks the row's flags, spanning, widget class, roles and failure icon against the data
    // above.
    void rowsFollowTheirFileKind()
    {
        QFETCH(QString, id);
        QFETCH(bool, checkable);
        QFETCH(bool, spanned);
        QFETCH(QString, cell);
        QFETCH(int, colorMode);
        QFETCH(int, layerCode);
        QFETCH(bool, failed);
        Fixture f;
        QTreeWidgetItem* row = Row(f.panel, id);
        QVERIFY(row);
        QCOMPARE(bool(row->flags() & Qt::ItemIsUserCheckable), checkable);
        QCOMPARE(row->isFirstColumnSpanned(), spanned);
        QWidget* widget = Cell(f.panel, id);
        // An empty string stands for a row with no widget.
        QCOMPARE(widget ? QString(widget->metaObject()->className()) : QString(), cell);
        // An invalid ColorModeRole counts as -1, so rows without a colour mode compare equal to
        // -1.
        QCOMPARE(row->data(0, ColorModeRole).isValid() ? row->data(0, ColorModeRole).toInt() : -1, colorMode);
        if (auto* combo = qobject_cast<QComboBox*>(widget); combo && colorMode >= 0)
            QCOMPARE(combo->currentData().toInt(), colorMode);
        // Not guarded like the colour mode: an invalid variant would give 0, so rows expecting -1
        // must hold -1 in the role.
        QCOMPARE(row->data(0, ControlPointLayerRole).toInt(), layerCode);
        if (auto* combo = qobject_cast<QComboBox*>(widget); combo && layerCode >= 0)
            QCOMPARE(combo->currentData().toInt(), layerCode);
        QCOMPARE(row->data(0, LoadFailedRole).toBool(), failed);
        // Only failed rows carry an icon.
        QCOMPARE(!row->icon(0).isNull(), failed);
    }

    void treeOrderHeadersAndSinks()
    {
        Fixture f;
        QTreeWidget* tree = Tree(f.panel);
        QStringList texts;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            texts << tree->topLevelItem(i)->text(0);
        // Order is the bundle, then the shape sets, then data files in the given order with the
        // set member left out, then the control-points header and its files.
        QCOMPARE(texts, QStringList({"Site GDB", "North GDB", "cloud.las", "elev.laz", "odd.las", "ortho.tif",
                                     "shape.shp", "drawing.dxf", "doc.pdf", "broken.las", "Control Points", "gcp.txt",
                                     "gcp2.csv"}));
        // The bundle row's id is "__bundle__".
        QTreeWidgetItem* bundle = Row(f.panel, "__bundle__");
        QCOMPARE(bundle->data(0, KindRole).toString(), QString("bundle"));
        QVERIFY(!bundle->data(0, CurrentSinkRole).toBool());
        QTreeWidgetItem* shape = Row(f.panel, "shape");
        QVERIFY(shape->data(0, CurrentSinkRole).toBool());
        QVERIFY(shape->font(0).bold());
        QCOMPARE(Row(f.panel, "elev")->checkState(0), Qt::Unchecked);
        QCOMPARE(Row(f.panel, "doc")->toolTip(0), QString("Format not supported for rendering"));
        // Unsupported files are drawn grey, 128 in each channel.
        QCOMPARE(Row(f.panel, "doc")->foreground(0).color(), QColor(128, 128, 128));
        QVERIFY(Row(f.panel, "broken")->toolTip(0).endsWith("\nbad header"));
        QTreeWidgetItem* header = RowOfKind(f.panel, "controlpoint-header");
        // The header can neither be selected nor checked.
        QVERIFY(!(header->flags() & (Qt::ItemIsSelectable | Qt::ItemIsUserCheckable)));
        // A member of a shape set has no row; its failure shows on the set.
        QVERIFY(!Row(f.panel, "member"));
        QTreeWidgetItem* set = Row(f.panel, "set1");
        QVERIFY(!set->icon(0).isNull());
        // The set's tooltip is its path, then the failures of its members, each as the member's
        // file name and its error.
        QCOMPARE(set->toolTip(0), QString("/p/north\nFailed to load:\nmember.shp: no .dbf"));
        // The delegate frames the sink and adds room to every row.
        QVERIFY(tree->itemDelegateForColumn(0));
        // The delegate must give a valid size hint for an ordinary row index.
        const QSize plain = tree->itemDelegate()->sizeHint(QStyleOptionViewItem(), tree->indexFromItem(shape));
        QVERIFY(plain.isValid());
    }

    // Checks the sink's green frame in a screenshot, and optionally saves shots of three tabs.
    void theCurrentSinkIsFramedInGreen()
    {
        Fixture f;
        QTreeWidget* tree = Tree(f.panel);
        // The tree must be drawn on screen before it is grabbed.
        QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
        const QImage image = tree->viewport()->grab().toImage();
        const auto greenOnTop = [&](QTreeWidgetItem* item) {
            const QRect rect = tree->visualItemRect(item);
            int green = 0;
            for (int x = rect.left() + 4; x < rect.left() + 40; ++x)
                green += image.pixelColor(x * image.width() / tree->viewport()->width(),
                                          (rect.top() + 1) * image.height() / tree->viewport()->height()) ==
                         QColor("#2ecc71");
            return green;
        };
        // Along the top line of the row, more than 30 of the 36 sampled pixels (x + 4 to x + 39)
        // must be exactly this green.
        QVERIFY(greenOnTop(Row(f.panel, "shape")) > 30);
        QCOMPARE(greenOnTop(Row(f.panel, "drawing")), 0);
        // The screenshots are taken only when the environment variable is set; they add no checks.
        if (const QByteArray dir = qgetenv("KORVANE_PANEL_SHOTS"); !dir.isEmpty()) {
            f.panel.SetFileProgress("elev", 40);
            f.panel.PopulateFences({{"f1", QStringLiteral("East"), true, false}}, "f1");
            f.panel.grab().save(QString::fromLocal8Bit(dir) + "/project-files.png");
            f.panel.SetCurrentTabIndex(2);
            f.panel.grab().save(QString::fromLocal8Bit(dir) + "/classification.png");
            f.panel.SetCurrentTabIndex(0);
            f.panel.grab().save(QString::fromLocal8Bit(dir) + "/layers.png");
        }
    }

    // Uses a bare, never-shown panel rather than the Fixture.
    void anEmptyProjectShowsOnlyTheBundle()
    {
        ControlPanel panel;
        panel.SetGeometryBundleInfo(true, false, true, QStringLiteral("Empty"));
        panel.RefreshProjectTree({}, {}, {}, {});
        QTreeWidget* tree = Tree(panel);
        // With no files, only the bundle row remains.
        QCOMPARE(tree->topLevelItemCount(), 1);
        QCOMPARE(tree->topLevelItem(0)->checkState(0), Qt::Unchecked);
        QVERIFY(tree->topLevelItem(0)->font(0).bold());
        // An empty fence list adds no header.
        panel.PopulateFences({}, {});
        QCOMPARE(tree->topLevelItemCount(), 1);
        panel.SetGeometryBundleInfo(false, false, false, {});
        panel.RefreshProjectTree({}, {}, {}, {});
        // Switching the bundle off and refreshing leaves the tree empty.
        QCOMPARE(tree->topLevelItemCount(), 0);
    }

    // Rebuilds emit no visibility or current-file signals, and keep the current row while its file
    // still exists.
    void rebuildsAreSilentAndKeepTheCurrentRow()
    {
        Fixture f;
        QTreeWidget* tree = Tree(f.panel);
        tree->setCurrentItem(Row(f.panel, "ortho"));
        QSignalSpy any(&f.panel, &ControlPanel::ProjectFileVisibilityChanged);
        QSignalSpy current(&f.panel, &ControlPanel::CurrentProjectFileChanged);
        QSignalSpy binding(&f.panel, &ControlPanel::ElevationBindingRequested);
        // Same files: ortho stays current.
        f.panel.RefreshProjectTree(Files(), kErrors, "shape", {});
        QCOMPARE(f.panel.CurrentProjectFileId(), std::string("ortho"));
        std::vector<ProjectFileEntry> fewer = Files();
        // Index 3 is ortho; erasing it shifts the later entries down.
        fewer.erase(fewer.begin() + 3); // ortho
        f.panel.RefreshProjectTree(fewer, {}, {}, {});
        // The current file is gone, so the current id becomes empty.
        QCOMPARE(f.panel.CurrentProjectFileId(), std::string());
        QCOMPARE(any.count(), 0);
        QCOMPARE(current.count(), 0);

        // The elevation binding follows the current row after a rebuild.
        tree->setCurrentItem(Row(f.panel, "elev"));
        // Making elev current asks for its elevation binding once.
        QCOMPARE(binding.count(), 1);
        f.panel.RefreshProjectTree(Files(), {}, {}, {});
        // A rebuild asks for the current row's binding again, still elev.
        QCOMPARE(binding.count(), 2);
        QCOMPARE(binding.last().at(0).value<std::string>(), std::string("elev"));
    }

    // A progress bar takes over a row's cell while progress runs. Ending progress with -1 puts
    // back the row's own widget with its saved value.
    void progressReplacesTheRowWidgetUntilTheEnd()
    {
        Fixture f;
        // Mode 5 is set before progress starts and must be shown again when it ends.
        f.panel.ShowFileColorMode("elev", 5);
        f.panel.SetFileProgress("elev", 0);
        auto* bar = Cell(f.panel, "elev")->findChild<QProgressBar*>();
        QVERIFY(bar);
        QCOMPARE(bar->value(), 0);
        // The bar is 5 pixels high.
        QCOMPARE(bar->height(), 5);
        f.panel.SetFileToolTip("elev", QStringLiteral("Sorting"));
        // During progress, the tooltip goes on the progress cell.
        QCOMPARE(Cell(f.panel, "elev")->toolTip(), QString("Sorting"));
        f.panel.SetFileProgress("elev", 40);
        // Later progress updates reuse the same bar.
        QCOMPARE(Cell(f.panel, "elev")->findChild<QProgressBar*>(), bar);
        QCOMPARE(bar->value(), 40);
        f.panel.SetFileProgress("elev", 100);
        // At 100 the bar's maximum becomes 0, which is how QProgressBar shows a busy indicator.
        QCOMPARE(bar->maximum(), 0);
        f.panel.SetFileProgress("elev", -1);
        auto* combo = qobject_cast<QComboBox*>(Cell(f.panel, "elev"));
        QVERIFY(combo);
        QCOMPARE(combo->currentData().toInt(), 5);
        f.panel.SetFileToolTip("elev", QStringLiteral("ignored"));
        // Once progress has ended, the tooltip setter no longer touches the row widget.
        QCOMPARE(combo->toolTip(), QString());

        // An orthophoto gets its slider back, a shapefile its spanned row,
        // control points their layer combo.
        f.panel.SetFileProgress("ortho", 10);
        f.panel.SetFileProgress("ortho", -1);
        QVERIFY(qobject_cast<QSlider*>(Cell(f.panel, "ortho")));
        f.panel.SetFileProgress("shape", 10);
        // Progress un-spans the shapefile row so that column 1 can hold the bar; -1 spans it again
        // and leaves no widget.
        QVERIFY(!Row(f.panel, "shape")->isFirstColumnSpanned());
        f.panel.SetFileProgress("shape", -1);
        QVERIFY(Row(f.panel, "shape")->isFirstColumnSpanned());
        QVERIFY(!Cell(f.panel, "shape"));
        f.panel.SetFileProgress("gcp2", 50);
        f.panel.SetFileProgress("gcp2", -1);
        // gcp2's layer combo comes back with its own code, 3.
        QCOMPARE(qobject_cast<QComboBox*>(Cell(f.panel, "gcp2"))->currentData().toInt(), 3);
        // An unknown id must be ignored.
        f.panel.SetFileProgress("nobody", 50);
    }

    // Changes made in row widgets emit the panel's signals and are saved into the row roles.
    void rowWidgetsReportTheirChanges()
    {
        Fixture f;
        Tree(f.panel)->setCurrentItem(Row(f.panel, "ortho"));
        QSignalSpy visibility(&f.panel, &ControlPanel::ProjectFileVisibilityChanged);
        QSignalSpy current(&f.panel, &ControlPanel::CurrentProjectFileChanged);
        QSignalSpy mode(&f.panel, &ControlPanel::FileColorModeChanged);
        QSignalSpy binding(&f.panel, &ControlPanel::ElevationBindingRequested);
        QList<QString> order;
        for (auto signal : {&ControlPanel::ProjectFileVisibilityChanged})
            connect(&f.panel, signal, this, [&order] { order << "visibility"; });
        connect(&f.panel, &ControlPanel::CurrentProjectFileChanged, this, [&order] { order << "current"; });
        connect(&f.panel, &ControlPanel::FileColorModeChanged, this, [&order] { order << "mode"; });

        auto* combo = qobject_cast<QComboBox*>(Cell(f.panel, "cloud"));
        combo->setCurrentIndex(combo->findData(2));
        // Choosing a mode on cloud first makes it visible, then makes it current, then reports the
        // mode, in that order.
        QCOMPARE(order, QList<QString>({"visibility", "current", "mode"}));
        QCOMPARE(mode.last().at(1).toInt(), 2);
        QCOMPARE(Row(f.panel, "cloud")->data(0, ColorModeRole).toInt(), 2);
        // cloud becoming current asks for its elevation binding.
        QCOMPARE(binding.last().at(0).value<std::string>(), std::string("cloud"));
        QCOMPARE(visibility.last().at(1).toBool(), true);

        QSignalSpy opacity(&f.panel, &ControlPanel::OrthoOpacityChanged);
        // One slider change emits one opacity signal and is saved in OrthoOpacityRole.
        qobject_cast<QSlider*>(Cell(f.panel, "ortho"))->setValue(35);
        QCOMPARE(opacity.count(), 1);
        QCOMPARE(Row(f.panel, "ortho")->data(0, OrthoOpacityRole).toInt(), 35);

        QSignalSpy layer(&f.panel, &ControlPanel::ControlPointSetLayerRequested);
        auto* layers = qobject_cast<QComboBox*>(Cell(f.panel, "gcp"));
        // One entry per catalog layer, shown as "code — name".
        QCOMPARE(layers->count(), 3);
        QCOMPARE(layers->itemText(0), QString("3 — Road"));
        // Index 2 is Pole, code 9.
        layers->setCurrentIndex(2);
        QCOMPARE(layer.last().at(1).toInt(), 9);
        QCOMPARE(Row(f.panel, "gcp")->data(0, ControlPointLayerRole).toInt(), 9);

        // The wheel over a row widget changes nothing.
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(layers, &wheel);
        // The wheel does not change the selection.
        QCOMPARE(layers->currentIndex(), 2);
    }

    // Outside setters change the cloud combo without emitting any signal.
    void splatsAndColourModesShownFromOutside()
    {
        Fixture f;
        QSignalSpy mode(&f.panel, &ControlPanel::FileColorModeChanged);
        f.panel.SetFileHasSplats("cloud", true);
        auto* combo = qobject_cast<QComboBox*>(Cell(f.panel, "cloud"));
        // With splats, the first item reads "Splats" and carries data 0.
        QCOMPARE(combo->itemText(0), QString("Splats"));
        QCOMPARE(combo->currentData().toInt(), 0);
        f.panel.ShowFileColorMode("cloud", 11);
        QCOMPARE(combo->currentData().toInt(), 11);
        f.panel.ShowFileColorMode("cloud", 42);
        // Mode 42 is not in the combo, so it falls back to 0.
        QCOMPARE(combo->currentData().toInt(), 0);
        f.panel.ShowFileColorMode("gcp", 2);
        // Control-point rows take no colour mode at all.
        QVERIFY(!Row(f.panel, "gcp")->data(0, ColorModeRole).isValid());
        QCOMPARE(mode.count(), 0);
        f.panel.SetFileHasSplats("cloud", false);
        // Without splats, the first item reads "RGB" again.
        QCOMPARE(qobject_cast<QComboBox*>(Cell(f.panel, "cloud"))->itemText(0), QString("RGB"));
        f.panel.ClearFileCache();
    }

    // A click lands in one of several zones along a row: the checkbox, the error icon after it,
    // the rest of the row, or a header.
    void clickZones()
    {
        Fixture f;
        QTreeWidget* tree = Tree(f.panel);
        const int check = tree->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, tree);
        // Falls back to 16 pixels when the tree sets no icon size.
        const int icon = tree->iconSize().width() > 0 ? tree->iconSize().width() : 16;
        QSignalSpy clicked(&f.panel, &ControlPanel::ProjectFileClicked);
        QSignalSpy error(&f.panel, &ControlPanel::ProjectFileErrorClicked);
        QSignalSpy visibility(&f.panel, &ControlPanel::ProjectFileVisibilityChanged);

        // check + 8 + icon / 2 is the middle of the error icon on the failed row, so the error
        // signal fires.
        ClickAt(f.panel, Row(f.panel, "broken"), check + 8 + icon / 2);
        QCOMPARE(error.count(), 1);
        QCOMPARE(error.last().at(0).value<std::string>(), std::string("broken"));
        // Further right, past the icon, the click counts as a plain file click.
        ClickAt(f.panel, Row(f.panel, "broken"), check + icon + 40);
        QCOMPARE(clicked.count(), 1);
        // Within the check-box zone only the box may answer.
        ClickAt(f.panel, Row(f.panel, "doc"), 2);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(visibility.count(), 0);
        ClickAt(f.panel, RowOfKind(f.panel, "controlpoint-header"), check + 60);
        // A header click is reported as a file click with an empty id.
        QCOMPARE(clicked.count(), 2);
        QCOMPARE(clicked.last().at(0).value<std::string>(), std::string());

        QSignalSpy doubled(&f.panel, &ControlPanel::ProjectFileDoubleClicked);
        emit tree->itemDoubleClicked(Row(f.panel, "shape"), 0);
        QCOMPARE(doubled.last().at(0).value<std::string>(), std::string("shape"));
        // Unchecking a row reports its id and false.
        Row(f.panel, "shape")->setCheckState(0, Qt::Unchecked);
        QCOMPARE(visibility.last().at(0).value<std::string>(), std::string("shape"));
        QCOMPARE(visibility.last().at(1).toBool(), false);
    }

    // Fence rows take two checks, column 0 and column 1, and have their own signals, selection and
    // double click.
    void fenceRows()
    {
        Fixture f;
        // Per fence, the first flag is column 0's check and the second is column 1's. "f2" is the
        // selected fence.
        f.panel.PopulateFences({{"f1", QStringLiteral("East"), true, false}, {"f2", QStringLiteral("West"), false, true}},
                               "f2");
        QTreeWidgetItem* header = RowOfKind(f.panel, "fence-header");
        QVERIFY(header);
        QCOMPARE(header->text(0), QString("Fences"));
        QTreeWidgetItem* east = Row(f.panel, "f1");
        QTreeWidgetItem* west = Row(f.panel, "f2");
        QCOMPARE(east->checkState(0), Qt::Checked);
        QCOMPARE(east->checkState(1), Qt::Unchecked);
        QCOMPARE(east->text(1), QString("Box"));
        QVERIFY(!east->isFirstColumnSpanned());
        QVERIFY(west->isSelected() && west->font(0).bold());
        // The selected fence is selected and bold, but not the tree's current item.
        QVERIFY(Tree(f.panel)->currentItem() != west);

        QSignalSpy clip(&f.panel, &ControlPanel::FenceVisibilityToggled);
        QSignalSpy box(&f.panel, &ControlPanel::FenceBoxVisibilityToggled);
        QSignalSpy selected(&f.panel, &ControlPanel::FenceSelected);
        QSignalSpy doubled(&f.panel, &ControlPanel::FenceDoubleClicked);
        QSignalSpy files(&f.panel, &ControlPanel::ProjectFileVisibilityChanged);
        // Column 1 on east toggles its box; column 0 on west toggles clip visibility.
        east->setCheckState(1, Qt::Checked);
        west->setCheckState(0, Qt::Checked);
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.last().at(1).toBool(), true);
        QCOMPARE(clip.count(), 1);
        QCOMPARE(clip.last().at(0).value<std::string>(), std::string("f2"));
        // A click 80 pixels into east selects that fence.
        ClickAt(f.panel, east, 80);
        QCOMPARE(selected.last().at(0).value<std::string>(), std::string("f1"));
        emit Tree(f.panel)->itemDoubleClicked(east, 0);
        QCOMPARE(doubled.count(), 1);
        // Nothing done to the fences reports a file visibility change.
        QCOMPARE(files.count(), 0);
    }

    // Each kind of row opens its own menu with its own entries. Splats are set on cloud and a
    // fence row is added before the menu opens.
    void menusOfEachRow_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("bundle") << "__bundle__" << "projecttree.bundle-menu"
                                << QStringList{"projecttree.bundle.make-current"};
        QTest::newRow("shape set") << "set1" << "projecttree.shapeset-menu"
                                   << QStringList{"projecttree.shapeset.make-current", "projecttree.file.remove"};
        QTest::newRow("fence") << "f1" << "projecttree.fence-menu"
                               << QStringList{"projecttree.fence.rename", "projecttree.fence.adjust-sides",
                                              "projecttree.fence.rotate", "projecttree.fence.delete"};
        QTest::newRow("shapefile") << "shape" << "projecttree.file-menu"
                                   << QStringList{"projecttree.file.make-current", "projecttree.file.details",
                                                  "projecttree.file.remove"};
        QTest::newRow("orthophoto") << "ortho" << "projecttree.file-menu"
                                    << QStringList{"projecttree.file.adjust-z-menu", "projecttree.file.details",
                                                   "projecttree.file.remove"};
        QTest::newRow("splat cloud") << "cloud" << "projecttree.file-menu"
                                     << QStringList{"projecttree.file.splat-scale-menu", "projecttree.file.splat-move",
                                                    "projecttree.file.rebuild-octree", "projecttree.file.details",
                                                    "projecttree.file.remove"};
        // A failed cloud offers locate in place of the splat entries.
        QTest::newRow("failed cloud") << "broken" << "projecttree.file-menu"
                                      << QStringList{"projecttree.file.locate", "projecttree.file.rebuild-octree",
                                                     "projecttree.file.details", "projecttree.file.remove"};
        QTest::newRow("control points") << "gcp" << "projecttree.file-menu"
                                        << QStringList{"projecttree.file.gcp-shape-size",
                                                       "projecttree.file.gcp-switch-xy", "projecttree.file.rebuild-octree",
                                                       "projecttree.file.details", "projecttree.file.remove"};
        QTest::newRow("drawing") << "drawing" << "projecttree.file-menu"
                                 << QStringList{"projecttree.file.details", "projecttree.file.remove"};
    }
    void menusOfEachRow()
    {
        QFETCH(QString, id);
        QFETCH(QString, menu);
        QFETCH(QStringList, entries);
        Fixture f;
        f.panel.SetFileHasSplats("cloud", true);
        f.panel.PopulateFences({{"f1", QStringLiteral("East"), true, true}}, {});
        QMenu* opened = OpenMenu(f.panel, Row(f.panel, id));
        QVERIFY(opened);
        QCOMPARE(opened->objectName(), menu);
        QCOMPARE(ActionNames(opened), entries);
        CloseMenus(f.panel);
    }

    // Menu entries emit their signals with the row's id, and entries are disabled for the current
    // sink and the current bundle.
    void menuEntriesEmitTheirSignals()
    {
        Fixture f;
        f.panel.SetFileHasSplats("cloud", true);
        QTreeWidgetItem* cloud = Row(f.panel, "cloud");
        // With the splat-scale role at 25, the entry named splat-scale.10 must be the checked one.
        cloud->setData(0, SplatScaleRole, 25);

        QMenu* menu = OpenMenu(f.panel, cloud);
        auto* scale = menu->findChild<QMenu*>("projecttree.file.splat-scale-menu");
        // The scale submenu has ten entries.
        QCOMPARE(scale->actions().size(), 10);
        QVERIFY(scale->findChild<QAction*>("projecttree.file.splat-scale.10")->isChecked());
        QCOMPARE(scale->actions().first()->text(), QString("1× (original)"));
        QSignalSpy scaled(&f.panel, &ControlPanel::SplatScaleRequested);
        scale->findChild<QAction*>("projecttree.file.splat-scale.3")->trigger();
        QCOMPARE(scaled.count(), 1);
        // Argument 1 carries the chosen scale, 3.
        QCOMPARE(scaled.last().at(1).toInt(), 3);
        // Signals that carry only the file id, each checked against its menu entry.
        const std::pair<const char*, void (ControlPanel::*)(std::string)> plain[] = {
            {"projecttree.file.splat-move", &ControlPanel::SplatMoveRequested},
            {"projecttree.file.rebuild-octree", &ControlPanel::RebuildOctreeRequested},
            {"projecttree.file.details", &ControlPanel::ProjectFileDetailsRequested},
            {"projecttree.file.remove", &ControlPanel::ProjectRemoveFileClicked},
        };
        for (const auto& [name, signal] : plain) {
            QSignalSpy spy(&f.panel, signal);
            menu->findChild<QAction*>(name)->trigger();
            QCOMPARE(spy.count(), 1);
            QCOMPARE(spy.last().at(0).value<std::string>(), std::string("cloud"));
        }
        CloseMenus(f.panel);

        // The orthophoto's Z entries name every point-cloud row, control points too.
        menu = OpenMenu(f.panel, Row(f.panel, "ortho"));
        auto* adjust = menu->findChild<QMenu*>("projecttree.file.adjust-z-menu");
        QStringList texts;
        for (QAction* action : adjust->actions())
            texts << action->text();
        // The empty text is the separator. Every las, laz and control-point file is offered,
        // broken included.
        QCOMPARE(texts, QStringList({"Set Z to 0", "", "Min Z of cloud.las", "Min Z of elev.laz", "Min Z of odd.las",
                                     "Min Z of broken.las", "Min Z of gcp.txt", "Min Z of gcp2.csv"}));
        QSignalSpy zero(&f.panel, &ControlPanel::OrthoZeroZRequested);
        QSignalSpy minZ(&f.panel, &ControlPanel::OrthoAdjustZRequested);
        adjust->findChild<QAction*>("projecttree.file.zero-z")->trigger();
        // Index 3 comes after "Set Z to 0", the separator and cloud, so it is elev.
        adjust->actions().at(3)->trigger();
        QCOMPARE(zero.count(), 1);
        QCOMPARE(minZ.last().at(1).value<std::string>(), std::string("elev"));
        CloseMenus(f.panel);

        // "Make it Current" is disabled on the current sink.
        QSignalSpy current(&f.panel, &ControlPanel::MakeShapefileCurrentClicked);
        menu = OpenMenu(f.panel, Row(f.panel, "shape"));
        // shape is the current sink, so its make-current entry is disabled.
        QVERIFY(!menu->findChild<QAction*>("projecttree.file.make-current")->isEnabled());
        CloseMenus(f.panel);
        menu = OpenMenu(f.panel, Row(f.panel, "__bundle__"));
        menu->findChild<QAction*>("projecttree.bundle.make-current")->trigger();
        QCOMPARE(current.last().at(0).value<std::string>(), std::string("__bundle__"));
        CloseMenus(f.panel);
        // With the third flag set and the tree refreshed, the bundle's make-current entry is
        // disabled.
        f.panel.SetGeometryBundleInfo(true, true, true, QStringLiteral("Site"));
        f.panel.RefreshProjectTree({}, {}, {}, {});
        menu = OpenMenu(f.panel, Row(f.panel, "__bundle__"));
        QVERIFY(!menu->findChild<QAction*>("projecttree.bundle.make-current")->isEnabled());
        CloseMenus(f.panel);

        // Headers and the empty area open nothing.
        f.panel.RefreshProjectTree(Files(), {}, {}, {});
        QVERIFY(!OpenMenu(f.panel, RowOfKind(f.panel, "controlpoint-header")));
        // A point 2 pixels above the viewport's bottom edge, below the last row, opens no menu.
        emit Tree(f.panel)->customContextMenuRequested(QPoint(5, Tree(f.panel)->viewport()->height() - 2));
        QVERIFY(f.panel.findChildren<QMenu*>(Qt::FindDirectChildrenOnly).isEmpty());
    }

    // Rename prompts for a name, trims it, and ignores blank or cancelled answers.
    void fenceRenameTrimsAndIgnoresBlanks()
    {
        Fixture f;
        test::ScriptedPrompts prompts;
        // The panel asks the scripted prompts instead of showing real dialogs.
        f.panel.SetPrompts(&prompts);
        f.panel.PopulateFences({{"f1", QStringLiteral("East"), true, true}}, {});
        QSignalSpy renamed(&f.panel, &ControlPanel::FenceRenamed);
        // Three answers in turn: a padded name, only spaces, and a cancel.
        prompts.texts = {QStringLiteral("  North gate "), QStringLiteral("   "), std::nullopt};
        for (int i = 0; i < 3; ++i) {
            QMenu* menu = OpenMenu(f.panel, Row(f.panel, "f1"));
            menu->findChild<QAction*>("projecttree.fence.rename")->trigger();
            CloseMenus(f.panel);
        }
        // Only the padded name emits, trimmed to "North gate".
        QCOMPARE(renamed.count(), 1);
        QCOMPARE(renamed.last().at(1).toString(), QString("North gate"));
        // The recorded question joins the title, the label and the current name with "|".
        QCOMPARE(prompts.textQuestions.first(), QString("Rename Fence|Name:|East"));
        // The row keeps its old text; the signal alone carries the new name.
        QCOMPARE(Row(f.panel, "f1")->text(0), QString("East"));
        QSignalSpy deleted(&f.panel, &ControlPanel::FenceDeleted);
        OpenMenu(f.panel, Row(f.panel, "f1"))->findChild<QAction*>("projecttree.fence.delete")->trigger();
        QCOMPARE(deleted.count(), 1);
        CloseMenus(f.panel);
        // The scripted prompts are destroyed before the Fixture, so the panel is detached from
        // them first.
        f.panel.SetPrompts(nullptr);
    }

    // "-" means the signal must not fire. A header gives an empty removed id.
    void deleteKeysRemoveTheCurrentRow_data()
    {
        QTest::addColumn<QString>("current"); // id, or a kind for header rows
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("fenceDeleted");
        QTest::newRow("bundle") << "__bundle__" << int(Qt::Key_Delete) << "__bundle__" << "-";
        // Backspace on the control-points header emits a remove with an empty id.
        QTest::newRow("header") << "controlpoint-header" << int(Qt::Key_Backspace) << "" << "-";
        QTest::newRow("fence") << "f1" << int(Qt::Key_Delete) << "-" << "f1";
        QTest::newRow("file") << "ortho" << int(Qt::Key_Backspace) << "ortho" << "-";
    }
    void deleteKeysRemoveTheCurrentRow()
    {
        QFETCH(QString, current);
        QFETCH(int, key);
        QFETCH(QString, removed);
        QFETCH(QString, fenceDeleted);
        Fixture f;
        f.panel.PopulateFences({{"f1", QStringLiteral("East"), true, true}}, {});
        QTreeWidgetItem* row = Row(f.panel, current);
        // Header rows have no id, so the lookup falls back to their kind.
        Tree(f.panel)->setCurrentItem(row ? row : RowOfKind(f.panel, current));
        QSignalSpy remove(&f.panel, &ControlPanel::ProjectRemoveFileClicked);
        QSignalSpy fence(&f.panel, &ControlPanel::FenceDeleted);
        QTest::keyClick(Tree(f.panel), Qt::Key(key));
        // Turns an empty spy into "-" so that it compares with the data column.
        QCOMPARE(remove.isEmpty() ? QString("-") : QString::fromStdString(remove.last().at(0).value<std::string>()),
                 removed);
        QCOMPARE(fence.isEmpty() ? QString("-") : QString::fromStdString(fence.last().at(0).value<std::string>()),
                 fenceDeleted);
    }

    // Delete with no current row emits no remove.
    void deleteWithoutACurrentRowDoesNothing()
    {
        ControlPanel panel;
        panel.RefreshProjectTree({Entry("a", "las")}, {}, {}, {});
        Tree(panel)->setCurrentItem(nullptr);
        QSignalSpy remove(&panel, &ControlPanel::ProjectRemoveFileClicked);
        QTest::keyClick(Tree(panel), Qt::Key_Delete);
        QCOMPARE(remove.count(), 0);
    }
};

KORVANE_TEST(ProjectTreeTest)
#include "ProjectTreeTest.moc"
