#include "Oracles.h"
#include "ShapefileFixtures.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "vectorstore/AppendJournal.h"
#include "vectorstore/PendingAppend.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <QTest>

#include <set>

#ifdef Q_OS_UNIX
#include "support/FileSizeLimit.h"
#endif

using namespace korvane;
namespace ex = korvane::EditedGeometryShapeExporter;
using test::DbfInteger;
using test::ReadAll;
using test::ShpVertices;

namespace {

const std::vector<QString> kSchema = {"ATRIBUT1"};
const LayerDbfInfoMap kLayers = {{7, {"Road edge", 2, 0xFF00FF00u}}};
constexpr int kBefore = 3; // records before the append that is cut off
constexpr int kAppended = 2;

PendingPolyline Line(double x, int vertices)
{
    PendingPolyline line;
    line.layerCode = 7;
    for (int v = 0; v < vertices; ++v)
        line.coords.insert(line.coords.end(), {x + v, 10.0 * v, 100.0 + x});
    return line;
}

// How one file of the slot looks at the moment of the kill: the whole new
// tail or a part of it, under the old or the new header.
enum class Cut { Before, HalfTailOldHeader, WholeTailOldHeader, HalfTailNewHeader, LastRecordCut, After };
const Cut kCuts[] = {Cut::Before,           Cut::HalfTailOldHeader, Cut::WholeTailOldHeader,
                     Cut::HalfTailNewHeader, Cut::LastRecordCut,      Cut::After};

const char* CutName(Cut cut)
{
    switch (cut) {
    case Cut::Before:
        return "before";
    case Cut::HalfTailOldHeader:
        return "half tail, old header";
    case Cut::WholeTailOldHeader:
        return "whole tail, old header";
    case Cut::HalfTailNewHeader:
        return "half tail, new header";
    case Cut::LastRecordCut:
        return "last record cut";
    case Cut::After:
        return "after";
    }
    return "";
}

QByteArray CutFile(const QByteArray& before, const QByteArray& after, int headerBytes, Cut cut)
{
    const qsizetype half = (before.size() + after.size()) / 2;
    auto withHeader = [&](QByteArray bytes, const QByteArray& header) {
        bytes.replace(0, headerBytes, header.left(headerBytes));
        return bytes;
    };
    switch (cut) {
    case Cut::Before:
        return before;
    case Cut::HalfTailOldHeader:
        return withHeader(after.left(half), before);
    case Cut::WholeTailOldHeader:
        return withHeader(after, before);
    case Cut::HalfTailNewHeader:
        return after.left(half);
    case Cut::LastRecordCut:
        return after.left(after.size() - 2); // past the end-of-file mark of a DBF
    case Cut::After:
        return after;
    }
    return after;
}

struct Slot {
    QTemporaryDir dir;
    std::string path;
    std::string base;
    QByteArray before[3];
    QByteArray after[3];
    std::vector<std::vector<double>> vertices; // of the records after the append
    std::vector<int> ids;

    static constexpr const char* kExtensions[3] = {"shp", "shx", "dbf"};
    static constexpr int kHeaderBytes[3] = {100, 100, 32};

    QString File(int i) const { return QString::fromStdString(base + "." + kExtensions[i]); }

    bool Build()
    {
        path = test::MakeTempDir(dir).toStdString() + "/site_polylines.shp";
        base = StripShpSuffix(path);
        GeometryBundlePaths paths;
        paths.lines = path;
        PendingEdits first;
        for (int i = 0; i < kBefore; ++i)
            first.polylines.push_back(Line(i, 2 + i));
        if (!ex::AppendPendingEdits(paths, first, kLayers, kSchema).ok)
            return false;
        for (int i = 0; i < 3; ++i)
            before[i] = ReadAll(File(i));
        PendingEdits second;
        for (int i = 0; i < kAppended; ++i)
            second.polylines.push_back(Line(kBefore + i, 4));
        if (!ex::AppendPendingEdits(paths, second, kLayers, kSchema).ok)
            return false;
        for (int i = 0; i < 3; ++i)
            after[i] = ReadAll(File(i));
        for (int r = 0; r < kBefore + kAppended; ++r) {
            vertices.push_back(ShpVertices(base, r));
            ids.push_back(DbfInteger(base, r, "ID"));
        }
        return true;
    }

