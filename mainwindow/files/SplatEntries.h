#pragma once

#include "core/SplatSet.h"
#include "core/Vec3d.h"
#include "mainwindow/clouds/LoadedCloud.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QThread;

namespace korvane {

class FileLoading;
class ProjectDocument;
class UserPrompts;
class ViewerWidget;

// The splats of a Gaussian splat capture (PLY, .splat, SPZ, SOG), drawn over
// its octree within the user's splat budget, and the capture's import
// transform (a whole-number scale and an optional new centre), whose change
// rebuilds the file. The splat cache is built and read on a worker thread;
// an unreadable one is logged and the file stays a point cloud.
class SplatEntries : public QObject
{
    Q_OBJECT

public:
    struct Host {
        std::function<void(const QString&)> toastInfo;
        std::function<void(const QString&)> toastError;
        // True while an edge-detection job runs.
        std::function<bool()> edgeDetectionBusy;
    };

    SplatEntries(ProjectDocument& document, LoadedClouds& clouds, FileLoading& files, UserPrompts& prompts,
                 Host host, QObject* parent = nullptr);
    ~SplatEntries() override;

    void SetViewer(ViewerWidget* viewer) { m_Viewer = viewer; }

    // Starts loading the file's splats; false when the file has none to
    // give (another suffix, a plain point file).
    bool LoadSplats(const std::string& id, const QString& sourcePath, const QString& octreeFolder);
    // Every loaded splat cloud again, after the budget changed.
    void ReloadAll();
    bool IsLoading(const std::string& id) const;

    bool ApplySplatTransform(const std::string& id, int scale, bool hasTarget, const Vec3d& target);
    bool OnSplatScaleRequested(const std::string& id, int factor);
    void OnSplatMoveRequested(const std::string& id);

    // "%1 is still being imported. Try again when it has loaded." or empty.
    QString ImportRefusal(const std::string& id) const;

signals:
    // The file's splats are ready: `kept` of the cache's `total`.
    void SplatsLoaded(std::string id, quint64 kept, quint64 total);

private:
    struct Job;
    void OnJobDone(const std::shared_ptr<Job>& job);

    ProjectDocument& m_Document;
    LoadedClouds& m_Clouds;
    FileLoading& m_Files;
    UserPrompts& m_Prompts;
    Host m_Host;
    ViewerWidget* m_Viewer = nullptr;
    std::vector<std::shared_ptr<Job>> m_Jobs;
};

} // namespace korvane
