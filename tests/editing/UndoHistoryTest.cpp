/*
 * Qt tests that drive UndoHistory, RecordWriter and RecordCommands against a FakeHost and real
 * shapefiles written into a temporary directory. init builds a fresh host, writer, history and
 * command set for every test function and loads a three-record lines file, so no state carries
 * between tests. The tests check edit groups, log output that stops after 20 lines and then adds a
 * closing count, edits prepared away from the history, file rewrites on undo and redo, steps whose
 * file is not loaded, a busy host, refused multi-part records, orthophoto Z edits and how steps
 * are described.
 */
#include "EditingFixture.h"
#include "../vectorstore/ShapefileFixtures.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include "editing/RecordCommands.h"
#include "editing/RecordWriter.h"
#include "editing/UndoHistory.h"
#include "vectorstore/RecordRewrite.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <shapefil.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// Three XYZ polylines with 2, 3 and 2 vertices; the 3-vertex middle one is what the delete and
// describe tests expect to get back.
const std::vector<std::vector<double>> kLines = {
    {0, 0, 1, 10, 0, 1}, {0, 5, 2, 10, 5, 2, 20, 5, 2}, {0, 9, 3, 10, 9, 3}};

// Builds an edit whose cloud id is never loaded into the host and whose path does not exist, so
// undo and redo can only move it between stacks. The logged number is index + 1, so index 0 reads
// as "#1".
RecordEdit FakeEdit(const std::string& cloud, int index)
{
    RecordEdit edit;
    edit.m_CloudId = cloud;
    edit.m_ShpPath = "/nowhere/lines.shp";
    edit.m_RecordIndex = index;
    edit.m_Before.m_Coords = {0, 0, 0, 1, 1, 1};
    edit.m_After.m_Coords = {0, 0, 0, 2, 2, 2};
    edit.m_After.m_ObjectId = index + 1;
    return edit;
}

// Drops the last four characters to get the stem that the fixture helpers take, e.g.
// ".../lines.shp" becomes ".../lines". It expects a path ending in ".shp".
std::string Base(const std::string& shp)
{
    return shp.substr(0, shp.size() - 4);
}

} // namespace

// Each slot below runs with its own set of objects from init, destroyed again in cleanup.
class UndoHistoryTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_Dir;
    // Stands in for the application. The tests read its counters (selection clears, toasts,
    // warnings, busy messages) and its per-cloud stores.
    std::unique_ptr<FakeHost> m_Host;
    std::unique_ptr<RecordWriter> m_Writer;
    std::unique_ptr<UndoHistory> m_History;
    std::unique_ptr<RecordCommands> m_Commands;
    // Full path of the lines .shp created in init.
    std::string m_Lines;