    // The files as a kill during the second append could leave them.
    bool Leave(Cut shp, Cut shx, Cut dbf) const
    {
        const Cut cuts[3] = {shp, shx, dbf};
        for (int i = 0; i < 3; ++i) {
            if (!test::WriteAll(File(i), CutFile(before[i], after[i], kHeaderBytes[i], cuts[i])))
                return false;
        }
        return test::WriteAll(QString::fromStdString(ex::AppendJournalPath(path)), QByteArray::number(kBefore) + "\n");
    }
};

struct Outcome {
    ShapeWriteResult result;
    int kept = -1;
    QString problem;
};

// Saves one more line into the slot and checks that it is whole: as many
// rows as shapes, the records kept exactly as the cut-off append wrote them,
// the new one last with a fresh identifier.
Outcome SaveAnother(const Slot& slot)
{
    Outcome outcome;
    GeometryBundlePaths paths;
    paths.lines = slot.path;
    PendingEdits next;
    next.polylines.push_back(Line(50, 3));
    outcome.result = ex::AppendPendingEdits(paths, next, kLayers, kSchema);
    if (!outcome.result.ok) {
        outcome.problem = QString::fromStdString(outcome.result.error);
        return outcome;
    }
    const int shapes = test::ShpRecordCount(slot.base);
    const int rows = test::DbfRecordCount(slot.base);
    if (shapes != rows) {
        outcome.problem = QStringLiteral("%1 shapes, %2 rows").arg(shapes).arg(rows);
        return outcome;
    }
    outcome.kept = shapes - 1;
    if (outcome.kept < kBefore || outcome.kept > kBefore + kAppended)
        outcome.problem = QStringLiteral("%1 records kept").arg(outcome.kept);
    for (int r = 0; r < outcome.kept && outcome.problem.isEmpty(); ++r) {
        if (ShpVertices(slot.base, r) != slot.vertices[static_cast<std::size_t>(r)]
            || DbfInteger(slot.base, r, "ID") != slot.ids[static_cast<std::size_t>(r)])
            outcome.problem = QStringLiteral("record %1 changed").arg(r);
    }
    const int last = outcome.kept;
    if (outcome.problem.isEmpty() && ShpVertices(slot.base, last).size() != 9)
        outcome.problem = QStringLiteral("the new record is not last");
    if (outcome.problem.isEmpty() && DbfInteger(slot.base, last, "ID") <= slot.ids[kBefore - 1])
        outcome.problem = QStringLiteral("identifier %1 reused").arg(DbfInteger(slot.base, last, "ID"));
    if (outcome.problem.isEmpty() && QFile::exists(QString::fromStdString(ex::AppendJournalPath(slot.path))))
        outcome.problem = QStringLiteral("the journal stayed");
    return outcome;
}

// The records each file holds, read from its bytes: the .shp walked record by
// record, the .shx by its length, the .dbf by its header and by its length.
struct FileRecords {
    int shp = -1;
    int shx = -1;
    int dbfAnnounced = -1;
    int dbfHeld = -1;
    bool InStep(int records) const
    {
        return shp == records && shx == records && dbfAnnounced == records && dbfHeld == records;
    }
};

FileRecords CountFileRecords(const std::string& base)
{
    FileRecords counts;
    const QByteArray shp = ReadAll(base + ".shp");
    qsizetype at = 100;
    int records = 0;
    while (at + 8 <= shp.size()) {
        const qint32 words = qFromBigEndian<qint32>(shp.constData() + at + 4);
        if (words < 0)
            break;
        at += 8 + qsizetype(words) * 2;
        ++records;
    }
    if (at == shp.size())
        counts.shp = records;
    const QByteArray shx = ReadAll(base + ".shx");
    if (shx.size() >= 100 && (shx.size() - 100) % 8 == 0)
        counts.shx = int((shx.size() - 100) / 8);
    const QByteArray dbf = ReadAll(base + ".dbf");
    if (dbf.size() >= 32) {
        counts.dbfAnnounced = int(qFromLittleEndian<quint32>(dbf.constData() + 4));
        const qsizetype header = qFromLittleEndian<quint16>(dbf.constData() + 8);
        const qsizetype row = qFromLittleEndian<quint16>(dbf.constData() + 10);
        if (row > 0 && dbf.size() >= header)
            counts.dbfHeld = int((dbf.size() - header) / row); // the end-of-file mark is not a row
    }
    return counts;
}

QString Describe(const FileRecords& counts)
{
    return QStringLiteral("shp %1, shx %2, dbf %3 announced, %4 held")
        .arg(counts.shp)
        .arg(counts.shx)
        .arg(counts.dbfAnnounced)
        .arg(counts.dbfHeld);
}

} // namespace

