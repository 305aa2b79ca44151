/*
 * Handles the main window's project menu commands and their replay counterparts. Each handler
 * checks that a project is open where it needs one, asks the conversion and unsaved-work questions
 * in a set order, and passes the real work to ProjectCommands and FileLoading. When a session
 * recording runs, it also records the matching event and registers the files as fixtures. The
 * Replay functions act on the project directly, without those questions and without recording,
 * because the recording already holds the user's answers. UpdateProjectActions keeps the enabled
 * state of the menu commands in step with the open project, the loaded shapefiles and the pending
 * drawings.
 */
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "core/ActionIds.h"
#include "core/logging/LogStream.h"
#include "dialogs/NewProjectDialog.h"
#include "mainwindow/camera/CameraCommands.h"
#include "mainwindow/editing/DrawingCommits.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/files/ProjectFileCommands.h"
#include "mainwindow/project/ProjectCommands.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "mainwindow/sessions/SessionRecording.h"
#include "project/ProjectDocument.h"
#include "project/RecentProjects.h"
#include "sessions/SemanticHooks.h"

#include <QAction>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>

namespace korvane {

namespace {

// Marked with QT_TRANSLATE_NOOP under the MainWindow context, so it is only translated where it is
// used, through tr(kCloudFilter) in OnAddFiles.
const char kCloudFilter[] = QT_TRANSLATE_NOOP("korvane::MainWindow",
                                              "Point Cloud & CAD Files (*.las *.laz *.pcd *.ply *.splat *.spz *.sog "
                                              "*.gltf *.glb *.txt *.csv *.dwg *.dxf *.shp *.e57 *.tif *.tiff);;All "
                                              "Files (*.*)");

} // namespace

ProjectCommands& MainWindow::Projects()
{
    return *d->projectCommands;
}

FileLoading& MainWindow::Files()
{
    return *d->files;
}

void MainWindow::UpdateProjectActions()
{
    const bool open = d->project->IsOpen();
    const bool shapefileLoaded = !d->files->LoadedShapefilePaths().empty();
    // A second recording cannot start while one runs.
    const bool recording = d->sessionRecording && d->sessionRecording->IsRecording();
    // Each entry pairs an action id with its enabled state; the save-related commands need only an
    // open project.
    const std::pair<const char*, bool> states[] = {
        {ids::SaveProject, open},
        {ids::CloseProject, open},
        {ids::ProjectInfo, open},
        {ids::ProjectSettings, open},
        {ids::LayersData, open},
        {ids::RecordSession, open && !recording},
        {ids::ViewShapeData, open && shapefileLoaded},
    };
    for (const auto& [id, enabled] : states) {
        QAction* action = d->actions.Action(id);
        // A command whose handler is not built yet stays disabled.
        if (action && !d->actions.Waits(action))
            action->setEnabled(enabled);
    }
    // The exports take the current sink's shapefiles, which are loaded
    // entries, and the unsaved drawings.
    for (const char* id : {ids::ExportShapefileAs, ids::ExportCadAs}) {
        if (QAction* action = d->actions.Action(id))
            action->setEnabled(open && (shapefileLoaded || !d->pendingEdits.IsEmpty()));
    }
    // Called as features are drawn, saved and dropped.
    ShowUnsavedFeatures();
}

bool MainWindow::OpenProjectAtPath(const QString& path, bool addToRecent)
{
    // An open is recorded only if it succeeded and a recording runs. The path recorded is the one
    // the document reports, not the one that was asked for.
    const bool opened = d->projectCommands->OpenProjectAtPath(path, addToRecent);
    if (opened && d->sessionRecording->IsRecording()) {
        RecordingEvents().ProjectOpened(d->project->ProjectFilePath());
        d->sessionRecording->RegisterFixture(d->project->ProjectFilePath());
    }
    return opened;
}

void MainWindow::AddFilesToProject(const QStringList& paths)
{
    if (!d->project->IsOpen()) {
        ShowToastError(tr("No project is open."));
        return;
    }
    // The folder of the first chosen path becomes the starting folder of the next dialog, even if
    // none of the files are added.
    if (!paths.isEmpty())
        d->projectCommands->RememberLastOpenDir(QFileInfo(paths.front()).absolutePath());
    // Shapefile sets are filtered before the add, and only the ids that AddFiles returns reach the
    // recording below.
    const std::vector<std::string> added = d->files->AddFiles(d->fileCommands->FilterShapefileSets(paths));
    // Only what passed the duplicate, missing-file and far-region checks is
    // recorded: a replay adds without asking again.
    if (d->sessionRecording->IsRecording()) {
        // Only LAS and LAZ clouds become CloudAdded events. The suffix is lowercased, so ".LAZ"
        // counts, and an id that has no entry any more is skipped.
        for (const std::string& id : added) {
            const ProjectFileEntry* file = d->project->FindFile(id);
            if (!file)
                continue;
            const QString path = d->project->AbsolutePath(file->path);
            const QString suffix = QFileInfo(path).suffix().toLower();
            if (suffix != QLatin1String("las") && suffix != QLatin1String("laz"))
                continue;
            RecordingEvents().CloudAdded(path);
            d->sessionRecording->RegisterFixture(path);
        }
    }
    UpdateProjectActions();
}

void MainWindow::OnNewProject()
{
    // The unsaved-work question comes before the dialog. The conversion question comes only after
    // the dialog is accepted, so cancelling the dialog stops nothing.
    if (!d->projectCommands->PromptSaveIfDirty())
        return;
    NewProjectDialog dialog(d->projectCommands->LastOpenDir(), this);
    dialog.SetPrompts(*d->prompts);
    if (d->prompts->Exec(dialog) != QDialog::Accepted) {
        logging::LogInfoText(QStringLiteral("[project] new project cancelled"));
        return;
    }
    if (!d->projectCommands->ConfirmStopConversions(ProjectCommands::Leaving::SwitchProject))
        return;
    d->projectCommands->NewProject(dialog.ProjectName(), dialog.ParentPath(), dialog.Layers(), dialog.LayerCsvPath(),
                                   dialog.AttributeSchema());
}

void MainWindow::OnOpenProject()
{
    // An empty answer means the dialog was cancelled, or that an automated run has no queued path.
    const QStringList answer = d->prompts->AskPaths(
        {WindowPrompts::PathKind::OpenProject, tr("Open Project"), d->projectCommands->LastOpenDir(), {}});
    if (answer.isEmpty())
        return;
    // The folder is remembered even if the open is refused later.
    d->projectCommands->RememberLastOpenDir(QFileInfo(answer.front()).absolutePath());
    // A damaged file, or a project another Korvane holds, is refused (by the
    // open itself) before the open project's changes are saved or thrown away.
    if (d->projectCommands->CanOpen(answer.front())
        && (!d->projectCommands->ConfirmStopConversions(ProjectCommands::Leaving::SwitchProject)
            || !d->projectCommands->PromptSaveIfDirty()))
        return;
    // Reached in two cases. When CanOpen refused the path, the questions are skipped and the open
    // runs anyway, so that it names the refusal itself. Otherwise both questions were passed: the
    // conversion question first, and a No there means the save question is never asked.
    OpenProjectAtPath(answer.front(), true);
}

void MainWindow::OnRecentProject()
{
    // Each recent-project menu action carries its project path in its data.
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    const QString path = action->data().toString();
    // A project file that no longer exists is dropped from the recent list, and the menu is
    // rebuilt.
    if (!QFileInfo::exists(path)) {
        d->prompts->Ask(QMessageBox::Warning, tr("Error"), tr("Project file not found:\n%1").arg(path),
                        QMessageBox::Ok, QMessageBox::Ok);
        RemoveRecentProject(path);
        UpdateRecentProjectsMenu();
        return;
    }
    // The same rule as OnOpenProject, written positively: a path that cannot be opened goes
    // straight to the open so that the refusal is shown.
    if (!d->projectCommands->CanOpen(path)
        || (d->projectCommands->ConfirmStopConversions(ProjectCommands::Leaving::SwitchProject)
            && d->projectCommands->PromptSaveIfDirty()))
        OpenProjectAtPath(path, true);
}

void MainWindow::OnSaveProject()
{
    logging::LogInfoText(QStringLiteral("Project: save"));
    if (!d->project->IsOpen()) {
        ShowToastError(tr("No project is open."));
        return;
    }
    // The save event is recorded before the save and whatever its outcome. Save shows its own
    // failure box, so its result is not used here.
    RecordingEvents().ProjectSaved(d->project->ProjectFilePath());
    d->projectCommands->Save();
    // The written features now draw from their files.
    if (d->drawing)
        d->drawing->ShowPending();
}

void MainWindow::OnCloseProject()
{
    // The close is recorded only after the user agrees to stop the conversions. CloseProject
    // itself saves first and stays open if the save fails.
    if (!d->projectCommands->ConfirmStopConversions(ProjectCommands::Leaving::CloseProject))
        return;
    RecordingEvents().ProjectClosed();
    d->projectCommands->CloseProject();
}

void MainWindow::OnAddFiles()
{
    if (!d->project->IsOpen())
        return;
    const QStringList paths = d->prompts->AskPaths({WindowPrompts::PathKind::OpenFiles, tr("Add Files to Project"),
                                                    d->projectCommands->LastOpenDir(), tr(kCloudFilter)});
    AddFilesToProject(paths);
}

void MainWindow::ReplayOpenProject(const QString& path)
{
    d->projectCommands->SetOpeningForReplay(true);
    // The scope guard clears the replay flag however the open returns.
    const auto reset = qScopeGuard([this] { d->projectCommands->SetOpeningForReplay(false); });
    // ProjectCommands is called directly rather than MainWindow::OpenProjectAtPath, so the
    // replayed open is not recorded again and adds no recent entry.
    d->projectCommands->OpenProjectAtPath(path, false);
}

void MainWindow::ReplayAddLasFile(const QString& path)
{
    // The recording already holds the user's answers: no duplicate test and
    // no far-region question.
    if (!d->project->IsOpen())
        return;
    // An empty id means the file was not added, and nothing is loaded. Otherwise the entry that
    // was just added is looked up to get its absolute path.
    const std::string id = d->project->AddFile(path, kRoleData);
    if (!id.empty())
        d->files->LoadCloudEntry(id, d->project->AbsolutePath(d->project->FindFile(id)->path));
    UpdateProjectActions();
}

void MainWindow::ReplaySaveProject()
{
    if (d->project->IsOpen())
        d->projectCommands->Save();
}

void MainWindow::ReplayResetCameraToCloud(const QString& cloudId)
{
    d->camera->ResetToCloud(cloudId.toStdString());
}

void MainWindow::ReplayFileRemoved(const QString& id)
{
    if (!d->project->IsOpen())
        return;
    const std::string key = id.toStdString();
    // Shape-set ids are tried first. Anything else is treated as a file, and the clouds hidden for
    // it are shown again before it is removed.
    if (d->project->FindShapeSet(key)) {
        d->project->RemoveShapeSet(key);
        return;
    }
    d->files->ShowCloudsHiddenFor(key);
    d->project->RemoveFile(key);
}

void MainWindow::ReplayFenceRenamed(const QString& id, const QString& newName)
{
    // Unlike the panel's rename, no recorder event: replay already holds it.
    if (!d->project->IsOpen())
        return;
    d->project->SetFenceName(id.toStdString(), newName);
    RefreshProjectFilesPanel();
}

} // namespace korvane
