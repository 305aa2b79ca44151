// The project workflow's heavy commands in a real main window, run under a
// display with GL, e.g.:
//   xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX" bench_workflow --export [RECORDS] [VERTICES]
//   bench_workflow --export-pending [RECORDS] [VERTICES]   (the same from unsaved drawings)
//   bench_workflow --move [GIB]       (default 2; needs about 8 x GIB of free disk)
//   bench_workflow --splats [SPLATS]  (default 3000000)
//   bench_workflow --draw-commit [RECORDS] [DRAWS]   (defaults 100000, 20)
//   bench_workflow --move-preview [RECORDS] [MOVES]  (defaults 100000, 200)
//   bench_workflow --save [RECORDS] [RUNS]   (defaults 1000000, 3)
// Everything is made in a temporary folder (or FOLDER given with --folder) and
// deleted at the end.
#include "WindowProbe.h"
#include "WorkflowFigures.h"

#include "app/SurfaceFormat.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/project/ProjectCommands.h"
#include "project/LayerTable.h"
#include "resources/IconRegistry.h"
#include "vectorstore/AttributeSchema.h"

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace korvane::bench {

bool CreateProject(MainWindow& window, const QString& name, const QString& folder, LayerTable layers)
{
    if (window.Projects().NewProject(name, folder, std::move(layers), QString(), DefaultAttributeSchema()))
        return true;
    Print(QStringLiteral("the project %1 could not be created in %2").arg(name, folder));
    return false;
}

} // namespace korvane::bench

using namespace korvane;

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QSurfaceFormat::setDefaultFormat(DefaultSurfaceFormat());
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("KorvaneBench"));
    QApplication::setApplicationName(QStringLiteral("KorvaneBench"));
    QSettings().clear();
    IconRegistry::Init();
    // The window's log lines would drown the figures.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

    QStringList args = app.arguments().mid(1);
    QString base = QDir::tempPath();
    if (const qsizetype at = args.indexOf(QStringLiteral("--folder")); at >= 0 && at + 1 < args.size()) {
        base = args[at + 1];
        args.remove(at, 2);
    }
    const QString mode = args.value(0);
    const auto number = [&args](int index, double fallback) {
        bool ok = false;
        const double value = args.value(index).toDouble(&ok);
        return ok && value > 0.0 ? value : fallback;
    };
    QTemporaryDir temp(QDir(base).filePath(QStringLiteral("korvane-bench-XXXXXX")));
    if (!temp.isValid()) {
        std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(base));
        return 1;
    }

    MainWindow window;
    window.resize(1400, 900);
    window.show();
    bench::Settle(2000);
    bench::Print(QStringLiteral("machine: %1 cores").arg(QThread::idealThreadCount()));
    int result = 2;
    if (mode == QLatin1String("--export") || mode == QLatin1String("--export-pending")) {
        result = bench::RunExportFigures(window, temp.path(), std::uint64_t(number(1, 1e6)),
                                         std::uint64_t(number(2, 1e6)), mode.endsWith(QLatin1String("pending")));
    } else if (mode == QLatin1String("--move")) {
        result = bench::RunMoveFigures(window, temp.path(), std::int64_t(number(1, 2.0) * 1024.0 * 1024.0 * 1024.0));
    } else if (mode == QLatin1String("--splats")) {
        result = bench::RunSplatFigures(window, temp.path(), std::uint64_t(number(1, 3e6)));
    } else if (mode == QLatin1String("--draw-commit")) {
        result = bench::RunDrawCommitFigures(window, temp.path(), std::uint64_t(number(1, 1e5)), int(number(2, 20)));
    } else if (mode == QLatin1String("--move-preview")) {
        result = bench::RunTransformPreviewFigures(window, temp.path(), std::uint64_t(number(1, 1e5)),
                                                   int(number(2, 200)));
    } else if (mode == QLatin1String("--save")) {
        result = bench::RunSaveFigures(window, temp.path(), std::uint64_t(number(1, 1e6)), int(number(2, 3)));
    } else {
        std::fprintf(stderr, "usage: bench_workflow [--folder FOLDER] --export [RECORDS] [VERTICES] | "
                             "--export-pending [RECORDS] [VERTICES] | --move [GIB] | --splats [SPLATS] | "
                             "--draw-commit [RECORDS] [DRAWS] | --move-preview [RECORDS] [MOVES] | --save [RECORDS] [RUNS]\n");
    }
    window.close();
    return result;
}
