/*
 * Writes the current sink's shapefiles, merged with the pending edits, out as new shapefiles (one
 * file or split by kind), as a DXF or as a DWG. Every export first gathers the sink's files
 * through CollectExportSources and stops if any are missing. It then works on a copy of m_Edits
 * inside an export job and, only after success, writes the identifiers the copy received back into
 * the live edits. The dialog exports remember the chosen folder in QSettings and refuse any target
 * that is a shapefile loaded in the project. The path-driven export and the CAD export first write
 * elsewhere and move or replace the target only once the files are complete.
 */
#include "mainwindow/export/ExportCommands.h"

#include "core/PendingEdits.h"
#include "core/logging/LogStream.h"
#include "mainwindow/export/ExportJob.h"
#include "mainwindow/export/ExportOptionsDialog.h"
#include "mainwindow/export/ReplaceFile.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "project/LayerTable.h"
#include "project/ProjectDocument.h"
#include "project/ProjectPaths.h"
#include "vectorstore/CadConvertLauncher.h"
#include "vectorstore/DxfWriter.h"
#include "vectorstore/Kvlines.h"
#include "vectorstore/ShapefileExport.h"
#include "vectorstore/ShapefileReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace korvane {

namespace {

// A DWG conversion of a large drawing takes minutes; a converter that has
// not answered by then is taken as hung.
constexpr int kDefaultConverterTimeoutMs = 10 * 60 * 1000;

// Beside the other folders the program remembers; one for both exports.
const QString kLastExportFolderKey = QStringLiteral("korvane/lastExportDir");

// The identifiers an export gave the copied records, written back into the
// live records they were copied from. Records drawn meanwhile (the lists no
// longer line up) keep theirs.
template <class Record>
void CopyObjectIds(const std::vector<Record>& from, std::vector<Record>& to)
{
    // If the counts differ, nothing is copied, not even the records that still line up: 5 exported
    // polylines against 6 live ones leaves all 6 with their old ids.
    if (from.size() != to.size())
        return;
    // Records are paired by index, so this relies on the copy keeping the order of the live list
    // it was taken from.
    for (size_t i = 0; i < from.size(); ++i)
        to[i].objectId = from[i].objectId;
}

// Each of the four kinds is compared on its own, so points can take their new ids while polylines
// drawn during the export keep theirs.
void CopyObjectIds(const PendingEdits& from, PendingEdits& to)
{
    CopyObjectIds(from.points, to.points);
    CopyObjectIds(from.polylines, to.polylines);
    CopyObjectIds(from.polygons, to.polygons);
    CopyObjectIds(from.rectangles, to.rectangles);
}

// Case is ignored, so "SITE.SHP" matches ".shp".
bool EndsWithNoCase(const QString& text, const char* suffix)
{
    return text.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

// Every path handed to the writers goes through this, so they all receive UTF-8.
std::string Utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

} // namespace

// Keyed by layer code; if two layers share a code, the later one in the catalog overwrites the
// earlier. Colours are stored as ARGB values from rgba().
LayerDbfInfoMap LayerDbfRows(const LayerTable& catalog)
{
    LayerDbfInfoMap layers;
    for (const LayerDefinition& layer : catalog.Layers())
        layers[layer.code] = LayerDbfInfo{Utf8(layer.name), layer.typeMask, layer.color.rgba()};
    return layers;
}

// The window is the QObject parent, so the commands are destroyed with it. The converter timeout
// starts at the ten-minute default.
ExportCommands::ExportCommands(ProjectDocument& document, PendingEdits& edits, const LoadedClouds& clouds,
                               WindowPrompts& prompts, QWidget* window)
    : QObject(window)
    , m_Document(document)
    , m_Edits(edits)
    , m_Clouds(clouds)
    , m_Prompts(prompts)
    , m_Window(window)
    , m_ConverterTimeoutMs(kDefaultConverterTimeoutMs)
{
}

// Offers only Ok, and the answer is dropped; the call serves only as a notice.
void ExportCommands::Warn(QMessageBox::Icon icon, const QString& title, const QString& text)
{
    m_Prompts.Ask(icon, title, text, QMessageBox::Ok, QMessageBox::Ok, m_Window);
}

// An internal sink gives its three bundle files. An external sink gives the single absolute path
// of its project entry. A sink whose entry is gone gives one empty path, which the messages below
// report as a shapefile no longer part of the project.
PartitionedPaths ExportCommands::CollectExportSources() const
{
    std::vector<std::string> paths;
    if (m_Document.IsCurrentSinkInternal()) {
        const GeometryBundlePaths sink = m_Document.CurrentSinkPaths();
        paths = {sink.points, sink.lines, sink.polygons};
    } else if (const ProjectFileEntry* entry = m_Document.FindFile(m_Document.CurrentSinkExternalFileId())) {
        paths = {Utf8(m_Document.AbsolutePath(entry->path))};
    } else {
        paths = {std::string()};
    }
    return PartitionExistingFiles(paths);
}

// Returns true when nothing is missing. Otherwise it lists each missing path with native
// separators, or the removed-entry text for an empty one, warns, and returns false.
bool ExportCommands::CheckExportSourcesPresent(const PartitionedPaths& sources, const QString& title)
{
    if (sources.missing.empty())
        return true;
    QStringList lines;
    for (const std::string& path : sources.missing) {
        lines << (path.empty() ? tr("the current shapefile (no longer part of the project)")
                               : QDir::toNativeSeparators(QString::fromStdString(path)));
    }
    Warn(QMessageBox::Warning, title,
         tr("Cannot export: files of the current GDB or shapefile are missing.") + QStringLiteral("\n\n")
             + tr("Not found:\n%1\n\nRestore these files, or make another GDB or shapefile current, then export "
                  "again.")
                   .arg(lines.join(QLatin1Char('\n'))));
    return false;
}

// The folder is the remembered one if it is still a directory, then the project folder, then
// Documents. For a project "site" and suffix ".shp" the proposal is site.shp; while the outputs
// for that path hit a loaded shapefile it tries site_export.shp, then site_export2.shp, and so on.
// An empty outputsFor, as the CAD export passes, skips the search.
QString ExportCommands::ProposedExportPath(
    const QString& suffix, const std::function<std::vector<std::string>(const std::string&)>& outputsFor) const
{
    QString folder = QSettings().value(kLastExportFolderKey).toString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = m_Document.FolderPath();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString name = m_Document.Name();
    if (name.isEmpty())
        name = QStringLiteral("export");
    // The bundle slots are the project's name with a kind after it, just
    // what a split export of that name writes.
    const QDir dir(folder);
    QString path = dir.filePath(name + suffix);
    for (int n = 1; outputsFor && !LoadedTarget(outputsFor(Utf8(path))).isEmpty(); ++n) {
        const QString number = n > 1 ? QString::number(n) : QString();
        path = dir.filePath(QStringLiteral("%1_export%2%3").arg(name, number, suffix));
    }
    return path;
}

// Stores the folder of the chosen file, not the file itself, so the next export starts there.
void ExportCommands::RememberExportFolder(const QString& chosen)
{
    QSettings().setValue(kLastExportFolderKey, QFileInfo(chosen).absolutePath());
}

// Compares canonical (or, failing that, absolute) paths against loaded clouds ending in .shp. It
// returns the first matching target as it was given, or an empty string if none matches.
QString ExportCommands::LoadedTarget(const std::vector<std::string>& targets) const
{
    for (const std::string& target : targets) {
        const QString output = QString::fromStdString(target);
        const QString canonical = CanonicalOrAbsolutePath(output);
        for (const auto& cloud : m_Clouds) {
            const QString loaded = QString::fromStdString(cloud->path);
            if (EndsWithNoCase(loaded, ".shp") && CanonicalOrAbsolutePath(loaded) == canonical)
                return output;
        }
    }
    return QString();
}

// Returns true when the export must stop; the caller returns at once.
bool ExportCommands::RefuseLoadedTarget(const std::vector<std::string>& targets, const QString& title)
{
    const QString loaded = LoadedTarget(targets);
    if (loaded.isEmpty())
        return false;
    Warn(QMessageBox::Warning, title,
         tr("A file with that name already exists and is loaded in the project:\n%1\n\nPlease choose a different "
            "name or location.")
             .arg(loaded));
    return true;
}

void ExportCommands::OnExportShapefileAs()
{
    if (!m_Document.IsOpen())
        return;
    const QString title = tr("Export Shape As");
    const PartitionedPaths sources = CollectExportSources();
    if (!CheckExportSourcesPresent(sources, title))
        return;
    const ExportOptions options = AskExportOptions(m_Prompts, m_Window, m_Document.LayerCatalog().Layers(),
                                                   m_Document.HiddenLayers(), true, title, {});
    if (!options.accepted)
        return;
    // Checked only after the options dialog. The missing-file check above must pass first, so a
    // sink with deleted files never reaches this point.
    if (sources.existing.empty() && m_Edits.IsEmpty()) {
        Warn(QMessageBox::Information, title,
             tr("Nothing to export — the project has no shapefile and no pending edits."));
        return;
    }
    // The same mapping serves the proposed name and the real outputs. A split export writes one
    // file per chosen kind, derived from the picked base name.
    const auto outputsFor = [&options](const std::string& target) {
        return options.split ? EditedGeometryShapeExporter::SplitExportPaths(target, options.kinds)
                             : std::vector<std::string>{target};
    };
    // value(0) yields an empty string when no path comes back, which the next check treats as a
    // cancel.
    const QString chosen = m_Prompts
                               .AskPaths({WindowPrompts::PathKind::SaveFile,
                                          options.split ? tr("Export Shape As (Split by Type) — pick a base name")
                                                        : title,
                                          ProposedExportPath(QStringLiteral(".shp"), outputsFor),
                                          tr("ESRI Shapefile (*.shp)")},
                                         m_Window)
                               .value(0);
    if (chosen.isEmpty())
        return;

    // One encoding for every path the writers open: UTF-8.
    const std::string target = Utf8(chosen);
    const std::vector<std::string> outputs = outputsFor(target);
    if (RefuseLoadedTarget(outputs, title))
        return;
    // Split outputs are confirmed together in one prompt. Then every file of each output is
    // deleted before the write, so no stale sidecar remains beside the new files.
    if (options.split) {
        QStringList existing;
        for (const std::string& output : outputs) {
            if (QFile::exists(QString::fromStdString(output)))
                existing << QString::fromStdString(output);
        }
        if (!existing.isEmpty()
            && m_Prompts.Ask(QMessageBox::Question, title,
                             tr("The following files already exist:\n\n%1\n\nOverwrite them?")
                                 .arg(existing.join(QLatin1Char('\n'))),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No, m_Window)
                   != QMessageBox::Yes) {
            return;
        }
        for (const std::string& output : outputs) {
            QString base = QString::fromStdString(output);
            // Drops the last four characters, the ".shp" of each output, to get the base its
            // sidecars share.
            base.chop(4);
            for (const char* suffix : {".shp", ".shx", ".dbf", ".cpg", ".prj"})
                QFile::remove(base + QLatin1String(suffix));
        }
    }

    // The job works on copies, so nothing the window holds changes under it.
    PendingEdits pending = m_Edits;
    const std::vector<QString> schema = m_Document.AttributeSchema();
    const LayerDbfInfoMap layers = LayerDbfRows(m_Document.LayerCatalog());
    ShapeWriteResult single;
    SplitShapefileExportResult split;
    // The lambda fills single or split by reference. They are read only after the job returns, and
    // ran is false when the job never started.
    const bool ran = RunExportJob(
        m_Window, title, options.split ? tr("Exporting split shapefiles…") : tr("Exporting shapefile…"), [&] {
            if (options.split) {
                split = EditedGeometryShapeExporter::ExportSplitShapefiles(
                    sources.existing, target, pending, layers, schema, options.excludedLayers, options.kinds);
            } else {
                single = EditedGeometryShapeExporter::ExportToShapefile(sources.existing, target, pending, layers,
                                                                        schema, options.excludedLayers, options.kinds);
            }
        });
    // Success needs both a started job and the writer's own ok, so an unstarted job reports its
    // own message.
    const bool ok = ran && (options.split ? split.ok : single.ok);
    if (!ok) {
        const QString error = ran ? QString::fromStdString(options.split ? split.error : single.error)
                                  : tr("The export could not be started.");
        Warn(QMessageBox::Critical, tr("Export failed"),
             (options.split ? tr("Failed to write split shapefiles:\n%1") : tr("Failed to write shapefile:\n%1"))
                 .arg(error));
        return;
    }
    // Ids flow back only after a successful write; a failed export leaves the live edits
    // untouched.
    CopyObjectIds(pending, m_Edits);
    RememberExportFolder(chosen);
    QString summary;
    if (options.split) {
        summary = tr("Exported split shapefiles: %1 points, %2 polylines, %3 polygons")
                      .arg(split.pointCount)
                      .arg(split.polylineCount)
                      .arg(split.polygonCount);
        // Only the split result reports clamped values; %n picks the singular or plural form from
        // clampedCount.
        if (split.clampedCount > 0)
            summary += tr(" (%n field value(s) truncated to fit column width)", nullptr, split.clampedCount);
    } else {
        summary = tr("Exported shapefile: %1").arg(chosen);
    }
    logging::LogInfoText(QStringLiteral("[export] %1").arg(summary));
    emit Exported(summary);
}

// Runs without any dialog and reports through Outcome. Each refusal sets only the message, and the
// caller checks ok.
ExportCommands::Outcome ExportCommands::ExportShapefileTo(const QString& path)
{
    Outcome outcome;
    // Returns a copy of outcome with the message set. ok and records are changed only on the
    // success path at the end.
    const auto refuse = [&outcome](const QString& message) {
        outcome.message = message;
        return outcome;
    };
    if (!m_Document.IsOpen())
        return refuse(QStringLiteral("No project is open."));
    // A relative path would land wherever the program happens to run.
    if (path.isEmpty() || QDir::isRelativePath(path))
        return refuse(QStringLiteral("The export path must be absolute: '%1'").arg(path));
    if (!EndsWithNoCase(path, ".shp"))
        return refuse(QStringLiteral("The export path must end in .shp: %1").arg(path));
    const QFileInfo target(path);
    if (!target.absoluteDir().exists())
        return refuse(QStringLiteral("The folder does not exist: %1").arg(target.absolutePath()));
    // Any existing file with the target's base name, in any of these five sidecar kinds, refuses
    // the export, so nothing is ever overwritten.
    const std::string base = StripShpSuffix(Utf8(target.absoluteFilePath()));
    for (const char* extension : {"shp", "shx", "dbf", "cpg", "prj"}) {
        const std::string existing = EditedGeometryShapeExporter::FindSidecar(base, extension);
        if (!existing.empty())
            return refuse(QStringLiteral("%1 already exists; the export writes only new files.")
                              .arg(QString::fromStdString(existing)));
    }
    const PartitionedPaths sources = CollectExportSources();
    if (!sources.missing.empty()) {
        QStringList missing;
        for (const std::string& source : sources.missing)
            missing << (source.empty() ? QStringLiteral("the current shapefile (no longer part of the project)")
                                       : QString::fromStdString(source));
        return refuse(QStringLiteral("Cannot export: files of the current GDB or shapefile are missing: %1")
                          .arg(missing.join(QStringLiteral(", "))));
    }
    if (sources.existing.empty() && m_Edits.IsEmpty())
        return refuse(QStringLiteral("Nothing to export — the project has no shapefile and no pending edits."));

    // Written in a folder of its own beside the target, then moved into
    // place: a failed export leaves nothing behind.
    QTemporaryDir staging(target.absoluteDir().filePath(QStringLiteral(".korvane-export-XXXXXX")));
    if (!staging.isValid())
        return refuse(QStringLiteral("Could not write into the folder %1").arg(target.absolutePath()));
    // Every staged file is named "export" plus its suffix. The rename below keeps the suffix and
    // swaps the base, e.g. staging/export.dbf becomes /data/site.dbf for /data/site.shp.
    const std::string stagedBase = Utf8(staging.filePath(QStringLiteral("export")));
    PendingEdits pending = m_Edits;
    const std::vector<QString> schema = m_Document.AttributeSchema();
    const LayerDbfInfoMap layers = LayerDbfRows(m_Document.LayerCatalog());
    // All kinds and no excluded layers: this export writes everything, unlike the dialog one.
    const EditedGeometryShapeExporter::ExportKinds allKinds = {true, true, true};
    ShapeWriteResult written;
    // Preset to failure so that, if the job body never runs, the refusal still carries a message.
    written.Fail("The export could not be started.");
    int records = 0;
    RunExportJobWithoutDialog([&] {
        written = EditedGeometryShapeExporter::ExportToShapefile(sources.existing, stagedBase + ".shp", pending,
                                                                 layers, schema, {}, allKinds);
        // The finished .shp is reopened only to read its record count. records stays 0 if it
        // cannot be opened.
        if (ShpPtr shp = written.ok ? EditedGeometryShapeExporter::OpenShp(stagedBase, "rb") : ShpPtr())
            SHPGetInfo(shp.get(), &records, nullptr, nullptr, nullptr);
    });
    if (!written.ok)
        return refuse(QStringLiteral("Failed to write shapefile:\n%1").arg(QString::fromStdString(written.error)));

    QStringList moved;
    // On the first failed rename the files already moved are removed. The QTemporaryDir deletes
    // the staging folder and whatever is left in it when it goes out of scope.
    for (const QFileInfo& file : QDir(staging.path()).entryInfoList(QDir::Files)) {
        const QString destination = QString::fromStdString(base) + QLatin1Char('.') + file.suffix();
        if (!QFile::rename(file.filePath(), destination)) {
            for (const QString& done : moved)
                QFile::remove(done);
            return refuse(QStringLiteral("Could not move the finished export to %1").arg(destination));
        }
        moved << destination;
    }
    CopyObjectIds(pending, m_Edits);
    outcome.ok = true;
    outcome.records = records;
    outcome.message = QStringLiteral("Exported %1 record(s) to %2").arg(records).arg(path);
    logging::LogInfoText(QStringLiteral("[export] %1").arg(outcome.message));
    return outcome;
}

// The CAD export first merges the sources and edits into a temporary shapefile. It reloads that
// file as line geometry and marks point polylines. It then writes a DXF R12 directly, or writes
// kvlines and runs the external converter for DWG.
void ExportCommands::OnExportCadAs()
{
    if (!m_Document.IsOpen())
        return;
    const QString title = tr("Export DXF/DWG");
    const PartitionedPaths sources = CollectExportSources();
    if (!CheckExportSourcesPresent(sources, title))
        return;
    // Copied so the layer-code callback can capture the sources by value and still hold them while
    // the options dialog runs.
    const std::vector<std::string> existingSources = sources.existing;
    const ExportOptions options = AskExportOptions(
        m_Prompts, m_Window, m_Document.LayerCatalog().Layers(), m_Document.HiddenLayers(), false, title,
        [this, existingSources] { return EditedGeometryShapeExporter::CollectLayerCodes(existingSources, m_Edits); });
    if (!options.accepted)
        return;
    if (sources.existing.empty() && m_Edits.IsEmpty()) {
        Warn(QMessageBox::Information, title,
             tr("Nothing to export — the project has no shapefile and no pending edits."));
        return;
    }
    const QString chosen = m_Prompts
                               .AskPaths({WindowPrompts::PathKind::SaveFile, title,
                                          ProposedExportPath(QStringLiteral(".dwg"), {}),
                                          tr("AutoCAD DWG (*.dwg);;AutoCAD DXF (*.dxf)")},
                                         m_Window)
                               .value(0);
    if (chosen.isEmpty())
        return;
    // The format follows the chosen suffix only; any name ending in neither .dwg nor .dxf is
    // refused.
    const bool dwg = EndsWithNoCase(chosen, ".dwg");
    if (!dwg && !EndsWithNoCase(chosen, ".dxf")) {
        Warn(QMessageBox::Warning, title, tr("Please choose a filename ending in .dxf or .dwg."));
        return;
    }
    if (dwg && !IsCadConvertAvailable()) {
        Warn(QMessageBox::Warning, title,
             tr("DWG export requires the korvane-cad-convert tool, which was not found next to the application. "
                "DXF export does not require it."));
        return;
    }
    // This is the only overwrite prompt on this path; the file is replaced only after the new one
    // is complete.
    if (QFile::exists(chosen)
        && m_Prompts.Ask(QMessageBox::Question, title, tr("%1 already exists.\n\nOverwrite it?").arg(chosen),
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No, m_Window)
               != QMessageBox::Yes) {
        return;
    }

    const LayerDbfInfoMap layers = LayerDbfRows(m_Document.LayerCatalog());
    PendingEdits pending = m_Edits;
    const std::vector<QString> schema = m_Document.AttributeSchema();
    QTemporaryDir temporary;
    if (!temporary.isValid()) {
        Warn(QMessageBox::Critical, tr("Export failed"), tr("Could not create a temporary directory for the export."));
        return;
    }
    // The merge file lives in the temporary folder and is deleted with it on every return path.
    const std::string mergePath = Utf8(temporary.filePath(QStringLiteral("cad_export_merge.shp")));
    const QString preparing = tr("Preparing geometry…");
    const auto failed = [this](const QString& text) { Warn(QMessageBox::Critical, tr("Export failed"), text); };
    const QString notStarted = tr("The export could not be started.");

    ShapeWriteResult merged;
    // Preset to failure, as is the reload error below, so an unstarted job reports that it could
    // not start.
    merged.Fail(notStarted.toStdString());
    const EditedGeometryShapeExporter::ExportKinds allKinds = {true, true, true};
    RunExportJob(m_Window, title, preparing, [&] {
        merged = EditedGeometryShapeExporter::ExportToShapefile(existingSources, mergePath, pending, layers, schema,
                                                                options.excludedLayers, allKinds);
    });
    if (!merged.ok) {
        failed(tr("Failed to prepare geometry for export:\n%1").arg(QString::fromStdString(merged.error)));
        return;
    }

    LineGeometry geometry;
    bool reloaded = false;
    std::string reloadError = notStarted.toStdString();
    RunExportJob(m_Window, title, preparing, [&] { reloaded = LoadShapefile(mergePath, geometry, &reloadError); });
    if (!reloaded) {
        failed(tr("Failed to reload prepared geometry:\n%1").arg(QString::fromStdString(reloadError)));
        return;
    }
    MarkPointPolylines(geometry);

    // The drawing is written beside the target and replaces it only when
    // complete, so a failed export keeps the file that was there.
    const std::string target = Utf8(chosen);
    // The partial file sits beside the target, so the final replace stays within one folder.
    const std::string partial = Utf8(PartialPathFor(chosen));
    bool written = false;
    std::string writeError = notStarted.toStdString();
    // Shared by the converter limits and the job, so a cancel raised through the job reaches the
    // running converter.
    std::atomic<bool> cancel{false};
    if (!dwg) {
        RunExportJob(m_Window, title, tr("Writing DXF…"), [&] {
            written = WriteDxfR12(partial, geometry, &writeError) && ReplaceFile(partial, target, &writeError);
        });
    } else {
        const std::string kvlines = Utf8(temporary.filePath(QStringLiteral("cad_export.kvlines")));
        const std::string converted = Utf8(temporary.filePath(QStringLiteral("cad_export.dwg")));
        const CadConvertLimits limits{m_ConverterTimeoutMs, &cancel};
        RunExportJob(
            m_Window, title, tr("Writing DWG…"),
            [&] {
                // The steps short-circuit, so writeError holds the first failure and the target is
                // replaced only after all three succeed.
                written = WriteKvlines(kvlines, geometry, &writeError)
                          && RunCadConvert(kvlines, converted, &writeError, limits)
                          && CopyThenReplace(converted, partial, target, &writeError);
            },
            &cancel);
    }
    // Only the partial file is removed; a target that was there before the export stays as it was.
    if (!written) {
        QFile::remove(QString::fromStdString(partial));
        failed(tr("Failed to write %1:\n%2").arg(dwg ? tr("DWG") : tr("DXF"), QString::fromStdString(writeError)));
        return;
    }
    RememberExportFolder(chosen);
    const QString summary = tr("Exported %1").arg(chosen);
    logging::LogInfoText(QStringLiteral("[export] %1").arg(summary));
    emit Exported(summary);
}

} // namespace korvane
