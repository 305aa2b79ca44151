#include "mainwindow/files/WelcomeScene.h"

#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "core/logging/LogStream.h"
#include "mainwindow/files/FileLoading.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace korvane {

QString FindWelcomeFolder(const QString& base)
{
    for (const char* candidate : {"/../data/welcome", "/data/welcome", "/../Resources/data/welcome",
                                  "/../../data/welcome", "/../../../../../data/welcome"}) {
        const QString folder = QDir(base + QLatin1String(candidate)).absolutePath();
        if (QFileInfo(folder + QStringLiteral("/korvane_logo_octree/metadata.json")).isFile())
            return folder;
    }
    return QString();
}

void MainWindow::ShowWelcomeScene()
{
    if (d->project->IsOpen() || d->project->HasWelcomeEntry())
        return;
    const QString base = QCoreApplication::applicationDirPath();
    const QString folder = FindWelcomeFolder(base);
    if (folder.isEmpty()) {
        qWarning("[welcome] data/welcome/korvane_logo_octree not found near %s", base.toLocal8Bit().constData());
        return;
    }
    logging::LogInfoText(QStringLiteral("[welcome] loading demo octree from %1").arg(folder));
    ProjectFileEntry entry;
    entry.id = kWelcomeEntryId;
    entry.path = (folder + QStringLiteral("/korvane_logo.las")).toStdString();
    entry.localName = "korvane_logo.las";
    entry.format = "las";
    entry.colorMode = 0;
    d->project->SetWelcomeEntry(entry);
    if (d->viewer)
        d->viewer->ResetLodTracking();
    if (!d->files->LoadOctreeEntry(kWelcomeEntryId, entry.path,
                                   (folder + QStringLiteral("/korvane_logo_octree")).toStdString())) {
        d->project->ClearWelcomeEntry();
        return;
    }
    if (!d->viewer)
        return;
    PointCloudGLWidget* gl = d->viewer->GlWidget();
    Camera& camera = gl->GetCamera();
    camera.SetPosition(0.0, -120.0, 18.0);
    camera.SetFocalPoint(0.0, 4.0, 5.0);
    camera.SetViewUp(0.0, 0.0, 1.0);
    camera.SetViewAngle(30.0);
    camera.SetClippingRange(0.5, 500.0);
    gl->NotifyCameraChanged();
    gl->update();
}

} // namespace korvane
