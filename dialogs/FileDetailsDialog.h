#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QPushButton;

namespace korvane {

// What the main window knows about one data file of the project.
struct FileDetailsInfo {
    QString name;
    QString path;
    bool exists = false;
    qint64 sizeBytes = 0;
    bool insideProjectFolder = false;
    // Why the file cannot be moved into the project folder now; empty when
    // nothing blocks it.
    QString moveBlockedReason;
};

// A non-modal description of one project file: name, folder, size, whether
// it lies in the project folder; reveal it, copy its path, or ask for it to
// be copied into the project folder.
class FileDetailsDialog : public QDialog
{
    Q_OBJECT
public:
    FileDetailsDialog(std::string fileId, QWidget* parent = nullptr);

    void SetInfo(const FileDetailsInfo& info);
    const std::string& FileId() const { return m_FileId; }
    // The reveal action (the desktop's file manager by default).
    void SetRevealer(std::function<bool(const QString&)> reveal) { m_Reveal = std::move(reveal); }

    // The folder text of the path label: native separators, a zero-width
    // space after each separator so that long paths wrap there.
    static QString WrappableFolder(const QString& nativeFolder);

signals:
    void MoveRequested(const std::string& fileId);

private:
    QPushButton* IconButton(const QIcon& icon, const QString& label);
    QIcon FolderIcon() const;
    QIcon CopyIcon() const;
    void CopyPath();

    std::string m_FileId;
    QString m_Path;
    std::function<bool(const QString&)> m_Reveal;
    QLabel* m_Name;
    QLabel* m_PathLabel;
    QLabel* m_Size;
    QLabel* m_Location;
    QLabel* m_MoveReason;
    QPushButton* m_RevealButton;
    QPushButton* m_CopyButton;
    QPushButton* m_MoveButton;
};

} // namespace korvane
