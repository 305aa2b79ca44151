/*
 * Converts one point-cloud file chosen on disk into an octree folder, using the converter that the
 * project's conversion queue also uses. Run asks for a path and passes it to Convert. Convert
 * refuses while either side is busy, holds the queue, starts the converter and opens a progress
 * dialog without waiting for it. When the dialog finishes, OnDialogFinished checks the outcome,
 * reads the metadata that was written and offers to add the file to the project. The queue's hold
 * is lifted only when the converter's own completion signal arrives, which m_AwaitingConverter
 * tracks.
 */
#include "mainwindow/files/OctreeConvertCommand.h"

#include "converter/OctreeConverter.h"
#include "converter/OctreeFreshness.h"
#include "core/logging/LogStream.h"
#include "dialogs/ConversionProgressDialog.h"
#include "mainwindow/files/ConversionQueue.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/files/ProjectCompanionFolder.h"
#include "mainwindow/project/ProjectCommands.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "octree/OctreeMetadata.h"
#include "project/ProjectDocument.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace korvane {

OctreeConvertCommand::OctreeConvertCommand(ProjectDocument& document, ProjectCommands& commands, FileLoading& files,
                                           WindowPrompts& prompts, AddFiles addFiles, QObject* parent)
    : QObject(parent)
    , m_Document(document)
    , m_Commands(commands)
    , m_Files(files)
    , m_Prompts(prompts)
    , m_AddFiles(std::move(addFiles))
{
    // The converter's completion comes last, after the progress window has
    // closed on a cancel; only then may the project's jobs use it again.
    connect(&m_Files.Conversions().Converter(), &OctreeConverter::ConversionFinished, this, [this] {
        // Completions of the queue's own jobs arrive here too; the flag makes this handler ignore
        // every completion this command did not start.
        if (!m_AwaitingConverter)
            return;
        m_AwaitingConverter = false;
        // Lifts the hold set in Convert, so the queue may use the converter again.
        m_Files.Conversions().SetHeld(false);
    });
}

bool OctreeConvertCommand::Run()
{
    if (RefusedWhileBusy())
        return false;
    // Starts in the folder last opened, or else in a data folder beside the executable.
    QString folder = m_Commands.LastOpenDir();
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath() + QStringLiteral("/data");
    const QStringList chosen = m_Prompts.AskPaths({WindowPrompts::PathKind::OpenFile, tr("Select LAS File to Convert"),
                                                   folder, tr("LAS Files (*.las);;All Files (*.*)")},
                                                  m_DialogParent);
    // A cancelled dialog gives an empty list or an empty first path; nothing starts and false is
    // returned.
    if (chosen.isEmpty() || chosen.front().isEmpty())
        return false;
    return Convert(chosen.front());
}

bool OctreeConvertCommand::Convert(const QString& path)
{
    // Checked again here because Convert is also called directly, without Run.
    if (RefusedWhileBusy())
        return false;
    const QFileInfo info(path);
    m_Commands.RememberLastOpenDir(info.absolutePath());
    // Never the folder of a project file that shares the stem.
    const QString outputFolder =
        QString::fromStdString(ProjectCompanionFolder(m_Document, info.absoluteFilePath()).path);
    // The size is logged in MB with one decimal, so a file of 15,728,640 bytes reads as 15.0.
    logging::LogInfoText(QStringLiteral("[convert] %1 (%2 MB) -> %3")
                             .arg(info.absoluteFilePath())
                             .arg(double(info.size()) / (1024.0 * 1024.0), 0, 'f', 1)
                             .arg(outputFolder));

    OctreeConverter& converter = m_Files.Conversions().Converter();
    auto* dialog = new ConversionProgressDialog(&converter, info.absoluteFilePath().toStdString(), m_DialogParent);
    dialog->SetFailureReport([this](const QString& title, const QString& text) {
        m_Prompts.Ask(QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok, m_DialogParent);
    });
    m_Dialog = dialog;
    // The path and output folder are captured by value, so the handler reads the values of this
    // run whatever happens later.
    connect(dialog, &QDialog::finished, this, [this, dialog, path = info.absoluteFilePath(), outputFolder] {
        dialog->deleteLater();
        m_Dialog.clear();
        // deleteLater defers the deletion to the event loop, so the dialog can still be read
        // during this call.
        OnDialogFinished(*dialog, path, outputFolder);
    });
    // Both are set before the converter starts, so even an early completion is matched to this run
    // and the queue cannot take the converter in between.
    m_AwaitingConverter = true;
    m_Files.Conversions().SetHeld(true);
    converter.Convert(info.absoluteFilePath().toStdString(), outputFolder.toStdString());
    // Window-modal without a nested loop: the window keeps painting.
    dialog->open();
    return true;
}

