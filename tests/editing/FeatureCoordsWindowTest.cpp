/*
 * Exercises FeatureCoordsWindow in two ways: through FakeRecord, whose four lambdas stand in for
 * the record store, and through the real CoordsWindowBinding over a shapefile on disk with
 * FakeHost, RecordWriter, UndoHistory and RecordCommands. The helpers find widgets by object name.
 * They map table rows to vertex indices through the Qt::UserRole data of column 0, so a selection
 * still names the right vertices after the table is sorted. The cases cover title and table
 * layout, Z edits, local undo/redo, clipboard copy, one finish call per binding, a deleted record
 * on refresh, the selection signals, and how the binding's edits interact with the shared undo
 * history.
 */
#include "EditingFixture.h"
#include "../vectorstore/ShapefileFixtures.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include "editing/CoordsWindowBinding.h"
#include "editing/FeatureCoordsWindow.h"
#include "editing/RecordCommands.h"
#include "editing/RecordWriter.h"
#include "editing/UndoHistory.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <shapefil.h>

#include <algorithm>

using namespace korvane;
using namespace korvane::test;

namespace {

// What the finish callback received, kept so a test can check how many finishes happened and
// whether each was accepted.
struct FinishCall {
    LinePolyline initial;
    LinePolyline current;
    bool accepted = false;
};

// The window's four callbacks over one record in memory.
struct FakeRecord {
    LinePolyline record;
    bool exists = true;
    // The vertex list passed to each Z-edit call, in the order the window sent it.
    std::vector<std::vector<int>> zEdits;
    std::vector<FinishCall> finishes;
    // Counts calls to the write callback only; Z edits go through their own callback and are not
    // counted here.
    int writes = 0;

