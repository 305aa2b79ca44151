// Move into Project Folder of a large LAS file and its octree folder,
// against `cp -r` of the same files on the same disk. Both start from a cold
// page cache for the sources (each file's pages are dropped with
// posix_fadvise, which touches only our files, not the shared machine's
// cache) and both end when the copy is in the page cache; the write-back that
// follows is timed apart with `sync`.
#include "RoadFeatures.h"
#include "WindowProbe.h"
#include "WorkflowFigures.h"

#include "converter/OctreeFreshness.h"
#include "converter/SurveyGenerator.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/files/FileDetails.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/project/ProjectCommands.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "project/ProjectDocument.h"
#include "project/ProjectFolderOps.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

namespace korvane::bench {

namespace {

// Writes the file's dirty pages and drops its cached ones.
void DropFromCache(const QString& path)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// The file and every file of the folder; their total size.
qint64 DropTreeFromCache(const QString& file, const QString& folder)
{
    DropFromCache(file);
    qint64 total = QFileInfo(file).size();
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        DropFromCache(path);
        total += QFileInfo(path).size();
    }
    return total;
}

qint64 TimeProgram(const QString& program, const QStringList& arguments)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return -1;
    return timer.nsecsElapsed();
}

QString MiBps(qint64 bytes, qint64 ns)
{
    return QString::number(double(bytes) / 1048576.0 / (double(ns) / 1e9), 'f', 0);
}

} // namespace

int RunMoveFigures(MainWindow& window, const QString& folder, std::int64_t bytes)
{
    const QString outside = QDir(folder).filePath(QStringLiteral("outside"));
    const QString projectFolder = QDir(folder).filePath(QStringLiteral("project"));
    QDir().mkpath(outside);
    QDir().mkpath(projectFolder);
    const QString las = QDir(outside).filePath(QStringLiteral("survey.las"));
    const std::uint64_t points = std::uint64_t(std::max<std::int64_t>(bytes - 227, 34) / 34);
    QElapsedTimer timer;
    timer.start();
    QString error;
    if (!WriteSurvey(las, points, false, &error)) {
        Print(error);
        return 1;
    }
    Print(QStringLiteral("generated %1 points, %2 MiB, in %3 s")
              .arg(points)
              .arg(double(QFileInfo(las).size()) / 1048576.0, 0, 'f', 0)
              .arg(timer.elapsed() / 1000.0, 0, 'f', 1));

    if (!CreateProject(window, QStringLiteral("move"), projectFolder, RoadSurveyLayers()))
        return 1;
    std::string id;
    const auto opened = QObject::connect(&window.Files(), &FileLoading::CloudOpened, &window,
                                         [&id](const std::string& cloud) { id = cloud; });
    timer.restart();
    window.AddFilesToProject({las});
    if (!WaitUntil([&] { return !id.empty() || !window.Files().LoadErrors().isEmpty(); }, 3600000) || id.empty()) {
        Print(QStringLiteral("the survey was not converted: %1").arg(window.Files().LoadErrors().values().join(' ')));
        return 1;
    }
    QObject::disconnect(opened);
    const QString octree = QString::fromStdString(OctreeFolderForSource(las.toStdString()));
    Print(QStringLiteral("converted and opened in %1 s").arg(timer.elapsed() / 1000.0, 0, 'f', 1));
    Settle(2000);

    auto* details = window.findChild<FileDetails*>();
    if (!details) {
        Print(QStringLiteral("the window has no file details"));
        return 1;
    }
    const qint64 total = DropTreeFromCache(las, octree);
    window.Prompts().QueueAnswer(QMessageBox::Yes);
    // The copy runs while the move's progress dialog is up; the reload of
    // the copied cloud follows.
    QElapsedTimer clock;
    qint64 copyEnd = 0;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const auto* dialog = window.findChild<QProgressDialog*>(QStringLiteral("filedetails.move-progress"));
        if (dialog && dialog->isVisible())
            copyEnd = clock.nsecsElapsed();
    });
    // No forced repaints: the software renderer would take the cores the
    // copy needs, and cp gets none either.
    WindowProbe probe(window, false);
    probe.Start();
    clock.start();
    watch.start();
    details->OnMoveFileIntoProject(id);
    watch.stop();
    probe.Stop();
    const QString moved =
        QDir(window.findChild<ProjectDocument*>()->FolderPath()).filePath(QStringLiteral("survey.las"));
    if (!QFileInfo::exists(moved)) {
        Print(QStringLiteral("the move did not happen: %1").arg(window.Prompts().Asked().join(QStringLiteral(" | "))));
        return 1;
    }
    const qint64 moveSync = TimeProgram(QStringLiteral("sync"), {});
    Print(QStringLiteral("Move into Project Folder, %1 MiB (file and octree folder), cold source: %2 MiB/s (the "
                         "copy under its progress dialog about %3 s); %4; sync after it %5 s")
              .arg(double(total) / 1048576.0, 0, 'f', 0)
              .arg(MiBps(total, probe.ElapsedNs()))
              .arg(double(copyEnd) / 1e9, 0, 'f', 2)
              .arg(probe.Summary())
              .arg(double(moveSync) / 1e9, 0, 'f', 1));

    const QString plain = QDir(folder).filePath(QStringLiteral("plain"));
    QDir().mkpath(plain);
    DropTreeFromCache(las, octree);
    const qint64 copy = TimeProgram(QStringLiteral("cp"), {QStringLiteral("-r"), las, octree, plain});
    const qint64 copySync = TimeProgram(QStringLiteral("sync"), {});
    if (copy < 0) {
        Print(QStringLiteral("cp failed"));
        return 1;
    }
    Print(QStringLiteral("cp -r of the same files, cold source: %1 MiB/s (%2 s); sync after it %3 s")
              .arg(MiBps(total, copy))
              .arg(double(copy) / 1e9, 0, 'f', 2)
              .arg(double(copySync) / 1e9, 0, 'f', 1));

    // The project's copy alone, on this thread with the window idle: what the
    // copy itself costs next to cp, without the viewport's frames competing.
    const QString alone = QDir(folder).filePath(QStringLiteral("alone"));
    QDir().mkpath(alone);
    const CopyPlan plan = PlanCopyIntoProjectFolder(las, alone);
    DropTreeFromCache(las, octree);
    timer.restart();
    const CopyResult copied = CopyIntoProjectFolder(plan, {}, nullptr);
    const qint64 aloneNs = timer.nsecsElapsed();
    if (!copied.ok) {
        Print(QStringLiteral("the copy alone failed: %1").arg(copied.error));
        return 1;
    }
    Print(QStringLiteral("the project's copy alone (no window work), cold source: %1 MiB/s (%2 s)")
              .arg(MiBps(plan.totalBytes, aloneNs))
              .arg(double(aloneNs) / 1e9, 0, 'f', 2));
    window.Projects().CloseProject();
    return 0;
}

} // namespace korvane::bench