// IsRunning covers this command until the converter reports back; the other two checks cover
// project conversions that are queued or running.
bool OctreeConvertCommand::RefusedWhileBusy()
{
    // The queue and this command share the converter, which takes one
    // conversion at a time and tells its reports apart by nothing else.
    if (!IsRunning() && !m_Files.Conversions().IsBusy() && !m_Files.Conversions().Converter().IsRunning())
        return false;
    emit Refused(tr("The project's files are still being converted. Convert to Octree when they are done."));
    return true;
}

void OctreeConvertCommand::OnDialogFinished(const ConversionProgressDialog& dialog, const QString& path,
                                            const QString& outputFolder)
{
    const QString name = QFileInfo(path).fileName();
    // Cancel is checked before success, so a cancelled run is reported as cancelled whatever else
    // the dialog holds.
    if (dialog.CancelRequested()) {
        logging::LogInfoText(QStringLiteral("[convert] %1 cancelled").arg(name));
        emit Status(tr("Conversion cancelled"));
        return;
    }
    if (!dialog.Succeeded()) {
        logging::LogInfoText(QStringLiteral("[convert] %1 failed: %2").arg(name, dialog.ErrorText()));
        emit Status(tr("Conversion failed: %1").arg(name));
        return;
    }
    // The points and depth read from this file feed the log line and the completion box.
    const QString metadataPath = outputFolder + QStringLiteral("/metadata.json");
    OctreeMetadata metadata;
    const OctreeLoadResult result = ReadOctreeMetadata(metadataPath.toStdString(), metadata);
    // The run still counts as converted, but it gets a warning, no source stamp and no offer to
    // add it to the project.
    if (result != OctreeLoadResult::Success) {
        const QString reason = QString::fromLatin1(OctreeLoadResultName(int(result)));
        logging::LogInfoText(QStringLiteral("[convert] %1 done, metadata unreadable: %2").arg(name, reason));
        m_Prompts.Ask(QMessageBox::Warning, tr("Conversion Warning"),
                      tr("Conversion completed but could not read output metadata:\n%1\n\nError: %2")
                          .arg(metadataPath, reason),
                      QMessageBox::Ok, QMessageBox::Ok, m_DialogParent);
        emit Status(tr("Converted: %1 (metadata unreadable)").arg(name));
        return;
    }
    logging::LogInfoText(
        QStringLiteral("[convert] %1 done: %2 points, depth %3").arg(name).arg(metadata.points).arg(metadata.depth));
    // Written only after the metadata has been read successfully.
    WriteOctreeSourceStamp(path.toStdString(), outputFolder.toStdString());
    emit Status(tr("Converted: %1").arg(name));
    ShowCompletion(path, outputFolder, metadata.points, metadata.depth);
}

void OctreeConvertCommand::ShowCompletion(const QString& path, const QString& outputFolder, quint64 points, int depth)
{
    // Read before the box is built; the add button exists only while a project is open.
    const bool projectOpen = m_Document.IsOpen();
    QMessageBox box(QMessageBox::Information, tr("Conversion Complete"),
                    tr("Successfully converted %1 to Potree octree format.\n\nOutput: %2\nPoints: %3\nOctree depth: %4")
                        .arg(QFileInfo(path).fileName(), outputFolder)
                        .arg(points)
                        .arg(depth),
                    QMessageBox::NoButton, m_DialogParent);
    box.setObjectName(QStringLiteral("dialog.convert-complete"));
    box.setInformativeText(projectOpen ? tr("Converting does not show the cloud. Add it to the project to view it.")
                                       : tr("Converting does not show the cloud. To view it, create or open a project "
                                            "and use \"Add Files...\" in the Project panel."));
    // Stays null without a project, so the check after Exec needs no separate projectOpen test.
    QPushButton* add = nullptr;
    if (projectOpen) {
        add = box.addButton(tr("Add to Project"), QMessageBox::AcceptRole);
        add->setObjectName(QStringLiteral("dialog.convert-complete.add-to-project"));
        box.setDefaultButton(add);
    }
    QPushButton* close = box.addButton(tr("Close"), QMessageBox::RejectRole);
    close->setObjectName(QStringLiteral("dialog.convert-complete.close"));
    m_Prompts.Exec(box);
    // The project may have been closed while the box was up.
    if (add && box.clickedButton() == add && m_Document.IsOpen() && m_AddFiles)
        m_AddFiles({path});
}

} // namespace korvane
