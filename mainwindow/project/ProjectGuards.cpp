// The questions and refusals around leaving one project for another: a
// project another running Korvane holds is not opened, a running conversion
// is not dropped without asking, and a project file another program changed
// is neither overwritten nor left without the user's word.

#include "mainwindow/project/ProjectCommands.h"

#include "core/logging/LogFiles.h"
#include "core/logging/LogStream.h"
#include "mainwindow/files/ConversionQueue.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "project/ProjectDocument.h"
#include "project/ProjectFileCheck.h"
#include "project/ProjectLock.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace korvane {

bool ProjectCommands::CanOpen(const QString& path) const
{
    if (!CheckProjectFile(path))
        return false;
    if (m_Lock && m_Lock->Guards(path))
        return true;
    return ProjectLock(path).Acquire() != ProjectLock::Outcome::HeldElsewhere;
}

std::unique_ptr<ProjectLock> ProjectCommands::LockProject(const QString& path)
{
    auto lock = std::make_unique<ProjectLock>(path);
    switch (lock->Acquire()) {
    case ProjectLock::Outcome::Held:
        return lock;
    case ProjectLock::Outcome::NotPossible:
        // A folder that takes no lock file is read-only to us: the project
        // opens as it would without the lock.
        logging::LogInfoText(QStringLiteral("[project] %1 is open without a lock (%2); another Korvane is not kept "
                                            "from opening it too")
                                 .arg(QDir::toNativeSeparators(path), lock->Error()));
        return lock;
    case ProjectLock::Outcome::HeldElsewhere:
        break;
    }
    const QString holder = lock->HolderProcessId() > 0
                               ? tr("process %1 on %2").arg(lock->HolderProcessId()).arg(lock->HolderHost())
                               : tr("a process that is just starting");
    const QString text =
        tr("\"%1\" is open in another Korvane (%2). Two copies saving one project would damage its shapefiles, so "
           "it was not opened here.\n\nClose the project there (File \u2192 Close Project), then open it here "
           "again. If that Korvane no longer runs (its computer was switched off, for instance), delete \"%3\" and "
           "try again.")
            .arg(QDir::toNativeSeparators(path), holder, QDir::toNativeSeparators(lock->LockFilePath()));
    logging::LogInfoText(QStringLiteral("[project] not opened, held by another Korvane: %1").arg(text));
    m_Prompts.AskNamed(QStringLiteral("project.open-elsewhere"), QMessageBox::Warning, tr("Project open elsewhere"),
                       text, QMessageBox::Ok, QMessageBox::Ok);
    return nullptr;
}

bool ProjectCommands::ConfirmStopConversions(Leaving leaving)
{
    ConversionQueue& queue = m_Files.Conversions();
    if (!queue.IsBusy() || logging::IsAutomatedRun())
        return true;
    QStringList lines;
    if (const std::optional<ConversionJob>& job = queue.Current()) {
        const int percent = std::max(0, m_Files.FileProgress().value(QString::fromStdString(job->fileId), 0));
        const QString phase = queue.CurrentPhase();
        const QString reached =
            phase.isEmpty() ? tr("%1 % done").arg(percent) : tr("%1 % done, %2").arg(percent).arg(phase);
        lines << tr("\"%1\" is being converted to an octree (%2).")
                     .arg(QFileInfo(QString::fromStdString(job->sourcePath)).fileName(), reached);
    }
    if (const int waiting = int(queue.WaitingCount()); waiting > 0)
        lines << tr("%n more file(s) wait to be converted.", nullptr, waiting);
    switch (leaving) {
    case Leaving::ExitProgram:
        lines << tr("Exiting stops the conversion; it starts again from the beginning the next time the project is "
                    "opened.");
        break;
    case Leaving::CloseProject:
        lines << tr("Closing the project stops the conversion; it starts again from the beginning the next time the "
                    "project is opened.");
        break;
    case Leaving::SwitchProject:
        lines << tr("Opening another project stops the conversion; it starts again from the beginning the next time "
                    "this project is opened.");
        break;
    }
    lines << tr("Stop the conversion?");
    return m_Prompts.AskNamed(QStringLiteral("project.stop-conversion"), QMessageBox::Question,
                              tr("Conversion running"), lines.join(QStringLiteral("\n\n")),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

QMessageBox::StandardButton ProjectCommands::AskReplaceChangedFile()
{
    if (!m_ShowSaveFailure)
        return QMessageBox::Cancel;
    const QString file = QDir::toNativeSeparators(m_Document.ProjectFilePath());
    QString text = tr("\"%1\" was changed by another program since this project was opened. Saving now replaces "
                      "it and drops what the other program added there (such as files it added). Replace it?")
                       .arg(file);
    QMessageBox::StandardButtons buttons = QMessageBox::Save | QMessageBox::Cancel;
    if (m_Leaving) {
        // Without this way out the project could only be left by
        // overwriting the other program's version.
        text += QStringLiteral("\n\n")
                + tr("Discard leaves the file as the other program saved it and closes the project without the "
                     "changes made here since it was last saved.");
        buttons |= QMessageBox::Discard;
    }
    return m_Prompts.AskNamed(QStringLiteral("project.changed-on-disk"), QMessageBox::Warning,
                              tr("Project changed on disk"), text, buttons, QMessageBox::Cancel);
}

} // namespace korvane
