#pragma once

#include "core/SnapElementMask.h"
#include "panels/EdlSettings.h"
#include "project/ProjectRecords.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <bitset>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QGroupBox;
class QIcon;
class QLabel;
class QRadioButton;
class QToolButton;
class QTreeWidgetItem;

namespace korvane {

class AppearanceControls;
class LayerTable;
class PanelPrompts;

// Item data roles of column 0 of the project files tree.
enum ProjectTreeRole : int {
    IdRole = 256,          // file, shape-set or fence id; "__bundle__"; unset on headers
    KindRole = 257,        // "bundle", "shapeset", "fence", "fence-header", "controlpoint-header", or the format
    CurrentSinkRole = 258, // bool
    ColorModeRole = 259,   // CloudColorMode
    OrthoOpacityRole = 260,
    ControlPointFileRole = 261,
    ControlPointLayerRole = 262,
    SplatScaleRole = 263,
    LoadFailedRole = 264,
};

// The docked control panel: three tabs (Controls, Project Files,
// Classification) with collapsible sections. It holds no project state: the
// main window pushes state in through setters, which are silent unless said
// otherwise, and the user's changes leave as the signals below. Object names
// of its controls are an external interface (replay, MCP widget tools).
class ControlPanel : public QWidget
{
    Q_OBJECT

public:
    // Draw kinds a draw-object command may name.
    enum DrawKindBit : int {
        DrawKindPolyline = 1,
        DrawKindPolygon = 2,
        DrawKindRectangle = 4,
        DrawKindPoint = 8,
        DrawKindPolygonAuto = 16,
    };
    Q_ENUM(DrawKindBit)

    // One shape set of the project files tree.
    struct ShapeSetRow {
        std::string id;
        QString name;
        QString folder; // absolute folder of the set's polyline shapefile
        bool visible = false;
        bool current = false;
    };

    // One fence of the project files tree.
    struct FenceRow {
        std::string id;
        QString name;
        bool enabled = true;
        bool boxVisible = true;
    };

    // One row of the classification section: a code or a range of codes.
    struct ClassRow {
        QCheckBox* check = nullptr;
        QLabel* nameLabel = nullptr;
        QLabel* swatch = nullptr;
        QLabel* countLabel = nullptr;
        int firstCode = 0;
        int lastCode = 0;
        bool grouped = false;
    };

    explicit ControlPanel(QWidget* parent = nullptr);
    ~ControlPanel() override;

    // The seam for the panel's modal boxes (colour pickers, the fence
    // rename, the layer refusal); null restores the real dialogs. Not owned.
    void SetPrompts(PanelPrompts* prompts);

    // Wraps a group box into a section whose header button shows or hides
    // it; the box's title moves onto the header. Returns the wrapper.
    static QWidget* MakeCollapsibleSection(QGroupBox* box, bool collapsed, QToolButton** toggleOut = nullptr);

    // A radio with the icon of cursor glyph `index` (0 to 3) and its object
    // name; a bare radio for any other index.
    static QRadioButton* MakeCursorGlyphButtons(int index, QWidget* parent);

    // The SnapElementMask bit of a snap-element action id ("snap.vertex",
    // "snap.line", "snap.terrain", "snap.orthophoto"), 0 for any other id.
    static int SnapElementBit(std::string_view id);

    // A SnapElementMask.
    int GetSnapElements() const;
    int GetSnapRadiusPx() const;
    int SnapMode() const;
    int StereoMode() const;
    bool IsStereoModeEnabled() const;
    bool AreLodControlsAvailable() const;
    int CurrentLayer() const;

    // -1 without a tab widget.
    int CurrentTabIndex() const;
    void SetCurrentTabIndex(int index);
    void SetProjectSectionVisible(bool visible);
    void SetEditingControlsVisible(bool visible);
    void ClearFileCache();
    void RetranslateUi();

