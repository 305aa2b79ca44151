/*
 * Shows per-file details dialogs and copies a file from outside into the project folder.
 * BuildFileDetailsInfo reads the document entry and the disk, and it also works out why a move
 * would be refused. That info feeds both the dialogs and the checks OnMoveFileIntoProject makes. A
 * move is planned and checked for space, then confirmed by the user. It runs on a worker thread
 * while a local event loop drives a modal progress dialog. Finally the document's path is switched
 * to the copy and the entry is reloaded. While a copy runs, m_MoveCancelFlag is set, and every
 * dialog reports that moves are blocked.
 */
#include "mainwindow/files/FileDetails.h"

#include "core/logging/LogStream.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/files/ProjectCompanionFolder.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "project/ProjectDocument.h"
#include "project/ProjectFolderOps.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProgressDialog>
#include <QStorageInfo>
#include <QThread>
#include <QTimer>

namespace korvane {

namespace {

// Free space kept back in the project folder beyond the copy itself.
constexpr qint64 kSpaceReserveBytes = 64ll * 1024 * 1024;
// The progress bar is redrawn from the worker's byte counter on this interval; the counter itself
// is updated by the copy.
constexpr int kProgressIntervalMs = 100;

QString DataSize(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes, 2);
}

} // namespace

FileDetails::FileDetails(ProjectDocument& document, FileLoading& files, WindowPrompts& prompts, QWidget* window,
                         Host host)
    : QObject(window)
    , m_Document(document)
    , m_Files(files)
    , m_Prompts(prompts)
    , m_Window(window)
    , m_Host(std::move(host))
{
}

// An unknown id gives a default info. Only the first matching refusal reason is kept, in this
// order: a copy already running, the file still preparing, then Edge Detection busy.
FileDetailsInfo FileDetails::BuildFileDetailsInfo(const std::string& id) const
{
    FileDetailsInfo info;
    const ProjectFileEntry* file = m_Document.FindFile(id);
    if (!file)
        return info;
    info.path = m_Document.AbsolutePath(file->path);
    const QFileInfo disk(info.path);
    info.name = disk.fileName();
    info.exists = disk.isFile();
    // A missing file reports size 0 rather than a stale size.
    info.sizeBytes = info.exists ? disk.size() : 0;
    info.insideProjectFolder = m_Document.IsInsideProjectFolder(info.path);
    if (m_MoveCancelFlag)
        info.moveBlockedReason = tr("Another file is being copied into the project folder.");
    else if (m_Host.isPreparing && m_Host.isPreparing(id))
        info.moveBlockedReason = tr("The file is still being prepared for display. Try again when it has loaded.");
    else if (m_Host.edgeDetectionBusy && m_Host.edgeDetectionBusy())
        info.moveBlockedReason = tr("Edge Detection is running. Finish or cancel it first.");
    return info;
}

void FileDetails::OnShowFileDetails(const std::string& id)
{
    if (!m_Document.FindFile(id))
        return;
    // One dialog per file id: a second request refreshes and raises the existing dialog instead of
    // opening another.
    for (const QPointer<FileDetailsDialog>& dialog : m_Dialogs) {
        if (dialog && dialog->FileId() == id) {
            dialog->SetInfo(BuildFileDetailsInfo(id));
            dialog->raise();
            dialog->activateWindow();
            return;
        }
    }
    auto* dialog = new FileDetailsDialog(id, m_Window);
    // The dialog deletes itself when closed, and its QPointer in m_Dialogs then turns null; the
    // sweeps in RefreshFileDetailsDialogs clear those entries.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &FileDetailsDialog::MoveRequested, this, &FileDetails::OnMoveFileIntoProject);
    dialog->SetInfo(BuildFileDetailsInfo(id));
    m_Dialogs.append(dialog);
    dialog->show();
}

void FileDetails::RefreshFileDetailsDialogs()
{
    m_Dialogs.removeAll(QPointer<FileDetailsDialog>());
    // A copy of the list is iterated, so closing dialogs cannot alter the list being walked.
    for (const QPointer<FileDetailsDialog>& dialog : QList<QPointer<FileDetailsDialog>>(m_Dialogs)) {
        if (!dialog)
            continue;
        // Dialogs whose project has closed, or whose file has left it, are closed rather than
        // refreshed.
        if (m_Document.IsOpen() && m_Document.FindFile(dialog->FileId()))
            dialog->SetInfo(BuildFileDetailsInfo(dialog->FileId()));
        else
            dialog->close();
    }
    m_Dialogs.removeAll(QPointer<FileDetailsDialog>());
}

