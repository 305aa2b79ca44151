/*
 * Wires the main window's recording commands and runs a recording's start, stop and cancel.
 * WireSessionRecording creates the SessionRecording and connects the actions. OnRecordSession
 * shows the dock and, the first time only, connects the recorder's start and end signals, which
 * toggle the commands and the viewport indicator. OnStartRecording then unmaximizes, fixes the
 * sizes, saves the project, disarms drag tools and starts; a refused start or any end of recording
 * releases the size locks.
 */
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "core/ActionIds.h"
#include "core/logging/LogStream.h"
#include "mainwindow/project/ProjectCommands.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "mainwindow/sessions/SessionRecording.h"
#include "project/ProjectDocument.h"
#include "sessions/SemanticHooks.h"
#include "sessions/SessionRecorder.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/PolylineDrawingTool.h"
#include "viewport/ViewerWidget.h"

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QFileInfo>
#include <QScreen>

namespace korvane {

namespace {

// Every copy of the command: its menu entry and its tool-bar buttons.
void EnableActions(const ActionHub& hub, const char* id, bool enabled)
{
    for (QAction* action : hub.Actions(id))
        action->setEnabled(enabled);
}

QString OpenProjectFolder(const ProjectDocument& project)
{
    // An empty folder stands for no open project.
    return project.IsOpen() ? project.FolderPath() : QString();
}

} // namespace

void MainWindow::WireSessionRecording()
{
    // The viewport is looked up through the lambda on each call, since d->viewer may still be
    // null.
    d->sessionRecording =
        new SessionRecording(this, [this]() -> PointCloudGLWidget* { return d->viewer ? d->viewer->GlWidget() : nullptr; });
    SetRecordingControl(d->sessionRecording);
    d->actions.Connect(ids::RecordSession, this, &MainWindow::OnRecordSession);
    // The dock is made the first time it is asked for, by either command.
    d->actions.Connect(ids::ViewSessionRecorder, this, [this](bool shown) {
        // Checking the entry makes or shows the dock; unchecking hides an existing dock without
        // destroying it.
        if (shown)
            OnRecordSession();
        else if (QDockWidget* dock = d->sessionRecording->Dock())
            dock->hide();
    });
    d->actions.Connect(ids::SelfTest, this, &MainWindow::OnSelfTest);
    // Keeps the dock's project folder in step with the project after each change.
    connect(d->projectCommands, &ProjectCommands::ProjectChanged, this,
            [this] { d->sessionRecording->SetProjectFolder(OpenProjectFolder(*d->project)); });
}

SemanticAppEvents& MainWindow::RecordingEvents()
{
    // The status bar reports its mode while the window is still being built.
    static SemanticAppEvents inert(nullptr);
    // Before WireSessionRecording has run, callers get this static inert event sink instead.
    return d->sessionRecording ? d->sessionRecording->AppEvents() : inert;
}

void MainWindow::OnRecordSession()
{
    SessionRecording& recording = *d->sessionRecording;
    // Read before ShowRecorder, which makes the recorder on its first call, so the signal wiring
    // below happens only once.
    const bool first = !recording.Recorder();
    recording.ShowRecorder(OpenProjectFolder(*d->project));
    if (first) {
        SessionRecorder* recorder = recording.Recorder();
        // A recording keeps its dock in view until it ends.
        connect(recorder, &SessionRecorder::recordingStarted, this, [this] {
            EnableActions(d->actions, ids::RecordSession, false);
            EnableActions(d->actions, ids::ViewSessionRecorder, false);
            SyncRecordingIndicator();
        });
        const auto ended = [this] {
            EnableActions(d->actions, ids::RecordSession, true);
            EnableActions(d->actions, ids::ViewSessionRecorder, true);
            // Ending by either stop or cancel frees the sizes fixed when the recording started.
            d->sessionRecording->ReleaseSizeLocks(d->controlPanelDock);
            SyncRecordingIndicator();
        };
        connect(recorder, &SessionRecorder::recordingStopped, this, ended);
        connect(recorder, &SessionRecorder::recordingCancelled, this, ended);
        connect(recording.Dock(), &QDockWidget::visibilityChanged, this, &MainWindow::SyncRecordingIndicator);
        QAction* entry = d->actions.Action(ids::ViewSessionRecorder);
        // Mirrors the dock's own close button onto the menu entry, so closing the dock unchecks
        // it.
        connect(recording.Dock()->toggleViewAction(), &QAction::toggled, entry, &QAction::setChecked);
    }
    // Syncs the entry to the dock's state on every call, not only when signals fire.
    d->actions.Action(ids::ViewSessionRecorder)->setChecked(!recording.Dock()->isHidden());
    SyncRecordingIndicator();
}

void MainWindow::SyncRecordingIndicator()
{
    const bool recording = d->sessionRecording->IsRecording();
    // Restoring the default layout is blocked while a recording runs.
    EnableActions(d->actions, ids::RestoreDefaultLayout, !recording);
    const SessionRecorderDock* dock = d->sessionRecording->Dock();
    // The indicator is told both whether a recording runs and whether the dock is in view.
    if (d->viewer)
        d->viewer->GlWidget()->SetRecordingIndicator(recording, dock && dock->isVisible());
}

void MainWindow::OnSelfTest()
{
    d->sessionRecording->ShowSelfTest();
}

namespace {

QString GeometryText(const QRect& r)
{
    // For example, QRect(10, 20, 800, 600) gives "10,20 800x600".
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

// A maximized or full-screen window is shown normal at the size the screen
// gave it, so the recording's geometry can be reproduced.
void MainWindow::UnmaximizeForRecording()
{
    if (!isMaximized() && !isFullScreen())
        return;
    const QScreen* shown = screen();
    // The target is the current geometry without a screen, the whole screen when full screen, and
    // the screen's available area when maximized.
    const QRect target = !shown ? geometry() : isFullScreen() ? shown->geometry() : shown->availableGeometry();
    showNormal();
    logging::LogDebug().noquote() << QStringLiteral("[record] post-showNormal: geometry=%1 isMaximized=%2 "
                                                    "isFullScreen=%3 target=%4")
                                         .arg(GeometryText(geometry()))
                                         .arg(int(isMaximized()))
                                         .arg(int(isFullScreen()))
                                         .arg(GeometryText(target));
    // Up to five attempts, each letting the window system apply the geometry before it is checked
    // again.
    for (int pass = 0; pass < 5 && geometry() != target; ++pass) {
        setGeometry(target);
        QCoreApplication::processEvents();
        logging::LogDebug().noquote()
            << QStringLiteral("[record] un-maximize pass %1: geometry=%2").arg(pass).arg(GeometryText(geometry()));
    }
    // A mismatch is only warned about; recording goes ahead with whatever geometry the window got.
    if (geometry() != target) {
        qWarning("[record] window is at %s after un-maximizing but %s was requested — the recorded geometry may "
                 "not match what the screen actually allowed",
                 qPrintable(GeometryText(geometry())), qPrintable(GeometryText(target)));
    }
}

void MainWindow::OnStartRecording()
{
    SessionRecording& recording = *d->sessionRecording;
    // Does nothing unless the dock exists and no recording is running.
    if (!recording.Recorder() || !recording.Dock() || recording.IsRecording())
        return;
    if (!d->project->IsOpen()) {
        ShowToastError(tr("Open a project before recording a session"));
        return;
    }
    // Widths are read before unmaximizing, so the locks keep what the user laid out.
    const int dockWidth = recording.Dock()->width();
    const int panelWidth = d->controlPanelDock ? d->controlPanelDock->width() : 0;
    logging::LogDebug().noquote() << QStringLiteral("[record] pre-un-maximize: geometry=%1 isMaximized=%2 "
                                                    "isFullScreen=%3")
                                         .arg(GeometryText(geometry()))
                                         .arg(int(isMaximized()))
                                         .arg(int(isFullScreen()));
    // Geometry is settled before the sizes are locked, so the fixed size is the normal-window
    // size.
    UnmaximizeForRecording();
    recording.LockSizes(d->controlPanelDock, dockWidth, panelWidth);
    CaptureCameraIntoProject();
    // A change waiting for its autosave would be recorded as unsaved although
    // it reaches the disk a moment later; the replay opens the saved project
    // and could never start from that state.
    d->project->FlushPendingSave();

    // Tools that act on mouse drags cannot be replayed into the same state.
    const ToolState& tools = d->tools;
    // The drawing tool lives on the viewport, not in ToolState, so it is checked separately.
    const bool drawing = d->viewer && d->viewer->GlWidget()->DrawingTool()
                         && d->viewer->GlWidget()->DrawingTool()->IsArmed();
    if (tools.deleteArmed || tools.moveArmed || tools.insertArmed || tools.profileArmed || tools.drawFenceArmed
        || tools.fenceAdjustArmed || tools.explodeArmed || tools.joinArmed || drawing) {
        // Disarming goes through the same Escape handling the user would trigger, sent twice.
        EscapePressed();
        EscapePressed();
        ShowToastInfo(tr("Drawing tool disarmed: it cannot be reproduced during playback. Arm it again after "
                         "recording starts."));
    }

    QString bundleRoot;
    QString error;
    if (!recording.Start(d->project->FolderPath(), d->project->ProjectFilePath(), &bundleRoot, &error)) {
        // No recording will end to release them: a refused start does it here.
        recording.ReleaseSizeLocks(d->controlPanelDock);
        // Shown through the window's prompts, so tests and unattended runs answer it without a
        // visible box.
        d->prompts->Ask(QMessageBox::Warning, tr("Record Session"), error, QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    // The copied project file is stamped with the project as held now, so a
    // tutorial starts from the record-time camera.
    const QString copy = recording.Recorder()->BundleRoot() + QStringLiteral("/project-snapshot/")
                         + QFileInfo(d->project->ProjectFilePath()).fileName();
    // The copy is written only if the bundle already has its project-snapshot folder; a failed
    // copy is warned about, but the recording continues.
    if (QFileInfo::exists(QFileInfo(copy).absolutePath()) && !d->project->SaveCopyTo(copy))
        qWarning().noquote() << QStringLiteral("[record] could not stamp the record-time camera into '%1'").arg(copy);
    ShowToastSuccess(tr("Recording started — %1").arg(bundleRoot));
}

void MainWindow::OnStopRecording()
{
    SessionRecorder* recorder = d->sessionRecording->Recorder();
    if (!recorder || !recorder->IsRecording())
        return;
    // Taken before Stop, so the toast names the bundle of the recording just ended.
    const QString root = recorder->BundleRoot();
    recorder->Stop();
    ShowToastSuccess(tr("Recording stopped — %1").arg(root));
}

void MainWindow::OnCancelRecording()
{
    SessionRecorder* recorder = d->sessionRecording->Recorder();
    if (!recorder || !recorder->IsRecording())
        return;
    // The default is No, so an unattended prompt keeps the recording.
    if (d->prompts->Ask(QMessageBox::Question, tr("Cancel Recording"), tr("Cancel recording and delete the bundle directory?"),
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    recorder->Cancel();
    ShowToastInfo(tr("Recording cancelled"));
}

} // namespace korvane
