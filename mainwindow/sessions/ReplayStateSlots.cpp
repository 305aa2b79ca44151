// The replay slots that work on whole states rather than on one project
// event: a recording's initial state restored before playback, and the live
// state compared with a recorded snapshot.
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "core/ActionIds.h"
#include "core/StateSnapshot.h"
#include "mainwindow/editing/ToolArming.h"
#include "panels/ControlPanel.h"
#include "sessions/SnapshotDiff.h"
#include "sessions/StateSnapshotFile.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/PolylineDrawingTool.h"
#include "viewport/ViewerWidget.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <array>

namespace korvane {

namespace {

// The select kinds in the order SetSelectKind numbers them.
constexpr std::array<const char*, 4> kSelectToolIds = {ids::SelectAny, ids::SelectPoint, ids::SelectPolyline,
                                                       ids::SelectPolygon};

int SelectKindOf(const QString& toolId)
{
    for (std::size_t kind = 0; kind < kSelectToolIds.size(); ++kind) {
        if (toolId == QLatin1String(kSelectToolIds[kind]))
            return int(kind);
    }
    return -1;
}

} // namespace

void MainWindow::ReplayRestoreInitialState(const QString& snapshotPath)
{
    StateSnapshot snapshot;
    QString error;
    if (!ReadStateSnapshot(snapshotPath, &snapshot, &error)) {
        qWarning("[tutorial] no initial state to restore from '%s': %s — playing back from defaults",
                 qPrintable(snapshotPath), qPrintable(error));
        return;
    }
    if (ControlPanel* panel = d->controlPanel) {
        panel->SetStereoMode(snapshot.stereoModeIndex);
        if (snapshot.controlPanelTabIndex >= 0) {
            panel->SetCurrentTabIndex(snapshot.controlPanelTabIndex);
            // The tab's own widgets settle before the first replayed event.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    if (snapshot.mode == QLatin1String("edit") && d->viewer) {
        PointCloudGLWidget* viewport = d->viewer->GlWidget();
        // Entering edit mode arms the last drawing tool; a recording never
        // starts with one armed, as its start puts drawing tools away. Armed
        // only on the way, it takes no layer.
        const ToolArming::Settling settling(*d->arming);
        viewport->EnterEditingMode();
        if (viewport->DrawingTool() && viewport->DrawingTool()->IsArmed())
            d->arming->EscapePressed();
    }
    // A recording that started with no select tool armed starts so here too.
    if (snapshot.armedTool.isEmpty()) {
        d->arming->DisarmSelectTool();
        return;
    }
    const int kind = SelectKindOf(snapshot.armedTool);
    if (kind < 0) {
        qWarning("[tutorial] initial state names an armed tool this build cannot restore: '%s'",
                 qPrintable(snapshot.armedTool));
        return;
    }
    d->arming->SetSelectKind(kind);
}

QString MainWindow::ReplayCompareWithRecording(const QString& recordedSnapshotPath)
{
    StateSnapshot recorded;
    if (!ReadStateSnapshot(recordedSnapshotPath, &recorded, nullptr) || !recorded.HasCameraOrGeometry())
        return QString();
    StateSnapshot current;
    BuildPhase1SessionSnapshot(current, recorded.eventIndex);
    const SnapshotDiff diff = DiffCameraAndGeometry(recorded, current);
    if (diff.equal)
        return QStringLiteral("match");
    if (diff.fieldPath == QLatin1String("geometry.vertices"))
        return QStringLiteral("a vertex moved by more than 1 mm");
    return QStringLiteral("%1 (recorded %2, now %3)").arg(diff.fieldPath, diff.recordedValue, diff.observedValue);
}

} // namespace korvane
