#pragma once

#include "mainwindow/MainWindow.h"
#include "mainwindow/actions/ActionHub.h"
#include "core/PendingEdits.h"
#include "mainwindow/clouds/LoadedCloud.h"
#include "editing/ToolState.h"
#include "mainwindow/startup/StartupTimeline.h"

#include <QByteArray>
#include <QColor>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QTranslator>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QDialog;
class QDockWidget;
class QLabel;
class QMenu;
class QPushButton;
class QSlider;
class QToolBar;
class QToolButton;

namespace korvane {

class CameraCommands;
class ExportCommands;
class CadEntries;
class OrthoEntries;
class SplatEntries;
class ControlPoints;
class FileDetails;
class FileLoading;
class ProjectCommands;
class ProjectFileCommands;
class SessionRecording;
class ControlPanel;
class EditedAttribsInspector;
class WindowPrompts;
class WindowPanelPrompts;
class ViewerWidget;
class InputDeviceRoleStore;
class TrackballInput;
class ElidingLabel;
class StatusBarFit;
class HeightProfileDock;
class HeightProfileFlow;
class EdgeDetectionFlow;
class ProjectDocument;
class EditingSession;
class ToolArming;
class DrawingCommits;
class VertexTools;
class McpHost;
class RecordTransforms;
class TopologyCommands;
class OnlineServices;
class SessionRecordingControl;
class ShapeDataWindow;
class GeometryOverlay;
class FeatureContextMenu;
class LayerKeyShortcuts;
class ControlsDialog;
class AppearanceWindow;
class LayerKeyShortcutsDialog;
class OctreeConvertCommand;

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

    // Docks.
    ViewerWidget* viewer = nullptr;
    QDockWidget* viewportDock = nullptr;
    ControlPanel* controlPanel = nullptr;
    QDockWidget* controlPanelDock = nullptr;
    QByteArray defaultLayoutState;
    // The dock layout from before the window was squeezed, until it has room again.
    QByteArray layoutBeforeSqueeze;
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
    // How many drawn features wait for a save; hidden when none.
    QLabel* unsavedLabel = nullptr;
    StatusBarFit* statusBarFit = nullptr;

    bool stereoModeOn = false;
    // The 3D cursor's glyph and colour last chosen; each change sends both.
    int cursorGlyph = 1;
    QColor cursorColor{Qt::red};
    // True only while the event filter re-sends a key to the viewport.
    bool forwardingKey = false;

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
    HeightProfileFlow* heightProfileFlow = nullptr;
    EdgeDetectionFlow* edgeDetectionFlow = nullptr;

    // Interface language.
    QTranslator translator;
    // Qt's own texts in the same language.
    QTranslator qtTranslator;
    QString currentLanguage = QStringLiteral("en");
    QString lastOpenDir;

    ProjectDocument* project = nullptr;
    std::vector<std::unique_ptr<LoadedCloud>> loadedClouds;

    // Message boxes of the window; tests and automated runs answer them.
    std::unique_ptr<WindowPrompts> prompts;
    // The control panel's boxes, answered through `prompts`.
    std::unique_ptr<WindowPanelPrompts> panelPrompts;
    // Framing, fly-to, re-centring and the Go To window; a Qt child too.
    CameraCommands* camera = nullptr;
    // Set while a file is copied into the project folder; a close request
    // sets it and stays refused until the copy has ended.
    std::shared_ptr<std::atomic<bool>> fileCopyCancel;
    // Set once the application asked to quit: the close that follows cannot
    // wait for an answer.
    bool quitting = false;

    int applicationMode = 0; // 0 View, 1 Edit
    // Features drawn since the last save, not yet in the current sink.
    PendingEdits pendingEdits;
    // Qt children; they end before the clouds they load (see ~MainWindow).
    FileLoading* files = nullptr;
    ProjectCommands* projectCommands = nullptr;
    // The project files' row commands; a Qt child.
    ProjectFileCommands* fileCommands = nullptr;
    // The non-modal tool reference window while it is open.
    QPointer<QDialog> toolReference;

    // Feature editing: the armed tools and what is pending, and the topic
    // classes that act on them; they end before the clouds they edit.
    ToolState tools;
    std::unique_ptr<EditingSession> editing;
    std::unique_ptr<ToolArming> arming;
    std::unique_ptr<DrawingCommits> drawing;
    std::unique_ptr<VertexTools> vertexTools;
    std::unique_ptr<RecordTransforms> transforms;
    // Polygon from polylines, auto-complete, cut, explode, join, the drape
    // and the Z edits.
    std::unique_ptr<TopologyCommands> topology;
    // The viewport's labels; the Shape DBF Data dialog's opener and the
    // feature context menu (Qt children).
    GeometryOverlay* overlay = nullptr;
    ShapeDataWindow* shapeData = nullptr;
    FeatureContextMenu* contextMenu = nullptr;
    // Shapefile and DXF/DWG exports; a Qt child.
    ExportCommands* exports = nullptr;
    // DXF/DWG drawings, converted off the GUI thread; a Qt child.
    CadEntries* cadEntries = nullptr;
    // Orthophotos and their height; a Qt child.
    OrthoEntries* orthoEntries = nullptr;
    // Splats over their octree, and control-point markers; Qt children.
    SplatEntries* splatEntries = nullptr;
    ControlPoints* controlPoints = nullptr;
    // File-details dialogs and moves into the project folder; a Qt child.
    FileDetails* fileDetails = nullptr;
    // The agent's endpoint; ends first, so no request reaches a window that
    // is being torn down.
    std::unique_ptr<McpHost> mcp;
    // Session recording; a Qt child too.
    SessionRecording* sessionRecording = nullptr;
    // The online services and their timers; a Qt child.
    OnlineServices* online = nullptr;
    // The running session recording, when the recorder exists.
    SessionRecordingControl* recording = nullptr;
    // Construction phases and the first frame, logged.
    StartupTimeline startup;

    // The layers of F1..F10, read from and written to `settings`.
    std::unique_ptr<LayerKeyShortcuts> layerKeys;
    // The settings windows while they are open (mainwindow/settings/).
    QPointer<ControlsDialog> controlsDialog;
    QPointer<AppearanceWindow> appearanceWindow;
    QPointer<LayerKeyShortcutsDialog> layerKeysDialog;
    // The pick circles the Controls window switches, mirrored in the settings.
    bool vertexPickCircleVisible = true;
    bool featurePickCircleVisible = true;
    // File > Convert to Octree; a Qt child.
    OctreeConvertCommand* convertCommand = nullptr;

    explicit Private(MainWindow* window);
    ~Private();
};

} // namespace korvane
