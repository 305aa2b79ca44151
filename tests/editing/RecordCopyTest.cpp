/*
 * Tests RecordCopy, which appends a copied or freshly saved record to a loaded shapefile and
 * records it in the host's store and on the undo stack. Each test builds a fresh FakeHost with a
 * two-layer catalogue, then a RecordWriter, an UndoHistory over host and writer, and a RecordCopy
 * over host and history. Cleanup tears them down in reverse, so nothing outlives an object it
 * refers to. Tests write fixture shapefiles into a temporary folder, load them and act through
 * CommitCopy, ProvisionAfterSave, ProvisionCopiedRecords or the Prepare/Build/Adopt sequence. They
 * then check the bytes on disk, the in-memory store, host toasts and undo steps, sometimes with
 * the shpdump and ogrinfo tools as outside readers.
 */
#include "EditingFixture.h"
#include "../vectorstore/Oracles.h"
#include "../vectorstore/ShapefileFixtures.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include "editing/RecordCopy.h"
#include "editing/RecordWriter.h"
#include "editing/UndoHistory.h"
#include "vectorstore/PendingAppend.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

#include <shapefil.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// Strips the last four characters (".shp") to get the stem shared by .shp, .shx and .dbf, e.g.
// "/t/lines.shp" gives "/t/lines"; the path must end in a four-character extension.
std::string Base(const std::string& shp)
{
    return shp.substr(0, shp.size() - 4);
}

// Requires two outside readers to parse the file and report the expected record count; a missing
// tool fails the check instead of skipping it, and a failed QVERIFY returns from this helper only.
void ExpectValid(const std::string& shp, int records)
{
    const QString shpdump = FindProgram("shpdump");
    QVERIFY2(!shpdump.isEmpty(), "shpdump (shapelib tools) is not installed");
    QString out;
    // shpdump must exit successfully in -validate mode and its output must list the shape count.
    QVERIFY(RunProgram(shpdump, {"-validate", QString::fromStdString(shp)}, &out));
    QVERIFY2(out.contains(QString("# of Shapes: %1").arg(records)), qPrintable(out));
    const QString ogrinfo = FindProgram("ogrinfo");
    QVERIFY2(!ogrinfo.isEmpty(), "ogrinfo (Debian package gdal-bin) is not on the PATH");
    // Read-only (-ro), all layers (-al), summary only (-so): the summary carries the "Feature
    // Count" line.
    QVERIFY(RunProgram(ogrinfo, {"-ro", "-al", "-so", QString::fromStdString(shp)}, &out));
    QVERIFY2(out.contains(QString("Feature Count: %1").arg(records)), qPrintable(out));
}

} // namespace

class RecordCopyTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_Dir;
    // Each of these four is rebuilt in init for every test function, so no store, file or undo
    // step carries over between tests.
    std::unique_ptr<FakeHost> m_Host;
    std::unique_ptr<RecordWriter> m_Writer;
    std::unique_ptr<UndoHistory> m_History;
    std::unique_ptr<RecordCopy> m_Copy;

    // Builds a Copy transform for the record at store position `position` of the file `id`, moved
    // by (dx, dy, dz). The position must exist in that file's store, since the record is read from
    // it directly.
    PendingTransform CopyOf(const std::string& id, int position, double dx, double dy, double dz)
    {
        PendingTransform t;
        t.kind = TransformKind::Copy;
        t.fileId = id;
        t.shpPath = m_Host->FindVectorFile(id).path;
        t.polylineIndex = position;
        // The current polyline is saved into the transform before any commit, so it describes the
        // source record as it was loaded.
        t.saved = m_Host->Store(id).m_Polylines[static_cast<std::size_t>(position)];
        t.offset[0] = dx;
        t.offset[1] = dy;
        t.offset[2] = dz;
        return t;
    }

