#pragma once

#include "core/BoundingBox.h"
#include "mainwindow/clouds/LoadedCloud.h"
#include "mainwindow/files/FarClouds.h"
#include "mainwindow/files/SourceImport.h"
#include "project/ProjectDocument.h"

#include <QHash>
#include <QSet>
#include <QObject>
#include <QScopeGuard>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace korvane {

class ConversionQueue;
class WindowPrompts;
class ViewerWidget;

// Brings the project's files into the window: adds them to the project,
// opens a fresh octree at once, queues the conversion of a LAS/LAZ file whose
// octree is missing or stale and opens the result, reads shapefiles (the
// bundle slots among them), and keeps each file's load error and progress.
// GUI thread only; conversions run on the queue's thread.
class FileLoading : public QObject
{
    Q_OBJECT

public:
    FileLoading(ProjectDocument& document, LoadedClouds& clouds, WindowPrompts& prompts,
                QObject* parent = nullptr);
    ~FileLoading() override;

    // May stay null (tests): octrees are then read but not drawn.
    void SetViewer(ViewerWidget* viewer) { m_Viewer = viewer; }
    using FrameCamera = std::function<void(const BoundingBox&)>;
    void SetFrameCamera(FrameCamera frame) { m_FrameCamera = std::move(frame); }

    // Adds the files to the open project and starts loading them; returns the
    // ids of the files added. Files already in the project are skipped.
    std::vector<std::string> AddFiles(const QStringList& paths);
    // Starts loading one project file by its format.
    void LoadCloudEntry(const std::string& id, const QString& absolutePath);
    // The one way a load failure is reported: kept as the file's error and,
    // unless a project is being opened, shown in a box.
    void ReportLoadFailure(const std::string& id, const QString& title, const QString& text);
    // A file that loaded but may lack part of its content: logged and,
    // unless boxes are suppressed, shown as a warning.
    void ReportLoadWarning(const QString& title, const QString& text);
    // Opens an existing octree folder as the file's entry, without a
    // freshness test or conversion.
    bool LoadOctreeEntry(const std::string& id, const std::string& sourcePath, const std::string& octreeFolder)
    {
        return OpenOctree(id, sourcePath, octreeFolder);
    }
    // Loads the bundle's three slots under their fixed identifiers.
    void LoadBundleSlots();
    // Reads a loaded shapefile entry again from its file, leaving the camera.
    void ReloadShapefileEntry(const std::string& id, const QString& path) { LoadShapefileEntry(id, path, false); }

    // Stops the file's conversion and frees what it holds in the window.
    void UnloadEntry(const std::string& id);
    // Stops every conversion and frees every loaded entry.
    void UnloadAll();

    // While the returned guard lives, failures keep no box when `quiet` is
    // set (boxes already suppressed stay so). A load started while a project
    // opened reports through it as quietly when its work ends later.
    [[nodiscard]] auto QuietErrorBoxes(bool quiet = true)
    {
        const bool before = m_SuppressErrorBoxes;
        m_SuppressErrorBoxes = before || quiet;
        return qScopeGuard([this, before] { m_SuppressErrorBoxes = before; });
    }
    // Set while an opened project's files are started: failures are kept
    // without boxes and no cloud is hidden for lying far away.
    void SetOpeningProject(bool opening)
    {
        m_OpeningProject = opening;
        m_SuppressErrorBoxes = opening;
    }
    bool IsOpeningProject() const { return m_OpeningProject; }
    // Set while a shapefile set's members load: none of them moves the view.
    void SetAddingShapeSet(bool adding) { m_AddingShapeSet = adding; }
    // The loaded shapefiles (bundle slots and imported ones) in load order.
    std::vector<std::string> LoadedShapefilePaths() const;
    // Names the point files lying more than 100 km from the rest in the
    // viewport's banner; an empty banner hides it.
    void UpdateFarRegionBanner();
    // The file is about to leave the project: the clouds hidden only because
    // it lay far from them show again, so that the view can turn to them and
    // the project stores them as shown.
    void ShowCloudsHiddenFor(const std::string& id);
    bool ErrorBoxesSuppressed() const { return m_SuppressErrorBoxes; }

