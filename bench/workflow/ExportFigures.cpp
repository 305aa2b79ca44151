// Export Shape As and Export DXF/DWG through the window's actions: the
// options dialog and file picker are answered ahead, the writers run behind
// the window's busy dialog as a user would see them.
#include "RoadFeatures.h"
#include "WindowProbe.h"
#include "WorkflowFigures.h"

#include "core/ActionIds.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/project/ProjectCommands.h"
#include "mainwindow/prompts/WindowPrompts.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QRadioButton>

#include <shapefil.h>

#include <limits>

namespace korvane::bench {

namespace {

int ShapefileRecords(const QString& path)
{
    // This returns -1 when shapelib cannot open the file. Otherwise it returns the entity count
    // that SHPGetInfo reports.
    SHPHandle shp = SHPOpen(path.toUtf8().constData(), "rb");
    if (!shp)
        return -1;
    int count = 0;
    SHPGetInfo(shp, &count, nullptr, nullptr, nullptr);
    SHPClose(shp);
    return count;
}

// Triggers the action `id` with the options dialog answered (single file or
// split for the shapefile export) and `target` picked; returns false with
// the question asked when the export failed.
bool TriggerExport(MainWindow& window, const char* id, bool split, const QString& target, WindowProbe& probe)
{
    WindowPrompts& prompts = window.Prompts();
    // The dialog answer and the path are queued before the trigger. If no radio button has the
    // chosen object name, the dialog is accepted as it stands.
    prompts.QueueDialog([split](QDialog& dialog) {
        const char* choice = split ? "export-shape.split-files" : "export-shape.single-file";
        if (auto* button = dialog.findChild<QRadioButton*>(QLatin1String(choice)))
            button->setChecked(true);
        return int(QDialog::Accepted);
    });
    prompts.QueuePaths({target});
    QAction* action = window.findChild<QAction*>(QLatin1String(id));
    if (!action || !action->isEnabled()) {
        Print(QStringLiteral("the action %1 is missing or disabled").arg(QLatin1String(id)));
        return false;
    }
    // The earlier count lets `mid` pick out only the prompts this export raised.
    const int askedBefore = int(prompts.Asked().size());
    probe.Start();
    action->trigger();
    probe.Stop();
    const QStringList asked = prompts.Asked().mid(askedBefore);
    // Failure is detected from the raised prompts' text, using a case-sensitive match on "failed"
    // or "Cannot".
    if (!asked.filter(QStringLiteral("failed")).isEmpty() || !asked.filter(QStringLiteral("Cannot")).isEmpty()) {
        Print(QStringLiteral("the export failed: %1").arg(asked.join(QStringLiteral(" | "))));
        return false;
    }
    return true;
}

// Fills the window's drawings and, unless they stay pending, saves them into
// the current sink as a user's Save would.
bool PrepareDrawings(MainWindow& window, PendingEdits edits, bool pending)
{
    // Both counts are taken before `edits` is moved into the window.
    const std::uint64_t records = edits.RecordCount();
    const std::uint64_t vertices = CountVertices(edits);
    window.PendingDrawings() = std::move(edits);
    // The actions are refreshed after the drawings change, before TriggerExport checks that an
    // action is enabled.
    window.UpdateProjectActions();
    if (pending) {
        Print(QStringLiteral("%1 records (%2 vertices) pending").arg(records).arg(vertices));
        return true;
    }
    // The probe brackets the save, and its summary is printed with the record counts.
    WindowProbe probe(window);
    if (!ProbedSave(window, probe))
        return false;
    Settle(500);
    window.UpdateProjectActions();
    Print(QStringLiteral("save of %1 records (%2 vertices) into the current sink: %3")
              .arg(records)
              .arg(vertices)
              .arg(probe.Summary()));
    return true;
}

QString Rate(double items, qint64 ns)
{
    // The result is items per second to three significant digits. 50000 items in 2e9 ns is 25000,
    // which prints as "2.5e+04".
    return QString::number(items / (double(ns) / 1e9), 'g', 3);
}

} // namespace

int RunExportFigures(MainWindow& window, const QString& folder, std::uint64_t records, std::uint64_t vertices,
                     bool pending)
{
    // The maximum value lifts a limit. The first project caps records only, and the drawing
    // project caps vertices only.
    constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();
    const QString source = pending ? QStringLiteral("pending drawings") : QStringLiteral("the saved sink");
    if (!CreateProject(window, QStringLiteral("export_records"), folder, RoadSurveyLayers())
        || !PrepareDrawings(window, RoadSurveyFeatures(records, kUnlimited), pending))
        return 1;

    PrintIdleBaseline(window);
    WindowProbe probe(window);
    const QString single = QDir(folder).filePath(QStringLiteral("single.shp"));
    if (!TriggerExport(window, ids::ExportShapefileAs, false, single, probe))
        return 1;
    // A shapefile that cannot be opened is reported as -1 records.
    const int written = ShapefileRecords(single);
    Print(QStringLiteral("Export Shape As, one file, from %1: %2 records, %3 records/s; %4")
              .arg(source)
              .arg(written)
              .arg(Rate(written, probe.ElapsedNs()), probe.Summary()));

    const QString split = QDir(folder).filePath(QStringLiteral("split.shp"));
    if (!TriggerExport(window, ids::ExportShapefileAs, true, split, probe))
        return 1;
    int splitWritten = 0;
    // The split export writes split_points, split_polylines and split_polygons next to the target.
    // A file that does not open counts as 0.
    for (const char* kind : {"points", "polylines", "polygons"})
        splitWritten += std::max(0, ShapefileRecords(QDir(folder).filePath(QStringLiteral("split_%1.shp").arg(kind))));
    Print(QStringLiteral("Export Shape As, split by kind, from %1: %2 records, %3 records/s; %4")
              .arg(source)
              .arg(splitWritten)
              .arg(Rate(splitWritten, probe.ElapsedNs()), probe.Summary()));

    // The shapefile project is closed before the drawing project is created in its own folder.
    if (!window.Projects().CloseProject())
        return 1;
    const QString drawingFolder = QDir(folder).filePath(QStringLiteral("drawing"));
    QDir().mkpath(drawingFolder);
    PendingEdits edits = RoadSurveyFeatures(kUnlimited, vertices);
    const std::uint64_t drawingVertices = CountVertices(edits);
    if (!CreateProject(window, QStringLiteral("export_drawing"), drawingFolder, RoadSurveyLayers())
        || !PrepareDrawings(window, std::move(edits), pending))
        return 1;
    PrintIdleBaseline(window);
    const QString dxf = QDir(drawingFolder).filePath(QStringLiteral("drawing.dxf"));
    if (!TriggerExport(window, ids::ExportCadAs, false, dxf, probe))
        return 1;
    Print(QStringLiteral("Export DXF/DWG as DXF from %1: %2 vertices, %3 vertices/s, %4 MiB written; %5")
              .arg(source)
              .arg(drawingVertices)
              .arg(Rate(double(drawingVertices), probe.ElapsedNs()))
              .arg(double(QFileInfo(dxf).size()) / 1048576.0, 0, 'f', 0)
              .arg(probe.Summary()));
    window.Projects().CloseProject();
    // The exit code depends on whether the DXF file exists with a nonzero size.
    return QFileInfo(dxf).size() > 0 ? 0 : 1;
}

} // namespace korvane::bench
