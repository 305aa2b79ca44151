#pragma once

#include "mainwindow/events/SessionRecordingControl.h"
#include "sessions/SessionRecorderDock.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QDockWidget;

namespace korvane {

class IStateSnapshotProvider;
class MainWindow;
class PointCloudGLWidget;
class SemanticAppEvents;
class SelfTestDialog;
class SessionRecorder;


// The window's side of session recording: the one recorder and its dock,
// made on first use, the recording's options and the viewport's world probe.
class SessionRecording : public QObject, public SessionRecordingControl
{
public:
    SessionRecording(MainWindow* window, std::function<PointCloudGLWidget*()> viewport);
    ~SessionRecording() override;

    // The folder is the open project's, empty without a project.
    void ShowRecorder(const QString& projectFolder);
    // Null while nothing was ever recorded.
    SessionRecorder* Recorder() const { return m_Recorder; }
    SessionRecorderDock* Dock() const { return m_Dock; }
    bool IsRecording() const override;
    // Finishes the running recording's bundle.
    void Stop() override;
    // The running recording's application events, or the inert ones.
    SemanticAppEvents& AppEvents();
    // Registers the file with its fingerprint and size while recording.
    void RegisterFixture(const QString& path);
    void SetProjectFolder(const QString& projectFolder);
    // Made once, kept, shown without modality.
    void ShowSelfTest();

    // Fills the options from the window and starts; the error is shown by the caller.
    bool Start(const QString& projectFolder, const QString& projectFile, QString* bundleRoot, QString* error);

    // A recording replays against the geometry it was made in: the window,
    // the recorder dock and the control panel dock (when given) are fixed at
    // these widths until the recording ends or its start is refused.
    void LockSizes(QDockWidget* panelDock, int dockWidth, int panelWidth);
    void ReleaseSizeLocks(QDockWidget* panelDock);
    // Drops every connection from the recorder and its dock to `receiver`.
    void DisconnectFrom(QObject* receiver);

private:
    MainWindow* m_Window;
    std::function<PointCloudGLWidget*()> m_Viewport;
    SessionRecorder* m_Recorder = nullptr;
    QPointer<SessionRecorderDock> m_Dock;
    SelfTestDialog* m_SelfTest = nullptr;
    std::unique_ptr<IStateSnapshotProvider> m_Snapshots;
};

} // namespace korvane
