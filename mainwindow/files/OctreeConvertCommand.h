#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace korvane {

class ConversionProgressDialog;
class FileLoading;
class ProjectCommands;
class ProjectDocument;
class WindowPrompts;

// File > Convert to Octree: turns a LAS/LAZ file chosen on disk into its
// octree folder without adding it to a project. The conversion runs on the
// project's one converter behind a window-modal progress dialog with Cancel;
// the command waits for nothing, so the window keeps painting. It is refused
// while the project's own conversions wait or run, so no completion ever
// reaches the wrong owner.
class OctreeConvertCommand : public QObject
{
    Q_OBJECT

public:
    using AddFiles = std::function<void(const QStringList&)>;

    OctreeConvertCommand(ProjectDocument& document, ProjectCommands& commands, FileLoading& files,
                         WindowPrompts& prompts, AddFiles addFiles, QObject* parent = nullptr);

    void SetDialogParent(QWidget* parent) { m_DialogParent = parent; }
    // Asks for the file and starts; false when nothing was started.
    bool Run();
    // Converts `path` without asking for it.
    bool Convert(const QString& path);
    // Until the converter has reported the end of this command's run.
    bool IsRunning() const { return !m_Dialog.isNull() || m_AwaitingConverter; }

signals:
    // A short outcome: "Converted: scan.las", "Conversion cancelled", ...
    void Status(QString text);
    // The command could not start.
    void Refused(QString text);

private:
    bool RefusedWhileBusy();
    void OnDialogFinished(const ConversionProgressDialog& dialog, const QString& path, const QString& outputFolder);
    void ShowCompletion(const QString& path, const QString& outputFolder, quint64 points, int depth);

    ProjectDocument& m_Document;
    ProjectCommands& m_Commands;
    FileLoading& m_Files;
    WindowPrompts& m_Prompts;
    AddFiles m_AddFiles;
    QPointer<QWidget> m_DialogParent;
    QPointer<ConversionProgressDialog> m_Dialog;
    bool m_AwaitingConverter = false;
};

} // namespace korvane
