#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "analysis/HeightProfileDock.h"
#include "app/LogDock.h"
#include "core/ActionIds.h"
#include "core/logging/LogHub.h"
#include "editing/EditedAttribsInspector.h"
#include "mainwindow/camera/CameraCommands.h"
#include "mainwindow/docks/ScrollableDock.h"
#include "panels/ControlPanel.h"
#include "project/ProjectDocument.h"
#include "viewport/ViewerWidget.h"

#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace korvane {

namespace {
constexpr int kPanelWidth = 280;
}

void MainWindow::SetupDockWidgets()
{
    d->controlPanel = new ControlPanel(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(d->controlPanel);
    scroll->setWidgetResizable(true);
    // Narrower than its content, the panel scrolls sideways too: nothing of
    // it (the file rows' check boxes and names) is out of reach.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    d->actions.SetControlPanel(d->controlPanel);

    auto* panelDock = new QDockWidget(this);
    panelDock->setObjectName(QStringLiteral("control-panel-dock"));
    panelDock->setWidget(scroll);
    panelDock->setMinimumWidth(93);
    panelDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    addDockWidget(Qt::LeftDockWidgetArea, panelDock);
    resizeDocks({panelDock}, {kPanelWidth}, Qt::Horizontal);
    d->controlPanelDock = panelDock;
    d->actions.SetText(panelDock, QT_TRANSLATE_NOOP("korvane::MainWindow", "Controls"),
                       [panelDock](const QString& text) { panelDock->setWindowTitle(text); });

    d->attribsInspector = new EditedAttribsInspector(this);
    d->attribsInspector->hide();
    ScrollDockContent(d->attribsInspector);
    d->attribsInspector->SetLayersGetter([project = QPointer<ProjectDocument>(d->project)]() -> const LayerTable* {
        return project ? &project->LayerCatalog() : nullptr;
    });

    d->heightProfileDock = new HeightProfileDock(this);
    addDockWidget(Qt::BottomDockWidgetArea, d->heightProfileDock);
    ScrollDockContent(d->heightProfileDock);
    d->heightProfileDock->hide();
    // The profile query, its refresh timer and the LAS export come with the
    // height-profile flow; the colour is the project's already.
    connect(d->heightProfileDock, &HeightProfileDock::backgroundColorChanged, this, [this](const QColor& color) {
        if (d->project && d->project->IsOpen())
            d->project->SetProfileBackgroundColor(color);
    });
    connect(d->project, &ProjectDocument::ProfileBackgroundColorChanged, this, [this](const QColor& color) {
        if (d->heightProfileDock)
            d->heightProfileDock->SetBackgroundColor(color);
    });
}

// The one place that makes the viewer; its GL window is the viewport.
ViewerWidget* MainWindow::CreateViewer()
{
    auto* viewer = new ViewerWidget(this);
    viewer->setObjectName(QStringLiteral("viewer"));
    viewer->setMinimumSize(200, 150);
    d->camera->SetViewer(viewer);
    return viewer;
}

void MainWindow::SetupCentralViewport()
{
    d->viewer = CreateViewer();

    auto* viewportDock = new QDockWidget(this);
    viewportDock->setObjectName(QStringLiteral("viewport-dock"));
    d->actions.SetText(viewportDock, QT_TRANSLATE_NOOP("korvane::MainWindow", "Viewport"),
                       [viewportDock](const QString& text) { viewportDock->setWindowTitle(text); });
    viewportDock->setWidget(d->viewer);
    viewportDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    d->viewportDock = viewportDock;
    if (d->controlPanelDock) {
        splitDockWidget(d->controlPanelDock, viewportDock, Qt::Horizontal);
        d->controlPanelDock->setMaximumWidth(kPanelWidth);
        AddDockToggle(d->controlPanelDock, ids::ViewControls);
    } else {
        addDockWidget(Qt::LeftDockWidgetArea, viewportDock);
    }
    AddDockToggle(viewportDock, nullptr);

    QDockWidget* above = viewportDock;
    if (EditedAttribsInspector* inspector = d->attribsInspector) {
        splitDockWidget(viewportDock, inspector, Qt::Vertical);
        inspector->hide();
        // Size the inspector once, the first time it shows docked; later
        // showings keep the height the user left.
        auto sized = std::make_shared<bool>(false);
        connect(inspector, &QDockWidget::visibilityChanged, this, [this, inspector, sized](bool visible) {
            if (!visible || *sized || inspector->isFloating())
                return;
            *sized = true;
            QTimer::singleShot(0, this, [this, inspector] {
                if (inspector->isVisible() && !inspector->isFloating())
                    resizeDocks({inspector}, {inspector->PreferredHeight()}, Qt::Vertical);
            });
        });
        AddDockToggle(inspector, ids::ViewEditAttributes);
        above = inspector;
    }

    d->logDock = new logging::LogDock(this, logging::LogHub::Instance());
    splitDockWidget(above, d->logDock, Qt::Vertical);
    ScrollDockContent(d->logDock);
    d->logDock->hide();
    connect(d->logDock, &logging::LogDock::reportIssueRequested, this, &MainWindow::OnReportIssue);
    AddDockToggle(d->logDock, ids::ViewLogs);
    if (d->heightProfileDock)
        AddDockToggle(d->heightProfileDock, ids::ViewHeightProfile);

    connect(viewportDock, &QDockWidget::topLevelChanged, this, [this] {
        SyncFloatingViewportPlaceholder();
        // Once more when Qt has settled the dock's new state.
        QTimer::singleShot(0, this, &MainWindow::SyncFloatingViewportPlaceholder);
    });
}

// Its toggle goes into the View menu, before the session recorder's entry. A
// dock without a close button can still be closed through the frame of its
// floating window; its entry then brings it back and is otherwise only a
// check mark.
void MainWindow::AddDockToggle(QDockWidget* dock, const char* objectName)
{
    QAction* toggle = dock->toggleViewAction();
    if (objectName)
        toggle->setObjectName(QString::fromLatin1(objectName));
    if (!dock->features().testFlag(QDockWidget::DockWidgetClosable)) {
        toggle->setEnabled(dock->isHidden());
        connect(toggle, &QAction::toggled, toggle, [toggle](bool shown) { toggle->setEnabled(!shown); });
    }
    if (d->viewMenu)
        d->viewMenu->insertAction(d->actions.Action(ids::ViewSessionRecorder), toggle);
}

void MainWindow::SyncFloatingViewportPlaceholder()
{
    if (!d->viewportDock)
        return;
    if (!d->viewportDock->isFloating()) {
        if (QWidget* central = takeCentralWidget())
            central->deleteLater();
        const bool wasFloating = std::exchange(d->floatingPlaceholder, nullptr) != nullptr;
        ReleasePanelWidthLimit();
        // The GL window is re-embedded; show its container again so it paints
        // in the dock.
        if (wasFloating && d->viewer)
            QTimer::singleShot(0, d->viewer, &ViewerWidget::RefreshContainer);
        return;
    }
    if (d->floatingPlaceholder)
        return;
    // Keep the panel from stretching into the space the viewport left.
    if (d->controlPanelDock)
        d->controlPanelDock->setMaximumWidth(d->controlPanelDock->width());
    d->floatingPlaceholder = BuildFloatingPlaceholder();
    setCentralWidget(d->floatingPlaceholder);
    d->floatingPlaceholder->show();
}

QWidget* MainWindow::BuildFloatingPlaceholder()
{
    auto* placeholder = new QWidget(this);
    placeholder->setObjectName(QStringLiteral("viewport-floating-placeholder"));
    auto* layout = new QVBoxLayout(placeholder);
    layout->addStretch(1);
    auto* label = new QLabel(placeholder);
    d->actions.SetText(label, QT_TRANSLATE_NOOP("korvane::MainWindow", "The 3D viewport is in a separate window."),
                       [label](const QString& text) { label->setText(text); });
    label->setObjectName(QStringLiteral("viewport-floating-placeholder.label"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* redock = new QPushButton(placeholder);
    d->actions.SetText(redock, QT_TRANSLATE_NOOP("korvane::MainWindow", "Bring the viewport back"),
                       [redock](const QString& text) { redock->setText(text); });
    redock->setObjectName(QStringLiteral("viewport-floating-placeholder.redock"));
    row->addWidget(redock);
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch(1);
    connect(redock, &QPushButton::clicked, this, [this] {
        if (d->defaultLayoutState.isEmpty()) {
            if (d->viewportDock)
                d->viewportDock->setFloating(false);
        } else {
            RestoreDefaultLayout();
        }
    });
    return placeholder;
}

void MainWindow::SaveDefaultLayoutOnFirstShow()
{
    if (d->controlPanelDock) {
        resizeDocks({d->controlPanelDock}, {kPanelWidth}, Qt::Horizontal);
        ReleasePanelWidthLimit();
    }
    // One more turn, so the state holds the layout Qt has just applied.
    QTimer::singleShot(0, this, [this] { d->defaultLayoutState = saveState(); });
}

void MainWindow::RestoreDefaultLayout()
{
    if (d->defaultLayoutState.isEmpty())
        return;
    if (restoreState(d->defaultLayoutState))
        SyncFloatingViewportPlaceholder();
    else
        ShowToastError(tr("Could not restore the default layout"));
}

} // namespace korvane