    // Appearance: the panel's own controls come first; detached ones (the
    // Appearance window) follow and are kept in step with it.
    AppearanceControls* CreateDetachedAppearanceControls(QWidget* parent);
    int AppearanceInstanceCount() const;
    EdlSettings GetEdlSettings() const;
    // Not silent: what changes is reported through the relay.
    void SetEdlSettings(const EdlSettings& settings);
    bool IsEdlUnavailable() const;
    void SetEdlUnavailable();
    void SetCirclesAvailable(bool available);
    void SetOrthographicProjection(bool orthographic);

    // Rendering.
    // Silent; degrees, clamped to the slider's 0.5 to 20.
    void SetStereoEyeAngle(float degrees);
    // Emits NavigationModeChanged every time.
    void SetNavigationMode(int mode);

    // Editing controls; silent.
    bool GetConformingSnapInsert() const;
    void SetConformingSnapInsert(bool on);
    void SetEditAttributesEnabled(bool on);
    void SetEditedLineWidth(float px);
    void SetEditedVertexRadius(float px);
    void SetEditedPointRadius(float px);
    void SetPolygonFill(bool on, int opacityPercent);
    // Tool controls and the draw objects the current sink accepts.
    void SetEditingControlsEnabled(bool on);
    // Silent: the main window's tool arming shows what is armed.
    void ArmDeleteTool();
    void ArmMoveTool();
    void ArmInsertTool();
    void DisarmDeleteTool();
    void DisarmMoveTool();
    void DisarmInsertTool();
    // A DrawObject id, or -1 for none; silent.
    void SetDrawObject(int drawObject);
    // The draw kinds (DrawKindBit) the current sink accepts; silent.
    void SetAllowedDrawKinds(int kindMask);
    // 0 any, 1 point, 2 polyline, 3 polygon; negative clears; silent.
    void SetSelectKind(int kind);
    void DisarmSelectKind();

    // Stereo momentary snapping: the boxes show the momentary keys, clicks
    // on them are refused.
    void SetStereoSnapActive(bool stereoActive);
    void SetSnapElementsInStereo(int mask);

    // Elevation range, bound to one elevation-coloured cloud at a time.
    void SetSelectedElevationRange(const std::string& fileId, double rangeMin, double rangeMax, double lower,
                                   double upper);
    void ClearRangeSlider();
    // Asks for the binding of the current tree row when it is an
    // elevation-coloured cloud, else clears the slider.
    void SyncElevationBinding();

    // Project files tree: rebuilt wholesale, then single rows through the
    // setters below; ids without a row are ignored.
    void RefreshProjectTree(const std::vector<ProjectFileEntry>& files,
                            const std::unordered_map<std::string, QString>& loadErrors,
                            const std::string& currentExternalSinkFileId, const std::vector<ShapeSetRow>& shapeSets);
    // Kept for the next rebuild.
    void SetGeometryBundleInfo(bool present, bool visible, bool isCurrentSink, const QString& name);
    void SetFileHasSplats(const std::string& fileId, bool hasSplats);
    void ShowFileColorMode(const std::string& fileId, int colorMode);
    // 0..99 a bar, 100 or more a busy bar, below 0 the row's own widget again.
    void SetFileProgress(const std::string& fileId, int percent);
    void SetFileToolTip(const std::string& fileId, const QString& text);
    std::string CurrentProjectFileId() const;
    // Appended after the rebuild; the selected fence is selected and bold.
    void PopulateFences(const std::vector<FenceRow>& fences, const std::string& selectedFenceId);

    // Classification: silent setters.
    void ApplyClassificationMask(const std::bitset<256>& mask);
    void ApplyClassificationPalette(const QColor colors[256]);
    std::bitset<256> GetClassificationMask() const;
    // Empty classes that are shown get hidden in the mask, silently.
    void SetClassificationCounts(const std::uint64_t counts[256], bool available);
    void RetranslateClassificationRows();

    // Layers: the catalog stays the project's; the panel keeps a pointer.
    void SetLayerKindFilter(std::uint16_t filter);
    void ClearLayers();

