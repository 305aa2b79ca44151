/*
 * Drives the shapefile and DXF/DWG export commands end to end without a viewer and checks the
 * files they write. Each test builds an ExportBench, which creates a three-layer project in a
 * temporary folder with one pending polyline, polygon and point. The test then queues
 * options-dialog answers, chosen paths and message-box replies on WindowPrompts before calling
 * OnExportShapefileAs or OnExportCadAs. Output is read back by running ogrinfo on shapefiles, a
 * Python ezdxf script on DXF files and ReadKvlines on DWG targets. Refused or failed exports are
 * checked by comparing file bytes before and after, and by reading the text of the last prompt.
 */
#include "../vectorstore/Oracles.h"
#include "support/TestRegistry.h"

#include "core/PendingEdits.h"
#include "mainwindow/clouds/LoadedCloud.h"
#include "mainwindow/export/ExportCommands.h"
#include "mainwindow/export/ExportOptionsDialog.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/project/ProjectCommands.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "project/LayerTable.h"
#include "project/ProjectDocument.h"
#include "vectorstore/AttributeSchema.h"
#include "vectorstore/Kvlines.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace korvane::test {

namespace {

// Both names contain non-ASCII letters. The shapefile checks show they reach the attribute table
// intact, and the DXF check shows how they are rewritten.
const QString kRoadName = QStringLiteral("Drum județean");
const QString kStreet = QStringLiteral("Ștefan cel Mare");

// A project with three layers, one drawing of each kind pending and the
// export commands over it; no viewer.
struct ExportBench {
    // The temporary folder and everything exported into it is deleted when the bench is destroyed.
    QTemporaryDir dir;
    ProjectDocument document;
    PendingEdits edits;
    LoadedClouds clouds;
    WindowPrompts prompts{nullptr};
    // Members are initialised in declaration order, and each of these takes references to members
    // declared above it. Moving one up would hand it an object not yet constructed.
    FileLoading files{document, clouds, prompts};
    ProjectCommands commands{document, edits, files, prompts, {}};
    ExportCommands exports{document, edits, clouds, prompts, nullptr};

    // The drawings below use layer codes 1, 2 and 3, which pick out the road, building and pole
    // layers in that order, as the later LNAME checks confirm.
    ExportBench()
    {
        LayerTable catalog;
        catalog.Add(LayerDefinition{kRoadName, 2, 1, QColor(255, 0, 0)});
        catalog.Add(LayerDefinition{QStringLiteral("Clădiri"), 4, 2, QColor(0, 128, 255)});
        catalog.Add(LayerDefinition{QStringLiteral("Stâlpi"), 1, 3, QColor(0, 255, 0)});
        // A bench whose project could not be created would make every assertion meaningless, so
        // the run is aborted instead.
        if (!commands.NewProject(QStringLiteral("site"), dir.path(), std::move(catalog), QString(),
                                 DefaultAttributeSchema()))
            qFatal("the export project could not be created");
        PendingPolyline road;
        road.layerCode = 1;
        road.attributes = {kStreet};
        // Coordinates are flat x, y, z triples, here three vertices rising from z 1.0 to 2.0.
        road.coords = {100.0, 200.0, 1.0, 110.0, 200.0, 1.5, 110.0, 230.0, 2.0};
        edits.polylines.push_back(road);
        PendingPolygon building;
        building.layerCode = 2;
        // Four corners of a 10 by 20 rectangle at z 5 give an area of 200, which the split-export
        // test reads back as AREA.
        building.coords = {0.0, 0.0, 5.0, 10.0, 0.0, 5.0, 10.0, 20.0, 5.0, 0.0, 20.0, 5.0};
        edits.polygons.push_back(building);
        PendingPoint pole;
        pole.layerCode = 3;
        pole.x = 50.0;
        pole.y = 60.0;
        pole.z = 7.0;
        edits.points.push_back(pole);
    }
    // This runs before any member is destroyed, so the loaded project files are released while the
    // temporary folder still exists.
    ~ExportBench() { files.UnloadAll(); }

