#pragma once

#include "project/DiskStamp.h"
#include "core/CurrentSinkKind.h"
#include "core/GeometryBundlePaths.h"
#include "project/ClassificationPalette.h"
#include "project/LayerTable.h"
#include "project/ProjectRecords.h"

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

class BackgroundWriter;

using ClassificationMask = std::bitset<256>;
using PendingAttributeEdits = std::map<std::pair<std::string, int>, std::vector<QString>>;

// The one open project: its catalog, files, shape sets, fences, view and
// settings, mirrored in the *.KVP project file. Lives on the GUI thread;
// every other part of the program reads and changes the project through it.
class ProjectDocument : public QObject
{
    Q_OBJECT

public:
    static constexpr int kFormatVersion = 6;

    enum class CreateResult {
        Created,
        Failed,
        // A project file of that name exists; call again with overwrite set
        // once the user agreed.
        ProjectFileExists,
    };

    explicit ProjectDocument(QObject* parent = nullptr);
    ~ProjectDocument() override;
    ProjectDocument(const ProjectDocument&) = delete;
    ProjectDocument& operator=(const ProjectDocument&) = delete;

    // --- lifecycle ---
    CreateResult Create(const QString& name, const QString& folder, LayerTable catalog,
                        const QString& catalogSourcePath, std::vector<QString> schema,
                        QString* error = nullptr, bool overwriteExisting = false);
    bool Load(const QString& path, QString* error = nullptr, bool addToRecent = true);
    void Close();

    // --- saving ---
    // Runs `write` and returns once it is done, perhaps on another thread
    // while the window goes on; false when it could not run it.
    using WriteRunner = std::function<bool(const std::function<void()>& write)>;
    // The explicit save. With `runWrite`, the file is written through it;
    // a change requested meanwhile is written by the next background save.
    bool SaveNow(QString* error = nullptr, const WriteRunner& runWrite = {});
    bool SaveCopyTo(const QString& path, QString* error = nullptr) const;
    bool WriteNow(QString* error = nullptr) const;
    // The project file holds other bytes than this document last read or
    // wrote: another program, perhaps a second copy of Korvane, saved it.
    // Saves then refuse to overwrite it until AcceptDiskChanges.
    bool FileChangedOnDisk() const;
    void AcceptDiskChanges();
    // Forgets the changes not yet written, as when the user leaves the file
    // as another program saved it: nothing is written before the next change.
    void DiscardPendingSave();
    void FlushPendingSave();
    // Unsaved changes held without naming one, as when a replay starts from
    // a recording made over unsaved changes; the next save clears it.
    void MarkDirty() { SetDirty(true); }
    QByteArray ToJson() const;

    // --- read accessors ---
    QString Name() const { return m_Name; }
    QString FolderPath() const { return m_Folder; }
    QString ProjectFilePath() const { return m_ProjectFilePath; }
    QString LayerCatalogSourcePath() const { return m_LayerCatalogSourcePath; }
    bool IsOpen() const { return m_Open; }
    bool IsDirty() const { return m_Dirty; }
    bool HasWelcomeEntry() const { return m_WelcomeEntry.has_value(); }
    bool GeometryBundleVisible() const { return m_GeometryBundleVisible; }
    const std::vector<ProjectFileEntry>& Files() const { return m_Files; }
    const std::vector<ProjectShapeSet>& ShapeSets() const { return m_ShapeSets; }
    const std::vector<ProjectFence>& Fences() const { return m_Fences; }
    ProjectCamera Camera() const { return m_Camera; }
    float StereoEyeAngle() const { return m_EyeAngle; }
    float LineWidth() const { return m_LineWidth; }
    float VertexRadius() const { return m_VertexRadius; }
    float PointRadius() const { return m_PointRadius; }
    bool FillPolygons() const { return m_FillPolygons; }
    int FillOpacity() const { return m_FillOpacity; }
    bool EditAttributes() const { return m_EditAttributes; }
    bool ConformingSnapInsert() const { return m_ConformingSnapInsert; }
    std::uint8_t SnapElementsMask() const { return m_SnapElementsMask; }
    std::uint8_t SnapMode() const { return m_SnapMode; }
    int SnapRadiusPx() const { return m_SnapRadiusPx; }
    int LabelTextSize() const { return m_LabelTextSize; }
    int CurrentLayerCode() const { return m_CurrentLayerCode; }
    korvane::GcpLabelMode GcpLabelMode() const { return m_LabelGcp; }
    double VertexCoincidenceToleranceM() const { return m_VertexCoincidenceToleranceM; }
    QString LabelAttrPoint() const { return m_LabelAttrPoint; }
    QString LabelAttrPolyline() const { return m_LabelAttrPolyline; }
    QString LabelAttrPolygon() const { return m_LabelAttrPolygon; }
    const korvane::ClassificationMask& ClassificationMask() const { return m_ClassificationMask; }
    const korvane::ClassificationPalette& ClassificationPalette() const { return m_ClassificationColors; }
    QColor ProfileBackgroundColor() const { return m_ProfileBackgroundColor; }
    const LayerTable& LayerCatalog() const { return m_LayerCatalog; }
    const std::set<int>& HiddenLayers() const { return m_HiddenLayers; }
    const std::vector<QString>& AttributeSchema() const { return m_AttributeSchema; }
    GeometryBundlePaths BundlePaths() const { return m_BundlePaths; }
    bool IsCurrentSinkBundle() const { return m_CurrentSinkKind == CurrentSinkKind::Bundle; }
    bool IsCurrentSinkInternal() const { return m_CurrentSinkKind != CurrentSinkKind::External; }
    CurrentSinkKind CurrentSink() const { return m_CurrentSinkKind; }
    std::string CurrentSinkExternalFileId() const;
    std::string CurrentSinkSetId() const;