class InterruptedAppendTest : public QObject {
    Q_OBJECT

private slots:
    // The moments at which a kill can stop an append, in the order the append
    // writes: the shapes and their index are closed before the rows.
    void aKillAtEachStepIsRepairedExactly_data()
    {
        QTest::addColumn<int>("shp");
        QTest::addColumn<int>("shx");
        QTest::addColumn<int>("dbf");
        QTest::addColumn<int>("kept");
        QTest::addColumn<int>("lost");
        auto row = [](const char* name, Cut shp, Cut shx, Cut dbf, int kept, int lost) {
            QTest::newRow(name) << int(shp) << int(shx) << int(dbf) << kept << lost;
        };
        row("nothing written yet", Cut::Before, Cut::Before, Cut::Before, kBefore, 0);
        row("shapes half written", Cut::HalfTailOldHeader, Cut::Before, Cut::Before, kBefore, 0);
        row("shapes written, index not", Cut::After, Cut::Before, Cut::Before, kBefore, 0);
        row("index header written, entries cut", Cut::After, Cut::HalfTailNewHeader, Cut::Before, kBefore, 1);
        row("shapes closed, no row yet", Cut::After, Cut::After, Cut::Before, kBefore, 2);
        row("shapes closed, rows buffered", Cut::After, Cut::After, Cut::WholeTailOldHeader, kBefore, 2);
        row("shapes closed, last row cut", Cut::After, Cut::After, Cut::LastRecordCut, kBefore + 1, 1);
        row("all closed, journal left", Cut::After, Cut::After, Cut::After, kBefore + kAppended, 0);
        // The order of earlier versions: the rows closed before the shapes.
        row("rows closed, shapes not", Cut::WholeTailOldHeader, Cut::Before, Cut::After, kBefore, 2);
    }
    void aKillAtEachStepIsRepairedExactly()
    {
        QFETCH(int, shp);
        QFETCH(int, shx);
        QFETCH(int, dbf);
        QFETCH(int, kept);
        QFETCH(int, lost);
        Slot slot;
        QVERIFY(slot.Build());
        QVERIFY(slot.Leave(Cut(shp), Cut(shx), Cut(dbf)));
        const Outcome outcome = SaveAnother(slot);
        QVERIFY2(outcome.problem.isEmpty(), qPrintable(outcome.problem));
        QCOMPARE(outcome.kept, kept);
        QCOMPARE(int(outcome.result.lostRecords.size()), lost);
        // The user is told which record went, by its number and file.
        for (std::size_t i = 0; i < outcome.result.lostRecords.size(); ++i) {
            const std::string& line = outcome.result.lostRecords[i];
            QVERIFY2(line.find("record " + std::to_string(kept + 1 + int(i)) + " of site_polylines.") == 0,
                     line.c_str());
        }

        // Programs that read shapefiles on their own find it whole.
        const QString ogrinfo = test::FindProgram(QStringLiteral("ogrinfo"));
        QVERIFY2(!ogrinfo.isEmpty(), "ogrinfo (GDAL) is needed as an independent reader");
        QString out;
        QString err;
        QVERIFY(test::RunProgram(ogrinfo, {QStringLiteral("-ro"), QStringLiteral("-al"), QStringLiteral("-so"),
                                           QString::fromStdString(slot.path)},
                                 &out, &err));
        QVERIFY2(out.contains(QStringLiteral("Feature Count: %1").arg(kept + 1)), qPrintable(out));
        QVERIFY2(!err.contains(QStringLiteral("Warning")) && !err.contains(QStringLiteral("ERROR")), qPrintable(err));
    }