void FileDetails::OnMoveFileIntoProject(const std::string& id)
{
    const QString title = tr("Move into Project Folder");
    if (!m_Document.IsOpen() || !m_Document.FindFile(id))
        return;
    const FileDetailsInfo info = BuildFileDetailsInfo(id);
    // The conditions are checked again here, because a request can come from a dialog showing
    // older info. Refreshing shows the dialog why nothing happens.
    if (!info.exists || info.insideProjectFolder || !info.moveBlockedReason.isEmpty()) {
        RefreshFileDetailsDialogs();
        return;
    }
    // A shapefile is saved first, so that pending drawings are in the file that gets copied.
    if (m_Document.FindFile(id)->format == "shp" && m_Host.saveProject)
        m_Host.saveProject();
    const QString projectFolder = m_Document.FolderPath();
    // The octree or cache that is this file's, never another file's of the same stem.
    const QString companion = QString::fromStdString(ProjectCompanionFolder(m_Document, info.path).path);
    const CopyPlan plan = PlanCopyIntoProjectFolder(info.path, projectFolder, companion);
    if (!plan.error.isEmpty()) {
        m_Prompts.Ask(QMessageBox::Warning, title, plan.error, QMessageBox::Ok, QMessageBox::Ok, m_Window);
        return;
    }
    const qint64 available = QStorageInfo(projectFolder).bytesAvailable();
    // QStorageInfo reports a negative value when it cannot tell, and the check is then skipped.
    // Example: a 1 GiB plan needs at least 1 GiB + 64 MiB free.
    if (available >= 0 && available < plan.totalBytes + kSpaceReserveBytes) {
        m_Prompts.Ask(QMessageBox::Warning, title,
                      tr("Not enough free space in the project folder.\n\nNeeded: %1\nAvailable: %2")
                          .arg(DataSize(plan.totalBytes), DataSize(available)),
                      QMessageBox::Ok, QMessageBox::Ok, m_Window);
        return;
    }
    QString question = tr("Copy \"%1\" into the project folder (%2 in total, including companion and cache files)?"
                          "\n\nThe project will use the copy from now on. The original file is kept.")
                           .arg(info.name, DataSize(plan.totalBytes));
    const QString destinationName = QFileInfo(plan.destination).fileName();
    // The plan may pick another destination name when the project folder already holds one with
    // this name, and the question then says so.
    if (destinationName != info.name) {
        question += QStringLiteral("\n\n")
                    + tr("A file with this name is already in the project folder, so the copy will be named \"%1\".")
                          .arg(destinationName);
    }
    if (m_Prompts.Ask(QMessageBox::Question, title, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                      m_Window)
        != QMessageBox::Yes) {
        return;
    }
    logging::LogInfoText(QStringLiteral("Project: move file into project folder %1 -> %2").arg(info.path, plan.destination));

    // The cancel flag and byte counter are shared with the worker thread and the host. Shared
    // ownership keeps them alive for every holder.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto copied = std::make_shared<std::atomic<qint64>>(0);
    // With the flag set, MoveRunning is true and BuildFileDetailsInfo refuses further moves. The
    // refresh below shows that refusal in every open dialog.
    m_MoveCancelFlag = cancel;
    if (m_Host.beginCopy)
        m_Host.beginCopy(cancel);
    RefreshFileDetailsDialogs();

    CopyResult result;
    // The lambda holds plan and result by reference. That works only because this function waits
    // for the worker before either goes out of scope.
    QThread* worker = QThread::create([&plan, &result, cancel, copied] {
        result = CopyIntoProjectFolder(
            plan, [copied](std::int64_t done, std::int64_t) { copied->store(done); }, cancel.get());
    });
    QProgressDialog progress(tr("Copying \"%1\" into the project folder…").arg(info.name), tr("Cancel"), 0, 1000,
                             m_Window);
    progress.setObjectName(QStringLiteral("filedetails.move-progress"));
    progress.setWindowTitle(title);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(0);
    // Cancel only sets the flag. The dialog and the loop stay up until the worker thread itself
    // finishes.
    connect(&progress, &QProgressDialog::canceled, &progress, [cancel] { cancel->store(true); });
    QTimer timer;
    timer.setInterval(kProgressIntervalMs);
    // The total is clamped to at least 1 to avoid dividing by zero. Example: 250 MB copied of 1000
    // MB gives 250 on the 0 to 1000 scale.
    const qint64 total = std::max<qint64>(plan.totalBytes, 1);
    connect(&timer, &QTimer::timeout, &progress,
            [&progress, copied, total] { progress.setValue(int(copied->load() * 1000 / total)); });
    QEventLoop loop;
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    progress.show();
    timer.start();
    worker->start();
    // The local loop keeps the window responsive and returns when the thread finishes. Other
    // events run meanwhile, so the project may change under this call.
    loop.exec();
    timer.stop();
    // The thread has already signalled that it finished; wait makes sure it has really ended
    // before it is deleted.
    worker->wait();
    delete worker;
    progress.close();
    // The flag is cleared before endCopy, so the host and the dialogs both see the copy as over.
    m_MoveCancelFlag.reset();
    if (m_Host.endCopy)
        m_Host.endCopy();

    if (!result.ok) {
        // A cancelled copy ends quietly; only a real failure shows its error.
        if (!result.cancelled) {
            m_Prompts.Ask(QMessageBox::Warning, title,
                          tr("The file could not be copied. The project still uses the original file.\n\n%1")
                              .arg(result.error),
                          QMessageBox::Ok, QMessageBox::Ok, m_Window);
        }
        RefreshFileDetailsDialogs();
        return;
    }
    // The same project must still be open with the file in it, since the loop above ran other
    // events. Only then does the document switch to the copy, and the entry is unloaded and loaded
    // again from the new path.
    if (m_Document.IsOpen() && m_Document.FolderPath() == projectFolder && m_Document.FindFile(id)) {
        m_Document.SetFilePath(id, plan.destination);
        m_Files.UnloadEntry(id);
        m_Files.LoadCloudEntry(id, plan.destination);
        RefreshFileDetailsDialogs();
        return;
    }
    // The project changed while the copy ran: the copy belongs to nothing.
    for (const CopyItem& item : plan.items)
        QFile::remove(item.destination);
    for (const QString& folder : plan.folders)
        QDir(folder).removeRecursively();
    RefreshFileDetailsDialogs();
}

} // namespace korvane
