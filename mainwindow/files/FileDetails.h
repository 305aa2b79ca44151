#pragma once

#include "dialogs/FileDetailsDialog.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace korvane {

class FileLoading;
class ProjectDocument;
class WindowPrompts;

// The file-details dialogs (one per file, non-modal, kept current) and the
// move of a file from outside into the project folder: a copy with its
// sidecars and caches on a worker thread under a modal progress dialog with
// Cancel, after which the project uses the copy. The original is never
// deleted; a failed, cancelled or overtaken copy leaves nothing behind.
class FileDetails : public QObject
{
    Q_OBJECT

public:
    struct Host {
        // Saves the project (pending drawings into their shapefile first).
        std::function<void()> saveProject;
        std::function<bool()> edgeDetectionBusy;
        // True while the file is still being converted or queued.
        std::function<bool(const std::string&)> isPreparing;
        // A copy runs: a close request sets the flag and is refused until it ends.
        std::function<void(std::shared_ptr<std::atomic<bool>>)> beginCopy;
        std::function<void()> endCopy;
    };

    FileDetails(ProjectDocument& document, FileLoading& files, WindowPrompts& prompts, QWidget* window, Host host);

    FileDetailsInfo BuildFileDetailsInfo(const std::string& id) const;
    void OnShowFileDetails(const std::string& id);
    void RefreshFileDetailsDialogs();
    void OnMoveFileIntoProject(const std::string& id);

    bool MoveRunning() const { return m_MoveCancelFlag != nullptr; }
    const QList<QPointer<FileDetailsDialog>>& Dialogs() const { return m_Dialogs; }

private:
    ProjectDocument& m_Document;
    FileLoading& m_Files;
    WindowPrompts& m_Prompts;
    QWidget* m_Window;
    Host m_Host;
    QList<QPointer<FileDetailsDialog>> m_Dialogs;
    std::shared_ptr<std::atomic<bool>> m_MoveCancelFlag;
};

} // namespace korvane