    // The lambdas capture `this`, so the FakeRecord must outlive the window it returns.
    std::unique_ptr<FeatureCoordsWindow> MakeWindow()
    {
        auto window = std::make_unique<FeatureCoordsWindow>(
            [this](const std::string&, int, LinePolyline& out) {
                // Setting `exists` to false makes the load fail, which is how the refresh test
                // simulates a deleted record.
                if (!exists)
                    return false;
                out = record;
                return true;
            },
            [this](const std::string&, int, FeatureCoordsWindow::ZEditOp op, double value,
                   const std::vector<int>& rows, LinePolyline& out, std::string&) {
                zEdits.push_back(rows);
                for (int row : rows) {
                    // Coordinates are flat x, y, z triples, so vertex 2's Z sits at index 2 * 3 +
                    // 2 = 8.
                    double& z = record.m_Coords[static_cast<std::size_t>(row) * 3 + 2];
                    // Add and Subtract shift Z by the value; any other operation assigns the
                    // value.
                    z = op == FeatureCoordsWindow::Add ? z + value : op == FeatureCoordsWindow::Subtract ? z - value
                                                                                                         : value;
                }
                out = record;
                return true;
            },
            [this](const std::string&, int, const LinePolyline& r, std::string&) {
                ++writes;
                record = r;
                return true;
            },
            [this](const std::string&, int, const LinePolyline& initial, const LinePolyline& current, bool accepted) {
                finishes.push_back({initial, current, accepted});
            });
        // Close must not delete the widget, because the unique_ptr owns it and would delete it a
        // second time.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        return window;
    }
};

// Vertex i lies at (100 - i, 10 * i, 1), so X falls as the index rises; for example, Line(3) gives
// (100, 0, 1), (99, 10, 1) and (98, 20, 1).
LinePolyline Line(int vertices)
{
    LinePolyline r;
    for (int i = 0; i < vertices; ++i)
        r.m_Coords.insert(r.m_Coords.end(), {100.0 - i, 10.0 * i, 1.0});
    // The object id and layer code show up in the window title as "Coords - 7, Polyline, 3, Kerb".
    r.m_ObjectId = 7;
    r.m_LayerCode = 3;
    r.m_RecordIndex = 6;
    return r;
}

template <typename T>
T* Child(QWidget* window, const char* name)
{
    // A missing or renamed object name stops the run with qFatal instead of returning null to the
    // test.
    T* child = window->findChild<T*>(QLatin1String(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

QTableWidget* Table(QWidget* w)
{
    return Child<QTableWidget>(w, "feature-coords.table");
}

void SelectVertices(QTableWidget* table, const std::vector<int>& vertices)
{
    table->clearSelection();
    for (int row = 0; row < table->rowCount(); ++row) {
        // Matches on the vertex index stored in column 0, not on the row position, so it still
        // picks the right rows after the table is sorted.
        const int vertex = table->item(row, 0)->data(Qt::UserRole).toInt();
        if (std::find(vertices.begin(), vertices.end(), vertex) != vertices.end())
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

std::vector<int> SelectedVertices(QTableWidget* table)
{
    std::vector<int> vertices;
    for (const QModelIndex& index : table->selectionModel()->selectedRows(0))
        vertices.push_back(index.data(Qt::UserRole).toInt());
    // Sorted so tests can compare the result with a literal list whatever order the rows are in.
    std::sort(vertices.begin(), vertices.end());
    return vertices;
}

void EditZ(QWidget* w, const char* button, const QString& value)
{
    Child<QLineEdit>(w, "feature-coords.z-value")->setText(value);
    Child<QPushButton>(w, button)->click();
}

} // namespace

class FeatureCoordsWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Before any record is bound, the Z-edit, undo and redo buttons are all disabled.
    void layoutAndTitle()
    {
        FakeRecord fake;
        auto window = fake.MakeWindow();
        QCOMPARE(window->objectName(), QString("feature-coords-window"));
        QCOMPARE(window->windowTitle(), QString("Coords"));
        for (const char* name : {"feature-coords.z-add", "feature-coords.z-subtract", "feature-coords.z-set",
                                 "feature-coords.undo", "feature-coords.redo"})
            QVERIFY(!Child<QPushButton>(window.get(), name)->isEnabled());
        fake.record = Line(3);
        window->SetRecord("f", 4, fake.record, "Kerb", true);
        QCOMPARE(window->windowTitle(), QString("Coords - 7, Polyline, 3, Kerb"));
        QCOMPARE(Table(window.get())->rowCount(), 3);
        // Row 1 is vertex 1, whose X is 100 - 1 = 99, shown with five decimals; column 2 keeps the
        // raw Y of 10 under Qt::UserRole.
        QCOMPARE(Table(window.get())->item(1, 1)->text(), QString("99.00000"));
        QCOMPARE(Table(window.get())->item(1, 2)->data(Qt::UserRole).toDouble(), 10.0);

        LinePolyline point;
        // Two identical vertices in a closed record: the table shows one row and the title names
        // the record a Point.
        point.m_Coords = {1, 2, 3, 1, 2, 3};
        point.m_Closed = true;
        window->SetRecord("f", 5, point, "Tree", true);
        QCOMPARE(Table(window.get())->rowCount(), 1);
        QVERIFY(window->windowTitle().contains("Point"));
    }

    void zEdit_onSortedTable_editsAndKeepsTheChosenVertices()
    {
        FakeRecord fake;
        fake.record = Line(6);
        auto window = fake.MakeWindow();
        window->SetRecord("f", 0, fake.record, "Kerb", true);
        QTableWidget* table = Table(window.get());
        // Because X = 100 - i, sorting on X ascending puts vertex 5 in row 0.
        table->sortByColumn(1, Qt::AscendingOrder); // X falls with the index: rows reversed
        QCOMPARE(table->item(0, 0)->data(Qt::UserRole).toInt(), 5);
        SelectVertices(table, {2, 5});
        EditZ(window.get(), "feature-coords.z-add", "1.5");
        QCOMPARE(fake.zEdits.size(), std::size_t(1));
        std::vector<int> edited = fake.zEdits[0];
        std::sort(edited.begin(), edited.end());
        QCOMPARE(edited, (std::vector<int>{2, 5}));
        // Vertex 2's Z goes from 1 to 1 + 1.5 = 2.5, while the unselected vertex 1 keeps 1.0.
        QCOMPARE(fake.record.m_Coords[2 * 3 + 2], 2.5);
        QCOMPARE(fake.record.m_Coords[1 * 3 + 2], 1.0);
        // After the edit, the window keeps the same vertices selected and keeps the sort order.
        QCOMPARE(SelectedVertices(table), (std::vector<int>{2, 5}));
        QCOMPARE(table->item(0, 0)->data(Qt::UserRole).toInt(), 5); // still sorted

        // Not a number, or nothing: ignored without a call.
        EditZ(window.get(), "feature-coords.z-set", "");
        EditZ(window.get(), "feature-coords.z-set", "abc");
        QCOMPARE(fake.zEdits.size(), std::size_t(1));

        // Not editable: the buttons stay off and a call does nothing.
        window->SetRecord("f", 1, fake.record, "Kerb", false);
        SelectVertices(Table(window.get()), {0});
        QVERIFY(!Child<QPushButton>(window.get(), "feature-coords.z-set")->isEnabled());
        // Calling the slot directly must also do nothing while the record is not editable.
        window->OnZEdit(FeatureCoordsWindow::Set);
        QCOMPARE(fake.zEdits.size(), std::size_t(1));
    }

    void localUndoRedo()
    {
        FakeRecord fake;
        fake.record = Line(3);
        const LinePolyline bound = fake.record;
        auto window = fake.MakeWindow();
        window->SetRecord("f", 0, fake.record, "Kerb", true);
        SelectVertices(Table(window.get()), {0});
        // Two adds on vertex 0 take its Z from 1 to 2 and then to 4.
        EditZ(window.get(), "feature-coords.z-add", "1");
        EditZ(window.get(), "feature-coords.z-add", "2");
        QCOMPARE(fake.record.m_Coords[2], 4.0);
        QPushButton* undo = Child<QPushButton>(window.get(), "feature-coords.undo");
        QPushButton* redo = Child<QPushButton>(window.get(), "feature-coords.redo");
        undo->click();
        undo->click();
        QCOMPARE(fake.record.m_Coords, bound.m_Coords);
        // Both steps are undone, so undo turns off at the bottom of the stack.
        QVERIFY(!undo->isEnabled());
        redo->click();
        // Redo reapplies only the first step (Z = 2), so redo stays enabled for the second step.
        QCOMPARE(fake.record.m_Coords[2], 2.0);
        QVERIFY(redo->isEnabled());
        SelectVertices(Table(window.get()), {1});
        EditZ(window.get(), "feature-coords.z-set", "9");
        QVERIFY(!redo->isEnabled()); // a new edit empties the redo stack
        // Two undos and one redo each go through the write callback: 3 writes in all.
        QCOMPARE(fake.writes, 3);
    }

    void copy_toClipboard()
    {
        FakeRecord fake;
        fake.record = Line(4);
        auto window = fake.MakeWindow();
        window->SetRecord("f", 0, fake.record, "Kerb", true);
        Child<QPushButton>(window.get(), "feature-coords.copy")->click();
        QStringList lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
        // Line(4) gives a header line plus four vertex lines.
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], QString("Index\tX\tY\tZ"));
        // Tab-separated values, five decimals, with the vertex index first: vertex 1 is (99, 10,
        // 1).
        QCOMPARE(lines[2], QString("1\t99.00000\t10.00000\t1.00000"));

        SelectVertices(Table(window.get()), {1, 3});
        window->OnCopy();
        lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
        // With vertices 1 and 3 selected, only the header and those two rows are copied.
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[1].startsWith("1\t"));
        QVERIFY(lines[2].startsWith("3\t"));
        QVERIFY(Child<QCheckBox>(window.get(), "feature-coords.select-all")->isChecked() == false);
        Child<QCheckBox>(window.get(), "feature-coords.select-all")->setChecked(true);
        QCOMPARE(SelectedVertices(Table(window.get())).size(), std::size_t(4));
    }

    void finish_oncePerBinding()
    {
        FakeRecord fake;
        fake.record = Line(3);
        auto window = fake.MakeWindow();
        window->SetRecord("f", 0, fake.record, "Kerb", true);
        // Rebinding to another record finishes the previous binding as accepted.
        window->SetRecord("f", 1, fake.record, "Kerb", true); // rebinding accepts
        QCOMPARE(fake.finishes.size(), std::size_t(1));
        QVERIFY(fake.finishes[0].accepted);
        window->show();
        Child<QPushButton>(window.get(), "feature-coords.cancel")->click();
        QCOMPARE(fake.finishes.size(), std::size_t(2));
        QVERIFY(!fake.finishes[1].accepted);
        // Cancel finishes the binding as not accepted and hides the window.
        QVERIFY(!window->isVisible());

        window->SetRecord("f", 2, fake.record, "Kerb", true);
        window->show();
        Child<QPushButton>(window.get(), "feature-coords.ok")->click();
        // A close after OK must not finish a second time.
        window->close(); // already finished: no further call
        QCOMPARE(fake.finishes.size(), std::size_t(3));
        QVERIFY(fake.finishes[2].accepted);
    }

    void escape_cancelsOnce()
    {
        FakeRecord fake;
        fake.record = Line(3);
        auto window = fake.MakeWindow();
        window->SetRecord("f", 0, fake.record, "Kerb", true);
        window->show();
        // The key press reaches the window only once it is exposed and active.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QCOMPARE(fake.finishes.size(), std::size_t(1));
        QVERIFY(!fake.finishes[0].accepted);
        QVERIFY(!window->isVisible());
    }

    void refresh_marksADeletedRecord()
    {
        FakeRecord fake;
        fake.record = Line(3);
        auto window = fake.MakeWindow();
        window->SetRecord("f", 0, fake.record, "Kerb", true);
        fake.exists = false;
        Child<QPushButton>(window.get(), "feature-coords.refresh")->click();
        // The failed load clears the table and marks the title instead of closing the window.
        QVERIFY(window->windowTitle().endsWith("(record deleted)"));
        QCOMPARE(Table(window.get())->rowCount(), 0);
        fake.exists = true;
        window->OnRefresh();
        QCOMPARE(window->windowTitle(), QString("Coords - 7, Polyline, 3, Kerb"));
        QCOMPARE(Table(window.get())->rowCount(), 3);
    }

    void selection_emitsTheVertex()
    {
        FakeRecord fake;
        fake.record = Line(3);
        auto window = fake.MakeWindow();
        window->SetRecord("f", 0, fake.record, "Kerb", true);
        QSignalSpy selected(window.get(), &FeatureCoordsWindow::VertexSelected);
        QSignalSpy cleared(window.get(), &FeatureCoordsWindow::HighlightCleared);
        Table(window.get())->selectRow(2);
        QVERIFY(!selected.isEmpty());
        // Row 2 is vertex 2, at (100 - 2, 10 * 2) = (98, 20).
        QCOMPARE(selected.last().at(0).toDouble(), 98.0);
        QCOMPARE(selected.last().at(1).toDouble(), 20.0);
        Table(window.get())->clearSelection();
        QVERIFY(!cleared.isEmpty());
    }

    // The real binding: a closed ring's ends move together, and a write of
    // the bound record by another command first turns the window's edits into
    // a step of their own, so Cancel cannot take that command back.
    void binding_ringEndsAndForeignWrites()
    {
        QTemporaryDir dir;
        // One closed square ring of five vertices whose last vertex repeats the first (0, 0, 1).
        const std::string shp = MakeSlotFile(MakeTempDir(dir), "rings", SHPT_POLYGONZ,
                                             {{0, 0, 1, 0, 5, 1, 5, 5, 1, 5, 0, 1, 0, 0, 1}}, {1});
        FakeHost host;
        host.Load("rings", shp);
        RecordWriter writer;
        UndoHistory history(host, writer);
        RecordCommands commands(host, writer, history);
        CoordsWindowBinding binding(host, writer, history, commands, nullptr);
        binding.BindCoordsWindow("rings", 0, true);
        FeatureCoordsWindow* window = binding.Window();
        QVERIFY(window);
        // Any warning from the window ends the run, so the steps below must all succeed silently.
        window->SetWarningHandler(
            [](const QString& t, const QString& m) { qFatal("%s: %s", qPrintable(t), qPrintable(m)); });

        SelectVertices(Table(window), {0});
        EditZ(window, "feature-coords.z-add", "1");
        std::vector<double> onDisk = ShpVertices(shp.substr(0, shp.size() - 4), 0);
        QCOMPARE(onDisk[2], 2.0);
        // Vertex 4 closes the ring, so its Z at index 4 * 3 + 2 = 14 follows vertex 0's new Z of
        // 2.
        QCOMPARE(onDisk[14], 2.0); // the closing vertex follows
        QVERIFY(history.UndoStack().empty()); // the window holds its edits open

        LineGeometry& store = host.Store("rings");
        // Built before the change below, for vertex 2 of record 0.
        std::optional<EditTarget> drag = EditTarget{"rings", shp, 0, 2, store.m_Polylines[0]};
        // Index 6 is vertex 2's X, moved from 5 to 7.
        store.m_Polylines[0].m_Coords[6] = 7;
        commands.CommitMove(drag);
        // The move, a write by another command, first pushes the window's open edits as a step of
        // their own.
        QCOMPARE(history.UndoStack().size(), std::size_t(2)); // the window's step, then the move
        window->OnCancel();
        onDisk = ShpVertices(shp.substr(0, shp.size() - 4), 0);
        QCOMPARE(onDisk[6], 7.0); // the move stays
        QCOMPARE(onDisk[2], 2.0); // the window's accepted edit stays too
        QCOMPARE(store.m_Polylines[0].m_Coords, onDisk);

        history.Undo();
        // Two undos take back the move and then the window's step, leaving the ring exactly as it
        // was written.
        history.Undo();
        QCOMPARE(ShpVertices(shp.substr(0, shp.size() - 4), 0),
                 (std::vector<double>{0, 0, 1, 0, 5, 1, 5, 5, 1, 5, 0, 1, 0, 0, 1}));
    }

    void binding_undoWhileOpenUndoesTheWindowsEdits()
    {
        QTemporaryDir dir;
        const std::string shp = MakeSlotFile(MakeTempDir(dir), "lines", SHPT_ARCZ, {{0, 0, 1, 9, 9, 1}}, {1});
        FakeHost host;
        host.Load("lines", shp);
        RecordWriter writer;
        UndoHistory history(host, writer);
        RecordCommands commands(host, writer, history);
        CoordsWindowBinding binding(host, writer, history, commands, nullptr);
        binding.BindCoordsWindow("lines", 0, true);
        SelectVertices(Table(binding.Window()), {1});
        EditZ(binding.Window(), "feature-coords.z-set", "4");
        // Undoing while the window is open takes back the window's own Z edit, both on disk and in
        // its table.
        history.Undo();
        QCOMPARE(ShpVertices(shp.substr(0, shp.size() - 4), 0), (std::vector<double>{0, 0, 1, 9, 9, 1}));
        QCOMPARE(Table(binding.Window())->item(1, 3)->data(Qt::UserRole).toDouble(), 1.0);
        binding.Window()->OnCancel(); // nothing of its own left to take back
        QCOMPARE(ShpVertices(shp.substr(0, shp.size() - 4), 0), (std::vector<double>{0, 0, 1, 9, 9, 1}));
        // The undone window step waits on the redo stack and the Cancel added nothing.
        QCOMPARE(history.RedoStack().size(), std::size_t(1));
    }

    // The window's local undo writes coordinates only: a layer given to the
    // record meanwhile (in the DBF) stays in memory.
    void binding_localUndoKeepsALayerChange()
    {
        QTemporaryDir dir;
        const std::string shp = MakeSlotFile(MakeTempDir(dir), "lines", SHPT_ARCZ, {{0, 0, 1, 9, 9, 1}}, {1});
        FakeHost host;
        // Catalogue entry for code 2, needed so the layer change below is accepted.
        host.catalog.Add(LayerDefinition{"Kerb", kLayerTypePolyline, 2, QColor(1, 2, 3)});
        host.Load("lines", shp);
        RecordWriter writer;
        UndoHistory history(host, writer);
        RecordCommands commands(host, writer, history);
        CoordsWindowBinding binding(host, writer, history, commands, nullptr);
        binding.BindCoordsWindow("lines", 0, true);
        SelectVertices(Table(binding.Window()), {0});
        EditZ(binding.Window(), "feature-coords.z-add", "1");
        // The layer change lands between the window's edit and its local undo.
        QVERIFY(commands.ChangeRecordLayerByCode("lines", 0, 2));
        Child<QPushButton>(binding.Window(), "feature-coords.undo")->click();
        QCOMPARE(host.Store("lines").m_Polylines[0].m_Coords, (std::vector<double>{0, 0, 1, 9, 9, 1}));
        // The local undo restores the coordinates only; the layer code 2 set meanwhile is kept.
        QCOMPARE(host.Store("lines").m_Polylines[0].m_LayerCode, 2);
    }
};

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
KORVANE_TEST(FeatureCoordsWindowTest)
#include "FeatureCoordsWindowTest.moc"
