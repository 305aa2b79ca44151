#pragma once

#include <QMainWindow>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class QDockWidget;
class QKeyEvent;
class QMenu;
class QToolBar;

namespace korvane {

class ActionHub;
class OnlineServices;
class SessionRecordingControl;
class CameraCommands;
class DrawingCommits;
class EditingSession;
class TopologyCommands;
class ToolArming;
class FileLoading;
class McpHost;
class ProjectCommands;
class WindowPrompts;
class ViewerWidget;
class PointCloudGLWidget;
struct BoundingBox;
struct LodStatisticsGL;
struct PendingEdits;
struct MenuSpec;
struct StateSnapshot;
class SemanticAppEvents;
class SnapshotPart;
class StartupTimeline;
struct ToolBarSpec;

// The program's one top-level window: docks, menu bar, tool bars and status
// bar around the viewport. The window is a thin shell over its private block,
// which is made first and ends last; builders, wiring and language switching
// live in their own files (docks/, menus/, toolbars/, statusbar/, language/,
// wiring/).
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Clears one level of pending interaction state per call.
    void EscapePressed();

    // The viewport dock (null once removed), the viewer it holds and the size
    // of the viewport's GL window.
    QDockWidget* ViewportDock() const;
    ViewerWidget* Viewer() const;
    QSize ViewportSize() const;
    void ReleasePanelWidthLimit();

    // Switches the interface language ("en", "ro") and stores it as "language".
    void SetInterfaceLanguage(const QString& code);
    // Installs the translation of `code` without storing it.
    void LoadTranslation(const QString& code);
    void RetranslateUi();

    void SetToolbarNamesVisible(bool visible);
    void SyncFloatingViewportPlaceholder();
    void RestoreDefaultLayout();
    void PopulateLayerCombo();
    // Enables only the layer combo's layers that the armed tool may draw on.
    void ApplyLayerComboKindMask();
    void SyncModeLabel();
    void SyncTrackballLabel();
    // The mode label's text alone, without recording a mode change.
    void ShowModeLabelText();

    // Transient results over the viewport; always logged as "Message: %1".
    void ShowToastError(const QString& text);
    void ShowToastInfo(const QString& text);
    void ShowToastSuccess(const QString& text);

    const ActionHub& Actions() const;
    WindowPrompts& Prompts();
    // Features drawn since the last save, not yet written to the current sink.
    PendingEdits& PendingDrawings();

    // Camera commands (mainwindow/camera/).
    void FrameCameraOnBoundingBox(const BoundingBox& box);
    void NavigateToCloud(const std::string& cloudId);
    void FocusCameraOn(double x, double y, double z);
    // The viewport's selection highlight blinks again from its start.
    void FlashSelection();
    void CaptureCameraIntoProject();
    void ShowGoToDialog();
    CameraCommands& CameraControl();

    // A copy of a file into the project folder runs: a close request sets
    // `cancel` and is refused until EndFileCopy.
    void BeginFileCopy(std::shared_ptr<std::atomic<bool>> cancel);
    void EndFileCopy();

    // "Korvane 5.60.0", behind the open project's name ("*" when unsaved:
    // a project change not yet in the project file, or drawn features not
    // yet in their shapefiles).
    void UpdateWindowTitle();
    // The title's mark and the status bar's count of drawn features that
    // no save has written yet.
    void ShowUnsavedFeatures();
    // Offers, once per crashed session, to report the previous session that
    // did not end normally; runs a few seconds after start.
    void OfferReportAfterCrash();
    void ShowReportIssueDialog(bool includePreviousSessionLog);

    // Rebuilds File ▸ Recent Projects from the stored list.
    void UpdateRecentProjectsMenu();
    // Enables the commands that need an open project.
    void UpdateProjectActions();

    // Project lifecycle and file loading (mainwindow/project/, mainwindow/files/).
    ProjectCommands& Projects();
    FileLoading& Files();
    bool OpenProjectAtPath(const QString& path, bool addToRecent);
    void AddFilesToProject(const QStringList& paths);
    // Hands the project's files, sets, fences, load errors and conversion
    // progress to the control panel's tree.
    void RefreshProjectFilesPanel();

