/*
 * Tests string attribute writes into the DBF beside a shapefile, the ShapeDataModel table that
 * maps store records to rows with measures and attribute columns, and the ShapeDataDialog. The
 * dialog drives Z edits, keeps its own undo and redo, and reports selection and layer changes to a
 * ShapeDataHost. A fake host wraps the FakeHost file registry, logs every call the dialog makes
 * and performs scripted Z edits on the store, so undo and redo can be checked through the
 * coordinates. Fixtures write a four-record polyline file; LoadWithDeleted reloads it with the
 * third record emptied, which the table must skip. dbfdump and ogrinfo confirm what was stored.
 */
#include "EditingFixture.h"
#include "../vectorstore/Oracles.h"
#include "../vectorstore/ShapefileFixtures.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include "editing/DbfAttributeWrite.h"
#include "editing/ShapeDataDialog.h"
#include "editing/ShapeDataHost.h"
#include "editing/ShapeDataModel.h"
#include "vectorstore/ShapefileReader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <shapefil.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// The user columns in the order the fixture appends them; passed to the loader, the model and the
// dialog so their attribute columns line up with the DBF.
const std::vector<QString> kSchema = {"NAME", "CODE", "NOTE"};

// A polyline file with the slot columns and three user columns: NAME (50
// wide), CODE (8 wide, a narrow column of an outside DBF) and NOTE.
std::string MakeAttributeFile(const QString& dir, const char* name)
{
    const std::string base = QDir(dir).filePath(QString::fromLatin1(name)).toStdString();
    std::vector<FixtureField> fields = SlotFrameworkFields();
    fields.push_back({"NAME", FTString, 50, 0});
    fields.push_back({"CODE", FTString, 8, 0});
    fields.push_back({"NOTE", FTString, 50, 0});
    // Four lines as flat xyz triples; the last has three vertices, (0,9,3),(4,9,3),(4,12,3), with
    // a length of 4 + 3 = 7.
    const std::vector<std::vector<double>> lines = {
        {0, 0, 1, 10, 0, 1}, {0, 5, 2, 10, 5, 2}, {0, 7, 2, 10, 7, 2}, {0, 9, 3, 4, 9, 3, 4, 12, 3}};
    std::vector<FixtureShape> shapes;
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        shapes.push_back({lines[i].empty() ? 0 : SHPT_ARCZ,
                          lines[i].empty() ? std::vector<int>{} : std::vector<int>{0}, lines[i]});
        // Slot values first, with the 1-based ID i + 1, layer "L1" and colour "#FF112233". Then
        // NAME "n0" to "n3", CODE "c" and an empty NOTE.
        rows.push_back({std::to_string(i + 1), "1", "1", "L1", "2", "#FF112233", "n" + std::to_string(i), "c", ""});
    }
    if (!WriteShapefile(base, SHPT_ARCZ, shapes, fields, rows))
        qFatal("cannot write %s", base.c_str());
    // The .cpg marks the DBF as UTF-8, so outside readers decode the multi-byte test values as
    // UTF-8.
    WriteAll(QString::fromStdString(base + ".cpg"), "UTF-8");
    return base + ".shp";
}

// The window as the dialog sees it: files by id, a catalogue, the calls it
// made, and scripted Z edits that change the store.
class FakeShapeHost : public ShapeDataHost
{
public:
    // The file registry and catalogue this host looks stores up in; the vectors and counters below
    // log each call the dialog makes.
    FakeHost files;
    QStringList warnings;
    std::vector<std::pair<std::string, int>> selections;
    std::vector<int> armedKinds;
    std::vector<std::tuple<std::string, int, int>> layerChanges;
    std::vector<std::pair<std::string, int>> edited;
    std::vector<std::vector<int>> zEdits;
    int applied = 0;
    int flashes = 0;

