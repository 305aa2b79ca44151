#pragma once

#include <QProgressBar>
#include <QProgressDialog>

namespace korvane {

// Follows the loading of a project's data files, one step per file, without
// a cancel button. The loader runs on the GUI thread, so each step repaints
// the dialog without letting input or network events in.
class ProjectLoadProgressDialog : public QProgressDialog
{
    Q_OBJECT
public:
    ProjectLoadProgressDialog(const QString& projectName, int fileCount, QWidget* parent = nullptr);

    // index counts from 0.
    void SetFile(int index, const QString& fileName);
    void Finish();

private:
    // Advanced directly: QProgressDialog::setValue runs a full event loop
    // pass on a shown modal dialog.
    QProgressBar* m_Bar;
};

} // namespace korvane