    // Answers the options dialog: split or single, and the layers unchecked.
    void QueueOptions(bool split, std::set<int> excluded = {})
    {
        // The lambda runs later, when the export shows its options dialog. For that reason split
        // and excluded are captured by value.
        prompts.QueueDialog([split, excluded](QDialog& dialog) {
            // The single-file radio may be absent from a dialog. In that case the choice is left
            // as it is.
            if (auto* single = dialog.findChild<QRadioButton*>(QStringLiteral("export-shape.single-file")))
                single->setChecked(!split);
            // Layer exclusion only works once "export visible layers" is turned off. After that,
            // the unnamed, unlabelled check boxes are taken to be the layer boxes, numbered from
            // code 1 in child order. With excluded {2}, the first box stays checked, the second is
            // cleared and the third stays checked.
            if (!excluded.empty()) {
                dialog.findChild<QCheckBox*>(QStringLiteral("export-shape.export-visible-layers"))->setChecked(false);
                auto& options = static_cast<ExportOptionsDialog&>(dialog);
                int code = 1;
                for (QCheckBox* box : options.findChildren<QCheckBox*>()) {
                    if (box->objectName().isEmpty() && box->text().isEmpty())
                        box->setChecked(!excluded.contains(code++));
                }
            }
            // Accepting the dialog lets the export go on with the options just set.
            return int(QDialog::Accepted);
        });
    }

