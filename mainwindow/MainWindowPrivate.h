#pragma once

#include "mainwindow/MainWindow.h"
#include "mainwindow/actions/ActionHub.h"
#include "mainwindow/clouds/LoadedCloud.h"

#include <QByteArray>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QTranslator>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QDockWidget;
class QLabel;
class QMenu;
class QPushButton;
class QSlider;
class QToolBar;
class QToolButton;

namespace korvane {

class ControlPanel;
class EditedAttribsInspector;
class InputDeviceRoleStore;
class TrackballInput;
class ElidingLabel;
class HeightProfileDock;
class ProjectDocument;

namespace logging {
class LogDock;
}

// Everything the main window holds. Members end in reverse order of
// declaration: the loaded clouds (and their loader threads) before the
// translator, the settings store last. Widget pointers are not owners: the
// window's Qt children free them.
struct MainWindow::Private {
    QSettings settings;
    // Both read and write their keys through `settings`; both are also Qt
    // children of the window.
    std::unique_ptr<InputDeviceRoleStore> deviceRoles;
    std::unique_ptr<TrackballInput> trackball;

    // Docks (the viewer is a placeholder widget until the viewport exists).
    QWidget* viewer = nullptr;
    QDockWidget* viewportDock = nullptr;
    ControlPanel* controlPanel = nullptr;
    QDockWidget* controlPanelDock = nullptr;
    QByteArray defaultLayoutState;
    QWidget* floatingPlaceholder = nullptr;

    // Status bar, in layout order.
    QLabel* modeLabel = nullptr;
    ElidingLabel* armedToolLabel = nullptr;
    ElidingLabel* snapLabel = nullptr;
    QLabel* trackballLabel = nullptr;
    QLabel* snapRadiusCaption = nullptr;
    QSlider* snapRadiusSlider = nullptr;
    QLabel* snapRadiusValue = nullptr;
    QCheckBox* orthoBox = nullptr;
    QCheckBox* zControlBox = nullptr;
    QComboBox* layerCombo = nullptr;
    QPushButton* goToButton = nullptr;
    QLabel* coordinatesLabel = nullptr;

    bool stereoModeOn = false;

    // Tool bars.
    QToolBar* navigationToolBar = nullptr;
    QToolBar* renderingToolBar = nullptr;
    QComboBox* stereoModeCombo = nullptr;
    QToolBar* drawingToolBar = nullptr;
    QToolBar* selectToolBar = nullptr;
    QToolBar* snapToolBar = nullptr;
    QToolBar* profileToolBar = nullptr;
    QToolBar* fencesToolBar = nullptr;
    QToolBar* updateToolBar = nullptr;
    QToolButton* updateButton = nullptr;
    bool toolbarNamesVisible = true;
    std::vector<std::function<void()>> labeledRowUpdaters;

    // Menus; their actions are reached through the hub.
    QMenu* fileMenu = nullptr;
    QMenu* viewMenu = nullptr;
    ActionHub actions;

    logging::LogDock* logDock = nullptr;

    EditedAttribsInspector* attribsInspector = nullptr;
    HeightProfileDock* heightProfileDock = nullptr;

    // Interface language.
    QTranslator translator;
    QString currentLanguage = QStringLiteral("en");
    QString lastOpenDir;

    ProjectDocument* project = nullptr;
    std::vector<std::unique_ptr<LoadedCloud>> loadedClouds;

    int applicationMode = 0; // 0 View, 1 Edit

    explicit Private(MainWindow* window);
    ~Private();
};

} // namespace korvane