private slots:
    // Construction order follows the references: the history needs host and writer, the copy needs
    // host and history. Layer code 1 is "Road" (polyline and polygon), code 4 is "Tree" (point);
    // the point test relies on code 4 resolving to "Tree".
    void init()
    {
        MakeTempDir(m_Dir);
        m_Host = std::make_unique<FakeHost>();
        m_Host->catalog.Add(LayerDefinition{"Road", kLayerTypePolyline | kLayerTypePolygon, 1, QColor(1, 2, 3)});
        m_Host->catalog.Add(LayerDefinition{"Tree", kLayerTypePoint, 4, QColor(4, 5, 6)});
        m_Writer = std::make_unique<RecordWriter>();
        m_History = std::make_unique<UndoHistory>(*m_Host, *m_Writer);
        m_Copy = std::make_unique<RecordCopy>(*m_Host, *m_History);
    }

    // Reverse of init, so the copy and history go before the host and writer they refer to.
    void cleanup()
    {
        m_Copy.reset();
        m_History.reset();
        m_Writer.reset();
        m_Host.reset();
    }

    // One closed polygon ring (0,0,1),(0,5,1),(5,5,1),(0,0,1) copied 100 along x: it is appended
    // as record index 1 with object id 2. Undo turns that record into a null shape instead of
    // removing it, so the file still counts two records.
    void copyPolygon_thenUndoNullsIt()
    {
        const std::string shp = MakeSlotFile(m_Dir.path(), "polygons", SHPT_POLYGONZ,
                                             {{0, 0, 1, 0, 5, 1, 5, 5, 1, 0, 0, 1}}, {1});
        m_Host->Load("polygons", shp);
        LogCapture log;
        m_Copy->CommitCopy(CopyOf("polygons", 0, 100, 0, 0));
        // The log names the file and the source as 1-based record "#1" for position 0, with the
        // offset at three decimals.
        QCOMPARE(log.Lines("Copy: "), QStringList{"Copy: polygons.shp #1 by (100.000, 0.000, 0.000)"});
        QVERIFY2(m_Host->toasts.isEmpty(), qPrintable(m_Host->toasts.join('\n')));
        QCOMPARE(ShpRecordCount(Base(shp)), 2);
        const LineGeometry& store = m_Host->Store("polygons");
        QCOMPARE(store.m_Polylines.size(), std::size_t(2));
        QCOMPARE(store.m_Polylines[1].m_RecordIndex, 1);
        QCOMPARE(store.m_Polylines[1].m_ObjectId, 2);
        QVERIFY(store.m_Polylines[1].m_Closed);
        QCOMPARE(m_History->UndoStack().size(), std::size_t(1));
        ExpectValid(shp, 2);

        // Undo rewrites the appended record on disk as SHPT_NULL and empties its store
        // coordinates; the shape count stays 2 for both outside readers.
        m_History->Undo();
        int type = -1;
        QVERIFY(ShpVertices(Base(shp), 1, &type).empty());
        QCOMPARE(type, int(SHPT_NULL));
        QVERIFY(store.m_Polylines[1].m_Coords.empty());
        ExpectValid(shp, 2);
    }

    // A zero offset would duplicate the source exactly, so the copy is refused with a toast: .shp
    // and .shx bytes stay the same, the store keeps one record and no undo step is pushed.
    void copyWithZeroOffset_isSkippedAsIdentical()
    {
        const std::string shp = MakeSlotFile(m_Dir.path(), "lines", SHPT_ARCZ, {{0, 0, 1, 9, 9, 1}}, {1});
        m_Host->Load("lines", shp);
        const ShapefileBytes before = Snapshot(shp);
        m_Copy->CommitCopy(CopyOf("lines", 0, 0, 0, 0));
        QCOMPARE(m_Host->toasts, QStringList{"Copy skipped: identical to an existing record."});
        const ShapefileBytes after = Snapshot(shp);
        QCOMPARE(after.shp, before.shp);
        QCOMPARE(after.shx, before.shx);
        QCOMPARE(DbfRecordCount(Base(shp)), 1); // the slot's columns may be completed, no row added
        QCOMPARE(m_Host->Store("lines").m_Polylines.size(), std::size_t(1));
        QVERIFY(m_History->UndoStack().empty());
    }

    // Two point records; the second, (4,5,6), is copied twice, 1 and then 2 along x. A point lands
    // in the store as a closed two-vertex polyline of identical vertices, so (5,5,6) is stored as
    // {5,5,6,5,5,6}. Giving it layer 4 with style index -1 forces a new style row named from the
    // catalogue.
    void copyPoint_andStyleRows()
    {
        const std::string shp = MakeSlotFile(m_Dir.path(), "points", SHPT_POINTZ, {{1, 2, 3}, {4, 5, 6}}, {1, 1});
        m_Host->Load("points", shp);
        LineGeometry& store = m_Host->Store("points");
        store.m_Polylines[1].m_LayerCode = 4; // a layer the file's styles do not hold yet
        store.m_Polylines[1].m_StyleIndex = -1;
        store.m_Polylines[0].m_LayerCode = 1;
        const std::size_t styles = store.m_Styles.size();
        // Two separate commits, so two undo steps, and the second finds the style row the first
        // one added.
        m_Copy->CommitCopy(CopyOf("points", 1, 1, 0, 0));
        m_Copy->CommitCopy(CopyOf("points", 1, 2, 0, 0));
        QVERIFY2(m_Host->toasts.isEmpty(), qPrintable(m_Host->toasts.join('\n')));
        QCOMPARE(store.m_Polylines.size(), std::size_t(4));
        QCOMPARE(store.m_Polylines[2].m_Coords, (std::vector<double>{5, 5, 6, 5, 5, 6}));
        QVERIFY(store.m_Polylines[2].m_Closed);
        QCOMPARE(store.m_Styles.size(), styles + 1); // one row for layer 4, reused by the second copy
        QCOMPARE(store.m_Polylines[2].m_StyleIndex, store.m_Polylines[3].m_StyleIndex);
        QCOMPARE(store.m_Styles.back().m_LayerName, std::string("Tree"));
        // The second copy, (4+2, 5, 6) = (6,5,6), is record 3 on disk.
        QCOMPARE(ShpVertices(Base(shp), 3), (std::vector<double>{6, 5, 6}));
        QCOMPARE(m_History->UndoStack().size(), std::size_t(2));
    }

    // The writer would recreate a slot it cannot open: the copy must report
    // and leave the folder as it is.
    void copyIntoVanishedFile_failsWithoutCreatingOne()
    {
        // The file is loaded and the transform built while the files exist; then all three files
        // are deleted, so only the host still knows the file.
        const std::string shp = MakeSlotFile(m_Dir.path(), "gone", SHPT_ARCZ, {{0, 0, 1, 9, 9, 1}}, {1});
        m_Host->Load("gone", shp);
        const PendingTransform t = CopyOf("gone", 0, 5, 0, 0);
        for (const char* ext : {".shp", ".shx", ".dbf"})
            QVERIFY(QFile::remove(QString::fromStdString(Base(shp) + ext)));
        m_Copy->CommitCopy(t);
        // Exactly one toast with the failure prefix, no .shp or .dbf recreated, and the store
        // untouched.
        QCOMPARE(m_Host->toasts.size(), 1);
        QVERIFY2(m_Host->toasts[0].startsWith("Copy failed: "), qPrintable(m_Host->toasts[0]));
        QVERIFY(!QFileInfo::exists(QString::fromStdString(shp)));
        QVERIFY(!QFileInfo::exists(QString::fromStdString(Base(shp) + ".dbf")));
        QCOMPARE(m_Host->Store("gone").m_Polylines.size(), std::size_t(1));
    }

    // The store back-fills an ID column (1..n) before it appends, so the copy
    // gets n + 1, is provisioned and can be undone.
    void copyIntoFileWithoutIdColumn_isProvisioned()
    {
        const std::string base = QDir(m_Dir.path()).filePath("plain").toStdString();
        // Every slot framework field except the first, so each row below carries one value fewer
        // than a full slot row.
        const std::vector<FixtureField> noId(SlotFrameworkFields().begin() + 1, SlotFrameworkFields().end());
        QVERIFY(WriteShapefile(base, SHPT_ARCZ,
                               {{SHPT_ARCZ, {0}, {0, 0, 0, 1, 1, 1}}, {SHPT_ARCZ, {0}, {0, 0, 0, 2, 2, 2}}}, noId,
                               {{"1", "1", "Road", "2", "#FF010203"}, {"1", "1", "Road", "2", "#FF010203"}}));
        m_Host->Load("plain", base + ".shp");
        // Copies the second line, (0,0,0)-(2,2,2), 10 along y.
        m_Copy->CommitCopy(CopyOf("plain", 1, 0, 10, 0));
        QVERIFY2(m_Host->toasts.isEmpty(), qPrintable(m_Host->toasts.join('\n')));
        const LineGeometry& store = m_Host->Store("plain");
        QCOMPARE(store.m_Polylines.size(), std::size_t(3));
        // Two existing records get IDs 1 and 2, so the copy at position 2 gets 3 in the store and
        // the DBF.
        QCOMPARE(store.m_Polylines[2].m_ObjectId, 3);
        QCOMPARE(DbfInteger(base, 2, "ID"), 3);
        QCOMPARE(DbfInteger(base, 0, "ID"), 1);
        QCOMPARE(m_History->UndoStack().size(), std::size_t(1));
        m_History->Undo();
        QVERIFY(ShpVertices(base, 2).empty());
    }

    // The exporter appends two records to disk first; ProvisionAfterSave then brings them into the
    // store and history, one undo step each. Undo drops only the last one, record 2, leaving
    // record 1 with its written vertices.
    void saveIntoLoadedSlot_addsOneStepPerRecordOutsideAGroup()
    {
        const std::string shp = MakeSlotFile(m_Dir.path(), "lines", SHPT_ARCZ, {{0, 0, 1, 9, 9, 1}}, {1});
        m_Host->Load("lines", shp);
        PendingEdits edits;
        edits.polylines.push_back({1, {}, 0, -1, {0, 1, 1, 5, 5, 1}, false});
        edits.polylines.push_back({1, {}, 0, -1, {0, 2, 1, 5, 6, 1}, false});
        GeometryBundlePaths paths;
        paths.lines = shp;
        LayerDbfInfoMap layers{{1, {"Road", 6, 0xFF010203u}}};
        // Writing must precede provisioning: ProvisionAfterSave picks up records already in the
        // file.
        QVERIFY(EditedGeometryShapeExporter::AppendPendingEdits(paths, edits, layers, {}).ok);
        m_Copy->ProvisionAfterSave(paths, edits);
        QCOMPARE(m_Host->Store("lines").m_Polylines.size(), std::size_t(3));
        QCOMPARE(m_History->UndoStack().size(), std::size_t(2));
        m_History->Undo();
        QVERIFY(ShpVertices(Base(shp), 2).empty());
        QCOMPARE(ShpVertices(Base(shp), 1), (std::vector<double>{0, 1, 1, 5, 5, 1}));

        // The same inside a group: one step.
        PendingEdits more;
        more.polylines.push_back({1, {}, 0, -1, {0, 3, 1, 5, 7, 1}, false});
        more.polylines.push_back({1, {}, 0, -1, {0, 4, 1, 5, 8, 1}, false});
        QVERIFY(EditedGeometryShapeExporter::AppendPendingEdits(paths, more, layers, {}).ok);
        // Inside an edit group the two provisioned records share one step: after the earlier undo
        // one step was left, so the stack is back to two and the new step holds two entries.
        m_History->BeginEditGroup();
        m_Copy->ProvisionAfterSave(paths, more);
        m_History->EndEditGroup();
        QCOMPARE(m_History->UndoStack().size(), std::size_t(2));
        QCOMPARE(m_History->UndoStack().back().size(), std::size_t(2));
    }

    // A save builds the records and undo steps on its worker and moves them
    // in at the end: the store, the bounds, the style rows, the steps and
    // their order come out as from the step-by-step provisioning, one step
    // per record after those already on the stack.
    void saveBuiltOnAWorker_landsAsStepByStep_data()
    {
        // Runs the worker test once without and once inside an edit group.
        QTest::addColumn<bool>("inGroup");
        QTest::newRow("outside a group") << false;
        QTest::newRow("inside a group") << true;
    }

    // An earlier save leaves one step on the stack. Then two lines, one on layer 7 which no layer
    // map or catalogue knows, and one point are written to disk. PrepareAfterSave runs on this
    // thread, the static BuildAfterSave on a worker, AdoptAfterSave back here.
    void saveBuiltOnAWorker_landsAsStepByStep()
    {
        QFETCH(bool, inGroup);
        const std::string lines = MakeSlotFile(m_Dir.path(), "lines", SHPT_ARCZ, {{0, 0, 1, 9, 9, 1}}, {1});
        const std::string points = MakeSlotFile(m_Dir.path(), "points", SHPT_POINTZ, {{1, 1, 1}}, {4});
        m_Host->Load("lines", lines);
        m_Host->Load("points", points);
        PendingEdits before;
        before.polylines.push_back({1, {}, 0, -1, {0, 1, 1, 5, 5, 1}, false});
        GeometryBundlePaths paths;
        paths.lines = lines;
        paths.points = points;
        const LayerDbfInfoMap layers{{1, {"Road", 6, 0xFF010203u}}, {4, {"Tree", 1, 0xFF040506u}}};
        QVERIFY(EditedGeometryShapeExporter::AppendPendingEdits(paths, before, layers, {}).ok);
        m_Copy->ProvisionAfterSave(paths, before); // one step already on the stack

        PendingEdits edits;
        edits.polylines.push_back({1, {}, 0, -1, {0, 2, 1, 5, 6, 1}, false});
        // Open three-vertex ring (-3,2,1),(5,40,8),(6,2,1) flagged closed: it gains its first
        // vertex as a fourth and sets the store's bounds to min x -3, max y 40 and max z 8.
        edits.polylines.push_back({7, {}, 0, -1, {-3, 2, 1, 5, 40, 8, 6, 2, 1}, true});
        edits.points.push_back({4, {}, 0, -1, 2, 2, 2});
        QVERIFY(EditedGeometryShapeExporter::AppendPendingEdits(paths, edits, layers, {}).ok);
        if (inGroup)
            m_History->BeginEditGroup();
        LogCapture log;
        SaveProvision provision = m_Copy->PrepareAfterSave(paths);
        // The lambda captures provision and edits by reference, so the worker must be joined
        // before either is used or destroyed.
        std::thread worker([&] { RecordCopy::BuildAfterSave(provision, edits); });
        worker.join();
        QCOMPARE(log.Lines("Edit: ").size(), 3); // told where they were built
        // Adopting raises the host's change count by two, matching the two files that received
        // records.
        const int changesBefore = m_Host->geometryChanges;
        m_Copy->AdoptAfterSave(provision, edits);
        m_History->EndEditGroup();
        QCOMPARE(log.Lines("Edit: ").size(), 3);
        QCOMPARE(m_Host->geometryChanges, changesBefore + 2);

        const LineGeometry& store = m_Host->Store("lines");
        QCOMPARE(store.m_Polylines.size(), std::size_t(4));
        QCOMPARE(store.m_Polylines[2].m_ObjectId, 3);
        QCOMPARE(store.m_Polylines[3].VertexCount(), std::size_t(4)); // closed here
        QCOMPARE(store.m_Styles.size(), std::size_t(2));              // a row for layer 7
        // With no catalogue entry for code 7, the style row is named "Layer 7".
        QCOMPARE(store.m_Styles[1].m_LayerName, std::string("Layer 7"));
        QCOMPARE(store.m_Polylines[3].m_StyleIndex, 1);
        QCOMPARE(store.m_Polylines[2].m_StyleIndex, store.m_Polylines[1].m_StyleIndex);
        QCOMPARE(store.m_BoundsMin[0], -3.0);
        QCOMPARE(store.m_BoundsMax[1], 40.0);
        QCOMPARE(store.m_BoundsMax[2], 8.0);
        // The host's file entry carries the same maximum y of 40 as the store.
        QCOMPARE(m_Host->files[0].bounds[4], 40.0);
        QCOMPARE(m_Host->Store("points").m_Polylines.size(), std::size_t(2));

        // Flattens every entry of every step as "cloud#record" to check their order: the earlier
        // lines#1, then lines#2, lines#3 and points#1.
        std::vector<std::string> order;
        for (const UndoGroup& step : m_History->UndoStack())
            for (const UndoEntry& entry : step) {
                const RecordEdit& edit = std::get<RecordEdit>(entry);
                order.push_back(edit.m_CloudId + "#" + std::to_string(edit.m_RecordIndex));
            }
        QCOMPARE(order, (std::vector<std::string>{"lines#1", "lines#2", "lines#3", "points#1"}));
        // In a group: the earlier step plus one group step. Otherwise one step per record, 1 + 3 =
        // 4.
        QCOMPARE(m_History->UndoStack().size(), std::size_t(inGroup ? 2 : 4));
        // The last step always holds the point. In a group it also holds both new lines, so record
        // 3 is nulled too; otherwise record 3 keeps 4 vertices × 3 = 12 values.
        m_History->Undo();
        QVERIFY(m_Host->Store("points").m_Polylines[1].m_Coords.empty());
        if (inGroup)
            QVERIFY(ShpVertices(Base(lines), 3).empty());
        else
            QCOMPARE(ShpVertices(Base(lines), 3).size(), std::size_t(12));
    }

    // Whatever changed the store while the save was writing, the records
    // land once, each with one step.
    void storeChangedDuringTheSave_recordsLandOnce()
    {
        // Between BuildAfterSave and AdoptAfterSave an unrelated record is pushed and max x raised
        // to 60. Adopt still adds each built record once, after that record, with ids 2 and 3, and
        // keeps the larger bound since the new lines reach only x = 5.
        const std::string lines = MakeSlotFile(m_Dir.path(), "lines", SHPT_ARCZ, {{0, 0, 1, 9, 9, 1}}, {1});
        m_Host->Load("lines", lines);
        PendingEdits edits;
        edits.polylines.push_back({1, {}, 0, -1, {0, 2, 1, 5, 6, 1}, false});
        edits.polylines.push_back({1, {}, 0, -1, {0, 3, 1, 5, 7, 1}, false});
        GeometryBundlePaths paths;
        paths.lines = lines;
        QVERIFY(EditedGeometryShapeExporter::AppendPendingEdits(paths, edits, {{1, {"Road", 6, 0xFF010203u}}}, {}).ok);
        SaveProvision provision = m_Copy->PrepareAfterSave(paths);
        RecordCopy::BuildAfterSave(provision, edits);
        LinePolyline other;
        other.m_Coords = {50, 50, 0, 60, 60, 0};
        m_Host->Store("lines").m_Polylines.push_back(other);
        m_Host->Store("lines").m_BoundsMax[0] = 60.0;
        m_Copy->AdoptAfterSave(provision, edits);
        const LineGeometry& store = m_Host->Store("lines");
        QCOMPARE(store.m_Polylines.size(), std::size_t(4));
        QCOMPARE(store.m_Polylines[2].m_ObjectId, 2);
        QCOMPARE(store.m_Polylines[3].m_ObjectId, 3);
        QCOMPARE(store.m_BoundsMax[0], 60.0);
        QCOMPARE(m_History->UndoStack().size(), std::size_t(2));
    }

    // The file exists on disk but was never loaded into the host, so there is no store to
    // provision and no step is pushed.
    void saveIntoUnloadedFile_recordsNothing()
    {
        const std::string shp = MakeSlotFile(m_Dir.path(), "other", SHPT_POINTZ, {{1, 1, 1}}, {4});
        PendingEdits edits;
        edits.points.push_back({4, {}, 0, -1, 2, 2, 2});
        GeometryBundlePaths paths;
        paths.points = shp;
        QVERIFY(EditedGeometryShapeExporter::AppendPendingEdits(paths, edits, {}, {}).ok);
        m_Copy->ProvisionAfterSave(paths, edits);
        QVERIFY(m_History->UndoStack().empty());
    }

    // Registers a file entry by hand with a fresh empty store. Of the four edits, only the already
    // closed one and the one closed here are kept, with 3 and 4 vertices; the other two are
    // dropped. An unknown layer 42 gets a default style row.
    void provision_rules()
    {
        FakeHost::File& file = m_Host->files.emplace_back();
        file.id = "empty";
        file.path = QDir(m_Dir.path()).filePath("empty.shp").toStdString();
        file.geometry = std::make_unique<LineGeometry>();
        PendingEdits edits;
        edits.polylines.push_back({42, {}, 1, 0, {5, 6, 7, 8, 9, 10, 5, 6, 7}, true}); // already closed
        edits.polylines.push_back({42, {}, 1, 1, {0, 0, 0, 1, 1, 1}, false});          // id taken
        edits.polylines.push_back({42, {}, 0, -1, {0, 0, 0, 1, 1, 1}, false});         // skipped by the writer
        edits.polylines.push_back({1, {}, 3, 2, {2, 2, 2, 3, 2, 2, 3, 3, 2}, true});   // closed here
        // kProvisionPolylines limits provisioning to the polyline edits.
        m_Copy->ProvisionCopiedRecords(m_Host->FindVectorFile("empty"), edits, kProvisionPolylines);
        const LineGeometry& store = *file.geometry;
        QCOMPARE(store.m_Polylines.size(), std::size_t(2));
        QCOMPARE(store.m_Polylines[0].VertexCount(), std::size_t(3));
        QCOMPARE(store.m_Polylines[1].VertexCount(), std::size_t(4));
        QCOMPARE(store.m_Styles[0].m_LayerName, std::string("Layer 42"));
        QCOMPARE(store.m_Styles[0].m_Color, 0xFFCCCCCCu);
        QCOMPARE(store.m_Styles[0].m_TypeMask, std::uint8_t(0));
        // Bounds start at the first vertex, not at the zero bounds of a new store.
        QCOMPARE(store.m_BoundsMin[0], 2.0);
        QCOMPARE(store.m_BoundsMin[1], 2.0);
        QCOMPARE(store.m_BoundsMin[2], 2.0);
        QCOMPARE(store.m_BoundsMax[2], 10.0);
        QCOMPARE(file.bounds[5], 10.0);
        // One undo step for each kept record.
        QCOMPARE(m_History->UndoStack().size(), std::size_t(2));
    }
};

// Registers the test class with the project's test runner.
KORVANE_TEST(RecordCopyTest)
#include "RecordCopyTest.moc"
