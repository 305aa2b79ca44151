/*
 * Drives saving, opening, creating and closing a project over a shared ProjectDocument and the
 * shared list of drawn but unwritten records. A save runs in a fixed order: camera capture, then
 * CheckSinkTargets picks the shapefiles drawn records go to, then attribute edits go into DBFs,
 * then pending records are appended on a worker behind a busy dialog, and only then is the project
 * file written. Records that reached disk leave m_Edits and are shown either by adopting them into
 * the loaded copies or by reloading the affected files; unwritten ones stay pending for the next
 * save. Opening and creating both pass through SaveAndUnload first, and m_Lock holds the
 * ProjectLock of the open project file.
 */
#include "mainwindow/project/ProjectCommands.h"

#include "core/PendingEdits.h"
#include "core/ReleaseOffThread.h"
#include "core/logging/LogStream.h"
#include "dialogs/ProjectLoadProgressDialog.h"
#include "mainwindow/export/ExportJob.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/project/AttributeEditWrites.h"
#include "mainwindow/project/RecordCompaction.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "project/LayerTable.h"
#include "project/ProjectDocument.h"
#include "project/ProjectFileCheck.h"
#include "project/ProjectLock.h"
#include "vectorstore/AppendJournal.h"
#include "vectorstore/BundleSlots.h"
#include "vectorstore/PendingAppend.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSettings>

#include <algorithm>
#include <climits>
#include <iterator>

