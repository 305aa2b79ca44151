/*
 * Drives ProjectFileCommands against a Workbench bench with no window: the bench's document,
 * edits, files, project commands and prompts. Each test makes a project in a temporary folder and
 * adds files. It queues an answer on the prompts fake before each call that may ask. It then
 * checks the document's current sink, the recorded prompt texts, the loaded clouds and the
 * conversion state. Shapefiles are made by running ogr2ogr, and init clears QSettings so stored
 * choices never carry from one test into the next.
 */
#include "ProjectBench.h"
#include "support/TestRegistry.h"

#include "mainwindow/files/ConversionQueue.h"
#include "mainwindow/files/ProjectFileCommands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace korvane::test {

namespace {

// A shapefile made by GDAL from one WKT row with the given columns.
QString MakeShapefile(const QString& folder, const QString& name, const QString& wkt, const QString& geometryType,
                      const QStringList& columns)
{
    // The CSV holds a header and one row: the quoted WKT geometry, then "1" under every extra
    // column. ogr2ogr's CSV reader takes a column named WKT as the geometry, so columns {NAME}
    // give the fields WKT and NAME.
    const QString csv = QDir(folder).filePath(name + QStringLiteral(".csv"));
    QFile rows(csv);
    // An unopenable CSV yields an empty path rather than a shapefile.
    if (!rows.open(QIODevice::WriteOnly))
        return {};
    QStringList header{QStringLiteral("WKT")};
    // Quoting keeps the commas inside the WKT from splitting it into several CSV fields.
    QStringList values{QStringLiteral("\"%1\"").arg(wkt)};
    for (const QString& column : columns) {
        header << column;
        values << QStringLiteral("1");
    }
    rows.write((header.join(',') + '\n' + values.join(',') + '\n').toUtf8());
    rows.close();
    const QString shp = QDir(folder).filePath(name + QStringLiteral(".shp"));
    QProcess gdal;
    // -nlt forces the caller's geometry type, which sets the shape type that the sink check later
    // reads from the file.
    gdal.start(QStringLiteral("ogr2ogr"), {QStringLiteral("-f"), QStringLiteral("ESRI Shapefile"), shp, csv,
                                           QStringLiteral("-nlt"), geometryType});
    // A conversion that fails or runs past 60 s aborts the whole run with GDAL's error text,
    // because every caller depends on the file.
    if (!gdal.waitForFinished(60000) || gdal.exitCode() != 0)
        qFatal("ogr2ogr: %s", gdal.readAllStandardError().constData());
    return shp;
}

// Base members are built before this one, so the bench's document, edits, files, project commands
// and prompts exist when ProjectFileCommands takes them. The new member hides the base's commands,
// hence the explicit Workbench::commands.
struct Rows : Workbench {
    ProjectFileCommands commands{document, edits, files, Workbench::commands, prompts};
};

} // namespace

class ProjectFileCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().clear(); }

    // Each row pairs a geometry type and column set with the text the refusal must contain. An
    // empty message means the file must be accepted as current sink.
    void sinkRefusals_data()
    {
        QTest::addColumn<QString>("wkt");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QString>("message"); // empty: accepted
        const QStringList framework{"LAYER", "KIND", "LNAME", "LTYPE", "LCOLOR"};
        QTest::newRow("PolyLineM") << "LINESTRING M (0 0 1,1 1 2)" << "LINESTRINGM" << framework
                                   << "Detected type code: 23";
        QTest::newRow("2D PolyLine") << "LINESTRING (0 0,1 1)" << "LINESTRING" << framework << "Detected type code: 3";
        QTest::newRow("no metadata columns") << "LINESTRING Z (0 0 1,1 1 2)" << "LINESTRING25D" << QStringList{"NAME"}
                                             << "Columns in the file: WKT, NAME\n\nColumns Korvane expects: LAYER, "
                                                "KIND, LNAME, LTYPE, LCOLOR, ";
        QTest::newRow("PolygonZ without ID") << "POLYGON Z ((0 0 1,1 0 1,1 1 1,0 0 1))" << "POLYGON25D" << framework
                                             << QString();
    }

    void sinkRefusals()
    {
        QFETCH(QString, wkt);
        QFETCH(QString, type);
        QFETCH(QStringList, columns);
        QFETCH(QString, message);
        QTemporaryDir dir;
        Rows rows;
        LayerTable catalog;
        // The catalog gets its layer before NewProject takes it by move.
        catalog.Add(LayerDefinition{QStringLiteral("Default"), 0x0F, 0, QColor(255, 200, 0)});
        QVERIFY(rows.Workbench::commands.NewProject(QStringLiteral("site"), dir.path(), std::move(catalog), QString(), {}));
        const QString shp = MakeShapefile(dir.path(), QStringLiteral("target"), wkt, type, columns);
        const std::string id = rows.document.AddFile(shp, kRoleData);
        QVERIFY(!id.empty());
        // Queued before MakeCurrent so a refusal box has its answer; when the file is accepted the
        // answer goes unused and no prompt may have been asked.
        rows.prompts.QueueAnswer(QMessageBox::Ok);
        rows.commands.MakeCurrent(id);
        if (message.isEmpty()) {
            QCOMPARE(rows.document.CurrentSinkExternalFileId(), id);
            QVERIFY(rows.prompts.Asked().isEmpty());
        } else {
            // A refused file leaves the bundle as the current sink, and the last prompt carries
            // the refusal and its detail.
            QVERIFY(rows.document.IsCurrentSinkBundle());
            QVERIFY2(rows.prompts.Asked().last().startsWith(QStringLiteral("Cannot bind shapefile: ")),
                     qPrintable(rows.prompts.Asked().join('\n')));
            QVERIFY2(rows.prompts.Asked().last().contains(message), qPrintable(rows.prompts.Asked().last()));
        }
    }

    void anUnreadableShapefileIsRefusedWithItsReason()
    {
        QTemporaryDir dir;
        Rows rows;
        QVERIFY(CreateProject(rows.Workbench::commands, QStringLiteral("site"), dir.path()));
        QFile broken(dir.filePath(QStringLiteral("broken.shp")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a shapefile");
        broken.close();
        const std::string id = rows.document.AddFile(broken.fileName(), kRoleData);
        // An out parameter that CanBecomeCurrentSink sets to -1 when the file cannot be read.
        int shapeType = 0;
        rows.prompts.QueueAnswer(QMessageBox::Ok);
        // The refusal is reported through the prompts as well as the return value.
        QVERIFY(!rows.commands.CanBecomeCurrentSink(*rows.document.FindFile(id), shapeType));
        QCOMPARE(shapeType, -1);
        QVERIFY(rows.prompts.Asked().last().contains(QStringLiteral("Detected type code: -1 — ")));
    }

    void theCurrentSinkIsNeverRemovedAndPendingDrawingsGoToTheOldSink()
    {
        QTemporaryDir dir;
        Rows rows;
        QVERIFY(CreateProject(rows.Workbench::commands, QStringLiteral("site"), dir.path()));
        const QString shp = MakeShapefile(dir.path(), QStringLiteral("lines"), QStringLiteral("LINESTRING Z (0 0 1,1 1 2)"),
                                          QStringLiteral("LINESTRING25D"),
                                          {"LAYER", "KIND", "LNAME", "LTYPE", "LCOLOR"});
        const std::string id = rows.files.AddFiles({shp}).front();
        rows.edits.polylines.push_back(Line(0.0));
        rows.commands.MakeCurrent(id);
        QCOMPARE(rows.document.CurrentSinkExternalFileId(), id);
        // The line drawn before the switch went into the bundle's lines slot, the sink that was
        // current when it was drawn.
        QCOMPARE(PolylineRecords(rows.document.BundlePaths().lines), 1);

        // Removing the current sink is refused with a message, and Ok only dismisses it.
        rows.prompts.QueueAnswer(QMessageBox::Ok);
        rows.commands.Remove(id);
        QVERIFY(rows.prompts.Asked().last().startsWith(QStringLiteral("Remove File: Cannot remove \"lines.shp\"")));
        QVERIFY(rows.document.FindFile(id));

        // Back to the bundle, the file can go; No keeps it.
        rows.commands.MakeCurrent("__bundle__");
        QVERIFY(rows.document.IsCurrentSinkBundle());
        // Away from the sink, removal asks first: No keeps the file and Yes removes it from the
        // project and its loaded cloud. The shapefile stays on disk.
        rows.prompts.QueueAnswer(QMessageBox::No);
        rows.commands.Remove(id);
        QVERIFY(rows.document.FindFile(id));
        rows.prompts.QueueAnswer(QMessageBox::Yes);
        rows.commands.Remove(id);
        QVERIFY(!rows.document.FindFile(id));
        QVERIFY(!FindLoadedCloud(rows.clouds, id));
        QVERIFY(QFileInfo::exists(shp));
    }

    void rebuildAsksThenConvertsAgain()
    {
        QTemporaryDir dir;
        Rows rows;
        QVERIFY(CreateProject(rows.Workbench::commands, QStringLiteral("site"), dir.path()));
        const QString las = WriteLas(dir.filePath(QStringLiteral("scan.las")), 3000, 9);
        const std::string id = rows.files.AddFiles({las}).front();
        QVERIFY(rows.WaitForOctree(id));
        // The stamp in the octree folder marks a finished conversion: a confirmed rebuild deletes
        // it and the new conversion writes it again.
        const QString stamp = dir.filePath(QStringLiteral("scan_octree/korvane-source.json"));
        QVERIFY(QFileInfo::exists(stamp));

        // Cancel leaves the octree alone and starts no conversion.
        rows.prompts.QueueAnswer(QMessageBox::Cancel);
        rows.commands.RebuildOctree(id);
        QVERIFY(!rows.files.IsConverting());
        QVERIFY(FindLoadedCloud(rows.clouds, id) == nullptr && rows.clouds.size() >= 1);

        rows.prompts.QueueAnswer(QMessageBox::Yes);
        rows.commands.RebuildOctree(id);
        QVERIFY(!QFileInfo::exists(stamp));
        QVERIFY(rows.files.IsConverting());
        QVERIFY(rows.WaitForOctree(id));
        QVERIFY(QFileInfo::exists(stamp));

        // Edge detection reads the octree: no rebuild meanwhile.
        QSignalSpy refused(&rows.commands, &ProjectFileCommands::Refused);
        // While the busy callback returns true, RebuildOctree emits Refused once instead of
        // rebuilding.
        rows.commands.SetEdgeDetectionBusy([] { return true; });
        rows.commands.RebuildOctree(id);
        QCOMPARE(refused.size(), 1);
    }

    void theErrorIconShowsTheStoredError()
    {
        QTemporaryDir dir;
        Rows rows;
        QVERIFY(CreateProject(rows.Workbench::commands, QStringLiteral("site"), dir.path()));
        const QString las = WriteLas(dir.filePath(QStringLiteral("scan.las")), 100, 9);
        const std::string id = rows.files.AddFiles({las}).front();
        const int asked = rows.prompts.Asked().size();
        // With no stored error, ShowLoadError asks nothing.
        rows.commands.ShowLoadError(id);
        QCOMPARE(rows.prompts.Asked().size(), asked);
        {
            // The scoped guard keeps ReportLoadFailure from raising its own box, so only the later
            // ShowLoadError adds a prompt.
            const auto quiet = rows.files.QuietErrorBoxes();
            rows.files.ReportLoadFailure(id, QStringLiteral("Broken"), QStringLiteral("why"));
        }
        rows.prompts.QueueAnswer(QMessageBox::Ok);
        rows.commands.ShowLoadError(id);
        // The row keeps the failure's text; its title belonged to the box.
        QCOMPARE(rows.prompts.Asked().last(), QStringLiteral("Failed to load scan.las: why"));
    }
};

// Registers the class with the suite's test runner.
KORVANE_TEST(ProjectFileCommandsTest)

} // namespace korvane::test

#include "ProjectFileCommandsTest.moc"