    // Loaders of further kinds (drawings, orthophotos): asked in turn for a
    // file no built-in loader takes; true when one took it.
    using KindLoader = std::function<bool(const std::string& id, const QString& absolutePath, const QString& suffix)>;
    void AddKindLoader(KindLoader loader) { m_KindLoaders.push_back(std::move(loader)); }
    // A loader's news: the file's progress (negative: none) and its entry
    // appended to the loaded clouds.
    void SetFileProgress(const std::string& id, int percent);
    void EntryLoaded(const std::string& id);
    const QHash<QString, QString>& LoadErrors() const { return m_LoadErrors; }
    const QHash<QString, int>& FileProgress() const { return m_FileProgress; }
    ConversionQueue& Conversions() { return *m_Queue; }
    const LoadedClouds& Clouds() const { return m_Clouds; }
    bool IsConverting() const;

    // A cloud's first node reached the graphics card: it takes its stored
    // colour mode, or a default chosen from what the file holds, which the
    // project then keeps.
    void ApplyFirstUploadColorMode(const std::string& id, bool hasClassification);

    static bool IsPointCloudFile(const QString& path);
    static bool IsRenderableFile(const QString& path);

signals:
    // A file's error, progress or loaded state changed.
    void FileStateChanged(std::string id);
    void CloudOpened(std::string id);
    // Clouds far from a newly opened one were hidden; the text says which.
    void FarCloudsHidden(QString notice);
    // About to free the file's entry, or every entry: loaders stop what
    // they still run for it.
    void EntryUnloading(std::string id);
    void AllUnloading();

private:
    void OnConversionProgress(const std::string& id, int percent);
    void OnImportFinished(const std::string& id, const SourceImportResult& result);
    // False when the user drops a LAS/LAZ file that lies far from the clouds.
    bool AcceptCrossRegion(const QString& path);
    // False when the column mapping was cancelled; `init` fills the entry.
    bool AskTextColumns(const QString& path, ProjectDocument::FileInitializer& init, int& role);
    std::vector<PlacedCloud> PlacedClouds(bool pointCloudsOnly) const;
    void AutoHideFarClouds(const std::string& newId);
    void OnConversionFinished(const std::string& id, const std::string& octreeFolder, bool success,
                              const QString& error);
    bool OpenOctree(const std::string& id, const std::string& sourcePath, const std::string& octreeFolder);
    // Reads the shapefile and shows it; the camera frames it when asked and
    // it holds records (the bundle's own slots never move the view).
    bool LoadShapefileEntry(const std::string& id, const QString& path, bool frameCamera);
    void DetachFromViewer(LoadedCloud& cloud);

    ProjectDocument& m_Document;
    LoadedClouds& m_Clouds;
    WindowPrompts& m_Prompts;
    ViewerWidget* m_Viewer = nullptr;
    FrameCamera m_FrameCamera;
    ConversionQueue* m_Queue;
    QHash<QString, QString> m_LoadErrors;
    QHash<QString, int> m_FileProgress;
    bool m_SuppressErrorBoxes = false;
    bool m_OpeningProject = false;
    bool m_AddingShapeSet = false;
    // Splat captures converted but not yet opened: their centre before the transform.
    QHash<QString, std::array<double, 3>> m_PendingSplatCenters;
    // A text file's point names, from its import until its octree opens.
    QHash<QString, std::vector<QString>> m_PendingPointNames;
    // Conversions queued while failures were kept quiet (a project being
    // opened): they fail as quietly when they end later.
    QSet<QString> m_QuietConversions;
    std::vector<KindLoader> m_KindLoaders;
    FarHiddenClouds m_FarHidden;
    // Set while the far rule itself hides or shows clouds: every other
    // change of a cloud's visibility is the user's.
    bool m_FarRuleActing = false;
};

} // namespace korvane