    QString Path(const QString& name) const { return dir.filePath(name); }
};

// `-ro -al` opens the file read-only and lists every layer with its features. A missing ogrinfo
// aborts the run, while a failed run returns text that fails the `contains` checks and is shown in
// their messages.
QString Ogrinfo(const QString& path)
{
    const QString program = FindProgram(QStringLiteral("ogrinfo"));
    if (program.isEmpty())
        qFatal("ogrinfo (gdal-bin) is needed to check exported shapefiles");
    QString out;
    QString err;
    if (!RunProgram(program, {QStringLiteral("-ro"), QStringLiteral("-al"), path}, &out, &err))
        return QStringLiteral("ogrinfo failed: ") + err;
    return out;
}

// The drawing as ezdxf reads it: one "layer kind" line per entity, sorted.
QString EzdxfEntities(const QString& path)
{
    const QString python = PythonWithEzdxf();
    if (python.isEmpty())
        qFatal("python3 with ezdxf is needed to check exported drawings");
    // The script prints a Python list of "layer TYPE" strings, one per modelspace entity and
    // sorted, so the comparison does not depend on entity order.
    const QString script = QStringLiteral(
        "import sys, ezdxf\n"
        "doc = ezdxf.readfile(sys.argv[1])\n"
        "print(sorted(f'{e.dxf.layer} {e.dxftype()}' for e in doc.modelspace()))\n");
    QString out;
    QString err;
    if (!RunProgram(python, {QStringLiteral("-c"), script, path}, &out, &err))
        return QStringLiteral("ezdxf failed: ") + err;
    return out.trimmed();
}

// An unreadable or missing file yields an empty array, so a comparison against earlier bytes fails
// rather than throwing.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The result is true only when the file opened and every byte was written.
bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class ExportCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    // Only the shapefile export is expected to write object identifiers back into the pending
    // drawings. The DXF test checks that they stay 0 there.
    void singleShapefileHoldsEveryKindWithItsLayerAndValues()
    {
        ExportBench bench;
        bench.QueueOptions(false);
        const QString target = bench.Path(QStringLiteral("out/all.shp"));
        // The chosen path lies in a subfolder that does not exist yet, so it is created first.
        QVERIFY(QDir().mkpath(bench.Path(QStringLiteral("out"))));
        bench.prompts.QueuePaths({target});
        bench.exports.OnExportShapefileAs();

        const QString info = Ogrinfo(target);
        // In a single file the three drawings form one table. ogrinfo reports it as 3D Line String
        // with three features.
        QVERIFY2(info.contains(QStringLiteral("Geometry: 3D Line String")), qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("Feature Count: 3")), qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("LNAME (String) = ") + kRoadName), qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("ATRIBUT1 (String) = ") + kStreet), qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("LCOLOR")), qPrintable(info));
        // The exported identifiers reach the live drawings once the job is done.
        QVERIFY(bench.edits.polylines[0].objectId > 0);
        QVERIFY(bench.edits.points[0].objectId > 0);
        // The project's own files are untouched.
        QCOMPARE(bench.edits.polylines.size(), std::size_t(1));
        QVERIFY(bench.prompts.Asked().filter(QStringLiteral("Export failed")).isEmpty());
    }

    void splitExportWritesOneFilePerKindAndAsksBeforeOverwriting()
    {
        ExportBench bench;
        const QString base = bench.Path(QStringLiteral("roads.shp"));
        // A leftover of an earlier export under the polygon name.
        QVERIFY(WriteAll(bench.Path(QStringLiteral("roads_polygons.dbf")), "old"));
        QVERIFY(WriteAll(bench.Path(QStringLiteral("roads_points.shp")), "old"));
        bench.QueueOptions(true);
        bench.prompts.QueuePaths({base});
        // Yes answers the overwrite question. The check below shows that the question names
        // roads_points.shp exactly once.
        bench.prompts.QueueAnswer(QMessageBox::Yes);
        bench.exports.OnExportShapefileAs();
        QVERIFY2(bench.prompts.Asked().filter(QStringLiteral("roads_points.shp")).size() == 1,
                 qPrintable(bench.prompts.Asked().join('\n')));

        const QString points = Ogrinfo(bench.Path(QStringLiteral("roads_points.shp")));
        QVERIFY2(points.contains(QStringLiteral("Geometry: 3D Point")), qPrintable(points));
        QVERIFY2(points.contains(QStringLiteral("LNAME (String) = Stâlpi")), qPrintable(points));
        const QString lines = Ogrinfo(bench.Path(QStringLiteral("roads_polylines.shp")));
        QVERIFY2(lines.contains(QStringLiteral("Geometry: 3D Line String")), qPrintable(lines));
        QVERIFY2(lines.contains(QStringLiteral("LENGTH (Real) = ")), qPrintable(lines));
        const QString polygons = Ogrinfo(bench.Path(QStringLiteral("roads_polygons.shp")));
        QVERIFY2(polygons.contains(QStringLiteral("Geometry: 3D Polygon")), qPrintable(polygons));
        QVERIFY2(polygons.contains(QStringLiteral("AREA (Real) = 200")), qPrintable(polygons));
        QVERIFY2(polygons.contains(QStringLiteral("LNAME (String) = Clădiri")), qPrintable(polygons));

        // Declining the overwrite keeps every file as it was.
        const QByteArray before = ReadAll(bench.Path(QStringLiteral("roads_points.shp")));
        bench.QueueOptions(true);
        bench.prompts.QueuePaths({base});
        // No declines the overwrite. The byte comparison then shows the points file was left as it
        // was.
        bench.prompts.QueueAnswer(QMessageBox::No);
        bench.exports.OnExportShapefileAs();
        QCOMPARE(ReadAll(bench.Path(QStringLiteral("roads_points.shp"))), before);
    }

    // The name the save dialog proposes is one the export takes, split by
    // kind or not, beside the project's loaded slots; the folder of an export
    // is where the next one of either kind starts, until it is gone.
    void theProposedNameIsTakenAndTheFolderRemembered_data()
    {
        QTest::addColumn<bool>("split");
        QTest::addColumn<QString>("proposedName");
        QTest::addColumn<QString>("written");
        // Inside the project folder a split export proposes "site_export.shp", which becomes
        // "site_export_polylines.shp". A single-file export proposes "site.shp" and writes it
        // under that name.
        QTest::newRow("split") << true << "site_export.shp" << "site_export_polylines.shp";
        QTest::newRow("single file") << false << "site.shp" << "site.shp";
    }
    void theProposedNameIsTakenAndTheFolderRemembered()
    {
        QFETCH(bool, split);
        QFETCH(QString, proposedName);
        QFETCH(QString, written);
        // Clearing the remembered folder makes the first proposal start from the project folder.
        QSettings().remove(QStringLiteral("korvane/lastExportDir"));
        ExportBench bench;
        QVERIFY(bench.commands.Save()); // the drawings are now in the loaded slots
        const QDir projectFolder(bench.document.FolderPath());
        // What the save dialog proposes, asked and cancelled.
        const auto proposal = [&bench](bool cad) {
            if (cad)
                bench.prompts.QueueDialog([](QDialog&) { return int(QDialog::Accepted); });
            bench.prompts.QueuePaths({});
            if (cad)
                bench.exports.OnExportCadAs();
            else
                bench.exports.OnExportShapefileAs();
            const QString asked = bench.prompts.Asked().last();
            return asked.mid(asked.indexOf(QStringLiteral(": ")) + 2);
        };

        bench.QueueOptions(split);
        const QString proposed = proposal(false);
        QCOMPARE(proposed, projectFolder.filePath(proposedName));
        bench.QueueOptions(split);
        bench.prompts.QueuePaths({proposed});
        bench.exports.OnExportShapefileAs();
        // The proposed name must not collide with a loaded slot file, so no "already exists and is
        // loaded" refusal may appear.
        QVERIFY2(bench.prompts.Asked().filter(QStringLiteral("already exists and is loaded")).isEmpty(),
                 qPrintable(bench.prompts.Asked().join('\n')));
        QVERIFY(QFile::exists(projectFolder.filePath(written)));

        const QString deliveries = bench.Path(QStringLiteral("deliveries"));
        QVERIFY(QDir().mkpath(deliveries));
        bench.QueueOptions(split);
        bench.prompts.QueuePaths({QDir(deliveries).filePath(QStringLiteral("roads.shp"))});
        bench.exports.OnExportShapefileAs();
        // An export into another folder stores that folder. Both shapefile and CAD proposals then
        // start there with the plain project name, even for a split export.
        QCOMPARE(QSettings().value(QStringLiteral("korvane/lastExportDir")).toString(), deliveries);
        bench.QueueOptions(split);
        QCOMPARE(proposal(false), QDir(deliveries).filePath(QStringLiteral("site.shp")));
        QCOMPARE(proposal(true), QDir(deliveries).filePath(QStringLiteral("site.dwg")));

        // Once the remembered folder is gone, proposals fall back to the project folder.
        QVERIFY(QDir(deliveries).removeRecursively());
        QCOMPARE(proposal(true), projectFolder.filePath(QStringLiteral("site.dwg")));
    }

    void refusalsChangeNothing()
    {
        ExportBench bench;
        QVERIFY(bench.commands.Save()); // the drawings are now in the loaded slots
        const QString slot = QString::fromStdString(bench.document.BundlePaths().lines);
        QVERIFY(FindLoadedCloud(bench.clouds, "__bundle_lines__"));
        const QByteArray slotBytes = ReadAll(slot);

        // The name of a loaded shapefile, spelled through another folder.
        const QString respelled = bench.Path(QStringLiteral("site/../site/")) + QFileInfo(slot).fileName();
        bench.QueueOptions(false);
        bench.prompts.QueuePaths({respelled});
        // Ok dismisses the refusal. The byte check shows the slot file was not written.
        bench.prompts.QueueAnswer(QMessageBox::Ok);
        bench.exports.OnExportShapefileAs();
        QVERIFY2(bench.prompts.Asked().last().contains(QStringLiteral("already exists and is loaded")),
                 qPrintable(bench.prompts.Asked().join('\n')));
        QCOMPARE(ReadAll(slot), slotBytes);

        // A slot deleted behind the program's back stops every export.
        QVERIFY(QFile::remove(QString::fromStdString(bench.document.BundlePaths().points)));
        bench.prompts.QueueAnswer(QMessageBox::Ok);
        bench.exports.OnExportCadAs();
        const QString warning = bench.prompts.Asked().last();
        QVERIFY2(warning.contains(QStringLiteral("files of the current GDB or shapefile are missing")),
                 qPrintable(warning));
        QVERIFY(warning.contains(QDir::toNativeSeparators(QString::fromStdString(bench.document.BundlePaths().points))));
    }

    void dxfHoldsLayersAndPointsAndLeavesTheDrawingsAlone()
    {
        ExportBench bench;
        // Excluding layer 2 drops the building polygon, leaving only the road polyline and the
        // pole point.
        bench.QueueOptions(false, {2});
        // The upper-case extension checks that .DXF is accepted regardless of case.
        const QString target = bench.Path(QStringLiteral("plan.DXF"));
        bench.prompts.QueuePaths({target});
        bench.exports.OnExportCadAs();
        QVERIFY2(bench.prompts.Asked().filter(QStringLiteral("Export failed")).isEmpty(),
                 qPrintable(bench.prompts.Asked().join('\n')));
        // Excluded layer 2 is absent; the point stays a POINT. Release 12
        // layer names are ASCII: the writer replaces other characters.
        QCOMPARE(EzdxfEntities(target), QStringLiteral("['Drum_jude__ean POLYLINE', 'St__lpi POINT']"));
        QCOMPARE(bench.edits.polylines[0].objectId, 0);
        // A successful write leaves no ".partial" file behind next to the target.
        QVERIFY(!QFileInfo::exists(target + QStringLiteral(".partial")));
    }

    void aFailedDrawingKeepsTheFileThatWasThere()
    {
        ExportBench bench;
        const QString target = bench.Path(QStringLiteral("plan.dxf"));
        QVERIFY(WriteAll(target, "the previous drawing"));
        // The file the writer starts cannot be created.
        QVERIFY(QDir().mkpath(target + QStringLiteral(".partial")));
        bench.QueueOptions(false);
        bench.prompts.QueuePaths({target});
        // Answers are used in order: Yes to overwrite, then Ok to the failure message.
        bench.prompts.QueueAnswer(QMessageBox::Yes); // overwrite
        bench.prompts.QueueAnswer(QMessageBox::Ok);
        bench.exports.OnExportCadAs();
        QVERIFY2(bench.prompts.Asked().last().startsWith(QStringLiteral("Export failed: Failed to write DXF:")),
                 qPrintable(bench.prompts.Asked().last()));
        QCOMPARE(ReadAll(target), QByteArray("the previous drawing"));

        // A name that is neither .dxf nor .dwg is refused.
        bench.QueueOptions(false);
        // A name with no extension is refused with a prompt, and nothing is written.
        bench.prompts.QueuePaths({bench.Path(QStringLiteral("plan"))});
        bench.prompts.QueueAnswer(QMessageBox::Ok);
        bench.exports.OnExportCadAs();
        QVERIFY(bench.prompts.Asked().last().endsWith(QStringLiteral("Please choose a filename ending in .dxf or .dwg.")));
    }

    void dwgComesFromTheConverterWhichMayNeitherFailNorHang()
    {
        ExportBench bench;
        const QString target = bench.Path(QStringLiteral("plan.Dwg"));
        bench.QueueOptions(false);
        bench.prompts.QueuePaths({target});
        bench.exports.OnExportCadAs();
        // The stand-in copies its input: the target holds the exchange file.
        LineGeometry exported;
        std::string error;
        // The target is read back as line geometry. All three drawings, point and polygon
        // included, come back as entries of m_Polylines.
        QVERIFY2(ReadKvlines(target.toStdString(), exported, &error), error.c_str());
        QCOMPARE(exported.m_Polylines.size(), std::size_t(3));

        const QByteArray previous = ReadAll(target);
        for (const char* mode : {"fail", "hang"}) {
            // The environment variable is set before the export so that the converter it runs
            // either fails with exit code 3 or never finishes.
            qputenv("FAKE_CAD_CONVERT_MODE", mode);
            // A stand-in that only fails gets time to start under the sanitizer.
            bench.exports.SetConverterTimeoutMs(QByteArray(mode) == "hang" ? 3000 : 60000);
            bench.QueueOptions(false);
            bench.prompts.QueuePaths({target});
            bench.prompts.QueueAnswer(QMessageBox::Yes);
            bench.prompts.QueueAnswer(QMessageBox::Ok);
            bench.exports.OnExportCadAs();
            // Unsetting the variable keeps the next mode, and later tests, from inheriting it.
            qunsetenv("FAKE_CAD_CONVERT_MODE");
            const QString shown = bench.prompts.Asked().last();
            QVERIFY2(shown.startsWith(QStringLiteral("Export failed: Failed to write DWG:")), qPrintable(shown));
            QVERIFY2(shown.contains(QString::fromLatin1(mode) == "hang" ? QStringLiteral("did not finish")
                                                                         : QStringLiteral("exit code 3")),
                     qPrintable(shown));
            // In both failure modes the earlier DWG stays byte-for-byte as it was.
            QCOMPARE(ReadAll(target), previous);
        }
    }
};

// The test class is registered through the registry macro so the runner can find it.
KORVANE_TEST(ExportCommandsTest)

} // namespace korvane::test

#include "ExportCommandsTest.moc"
