#pragma once

#include "core/BoundingBox.h"
#include "mainwindow/clouds/LoadedCloud.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QProgressDialog;
class QThread;
class QWidget;

namespace korvane {

class FileLoading;
class ProjectDocument;
class ViewerWidget;

// Shows a project's DXF and DWG drawings as vector lines. korvane-cad-convert
// turns a drawing into its .kvlines cache beside it on a worker thread, with
// a time limit; the cache is written under a temporary name and takes its
// real name only when complete, so a stopped or failed run never leaves a
// cache that looks fresh. Unloading the file or closing the project stops
// its run, and so does Cancel in the progress window shown while drawings
// convert. GUI thread only.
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
    // Parent of the progress window.
    void SetDialogParent(QWidget* parent) { m_DialogParent = parent; }

    // Takes "dxf" and "dwg" files: shows a fresh cache at once, otherwise
    // starts the conversion. False for other suffixes.
    bool Load(const std::string& id, const QString& absolutePath, const QString& suffix);
    bool IsConverting(const std::string& id) const { return m_Jobs.contains(id); }
    // The progress window, while drawings convert.
    QProgressDialog* ProgressWindow() const;
    // Stops every running conversion; each file is marked cancelled.
    void CancelConversions();

private:
    struct Job;

    void StartConversion(const std::string& id, const QString& path, bool quietFailures);
    void OnConversionDone(const std::string& id, quint64 serial);
    // `readErrors`: what is wrong with a drawing the converter read with errors.
    bool ShowCache(const std::string& id, const QString& path, bool moveCamera, const QString& readErrors = {});
    void Stop(std::string id);
    void StopAll();
    // Shows, updates or closes the progress window to match the jobs.
    void SyncProgressWindow();

    ProjectDocument& m_Document;
    LoadedClouds& m_Clouds;
    FileLoading& m_Files;
    FrameCamera m_Frame;
    ViewerWidget* m_Viewer = nullptr;
    int m_TimeoutMs;
    std::map<std::string, std::unique_ptr<Job>> m_Jobs;
    quint64 m_LastSerial = 0;
    QPointer<QWidget> m_DialogParent;
    QPointer<QProgressDialog> m_Progress;
};

} // namespace korvane