namespace korvane {

namespace {

// Puts `later` behind what `into` holds.
void AppendPending(PendingEdits& into, PendingEdits&& later)
{
    // Each element is moved to the end of the matching list, so both orders are kept and `later`
    // is consumed.
    const auto move = [](auto& to, auto& from) {
        to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
    };
    move(into.points, later.points);
    move(into.polylines, later.polylines);
    move(into.polygons, later.polygons);
    move(into.rectangles, later.rectangles);
}

// Moves the records that a failed save still wrote (they have a record
// position) out of `edits`, in their order.
PendingEdits TakeWritten(PendingEdits& edits)
{
    PendingEdits written;
    const auto split = [](auto& from, auto& to) {
        // The stable partition keeps unwritten records (recordIndex < 0) in front in their order
        // and written ones after, also in order: indexes [-1, 4, -1, 5] leave [-1, -1] and move
        // out [4, 5].
        auto stays = std::stable_partition(from.begin(), from.end(),
                                           [](const auto& record) { return record.recordIndex < 0; });
        to.insert(to.end(), std::make_move_iterator(stays), std::make_move_iterator(from.end()));
        from.erase(stays, from.end());
    };
    split(edits.points, written.points);
    split(edits.polylines, written.polylines);
    split(edits.polygons, written.polygons);
    split(edits.rectangles, written.rectangles);
    return written;
}

// Millions of written records take a while to free.
void ReleaseWritten(PendingEdits&& edits)
{
    // Below kElementsFreedInPlace the records are simply freed here when `edits` goes out of
    // scope.
    if (edits.RecordCount() >= kElementsFreedInPlace)
        ReleaseOffThread(std::move(edits));
}

// Maps each layer code to its UTF-8 name, type mask and RGBA colour, the form AppendPendingEdits
// takes.
LayerDbfInfoMap LayerRows(const LayerTable& catalog)
{
    LayerDbfInfoMap layers;
    for (const LayerDefinition& layer : catalog.Layers())
        layers[layer.code] = LayerDbfInfo{layer.name.toUtf8().toStdString(), layer.typeMask, layer.color.rgba()};
    return layers;
}

} // namespace

// m_LastOpenDir is seeded from the same settings key that RememberLastOpenDir writes, so the
// folder survives restarts.
ProjectCommands::ProjectCommands(ProjectDocument& document, PendingEdits& edits, FileLoading& files,
                                 WindowPrompts& prompts, std::function<void()> captureCamera, QObject* parent)
    : QObject(parent)
    , m_Document(document)
    , m_Edits(edits)
    , m_Files(files)
    , m_Prompts(prompts)
    , m_CaptureCamera(std::move(captureCamera))
    , m_LastOpenDir(QSettings().value(QStringLiteral("korvane/lastOpenDir")).toString())
{
}

ProjectCommands::~ProjectCommands() = default;

void ProjectCommands::RememberLastOpenDir(const QString& folder)
{
    // An empty folder neither replaces the remembered one nor is stored.
    if (folder.isEmpty())
        return;
    m_LastOpenDir = folder;
    QSettings().setValue(QStringLiteral("korvane/lastOpenDir"), folder);
}

bool ProjectCommands::HasUnsavedWork() const
{
    // Drawn records that are not yet written count as unsaved even when the document itself is
    // clean.
    return m_Document.IsOpen() && (m_Document.IsDirty() || !m_Edits.IsEmpty());
}

bool ProjectCommands::PromptSaveIfDirty()
{
    if (!HasUnsavedWork())
        return true;
    // Drawn features count as unsaved too: a switch would otherwise drop them.
    const QMessageBox::StandardButton answer = m_Prompts.Ask(
        QMessageBox::Question, tr("Unsaved Changes"),
        tr("Project \"%1\" has unsaved changes.\n\nDo you want to save before closing?").arg(m_Document.Name()),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::NoButton);
    // A failed save returns false, which cancels the close or switch just like Cancel.
    if (answer == QMessageBox::Save)
        return Save();
    if (answer == QMessageBox::Discard) {
        // Discard drops only the pending drawn records here; the document's own changes are
        // dropped by whoever closes it.
        m_Edits.Clear();
        return true;
    }
    return false;
}

void ProjectCommands::Fail(QMessageBox::Icon icon, const QString& title, const QString& text)
{
    // The text is always kept and logged; the box appears only when the current save asked for
    // visible failures.
    m_LastSaveError = text;
    logging::LogInfoText(QStringLiteral("[project] %1: %2").arg(title, text));
    if (m_ShowSaveFailure)
        m_Prompts.Ask(icon, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void ProjectCommands::ReportLostRecords(const std::vector<std::string>& lost, bool show)
{
    if (lost.empty())
        return;
    QStringList lines;
    for (const std::string& line : lost)
        lines.append(QStringLiteral("\u2022 ") + QString::fromStdString(line));
    const QString text = tr("A save that was interrupted earlier (the program was stopped while it wrote) had left "
                            "records half written. They were removed, so that every shape keeps its own "
                            "attributes:\n\n%1\n\nDraw them again if you still need them.")
                             .arg(lines.join(QLatin1Char('\n')));
    logging::LogInfoText(QStringLiteral("[project] %1").arg(text));
    // With show false the text is still logged, so a save run without visible failures leaves a
    // trace.
    if (show)
        m_Prompts.AskNamed(QStringLiteral("project.records-repaired"), QMessageBox::Warning,
                       tr("Half-written records removed"), text, QMessageBox::Ok, QMessageBox::Ok);
}

std::vector<std::string> ProjectCommands::ProjectShapefiles() const
{
    std::vector<std::string> shapefiles;
    const GeometryBundlePaths bundle = m_Document.BundlePaths();
    // Bundle slots come first, in lines, polygons, points order; empty slot paths are skipped.
    for (const std::string& slot : {bundle.lines, bundle.polygons, bundle.points}) {
        if (!slot.empty())
            shapefiles.push_back(slot);
    }
    for (const ProjectFileEntry& file : m_Document.Files()) {
        // Only entries with the "shp" format are added, as absolute paths.
        if (file.format == "shp")
            shapefiles.push_back(m_Document.AbsolutePath(file.path).toStdString());
    }
    return shapefiles;
}

void ProjectCommands::RepairInterruptedSaves()
{
    std::vector<std::string> lost;
    QStringList failures;
    for (const std::string& path : ProjectShapefiles()) {
        EditedGeometryShapeExporter::SlotRepair repair;
        std::string error;
        // A failed repair does not stop the loop: every shapefile is still tried and all lost
        // records are gathered.
        if (!EditedGeometryShapeExporter::RepairInterruptedAppend(path, &repair, &error))
            failures.append(QString::fromStdString(error));
        for (std::string& line : repair.lostRecords)
            lost.push_back(std::move(line));
    }
    // Lost records are reported before the failure box, whether or not any repair failed.
    ReportLostRecords(lost, true);
    if (failures.isEmpty())
        return;
    const QString text = tr("%1\n\nThe file is shown as it is. Drawn features cannot be saved into it until its "
                            ".shp, .shx and .dbf hold the same records again.")
                             .arg(failures.join(QStringLiteral("\n\n")));
    logging::LogInfoText(QStringLiteral("[project] %1").arg(text));
    m_Prompts.Ask(QMessageBox::Warning, tr("Interrupted save not repaired"), text, QMessageBox::Ok, QMessageBox::Ok);
}

bool ProjectCommands::Save(bool showFailure)
{
    if (!m_Document.IsOpen())
        return false;
    // Set before the m_Saving check, so even the refusal below honours this call's choice.
    m_ShowSaveFailure = showFailure;
    if (m_Saving) {
        // Reached from the window's own events while the records are being
        // written; the running save writes everything drawn so far.
        Fail(QMessageBox::Information, tr("Save failed"),
             tr("The project is still being saved into \"%1\". Try again once that save has finished.")
                 .arg(QDir::toNativeSeparators(m_Document.ProjectFilePath())));
        return false;
    }
    m_LastSaveError.clear();
    if (m_CaptureCamera)
        m_CaptureCamera();
    // Taken before WritePendingEdits empties m_Edits, so SaveDocument knows whether records were
    // just written.
    const bool writesRecords = !m_Edits.IsEmpty();
    if (!WritePendingEdits())
        return false;
    // The project file is written only after records and attribute values reached disk; any
    // earlier failure leaves it untouched.
    if (!SaveDocument(writesRecords))
        return false;
    emit Saved();
    return true;
}

bool ProjectCommands::CheckSinkTargets(GeometryBundlePaths& targets)
{
    // For the bundle, slot files missing on disk are recreated empty and listed to the user before
    // their paths become the targets.
    if (m_Document.IsCurrentSinkBundle()) {
        const std::vector<std::string> recreated = m_Document.RecreateMissingBundleSlots();
        if (!recreated.empty()) {
            QStringList names;
            for (const std::string& path : recreated)
                names << QString::fromStdString(path);
            m_Prompts.Ask(QMessageBox::Information, tr("Recreated missing slots"),
                          tr("The following bundle slot files were missing on disk and have been recreated "
                             "empty:\n\n%1")
                              .arg(names.join(QLatin1Char('\n'))),
                          QMessageBox::Ok, QMessageBox::Ok);
        }
        targets = m_Document.BundlePaths();
    } else if (!m_Document.CurrentSinkSetId().empty()) {
        targets = m_Document.CurrentSinkPaths();
        // Each of the set's three paths must exist; the first missing one fails the save.
        for (const std::string& path : {targets.lines, targets.polygons, targets.points}) {
            if (!QFileInfo::exists(QString::fromStdString(path))) {
                Fail(QMessageBox::Critical, tr("Save failed"),
                              tr("\"%1\" of the current shapefile set is missing, so the project could not be saved. "
                                 "Restore the file, or make another target current and try again.")
                                  .arg(QFileInfo(QString::fromStdString(path)).fileName()));
                return false;
            }
        }
    } else {
        const ProjectFileEntry* entry = m_Document.FindFile(m_Document.CurrentSinkExternalFileId());
        if (!entry) {
            Fail(QMessageBox::Critical, tr("Save failed"),
                          tr("The project's current external shapefile entry could not be found. Switch the current "
                             "sink back to the project bundle (right-click → Make it Current on the project-geometry "
                             "row) and try again."));
            return false;
        }
        const std::string path = m_Document.AbsolutePath(entry->path).toStdString();
        // Only one target is set, chosen by the file's shape type; the other two stay empty, and
        // any other type fails the save.
        switch (EditedGeometryShapeExporter::ReadShapeType(path)) {
        case 11: targets.points = path; break;
        case 13: targets.lines = path; break;
        case 15: targets.polygons = path; break;
        default:
            Fail(QMessageBox::Critical, tr("Save failed"),
                          tr("\"%1\" has an unsupported geometry type and cannot receive the project's drawn "
                             "geometry. Switch the current sink back to the project bundle.")
                              .arg(QString::fromStdString(entry->localName)));
            return false;
        }
    }
    return true;
}

bool ProjectCommands::WriteAttributeEdits()
{
    // Taking them empties the document's pending attribute edits; on failure the remainder is put
    // back below.
    PendingAttributeEdits edits = m_Document.TakePendingAttributeEdits();
    if (edits.empty())
        return true;
    QString dbf;
    QString error;
    // On failure `edits` holds only the groups that could not be written; the written ones were
    // erased from it.
    if (korvane::WriteAttributeEdits(edits, m_Document.AttributeSchema(), &dbf, &error))
        return true;
    // What could not be written waits for the next save instead of being lost.
    for (auto& [key, values] : edits)
        m_Document.SetPendingAttributeEdit(key.first, key.second, std::move(values));
    Fail(QMessageBox::Critical, tr("Save failed"),
         tr("The edited attribute values could not be written into \"%1\": %2. They are kept and written by the "
            "next save; the project file was not updated.")
             .arg(QDir::toNativeSeparators(dbf), error));
    return false;
}

bool ProjectCommands::WritePendingEdits()
{
    GeometryBundlePaths targets;
    // Targets are checked first, so a missing target fails the save before anything is written.
    if (!CheckSinkTargets(targets))
        return false;
    // Attribute values are written before drawn records; if they fail, no record is appended.
    if (!WriteAttributeEdits())
        return false;
    if (m_Edits.IsEmpty())
        return true;
    // Moved out and cleared, so anything drawn while the worker runs collects in a fresh, empty
    // m_Edits.
    PendingEdits written = std::move(m_Edits);
    m_Edits.Clear();
    const std::size_t asked = written.RecordCount();
    // Built from the targets before the write; with no m_AfterAppend it is empty, and ShowWritten
    // then reloads the files.
    const AppendFollowUp followUp = m_AfterAppend ? m_AfterAppend(targets) : AppendFollowUp{};
    const ShapeWriteResult result = AppendOffThread(targets, written, followUp.offThread);
    // Lost records are reported whether the append succeeded or not.
    ReportLostRecords(result.lostRecords, m_ShowSaveFailure);
    // A repair at the start of the write took records out of the files: the
    // loaded copies still hold them at positions the new records now have,
    // so they are read again rather than added to.
    const bool reload = !result.lostRecords.empty();
    if (!result.ok) {
        // What reached the disk before the failure is written: it leaves the
        // pending records and joins the loaded copies. The rest stays pending
        // ahead of anything drawn since, and the next save writes it.
        PendingEdits done = TakeWritten(written);
        const std::size_t unwritten = written.RecordCount();
        // Unwritten records go in front of those drawn during the save: with 10 asked and 7
        // written, the 3 left come first, then anything new.
        AppendPending(written, std::move(m_Edits));
        m_Edits = std::move(written);
        // Only when something reached disk, or a repair removed records, do the loaded copies need
        // to change.
        if (!done.IsEmpty() || reload)
            ShowWritten(targets, std::move(done), reload ? AppendFollowUp{} : followUp, true);
        emit PendingChanged();
        Fail(QMessageBox::Critical, tr("Save failed"), UnwrittenMessage(result, asked, unwritten));
        return false;
    }
    ShowWritten(targets, std::move(written), reload ? AppendFollowUp{} : followUp, false);
    emit PendingChanged();
    return true;
}

QString ProjectCommands::UnwrittenMessage(const ShapeWriteResult& result, std::size_t asked,
                                          std::size_t unwritten) const
{
    const QString error = QString::fromStdString(result.error);
    // With 10 asked and 3 unwritten the text reads "7 of the 10 … the other 3"; when nothing was
    // written, asked equals unwritten and the shorter text is used.
    const QString what =
        asked > unwritten
            ? tr("%1 of the %2 drawn features were written into the project's shapefiles; the other %3 could not "
                 "be: %4")
                  .arg(asked - unwritten)
                  .arg(asked)
                  .arg(unwritten)
                  .arg(error)
            : tr("The drawn features could not be written into the project's shapefiles: %1").arg(error);
    const QString kept = tr("They are kept as unsaved features (the title shows \"*\"), and the project file was not "
                            "updated.");
    // The advice depends on whether the failure was a value too wide for its column.
    const QString wayOut =
        result.valueTooWide
            ? tr("Change the feature whose value does not fit (or widen that column in another program), then "
                 "choose File \u2192 Save Project: the save writes them.")
            : tr("Free space on the disk or make the project folder writable, then choose File \u2192 Save Project: "
                 "the save writes them.");
    return what + QStringLiteral("\n\n") + kept + QLatin1Char(' ') + wayOut + QLatin1Char(' ')
           + tr("Project \u2192 Export Shape As... writes them elsewhere meanwhile.");
}

void ProjectCommands::ShowWritten(const GeometryBundlePaths& targets, PendingEdits&& written,
                                  const AppendFollowUp& followUp, bool afterFailure)
{
    if (followUp.adopt) {
        // The loaded copies take the new records in place, so positions,
        // the selection and the undo history stay valid. A failed save did
        // not run the worker's part.
        if (afterFailure && followUp.offThread && !written.IsEmpty())
            followUp.offThread(written);
        followUp.adopt(written);
        // Released only after adopt has taken what it needs from the records.
        ReleaseWritten(std::move(written));
        m_Files.LoadBundleSlots();
        return;
    }
    ReleaseWritten(std::move(written));
    // The files reloaded show what was written; no selection or undo step
    // may reach a record by a position that changed.
    emit RecordsReloading();
    std::vector<QString> paths;
    for (const std::string& path : {targets.lines, targets.polygons, targets.points}) {
        // Canonical paths let different spellings of one file match; a missing file gives an empty
        // path, which the check below excludes.
        if (!path.empty())
            paths.push_back(QFileInfo(QString::fromStdString(path)).canonicalFilePath());
    }
    std::vector<std::pair<std::string, QString>> reloads;
    for (const auto& cloud : m_Files.Clouds()) {
        const QString canonical = QFileInfo(QString::fromStdString(cloud->path)).canonicalFilePath();
        if (cloud->geometry && !canonical.isEmpty() && std::find(paths.begin(), paths.end(), canonical) != paths.end())
            reloads.emplace_back(cloud->id, QString::fromStdString(cloud->path));
    }
    // Entries are gathered first and unloaded in a second pass, so nothing is unloaded while
    // Clouds() is being walked.
    for (const auto& [id, path] : reloads) {
        m_Files.UnloadEntry(id);
        if (!m_Document.FindFile(id))
            continue; // a bundle slot: loaded again below, with its visibility
        m_Files.ReloadShapefileEntry(id, path);
    }
    // The three bundle slots are unloaded by their fixed ids whether or not they matched, then
    // loaded again together.
    for (const char* id : {"__bundle_lines__", "__bundle_polygons__", "__bundle_points__"})
        m_Files.UnloadEntry(id);
    m_Files.LoadBundleSlots();
}

ShapeWriteResult ProjectCommands::AppendOffThread(const GeometryBundlePaths& targets, PendingEdits& edits,
                                                  const std::function<void(const PendingEdits&)>& afterWrite)
{
    const LayerDbfInfoMap layers = LayerRows(m_Document.LayerCatalog());
    const std::vector<QString> schema = m_Document.AttributeSchema();
    const std::size_t records = edits.RecordCount();
    ShapeWriteResult result;
    // The count is clamped to INT_MAX because the %n plural form takes an int.
    const bool ran = RunSaveJob(
        tr("Saving %n drawn record(s) into the project…", nullptr, int(std::min<std::size_t>(records, INT_MAX))),
        [&] {
            // `result`, `edits` and the rest are captured by reference and read back here after
            // RunSaveJob returns.
            result = EditedGeometryShapeExporter::AppendPendingEdits(targets, edits, layers, schema);
            if (!result.ok)
                return;
            // Logged here, ahead of the lines of the undo entries the
            // follow-up logs.
            logging::LogInfoText(QStringLiteral("[project] saved %1 points, %2 polylines, %3 polygons, %4 rectangles")
                                     .arg(result.pointCount)
                                     .arg(result.polylineCount)
                                     .arg(result.polygonCount)
                                     .arg(result.rectangleCount));
            // The follow-up's worker part runs only after a successful write, on the same worker.
            if (afterWrite)
                afterWrite(edits);
        });
    // If no thread started, the job never ran and `result` would still read as empty; it is marked
    // failed instead.
    if (!ran)
        result.Fail(tr("no thread could be started for the save").toStdString());
    return result;
}

bool ProjectCommands::RunSaveJob(const QString& label, std::function<void()> job)
{
    // The flag covers the whole job, so a Save reached from events during the busy dialog is
    // refused; SaveEnded follows once it is cleared.
    m_Saving = true;
    const bool ran = RunBusyJob(m_DialogParent, QStringLiteral("project.save-progress"), tr("Save Project"), label,
                                std::move(job));
    m_Saving = false;
    emit SaveEnded();
    return ran;
}

bool ProjectCommands::SaveDocument(bool afterRecords)
{
    if (m_Document.FileChangedOnDisk()) {
        switch (AskReplaceChangedFile()) {
        case QMessageBox::Save:
            // Save replaces the other program's version with this one.
            m_Document.AcceptDiskChanges();
            break;
        case QMessageBox::Discard:
            // Leaving without writing: the other program's version stays,
            // and the drawn features are in their shapefiles already.
            logging::LogInfoText(QStringLiteral("[project] left %1 as another program saved it")
                                     .arg(QDir::toNativeSeparators(m_Document.ProjectFilePath())));
            m_Document.DiscardPendingSave();
            // Discard counts as a successful save, so a close or switch that asked for it goes on.
            return true;
        default:
            // Cancel and anything else reach SaveNow, which refuses while the file still differs.
            break; // the document refuses below and says why
        }
    }
    QString error;
    // The file is flushed to the disk before it replaces the old one; right
    // after the records were written that flush waits for their data too,
    // so it is done on a worker then. A save of the project file alone stays
    // on this thread and leaves the document as it wrote it.
    const auto writeOffThread = [this](const std::function<void()>& write) {
        return RunSaveJob(tr("Saving the project file…"), write);
    };
    // With afterRecords the write goes through RunSaveJob, so m_Saving guards it as well.
    if (m_Document.SaveNow(&error, afterRecords ? ProjectDocument::WriteRunner(writeOffThread)
                                                : ProjectDocument::WriteRunner()))
        return true;
    // Still changed on disk means the refusal came from the other program's version, so the user
    // is shown how to overwrite it.
    if (m_Document.FileChangedOnDisk()) {
        Fail(QMessageBox::Warning, tr("Project not saved"),
             tr("Failed to save project.") + QLatin1Char('\n') + error + QStringLiteral("\n\n")
                 + tr("The project stays open here with its changes unsaved (the title shows \"*\"). Save again "
                      "and answer Save to replace the other program's version with them."));
        return false;
    }
    // The drawn features are in their shapefiles by now: a draw must not
    // read as lost because the project file could not follow.
    const QString written = afterRecords ? QLatin1Char('\n')
                                               + tr("The drawn features were written into their shapefiles; only "
                                                    "the project file could not be saved. Free space on the disk or "
                                                    "make the project folder writable, then save again.")
                                         : QString();
    Fail(QMessageBox::Critical, tr("Error"), tr("Failed to save project.") + QLatin1Char('\n') + error + written);
    return false;
}

void ProjectCommands::UnloadProject()
{
    // Unloading precedes the teardown, and Unloaded follows once files and pending records are
    // gone.
    emit Unloading();
    m_Files.UnloadAll();
    m_Edits.Clear();
    emit Unloaded();
}

void ProjectCommands::CompactLoadedShapefiles()
{
    CompactDeletedRecords(m_Files.LoadedShapefilePaths(), m_MarkedDeleted);
}

bool ProjectCommands::SaveAndUnload()
{
    // The welcome scene is removed even when no project is open.
    if (m_Document.HasWelcomeEntry()) {
        UnloadProject();
        m_Document.ClearWelcomeEntry();
        emit WelcomeSceneRemoved();
    }
    if (!m_Document.IsOpen())
        return true;
    m_Leaving = true;
    // The flag is true only during the save below; the guard clears it on every return.
    const auto leaving = qScopeGuard([this] { m_Leaving = false; });
    // A failed or cancelled save leaves the current project open and loaded.
    if (!Save())
        return false;
    // Every switch tears down alike, a new project included: the old files
    // are compacted and no undo step reaches them afterwards.
    CompactLoadedShapefiles();
    UnloadProject();
    // Cleared after compaction, so marks never carry over to the next project.
    m_MarkedDeleted.clear();
    m_Document.Close();
    return true;
}

bool ProjectCommands::NewProject(const QString& name, const QString& location, LayerTable catalog,
                                 const QString& catalogSource, std::vector<QString> schema)
{
    if (!SaveAndUnload())
        return false;
    // The old project is closed by now, so its lock goes before creation; a failed create leaves
    // no lock held.
    m_Lock.reset();
    const QString folder = QDir(location).filePath(name);
    QString error;
    const ProjectDocument::CreateResult result =
        m_Document.Create(name, folder, std::move(catalog), catalogSource, std::move(schema), &error);
    if (result != ProjectDocument::CreateResult::Created) {
        logging::LogInfoText(QStringLiteral("[project] failed to create %1 in %2").arg(name, folder));
        m_Prompts.Ask(QMessageBox::Critical, tr("Error"), tr("Failed to create project.") + QLatin1Char('\n') + error,
                      QMessageBox::Ok, QMessageBox::Ok);
        // The old project is already closed, so the window is told to show that no project is
        // open.
        emit ProjectChanged();
        return false;
    }
    logging::LogInfoText(QStringLiteral("[project] created %1 in %2").arg(name, folder));
    // Never an existing project file: nobody else can hold it yet.
    m_Lock = LockProject(m_Document.ProjectFilePath());
    RememberLastOpenDir(location);
    // The window restarts its level-of-detail tracking on the change, which
    // forgets every cloud loaded before: the files load after it.
    emit ProjectChanged();
    m_Files.LoadBundleSlots();
    return true;
}

bool ProjectCommands::OpenProjectAtPath(const QString& path, bool addToRecent)
{
    logging::LogInfoText(QStringLiteral("Project: open %1").arg(path));
    const auto refuse = [this](const QString& error) {
        m_Prompts.Ask(QMessageBox::Critical, tr("Error"), tr("Failed to open project:\n%1").arg(error),
                      QMessageBox::Ok, QMessageBox::Ok);
    };
    // A damaged file must not cost the user the project that is open.
    QString error;
    if (!CheckProjectFile(path, &error)) {
        logging::LogInfoText(QStringLiteral("[project] not opened, the open project stays: %1").arg(error));
        refuse(error);
        return false;
    }
    // Another copy of Korvane writing the same project would damage its
    // shapefiles: found out, too, before the open project is saved or closed.
    const bool reopening = m_Lock && m_Lock->Guards(path);
    std::unique_ptr<ProjectLock> lock = reopening ? nullptr : LockProject(path);
    // A refused lock stops the open before the current project is saved or closed.
    if (!reopening && !lock)
        return false;
    // If this save fails, the freshly taken lock is dropped on return and the current project
    // keeps its own.
    if (!SaveAndUnload())
        return false;
    if (!reopening)
        m_Lock = std::move(lock);
    // Opening for replay does not add the file to the recent list.
    if (!m_Document.Load(path, &error, addToRecent && !m_OpeningForReplay)) {
        // The previous project is already closed, so a failed load releases the new lock and
        // leaves no project open.
        m_Lock.reset();
        refuse(error);
        emit ProjectChanged();
        return false;
    }
    const std::vector<std::string> recreated = m_Document.RecreateMissingBundleSlots();
    if (!recreated.empty()) {
        QStringList names;
        for (const std::string& slot : recreated)
            names << QFileInfo(QString::fromStdString(slot)).fileName();
        m_Prompts.Ask(QMessageBox::Warning, tr("Recreated missing geometry"),
                      tr("The following geometry slot file(s) were missing from the project folder and have been "
                         "recreated empty. Any previously-saved drawings of those types are no longer "
                         "available:\n\n%1")
                          .arg(names.join(QLatin1Char('\n'))),
                      QMessageBox::Ok, QMessageBox::Ok);
    }
    // Before anything reads the files: a record that a killed save left
    // half written must never be shown, selected or edited by its position.
    RepairInterruptedSaves();
    // Compaction is skipped while opening for replay.
    if (!m_OpeningForReplay)
        CompactDeletedRecords(ProjectShapefiles(), m_MarkedDeleted);
    RememberLastOpenDir(QFileInfo(path).absolutePath());
    // ProjectChanged is emitted before any file loads, as in NewProject.
    emit ProjectChanged();
    m_Files.LoadBundleSlots();
    LoadProjectFiles();
    emit Opened();
    return true;
}

void ProjectCommands::LoadProjectFiles()
{
    std::vector<ProjectFileEntry> renderable;
    for (const ProjectFileEntry& file : m_Document.Files()) {
        // Only renderable files are counted, so the progress total matches the loop below.
        if (FileLoading::IsRenderableFile(m_Document.AbsolutePath(file.path)))
            renderable.push_back(file);
    }
    if (renderable.empty())
        return;
    ProjectLoadProgressDialog progress(m_Document.Name(), static_cast<int>(renderable.size()), m_DialogParent);
    progress.show();
    // Failures are kept as the files' errors; one box per missing file
    // would bury the window.
    m_Files.SetOpeningProject(true);
    // The guard clears the opening flag on every way out of this method.
    const auto reset = qScopeGuard([this] { m_Files.SetOpeningProject(false); });
    int index = 0;
    for (const ProjectFileEntry& file : renderable) {
        const QString path = m_Document.AbsolutePath(file.path);
        progress.SetFile(index++, QFileInfo(path).fileName());
        // A missing file is recorded as its load error and the loop goes on with the rest.
        if (QFileInfo::exists(path))
            m_Files.LoadCloudEntry(file.id, path);
        else
            m_Files.ReportLoadFailure(file.id, tr("File Not Found"),
                                      tr("The file could not be found on disk:\n%1").arg(path));
    }
    progress.Finish();
    emit FilesStarted();
}

bool ProjectCommands::CloseProject()
{
    logging::LogInfoText(QStringLiteral("Project: close"));
    if (!SaveAndUnload())
        return false;
    // The lock is released only after the project was saved and closed.
    m_Lock.reset();
    emit ProjectChanged();
    return true;
}

} // namespace korvane