    LineGeometry* FindStore(const std::string& id) override { return files.FindVectorFile(id).geometry; }
    const LayerTable* LayerCatalog() override { return &files.catalog; }
    void Warn(const QString& title, const QString& text) override { warnings << title + ": " + text; }
    void SetGeometrySelection(const std::string& id, int position) override { selections.emplace_back(id, position); }
    void FlashSelection() override { ++flashes; }
    void ArmSelectKind(int kind) override { armedKinds.push_back(kind); }
    void ShowRecordAttributes(const std::string&, int) override {}
    void FocusCameraOn(double, double, double) override {}
    void OpenCoordsWindow(const std::string&, int) override {}
    void ChangeRecordLayerByCode(const std::string& id, int position, int code) override
    {
        layerChanges.emplace_back(id, position, code);
    }
    void OnShapeDataEdited(const std::string& id, int position) override { edited.emplace_back(id, position); }
    // Sets the z of every vertex of each named position to `value`, keeping before and after
    // copies for undo. An empty position list fails with a message. The value 99 succeeds but also
    // reports a partial failure, to drive the dialog's warning path.
    bool EditSelectedZ(const std::string& id, const std::vector<int>& positions, int, double value,
                       std::vector<RecordChange>& changes, std::string& error) override
    {
        zEdits.push_back(positions);
        if (positions.empty()) {
            error = "No selected feature could be edited.";
            return false;
        }
        for (int position : positions) {
            LinePolyline& record = files.Store(id).m_Polylines[static_cast<std::size_t>(position)];
            RecordChange change{id, record.m_RecordIndex, record, record};
            // Coordinates are xyz triples, so z sits at 2, 5, 8 and so on.
            for (std::size_t v = 2; v < change.m_After.m_Coords.size(); v += 3)
                change.m_After.m_Coords[v] = value;
            record = change.m_After;
            changes.push_back(change);
        }
        if (value == 99.0)
            error = "1 of 2 records could not be written: disk full";
        return true;
    }
    // Undo and redo match records by record index, not store position, restoring the before or
    // after copy; `applied` counts the calls.
    bool ApplyRecordChanges(const std::vector<RecordChange>& changes, bool redo, std::string&) override
    {
        for (const RecordChange& change : changes) {
            for (LinePolyline& record : files.Store(change.m_CloudId).m_Polylines) {
                if (record.m_RecordIndex == change.m_RecordIndex)
                    record = redo ? change.m_After : change.m_Before;
            }
        }
        ++applied;
        return true;
    }
};

// Returns the tool's output, or a message in its place, so a failed pattern check prints why.
QString DbfDump(const std::string& dbf)
{
    const QString program = FindProgram(QStringLiteral("dbfdump"));
    if (program.isEmpty())
        return QStringLiteral("dbfdump (shapelib tools) is not installed");
    QString out;
    // The -m output puts each field on its own line, which the per-line pattern in the first test
    // relies on.
    if (!RunProgram(program, {QStringLiteral("-m"), QString::fromStdString(dbf)}, &out))
        return QStringLiteral("dbfdump failed");
    return out;
}

QString OgrInfo(const std::string& shp)
{
    const QString program = FindProgram(QStringLiteral("ogrinfo"));
    if (program.isEmpty())
        return QStringLiteral("ogrinfo (gdal-bin) is not installed");
    QString out;
    // Without -so, ogrinfo lists every feature with its field values, which the checks search for.
    if (!RunProgram(program, {QStringLiteral("-ro"), QStringLiteral("-al"), QString::fromStdString(shp)}, &out))
        return QStringLiteral("ogrinfo failed");
    return out;
}

// Loads the file with its third record deleted: it keeps its position in
// the store, with no vertices.
void LoadWithDeleted(FakeHost& host, const std::string& id, const std::string& shp)
{
    // Load registers the file, then its store is replaced by a fresh LoadShapefile read with the
    // schema, so records carry their attribute values.
    LineGeometry& store = *host.Load(id, shp).geometry;
    store = LineGeometry();
    if (!LoadShapefile(shp, store, nullptr, nullptr, kSchema))
        qFatal("cannot load %s", shp.c_str());
    // Position 2 stays in the store with no coordinates, which the model treats as deleted.
    store.m_Polylines[2].m_Coords.clear();
}

std::string Base(const std::string& shp)
{
    return shp.substr(0, shp.size() - 4);
}

// Finds a dialog button by object name; yields null if no such child exists.
QPushButton* Button(QWidget& dialog, const char* name)
{
    return dialog.findChild<QPushButton*>(QString::fromLatin1(name));
}

} // namespace

