#pragma once

#include "core/GeometryBundlePaths.h"
#include "project/LayerTable.h"

#include <QMessageBox>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QWidget;

namespace korvane {

class FileLoading;
class ProjectDocument;
class ProjectLock;
class WindowPrompts;
struct PendingEdits;
struct ShapeWriteResult;

// The project's lifecycle: new, open, save and close, and the question about
// unsaved work before a switch. Every switch and every close runs the full
// save first (drawn features into the current sink, then the project file),
// and a failed save stops it, so nothing drawn is lost silently.
class ProjectCommands : public QObject
{
    Q_OBJECT

public:
    // `captureCamera` stores the viewport camera into the open project.
    ProjectCommands(ProjectDocument& document, PendingEdits& edits, FileLoading& files, WindowPrompts& prompts,
                    std::function<void()> captureCamera, QObject* parent = nullptr);
    // Lets go of the open project's lock.
    ~ProjectCommands() override;

    // True when the caller may go on: nothing unsaved, Discard, or a
    // successful Save.
    bool PromptSaveIfDirty();
    // What ends the conversions of the project's files.
    enum class Leaving { ExitProgram, CloseProject, SwitchProject };
    // Asks before `leaving` stops a running conversion, naming the file and
    // how far it got: true when none runs or the user agrees. Self-test and
    // tutorial runs are never asked.
    bool ConfirmStopConversions(Leaving leaving);
    // Writes the pending drawings into the current sink, then the project
    // file. False when either fails: with a box naming the cause, or, when
    // `showFailure` is false, with the cause left in LastSaveError.
    // The records are written on a worker thread while the window paints on
    // and input waits; a save asked for meanwhile is refused.
    bool Save(bool showFailure = true);
    const QString& LastSaveError() const { return m_LastSaveError; }
    // True while a save writes the drawn records into the sink's files or
    // the project file.
    bool IsSaving() const { return m_Saving; }
    // The open project is saved and closed first. Creates the project folder
    // `name` in `location` with the chosen layer catalog (read from
    // `catalogSource`) and attribute schema, then opens it.
    bool NewProject(const QString& name, const QString& location, LayerTable catalog, const QString& catalogSource,
                    std::vector<QString> schema);
    // The whole open sequence; a failure leaves no project open. A project
    // that another running Korvane holds is refused before anything of the
    // open project is saved or closed.
    bool OpenProjectAtPath(const QString& path, bool addToRecent);
    // Whether the project at `path` can be opened here: a sound project file
    // that no other running Korvane holds. Asks nothing.
    bool CanOpen(const QString& path) const;
    // Saves (a failed save keeps the project open) and closes.
    bool CloseProject();

    // The last folder of the open and add dialogs.
    QString LastOpenDir() const { return m_LastOpenDir; }
    void RememberLastOpenDir(const QString& folder);

    // What a save does for the loaded copies of the files it appends to,
    // asked for on the GUI thread before the write: `offThread` runs on the
    // save's worker right after a successful write, with the records as
    // written (identifiers and record indices set); `adopt` then runs on the
    // GUI thread, before the pending edits are emptied. Without it the bundle
    // slots are reloaded.
    struct AppendFollowUp {
        std::function<void(const PendingEdits& written)> offThread;
        std::function<void(const PendingEdits& written)> adopt;
    };
    using AfterAppend = std::function<AppendFollowUp(const GeometryBundlePaths& target)>;
    void SetAfterAppend(AfterAppend hook) { m_AfterAppend = std::move(hook); }

    // Set by replay: the open adds nothing to the recent list and compacts
    // no shapefile.
    void SetOpeningForReplay(bool on) { m_OpeningForReplay = on; }
    // The window over which the load progress is shown; none in tests.
    void SetDialogParent(QWidget* parent) { m_DialogParent = parent; }

