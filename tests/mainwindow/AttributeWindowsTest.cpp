/*
 * Qt tests for the main window's attribute features: the right-click feature menu, right clicks
 * that end a pending transform, the attribute dock under undo and redo, the shape data dialog, and
 * label building. Each window test creates a window with MakeProjectWithLines in a temporary
 * directory. It then drives the window through actions, emitted signals and direct calls, and
 * reads the result back from the bundle's polyline store through Lines. Menu closing, dialog
 * deletion and model refreshes go through the event loop, so those checks use QTRY_ macros that
 * poll until the condition holds.
 */
#include "../vectorstore/ShapefileFixtures.h"
#include "support/TestRegistry.h"
#include "SavedLinesFixture.h"

#include "core/ActionIds.h"
#include "mainwindow/actions/ActionHub.h"
#include "editing/EditedAttribsInspector.h"
#include "editing/ShapeDataDialog.h"
#include "editing/ShapeDataModel.h"
#include "mainwindow/editing/EditingSession.h"
#include "mainwindow/editing/GeometryLabels.h"
#include "mainwindow/editing/RecordTransforms.h"
#include "mainwindow/editing/ToolArming.h"
#include "mainwindow/editing/VertexTools.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/project/ProjectCommands.h"
#include "panels/ControlPanel.h"
#include "project/LayerTable.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QComboBox>
#include <QListWidget>
#include <QTableView>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace korvane::test {

namespace {

// Dereferences the geometry pointer without a check, so it is only called while kBundleLines is
// loaded; after UnloadEntry the tests no longer use it.
LineGeometry& Lines(MainWindow& window)
{
    return *window.Editing().FindVectorFile(kBundleLines).geometry;
}

// Looks an entry up by objectName, so it returns null for a missing name; the loops check that
// with QVERIFY2 before using the action.
QAction* Entry(QMenu* menu, const char* name)
{
    return menu->findChild<QAction*>(QString::fromLatin1(name));
}

// The guard goes null only once the menu object is destroyed, so this waits until closing has
// deleted it and the next right click starts with no menu open.
void CloseMenu(QMenu* menu)
{
    QPointer<QMenu> guard(menu);
    menu->close();
    QTRY_VERIFY(guard.isNull());
}

} // namespace

class AttributeWindowsTest : public QObject
{
    Q_OBJECT

private slots:
    // Test mode sends standard paths to test locations, so the tests never touch the user's real
    // files or settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Cleared before every test so settings saved by one test, such as the edit-attributes flag,
    // cannot change the next.
    void init() { QSettings().clear(); }

    // The right click picks, selects and offers the record's commands; what
    // needs a written record or a cloud is disabled without one.
    void contextMenuOffersTheRecordsCommands()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(MakeProjectWithLines(*window, dir.path()));

        // RightClickFeature returns null where no feature is hit. At (70, 30) it hits record 1 of
        // the bundle, which also becomes the selection.
        QVERIFY(!RightClickFeature(*window, 45, 90)); // nothing there
        QMenu* menu = RightClickFeature(*window, 70, 30);
        QVERIFY(menu);
        QCOMPARE(window->Editing().SelectedFileId(), kBundleLines);
        QCOMPARE(window->Editing().SelectedPosition(), 1);
        struct Row {
            const char* name;
            bool enabled;
        };
        // Project-to-terrain is the only disabled entry because the project has no visible point
        // cloud, as the tooltip check below confirms.
        const Row rows[] = {
            {"feature-context.show-coords", true}, {"feature-context.edit-attributes", true},
            {"feature-context.copy", true},        {"feature-context.move", true},
            {"feature-context.scale", true},       {"feature-context.rotate", true},
            {"feature-context.project-to-terrain", false}, {"feature-context.delete", true},
        };
        for (const Row& row : rows) {
            QAction* action = Entry(menu, row.name);
            QVERIFY2(action, row.name);
            QCOMPARE(action->isEnabled(), row.enabled);
        }
        QCOMPARE(Entry(menu, "feature-context.project-to-terrain")->toolTip(),
                 QStringLiteral("No visible point cloud to project onto."));
        // The polygon tools' entries follow their actions.
        for (const auto& [name, id] : {std::pair{"feature-context.explode", ids::GeometryExplode},
                                       std::pair{"feature-context.join", ids::GeometryJoin},
                                       std::pair{"feature-context.cut", ids::ObjectCutPolygon}}) {
            // An entry counts as enabled only when its action exists, is enabled and is not
            // waiting according to Waits.
            QAction* tool = window->Actions().Action(id);
            QCOMPARE(Entry(menu, name)->isEnabled(), tool && tool->isEnabled() && !window->Actions().Waits(tool));
        }

