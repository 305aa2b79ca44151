#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "mainwindow/editing/EditingSession.h"
#include "mainwindow/files/CadEntries.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/files/OrthoEntries.h"
#include "panels/ControlPanel.h"

namespace korvane {

void MainWindow::SetupFileKinds()
{
    const auto frame = [this](const BoundingBox& box) { FrameCameraOnBoundingBox(box); };
    d->cadEntries = new CadEntries(*d->project, d->loadedClouds, *d->files, frame, this);
    d->cadEntries->SetViewer(d->viewer);
    d->orthoEntries = new OrthoEntries(*d->project, d->loadedClouds, *d->files,
                                       {frame, [this](const QString& text) { ShowToastError(text); }}, this);
    d->orthoEntries->SetViewer(d->viewer);
    d->files->AddKindLoader([this](const std::string& id, const QString& path, const QString& suffix) {
        return d->cadEntries->Load(id, path, suffix) || d->orthoEntries->Load(id, path, suffix);
    });
    if (d->controlPanel) {
        connect(d->controlPanel, &ControlPanel::OrthoZeroZRequested, d->orthoEntries, &OrthoEntries::OnZeroZ);
        connect(d->controlPanel, &ControlPanel::OrthoAdjustZRequested, d->orthoEntries, &OrthoEntries::OnAdjustZ);
    }
    // Height changes are undo steps beside the record edits.
    connect(d->orthoEntries, &OrthoEntries::OrthoZEdited, this, [this](const OrthoZEdit& edit) {
        if (d->editing)
            d->editing->History().PushOrthoZEdit(edit);
    });
}

} // namespace korvane
