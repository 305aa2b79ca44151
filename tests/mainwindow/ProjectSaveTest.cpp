#include "ProjectBench.h"
#include "support/TestRegistry.h"

#include "vectorstore/BundleSlots.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <shapefil.h>

#ifdef Q_OS_UNIX
#include "support/FileSizeLimit.h"
#endif

namespace korvane::test {

namespace {

QByteArray Digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

QString Base(const std::string& shp)
{
    QString path = QString::fromStdString(shp);
    path.chop(4);
    return path;
}

// Marks a record deleted the way editing does: a NULL shape in its place.
void MarkDeleted(const std::string& shp, int record)
{
    SHPHandle handle = SHPOpen(shp.c_str(), "rb+");
    QVERIFY(handle);
    SHPObject* empty = SHPCreateSimpleObject(SHPT_NULL, 0, nullptr, nullptr, nullptr);
    QVERIFY(SHPWriteObject(handle, record, empty) == record);
    SHPDestroyObject(empty);
    SHPClose(handle);
}

QString ReadDbfText(const std::string& shp, int record, const char* column)
{
    DBFHandle dbf = DBFOpen((Base(shp) + QStringLiteral(".dbf")).toUtf8().constData(), "rb");
    if (!dbf)
        return QStringLiteral("<no dbf>");
    const QString text = QString::fromUtf8(DBFReadStringAttribute(dbf, record, DBFGetFieldIndex(dbf, column)));
    DBFClose(dbf);
    return text;
}

// A new project "site" in `folder` whose lines slot holds the saved lines
// starting at `starts`; the slot's .shp, or nothing when a step failed.
std::string SiteWithSavedLines(Workbench& bench, const QString& folder, std::initializer_list<double> starts)
{
    if (!CreateProject(bench.commands, QStringLiteral("site"), folder))
        return {};
    for (double start : starts)
        bench.edits.polylines.push_back(Line(start));
    if (!bench.commands.Save())
        return {};
    return bench.document.BundlePaths().lines;
}

} // namespace

class ProjectSaveTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().clear(); }

    void editedAttributesReachTheDbfOrStayPending()
    {
        QTemporaryDir dir;
        Workbench bench;
        const std::string lines = SiteWithSavedLines(bench, dir.path(), {0.0, 50.0});
        QVERIFY(!lines.empty());
        const std::vector<QString> schema = bench.document.AttributeSchema();
        QVERIFY(!schema.empty());
        const QByteArray column = QString(schema.front()).toUtf8();

        // Values go into the schema's columns; extra values are ignored.
        std::vector<QString> values(schema.size() + 2, QStringLiteral("ignored"));
        values[0] = QStringLiteral("Zăpadă");
        bench.document.SetPendingAttributeEdit(lines, 1, values);
        QVERIFY(bench.commands.Save());
        QCOMPARE(ReadDbfText(lines, 1, column.constData()), QStringLiteral("Zăpadă"));
        QVERIFY(bench.document.TakePendingAttributeEdits().empty());

        // A DBF that cannot be opened fails the save and keeps the values,
        // and the drawings waiting with them.
        const QString dbf = Base(lines) + QStringLiteral(".dbf");
        const QString aside = dbf + QStringLiteral(".aside");
        QVERIFY(QFile::rename(dbf, aside));
        values[0] = QStringLiteral("kept");
        bench.document.SetPendingAttributeEdit(lines, 0, values);
        bench.edits.polylines.push_back(Line(100.0));
        bench.prompts.QueueAnswer(QMessageBox::Ok);
        QVERIFY(!bench.commands.Save());
        QVERIFY(bench.prompts.Asked().last().startsWith(QStringLiteral("Save failed: ")));
        QVERIFY(bench.prompts.Asked().last().contains(QFileInfo(dbf).fileName()));
        QCOMPARE(bench.edits.polylines.size(), std::size_t(1));

        QVERIFY(QFile::rename(aside, dbf));
        QVERIFY(bench.commands.Save());
        QCOMPARE(ReadDbfText(lines, 0, column.constData()), QStringLiteral("kept"));
        QCOMPARE(PolylineRecords(lines), 3);
    }

    void aFailedAppendStopsEverySwitch_data()
    {
        AddProjectSwitchRows();
    }

    void aFailedAppendStopsEverySwitch()
    {
        QFETCH(int, command);
        QTemporaryDir dir;
        Workbench bench;
        const QString other = bench.CreateSiteBesideOther(dir.path());
        QVERIFY(!other.isEmpty());
        const QString site = bench.document.ProjectFilePath();
        const std::string lines = bench.document.BundlePaths().lines;
        // The slot's index is gone: the append cannot write into it.
        QVERIFY(QFile::remove(Base(lines) + QStringLiteral(".shx")));
        bench.edits.polylines.push_back(Line(0.0));
        bench.prompts.QueueAnswer(QMessageBox::Ok);
        QVERIFY(!bench.SwitchProject(command, other, dir.path()));
        QVERIFY(bench.prompts.Asked().last().startsWith(QStringLiteral("Save failed: ")));
        QVERIFY(bench.document.IsOpen());
        QCOMPARE(bench.document.ProjectFilePath(), site);
        QCOMPARE(bench.edits.polylines.size(), std::size_t(1));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("third"))));
    }

    void aLargeSaveLeavesTheEventLoopTurning_data()
    {
        QTest::addColumn<bool>("quitting");
        QTest::newRow("running") << false;
        // Told to quit, the application ends every event loop at once and
        // starts none: the save must still turn the events it waits on.
        QTest::newRow("quitting") << true;
    }

    // The records are written while the event loop turns: a timer fires
    // during the save, a second save asked for then is refused with a
    // reason, and a drawing that arrives meanwhile waits for the next save.
    void aLargeSaveLeavesTheEventLoopTurning()
    {
        QFETCH(bool, quitting);
        if (quitting)
            QCoreApplication::exit(0);
        // The application's loop run once more clears the quit for the tests
        // after this one.
        const auto resume = qScopeGuard([quitting] {
            if (!quitting)
                return;
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            QCoreApplication::exec();
        });
        QTemporaryDir dir;
        Workbench bench;
        QVERIFY(CreateProject(bench.commands, QStringLiteral("site"), dir.path()));
        constexpr int kRecords = 20000;
        for (int i = 0; i < kRecords; ++i)
            bench.edits.polylines.push_back(Line(30.0 * i));
        int ticksWhileSaving = 0;
        bool refused = false;
        QTimer timer;
        timer.setInterval(0);
        connect(&timer, &QTimer::timeout, this, [&] {
            if (!bench.commands.IsSaving())
                return;
            if (ticksWhileSaving++ == 0) {
                bench.edits.polylines.push_back(Line(-100.0));
                refused = !bench.commands.Save(false);
            }
        });
        timer.start();
        QVERIFY(bench.commands.Save());
        timer.stop();
        QVERIFY(ticksWhileSaving > 0);
        QVERIFY(refused);
        QVERIFY(bench.commands.LastSaveError().contains(QStringLiteral("still being saved")));
        QVERIFY(!bench.commands.IsSaving());

        const std::string lines = bench.document.BundlePaths().lines;
        QCOMPARE(PolylineRecords(lines), kRecords);
        QCOMPARE(bench.edits.polylines.size(), std::size_t(1));
        QVERIFY(bench.commands.Save());
        QCOMPARE(PolylineRecords(lines), kRecords + 1);
        LineGeometry geometry;
        QVERIFY(LoadShapefile(lines, geometry));
        QCOMPARE(geometry.m_Polylines.back().m_Coords.front(), -100.0);
        QCOMPARE(geometry.m_Polylines[kRecords - 1].m_Coords.front(), 30.0 * (kRecords - 1));
    }

    // A slot that cannot be written fails the save on the worker: the user
    // is told which file, that slot's files stay as they were, and every
    // drawing stays pending; the next save writes each record once.
    void aFailedSaveKeepsTheOldFilesAndTheDrawings()
    {
        QTemporaryDir dir;
        Workbench bench;
        QVERIFY(CreateLinesAndAreasProject(bench.commands, dir.path()));
        bench.edits.polygons.push_back(PendingPolygon{7, {}, 0, -1, {0.0, 0.0, 1.0, 10.0, 0.0, 1.0, 10.0, 10.0, 1.0}});
        QVERIFY(bench.commands.Save());
        const GeometryBundlePaths bundle = bench.document.BundlePaths();
        const QString areas = Base(bundle.polygons);
        const QByteArray shpBefore = Digest(areas + QStringLiteral(".shp"));
        const QByteArray dbfBefore = Digest(areas + QStringLiteral(".dbf"));

        for (int i = 0; i < 3; ++i) {
            PendingPolyline line = Line(100.0 * i);
            line.layerCode = 5;
            bench.edits.polylines.push_back(line);
        }
        bench.edits.polygons.push_back(PendingPolygon{7, {}, 0, -1, {50.0, 0.0, 1.0, 60.0, 0.0, 1.0, 60.0, 10.0, 1.0}});
        // The slot's index cannot be opened for writing.
        const QString shx = areas + QStringLiteral(".shx");
        QVERIFY(QFile::rename(shx, shx + QStringLiteral(".aside")));
        QVERIFY(QDir().mkdir(shx));
        bench.prompts.QueueAnswer(QMessageBox::Ok);
        QVERIFY(!bench.commands.Save());
        QVERIFY(bench.prompts.Asked().last().startsWith(QStringLiteral("Save failed: ")));
        QVERIFY(bench.prompts.Asked().last().contains(QFileInfo(areas).fileName()));
        QCOMPARE(Digest(areas + QStringLiteral(".shp")), shpBefore);
        QCOMPARE(Digest(areas + QStringLiteral(".dbf")), dbfBefore);
        QCOMPARE(bench.edits.polylines.size(), std::size_t(3));
        QCOMPARE(bench.edits.polygons.size(), std::size_t(1));

        QVERIFY(QDir().rmdir(shx));
        QVERIFY(QFile::rename(shx + QStringLiteral(".aside"), shx));
        QVERIFY(bench.commands.Save());
        QVERIFY(bench.edits.IsEmpty());
        QCOMPARE(PolylineRecords(bundle.lines), 3);
        QCOMPARE(PolylineRecords(bundle.polygons), 2);
    }

