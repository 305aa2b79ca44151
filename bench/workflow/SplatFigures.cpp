// A Gaussian-splat capture from Add Files to the first viewport frame that
// draws its splats: import and octree conversion, the splat cache built and
// read, then the cloud switched to the "Splats" colour mode as a user does in
// the project tree once it is offered, and the first frame whose splat pass
// drew anything (the first sort for the camera must finish first). Then the
// same after reopening the project, when the octree and cache exist.
#include "RoadFeatures.h"
#include "WindowProbe.h"
#include "WorkflowFigures.h"

#include "SplatPly.h"
#include "core/CloudColorMode.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/files/SplatEntries.h"
#include "mainwindow/project/ProjectCommands.h"
#include "panels/ControlPanel.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace korvane::bench {

namespace {

// Times one load from `start` (which adds or opens) to the first frame with
// splats; prints the phases.
bool TimeFirstSplatFrame(MainWindow& window, const QString& what, const std::function<void()>& start)
{
    auto* splats = window.findChild<SplatEntries*>();
    auto* panel = window.findChild<ControlPanel*>();
    PointCloudGLWidget* viewport = window.Viewer()->GlWidget();
    if (!splats || !panel) {
        Print(QStringLiteral("the window has no splat entries or control panel"));
        return false;
    }
    QElapsedTimer clock;
    qint64 opened = -1, loaded = -1, shown = -1;
    std::string id;
    quint64 kept = 0;
    QObject context;
    QObject::connect(&window.Files(), &FileLoading::CloudOpened, &context, [&](const std::string& cloud) {
        id = cloud;
        opened = clock.nsecsElapsed();
    });
    WindowProbe probe(window);
    double handOverMs = 0.0, firstFrameMs = 0.0;
    QObject::connect(splats, &SplatEntries::SplatsLoaded, &context, [&](const std::string&, quint64 count, quint64) {
        kept = count;
        loaded = clock.nsecsElapsed();
        // The GUI thread's share of the load: the set handed to the viewport.
        handOverMs = probe.Stalls().SinceLastTickMs();
        // Picked in the row's colour-mode combo once the panel offers it.
        emit panel->FileColorModeChanged(id, int(CloudColorMode::Splats));
    });
    QObject::connect(viewport, &QOpenGLWindow::frameSwapped, &context, [&] {
        if (shown < 0 && loaded >= 0 && viewport->LastDrawnSplats() > 0) {
            shown = clock.nsecsElapsed();
            firstFrameMs = probe.Stalls().SinceLastTickMs();
        }
    });
    probe.Start();
    clock.start();
    start();
    const bool ok = WaitUntil([&] { return shown >= 0 || !window.Files().LoadErrors().isEmpty(); }, 1800000);
    probe.Stop();
    if (!ok || shown < 0) {
        Print(QStringLiteral("%1: no splats were drawn (%2)").arg(what, window.Files().LoadErrors().values().join(' ')));
        return false;
    }
    Print(QStringLiteral("%1: first frame with splats after %2 s (octree opened %3 s, %4 splats loaded %5 s, first "
                         "splat frame %6 ms after the switch to Splats; on the GUI thread the hand-over took %8 ms and the first splat "
                         "frame %9 ms); %7")
              .arg(what)
              .arg(double(shown) / 1e9, 0, 'f', 2)
              .arg(double(opened) / 1e9, 0, 'f', 2)
              .arg(kept)
              .arg(double(loaded) / 1e9, 0, 'f', 2)
              .arg(double(shown - loaded) / 1e6, 0, 'f', 0)
              .arg(probe.Summary())
              .arg(handOverMs, 0, 'f', 0)
              .arg(firstFrameMs, 0, 'f', 0));
    return true;
}

} // namespace

int RunSplatFigures(MainWindow& window, const QString& folder, std::uint64_t splats)
{
    const QString ply = QDir(folder).filePath(QStringLiteral("capture.ply"));
    if (!WriteSplatPly(ply, splats)) {
        Print(QStringLiteral("cannot write %1").arg(ply));
        return 1;
    }
    const QString projectFolder = QDir(folder).filePath(QStringLiteral("project"));
    QDir().mkpath(projectFolder);
    if (!CreateProject(window, QStringLiteral("splats"), projectFolder, RoadSurveyLayers()))
        return 1;
    const QString projectFile = window.findChild<ProjectDocument*>()->ProjectFilePath();
    if (!TimeFirstSplatFrame(window, QStringLiteral("%1 splats (%2 MiB PLY) added")
                                         .arg(splats)
                                         .arg(double(QFileInfo(ply).size()) / 1048576.0, 0, 'f', 0),
                             [&] { window.AddFilesToProject({ply}); }))
        return 1;
    Settle(1000);
    window.Projects().Save(false);
    if (!window.Projects().CloseProject())
        return 1;
    Settle(1000);
    if (!TimeFirstSplatFrame(window, QStringLiteral("the project reopened"),
                             [&] { window.OpenProjectAtPath(projectFile, false); }))
        return 1;
    window.Projects().CloseProject();
    return 0;
}

} // namespace korvane::bench