    // --- files, shape sets, fences ---
    using FileInitializer = std::function<void(ProjectFileEntry&)>;
    std::string AddFile(const QString& path, int role, const FileInitializer& init = {});
    std::string AddShapeSet(const QString& name, const GeometryBundlePaths& paths);
    void RemoveFile(const std::string& id);
    bool RemoveShapeSet(const std::string& setId);
    void AddFence(ProjectFence fence);
    void RemoveFence(const std::string& id);
    void SetWelcomeEntry(ProjectFileEntry entry);
    void ClearWelcomeEntry();

    // --- layers ---
    int AddLayer(const QString& name, std::uint8_t typeMask, const QColor& color, int code = -1);
    bool RemoveLayer(int code);
    bool RenameLayer(int code, const QString& name);
    bool SetLayerTypeMask(int code, std::uint8_t mask);
    void SetLayerColor(int code, const QColor& color);

    // --- bundle, lookups, derived paths ---
    std::vector<std::string> RecreateMissingBundleSlots();
    const ProjectFileEntry* FindFile(const std::string& id) const;
    const ProjectShapeSet* FindShapeSet(const std::string& id) const;
    const ProjectFence* FindFence(const std::string& id) const;
    GeometryBundlePaths ShapeSetPaths(const std::string& setId) const;
    GeometryBundlePaths CurrentSinkPaths() const;
    bool IsShapeSetVisible(const std::string& setId) const;

    QString RelativePath(const QString& path) const;
    QString AbsolutePath(const std::string& storedPath) const;
    bool IsInsideProjectFolder(const QString& path) const;
    bool ContainsFilePath(const QString& path) const;

    // --- attribute edits of external shapefiles not yet written ---
    void SetPendingAttributeEdit(const std::string& shapefilePath, int recordIndex, std::vector<QString> values);
    PendingAttributeEdits TakePendingAttributeEdits();

    // --- setters (autosave) ---
    void SetGeometryBundleVisible(bool visible);
    void SetFileVisible(const std::string& id, bool visible);
    void SetShapeSetVisible(const std::string& setId, bool visible);
    void SetFileColorMode(const std::string& id, int mode);
    void SetClassVisible(int cls, bool visible);
    void SetClassificationPalette(const korvane::ClassificationPalette& palette);
    void SetLayerVisible(int code, bool visible);
    void SetProfileBackgroundColor(const QColor& color);

    // --- setters (mark dirty) ---
    void SetStereoEyeAngle(float angle);
    void SetLineWidth(float width);
    void SetVertexRadius(float radius);
    void SetPointRadius(float radius);
    void SetFillPolygons(bool fill, int opacity);
    void SetEditAttributes(bool on);
    void SetSnapElementsMask(std::uint8_t mask);
    void SetSnapMode(std::uint8_t mode);
    void SetSnapRadiusPx(int px);
    void SetVertexCoincidenceToleranceM(double metres);
    void SetConformingSnapInsert(bool on);
    void SetLabelAttributes(const QString& point, const QString& polyline, const QString& polygon);
    void SetLabelTextSize(int size);
    void SetGcpLabelMode(korvane::GcpLabelMode mode);
    void SetCurrentSinkBundle();
    bool SetCurrentSinkExternal(const std::string& fileId);
    bool SetCurrentSinkShapeSet(const std::string& setId);
    void SetFenceName(const std::string& id, const QString& name);
    void SetFenceEnabled(const std::string& id, bool enabled);
    void SetFenceBoxVisible(const std::string& id, bool visible);
    void SetFenceZRange(const std::string& id, double bottom, double top);
    void SetFenceFootprint(const std::string& id, const std::array<double, 8>& footprint);
    void SetFileCamera(const std::string& id, const Vec3d& position, const Vec3d& focalPoint,
                       const Vec3d& viewUp, double viewAngle);
    void SetFileElevationRange(const std::string& id, double min, double max);
    void SetFileOrthoZOverride(const std::string& id, bool has, double z);
    void SetFileOrthoOpacity(const std::string& id, int percent);
    void SetFileLayerCode(const std::string& id, bool has, int code);
    void SetFileGcpStyle(const std::string& id, int size, GcpShape shape);
    void SetFileTextColumns(const std::string& id, int x, int y, int z, int idColumn);