#ifdef Q_OS_UNIX
    // The disk fills up part way through a save (a file-size limit that
    // lets one and a half of the three long lines in): the message says what
    // was written and what was not, the written line leaves the pending
    // features, and the next save writes the other two once each.
    void aSaveCutShortReportsWhatItWrote()
    {
        QTemporaryDir dir;
        Workbench bench;
        const std::string lines = SiteWithSavedLines(bench, dir.path(), {0.0});
        QVERIFY(!lines.empty());
        constexpr int kVertices = 200;
        for (int i = 0; i < 3; ++i) {
            PendingPolyline line;
            for (int v = 0; v < kVertices; ++v)
                line.coords.insert(line.coords.end(), {100.0 * i + v, 50.0, 1.0});
            bench.edits.polylines.push_back(std::move(line));
        }
        const qint64 shp = QFileInfo(QString::fromStdString(lines)).size();
        const qint64 recordBytes = 72 + 24 * kVertices; // a PolyLineZ of one part, as shapelib writes it

        test::FileSizeLimit limit(shp + recordBytes * 3 / 2);
        QVERIFY(limit.IsSet());
        bench.prompts.QueueAnswer(QMessageBox::Ok);
        const bool ok = bench.commands.Save();
        limit.Lift();

        QVERIFY(!ok);
        const QString message = bench.prompts.Asked().last();
        QVERIFY2(message.startsWith(QStringLiteral("Save failed: 1 of the 3 drawn features were written")),
                 qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("Free space on the disk or make the project folder writable")),
                 qPrintable(message));
        QCOMPARE(bench.edits.polylines.size(), std::size_t(2));
        QCOMPARE(PolylineRecords(lines), 2);

        QVERIFY(bench.commands.Save());
        QVERIFY(bench.edits.IsEmpty());
        QCOMPARE(PolylineRecords(lines), 4);
        LineGeometry geometry;
        QVERIFY(LoadShapefile(lines, geometry));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(geometry.m_Polylines[std::size_t(1 + i)].m_Coords.front(), 100.0 * i);
    }
