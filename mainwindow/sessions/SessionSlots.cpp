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
#include "viewport/ViewerWidget.h"

#include <QFileInfo>
#include <QStatusBar>

namespace korvane {

namespace {

QString OpenProjectFolder(const ProjectDocument& project)
{
    return project.IsOpen() ? project.FolderPath() : QString();
}

} // namespace

void MainWindow::WireSessionRecording()
{
    d->sessionRecording =
        new SessionRecording(this, [this]() -> PointCloudGLWidget* { return d->viewer ? d->viewer->GlWidget() : nullptr; });
    SetRecordingControl(d->sessionRecording);
    d->actions.Connect(ids::RecordSession, this, &MainWindow::OnRecordSession);
    d->actions.Connect(ids::SelfTest, this, &MainWindow::OnSelfTest);
    connect(d->projectCommands, &ProjectCommands::ProjectChanged, this,
            [this] { d->sessionRecording->SetProjectFolder(OpenProjectFolder(*d->project)); });
}

SemanticAppEvents& MainWindow::RecordingEvents()
{
    // The status bar reports its mode while the window is still being built.
    static SemanticAppEvents inert(nullptr);
    return d->sessionRecording ? d->sessionRecording->AppEvents() : inert;
}

void MainWindow::OnRecordSession()
{
    d->sessionRecording->ShowRecorder(OpenProjectFolder(*d->project));
}

void MainWindow::OnSelfTest()
{
    d->sessionRecording->ShowSelfTest();
}

void MainWindow::OnStartRecording()
{
    SessionRecording& recording = *d->sessionRecording;
    if (!recording.Recorder() || recording.IsRecording())
        return;
    if (!d->project->IsOpen()) {
        statusBar()->showMessage(tr("Open a project before recording a session"), 5000);
        return;
    }
    // The recorded geometry is restored on playback: record a plain window.
    if (isMaximized() || isFullScreen())
        showNormal();
    CaptureCameraIntoProject();
    QString bundleRoot;
    QString error;
    if (!recording.Start(d->project->FolderPath(), d->project->ProjectFilePath(), &bundleRoot, &error)) {
        d->prompts->Ask(QMessageBox::Warning, tr("Record Session"), error, QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    // The copied project file is stamped with the project as held now, so a
    // tutorial starts from the record-time camera.
    const QString copy = recording.Recorder()->BundleRoot() + QStringLiteral("/project-snapshot/")
                         + QFileInfo(d->project->ProjectFilePath()).fileName();
    if (QFileInfo::exists(QFileInfo(copy).absolutePath()) && !d->project->SaveCopyTo(copy))
        qWarning().noquote() << QStringLiteral("[record] could not stamp the record-time camera into '%1'").arg(copy);
    statusBar()->showMessage(tr("Recording started — %1").arg(bundleRoot));
}

void MainWindow::OnStopRecording()
{
    SessionRecorder* recorder = d->sessionRecording->Recorder();
    if (!recorder || !recorder->IsRecording())
        return;
    const QString root = recorder->BundleRoot();
    recorder->Stop();
    statusBar()->showMessage(tr("Recording stopped — %1").arg(root));
}

void MainWindow::OnCancelRecording()
{
    SessionRecorder* recorder = d->sessionRecording->Recorder();
    if (!recorder || !recorder->IsRecording())
        return;
    if (d->prompts->Ask(QMessageBox::Question, tr("Cancel Recording"), tr("Cancel recording and delete the bundle directory?"),
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    recorder->Cancel();
    statusBar()->showMessage(tr("Recording cancelled"));
}

} // namespace korvane
