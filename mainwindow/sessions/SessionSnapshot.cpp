// The window's side of a session snapshot: each piece of state a snapshot
// holds, read from the window and brought back from a recording.
#include "mainwindow/MainWindow.h"

#include "mainwindow/MainWindowPrivate.h"

#include "core/ActionIds.h"
#include "core/LineGeometry.h"
#include "core/StateSnapshot.h"
#include "mainwindow/camera/CameraFraming.h"
#include "mainwindow/clouds/LoadedCloud.h"
#include "mainwindow/editing/EditingSession.h"
#include "mainwindow/editing/ToolArming.h"
#include "mainwindow/sessions/SnapshotParts.h"
#include "panels/ControlPanel.h"
#include "project/ProjectDocument.h"
#include "sessions/GeometryDigestBuilder.h"
#include "sessions/ReplayClock.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/PolylineDrawingTool.h"
#include "viewport/ViewerWidget.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QtGlobal>

#include <algorithm>
#include <array>

namespace korvane {

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;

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

void CaptureCamera(const Camera& camera, SnapshotCamera& out)
{
    camera.GetPosition(out.position[0], out.position[1], out.position[2]);
    camera.GetFocalPoint(out.focalPoint[0], out.focalPoint[1], out.focalPoint[2]);
    camera.GetViewUp(out.viewUp[0], out.viewUp[1], out.viewUp[2]);
    out.viewAngleRad = camera.GetViewAngle() * kDegreesToRadians;
    camera.GetClippingRange(out.clippingNear, out.clippingFar);
}

// The recorded pose, lens and clipping range; the projection stays as the
// opened project set it, since a snapshot does not hold it.
void RestoreCamera(Camera& camera, const SnapshotCamera& recorded)
{
    ProjectCamera pose;
    pose.position = {recorded.position[0], recorded.position[1], recorded.position[2]};
    pose.focalPoint = {recorded.focalPoint[0], recorded.focalPoint[1], recorded.focalPoint[2]};
    pose.viewUp = {recorded.viewUp[0], recorded.viewUp[1], recorded.viewUp[2]};
    pose.viewAngle = recorded.viewAngleRad / kDegreesToRadians;
    pose.clipNear = recorded.clippingNear;
    pose.clipFar = recorded.clippingFar;
    ApplyProjectCamera(camera, pose);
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

std::vector<SnapshotPart> MainWindow::SnapshotParts()
{
    const auto viewport = [this]() -> PointCloudGLWidget* { return d->viewer ? d->viewer->GlWidget() : nullptr; };
    std::vector<SnapshotPart> parts;
    // The project's path and settings come back with the project itself: a
    // replay opens the copy the recording made of it, as held when the
    // recording started, changes not yet saved included. Only that they were
    // unsaved is left to bring back.
    parts.emplace_back(
        [this](StateSnapshot& out) {
            if (d->project && d->project->IsOpen()) {
                out.projectPath = d->project->ProjectFilePath();
                out.projectDirty = d->project->IsDirty();
            }
        },
        [this](const StateSnapshot& recorded) {
            if (recorded.projectDirty && d->project && d->project->IsOpen())
                d->project->MarkDirty();
        });
    parts.emplace_back(
        [viewport](StateSnapshot& out) {
            if (const PointCloudGLWidget* gl = viewport()) {
                out.stereoModeIndex = gl->GetStereoMode();
                out.stereoMode = out.stereoModeIndex != 0;
            }
        },
        [this](const StateSnapshot& recorded) {
            if (d->controlPanel)
                d->controlPanel->SetStereoMode(recorded.stereoModeIndex);
        });
    parts.emplace_back(
        [this](StateSnapshot& out) {
            if (d->controlPanel)
                out.controlPanelTabIndex = d->controlPanel->CurrentTabIndex();
        },
        [this](const StateSnapshot& recorded) {
            if (!d->controlPanel || recorded.controlPanelTabIndex < 0)
                return;
            d->controlPanel->SetCurrentTabIndex(recorded.controlPanelTabIndex);
            // The tab's own widgets settle before the first replayed event.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        });
    parts.emplace_back(
        [this](StateSnapshot& out) { out.mode = d->applicationMode == 1 ? QStringLiteral("edit") : QStringLiteral("view"); },
        [this, viewport](const StateSnapshot& recorded) {
            PointCloudGLWidget* gl = viewport();
            if (!gl)
                return;
            if (recorded.mode == QLatin1String("view")) {
                gl->LeaveEditingMode();
            } else if (recorded.mode == QLatin1String("edit")) {
                // Entering edit mode arms the last drawing tool; a recording
                // never starts with one armed, as its start puts drawing
                // tools away. Armed only on the way, it takes no layer.
                const ToolArming::Settling settling(*d->arming);
                gl->EnterEditingMode();
                if (gl->DrawingTool() && gl->DrawingTool()->IsArmed())
                    d->arming->EscapePressed();
            }
        });
    // After the mode, which puts the select tool away or brings it back.
    parts.emplace_back(
        [this](StateSnapshot& out) {
            if (const std::optional<int> kind = d->arming ? d->arming->GetArmedSelectKind() : std::nullopt)
                out.armedTool = QString::fromLatin1(kSelectToolIds[std::size_t(*kind)]);
        },
        [this](const StateSnapshot& recorded) {
            if (recorded.armedTool.isEmpty()) {
                d->arming->DisarmSelectTool();
                return;
            }
            const int kind = SelectKindOf(recorded.armedTool);
            if (kind < 0) {
                qWarning("[tutorial] initial state names an armed tool this build cannot restore: '%s'",
                         qPrintable(recorded.armedTool));
                return;
            }
            d->arming->SetSelectKind(kind);
        });
    // After the tools, whose arming may drop a selection.
    parts.emplace_back(
        [this](StateSnapshot& out) {
            if (d->editing && !d->editing->SelectedFileId().empty() && d->editing->SelectedPosition() >= 0) {
                out.selectedCloudId = QString::fromStdString(d->editing->SelectedFileId());
                out.selectedIndex = d->editing->SelectedPosition();
            }
        },
        [this](const StateSnapshot& recorded) {
            if (!d->editing)
                return;
            // A record the opened project does not hold leaves nothing
            // selected, and the comparison names what is missing.
            const std::string fileId = recorded.selectedCloudId.toStdString();
            const VectorFileRef file = d->editing->FindVectorFile(fileId);
            const bool held = file && recorded.selectedIndex >= 0
                              && std::size_t(recorded.selectedIndex) < file.geometry->m_Polylines.size();
            d->editing->SetGeometrySelection(held ? fileId : std::string(), held ? recorded.selectedIndex : -1);
        });
    parts.emplace_back(
        [viewport](StateSnapshot& out) {
            if (const PointCloudGLWidget* gl = viewport())
                CaptureCamera(gl->GetCamera(), out.camera);
        },
        [viewport](const StateSnapshot& recorded) {
            PointCloudGLWidget* gl = viewport();
            if (!gl || !recorded.camera.IsSet())
                return;
            RestoreCamera(gl->GetCamera(), recorded.camera);
            gl->NotifyCameraChanged();
        });
    // Saved features come with the opened project, as its path does; what
    // was drawn but not yet written when the recording started is not in
    // the project's copy, and a digest cannot give it back.
    parts.emplace_back([this](StateSnapshot& out) { out.geometry = DigestGeometry(d->loadedClouds, d->pendingEdits); },
                       [](const StateSnapshot&) {});
    return parts;
}

void MainWindow::BuildPhase1SessionSnapshot(StateSnapshot& out, int eventIndex)
{
    out = StateSnapshot{};
    out.ts = SessionClockNowMs();
    out.eventIndex = eventIndex;
    if (!d)
        return;
    for (const SnapshotPart& part : SnapshotParts())
        part.CaptureInto(out);
}

} // namespace korvane