#endif

    // A line whose length does not fit its column (a stray vertex 20,000,000
    // km away) fails whatever the disk holds: the message names the value
    // and points at the feature, not at free space; the files stay as they
    // were and the line stays pending.
    void aValueTooWideForItsColumnPointsAtTheFeature()
    {
        QTemporaryDir dir;
        Workbench bench;
        const std::string lines = SiteWithSavedLines(bench, dir.path(), {0.0});
        QVERIFY(!lines.empty());
        const QByteArray before = Digest(QString::fromStdString(lines));
        PendingPolyline stray;
        stray.coords = {0.0, 0.0, 1.0, 2.0e13, 0.0, 1.0};
        bench.edits.polylines.push_back(std::move(stray));

        bench.prompts.QueueAnswer(QMessageBox::Ok);
        QVERIFY(!bench.commands.Save());
        const QString message = bench.prompts.Asked().last();
        QVERIFY2(message.contains(QStringLiteral("wider than its column")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("Change the feature whose value does not fit")), qPrintable(message));
        QVERIFY2(!message.contains(QStringLiteral("Free space")), qPrintable(message));
        QCOMPARE(Digest(QString::fromStdString(lines)), before);
        QCOMPARE(bench.edits.polylines.size(), std::size_t(1));
    }

    void onlyOwnOrEditedShapefilesAreCompacted()
    {
        QTemporaryDir dir;
        const QString foreign = dir.filePath(QStringLiteral("foreign.shp"));
        {
            // A shapefile made elsewhere, with a row without geometry.
            const QString csv = dir.filePath(QStringLiteral("rows.csv"));
            QFile rows(csv);
            QVERIFY(rows.open(QIODevice::WriteOnly));
            rows.write("WKT,NAME\n\"POINT Z (1 2 3)\",a\n,b\n\"POINT Z (4 5 6)\",c\n");
            rows.close();
            QProcess gdal;
            gdal.start(QStringLiteral("ogr2ogr"), {QStringLiteral("-f"), QStringLiteral("ESRI Shapefile"), foreign, csv,
                                                   QStringLiteral("-nlt"), QStringLiteral("POINTZ")});
            QVERIFY2(gdal.waitForFinished(60000) && gdal.exitCode() == 0, gdal.readAllStandardError().constData());
        }
        QVERIFY(QFileInfo::exists(foreign));
        const QByteArray foreignShp = Digest(foreign);
        const QByteArray foreignDbf = Digest(dir.filePath(QStringLiteral("foreign.dbf")));

        Workbench bench;
        const std::string lines = SiteWithSavedLines(bench, dir.path(), {0.0, 50.0});
        QVERIFY(!lines.empty());
        QCOMPARE(bench.files.AddFiles({foreign}).size(), std::size_t(1));
        MarkDeleted(lines, 0);
        const QString project = bench.document.ProjectFilePath();

        QVERIFY(bench.commands.CloseProject());
        QCOMPARE(PolylineRecords(lines), 1);
        QVERIFY(QFileInfo::exists(Base(lines) + QStringLiteral(".kvid")));
        QCOMPARE(Digest(foreign), foreignShp);
        QCOMPARE(Digest(dir.filePath(QStringLiteral("foreign.dbf"))), foreignDbf);
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("foreign.kvid"))));

        // Opened again, and closed: still untouched.
        QVERIFY(bench.commands.OpenProjectAtPath(project, true));
        QVERIFY(bench.commands.CloseProject());
        QCOMPARE(Digest(foreign), foreignShp);

        // Records that this session deleted make it a file to compact.
        QVERIFY(bench.commands.OpenProjectAtPath(project, true));
        MarkDeleted(foreign.toStdString(), 2);
        bench.commands.NoteDeletedRecords(foreign.toStdString());
        QVERIFY(bench.commands.CloseProject());
        LineGeometry geometry;
        QVERIFY(LoadShapefile(foreign.toStdString(), geometry));
        QCOMPARE(geometry.m_Polylines.size(), std::size_t(1));
    }

    void replayOpensWithoutCompacting()
    {
        QTemporaryDir dir;
        Workbench bench;
        const std::string lines = SiteWithSavedLines(bench, dir.path(), {0.0, 50.0});
        QVERIFY(!lines.empty());
        const QString project = bench.document.ProjectFilePath();
        QVERIFY(bench.commands.CloseProject());
        MarkDeleted(lines, 1);
        const QByteArray marked = Digest(QString::fromStdString(lines));

        bench.commands.SetOpeningForReplay(true);
        QVERIFY(bench.commands.OpenProjectAtPath(project, false));
        bench.commands.SetOpeningForReplay(false);
        QCOMPARE(Digest(QString::fromStdString(lines)), marked);
        QVERIFY(bench.commands.CloseProject());
        QVERIFY(bench.commands.OpenProjectAtPath(project, false));
        QCOMPARE(PolylineRecords(lines), 1);
    }
};

KORVANE_TEST(ProjectSaveTest)

} // namespace korvane::test

#include "ProjectSaveTest.moc"
