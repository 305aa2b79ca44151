/*
 * Owns the window's single session recorder and its dock, which ShowRecorder makes lazily, and
 * turns the window's current state into recorder options at start. Start refuses without a
 * recorder, so ShowRecorder must run first. LockSizes and ReleaseSizeLocks pin and free the window
 * and dock geometry around a recording, and the world probe reads the viewport's 3D cursor for
 * recorded input.
 */
#include "mainwindow/sessions/SessionRecording.h"

#include "core/LambdaSnapshotProvider.h"
#include "core/Version.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/docks/DockWidth.h"
#include "mainwindow/docks/ScrollableDock.h"
#include "sessions/FileSha256.h"
#include "sessions/SelfTestDialog.h"
#include "sessions/SemanticHooks.h"
#include "sessions/SessionRecorder.h"
#include "sessions/SessionRecorderDock.h"
#include "viewport/PointCloudGLWidget.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDockWidget>
#include <QFileInfo>
#include <QScreen>

namespace korvane {

// Parented to the window, so it, and the recorder parented to it, go when the window does.
SessionRecording::SessionRecording(MainWindow* window, std::function<PointCloudGLWidget*()> viewport)
    : QObject(window)
    , m_Window(window)
    , m_Viewport(std::move(viewport))
{
}

SessionRecording::~SessionRecording() = default;

void SessionRecording::ShowRecorder(const QString& projectFolder)
{
    // Only the first call builds the recorder and dock and connects the start button. Later calls
    // just refresh the folder and bring the dock forward.
    if (!m_Recorder) {
        m_Recorder = new SessionRecorder(this);
        m_Dock = new SessionRecorderDock(m_Window);
        m_Dock->SetRecorder(m_Recorder);
        m_Window->addDockWidget(Qt::RightDockWidgetArea, m_Dock);
        ScrollDockContent(m_Dock);
        WidenDockOnFirstShow(m_Window, m_Dock, m_Window->findChild<QDockWidget*>(QStringLiteral("control-panel-dock")),
                             m_Window->ViewportDock());
        connect(m_Dock, &SessionRecorderDock::startRequested, m_Window, &MainWindow::OnStartRecording);
    }
    SetProjectFolder(projectFolder);
    m_Dock->show();
    m_Dock->raise();
}

bool SessionRecording::IsRecording() const
{
    return m_Recorder && m_Recorder->IsRecording();
}

void SessionRecording::Stop()
{
    if (IsRecording())
        m_Recorder->Stop();
}

SemanticAppEvents& SessionRecording::AppEvents()
{
    // Without a recorder, events go to a function-local recorder that nothing else can reach or
    // start.
    static SessionRecorder idle;
    return m_Recorder ? m_Recorder->AppEvents() : idle.AppEvents();
}

void SessionRecording::RegisterFixture(const QString& path)
{
    if (!IsRecording())
        return;
    const QFileInfo info(path);
    m_Recorder->RegisterFixture(info.absoluteFilePath(), FileSha256(path), info.size());
}

void SessionRecording::SetProjectFolder(const QString& projectFolder)
{
    // Doing nothing before the dock exists is harmless; ShowRecorder sets the folder again once it
    // has made the dock.
    if (!m_Dock)
        return;
    m_Dock->SetProjectOpen(!projectFolder.isEmpty());
    m_Dock->SetProjectFolder(projectFolder);
}

void SessionRecording::ShowSelfTest()
{
    if (!m_SelfTest)
        m_SelfTest = new SelfTestDialog(m_Window);
    // Made non-modal on each show, so the window stays usable while the self-test runs.
    m_SelfTest->setModal(false);
    m_SelfTest->show();
    m_SelfTest->raise();
    m_SelfTest->activateWindow();
}

bool SessionRecording::Start(const QString& projectFolder, const QString& projectFile, QString* bundleRoot, QString* error)
{
    // Made once and kept, since the options hold only a raw pointer to it.
    if (!m_Snapshots) {
        m_Snapshots = std::make_unique<LambdaSnapshotProvider>(
            [window = m_Window](StateSnapshot& out, int eventIndex) { window->BuildPhase1SessionSnapshot(out, eventIndex); });
    }
    SessionRecorder::Options options;
    // The bundle goes into the project folder, named session- plus the UTC time as yyyyMMdd-HHmmss
    // with the .kvsession extension, so recordings started in different seconds get different
    // folders.
    options.bundleRoot = projectFolder + QLatin1Char('/')
                         + QStringLiteral("session-%1.kvsession")
                               .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    options.root = m_Window;
    options.screenshotWidget = m_Window;
    options.snapshotProvider = m_Snapshots.get();
    options.worldProbe = [viewport = m_Viewport](RawInputFilter::WorldProbeResult& out, const QObject* target) {
        const PointCloudGLWidget* gl = viewport();
        // Probes only the current viewport widget; for any other target, or with no viewport, it
        // reports false.
        if (!gl || target != gl)
            return false;
        const Cursor3D& cursor = gl->Cursor();
        out.world[0] = cursor.position.x;
        out.world[1] = cursor.position.y;
        out.world[2] = cursor.position.z;
        out.worldValid = cursor.valid;
        out.snap = cursor.snapped ? 1 : 2;
        // Edge details are filled only when the cursor's edge has a record index of zero or more.
        if (cursor.edge.recordIndex >= 0) {
            out.hasSnapEdge = true;
            out.snapEdgeCloudId = QString::fromStdString(cursor.edge.cloudId);
            out.snapEdgePolyline = cursor.edge.recordIndex;
            out.snapEdgeSegment = cursor.edge.segmentIndex;
            out.snapEdgeT = cursor.edge.t;
        }
        return true;
    };
    options.appVersion = QString::fromLatin1(kProductVersion);
    options.os = QStringLiteral("windows");
    options.projectPath = projectFile;
    if (const PointCloudGLWidget* gl = m_Viewport())
        options.viewportSize = gl->size();
    options.recorderDockWidth = m_Dock ? m_Dock->width() : 0;
    options.windowSize = m_Window->size();
    options.windowLayout = m_Window->saveState();
    if (const QScreen* screen = m_Window->screen())
        options.screenName = screen->name();
    *bundleRoot = options.bundleRoot;
    // Without a recorder this returns false and leaves the error untouched, although bundleRoot is
    // already set.
    return m_Recorder && m_Recorder->Start(options, error);
}

void SessionRecording::LockSizes(QDockWidget* panelDock, int dockWidth, int panelWidth)
{
    if (m_Dock)
        m_Dock->show();
    // Lets the newly shown dock settle into the layout before the window's size is read and fixed.
    QCoreApplication::processEvents();
    // setFixedSize pins both the minimum and the maximum to the current size.
    m_Window->setFixedSize(m_Window->size());
    if (m_Dock) {
        m_Dock->setFixedWidth(dockWidth);
        // Without features, the dock cannot be closed, moved or floated during the recording.
        m_Dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    }
    if (panelDock)
        panelDock->setFixedWidth(panelWidth);
    QCoreApplication::processEvents();
}

void SessionRecording::DisconnectFrom(QObject* receiver)
{
    // A null signal and slot drop every connection from that sender to the receiver.
    if (m_Recorder)
        disconnect(m_Recorder, nullptr, receiver, nullptr);
    if (m_Dock)
        disconnect(m_Dock, nullptr, receiver, nullptr);
}

void SessionRecording::ReleaseSizeLocks(QDockWidget* panelDock)
{
    // Minimum and maximum are reset separately, which undoes setFixedSize and setFixedWidth.
    m_Window->setMinimumSize(0, 0);
    m_Window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (m_Dock) {
        m_Dock->setMinimumWidth(0);
        m_Dock->setMaximumWidth(QWIDGETSIZE_MAX);
        // Returns the dock to being closable, movable and floatable.
        m_Dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable
                            | QDockWidget::DockWidgetFloatable);
    }
    if (panelDock) {
        panelDock->setMinimumWidth(93);
        panelDock->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

} // namespace korvane