        // Change Layer: the polygon layer is greyed out, the current layer
        // carries the check mark, a click on another layer changes it.
        auto* list = menu->findChild<QListWidget*>(QStringLiteral("feature-context.layer-list"));
        QVERIFY(list);
        // Three layers: layer 5 is current and carries the check mark, layer 6 is offered, and the
        // third (polygon) layer is not enabled.
        QCOMPARE(list->count(), 3);
        QVERIFY(list->item(0)->text().startsWith(QStringLiteral("\u2713 5 \u2014 Lines")));
        QVERIFY(list->item(1)->text().startsWith(QStringLiteral("    6")));
        QVERIFY(!(list->item(2)->flags() & Qt::ItemIsEnabled));
        QCOMPARE(list->currentItem(), list->item(0));
        QPointer<QMenu> guard(menu);
        // Clicking the disabled item leaves the layer code at 5. Clicking layer 6 changes the code
        // and closes the menu, both through the event loop, hence QTRY_.
        emit list->itemClicked(list->item(2));
        QCOMPARE(Lines(*window).m_Polylines[1].m_LayerCode, 5);
        emit list->itemClicked(list->item(1));
        QTRY_COMPARE(Lines(*window).m_Polylines[1].m_LayerCode, 6);
        QTRY_VERIFY(guard.isNull());

        // Edit Attributes shows the dock even with the setting off.
        window->findChild<ProjectDocument*>()->SetEditAttributes(false);
        // (20, 30) hits record 0, which the dock check below confirms.
        menu = RightClickFeature(*window, 20, 30);
        QVERIFY(menu);
        Entry(menu, "feature-context.edit-attributes")->trigger();
        auto* inspector = window->findChild<EditedAttribsInspector*>();
        QVERIFY(inspector->isVisible());
        QVERIFY(inspector->Shows(kBundleLines, 0));
        CloseMenu(menu);
        // Turning the panel's setting off empties and hides the dock.
        emit window->findChild<ControlPanel*>()->EditAttributesEnabledChanged(false);
        QVERIFY(!inspector->isVisible());
        QVERIFY(!inspector->Shows(kBundleLines, 0));
        Entry(menu = RightClickFeature(*window, 20, 30), "feature-context.edit-attributes")->trigger();
        QVERIFY(inspector->Shows(kBundleLines, 0));
        CloseMenu(menu);

        // Delete acts on the record that was clicked.
        menu = RightClickFeature(*window, 20, 30);
        // The selection moves to record 1 after the menu opened, yet Delete removes record 0: the
        // menu acts on the record it was opened for. A deleted record keeps its slot with empty
        // coordinates, so record 1 stays at index 1.
        window->Editing().SetGeometrySelection(kBundleLines, 1);
        Entry(menu, "feature-context.delete")->trigger();
        QVERIFY(Lines(*window).m_Polylines[0].m_Coords.empty());
        QVERIFY(!Lines(*window).m_Polylines[1].m_Coords.empty());
        QVERIFY(!inspector->Shows(kBundleLines, 0));
        CloseMenu(menu);