private slots:
    void init()
    {
        m_Host = std::make_unique<FakeHost>();
        m_Writer = std::make_unique<RecordWriter>();
        // The history and the commands hold references to the host and writer, so these have to be
        // built first.
        m_History = std::make_unique<UndoHistory>(*m_Host, *m_Writer);
        m_Commands = std::make_unique<RecordCommands>(*m_Host, *m_Writer, *m_History);
        // Layer codes 1, 1 and 2 go to the three records; describe_undoOfDeleteReadsAsAdd relies
        // on record 2 having layer 1.
        m_Lines = MakeSlotFile(MakeTempDir(m_Dir), "lines", SHPT_ARCZ, kLines, {1, 1, 2});
        m_Host->Load("lines", m_Lines);
    }

    // Resets in the reverse of construction order, so nothing outlives the objects it refers to.
    void cleanup()
    {
        m_Commands.reset();
        m_History.reset();
        m_Writer.reset();
        m_Host.reset();
    }

    // Undo and Redo on empty stacks must neither log nor clear the selection.
    void emptyHistory_doesNothingAndLogsNothing()
    {
        LogCapture log;
        m_History->Undo();
        m_History->Redo();
        QVERIFY(log.Lines().isEmpty());
        QCOMPARE(m_Host->selectionClears, 0);
    }

    // Inside a group only the first 20 entries are logged. Closing the group adds one summary line
    // for the rest, 25 - 20 = 5. Undo of that single 25-entry step follows the same 20 + 1
    // pattern.
    void groupOf25_logs20LinesAndTheRest()
    {
        LogCapture log;
        m_History->BeginEditGroup();
        for (int i = 0; i < 25; ++i)
            m_History->PushRecordEdit(FakeEdit("unloaded", i));
        QCOMPARE(log.Lines("Edit: ").size(), 20);
        m_History->EndEditGroup();
        QCOMPARE(log.Lines("Edit: ").size(), 21);
        QCOMPARE(log.Lines("Edit: ").last(), QString("Edit: \u2026 and 5 more"));
        QCOMPARE(log.Lines("Edit: ").first(), QString("Edit: changed polyline lines.shp #1 (geometry)"));
        QCOMPARE(m_History->UndoStack().size(), std::size_t(1));
        QCOMPARE(m_History->UndoStack().front().size(), std::size_t(25));

        m_History->Undo();
        const QStringList undo = log.Lines("Undo: ");
        QCOMPARE(undo.size(), 21);
        QCOMPARE(undo.last(), QString("Undo: \u2026 and 5 more"));
        QCOMPARE(m_History->RedoStack().size(), std::size_t(1));
        // The file of these entries is not loaded: skipped without a message.
        QVERIFY(m_Host->toasts.isEmpty());
    }

    // A nested Begin does not add depth, so the first End closes the group and the second End does
    // nothing. That leaves three one-entry steps.
    void groups_nestingAndEmptyGroups()
    {
        m_History->BeginEditGroup();
        m_History->BeginEditGroup(); // ignored
        m_History->PushRecordEdit(FakeEdit("unloaded", 0));
        m_History->EndEditGroup(); // closes the outer group
        m_History->PushRecordEdit(FakeEdit("unloaded", 1));
        m_History->EndEditGroup(); // nothing open
        m_History->PushRecordEdit(FakeEdit("unloaded", 2));
        QCOMPARE(m_History->UndoStack().size(), std::size_t(3));

        m_History->Undo();
        QCOMPARE(m_History->RedoStack().size(), std::size_t(1));
        m_History->BeginEditGroup();
        m_History->EndEditGroup();
        QCOMPARE(m_History->UndoStack().size(), std::size_t(2));
        QCOMPARE(m_History->RedoStack().size(), std::size_t(1)); // an empty group keeps the redo history
        m_History->PushRecordEdit(FakeEdit("unloaded", 3));
        QCOMPARE(m_History->RedoStack().size(), std::size_t(0)); // anything new clears it
    }

    // Entries prepared away from the history land as PushRecordEdit would
    // have recorded them one by one, also when the stack or the group
    // changed between the plan and the push.
    void preparedEdits_landAsOneByOne_data()
    {
        QTest::addColumn<bool>("groupAtPlan");
        QTest::addColumn<bool>("groupAtPush");
        QTest::addColumn<int>("stepsAddedMeanwhile");
        QTest::newRow("no group") << false << false << 0;
        QTest::newRow("no group, a step added meanwhile") << false << false << 1;
        QTest::newRow("group") << true << true << 0;
        QTest::newRow("group opened meanwhile") << false << true << 0;
        QTest::newRow("group closed meanwhile") << true << false << 0;
    }

    // PlanRecordEdits captures the group state, and entries are logged as PrepareRecordEdit adds
    // them. Some rows then change the stack or the group before PushRecordEdits, which must still
    // keep push order and clear redo.
    void preparedEdits_landAsOneByOne()
    {
        QFETCH(bool, groupAtPlan);
        QFETCH(bool, groupAtPush);
        QFETCH(int, stepsAddedMeanwhile);
        m_History->PushRecordEdit(FakeEdit("unloaded", 0));
        m_History->PushRecordEdit(FakeEdit("unloaded", 1));
        // Index 1 goes to the redo stack; after the push only index 0 is left from these two.
        m_History->Undo(); // a redo step, which the new entries clear
        if (groupAtPlan)
            m_History->BeginEditGroup();
        LogCapture log;
        PreparedEdits prepared = m_History->PlanRecordEdits();
        for (int i = 10; i < 35; ++i)
            UndoHistory::PrepareRecordEdit(prepared, FakeEdit("unloaded", i));
        prepared.LeaveRoomForStack();
        // In a group at plan time the log stops at 20 lines; without a group each of the 25 is
        // logged.
        QCOMPARE(log.Lines("Edit: ").size(), groupAtPlan ? 20 : 25);
        for (int i = 0; i < stepsAddedMeanwhile; ++i)
            m_History->PushRecordEdit(FakeEdit("unloaded", 2 + i));
        if (groupAtPush && !groupAtPlan)
            m_History->BeginEditGroup();
        if (!groupAtPush && groupAtPlan)
            m_History->EndEditGroup();
        m_History->PushRecordEdits(std::move(prepared));
        m_History->EndEditGroup();
        QVERIFY(m_History->RedoStack().empty());

        std::vector<int> order;
        for (const UndoGroup& step : m_History->UndoStack())
            for (const UndoEntry& entry : step)
                order.push_back(std::get<RecordEdit>(entry).m_RecordIndex);
        std::vector<int> expected{0};
        for (int i = 0; i < stepsAddedMeanwhile; ++i)
            expected.push_back(2 + i);
        for (int i = 10; i < 35; ++i)
            expected.push_back(i);
        QCOMPARE(order, expected);
        // Inside a group the 25 prepared entries form one step, otherwise 25 steps. For the row
        // "no group, a step added meanwhile" that is 1 + 1 + 25 = 27.
        const std::size_t steps = 1 + std::size_t(stepsAddedMeanwhile) + (groupAtPush ? 1 : 25);
        QCOMPARE(m_History->UndoStack().size(), steps);
        // Every entry is told once: logged, or counted in the closing line.
        const QStringList lines = log.Lines("Edit: ");
        int told = 0;
        for (const QString& line : lines) {
            // A closing line adds the count it names; any other line counts as one. For the
            // "group" row, 20 lines plus "… and 5 more" give 25.
            const QRegularExpressionMatch more = QRegularExpression("\u2026 and (\\d+) more").match(line);
            told += more.hasMatch() ? more.captured(1).toInt() : 1;
        }
        QCOMPARE(told, 25 + stepsAddedMeanwhile);
    }

    // Delete, undo and redo each go through the file and the in-memory store together.
    void deleteUndoRedo_rewritesTheFile()
    {
        // Vertices of the middle record as the file holds them before the delete; both the file
        // and the store must get them back after undo.
        const std::vector<double> original = ShpVertices(Base(m_Lines), 1);
        const QByteArray dbf = ReadAll(Base(m_Lines) + ".dbf");
        QVERIFY(m_Commands->DeleteRecord("lines", 1, "Delete"));
        QVERIFY(ShpVertices(Base(m_Lines), 1).empty());
        QVERIFY(m_Host->Store("lines").m_Polylines[1].m_Coords.empty());

        m_History->Undo();
        QCOMPARE(ShpVertices(Base(m_Lines), 1), original);
        QCOMPARE(m_Host->Store("lines").m_Polylines[1].m_Coords, original);
        QCOMPARE(m_Host->selectionClears, 2); // the delete, then the undo

        m_History->Redo();
        int type = -1;
        QVERIFY(ShpVertices(Base(m_Lines), 1, &type).empty());
        // A deleted record stays in place as a null shape, so the record count stays at 3 and the
        // DBF bytes never change.
        QCOMPARE(type, int(SHPT_NULL));
        QVERIFY(m_Host->Store("lines").m_Polylines[1].m_Coords.empty());
        QCOMPARE(ShpRecordCount(Base(m_Lines)), 3);
        QCOMPARE(ReadAll(Base(m_Lines) + ".dbf"), dbf);
        QVERIFY(m_Host->toasts.isEmpty());
    }

    // Unloading the cloud after the delete means undo cannot apply the step. It still moves to
    // redo, with no file change and no toast.
    void unloadedFile_stepMovesWithoutChanges()
    {
        QVERIFY(m_Commands->DeleteRecord("lines", 0, "Delete"));
        const ShapefileBytes before = Snapshot(m_Lines);
        m_Host->Unload("lines");
        m_History->Undo();
        QCOMPARE(m_History->RedoStack().size(), std::size_t(1));
        QVERIFY(m_History->UndoStack().empty());
        QVERIFY(Snapshot(m_Lines) == before);
        QVERIFY(m_Host->toasts.isEmpty());
    }

    // While edge detection runs, undo and redo each show the busy message and leave both stacks
    // and the file as they were.
    void busyEdgeDetection_onlyShowsTheMessage()
    {
        QVERIFY(m_Commands->DeleteRecord("lines", 0, "Delete"));
        m_Host->edgeDetectionRunning = true;
        m_History->Undo();
        m_History->Redo();
        QCOMPARE(m_Host->busyMessages, 2);
        QCOMPARE(m_History->UndoStack().size(), std::size_t(1));
        QVERIFY(m_History->RedoStack().empty());
        QVERIFY(ShpVertices(Base(m_Lines), 0).empty());
    }

    // Undo writes only geometry, so only geometry may change in memory: a
    // layer given after the edit is in the DBF and must stay.
    void undo_keepsLayerAndAttributesAsTheDbfHoldsThem()
    {
        // A reference into the host's store, so the changes below are what undo sees in memory.
        LineGeometry& store = m_Host->Store("lines");
        RecordEdit edit;
        edit.m_CloudId = "lines";
        edit.m_ShpPath = m_Lines;
        edit.m_RecordIndex = 0;
        edit.m_Before = store.m_Polylines[0];
        store.m_Polylines[0].m_Coords = {1, 1, 1, 2, 2, 2};
        std::string error;
        // Brings the file in line with m_After, as a real edit would have done before being
        // pushed.
        QVERIFY(RewriteShapefileRecord(m_Lines, 0, store.m_Polylines[0].m_Coords, error));
        edit.m_After = store.m_Polylines[0];
        m_History->PushRecordEdit(edit);
        store.m_Polylines[0].m_LayerCode = 7; // as a later layer change leaves it
        store.m_Polylines[0].m_Attributes = {"kept"};

        m_History->Undo();
        QCOMPARE(store.m_Polylines[0].m_Coords, edit.m_Before.m_Coords);
        QCOMPARE(store.m_Polylines[0].m_LayerCode, 7);
        QCOMPARE(store.m_Polylines[0].m_Attributes, std::vector<QString>{"kept"});
    }

    // One ring of a polygon with a hole must never be written back alone.
    void sharedRecordIndex_isRefusedAndTheFileStays()
    {
        // A single polygon record with two rings: part offsets 0 and 5, an outer square and a
        // square hole of five vertices each. The store splits it into two polylines that share one
        // record.
        const std::string holes = QDir(m_Dir.path()).filePath("holes.shp").toStdString();
        {
            const std::vector<FixtureShape> shapes = {
                {SHPT_POLYGONZ, {0, 5}, {0, 0, 0, 0, 10, 0, 10, 10, 0, 10, 0, 0, 0, 0, 0,
                                         2, 2, 0, 8, 2, 0, 8, 8, 0, 2, 8, 0, 2, 2, 0}}};
            QVERIFY(WriteShapefile(Base(holes), SHPT_POLYGONZ, shapes, SlotFrameworkFields(),
                                   {{"1", "3", "2", "L3", "4", "#FF000000"}}));
        }
        m_Host->Load("holes", holes);
        LineGeometry& store = m_Host->Store("holes");
        QCOMPARE(store.m_Polylines.size(), std::size_t(2));
        const ShapefileBytes before = Snapshot(holes);

        RecordEdit edit;
        edit.m_CloudId = "holes";
        edit.m_ShpPath = holes;
        edit.m_RecordIndex = 0;
        edit.m_Before = store.m_Polylines[0];
        edit.m_After = store.m_Polylines[0];
        // A Before that differs from After, so undo has to write record 0.
        edit.m_Before.m_Coords = {0, 0, 0, 0, 5, 0, 5, 5, 0, 0, 0, 0};
        m_History->PushRecordEdit(edit);
        m_History->Undo();
        QCOMPARE(m_Host->toasts.size(), 1);
        QVERIFY2(m_Host->toasts[0].startsWith("Undo/redo failed to rewrite record: holes.shp #1 is one part"),
                 qPrintable(m_Host->toasts[0]));
        QVERIFY(Snapshot(holes) == before);

        // Deleting the hole ring alone is refused with a warning naming the file; neither the file
        // nor the ring's five vertices change.
        QVERIFY(!m_Commands->DeleteRecord("holes", 1, "Delete"));
        QCOMPARE(m_Host->warnings.size(), 1);
        QVERIFY(m_Host->warnings[0].contains("holes.shp"));
        QVERIFY(Snapshot(holes) == before);
        QCOMPARE(store.m_Polylines[1].VertexCount(), std::size_t(5));
    }

    // The host keeps a pair of flag and Z per orthophoto. A false flag shows in the log as
    // "automatic" and a true one as the value with three decimals.
    void orthophotoZ_undoAndRedo()
    {
        m_Host->orthophotos["ortho"] = {true, 12.5};
        LogCapture log;
        // Before is automatic, after is a fixed 12.5, which matches the host state set just above.
        m_History->PushOrthoZEdit(OrthoZEdit{"ortho", false, 0.0, true, 12.5});
        QCOMPARE(log.Lines("Edit: "), QStringList{"Edit: orthophoto ortho.tif Z automatic \u2192 12.500"});
        m_History->Undo();
        QCOMPARE(m_Host->orthophotos["ortho"].first, false);
        QCOMPARE(log.Lines("Undo: "), QStringList{"Undo: orthophoto ortho.tif Z 12.500 \u2192 automatic"});
        m_History->Redo();
        QCOMPARE(m_Host->orthophotos["ortho"], std::make_pair(true, 12.5));
    }

    // Undo of a delete is logged as an add of the restored record, with its vertex count and layer
    // read from kLines and the layer codes given in init.
    void describe_undoOfDeleteReadsAsAdd()
    {
        LogCapture log;
        QVERIFY(m_Commands->DeleteRecord("lines", 1, "Delete"));
        QCOMPARE(log.Lines("Edit: "), QStringList{"Edit: removed polyline lines.shp #2"});
        m_History->Undo();
        QCOMPARE(log.Lines("Undo: "), QStringList{"Undo: added polyline lines.shp #2 (3 vertices, layer 1)"});
    }
};

KORVANE_TEST(UndoHistoryTest)
#include "UndoHistoryTest.moc"
