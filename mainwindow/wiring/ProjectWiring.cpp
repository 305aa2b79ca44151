#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "project/ProjectDocument.h"

namespace korvane {

void MainWindow::WireProjectDocument()
{
    // Queued: the catalog is rebuilt once the change that announced it is done.
    connect(d->project, &ProjectDocument::LayerCatalogChanged, this, &MainWindow::PopulateLayerCombo,
            Qt::QueuedConnection);
    connect(d->project, &ProjectDocument::DirtyChanged, this, &MainWindow::UpdateWindowTitle);
}

} // namespace korvane
