#include "EditingFixture.h"
#include "../vectorstore/ShapefileFixtures.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include "editing/RecordCommands.h"
#include "editing/RecordWriter.h"
#include "editing/UndoHistory.h"
#include "editing/ZEdits.h"

#include <QTemporaryDir>
#include <QTest>

#include <shapefil.h>

#include <cmath>
#include <limits>

using namespace korvane;
using namespace korvane::test;

namespace {

std::string Base(const std::string& shp)
{
    return shp.substr(0, shp.size() - 4);
}

std::vector<double> Zs(const std::vector<double>& coords)
{
    std::vector<double> z;
    for (std::size_t i = 2; i < coords.size(); i += 3)
        z.push_back(coords[i]);
    return z;
}

using Positions = std::vector<std::int32_t>;
using Heights = std::vector<double>;

} // namespace

Q_DECLARE_METATYPE(Positions)
Q_DECLARE_METATYPE(Heights)

class ZEditsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_Dir;
    std::unique_ptr<FakeHost> m_Host;
    std::unique_ptr<RecordWriter> m_Writer;
    std::unique_ptr<UndoHistory> m_History;
    std::string m_Lines;

    LineGeometry& Store() { return m_Host->Store("lines"); }

private slots:
    void init()
    {
        m_Host = std::make_unique<FakeHost>();
        m_Host->catalog.Add(LayerDefinition{"Road", kLayerTypePolyline, 1, QColor(1, 2, 3)});
        m_Host->catalog.Add(LayerDefinition{"Kerb", kLayerTypePolyline, 2, QColor(4, 5, 6)});
        m_Writer = std::make_unique<RecordWriter>();
        m_History = std::make_unique<UndoHistory>(*m_Host, *m_Writer);
        m_Lines = MakeSlotFile(MakeTempDir(m_Dir), "lines", SHPT_ARCZ,
                               {{0, 0, 1, 10, 0, 2}, {0, 5, 3, 10, 5, 4}, {0, 7, 9, 10, 7, 9}, {0, 9, 5, 10, 9, 6}},
                               {1, 1, 1, 1});
        m_Host->Load("lines", m_Lines);
        // Deleted in memory: no vertices.
        Store().m_Polylines[2].m_Coords.clear();
    }

    void cleanup()
    {
        m_History.reset();
        m_Writer.reset();
        m_Host.reset();
    }

    void editZ_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<double>("value");
        QTest::addColumn<Positions>("positions");
        QTest::addColumn<Heights>("first");   // heights of record 0 afterwards
        QTest::addColumn<int>("changed");
        QTest::newRow("add") << int(FeatureCoordsWindow::Add) << 1.5 << Positions{0, 1} << Heights{2.5, 3.5} << 2;
        QTest::newRow("subtract a negative value raises")
            << int(FeatureCoordsWindow::Subtract) << -2.0 << Positions{0} << Heights{3, 4} << 1;
        QTest::newRow("set 0") << int(FeatureCoordsWindow::Set) << 0.0 << Positions{0, 1, 3} << Heights{0, 0} << 3;
        // Out of range, negative and deleted positions are skipped.
        QTest::newRow("skips") << int(FeatureCoordsWindow::Add) << 1.0 << Positions{-1, 2, 9, 1} << Heights{1, 2}
                               << 1;
    }
    void editZ()
    {
        QFETCH(int, op);
        QFETCH(double, value);
        QFETCH(Positions, positions);
        QFETCH(Heights, first);
        QFETCH(int, changed);
        LogCapture log;
        std::vector<RecordChange> changes;
        std::string error;
        QVERIFY(EditSelectedZ(*m_Host, *m_Writer, "lines", positions, FeatureCoordsWindow::ZEditOp(op), value, changes,
                              error));
        QVERIFY2(error.empty(), error.c_str());
        QCOMPARE(int(changes.size()), changed);
        QCOMPARE(Zs(Store().m_Polylines[0].m_Coords), first);
        QCOMPARE(Zs(ShpVertices(Base(m_Lines), 0)), first);
        for (const RecordChange& change : changes) {
            QCOMPARE(change.m_CloudId, std::string("lines"));
            QCOMPARE(change.m_After.m_Coords, ShpVertices(Base(m_Lines), change.m_RecordIndex));
        }
        // The log counts the positions given, not the records changed.
        QCOMPARE(log.Lines("Edit Z:").size(), 1);
        QVERIFY(log.Lines("Edit Z:")[0].contains(QString("on %1 record(s) of lines.tif").arg(positions.size())));
        // The dialog keeps its own history: nothing on the main one.
        QVERIFY(m_History->UndoStack().empty());
    }

    void editZ_refusalsChangeNoByte()
    {
        const ShapefileBytes before = Snapshot(m_Lines);
        std::vector<RecordChange> changes;
        std::string error;
        QVERIFY(!EditSelectedZ(*m_Host, *m_Writer, "gone", {0}, FeatureCoordsWindow::Add, 1, changes, error));
        QCOMPARE(error, std::string("Shapefile no longer loaded."));
        Store().m_Polylines[3].m_RecordIndex = -1;
        QVERIFY(!EditSelectedZ(*m_Host, *m_Writer, "lines", {2, 3, 7}, FeatureCoordsWindow::Add, 1, changes, error));
        QCOMPARE(error, std::string("No selected feature could be edited."));
        for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
            error.clear();
            QVERIFY(!EditSelectedZ(*m_Host, *m_Writer, "lines", {0}, FeatureCoordsWindow::Set, bad, changes, error));
            QCOMPARE(error, std::string("No selected feature could be edited."));
        }
        QVERIFY(changes.empty());
        QVERIFY(Snapshot(m_Lines) == before);
    }

    // A write that fails is reported, not dropped; what was written stays.
    void editZ_partialFailureIsReported()
    {
        // Records 1 and 3 claim one record index: the writer refuses both.
        Store().m_Polylines[3].m_RecordIndex = Store().m_Polylines[1].m_RecordIndex;
        std::vector<RecordChange> changes;
        std::string error;
        QVERIFY(EditSelectedZ(*m_Host, *m_Writer, "lines", {0, 1, 3}, FeatureCoordsWindow::Add, 1, changes, error));
        QCOMPARE(changes.size(), std::size_t(1));
        QCOMPARE(Zs(ShpVertices(Base(m_Lines), 0)), (Heights{2, 3}));
        QVERIFY2(QString::fromStdString(error).startsWith("2 of 3 records could not be written: "), error.c_str());
        QVERIFY2(QString::fromStdString(error).contains("one part of a shape of several parts"), error.c_str());

        // Nothing written at all: the count and the reason, and false.
        changes.clear();
        error.clear();
        QVERIFY(!EditSelectedZ(*m_Host, *m_Writer, "lines", {1, 3}, FeatureCoordsWindow::Add, 1, changes, error));
        QVERIFY2(QString::fromStdString(error).startsWith("2 of 2 records could not be written: "), error.c_str());
    }

    void applyChanges_undoRedoRestoresFileAndMemory()
    {
        std::vector<RecordChange> changes;
        std::string error;
        QVERIFY(EditSelectedZ(*m_Host, *m_Writer, "lines", {0, 3}, FeatureCoordsWindow::Set, 7, changes, error));
        QVERIFY(ApplyRecordChanges(*m_Host, *m_Writer, changes, false, error));
        QCOMPARE(Zs(ShpVertices(Base(m_Lines), 3)), (Heights{5, 6}));
        QCOMPARE(Zs(Store().m_Polylines[0].m_Coords), (Heights{1, 2}));
        QVERIFY(ApplyRecordChanges(*m_Host, *m_Writer, changes, true, error));
        QCOMPARE(Zs(ShpVertices(Base(m_Lines), 3)), (Heights{7, 7}));
        QCOMPARE(Zs(Store().m_Polylines[3].m_Coords), (Heights{7, 7}));

        // A change whose record is gone is skipped while the others apply.
        std::vector<RecordChange> mixed = changes;
        mixed.front().m_RecordIndex = 40;
        QVERIFY(ApplyRecordChanges(*m_Host, *m_Writer, mixed, false, error));
        QCOMPARE(Zs(Store().m_Polylines[3].m_Coords), (Heights{5, 6}));
        QCOMPARE(Zs(Store().m_Polylines[0].m_Coords), (Heights{7, 7}));

        QVERIFY(!ApplyRecordChanges(*m_Host, *m_Writer, {}, true, error));
        QCOMPARE(error, std::string("No selected feature could be reverted."));
        QVERIFY(!ApplyRecordChanges(*m_Host, *m_Writer, {mixed.front()}, true, error));
        QCOMPARE(error, std::string("No selected feature could be reverted."));
    }

    // Replaying a change writes its coordinates only: a layer set since, and
    // a deletion since, are kept.
    void applyChanges_keepsLayerAttributesAndDeletions()
    {
        std::vector<RecordChange> changes;
        std::string error;
        QVERIFY(EditSelectedZ(*m_Host, *m_Writer, "lines", {0, 1}, FeatureCoordsWindow::Add, 1, changes, error));
        UndoHistory history(*m_Host, *m_Writer);
        RecordCommands commands(*m_Host, *m_Writer, history);
        QVERIFY(commands.ChangeRecordLayerByCode("lines", 0, 2));
        Store().m_Polylines[0].m_Attributes = {"kept"};
        QVERIFY(commands.DeleteRecord("lines", 1, "Delete"));

        QVERIFY(ApplyRecordChanges(*m_Host, *m_Writer, changes, false, error));
        const LinePolyline& record = Store().m_Polylines[0];
        QCOMPARE(Zs(record.m_Coords), (Heights{1, 2}));
        QCOMPARE(record.m_LayerCode, 2);
        QCOMPARE(record.m_Attributes, std::vector<QString>{"kept"});
        QCOMPARE(DbfInteger(Base(m_Lines), 0, "LAYER"), 2);
        QVERIFY(Store().m_Polylines[1].m_Coords.empty());
        QVERIFY(ShpVertices(Base(m_Lines), 1).empty());
    }
};

KORVANE_TEST(ZEditsTest)
#include "ZEditsTest.moc"
