/*
 * Restores a recorded initial state before a tutorial replay, and afterwards compares the live
 * window with a recorded snapshot. ReplayRestoreInitialState reads the snapshot file and applies,
 * in this order, the stereo mode, the control-panel tab, edit mode and the armed select tool; if
 * the file cannot be read it only logs a warning and leaves the window as it is.
 * ReplayCompareWithRecording builds a fresh snapshot through BuildPhase1SessionSnapshot and diffs
 * only camera and geometry. It returns a short text describing the outcome.
 */
#include "mainwindow/MainWindow.h"

#include "mainwindow/MainWindowPrivate.h"

#include "core/StateSnapshot.h"
#include "mainwindow/editing/ToolArming.h"
#include "panels/ControlPanel.h"
#include "sessions/SnapshotDiff.h"
#include "sessions/StateSnapshotFile.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QCoreApplication>
#include <QDebug>

namespace korvane {

namespace {

// Gives the tool's position in the list, so "select.polyline" gives 2; a name not in the list
// gives -1, which the caller refuses with a warning.
int SelectKindOf(const QString& tool)
{
    static const QStringList kinds = {QStringLiteral("select.any"), QStringLiteral("select.point"),
                                      QStringLiteral("select.polyline"), QStringLiteral("select.polygon")};
    return int(kinds.indexOf(tool));
}

} // namespace

void MainWindow::ReplayRestoreInitialState(const QString& snapshotPath)
{
    StateSnapshot initial;
    QString error;
    if (!ReadStateSnapshot(snapshotPath, &initial, &error)) {
        qWarning().noquote()
            << QStringLiteral("[tutorial] no initial state to restore from '%1': %2 — playing back from defaults")
                   .arg(snapshotPath, error);
        return;
    }
    if (d->controlPanel) {
        d->controlPanel->SetStereoMode(initial.stereoModeIndex);
        // A negative recorded tab index leaves the current tab alone; after a switch,
        // processEvents lets the new tab settle before the steps that follow.
        if (initial.controlPanelTabIndex >= 0) {
            d->controlPanel->SetCurrentTabIndex(initial.controlPanelTabIndex);
            QCoreApplication::processEvents();
        }
    }
    if (initial.mode == QLatin1String("edit")) {
        if (PointCloudGLWidget* gl = d->viewer ? d->viewer->GlWidget() : nullptr)
            gl->EnterEditingMode();
    }
    // With no armed tool recorded, this returns without touching the tools.
    if (initial.armedTool.isEmpty())
        return;
    const int kind = SelectKindOf(initial.armedTool);
    if (kind >= 0) {
        // Switching kinds leaves the earlier kind's action checked as well.
        Tools().DisarmSelectTool();
        Tools().SetSelectKind(kind);
    }
    else
        qWarning().noquote() << QStringLiteral("[tutorial] initial state names an armed tool this build cannot restore: '%1'")
                                    .arg(initial.armedTool);
}

QString MainWindow::ReplayCompareWithRecording(const QString& recordedSnapshotPath)
{
    StateSnapshot recorded;
    // An unreadable file, or a recording with neither camera nor geometry, yields an empty string
    // rather than a verdict.
    if (!ReadStateSnapshot(recordedSnapshotPath, &recorded, nullptr) || !recorded.HasCameraOrGeometry())
        return {};
    StateSnapshot now;
    // Passing the recorded event index gives both snapshots the same index, so the diff compares
    // only state.
    BuildPhase1SessionSnapshot(now, recorded.eventIndex);
    const SnapshotDiff diff = DiffCameraAndGeometry(recorded, now);
    if (diff.equal)
        return QStringLiteral("match");
    // Vertex differences get a fixed message instead of raw values; any other field path P gives
    // "P (recorded A, now B)".
    if (diff.fieldPath == QLatin1String("geometry.vertices"))
        return QStringLiteral("a vertex moved by more than 1 mm");
    return QStringLiteral("%1 (recorded %2, now %3)").arg(diff.fieldPath, diff.recordedValue, diff.observedValue);
}

} // namespace korvane
