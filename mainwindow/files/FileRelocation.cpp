#include "mainwindow/files/ProjectFileCommands.h"

#include "core/logging/LogStream.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "project/ProjectDocument.h"
#include "project/ProjectFolderOps.h"

#include <QDir>
#include <QFileInfo>

namespace korvane {

namespace {

// The nearest folder of `path` that still exists; the project folder when
// none up to the root does (a drive that is gone).
QString ExistingFolderOf(const QString& path, const QString& projectFolder)
{
    QDir folder = QFileInfo(path).absoluteDir();
    while (!folder.exists()) {
        if (!folder.cdUp())
            return projectFolder;
    }
    return folder.absolutePath();
}

} // namespace

void ProjectFileCommands::LocateMissingFile(const std::string& id)
{
    const ProjectFileEntry* file = m_Document.FindFile(id);
    if (!file)
        return;
    const QString oldPath = m_Document.AbsolutePath(file->path);
    const QString format = QString::fromStdString(file->format).toLower();
    const QString oldName = QFileInfo(oldPath).fileName();
    const QString start = ExistingFolderOf(oldPath, m_Document.FolderPath());
    const QString chosen = m_Prompts
                               .AskPaths({WindowPrompts::PathKind::OpenFile, tr("Locate %1").arg(oldName),
                                          QDir(start).filePath(oldName),
                                          tr("%1 files (*.%2)").arg(format.toUpper(), format)})
                               .value(0);
    if (chosen.isEmpty() || !m_Document.FindFile(id))
        return;
    logging::LogInfoText(
        QStringLiteral("Project: located %1 at %2").arg(oldName, QDir::toNativeSeparators(chosen)));
    RelocateFileEntry(id, chosen);

    // The other files that failed may have moved along with this one.
    std::vector<std::pair<std::string, QString>> candidates;
    const QHash<QString, QString>& errors = m_Files.LoadErrors();
    for (const ProjectFileEntry& other : m_Document.Files()) {
        if (other.id != id && errors.contains(QString::fromStdString(other.id)))
            candidates.emplace_back(other.id, m_Document.AbsolutePath(other.path));
    }
    const QString folder = QFileInfo(chosen).absolutePath();
    const std::vector<std::pair<std::string, QString>> found = FindRelocatedFiles(candidates, folder);
    if (!found.empty()
        && m_Prompts.AskNamed(QStringLiteral("dialog.locate-other-files"), QMessageBox::Question, tr("Locate File"),
                              tr("Other missing files of this project were found in the same folder: %1.")
                                      .arg(found.size())
                                  + QStringLiteral("\n\n")
                                  + tr("Use them from %1 too?").arg(QDir::toNativeSeparators(folder)),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
               == QMessageBox::Yes) {
        // Their failures mark their rows; one box each would bury the window.
        const auto quiet = m_Files.QuietErrorBoxes();
        for (const auto& [otherId, newPath] : found) {
            if (m_Document.FindFile(otherId))
                RelocateFileEntry(otherId, newPath);
        }
        logging::LogInfoText(QStringLiteral("Project: located %1 more file(s) in %2")
                                 .arg(found.size())
                                 .arg(QDir::toNativeSeparators(folder)));
    }
    emit FilesRelocated();
}

void ProjectFileCommands::RelocateFileEntry(const std::string& id, const QString& newPath)
{
    // The entry keeps its id, so its visibility, colour mode, elevation
    // range and camera stay with it.
    m_Document.SetFilePath(id, newPath);
    // Unloading stops its conversions; loading again forgets its old error.
    m_Files.UnloadEntry(id);
    m_Files.LoadCloudEntry(id, m_Document.AbsolutePath(m_Document.FindFile(id)->path));
}

} // namespace korvane
