/*
 * Creates the convert command on the first use and reuses it afterwards. Refusals go to a toast
 * and outcomes go to the status bar, and each call then runs it.
 */
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "mainwindow/files/OctreeConvertCommand.h"

#include <QStatusBar>

namespace korvane {

namespace {

// How long an outcome stays in the status bar, in milliseconds.
constexpr int kStatusMs = 8000;

} // namespace

void MainWindow::OnConvertToOctree()
{
    if (!d->convertCommand) {
        d->convertCommand = new OctreeConvertCommand(
            *d->project, *d->projectCommands, *d->files, *d->prompts,
            [this](const QStringList& paths) { AddFilesToProject(paths); }, this);
        d->convertCommand->SetDialogParent(this);
        connect(d->convertCommand, &OctreeConvertCommand::Refused, this, &MainWindow::ShowToastError);
        connect(d->convertCommand, &OctreeConvertCommand::Status, this,
                [this](const QString& text) { statusBar()->showMessage(text, kStatusMs); });
    }
    d->convertCommand->Run();
}

} // namespace korvane
