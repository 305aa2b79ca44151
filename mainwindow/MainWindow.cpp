#include "mainwindow/MainWindow.h"

#include "mainwindow/MainWindowPrivate.h"

#include "app/CommandLog.h"
#include "core/StoredSettings.h"
#include "mainwindow/camera/CameraCommands.h"
#include "mainwindow/export/ExportCommands.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/project/ProjectCommands.h"
#include "mainwindow/prompts/WindowPrompts.h"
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

MainWindow::Private::~Private() = default;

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
    d->exports = new ExportCommands(*d->project, d->pendingEdits, d->loadedClouds, *d->prompts, this);

    d->deviceRoles = std::make_unique<InputDeviceRoleStore>(&d->settings, this);
    d->trackball = std::make_unique<TrackballInput>(this);
    connect(d->trackball.get(), &TrackballInput::rawDelta, d->deviceRoles.get(), &InputDeviceRoleStore::OnHidDelta);

    // Every text below is made in the stored language.
    LoadTranslation(StoredLanguage(d->settings));
    d->lastOpenDir = d->settings.value(QStringLiteral("korvane/lastOpenDir")).toString();

    SetupDockWidgets();
    SetupMenuBar();
    SetupCentralViewport();
    d->files->SetViewer(d->viewer);
    SetupFileKinds();
    SetupStatusBar();
    SetupNavigationToolBar();
    SetupRenderingToolBar();
    SetupDrawingToolBar();
    SetupSelectToolBar();
    SetupSnapToolBar();
    SetupProfileToolBar();
    SetupFencesToolBar();
    SetupUpdateToolBar();
    setStyleSheet(QString::fromLatin1(kToolButtonStyle));

    SetupConnections();

    // A click on a tool button must leave the keyboard focus in the viewport.
    for (QToolButton* button : findChildren<QToolButton*>())
        button->setFocusPolicy(Qt::NoFocus);
    qApp->installEventFilter(this);

    UpdateWindowTitle();
    UpdateProjectActions();
    UpdateRecentProjectsMenu();
    QTimer::singleShot(kCrashOfferDelayMs, this, &MainWindow::OfferReportAfterCrash);
    QTimer::singleShot(0, this, &MainWindow::ShowWelcomeScene);
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
    // The document outlives this block as a Qt child and finishes a pending
    // save as it ends; its news must not reach a window that is half gone.
    if (d->project)
        disconnect(d->project, nullptr, this, nullptr);
    // Conversions and node loaders stop before the viewer and clouds go.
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
    BindNavigationToolBar();
    WireProjectDocument();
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
    // Nothing can be armed or pending yet: the drawing tools, transforms, the
    // height profile and edge detection are not part of this window so far.
}

void MainWindow::OnReportIssue()
{
    ShowReportIssueDialog(false);
}

} // namespace korvane