    // Every mixture of cut files, whatever order wrote them: the slot opens,
    // keeps only records that are whole in all three files and takes the
    // next save.
    void everyMixtureOfCutFilesIsRepaired()
    {
        Slot slot;
        QVERIFY(slot.Build());
        for (const Cut shp : kCuts) {
            for (const Cut shx : kCuts) {
                for (const Cut dbf : kCuts) {
                    QVERIFY(slot.Leave(shp, shx, dbf));
                    const Outcome outcome = SaveAnother(slot);
                    QVERIFY2(outcome.problem.isEmpty(),
                             qPrintable(QStringLiteral("shp %1, shx %2, dbf %3: %4")
                                            .arg(CutName(shp), CutName(shx), CutName(dbf), outcome.problem)));
                }
            }
        }
    }

    // The index entries of the records there before the append were not
    // written by it: a damaged one is found out before the repair cuts by it,
    // the slot is reported and left as it is, and no file ever grows.
    void aDamagedEarlierIndexIsNeverTrusted_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<qint64>("offsetWords"); // -1 keeps the entry's own
        QTest::addColumn<qint64>("lengthWords");
        QTest::newRow("last earlier record placed past the end") << kBefore - 1 << qint64(0x7ffffff0) << qint64(-1);
        QTest::newRow("last earlier record 2 GB long") << kBefore - 1 << qint64(-1) << qint64(0x7ffffff0);
        QTest::newRow("last earlier record at another record") << kBefore - 1 << qint64(50) << qint64(-1);
        QTest::newRow("first record inside the file header") << 0 << qint64(5) << qint64(-1);
        QTest::newRow("first record of negative length") << 0 << qint64(-1) << qint64(-40);
    }
    void aDamagedEarlierIndexIsNeverTrusted()
    {
        QFETCH(int, entry);
        QFETCH(qint64, offsetWords);
        QFETCH(qint64, lengthWords);
        Slot slot;
        QVERIFY(slot.Build());
        QVERIFY(slot.Leave(Cut::After, Cut::After, Cut::Before));
        QByteArray index = ReadAll(slot.File(1));
        const qsizetype at = 100 + qsizetype(entry) * 8;
        if (offsetWords >= 0)
            qToBigEndian<qint32>(qint32(offsetWords), index.data() + at);
        if (lengthWords != -1)
            qToBigEndian<qint32>(qint32(lengthWords), index.data() + at + 4);
        QVERIFY(test::WriteAll(slot.File(1), index));
        QByteArray files[3];
        for (int i = 0; i < 3; ++i)
            files[i] = ReadAll(slot.File(i));

        const Outcome outcome = SaveAnother(slot);
        QVERIFY(!outcome.result.ok);
        QVERIFY2(outcome.result.error.find("Could not repair bundle slot " + slot.path) == 0,
                 outcome.result.error.c_str());
        QVERIFY2(outcome.result.error.find("does not match its .shp") != std::string::npos,
                 outcome.result.error.c_str());
        for (int i = 0; i < 3; ++i)
            QVERIFY2(ReadAll(slot.File(i)) == files[i], Slot::kExtensions[i]);
        QVERIFY(QFile::exists(QString::fromStdString(ex::AppendJournalPath(slot.path))));
    }

