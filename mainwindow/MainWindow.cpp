#include "mainwindow/MainWindow.h"

#include "mainwindow/MainWindowPrivate.h"

#include "app/CommandLog.h"
#include "core/StoredSettings.h"
#include "core/logging/LogFiles.h"
#include "mainwindow/camera/CameraCommands.h"
#include "mainwindow/prompts/UserPrompts.h"
#include "project/ProjectDocument.h"
#include "viewport/InputDeviceRoleStore.h"
#include "viewport/TrackballInput.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QApplication>
#include <QDockWidget>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

namespace korvane {

namespace {

// Marks the armed tool: checked tool buttons get an amber frame and tint.
const char kToolButtonStyle[] =
    "QToolBar QToolButton {  border: 1px solid transparent;  border-radius: 4px;}"
    "QToolBar QToolButton:checked {  background-color: rgba(255, 180, 80, 90);  border: 1px solid rgb(255, 180, 80);}"
    "QToolBar QToolButton:checked:hover {  background-color: rgba(255, 180, 80, 130);}";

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
    , prompts(std::make_unique<UserPrompts>(window))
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

    d->deviceRoles = std::make_unique<InputDeviceRoleStore>(&d->settings, this);
    d->trackball = std::make_unique<TrackballInput>(this);
    connect(d->trackball.get(), &TrackballInput::rawDelta, d->deviceRoles.get(), &InputDeviceRoleStore::OnHidDelta);

    // Every text below is made in the stored language.
    LoadTranslation(StoredLanguage(d->settings));
    d->lastOpenDir = d->settings.value(QStringLiteral("korvane/lastOpenDir")).toString();

    SetupDockWidgets();
    SetupMenuBar();
    SetupCentralViewport();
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

    QTimer::singleShot(0, this, &MainWindow::OfferIssueReportAfterCrash);
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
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

UserPrompts& MainWindow::Prompts()
{
    return *d->prompts;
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
    if (logging::IsAutomatedRun()) {
        qWarning("[issues] Report an Issue suppressed during playback/self-test");
        return;
    }
    // The online issue report is not part of this build yet: point the user
    // at the session log that a report would carry.
    statusBar()->showMessage(tr("Issue reports are not available yet. The session log is %1")
                                 .arg(logging::CurrentSessionLogPath()),
                             15000);
}

void MainWindow::OfferIssueReportAfterCrash()
{
    if (logging::IsAutomatedRun())
        return;
    const QString previous = logging::PreviousSessionLogPath();
    if (previous.isEmpty() || logging::SessionEndedNormally(previous))
        return;
    const QString fileName = QFileInfo(previous).fileName();
    const QString offeredKey = QStringLiteral("issues/offeredForSession");
    if (d->settings.value(offeredKey).toString() == fileName)
        return;
    d->settings.setValue(offeredKey, fileName);
    qWarning().noquote() << "[issues] the previous session did not end normally:" << previous;
    statusBar()->showMessage(
        tr("The previous Korvane session did not end normally. Its log is kept at %1").arg(previous), 30000);
}

} // namespace korvane