    // --- setters (immediate save) ---
    void SetFilePath(const std::string& id, const QString& newPath);
    bool SetFileSplatTransform(const std::string& id, int scale, bool hasTarget, const Vec3d& target);

    // --- setters (plain store) ---
    void SetCamera(const ProjectCamera& camera) { m_Camera = camera; }
    void SetCurrentLayerCode(int code) { m_CurrentLayerCode = code; }

signals:
    void FileAdded(const std::string& id);
    void FileRemoved(const std::string& id);
    void FilePathChanged(const std::string& id);
    void FileVisibilityChanged(const std::string& id, bool visible);
    void DirtyChanged(bool dirty);
    void LayerCatalogChanged();
    void ClassificationMaskChanged(const korvane::ClassificationMask& mask);
    void LayerVisibilityChanged(const std::set<int>& hidden);
    void ClassificationPaletteChanged(const korvane::ClassificationPalette& palette);
    void ProfileBackgroundColorChanged(const QColor& color);
    void FileColorModeChanged(const std::string& fileId, int mode);
    void CurrentSinkChanged();
    // A write of the project file failed; the document stays dirty and the
    // save pending, so nothing is lost until a later save succeeds.
    void SaveFailed(const QString& path, const QString& message);

private slots:
    void OnSaveTimer();

private:
    ProjectFileEntry* MutableFile(const std::string& id);
    ProjectFence* MutableFence(const std::string& id);
    void SetDirty(bool dirty);
    void RequestAutosave();
    void SaveImmediately();
    // Writes the document synchronously; a failure keeps it dirty and pending.
    void WriteDocumentNow();
    void StartAsyncSave();
    void OnAsyncSaveFinished(std::uint64_t ticket);
    // Waits for the background writer; false when its write failed.
    bool JoinWriter(QString* error = nullptr);
    void ReportWriteFailure(const QString& error);
    // Writes the document's own file unless another program changed it.
    bool WriteOwnFile(const QByteArray& bytes, QString* error, const WriteRunner& runWrite = {}) const;
    void ResetToDefaults();
    bool CreateBundleSlots(QString* error);

    QString m_Name;
    QString m_Folder;
    QString m_ProjectFilePath;
    bool m_Open = false;
    bool m_Dirty = false;
    QTimer m_SaveTimer;
    std::unique_ptr<BackgroundWriter> m_Writer;
    std::uint64_t m_WriteTicket = 0;
    std::atomic<bool> m_WriteRunning{false};
    bool m_SavePending = false;
    mutable DiskStamp m_DiskStamp;

    std::vector<ProjectFileEntry> m_Files;
    std::vector<ProjectShapeSet> m_ShapeSets;
    std::vector<ProjectFence> m_Fences;
    std::optional<ProjectFileEntry> m_WelcomeEntry;
    ProjectCamera m_Camera;
    float m_EyeAngle = 6.0f;
    float m_LineWidth = 2.0f;
    float m_VertexRadius = 3.0f;
    float m_PointRadius = 3.0f;
    bool m_FillPolygons = false;
    int m_FillOpacity = 25;
    bool m_EditAttributes = true;
    std::uint8_t m_SnapElementsMask = 4;
    std::uint8_t m_SnapMode = 1;
    QString m_LabelAttrPoint;
    QString m_LabelAttrPolyline;
    QString m_LabelAttrPolygon;
    int m_LabelTextSize = 10;
    korvane::GcpLabelMode m_LabelGcp = GcpLabelMode::None;
    int m_SnapRadiusPx = 12;
    double m_VertexCoincidenceToleranceM = 0.0005;
    bool m_ConformingSnapInsert = true;
    korvane::ClassificationMask m_ClassificationMask;
    korvane::ClassificationPalette m_ClassificationColors;
    QColor m_ProfileBackgroundColor;
    LayerTable m_LayerCatalog;
    QString m_LayerCatalogSourcePath;
    int m_CurrentLayerCode = -1;
    std::set<int> m_HiddenLayers;
    std::vector<QString> m_AttributeSchema;
    GeometryBundlePaths m_BundlePaths;
    bool m_GeometryBundleVisible = true;
    CurrentSinkKind m_CurrentSinkKind = CurrentSinkKind::Bundle;
    std::string m_CurrentSinkExternalFileId;
    std::string m_CurrentSinkSetId;
    PendingAttributeEdits m_PendingAttributeEdits;
};

} // namespace korvane