        // A record only in memory: no Copy, Move, Scale or Rotate.
        Lines(*window).m_Polylines[1].m_RecordIndex = -1;
        menu = RightClickFeature(*window, 70, 30);
        QVERIFY(menu);
        for (const char* name : {"feature-context.copy", "feature-context.move", "feature-context.scale",
                                 "feature-context.rotate"})
            QVERIFY2(!Entry(menu, name)->isEnabled(), name);
        QVERIFY(Entry(menu, "feature-context.delete")->isEnabled());
        CloseMenu(menu);
    }

    // A right click while a transform is pending ends it and opens no menu:
    // a Scale is committed, a Move dropped.
    void rightClickEndsAPendingTransform()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(MakeProjectWithLines(*window, dir.path()));
        auto* transforms = window->findChild<RecordTransforms*>();
        QVERIFY(transforms);
        ToolState& state = window->Tools().State();

        // A Move is armed and then cancelled by the right click, which opens no menu.
        transforms->ArmRecordTransform(TransformKind::Move, kBundleLines, 1, QPoint(70, 69));
        QVERIFY(state.pendingTransform.has_value());
        QVERIFY(!RightClickFeature(*window, 70, 30));
        QVERIFY(!state.pendingTransform.has_value());

        // The undo depth is noted so the test can show that the right click commits the pending
        // Scale as exactly one undo step. The wheel delta of 120 is one standard notch.
        const std::size_t steps = window->Editing().History().UndoStack().size();
        transforms->ArmRecordTransform(TransformKind::Scale, kBundleLines, 1, QPoint(70, 69));
        QVERIFY(state.pendingTransform.has_value());
        transforms->OnTransformWheel(120.0);
        QVERIFY(!RightClickFeature(*window, 70, 30));
        QVERIFY(!state.pendingTransform.has_value());
        QCOMPARE(window->Editing().History().UndoStack().size(), steps + 1);
    }

    // Undo and Redo keep the dock true to the file: a record a step takes
    // away leaves the dock with no row to edit, a record a step rewrites is
    // shown as it now is.
    void undoAndRedoKeepTheDockTrue()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(MakeProjectWithLines(*window, dir.path()));
        auto* inspector = window->findChild<EditedAttribsInspector*>();
        auto* table = inspector->findChild<QTableView*>(QStringLiteral("EditedAttribsInspector.table"));
        QVERIFY(table);
        // Reads row 0, column 6 of the dock's table; the scale changes this value and Undo
        // restores it.
        const auto length = [&] { return table->model()->index(0, 6).data().toString(); };

        window->Editing().OpenAttribsForRecord(kBundleLines, 1, true);
        const QString before = length();
        auto* transforms = window->findChild<RecordTransforms*>();
        transforms->ArmRecordTransform(TransformKind::Scale, kBundleLines, 1, QPoint(70, 69));
        transforms->OnTransformWheel(120.0);
        transforms->CommitPendingRotateScale();
        QVERIFY(!window->Tools().State().pendingTransform.has_value());
        // Reopening makes the dock show the scaled record. After Undo, the dock still shows record
        // 1 and reverts without being reopened.
        window->Editing().OpenAttribsForRecord(kBundleLines, 1, true);
        QVERIFY(length() != before);
        window->Undo();
        QVERIFY(inspector->Shows(kBundleLines, 1));
        QCOMPARE(length(), before);

        // Delete followed by Undo brings record 0 back. Redo deletes it again, and the dock drops
        // it, leaving a table with zero rows.
        QVERIFY(window->Editing().Commands().DeleteRecord(kBundleLines, 0, QStringLiteral("Delete")));
        window->Undo();
        window->Editing().OpenAttribsForRecord(kBundleLines, 0, true);
        QVERIFY(inspector->Shows(kBundleLines, 0));
        window->Redo();
        QVERIFY(Lines(*window).m_Polylines[0].m_Coords.empty());
        QVERIFY(!inspector->Shows(kBundleLines, 0));
        QCOMPARE(table->model()->rowCount(), 0);
    }

    // The dialog opens once, lists the loaded shapefiles, writes attributes
    // into the DBF, and lets go of a file that is unloaded while it is open.
    void shapeDataDialogFollowsTheLoadedFiles()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(MakeProjectWithLines(*window, dir.path()));
        QAction* open = window->Actions().Action(ids::ViewShapeData);
        QVERIFY(open->isEnabled());
        // Triggering twice still leaves a single dialog, so a second trigger does not create
        // another one.
        open->trigger();
        open->trigger();
        const auto dialogs = window->findChildren<ShapeDataDialog*>();
        QCOMPARE(dialogs.size(), 1);
        QPointer<ShapeDataDialog> dialog = dialogs.front();
        auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("shape-data.shapefile-combo"));
        QVERIFY(combo->count() >= 1);
        QVERIFY(combo->currentText().endsWith(QStringLiteral("_polylines.shp")));
        ShapeDataModel* model = dialog->RecordModel();
        // Two rows for the fixture's two polylines, and eleven columns.
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->columnCount(), 11);

        // An attribute typed in the table goes into the bundle's DBF.
        const std::string shp = window->Editing().FindVectorFile(kBundleLines).path;
        // Column 7 maps to the DBF field ATRIBUT1, which is attribute 0 in memory. The DBF is read
        // by path without the four-character ".shp", so "a_polylines.shp" becomes "a_polylines".
        QVERIFY(model->setData(model->index(1, 7), QString::fromUtf8("bordură"), Qt::EditRole));
        QCOMPARE(QString::fromStdString(DbfString(shp.substr(0, shp.size() - 4), 1, "ATRIBUT1")),
                 QString::fromUtf8("bordură"));
        QCOMPARE(Lines(*window).m_Polylines[1].m_Attributes.at(0), QString::fromUtf8("bordură"));

        // A row selects its record and shows it in the dock.
        dialog->Table()->setCurrentIndex(model->index(1, 0));
        QCOMPARE(window->Editing().SelectedPosition(), 1);
        QVERIFY(window->findChild<EditedAttribsInspector*>()->Shows(kBundleLines, 1));

        // Unloading the shown file: the table reads nothing at once and the
        // refresh drops the file.
        window->Files().UnloadEntry(kBundleLines);
        for (int column = 0; column < model->columnCount(); ++column)
            QVERIFY(!model->index(0, column).data().isValid());
        QTRY_COMPARE(model->rowCount(), 0);
        QVERIFY(!combo->currentText().endsWith(QStringLiteral("_polylines.shp")));

        // Closing clears the selection and arms the polygon selector.
        dialog->close();
        QTRY_VERIFY(dialog.isNull());
        QCOMPARE(window->Editing().SelectedPosition(), -1);
        QCOMPARE(window->Tools().GetArmedSelectKind().value_or(-1), 3);
        // One selector at a time, however often the dialog re-armed them.
        int checked = 0;
        // Exactly one of the four selector actions may be checked.
        for (const char* id : {ids::SelectAny, ids::SelectPoint, ids::SelectPolyline, ids::SelectPolygon})
            checked += window->Actions().Action(id)->isChecked() ? 1 : 0;
        QCOMPARE(checked, 1);
    }

    // Labels: polylines twice with their value, a point's height with five
    // decimals, control points by mode.
    void labelsOfFeaturesAndControlPoints()
    {
        // A closed record with two identical vertices is the point. Its Z of 12.3456789 is rounded
        // to five decimals, giving 12.34568.
        LineGeometry store;
        LinePolyline point;
        point.m_Closed = true;
        point.m_Coords = {1, 2, 12.3456789, 1, 2, 12.3456789};
        point.m_Attributes = {"P"};
        LinePolyline line;
        line.m_Coords = {0, 0, 0, 10, 4, 2};
        line.m_Attributes = {"", "kerb"};
        line.m_LayerCode = 5;
        LinePolyline area;
        area.m_Closed = true;
        area.m_Coords = {0, 0, 0, 4, 0, 0, 4, 4, 0, 0, 0, 0};
        area.m_Attributes = {"roof"};
        store.m_Polylines = {point, line, area};
        LayerTable catalog;
        catalog.Add(LayerDefinition{QStringLiteral("Lines"), 0x02, 5, QColor(255, 200, 0)});
        const std::vector<QString> schema = {"NAME", "TYPE"};

        std::vector<GeometryLabel> labels;
        // The first three fields name the attribute to show for points, polylines and polygons.
        // "$Z" takes the point's height. TYPE is schema index 1, so the line shows "kerb" twice:
        // once with offset (8, 0), and once at the midpoint (5, 2) of (0,0)-(10,4) with no offset.
        // MISSING is not in the schema, so the polygon gets no label. The line's colour comes from
        // layer 5 in the catalog, while the point is white.
        AppendFeatureLabels(store, {"$Z", "TYPE", "MISSING", &schema, &catalog}, labels);
        QCOMPARE(labels.size(), std::size_t(3));
        QCOMPARE(labels[0].text, QStringLiteral("12.34568"));
        QCOMPARE(labels[0].offset, QPoint(8, 0));
        QCOMPARE(labels[0].color, QColor(Qt::white));
        QCOMPARE(labels[1].text, QStringLiteral("kerb"));
        QCOMPARE(labels[1].offset, QPoint(8, 0));
        QCOMPARE(labels[1].color, QColor(255, 200, 0));
        QCOMPARE(labels[2].text, QStringLiteral("kerb"));
        QCOMPARE(labels[2].position.x, 5.0);
        QCOMPARE(labels[2].position.y, 2.0);
        QCOMPARE(labels[2].offset, QPoint(0, 0));
        labels.clear();
        // With no polyline field, only the point's "P" and the polygon's "roof" remain. The
        // polygon label sits at x 2, the middle of the 0..4 square.
        AppendFeatureLabels(store, {"NAME", "", "NAME", &schema, &catalog}, labels);
        QCOMPARE(labels.size(), std::size_t(2));
        QCOMPARE(labels[1].text, QStringLiteral("roof"));
        QCOMPARE(labels[1].position.x, 2.0);

        // Two control points but only one name. Mode 1 labels only the named point, mode 2 shows
        // heights to two decimals (101.257 becomes 101.26), mode 3 joins the name and height with
        // a newline, and mode 0 shows nothing.
        const std::vector<double> xyz = {1, 2, 101.257, 3, 4, 99.0};
        const std::vector<QString> names = {"P1"};
        const struct {
            int mode;
            QStringList texts;
        } cases[] = {{1, {"P1"}}, {2, {"101.26", "99.00"}}, {3, {"P1\n101.26", "99.00"}}, {0, {}}};
        for (const auto& c : cases) {
            labels.clear();
            AppendGcpLabels({&xyz, &names, Qt::red, 9}, c.mode, labels);
            QStringList texts;
            for (const GeometryLabel& label : labels)
                texts << label.text;
            QCOMPARE(texts, c.texts);
        }
        // The loop ends on mode 0, so the vector is left empty.
        QCOMPARE(labels.size(), std::size_t(0));
    }

    // The window sends the labels of its visible files to the viewport.
    void windowLabelsFollowTheProject()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(MakeProjectWithLines(*window, dir.path()));
        // Record 1's first attribute becomes A7, and ATRIBUT1 is set as the polyline label field.
        Lines(*window).m_Polylines[1].m_Attributes = {"A7"};
        window->findChild<ProjectDocument*>()->SetLabelAttributes(QString(), QStringLiteral("ATRIBUT1"), QString());
        // The overlay has to be rebuilt before the viewport's label list reflects the new
        // attribute and setting.
        window->Editing().RebuildGeometryOverlay();
        const auto& labels = window->Viewer()->GlWidget()->AttributeLabels();
        QCOMPARE(labels.size(), std::size_t(2));
        QCOMPARE(labels[0].text, QStringLiteral("A7"));
        QCOMPARE(labels[0].position.x, 60.0);
        QCOMPARE(labels[1].position.x, 70.0);
    }
};

KORVANE_TEST(AttributeWindowsTest)

} // namespace korvane::test

#include "AttributeWindowsTest.moc"