    // Feature editing (mainwindow/editing/): records in their shapefiles,
    // the undo history and the selection; the armed tools; drawn features.
    EditingSession& Editing();
    ToolArming& Tools();
    DrawingCommits& Drawing();
    // Polygon from polylines, cut, explode, join, the drape and the Z edits.
    TopologyCommands& Topology();
    // Hands the open project's editing settings to the panel and viewport.
    void SyncEditingSettings();
    // Points the panel's control-point style at the chosen control-point
    // file, or the project's only one, in its layer's colour.
    void UpdateGcpControls();
    // Drops a picked vertex edit of Move or Insert Vertex, putting the
    // record back as it was: what was picked on screen no longer holds.
    void ClearPendingEdit();

    // The agent's endpoint (mainwindow/mcp/).
    McpHost& McpServerHost();

    // Edge detection (mainwindow/analysis/): true while a job exists; the
    // rule every other tool applies before it arms.
    bool EdgeDetectionBusy() const;
    bool EdgeDetectionRefusesOtherTool();

    // Sign-in, updates, feedback and telemetry (mainwindow/online/).
    OnlineServices* Online() const;
    // The session recorder, stopped when the window closes; null for none.
    void SetRecordingControl(SessionRecordingControl* recording);
    // The logo octree shown while no project is open (mainwindow/files/WelcomeScene.cpp).
    void ShowWelcomeScene();
    // How long construction and the first viewport frame took.
    const StartupTimeline& Startup() const;

signals:
    void PointPicked(double x, double y, double z);

public slots:
    void BuildPhase1SessionSnapshot(korvane::StateSnapshot& out, int eventIndex);
    void OnPointPicked(double x, double y, double z);
    void OnMouseWorldCoordinates(double x, double y, double z, const QString& zSource);
    void OnMouseWorldCoordinatesCleared();
    void OnLodStatisticsGLUpdated(const korvane::LodStatisticsGL& stats);
    void OnPointBudgetChanged(int budgetInMillions);
    void SetLodControlsAvailable(bool available);
    void OnReportIssue();
    void ReplayNavigateToCloud(const QString& cloudId);
    void OnFocalPointAxisVisibilityChanged(bool visible);
    void OnSplatBudget();
    void OnNewProject();
    void OnOpenProject();
    void OnSaveProject();
    void OnCloseProject();
    void OnRecentProject();
    void OnAddFiles();
    void ReplayOpenProject(const QString& path);
    void ReplayAddLasFile(const QString& path);
    void ReplaySaveProject();
    void Undo();
    void Redo();
    void ReplayFileRemoved(const QString& id);
    void ReplayResetCameraToCloud(const QString& cloudId);
    void ReplayFenceRenamed(const QString& id, const QString& newName);
    void OnProjectInfo();
    void OnProjectSettings();
    void OnLayersData();
    void OnAbout();
    void OnToolReference();
    void OnRecordSession();
    void OnStartRecording();
    void OnStopRecording();
    void OnCancelRecording();
    void SetEdgeDetectionArmed(bool armed);
    void OnKeyPressedDebug(int key, int modifiers, bool isAutoRepeat);
    void OnSelfTest();
    // "Restore Default Layout" and the viewport's recording mark follow the recorder.
    void SyncRecordingIndicator();
    void ReplayRestoreInitialState(const QString& snapshotPath);
    // "match", the first difference, or empty when there is nothing to compare.
    QString ReplayCompareWithRecording(const QString& recordedSnapshotPath);
    // Settings windows, the layer keys and the stand-alone conversion
    // (mainwindow/settings/, mainwindow/files/OctreeConvertCommand.cpp).
    void OnControls();
    void OnAppearance();
    void OnLayerKeyShortcuts();
    void OnLayerKeyPressed(int index);
    void OnLayerCatalogChanged();
    void OnConvertToOctree();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Private;

    // Docks
    void SetupDockWidgets();
    void SetupCentralViewport();
    ViewerWidget* CreateViewer();
    QWidget* BuildFloatingPlaceholder();
    void AddDockToggle(QDockWidget* dock, const char* objectName);
    void SaveDefaultLayoutOnFirstShow();