class ShapeDataTest : public QObject
{
    Q_OBJECT

private slots:
    // A value lands in the DBF beside the .shp of a dotted name, as UTF-8 cut
    // at a character boundary to the column's width; outside readers agree.
    void attributeWritesReachTheRightDbf()
    {
        QTemporaryDir dir;
        // The dotted name checks that the DBF path keeps the whole stem "survey.2024".
        const std::string shp = MakeAttributeFile(MakeTempDir(dir), "survey.2024");
        const std::string base = Base(shp);
        const QString sixty = QString(60, QLatin1Char('a'));
        const QString utf8 = QString::fromUtf8("Șosea Ürgüp");
        // CODE is 8 bytes wide: "ĂĂĂĂĂ" is 10 bytes; the cut keeps 4 whole characters.
        const QString wide = QString::fromUtf8("ĂĂĂĂĂ");
        struct Case {
            int record;
            const char* column;
            QString value;
            QString stored;
        };
        const Case cases[] = {
            {0, "NAME", sixty, QString(50, QLatin1Char('a'))},
            {1, "NAME", utf8, utf8},
            {3, "CODE", wide, QString::fromUtf8("ĂĂĂĂ")},
        };
        // Each write must succeed; the stored values are read back afterwards.
        for (const Case& c : cases) {
            QString error;
            QVERIFY2(WriteDbfStringAttribute(QString::fromStdString(shp), c.record, c.column, c.value, &error),
                     qPrintable(error));
        }
        // A stem cut at the first dot would have produced survey.dbf.
        QVERIFY(!QFileInfo::exists(QDir(dir.path()).filePath("survey.dbf")));
        for (const Case& c : cases)
            QCOMPARE(QString::fromStdString(DbfString(base, c.record, c.column)), c.stored);

        const QString dump = DbfDump(base + ".dbf");
        // dbfdump shows exactly 50 'a's for NAME, the column's width.
        QVERIFY2(dump.contains(QRegularExpression(QStringLiteral("^NAME *: a{50} *$"),
                                                  QRegularExpression::MultilineOption)),
                 qPrintable(dump));
        const QString info = OgrInfo(shp);
        QVERIFY2(info.contains(QStringLiteral("NAME (String) = ") + utf8), qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("CODE (String) = ") + QString::fromUtf8("ĂĂĂĂ")), qPrintable(info));
    }

    // Every refusal names its cause and leaves the DBF's bytes as they were.
    void attributeWriteRefusals()
    {
        QTemporaryDir dir;
        const std::string shp = MakeAttributeFile(MakeTempDir(dir), "roads");
        const QByteArray before = ReadAll(Base(shp) + ".dbf");
        struct Case {
            QString path;
            int record;
            const char* column;
            const char* error;
        };
        const QString path = QString::fromStdString(shp);
        // Out-of-range records are reported 1-based: index 4 of a four-record file names record 5,
        // and -1 names record 0.
        const Case cases[] = {
            {QString(), 0, "NAME", "Invalid shapefile path."},
            {QDir(dir.path()).filePath("missing.shp"), 0, "NAME", "Could not open DBF for writing."},
            {path, 0, "WIDTH", "DBF has no WIDTH column."},
            {path, 4, "NAME", "DBF has no record 5."},
            {path, -1, "NAME", "DBF has no record 0."},
        };
        for (const Case& c : cases) {
            QString error;
            QVERIFY(!WriteDbfStringAttribute(c.path, c.record, c.column, QStringLiteral("x"), &error));
            QCOMPARE(error, QString::fromLatin1(c.error));
        }
        // No refusal touched the DBF: its bytes and its four records are unchanged.
        QCOMPARE(ReadAll(Base(shp) + ".dbf"), before);
        QCOMPARE(DbfRecordCount(Base(shp)), 4);
    }

    // The table skips deleted records, maps view rows to store positions and
    // shows the measures; the totals add every record.
    void modelRowsColumnsAndTotals()
    {
        QTemporaryDir dir;
        FakeShapeHost host;
        const std::string shp = MakeAttributeFile(MakeTempDir(dir), "roads");
        LoadWithDeleted(host.files, "roads", shp);
        LineGeometry& store = host.files.Store("roads");
        // A degenerate polygon: closed, zero area, a perimeter of 20.
        LinePolyline flat = store.m_Polylines[0];
        flat.m_Closed = true;
        flat.m_Coords = {0, 0, 0, 5, 0, 0, 0, 0, 0};
        store.m_Polylines.push_back(flat);

        // The model reaches stores only through this lookup, so unloading a file shows up in the
        // model at once.
        const auto lookup = [&host](const std::string& id) { return host.FindStore(id); };
        ShapeDataModel model(0, lookup, {});
        // Built with 1 in place of 0, this model shows one totals row once given a source.
        ShapeDataModel totals(1, lookup, {});
        // Eight fixed columns; the three schema columns go at 7 to 9 and Coords moves to 10.
        QCOMPARE(model.columnCount(), 8);
        model.SetAttributeSchema(kSchema);
        QCOMPARE(model.columnCount(), 11);
        QCOMPARE(model.headerData(7, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("NAME"));
        QCOMPARE(model.headerData(10, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Coords"));
        QCOMPARE(totals.rowCount(), 0);
        model.SetSource(QString::fromStdString(shp), "roads");
        totals.SetSource(QString::fromStdString(shp), "roads");

        // Five store positions minus the deleted one give four rows. Row 2 skips to position 3,
        // and a row past the end maps to -1.
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.TargetForRow(2).position, 3);
        QCOMPARE(model.TargetForRow(4).position, -1);
        // Column 0 shows the record's ID: position 3 holds ID 4.
        QCOMPARE(model.index(2, 0).data().toInt(), 4);
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("Polyline"));
        // An open line has no area: a dash is displayed and the edit value is empty.
        QCOMPARE(model.index(0, 5).data().toString(), QStringLiteral("\u2014"));
        QCOMPARE(model.index(0, 5).data(Qt::EditRole).toString(), QString());
        QCOMPARE(model.index(0, 6).data().toDouble(), 10.0);
        // The colour shows without its alpha byte: "#FF112233" becomes "#112233".
        QCOMPARE(model.index(0, 4).data().toString(), QStringLiteral("#112233"));
        // Row 3 is the appended closed record: it reads as a polygon and still shows a dash for
        // area.
        QCOMPARE(model.index(3, 1).data().toString(), QStringLiteral("Polygon"));
        QCOMPARE(model.index(3, 5).data().toString(), QStringLiteral("\u2014"));
        QCOMPARE(model.index(3, 6).data().toDouble(), 10.0);
        QCOMPARE(model.index(1, 7).data().toString(), QStringLiteral("n1"));
        // Coords cells are enabled only, not selectable or editable; attribute cells are editable,
        // measures are not.
        QCOMPARE(model.flags(model.index(0, 10)), Qt::ItemIsEnabled);
        QVERIFY(model.flags(model.index(0, 7)) & Qt::ItemIsEditable);
        QVERIFY(!(model.flags(model.index(0, 5)) & Qt::ItemIsEditable));

        QCOMPARE(totals.rowCount(), 1);
        QCOMPARE(totals.index(0, 1).data().toString(), QStringLiteral("Total"));
        QCOMPARE(totals.index(0, 5).data().toDouble(), 0.0);
        // Lengths of every record: 10 + 10 + 7 (the three-vertex line) + 10 (the appended record);
        // the deleted record adds nothing and the area total is 0.
        QCOMPARE(totals.index(0, 6).data().toDouble(), 10.0 + 10.0 + 7.0 + 10.0);
        QCOMPARE(totals.flags(totals.index(0, 1)), Qt::ItemIsEnabled);

        // A store that shrinks or vanishes under the model reads empty.
        store.m_Polylines.resize(2);
        QVERIFY(!model.index(2, 0).data().isValid());
        // After unloading, every cell is invalid and edits are refused.
        host.files.Unload("roads");
        for (int row = 0; row < model.rowCount(); ++row) {
            for (int column = 0; column < model.columnCount(); ++column)
                QVERIFY(!model.index(row, column).data().isValid());
        }
        QVERIFY(!model.setData(model.index(0, 7), QStringLiteral("x"), Qt::EditRole));
    }

    // Attribute cells write straight into the DBF; an unsaved record or a
    // column the DBF lacks is refused with a message and nothing changes.
    void modelAttributeEdits()
    {
        QTemporaryDir dir;
        FakeShapeHost host;
        const std::string shp = MakeAttributeFile(MakeTempDir(dir), "survey.2024");
        LoadWithDeleted(host.files, "roads", shp);
        LineGeometry& store = host.files.Store("roads");
        QStringList warnings;
        ShapeDataModel model(
            0, [&host](const std::string& id) { return host.FindStore(id); },
            [&warnings](const QString& title, const QString& text) { warnings << title + ": " + text; });
        // WIDTH is not in the DBF; columns 7 to 10 are NAME, CODE, NOTE and WIDTH.
        model.SetAttributeSchema({"NAME", "CODE", "NOTE", "WIDTH"});
        model.SetSource(QString::fromStdString(shp), "roads");
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        // Column 9 is NOTE: the value reaches both the DBF and the record's third stored
        // attribute, and one dataChanged is emitted.
        QVERIFY(model.setData(model.index(0, 9), QString::fromUtf8("trotuar îngust"), Qt::EditRole));
        QCOMPARE(QString::fromStdString(DbfString(Base(shp), 0, "NOTE")), QString::fromUtf8("trotuar îngust"));
        QCOMPARE(store.m_Polylines[0].m_Attributes.size(), std::size_t(3));
        QCOMPARE(store.m_Polylines[0].m_Attributes[2], QString::fromUtf8("trotuar îngust"));
        QCOMPARE(changed.count(), 1);

        // Snapshot after the NOTE write; the refused edits below must leave these bytes as they
        // are.
        const QByteArray dbf = ReadAll(Base(shp) + ".dbf");
        // Record 4 (index 3) lacks WIDTH: the message names record 4 and the file.
        QVERIFY(!model.setData(model.index(2, 10), QStringLiteral("3.5"), Qt::EditRole));
        QCOMPARE(warnings.value(0), QStringLiteral("Edit failed: Failed to update WIDTH for record 4 in "
                                                   "survey.2024.shp:\nDBF has no WIDTH column."));
        // A record index of -1 marks a record not yet in the file, so its edit is refused and its
        // attribute stays "n1".
        store.m_Polylines[1].m_RecordIndex = -1;
        QVERIFY(!model.setData(model.index(1, 7), QStringLiteral("x"), Qt::EditRole));
        QVERIFY(warnings.value(1).contains(QStringLiteral("has not been persisted")));
        QCOMPARE(store.m_Polylines[1].m_Attributes[0], QStringLiteral("n1"));
        QCOMPARE(ReadAll(Base(shp) + ".dbf"), dbf);

        // A layer cell only reports the code; a non-number is refused.
        QSignalSpy layer(&model, &ShapeDataModel::LayerEdited);
        // Column 3 is the layer. The signal carries the view row (1) and the code (5); a
        // non-number emits nothing.
        QVERIFY(model.setData(model.index(1, 3), 5, Qt::EditRole));
        QVERIFY(!model.setData(model.index(1, 3), QStringLiteral("five"), Qt::EditRole));
        QCOMPARE(layer.count(), 1);
        QCOMPARE(layer.at(0).at(0).toInt(), 1);
        QCOMPARE(layer.at(0).at(1).toInt(), 5);
    }

    // No shapefile: nothing to show and nothing to press.
    void emptyDialog()
    {
        FakeShapeHost host;
        // The dialog holds this stack host; like the other dialog tests, this one ends by calling
        // DetachHost.
        ShapeDataDialog dialog(host);
        dialog.SetSources({});
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Shape DBF Data"));
        QCOMPARE(dialog.findChild<QComboBox*>("shape-data.shapefile-combo")->count(), 0);
        QCOMPARE(dialog.RecordModel()->rowCount(), 0);
        QCOMPARE(dialog.TotalModel()->rowCount(), 0);
        for (const char* name : {"shape-data.z-add", "shape-data.z-subtract", "shape-data.z-set", "shape-data.undo",
                                 "shape-data.redo"})
            QVERIFY2(!Button(dialog, name)->isEnabled(), name);
        dialog.DetachHost();
    }

    // A file removed while the dialog shows it never dangles: the table
    // reads empty at once, and the next refresh moves to the remaining file.
    void removingTheShownFileWhileOpen()
    {
        QTemporaryDir dir;
        FakeShapeHost host;
        const QString folder = MakeTempDir(dir);
        const std::string roads = MakeAttributeFile(folder, "roads");
        const std::string kerbs = MakeAttributeFile(folder, "kerbs");
        LoadWithDeleted(host.files, "roads", roads);
        LoadWithDeleted(host.files, "kerbs", kerbs);
        ShapeDataDialog dialog(host);
        dialog.SetAttributeSchema(kSchema);
        dialog.SetSources({{"roads.shp", QString::fromStdString(roads), "roads"},
                           {"kerbs.shp", QString::fromStdString(kerbs), "kerbs"}});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* combo = dialog.findChild<QComboBox*>("shape-data.shapefile-combo");
        // Index 1 shows kerbs: the title gets the file's label and the table three rows, four
        // records minus the deleted one.
        combo->setCurrentIndex(1);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Shape DBF Data \u2014 kerbs.shp"));
        QCOMPARE(dialog.RecordModel()->rowCount(), 3);

        // Unloading the shown file: the repaint reads the model, which now returns invalid data,
        // and a Z value typed with a row selected produces no edit, or an edit with no positions.
        host.files.Unload("kerbs");
        dialog.Table()->viewport()->repaint();
        QVERIFY(!dialog.RecordModel()->index(0, 0).data().isValid());
        dialog.Table()->selectRow(0);
        dialog.findChild<QLineEdit*>("shape-data.z-value")->setText("1");
        QVERIFY(host.zEdits.empty() || host.zEdits.back().empty());

        // The window's refresh: the shown file is gone, the first one shows.
        dialog.SetSources({{"roads.shp", QString::fromStdString(roads), "roads"}});
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Shape DBF Data \u2014 roads.shp"));
        QCOMPARE(dialog.RecordModel()->rowCount(), 3);
        // A refresh keeps the file it shows.
        LoadWithDeleted(host.files, "kerbs", kerbs);
        dialog.SetSources({{"kerbs.shp", QString::fromStdString(kerbs), "kerbs"},
                           {"roads.shp", QString::fromStdString(roads), "roads"}});
        QCOMPARE(combo->currentIndex(), 1);
        dialog.DetachHost();
    }

    // Z edits keep the dialog's own history: undo, redo and a new edit
    // emptying the redo stack; the selection survives a Z edit.
    void zEditsAndLocalHistory()
    {
        QTemporaryDir dir;
        FakeShapeHost host;
        const std::string roads = MakeAttributeFile(MakeTempDir(dir), "roads");
        LoadWithDeleted(host.files, "roads", roads);
        // Heap-allocated because closing is expected to delete it; the QPointer turns null when
        // that happens.
        auto* dialog = new ShapeDataDialog(host);
        QPointer<ShapeDataDialog> guard(dialog);
        dialog->SetAttributeSchema(kSchema);
        dialog->SetSources({{"roads.shp", QString::fromStdString(roads), "roads"}});
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto* value = dialog->findChild<QLineEdit*>("shape-data.z-value");
        auto* selectAll = dialog->findChild<QCheckBox*>("shape-data.select-all");

        // Not a number: nothing happens.
        dialog->Table()->selectRow(2);
        value->setText(QStringLiteral("abc"));
        Button(*dialog, "shape-data.z-set")->click();
        QVERIFY(host.zEdits.empty());

        value->setText(QStringLiteral("7.5"));
        Button(*dialog, "shape-data.z-set")->click();
        QCOMPARE(host.zEdits.size(), std::size_t(1));
        QCOMPARE(host.zEdits[0], std::vector<int>{3});
        // The first z of record 3 changes from the fixture's 3.0 to 7.5; undo and redo swap
        // between the two through ApplyRecordChanges.
        QCOMPARE(host.files.Store("roads").m_Polylines[3].m_Coords[2], 7.5);
        QCOMPARE(dialog->Table()->selectionModel()->selectedRows().size(), 1);
        QVERIFY(Button(*dialog, "shape-data.undo")->isEnabled());
        QVERIFY(!Button(*dialog, "shape-data.redo")->isEnabled());

        Button(*dialog, "shape-data.undo")->click();
        QCOMPARE(host.files.Store("roads").m_Polylines[3].m_Coords[2], 3.0);
        QVERIFY(Button(*dialog, "shape-data.redo")->isEnabled());
        QVERIFY(!Button(*dialog, "shape-data.undo")->isEnabled());
        Button(*dialog, "shape-data.redo")->click();
        QCOMPARE(host.files.Store("roads").m_Polylines[3].m_Coords[2], 7.5);
        // Undo, then a new edit on row 0: the redo stack empties and one undo step remains.
        Button(*dialog, "shape-data.undo")->click();
        dialog->Table()->selectRow(0);
        Button(*dialog, "shape-data.z-set")->click();
        QCOMPARE(dialog->RedoDepth(), std::size_t(0));
        QCOMPARE(dialog->UndoDepth(), std::size_t(1));

        // A partial failure keeps what was written, one Undo away, and says so.
        QVERIFY(host.warnings.isEmpty());
        // The fake's scripted partial failure: the step is still pushed, making two, and the
        // warning is titled with the window title.
        value->setText(QStringLiteral("99"));
        Button(*dialog, "shape-data.z-set")->click();
        QCOMPARE(dialog->UndoDepth(), std::size_t(2));
        QCOMPARE(host.warnings, QStringList{dialog->windowTitle() + ": 1 of 2 records could not be written: disk full"});

        // Selecting every row by hand turns Select All on; turning it off
        // clears the selection.
        QVERIFY(!selectAll->isChecked());
        // Selecting every row by hand checks Select All; unchecking it clears the selection, which
        // disables the Z buttons.
        dialog->Table()->selectAll();
        QVERIFY(selectAll->isChecked());
        selectAll->setChecked(false);
        QCOMPARE(dialog->Table()->selectionModel()->selectedRows().size(), 0);
        QVERIFY(!Button(*dialog, "shape-data.z-add")->isEnabled());

        // Closing clears the viewport selection and arms the polygon selector.
        dialog->close();
        // QTRY_VERIFY waits for the deferred deletion after close.
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(host.selections.back(), (std::pair<std::string, int>{"", -1}));
        QCOMPARE(host.armedKinds.back(), 3);
    }

    // A current row selects its record and arms the selector for its kind;
    // with three attributes the third one stretches and Coords stays 70 wide.
    void rowSelectionAndColumns()
    {
        QTemporaryDir dir;
        FakeShapeHost host;
        const std::string roads = MakeAttributeFile(MakeTempDir(dir), "roads");
        LoadWithDeleted(host.files, "roads", roads);
        ShapeDataDialog dialog(host);
        dialog.SetAttributeSchema(kSchema);
        dialog.SetSources({{"roads.shp", QString::fromStdString(roads), "roads"}});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Row 2 becomes current: the host is asked to select position 3 of "roads" and to arm kind
        // 2.
        dialog.Table()->setCurrentIndex(dialog.RecordModel()->index(2, 0));
        QCOMPARE(host.selections.back(), (std::pair<std::string, int>{"roads", 3}));
        QCOMPARE(host.armedKinds.back(), 2);
        // A click on the row already selected asks for the highlight again.
        const QModelIndex cell = dialog.RecordModel()->index(2, 1);
        // Clicking the row that is already current repeats the selection and asks for one flash.
        QTest::mouseClick(dialog.Table()->viewport(), Qt::LeftButton, {}, dialog.Table()->visualRect(cell).center());
        QCOMPARE(host.selections.back(), (std::pair<std::string, int>{"roads", 3}));
        QCOMPARE(host.flashes, 1);
        QHeaderView* header = dialog.Table()->horizontalHeader();
        // With three attribute columns, NOTE (column 9) stretches and Coords (column 10) is fixed
        // at 70 pixels.
        QCOMPARE(header->sectionResizeMode(9), QHeaderView::Stretch);
        QCOMPARE(header->sectionResizeMode(10), QHeaderView::Fixed);
        QCOMPARE(header->sectionSize(10), 70);

        // The layer combo's choice comes back as a layer change of the position.
        emit dialog.RecordModel()->LayerEdited(2, 5);
        QTRY_COMPARE(host.layerChanges.size(), std::size_t(1));
        QCOMPARE(std::get<1>(host.layerChanges[0]), 3);
        dialog.DetachHost();
    }
};

// Registers the test class with the project's test runner.
KORVANE_TEST(ShapeDataTest)
#include "ShapeDataTest.moc"
