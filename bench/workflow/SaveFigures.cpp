// Save of many drawn records in a real window: how long the GUI thread
// stops serving its event loop while the records are written.
#include "RoadFeatures.h"
#include "WindowProbe.h"
#include "WorkflowFigures.h"

#include "mainwindow/MainWindow.h"
#include "mainwindow/project/ProjectCommands.h"

#include <QDir>
#include <QElapsedTimer>

#include <limits>
#include <vector>

namespace korvane::bench {

namespace {

// The figure the window is held to: a stall a user does not notice.
constexpr double kGoalMs = 100.0;

} // namespace

int RunSaveFigures(MainWindow& window, const QString& folder, std::uint64_t records, int runs)
{
    std::vector<double> stalls, withoutFrame, seconds, closing;
    for (int run = 0; run < runs; ++run) {
        const QString name = QStringLiteral("save_%1").arg(run);
        const QString location = QDir(folder).filePath(name);
        QDir().mkpath(location);
        if (!CreateProject(window, name, location, RoadSurveyLayers()))
            return 1;
        window.PendingDrawings() = RoadSurveyFeatures(records, std::numeric_limits<std::uint64_t>::max());
        window.UpdateProjectActions();
        Settle(500);
        WindowProbe probe(window);
        if (!ProbedSave(window, probe))
            return 1;
        stalls.push_back(probe.LongestStallMs());
        withoutFrame.push_back(probe.LongestStallWithoutFrameMs());
        seconds.push_back(double(probe.ElapsedNs()) / 1e9);
        Print(QStringLiteral("save %1 of %2 drawn records: %3; longest stall without a viewport frame %4 ms")
                  .arg(run + 1)
                  .arg(records)
                  .arg(probe.Summary())
                  .arg(withoutFrame.back(), 0, 'f', 0));
        Settle(500);
        // Closing compacts the slots and lets the undo history go, all of
        // it on the GUI thread unless the close hands it elsewhere.
        QElapsedTimer close;
        close.start();
        if (!window.Projects().CloseProject())
            return 1;
        closing.push_back(double(close.nsecsElapsed()) / 1e6);
        Print(QStringLiteral("closing the project after save %1: %2 ms").arg(run + 1).arg(closing.back(), 0, 'f', 0));
        QDir(location).removeRecursively();
    }
    Print(QStringLiteral("save of %1 drawn records, %2 runs: longest GUI stall median %3 ms, p99 %4 ms (goal under "
                         "%5 ms); without a viewport frame median %7 ms, p99 %8 ms; wall time median %6 s")
              .arg(records)
              .arg(runs)
              .arg(Percentile(stalls, 0.5), 0, 'f', 0)
              .arg(Percentile(stalls, 0.99), 0, 'f', 0)
              .arg(kGoalMs, 0, 'f', 0)
              .arg(Percentile(seconds, 0.5), 0, 'f', 1)
              .arg(Percentile(withoutFrame, 0.5), 0, 'f', 0)
              .arg(Percentile(withoutFrame, 0.99), 0, 'f', 0));
    Print(QStringLiteral("closing after the save: median %1 ms, max %2 ms")
              .arg(Percentile(closing, 0.5), 0, 'f', 0)
              .arg(Percentile(closing, 1.0), 0, 'f', 0));
    return 0;
}

} // namespace korvane::bench
