#include "mainwindow/MainWindow.h"

#include "mainwindow/MainWindowPrivate.h"

#include "app/CommandLog.h"
#include "core/StoredSettings.h"
#include "editing/LayerKeyShortcuts.h"
#include "mainwindow/camera/CameraCommands.h"
#include "mainwindow/editing/DrawingCommits.h"
#include "mainwindow/editing/EditingSession.h"
#include "mainwindow/editing/RecordTransforms.h"
#include "mainwindow/editing/ToolArming.h"
#include "mainwindow/editing/TopologyCommands.h"
#include "mainwindow/editing/VertexTools.h"
#include "mainwindow/export/ExportCommands.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/files/ProjectFileCommands.h"
#include "mainwindow/mcp/McpHost.h"
#include "mainwindow/project/ProjectCommands.h"
#include "mainwindow/prompts/WindowPanelPrompts.h"
#include "mainwindow/wiring/AnalysisWiring.h"
#include "mainwindow/wiring/EdgeDetectionWiring.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "mainwindow/sessions/SessionRecording.h"
#include "panels/ControlPanel.h"
#include "project/ProjectDocument.h"
#include "viewport/InputDeviceRoleStore.h"
#include "viewport/TrackballInput.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QApplication>
#include <QDockWidget>
#include <QTimer>
#include <QToolButton>