#ifdef Q_OS_UNIX
    // The disk fills up part way through a save: the shapes of five points
    // fit, their rows (the larger file) only two and a half, which shows as
    // the rows are closed. The records that reached the disk whole stay
    // written and counted, with their identifiers; the rest are handed back
    // unwritten, and the slot is in step at once.
    void aWriteThatFailsPartWayKeepsWhatWasWritten()
    {
        QTemporaryDir dir;
        GeometryBundlePaths paths;
        paths.points = test::MakeTempDir(dir).toStdString() + "/site_points.shp";
        const std::string base = StripShpSuffix(paths.points);
        const auto point = [](double x) {
            PendingPoint p;
            p.layerCode = 7;
            p.attributes = {QStringLiteral("a fairly long note that widens every row")};
            p.x = x;
            p.y = 2.0 * x;
            p.z = 100.0;
            return p;
        };
        PendingEdits first;
        for (int i = 0; i < kBefore; ++i)
            first.points.push_back(point(i));
        QVERIFY(ex::AppendPendingEdits(paths, first, kLayers, kSchema).ok);
        const QByteArray dbf = ReadAll(QString::fromStdString(base + ".dbf"));
        const qint64 rowBytes = qFromLittleEndian<quint16>(dbf.constData() + 10);
        const qint64 rowsEnd = qFromLittleEndian<quint16>(dbf.constData() + 8) + kBefore * rowBytes;
        QVERIFY(QFileInfo(QString::fromStdString(paths.points)).size() < rowsEnd);

        PendingEdits edits;
        for (int i = 0; i < 5; ++i)
            edits.points.push_back(point(100 + i));
        test::FileSizeLimit limit(rowsEnd + rowBytes * 5 / 2);
        QVERIFY(limit.IsSet());
        const ShapeWriteResult result = ex::AppendPendingEdits(paths, edits, kLayers, kSchema);
        limit.Lift();

        QVERIFY(!result.ok);
        QVERIFY(result.lostRecords.empty());
        QCOMPARE(result.pointCount, 2);
        QCOMPARE(test::ShpRecordCount(base), kBefore + 2);
        QCOMPARE(test::DbfRecordCount(base), kBefore + 2);
        QVERIFY(!QFile::exists(QString::fromStdString(ex::AppendJournalPath(paths.points))));
        for (int i = 0; i < 5; ++i) {
            const PendingPoint& p = edits.points[static_cast<std::size_t>(i)];
            if (i < 2) {
                QCOMPARE(p.recordIndex, kBefore + i);
                QCOMPARE(p.objectId, DbfInteger(base, kBefore + i, "ID"));
                QCOMPARE(ShpVertices(base, kBefore + i).front(), p.x);
            } else {
                QCOMPARE(p.recordIndex, -1);
                QCOMPARE(p.objectId, 0);
            }
        }

        // The next save writes the rest after them, each once.
        PendingEdits rest;
        rest.points.assign(edits.points.begin() + 2, edits.points.end());
        const ShapeWriteResult retried = ex::AppendPendingEdits(paths, rest, kLayers, kSchema);
        QVERIFY2(retried.ok, retried.error.c_str());
        QCOMPARE(retried.pointCount, 3);
        QCOMPARE(test::ShpRecordCount(base), kBefore + 5);
        QCOMPARE(test::DbfRecordCount(base), kBefore + 5);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(ShpVertices(base, kBefore + i).front(), 100.0 + i);
    }
