#pragma once

#include <QFileDialog>

namespace korvane {

// The project file that a folder stands for (the file named like the folder,
// letter case ignored), or empty.
QString FindProjectFileInFolder(const QString& path);

// The open-project picker. Besides a project file it takes a project folder:
// choosing or double-clicking a folder that holds its own project file opens
// that file at once instead of entering the folder. It is always the built-in
// file dialog, whose list and detail views it watches.
class ProjectOpenDialog : public QFileDialog
{
    Q_OBJECT
public:
    ProjectOpenDialog(QWidget* parent, const QString& caption, const QString& startFolder);

    // Empty when cancelled.
    static QString GetProjectPath(QWidget* parent, const QString& caption, const QString& startFolder);

    // The project file chosen through its folder; empty otherwise.
    QString ResolvedProjectPath() const { return m_ResolvedProjectPath; }
    // The chosen path: the resolved project file, else the first selected file.
    QString ChosenPath() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void accept() override;

private:
    QString m_ResolvedProjectPath;
};

} // namespace korvane