    // The control-point file whose glyph the editing section shows; an
    // empty id disables the widget.
    void SetGcpStyle(const std::string& fileId, int size, int shape, const QColor& color);

public slots:
    // Performs a dotted action id (snap, vectoring, draw object, cursor glyph,
    // vertex tools); unknown ids are ignored.
    void ApplyCommand(const QString& id);
    void ApplySnapMode(std::uint8_t mode);
    // Keeps the four element bits; an empty mask becomes terrain (4).
    void ApplySnapElements(int mask);
    // Clamped to 4..64.
    void ApplySnapRadiusPx(int px);
    // Selects the stereo mode when `index` is one of the eight modes; not
    // silent.
    void SetStereoMode(int index);
    void SetStereoModeEnabled(bool enabled);
    void SetLodControlsAvailable(bool available);
    void UpdateLodStatistics(unsigned nodes, quint64 points, float budgetPercent);
    void OnLayerCatalogChanged(const korvane::LayerTable* catalog);
    // Marks the current layer without emitting a signal.
    void SetCurrentLayer(int code);
    void SetLayersHidden(const std::set<int>& hidden);

signals:
    void StereoModeChanged(int stereoMode);
    void PointBudgetChanged(int budgetInMillions);
    void LodDetailThresholdChanged(int size);
    void FreezeToggled(bool frozen);
    void StereoEyeAngleChanged(float degrees);
    void PointSizeFloatChanged(float size);
    void FieldOfViewChanged(int fov);
    void LodRefreshIntervalChanged(int intervalMs);
    void OpacityChanged(float opacity);
    void PointSizingChanged(int mode);
    void QualityChanged(int mode);
    void EdlToggled(bool enabled);
    void EdlRadiusChanged(float radius);
    void EdlStrengthChanged(float strength);
    void BackgroundChanged(int mode);
    void BenchmarkModeChanged(bool enabled);
    void VSyncEnabledChanged(bool enabled);
    void FileColorModeChanged(std::string fileId, int mode);
    void OrthoOpacityChanged(std::string fileId, int percent);
    void ElevationRangeChanged(std::string fileId, double minZ, double maxZ);
    void ElevationBindingRequested(std::string fileId);
    void ProjectFileClicked(std::string id);
    void ProjectFileDoubleClicked(std::string id);
    void ProjectFileVisibilityChanged(std::string id, bool visible);
    void ProjectFileErrorClicked(std::string id);
    void ProjectFileDetailsRequested(std::string id);
    void GcpShapeSizeRequested(std::string id);
    void GcpSwitchXyRequested(std::string id);
    void RebuildOctreeRequested(std::string id);
    void LocateFileRequested(std::string id);
    void SplatScaleRequested(std::string id, int factor);
    void SplatMoveRequested(std::string id);
    void ProjectAddFilesClicked();
    void ProjectRemoveFileClicked(std::string id);
    void MakeShapefileCurrentClicked(std::string id);
    void OrthoAdjustZRequested(std::string orthoCloudId, std::string sourceCloudId);
    void OrthoZeroZRequested(std::string orthoCloudId);
    void ControlPointSetLayerRequested(std::string fileId, int newLayerCode);
    void FenceVisibilityToggled(std::string id, bool enabled);
    void FenceBoxVisibilityToggled(std::string id, bool visible);
    void FenceSelected(std::string id);
    void FenceDoubleClicked(std::string id);
    void FenceDeleted(std::string id);
    void FenceRenamed(std::string id, QString newName);
    void FenceEditRequested(std::string id);
    void FenceRotateRequested(std::string id);
    void DisallowedDrawKindAttempted(korvane::ControlPanel::DrawKindBit kind);
    void ClassificationVisibilityChanged(std::uint8_t code, bool visible);
    void ClassificationColorChanged(std::uint8_t firstCode, std::uint8_t lastCode, QColor color);
    void CurrentLayerChanged(int code);
    void LayerColorChanged(int code, QColor color);
    void LayerVisibilityChanged(int code, bool visible);
    void NavigationModeChanged(int mode);
    void SelectKindChanged(int kind);
    void SnapElementsChanged(int mask);
    void ConformingSnapInsertChanged(bool on);
    void snapBlockedInStereo();
    void SnapModeChanged(int mode);
    void SnapRadiusPxChanged(int radiusPx);
    void VectoringModeChanged(int mode);
    void EditObjectChanged(int mode);
    void EditedLineWidthChanged(float pixels);
    void EditedVertexRadiusChanged(float pixels);
    void EditedPointRadiusChanged(float pixels);
    void PolygonFillChanged(bool enabled, int opacityPercent);
    void GcpStyleChanged(std::string fileId, int size, korvane::GcpShape shape);
    void CurrentProjectFileChanged(std::string fileId);
    void EditedDrawSettingsCommitted();
    void EditAttributesEnabledChanged(bool enabled);
    void CursorGlyphChanged(int variant);
    void CursorColorChanged(QColor color);
    void DeleteModeChanged(int mode);
    void MoveModeChanged(int mode);
    void InsertModeChanged(int mode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Private;

    void SetupPanels();
    void SetupRenderingSection(QWidget* host);
    void SetupEditingSection(QBoxLayout* layout);
    void SetupSelectSection(QBoxLayout* layout);
    void OnDrawObjectClicked(int drawObject);
    void RetranslateEditing();
    void OnSnapElementToggled(int bit, bool checked);
    void SetupAppearanceSection(QWidget* host);
    void SetupProjectSection(QWidget* splitter);
    void RelayAppearanceSignals(AppearanceControls* instance);
    void RetranslateRendering();

    // Project files tree and its menus.
    void SetupProjectTree(QBoxLayout* layout);
    QTreeWidgetItem* FindTopLevelRow(const std::string& id) const;
    QTreeWidgetItem* MakeFileRow(const ProjectFileEntry& entry,
                                 const std::unordered_map<std::string, QString>& loadErrors,
                                 const std::string& currentExternalSinkFileId, const QIcon& warning) const;
    void InstallRenderModeCombo(QTreeWidgetItem* item, const std::string& fileId, int mode);
    void InstallControlPointLayerCombo(QTreeWidgetItem* item, const std::string& fileId, int layerCode);
    void InstallOrthoOpacitySlider(QTreeWidgetItem* item, const std::string& fileId, int percent);
    // Row widgets exist only for the rows in and near the view.
    void SetupRowWidgets();
    void InstallRowWidget(QTreeWidgetItem* item);
    void SyncRowWidgets();
    void RetranslateRowWidgets();
    void OnTreeItemClicked(QTreeWidgetItem* item);
    void OnTreeContextMenu(const QPoint& position);
    void ShowFenceMenu(const std::string& id, const QString& name, const QPoint& globalPos);
    void ShowSinkMenu(const std::string& id, bool shapeSet, bool current, const QPoint& globalPos);
    void ShowFileMenu(QTreeWidgetItem* item, const QPoint& globalPos);
    bool HandleTreeEvent(QObject* watched, QEvent* event);

    // Classification and layers.
    void SetupClassificationSection();
    void AddClassRow(QBoxLayout* rows, int firstCode, int lastCode, const QString& label, bool grouped);
    void OnClassRowToggled(int row, bool visible);
    bool HandleSwatchPress(QObject* watched, QEvent* event);
    void SetupLayersSection(QBoxLayout* layout);
    void BuildLayerRows();
    void ReorderLayers();
    void ApplyLayerKindFilter();
    void RefreshLayersAllVisible();
    void OnLayerVisibilityToggled(int code, QCheckBox* box, bool visible);

    std::unique_ptr<Private> d;
};

// The sink kind bit (ControlPanel::DrawKindBit) a draw object needs, 0 for
// an unknown id; and the draw object of a draw-object command such as
// "object.polyline", -1 for any other command.
int DrawObjectKindBit(int drawObject);
int DrawObjectOfCommand(const QString& actionId);

} // namespace korvane
