/*
 * Tests RecordCommands against FakeHost and a three-record ARCZ shapefile, both rebuilt by init
 * before every test function, with a catalogue of layers 1, 2 and 5. The cases check which deletes
 * are refused and the empty slot a delete leaves, layer changes written to the DBF with style
 * reuse and log lines, vertex-move commits and their rollback, log formats for each transform
 * kind, and FinishCoordsEdit on accept and cancel. Snapshot comparisons prove that a refused
 * command leaves the .shp, .shx and .dbf byte-identical. LogCapture picks out the info lines of
 * one command by their prefix.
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
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <shapefil.h>

using namespace korvane;
using namespace korvane::test;

namespace {

std::string Base(const std::string& shp)
{
    // Drops the last four characters, so the argument must end in ".shp".
    return shp.substr(0, shp.size() - 4);
}

// Every test layer is a polyline layer; the colour is taken as ARGB.
LayerDefinition Layer(int code, const char* name, QRgb color)
{
    return LayerDefinition{name, kLayerTypePolyline, code, QColor::fromRgba(color)};
}

} // namespace

class RecordCommandsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_Dir;
    // Each object below is built from the ones above it, and cleanup tears them down in reverse
    // order.
    std::unique_ptr<FakeHost> m_Host;
    std::unique_ptr<RecordWriter> m_Writer;
    std::unique_ptr<UndoHistory> m_History;
    std::unique_ptr<RecordCommands> m_Commands;
    std::string m_Lines;

    LineGeometry& Store() { return m_Host->Store("lines"); }

private slots:
    void init()
    {
        m_Host = std::make_unique<FakeHost>();
        m_Host->catalog.Add(Layer(1, "Road", 0xFF102030));
        m_Host->catalog.Add(Layer(2, "Kerb", 0xFF405060));
        m_Host->catalog.Add(Layer(5, "Fence", 0xFFA0B0C0));
        m_Writer = std::make_unique<RecordWriter>();
        m_History = std::make_unique<UndoHistory>(*m_Host, *m_Writer);
        m_Commands = std::make_unique<RecordCommands>(*m_Host, *m_Writer, *m_History);
        // Three two-vertex lines at y = 0, 5 and 9 with Z 1, 2 and 3, on layers 1, 1 and 2.
        m_Lines = MakeSlotFile(MakeTempDir(m_Dir), "lines", SHPT_ARCZ,
                               {{0, 0, 1, 10, 0, 1}, {0, 5, 2, 10, 5, 2}, {0, 9, 3, 10, 9, 3}}, {1, 1, 2});
        m_Host->Load("lines", m_Lines);
    }

    void cleanup()
    {
        // Reset in the reverse of the order init built them.
        m_Commands.reset();
        m_History.reset();
        m_Writer.reset();
        m_Host.reset();
    }

    void delete_refusals()
    {
        const ShapefileBytes before = Snapshot(m_Lines);
        // Index 3 is past the three records, and -1 is below them.
        QVERIFY(!m_Commands->DeleteRecord("lines", 3, "Delete"));
        QVERIFY(!m_Commands->DeleteRecord("lines", -1, "Delete"));
        QVERIFY(!m_Commands->DeleteRecord("missing", 0, "Delete"));
        // A path that does not end in .shp is refused as well.
        m_Host->files[0].path = Base(m_Lines) + ".dxf";
        QVERIFY(!m_Commands->DeleteRecord("lines", 0, "Delete"));
        // These four refusals are silent: no warning reaches the host.
        QVERIFY(m_Host->warnings.isEmpty());
        m_Host->files[0].path = m_Lines;

        // A record not yet written to disk is refused with a warning titled by the caller's label.
        Store().m_Polylines[2].m_RecordIndex = -1;
        QVERIFY(!m_Commands->DeleteRecord("lines", 2, "Delete Point"));
        QCOMPARE(m_Host->warnings, QStringList{"Delete Point: Cannot delete a record that has not been persisted to "
                                               "the shapefile yet (m_RecordIndex < 0)."});
        // After the refusal the record keeps its two vertices, the files are unchanged and there
        // is no undo entry.
        QCOMPARE(Store().m_Polylines[2].VertexCount(), std::size_t(2));
        QVERIFY(Snapshot(m_Lines) == before);
        QVERIFY(m_History->UndoStack().empty());
    }

    void delete_keepsPositionsAndTellsTheWindows()
    {
        QVERIFY(m_Commands->DeleteRecord("lines", 1, "Delete"));
        // The slot stays in place with empty coordinates and its layer, so later records keep
        // their positions and ids.
        QCOMPARE(Store().m_Polylines.size(), std::size_t(3));
        QVERIFY(Store().m_Polylines[1].m_Coords.empty());
        QCOMPARE(Store().m_Polylines[1].m_LayerCode, 1);
        QCOMPARE(Store().m_Polylines[2].m_ObjectId, 3);
        QCOMPARE(m_Host->removed.size(), std::size_t(1));
        QCOMPARE(m_History->UndoStack().size(), std::size_t(1));
        // The file on disk still holds three records after the delete.
        QCOMPARE(ShpRecordCount(Base(m_Lines)), 3);
    }

    void changeLayer_writesTheDbfAndReusesStyles()
    {
        LogCapture log;
        // Asking for the layer the record already has succeeds but logs nothing.
        QVERIFY(m_Commands->ChangeRecordLayerByCode("lines", 0, 1)); // already that layer
        QVERIFY(log.Lines("Set Layer").isEmpty());

        const std::size_t styles = Store().m_Styles.size();
        // Record 2 is already on layer 2, so its style row is reused and no new row is added.
        QVERIFY(m_Commands->ChangeRecordLayerByCode("lines", 0, 2)); // reuses record 2's row
        QCOMPARE(Store().m_Styles.size(), styles);
        QCOMPARE(Store().m_Polylines[0].m_StyleIndex, Store().m_Polylines[2].m_StyleIndex);
        QCOMPARE(DbfInteger(Base(m_Lines), 0, "LAYER"), 2);
        QCOMPARE(DbfString(Base(m_Lines), 0, "LNAME"), std::string("Kerb"));
        // LNAME and LCOLOR come from the catalogue entry for code 2 (0xFF405060).
        QCOMPARE(DbfString(Base(m_Lines), 0, "LCOLOR"), std::string("#FF405060"));

        // No record in the file uses layer 5 yet, so one new style row named after the layer is
        // added.
        QVERIFY(m_Commands->ChangeRecordLayerByCode("lines", 1, 5)); // new to the file: one row more
        QCOMPARE(Store().m_Styles.size(), styles + 1);
        QCOMPARE(Store().m_Styles.back().m_LayerName, std::string("Fence"));
        QCOMPARE(Store().m_Polylines[1].m_LayerCode, 5);
        // The log numbers records from 1, so index 0 is logged as "#1".
        QCOMPARE(log.Lines("Set Layer"), (QStringList{"Set Layer: lines.shp #1 layer 1 \u2192 2",
                                                      "Set Layer: lines.shp #2 layer 1 \u2192 5"}));
        QVERIFY(m_History->UndoStack().empty()); // not undoable
        // Code 99 is not in the catalogue, so the change is refused.
        QVERIFY(!m_Commands->ChangeRecordLayerByCode("lines", 1, 99)); // not in the catalogue
    }

    void changeLayer_refusals_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("warning");
        // %1 stands for the base path and is filled in by the test; "record 2" is index 1 counted
        // from 1.
        QTest::newRow("unwritten record") << "unwritten"
                                          << "Change Layer: Cannot change the layer of a record that has not been "
                                             "persisted to the shapefile yet (m_RecordIndex < 0).";
        QTest::newRow("missing DBF") << "no-dbf"
                                     << "Change Layer: Failed to write layer metadata to DBF for record 2:\n"
                                        "Could not open DBF for writing: %1.dbf";
        QTest::newRow("no LAYER column") << "no-layer"
                                         << "Change Layer: Failed to write layer metadata to DBF for record 2:\n"
                                            "The DBF has no LAYER column, so a layer cannot be stored in it: %1.dbf";
    }

    void changeLayer_refusals()
    {
        QFETCH(QString, damage);
        QFETCH(QString, warning);
        if (damage == "unwritten") {
            Store().m_Polylines[1].m_RecordIndex = -1;
        } else if (damage == "no-dbf") {
            QVERIFY(QFile::remove(QString::fromStdString(Base(m_Lines) + ".dbf")));
        } else {
            // Replaces the fixture with two shapes and only a NAME column, so the DBF has no LAYER
            // field.
            QVERIFY(WriteShapefile(Base(m_Lines), SHPT_ARCZ,
                                   {{SHPT_ARCZ, {0}, {0, 0, 0, 1, 1, 1}}, {SHPT_ARCZ, {0}, {0, 0, 0, 2, 2, 2}}},
                                   {{"NAME", FTString, 10, 0}}, {{"a"}, {"b"}}));
        }
        // Taken after the damage, so the check below covers only what the refused command might
        // write.
        const ShapefileBytes before = Snapshot(m_Lines);
        LogCapture log;
        QVERIFY(!m_Commands->ChangeRecordLayerByCode("lines", 1, 5));
        QCOMPARE(m_Host->warnings, QStringList{warning.arg(QString::fromStdString(Base(m_Lines)))});
        // One log line is expected even though the change is refused.
        QCOMPARE(log.Lines("Set Layer").size(), 1); // logged before the refusal
        // The record keeps layer 1 in memory.
        QCOMPARE(Store().m_Polylines[1].m_LayerCode, 1);
        QVERIFY(Snapshot(m_Lines) == before);
    }

    // The DBF row is the whole shape's, so every part of it takes the layer.
    void changeLayer_ofOnePart_changesEveryPartInMemory()
    {
        const std::string multi = QDir(m_Dir.path()).filePath("multi").toStdString();
        // One shape with two parts that start at vertices 0 and 2, so it loads as several entries
        // that share one DBF row.
        QVERIFY(WriteShapefile(multi, SHPT_ARCZ, {{SHPT_ARCZ, {0, 2}, {0, 0, 0, 1, 1, 1, 5, 5, 5, 6, 6, 6}}},
                               SlotFrameworkFields(), {{"1", "1", "1", "Road", "2", "#FF102030"}}));
        m_Host->Load("multi", multi + ".shp");
        // Changing the layer of index 1, the second part.
        QVERIFY(m_Commands->ChangeRecordLayerByCode("multi", 1, 2));
        for (const LinePolyline& part : m_Host->Store("multi").m_Polylines)
            QCOMPARE(part.m_LayerCode, 2);
        QCOMPARE(DbfInteger(multi, 0, "LAYER"), 2);
        // Four vertices of three doubles each: 12 values.
        QCOMPARE(ShpVertices(multi, 0).size(), std::size_t(12)); // both parts stay on disk
    }

    void commitMove_writesAndRecords()
    {
        std::optional<EditTarget> pending = EditTarget{"lines", m_Lines, 0, 1, Store().m_Polylines[0]};
        Store().m_Polylines[0].m_Coords = {0, 0, 1, 12, 3, 4};
        LogCapture log;
        m_Commands->CommitMove(pending);
        // A commit consumes the pending target.
        QVERIFY(!pending);
        QCOMPARE(log.Lines("Move Vertex"),
            QStringList { "Move Vertex: lines.shp #1 vertex 2 (10.000, 0.000, 1.000) \u2192 (12.000, 3.000, 4.000)" });
        QCOMPARE(ShpVertices(Base(m_Lines), 0), (std::vector<double>{0, 0, 1, 12, 3, 4}));
        QCOMPARE(m_History->UndoStack().size(), std::size_t(1));
        // The single undo entry writes the old vertex back to the file.
        m_History->Undo();
        QCOMPARE(ShpVertices(Base(m_Lines), 0), (std::vector<double>{0, 0, 1, 10, 0, 1}));
    }

    void commitMove_failurePutsTheVertexBack()
    {
        const LinePolyline saved = Store().m_Polylines[0];
        std::optional<EditTarget> pending = EditTarget{"lines", m_Lines, 0, 1, saved};
        Store().m_Polylines[0].m_Coords = {0, 0, 1, 12, 3, 4};
        // Without the .shx the in-place rewrite cannot open the shapefile, so the commit fails.
        QVERIFY(QFile::remove(QString::fromStdString(Base(m_Lines) + ".shx")));
        m_Commands->CommitMove(pending);
        // On failure the store gets the saved coordinates back, there is one warning and there is
        // no undo entry.
        QCOMPARE(Store().m_Polylines[0].m_Coords, saved.m_Coords);
        QCOMPARE(m_Host->warnings.size(), 1);
        QVERIFY2(m_Host->warnings[0].startsWith("Move Vertex: Failed to rewrite shapefile record:\n"
                                                "Failed to open shapefile for in-place edit: "),
                 qPrintable(m_Host->warnings[0]));
        QVERIFY(m_History->UndoStack().empty());
    }

    void commitTransform_logsByKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("commitsFromMenu");
        // Move is not committed by CommitPendingRotateScale and needs CommitTransform instead;
        // Scale and Rotate are committed from the menu.
        QTest::newRow("move") << int(TransformKind::Move) << "Move: lines.shp #2 by (1.000, 2.000, 0.500)" << false;
        QTest::newRow("scale") << int(TransformKind::Scale) << "Scale: lines.shp #2 \u00d71.5000 about (3.000, 4.000)"
                               << true;
        QTest::newRow("rotate") << int(TransformKind::Rotate)
                                << "Rotate: lines.shp #2 by 90.00\u00b0 about (3.000, 4.000)" << true;
    }

    void commitTransform_logsByKind()
    {
        QFETCH(int, kind);
        QFETCH(QString, line);
        QFETCH(bool, commitsFromMenu);
        PendingTransform t;
        t.kind = static_cast<TransformKind>(kind);
        t.fileId = "lines";
        t.shpPath = m_Lines;
        t.polylineIndex = 1;
        t.saved = Store().m_Polylines[1];
        t.offset[0] = 1;
        t.offset[1] = 2;
        t.offset[2] = 0.5;
        t.pivot[0] = 3;
        t.pivot[1] = 4;
        t.scale = 1.5;
        // Pi / 2 radians, which the rotate log prints as 90.00°.
        t.angle = 1.5707963267948966;
        Store().m_Polylines[1].m_Coords = {1, 1, 1, 2, 2, 2};
        LogCapture log;
        QCOMPARE(m_Commands->CommitPendingRotateScale(&t), commitsFromMenu);
        if (!commitsFromMenu)
            QVERIFY(m_Commands->CommitTransform(&t, "Move"));
        QCOMPARE(log.Lines(line.section(':', 0, 0)), QStringList{line});
        // The record's current coordinates are what ends up on disk.
        QCOMPARE(ShpVertices(Base(m_Lines), 1), (std::vector<double>{1, 1, 1, 2, 2, 2}));
    }

    void commitPendingRotateScale_ignoresCopy()
    {
        PendingTransform t;
        t.kind = TransformKind::Copy;
        t.fileId = "lines";
        t.shpPath = m_Lines;
        t.polylineIndex = 0;
        const ShapefileBytes before = Snapshot(m_Lines);
        // A Copy transform is not committed and the files stay byte-identical.
        QVERIFY(!m_Commands->CommitPendingRotateScale(&t));
        QVERIFY(Snapshot(m_Lines) == before);
    }

    void finishCoordsEdit_acceptAndCancel()
    {
        const LinePolyline initial = Store().m_Polylines[0];
        LinePolyline same = initial;
        same.m_Attributes = {"differs"};
        // Only the coordinates are compared, so a difference in attributes alone adds no step.
        m_Commands->FinishCoordsEdit("lines", 0, initial, same, true);
        QVERIFY(m_History->UndoStack().empty()); // equal coordinates record nothing

        LinePolyline edited = initial;
        edited.m_Coords[2] = 9;
        std::string error;
        // Writes the edited Z of vertex 0 to disk and to the store the way a window edit would,
        // before the finish call.
        QVERIFY(RewriteShapefileRecord(m_Lines, 0, edited.m_Coords, error));
        Store().m_Polylines[0].m_Coords = edited.m_Coords;
        m_Commands->FinishCoordsEdit("lines", 0, initial, edited, true);
        QCOMPARE(m_History->UndoStack().size(), std::size_t(1));

        // Cancel: the coordinates go back, a layer given meanwhile stays.
        Store().m_Polylines[0].m_LayerCode = 2;
        m_Commands->FinishCoordsEdit("lines", 0, initial, edited, false);
        // Cancel writes the initial coordinates back to disk and memory without adding a step.
        QCOMPARE(ShpVertices(Base(m_Lines), 0), initial.m_Coords);
        QCOMPARE(Store().m_Polylines[0].m_Coords, initial.m_Coords);
        QCOMPARE(Store().m_Polylines[0].m_LayerCode, 2);
        QCOMPARE(m_History->UndoStack().size(), std::size_t(1));
    }
};

KORVANE_TEST(RecordCommandsTest)
#include "RecordCommandsTest.moc"
