#include "mainwindow/MainWindow.h"

#include "mainwindow/MainWindowPrivate.h"

#include "core/ActionIds.h"
#include "core/LineGeometry.h"
#include "core/StateSnapshot.h"
#include "mainwindow/clouds/LoadedCloud.h"
#include "mainwindow/editing/EditingSession.h"
#include "panels/ControlPanel.h"
#include "project/ProjectDocument.h"
#include "sessions/GeometryDigestBuilder.h"
#include "sessions/ReplayClock.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QAction>
#include <QFileInfo>

#include <algorithm>

namespace korvane {

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;

void CaptureCamera(const Camera& camera, SnapshotCamera& out)
{
    camera.GetPosition(out.position[0], out.position[1], out.position[2]);
    camera.GetFocalPoint(out.focalPoint[0], out.focalPoint[1], out.focalPoint[2]);
    camera.GetViewUp(out.viewUp[0], out.viewUp[1], out.viewUp[2]);
    out.viewAngleRad = camera.GetViewAngle() * kDegreesToRadians;
    camera.GetClippingRange(out.clippingNear, out.clippingFar);
}

// Loaded vector files in file-name order (ties by identifier), then the drawn
// features not yet written, so the digest does not depend on load order.
GeometryDigest DigestGeometry(const std::vector<std::unique_ptr<LoadedCloud>>& clouds, const PendingEdits& pending)
{
    std::vector<const LoadedCloud*> files;
    for (const auto& cloud : clouds) {
        if (cloud->geometry)
            files.push_back(cloud.get());
    }
    std::sort(files.begin(), files.end(), [](const LoadedCloud* a, const LoadedCloud* b) {
        const QString nameA = QFileInfo(QString::fromStdString(a->path)).fileName();
        const QString nameB = QFileInfo(QString::fromStdString(b->path)).fileName();
        if (nameA != nameB)
            return nameA.compare(nameB, Qt::CaseSensitive) < 0;
        return a->id < b->id;
    });
    GeometryDigestBuilder builder;
    for (const LoadedCloud* file : files) {
        for (const LinePolyline& record : file->geometry->m_Polylines)
            builder.AddPolyline(record.m_LayerCode, record.m_Closed, record.m_Coords.data(), record.m_Coords.size());
    }
    for (const PendingPolyline& line : pending.polylines)
        builder.AddPolyline(line.layerCode, line.closed, line.coords.data(), line.coords.size());
    for (const PendingPolygon& polygon : pending.polygons)
        builder.AddPolygon(polygon.layerCode, polygon.coords.data(), polygon.coords.size());
    for (const PendingPoint& point : pending.points)
        builder.AddPoint(point.layerCode, point.x, point.y, point.z);
    for (const PendingRectangle& rect : pending.rectangles) {
        const double corners[6] = {rect.x0, rect.y0, rect.z, rect.x1, rect.y1, rect.z};
        builder.AddPolygon(rect.layerCode, corners, 6);
    }
    return builder.Finish();
}

} // namespace

void MainWindow::BuildPhase1SessionSnapshot(StateSnapshot& out, int eventIndex)
{
    out = StateSnapshot{};
    out.ts = SessionClockNowMs();
    out.eventIndex = eventIndex;
    if (!d)
        return;
    if (d->project && d->project->IsOpen()) {
        out.projectPath = d->project->ProjectFilePath();
        out.projectDirty = d->project->IsDirty();
    }
    out.mode = d->applicationMode == 1 ? QStringLiteral("edit") : QStringLiteral("view");
    if (d->controlPanel)
        out.controlPanelTabIndex = d->controlPanel->CurrentTabIndex();
    for (const char* id : {ids::SelectAny, ids::SelectPoint, ids::SelectPolyline, ids::SelectPolygon}) {
        const QAction* action = d->actions.Action(id);
        if (action && action->isChecked()) {
            out.armedTool = QString::fromLatin1(id);
            break;
        }
    }
    if (d->editing && !d->editing->SelectedFileId().empty() && d->editing->SelectedPosition() >= 0) {
        out.selectedCloudId = QString::fromStdString(d->editing->SelectedFileId());
        out.selectedIndex = d->editing->SelectedPosition();
    }
    if (PointCloudGLWidget* gl = d->viewer ? d->viewer->GlWidget() : nullptr) {
        out.stereoModeIndex = gl->GetStereoMode();
        out.stereoMode = out.stereoModeIndex != 0;
        CaptureCamera(gl->GetCamera(), out.camera);
    }
    out.geometry = DigestGeometry(d->loadedClouds, d->pendingEdits);
}

} // namespace korvane
