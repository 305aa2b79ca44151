#include "mainwindow/MainWindow.h"

#include "core/StateSnapshot.h"

namespace korvane {

void MainWindow::BuildPhase1SessionSnapshot(StateSnapshot& out, int eventIndex)
{
    out = StateSnapshot{};
    out.eventIndex = eventIndex;
    out.mode = QStringLiteral("view");
    out.stereo = QStringLiteral("mono");
}

void MainWindow::OnPointPicked(double x, double y, double z)
{
    emit PointPicked(x, y, z);
}

} // namespace korvane