#endif

    // A record whose shape went through but whose row could not be filled
    // whole (a value wider than its column) leaves files that agree on it.
    // The slot is cut back to the records before it all the same: the save
    // counts what is whole on disk, a save of the same records again adds
    // nothing, and once the record can be written it is there exactly once.
    void aRecordWhoseRowFailsIsCutBackAndWrittenOnceLater_data()
    {
        QTest::addColumn<int>("layerWidth"); // of the slot's LAYER column
        QTest::addColumn<int>("layerCode"); // of the failing record
        QTest::addColumn<double>("reach"); // x of its last vertex
        QTest::addColumn<int>("writtenBefore"); // records of the save before it
        QTest::newRow("length wider than its column, first of the save") << 10 << 7 << 2.0e13 << 0;
        QTest::newRow("length wider than its column, after two written") << 10 << 7 << 2.0e13 << 2;
        QTest::newRow("layer code wider than an older slot's column") << 2 << 123 << 60.0 << 1;
    }
    void aRecordWhoseRowFailsIsCutBackAndWrittenOnceLater()
    {
        QFETCH(int, layerWidth);
        QFETCH(int, layerCode);
        QFETCH(double, reach);
        QFETCH(int, writtenBefore);
        QTemporaryDir dir;
        GeometryBundlePaths paths;
        paths.lines = test::MakeTempDir(dir).toStdString() + "/site_polylines.shp";
        const std::string base = StripShpSuffix(paths.lines);
        const auto line = [](double x, int layer) {
            PendingPolyline l = Line(x, 3);
            l.layerCode = layer;
            l.attributes = {QStringLiteral("note %1").arg(x)};
            return l;
        };
        if (layerWidth == 10) {
            PendingEdits first;
            for (int i = 0; i < kBefore; ++i)
                first.polylines.push_back(line(i, 7));
            QVERIFY(ex::AppendPendingEdits(paths, first, kLayers, kSchema).ok);
        } else {
            // A slot another program wrote, with a narrower LAYER column.
            std::vector<test::FixtureField> fields = test::SlotFrameworkFields();
            fields[1].width = layerWidth;
            fields.push_back({"ATRIBUT1", FTString, 254, 0});
            fields.push_back({"LENGTH", FTDouble, 20, 6});
            std::vector<test::FixtureShape> shapes;
            std::vector<std::vector<std::string>> rows;
            for (int i = 0; i < kBefore; ++i) {
                shapes.push_back({SHPT_ARCZ, {0}, {double(i), 0, 100, i + 1.0, 10, 100}});
                rows.push_back({std::to_string(i + 1), "7", "2", "Road edge", "2", "#FF00FF00", "old", "10.05"});
            }
            QVERIFY(test::WriteShapefile(base, SHPT_ARCZ, shapes, fields, rows));
        }
        QVERIFY(CountFileRecords(base).InStep(kBefore));

        // The failing record, then one the failure stops before.
        PendingEdits edits;
        for (int i = 0; i < writtenBefore; ++i)
            edits.polylines.push_back(line(100 + i, 7));
        PendingPolyline failing = line(200, layerCode);
        failing.coords[failing.coords.size() - 3] = reach;
        edits.polylines.push_back(failing);
        edits.polylines.push_back(line(300, 7));
        const QByteArray shpBefore = ReadAll(base + ".shp");
        const ShapeWriteResult result = ex::AppendPendingEdits(paths, edits, kLayers, kSchema);
        QVERIFY(!result.ok);
        QVERIFY2(result.error.find(paths.lines) != std::string::npos
                     && result.error.find("wider than its column") != std::string::npos,
                 result.error.c_str());
        QCOMPARE(result.polylineCount, writtenBefore);
        const FileRecords afterFailure = CountFileRecords(base);
        QVERIFY2(afterFailure.InStep(kBefore + writtenBefore), qPrintable(Describe(afterFailure)));
        if (writtenBefore == 0)
            QCOMPARE(ReadAll(base + ".shp"), shpBefore);
        QVERIFY(!QFile::exists(QString::fromStdString(ex::AppendJournalPath(paths.lines))));
        PendingEdits pending;
        for (std::size_t i = 0; i < edits.polylines.size(); ++i) {
            const PendingPolyline& record = edits.polylines[i];
            if (int(i) < writtenBefore) {
                QCOMPARE(record.recordIndex, kBefore + int(i));
                QCOMPARE(record.objectId, DbfInteger(base, record.recordIndex, "ID"));
            } else {
                QCOMPARE(record.recordIndex, -1);
                QCOMPARE(record.objectId, 0);
                pending.polylines.push_back(record);
            }
        }

        // Saved again as it is, it fails again and leaves the files as they were.
        const QByteArray files[3] = {ReadAll(base + ".shp"), ReadAll(base + ".shx"), ReadAll(base + ".dbf")};
        QVERIFY(!ex::AppendPendingEdits(paths, pending, kLayers, kSchema).ok);
        QCOMPARE(ReadAll(base + ".shp"), files[0]);
        QCOMPARE(ReadAll(base + ".shx"), files[1]);
        QCOMPARE(ReadAll(base + ".dbf"), files[2]);

        // Mended, it is written once, after the records that went through.
        pending.polylines.front() = line(200, 7);
        const ShapeWriteResult retried = ex::AppendPendingEdits(paths, pending, kLayers, kSchema);
        QVERIFY2(retried.ok, retried.error.c_str());
        QCOMPARE(retried.polylineCount, 2);
        const int total = kBefore + writtenBefore + 2;
        const FileRecords afterRetry = CountFileRecords(base);
        QVERIFY2(afterRetry.InStep(total), qPrintable(Describe(afterRetry)));
        std::set<int> ids;
        for (int r = 0; r < total; ++r)
            ids.insert(DbfInteger(base, r, "ID"));
        QCOMPARE(int(ids.size()), total);
        for (int i = 0; i < writtenBefore + 2; ++i) {
            const int record = kBefore + i;
            const double x = i < writtenBefore ? 100.0 + i : i == writtenBefore ? 200.0 : 300.0;
            QCOMPARE(ShpVertices(base, record).front(), x);
            QCOMPARE(test::DbfString(base, record, "ATRIBUT1"), QStringLiteral("note %1").arg(x).toStdString());
            QCOMPARE(DbfInteger(base, record, "LAYER"), 7);
        }
    }

    // Killed after a record failed but before the slot was cut back: the
    // journal names the records that may stay, and the repair on the next
    // open cuts the failed one although its files agree on it.
    void aFailedRecordNotedInTheJournalIsCutOnOpen_data()
    {
        QTest::addColumn<QByteArray>("journal");
        QTest::addColumn<int>("kept");
        QTest::newRow("the last record failed") << QByteArray("3\n4\n") << kBefore + 1;
        QTest::newRow("the first record failed") << QByteArray("3\n3\n") << kBefore;
        QTest::newRow("no record failed") << QByteArray("3\n") << kBefore + kAppended;
        QTest::newRow("a limit below the records before is not trusted") << QByteArray("3\n1\n") << kBefore + kAppended;
    }
    void aFailedRecordNotedInTheJournalIsCutOnOpen()
    {
        QFETCH(QByteArray, journal);
        QFETCH(int, kept);
        Slot slot;
        QVERIFY(slot.Build());
        QVERIFY(test::WriteAll(QString::fromStdString(ex::AppendJournalPath(slot.path)), journal));
        ex::SlotRepair repair;
        std::string error;
        QVERIFY2(ex::RepairInterruptedAppend(slot.path, &repair, &error), error.c_str());
        QCOMPARE(repair.keptRecords, kept);
        QCOMPARE(int(repair.lostRecords.size()), kBefore + kAppended - kept);
        for (std::size_t i = 0; i < repair.lostRecords.size(); ++i) {
            const std::string& line = repair.lostRecords[i];
            QVERIFY2(line.find("record " + std::to_string(kept + 1 + int(i)) + " of site_polylines.shp") == 0
                         && line.find("not written whole") != std::string::npos,
                     line.c_str());
        }
        const FileRecords counts = CountFileRecords(slot.base);
        QVERIFY2(counts.InStep(kept), qPrintable(Describe(counts)));
        for (int r = 0; r < kept; ++r) {
            QCOMPARE(ShpVertices(slot.base, r), slot.vertices[static_cast<std::size_t>(r)]);
            QCOMPARE(DbfInteger(slot.base, r, "ID"), slot.ids[static_cast<std::size_t>(r)]);
        }
        QVERIFY(!QFile::exists(QString::fromStdString(ex::AppendJournalPath(slot.path))));
    }

    // Without a journal a mismatch is not the trace of a save of ours: it is
    // reported and nothing is removed.
    void aMismatchWithoutJournalIsLeftAlone()
    {
        Slot slot;
        QVERIFY(slot.Build());
        QVERIFY(slot.Leave(Cut::After, Cut::After, Cut::Before));
        QVERIFY(QFile::remove(QString::fromStdString(ex::AppendJournalPath(slot.path))));
        const Outcome outcome = SaveAnother(slot);
        QVERIFY(!outcome.result.ok);
        QVERIFY2(outcome.result.error.find("Bundle slot DBF has 3 rows for 5 shapes") == 0,
                 outcome.result.error.c_str());
        QCOMPARE(ReadAll(slot.File(0)), slot.after[0]);
        QCOMPARE(ReadAll(slot.File(2)), slot.before[2]);
    }
};

KORVANE_TEST(InterruptedAppendTest)
#include "InterruptedAppendTest.moc"