    // Menus
    void SetupMenuBar();
    QMenu* BuildMenu(const MenuSpec& spec);
    void BindViewMenu();
    void BindSettingsMenu();
    void ToggleFullScreen(bool fullScreen);
    void SetMcpServerEnabled(bool enabled);
    void UpdateMcpStatusLabel();
    void McpCopyConnectionUrl();
    void CreateMcpHost();

    // Status bar
    void SetupStatusBar();
    // The slider and the "%1 px" label, without sending the radius back.
    void ShowSnapRadius(int px);
    void ShowToast(int kind, const QString& text);

    // Tool bars
    // Returns the tool bar; `contents` receives the bar that holds its buttons.
    QToolBar* AddToolBar(const ToolBarSpec& spec, bool labeled, QToolBar** contents = nullptr);
    QToolBar* BuildLabeledToolBarRow(QToolBar* outer, const char* caption);
    void AddToolBarRows(QToolBar* bar, const ToolBarSpec& spec);
    void SetupNavigationToolBar();
    void SetupRenderingToolBar();
    void SetupDrawingToolBar();
    void SetupSelectToolBar();
    void SetupSnapToolBar();
    void SetupProfileToolBar();
    void SetupFencesToolBar();
    void SetupUpdateToolBar();
    void OnSnapElementTriggered(QAction* action, int bit, bool checked);
    // In stereo the snap elements are keys, not switches: says which.
    void ShowStereoSnapHint();
    void OnPerpendicularSnapToggled(bool on);

    // Wiring
    void SetupConnections();
    void SetupAccount();
    void WireControlPanel();
    void ApplyStoredSnapSettings();
    void WireDeviceRoles();
    void WireProjectDocument();
    void WireDocumentEchoes();
    void WireProjectFilesPanel();
    void RefreshClassificationCounts();
    void WireViewer();
    void WireAttributeInspector();
    void WireHeightProfile();
    void WireEdgeDetection();
    void WireEditing();
    void WireEditingActions();
    void WireEditingViewport();
    void WireAttributeWindows();
    void WireSessionRecording();
    void UnmaximizeForRecording();
    // The running recording's application events, or inert ones.
    SemanticAppEvents& RecordingEvents();
    // Escape for the height profile's band tool, then edge detection; false
    // when neither took the key.
    bool EscapeAnalysisTools();
    void WireSnapSettings();
    void WireWindowShortcuts();
    void WireWindowDialogs();
    void OnDeleteSelectionShortcut();
    void WireSettingsWindows();
    void RefreshControlsDevices();
    // Records whether the viewport shows a stereo mode; the snap-element
    // actions show the panel's elements only outside stereo.
    void SetStereoSnapState(bool stereo);
    void WireStereoControls(PointCloudGLWidget* viewport);
    // The panel's display settings to the viewer and the open project.
    void WireSettingRelays();
    // The project's enabled fences clip the viewport; their outlines show.
    void SyncFencesToViewport();
    // The viewport's fence handle and rotate drags move the project's fences.
    void WireFenceDrags();

    // Navigation tool bar
    void BindNavigationToolBar();
    void SetPerspectiveProjection();
    void SetOrthographicProjection();
    // The arrow-key, view and stereo controls a projection allows.
    void ApplyProjectionControls(bool orthographic);
    // The opened project's camera, projection, reference origin and stereo
    // eye angle, as they were saved.
    void RestoreProjectView();
    // What a session snapshot holds of the window, piece by piece, in the
    // order a replay restores them (mainwindow/sessions/SessionSnapshot.cpp).
    std::vector<SnapshotPart> SnapshotParts();

    // Events
    void KeepLayoutThroughSqueeze(const QSize& oldSize);
    bool ForwardKeyToViewport(QObject* watched, QKeyEvent* event);
    // Stores the view and saves the open project; false when the user keeps
    // the window open after a failed save.
    bool SaveProjectBeforeClose();

    // Loaders of drawings and orthophotos, and their panel commands
    // (mainwindow/files/FileKinds.cpp).
    void SetupFileKinds();

    std::unique_ptr<Private> d;
};

} // namespace korvane
