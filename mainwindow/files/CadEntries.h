#pragma once

#include "core/BoundingBox.h"
#include "mainwindow/clouds/LoadedCloud.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QThread;

namespace korvane {

class FileLoading;
class ProjectDocument;
class ViewerWidget;

// Shows a project's DXF and DWG drawings as vector lines. korvane-cad-convert
// turns a drawing into its .kvlines cache beside it on a worker thread, with
// a time limit; the cache is written under a temporary name and takes its
// real name only when complete, so a stopped or failed run never leaves a
// cache that looks fresh. Unloading the file or closing the project stops
// its run. GUI thread only.
class CadEntries : public QObject
{
    Q_OBJECT

public:
    using FrameCamera = std::function<void(const BoundingBox&)>;

    CadEntries(ProjectDocument& document, LoadedClouds& clouds, FileLoading& files, FrameCamera frame,
               QObject* parent = nullptr);
    ~CadEntries() override;

    void SetViewer(ViewerWidget* viewer) { m_Viewer = viewer; }
    // Time limit of one converter run.
    void SetConverterTimeoutMs(int milliseconds) { m_TimeoutMs = milliseconds; }

    // Takes "dxf" and "dwg" files: shows a fresh cache at once, otherwise
    // starts the conversion. False for other suffixes.
    bool Load(const std::string& id, const QString& absolutePath, const QString& suffix);
    bool IsConverting(const std::string& id) const { return m_Jobs.contains(id); }

signals:
    // A drawing's geometry reached the viewport (or the loaded entries
    // without one).
    void DrawingShown(std::string id);

private:
    struct Job;

    void StartConversion(const std::string& id, const QString& path, bool quietFailures);
    void OnConversionDone(const std::string& id, quint64 serial);
    bool ShowCache(const std::string& id, const QString& path, bool moveCamera);
    void Stop(std::string id);
    void StopAll();

    ProjectDocument& m_Document;
    LoadedClouds& m_Clouds;
    FileLoading& m_Files;
    FrameCamera m_Frame;
    ViewerWidget* m_Viewer = nullptr;
    int m_TimeoutMs;
    std::map<std::string, std::unique_ptr<Job>> m_Jobs;
    quint64 m_LastSerial = 0;
};

} // namespace korvane