namespace korvane {

namespace {

// Marks the armed tool: checked tool buttons get an amber frame and tint.
const char kToolButtonStyle[] =
    "QToolBar QToolButton {  border: 1px solid transparent;  border-radius: 4px;}"
    "QToolBar QToolButton:checked {  background-color: rgba(255, 180, 80, 90);  border: 1px solid rgb(255, 180, 80);}"
    "QToolBar QToolButton:checked:hover {  background-color: rgba(255, 180, 80, 130);}";

// The offer to report a session that ended unexpectedly waits for the
// window to settle.
constexpr int kCrashOfferDelayMs = 4000;

// "language" as stored; anything but a non-empty text means English.
QString StoredLanguage(const QSettings& settings)
{
    const QVariant value = settings.value(QStringLiteral("language"));
    const QString code = value.canConvert<QString>() ? value.toString().trimmed() : QString();
    return code.isEmpty() ? QStringLiteral("en") : code;
}

} // namespace

MainWindow::Private::Private(MainWindow* window)
    : actions(window)
    , prompts(std::make_unique<WindowPrompts>(window))
{
}

MainWindow::Private::~Private()
{
    // The editing classes hold references into this block and end first.
    transforms.reset();
    vertexTools.reset();
    drawing.reset();
    arming.reset();
    editing.reset();
}

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , d(std::make_unique<Private>(this))
{
    setObjectName(QStringLiteral("mainwindow"));
    setDockNestingEnabled(true);
    // Before any menu exists, so every action added from here on is logged.
    logging::CommandLog::Install();

    d->project = new ProjectDocument(this);
    d->camera = new CameraCommands(this, *d->project, d->loadedClouds,
                                   [this](const QString& text) { ShowToastError(text); });
    d->files = new FileLoading(*d->project, d->loadedClouds, *d->prompts, this);
    d->projectCommands = new ProjectCommands(*d->project, d->pendingEdits, *d->files, *d->prompts,
                                             [this] { d->camera->CaptureIntoProject(); }, this);
    d->fileCommands = new ProjectFileCommands(*d->project, d->pendingEdits, *d->files, *d->projectCommands,
                                              *d->prompts, this);
    d->exports = new ExportCommands(*d->project, d->pendingEdits, d->loadedClouds, *d->prompts, this);
    CreateMcpHost();
    d->startup.Mark(QStringLiteral("topic classes"));

    d->deviceRoles = std::make_unique<InputDeviceRoleStore>(&d->settings, this);
    d->trackball = std::make_unique<TrackballInput>(this);
    connect(d->trackball.get(), &TrackballInput::rawDelta, d->deviceRoles.get(), &InputDeviceRoleStore::OnHidDelta);

    // Every text below is made in the stored language.
    LoadTranslation(StoredLanguage(d->settings));
    d->lastOpenDir = d->settings.value(QStringLiteral("korvane/lastOpenDir")).toString();
    d->startup.Mark(QStringLiteral("language"));

    SetupDockWidgets();
    d->startup.Mark(QStringLiteral("docks"));
    SetupMenuBar();
    d->startup.Mark(QStringLiteral("menus"));
    SetupCentralViewport();
    d->files->SetViewer(d->viewer);
    d->fileCommands->SetViewer(d->viewer);
    SetupFileKinds();
    d->startup.Mark(QStringLiteral("viewport"));
    SetupStatusBar();
    d->startup.Mark(QStringLiteral("status bar"));
    SetupNavigationToolBar();
    SetupRenderingToolBar();
    SetupDrawingToolBar();
    SetupSelectToolBar();
    SetupSnapToolBar();
    SetupProfileToolBar();
    SetupFencesToolBar();
    SetupUpdateToolBar();
    setStyleSheet(QString::fromLatin1(kToolButtonStyle));
    d->startup.Mark(QStringLiteral("tool bars"));

    SetupConnections();
    SetupAccount();
    d->startup.Mark(QStringLiteral("wiring"));

    // A click on a tool button must leave the keyboard focus in the viewport.
    for (QToolButton* button : findChildren<QToolButton*>())
        button->setFocusPolicy(Qt::NoFocus);
    qApp->installEventFilter(this);

    UpdateWindowTitle();
    UpdateProjectActions();
    UpdateRecentProjectsMenu();
    d->mcp->StartIfEnabled();
    UpdateMcpStatusLabel();
    QTimer::singleShot(kCrashOfferDelayMs, this, &MainWindow::OfferReportAfterCrash);
    QTimer::singleShot(0, this, &MainWindow::ShowWelcomeScene);
    d->startup.Mark(QStringLiteral("final state"));
    d->startup.ConstructorDone();
    if (d->viewer) {
        connect(d->viewer->GlWidget(), &QOpenGLWindow::frameSwapped, this, [this] { d->startup.FirstFrame(); },
                Qt::SingleShotConnection);
    }
}

const StartupTimeline& MainWindow::Startup() const
{
    return d->startup;
}

MainWindow::~MainWindow()
{
    // A recording still running ends while everything it captures is whole.
    if (d->sessionRecording)
        d->sessionRecording->Stop();
    qApp->removeEventFilter(this);
    // The document outlives this block as a Qt child and finishes a pending
    // save as it ends; its news must not reach a window that is half gone.
    if (d->project)
        disconnect(d->project, nullptr, this, nullptr);
    if (d->controlPanel)
        d->controlPanel->SetPrompts(nullptr);
    // The recorder dock hides as the window's widgets go, and the recorder
    // may still report: neither reaches a window that is half gone.
    if (d->sessionRecording)
        d->sessionRecording->DisconnectFrom(this);
    // The analysis workers read the clouds: they end before them.
    if (d->edgeDetectionFlow)
        d->edgeDetectionFlow->Shutdown();
    if (d->heightProfileFlow)
        d->heightProfileFlow->Shutdown();
    // Conversions and node loaders stop before the viewer and clouds go.
    delete d->fileCommands;
    d->fileCommands = nullptr;
    delete d->projectCommands;
    d->projectCommands = nullptr;
    d->files->UnloadAll();
    delete d->files;
    d->files = nullptr;
    if (d->viewportDock) {
        removeDockWidget(d->viewportDock);
        d->viewportDock = nullptr;
    }
}

// One wiring file per sender; made once every widget exists.
void MainWindow::SetupConnections()
{
    WireDeviceRoles();
    WireWindowShortcuts();
    WireControlPanel();
    WireViewer();
    WireAttributeInspector();
    WireHeightProfile();
    WireEdgeDetection();
    WireEditing();
    BindNavigationToolBar();
    WireProjectDocument();
    WireProjectFilesPanel();
    WireWindowDialogs();
    WireSessionRecording();
    WireSettingRelays();
    WireFenceDrags();
    SetToolbarNamesVisible(StoredBool(d->settings, QStringLiteral("ui/toolbarNamesVisible"), true));
}

const ActionHub& MainWindow::Actions() const
{
    return d->actions;
}

QDockWidget* MainWindow::ViewportDock() const
{
    return d->viewportDock;
}

ViewerWidget* MainWindow::Viewer() const
{
    return d->viewer;
}

QSize MainWindow::ViewportSize() const
{
    if (!d->viewer)
        return QSize();
    return d->viewer->GlWidget()->size();
}

WindowPrompts& MainWindow::Prompts()
{
    return *d->prompts;
}

PendingEdits& MainWindow::PendingDrawings()
{
    return d->pendingEdits;
}

CameraCommands& MainWindow::CameraControl()
{
    return *d->camera;
}

void MainWindow::ReleasePanelWidthLimit()
{
    if (d->controlPanelDock)
        d->controlPanelDock->setMaximumWidth(QWIDGETSIZE_MAX);
}

void MainWindow::EscapePressed()
{
    // The tool arming knows every level, the analysis tools' included.
    if (d->arming)
        d->arming->EscapePressed();
    else
        EscapeAnalysisTools();
}

void MainWindow::OnReportIssue()
{
    ShowReportIssueDialog(false);
}

} // namespace korvane