    // Takes everything loaded for the project out of the window: conversions,
    // loaded entries and drawings not yet saved. The document stays open.
    void UnloadProject();
    // Removes the records marked deleted from the loaded shapefiles; see
    // CompactDeletedRecords.
    void CompactLoadedShapefiles();
    // Editing marked records of this shapefile deleted: it is compacted on
    // close even when it is not one of the program's own files.
    void NoteDeletedRecords(const std::string& shpPath) { m_MarkedDeleted.insert(shpPath); }

signals:
    // Opened, created or closed: the window refreshes its title, actions and panels.
    void ProjectChanged();
    void Saved();
    // A save has stopped writing, whether it succeeded or not.
    void SaveEnded();
    // Everything loaded for the project was taken out of the window: undo
    // and redo steps that reach the old files must go too.
    void Unloaded();
    // The loaded copies of the save's target are read again from their
    // files: selections and undo steps that reach them by position must go.
    void RecordsReloading();
    // The drawn features waiting for a save changed in number.
    void PendingChanged();
    // An opened project's data files have all been started (the window
    // shows the tool bars and level-of-detail controls).
    void FilesStarted();
    // An open ended with every file started: the window puts the view back
    // as the project was saved.
    void Opened();
    // The open project's files are about to go: tools holding any of them let go.
    void Unloading();
    // The logo shown without a project was taken away for a project.
    void WelcomeSceneRemoved();

private:
    bool HasUnsavedWork() const;
    void Fail(QMessageBox::Icon icon, const QString& title, const QString& text);
    // Tells the user which records the repair of a slot removed.
    void ReportLostRecords(const std::vector<std::string>& lost, bool show);
    // The bundle slots and the shapefiles among the project's files.
    std::vector<std::string> ProjectShapefiles() const;
    // Puts back in step every project shapefile that a save cut off by a kill
    // left half written, and tells the user what was removed or what could
    // not be repaired.
    void RepairInterruptedSaves();
    bool WritePendingEdits();
    // Brings records a save wrote into the loaded copies: through the
    // follow-up when it has one, else by reading the target's files again.
    void ShowWritten(const GeometryBundlePaths& targets, PendingEdits&& written, const AppendFollowUp& followUp,
                     bool afterFailure);
    // Says what a failed save wrote, what it could not and the way out.
    QString UnwrittenMessage(const ShapeWriteResult& result, std::size_t asked, std::size_t unwritten) const;
    // Appends `edits` to `targets` on a worker thread, then runs
    // `afterWrite` there when the write succeeded; the window's pending edits
    // are empty meanwhile, so nothing reaches the records being written.
    ShapeWriteResult AppendOffThread(const GeometryBundlePaths& targets, PendingEdits& edits,
                                     const std::function<void(const PendingEdits&)>& afterWrite);
    // Runs `job` on a worker as a part of the save (see IsSaving), behind
    // the save's busy dialog; false when no thread could be started.
    bool RunSaveJob(const QString& label, std::function<void()> job);
    bool WriteAttributeEdits();
    bool CheckSinkTargets(GeometryBundlePaths& targets);
    // Writes the project file; on a worker when `afterRecords`.
    bool SaveDocument(bool afterRecords);
    // The project file holds another program's changes: Save replaces
    // them, Discard (only while leaving the project) leaves them and skips
    // the write, Cancel keeps the project open unsaved.
    QMessageBox::StandardButton AskReplaceChangedFile();
    // Saves and tears down the open project; false when the save failed.
    bool SaveAndUnload();
    void LoadProjectFiles();
    // The lock that keeps other running copies of Korvane off the project at
    // `path`; null, after saying why, when one of them holds it.
    std::unique_ptr<ProjectLock> LockProject(const QString& path);

    ProjectDocument& m_Document;
    PendingEdits& m_Edits;
    FileLoading& m_Files;
    WindowPrompts& m_Prompts;
    std::function<void()> m_CaptureCamera;
    QString m_LastOpenDir;
    bool m_OpeningForReplay = false;
    bool m_ShowSaveFailure = true;
    bool m_Saving = false;
    // Set while the project is saved to be closed or switched.
    bool m_Leaving = false;
    QString m_LastSaveError;
    AfterAppend m_AfterAppend;
    QWidget* m_DialogParent = nullptr;
    std::set<std::string> m_MarkedDeleted;
    // Held while a project is open (unless its folder takes no lock file).
    std::unique_ptr<ProjectLock> m_Lock;
};

} // namespace korvane
