/*
 * Loads DXF and DWG drawings as line geometry: Load shows a fresh .kvlines cache at once, and
 * otherwise StartConversion runs the converter on a QThread per file id. Jobs live in m_Jobs under
 * their id, each tagged with a serial; OnConversionDone takes a job back on the GUI thread when
 * its thread finishes, then ShowCache reads the cache into a LoadedCloud and hands it to the
 * viewer and the loaded clouds. Stop and StopAll cancel and join jobs, driven by FileLoading's
 * unload signals and the progress window's Cancel, and SyncProgressWindow follows every change to
 * m_Jobs.
 */
#include "mainwindow/files/CadEntries.h"

#include "core/logging/LogStream.h"
#include "mainwindow/export/ReplaceFile.h"
#include "mainwindow/files/FileLoading.h"
#include "project/ProjectDocument.h"
#include "vectorstore/CadConvertLauncher.h"
#include "vectorstore/CadConvertMessages.h"
#include "vectorstore/Kvlines.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>

namespace korvane {

namespace {

// A drawing that korvane-cad-convert has not converted by then is taken as
// one it cannot finish.
constexpr int kDefaultTimeoutMs = 5 * 60 * 1000;

} // namespace

// One running conversion. The worker reads only the paths and the limits and
// writes only `ok` and `error`, which the GUI thread reads after `finished`.
struct CadEntries::Job {
    QString path;
    // Numbered from m_LastSerial, so a completion for an earlier job under the same id is told
    // apart from the job now there.
    quint64 serial = 0;
    bool quietFailures = false;
    bool moveCamera = true;
    // Reaches the launcher by pointer through CadConvertLimits; the Job outlives its thread, which
    // every path joins before destroying it.
    std::atomic<bool> cancel{false};
    bool ok = false;
    std::string error;
    CadConvertReport report;
    // Owned by the job; deleted only after wait() returns, in Stop, OnConversionDone or the
    // destructor.
    QThread* thread = nullptr;
};

CadEntries::CadEntries(ProjectDocument& document, LoadedClouds& clouds, FileLoading& files, FrameCamera frame,
                       QObject* parent)
    : QObject(parent)
    , m_Document(document)
    , m_Clouds(clouds)
    , m_Files(files)
    , m_Frame(std::move(frame))
    , m_TimeoutMs(kDefaultTimeoutMs)
{
    // Unloading one entry stops only its conversion; ShowCache's own UnloadEntry also lands here,
    // after the job has left m_Jobs, so it does nothing then.
    connect(&m_Files, &FileLoading::EntryUnloading, this, [this](const std::string& id) { Stop(id); });
    connect(&m_Files, &FileLoading::AllUnloading, this, &CadEntries::StopAll);
}

CadEntries::~CadEntries()
{
    // The dialog goes first; the loop then cancels and joins every thread, so no worker still
    // writes into a Job when m_Jobs is destroyed.
    delete m_Progress.data();
    // The file loading may be gone already: only the threads are stopped.
    for (auto& [id, job] : m_Jobs) {
        job->cancel.store(true);
        job->thread->wait();
        delete job->thread;
    }
}

// True means the file is handled here, even when the converter is missing and the load is reported
// failed; the suffix match is case-sensitive, so only lower-case "dxf" and "dwg" are taken.
bool CadEntries::Load(const std::string& id, const QString& absolutePath, const QString& suffix)
{
    if (suffix != QLatin1String("dxf") && suffix != QLatin1String("dwg"))
        return false;
    // The window is brought up to date before a possibly long conversion.
    QCoreApplication::processEvents();
    if (!IsCadConvertAvailable()) {
        m_Files.ReportLoadFailure(
            id, tr("CAD Converter Missing"),
            tr("The korvane-cad-convert helper tool was not found next to the application binary. DXF/DWG files "
               "cannot be loaded.\n\nExpected location:\n%1")
                .arg(QString::fromStdString(CadConvertPath())));
        return true;
    }
    const std::string cache = KvlinesPathFor(absolutePath.toStdString());
    // A fresh cache is shown without the converter, moving the camera only when error boxes are
    // not suppressed.
    if (IsCacheUpToDate(absolutePath.toStdString(), cache)) {
        ShowCache(id, absolutePath, !m_Files.ErrorBoxesSuppressed());
        return true;
    }
    StartConversion(id, absolutePath, m_Files.ErrorBoxesSuppressed());
    return true;
}

void CadEntries::StartConversion(const std::string& id, const QString& path, bool quietFailures)
{
    // Stopping first keeps at most one job per id.
    Stop(id);
    auto job = std::make_unique<Job>();
    job->path = path;
    job->serial = ++m_LastSerial;
    job->quietFailures = quietFailures;
    // A project being opened keeps its stored view.
    job->moveCamera = !quietFailures;
    // The worker gets a raw pointer: the Job moves into m_Jobs below but keeps its address, being
    // held by unique_ptr.
    Job* running = job.get();
    const std::string source = path.toStdString();
    const std::string cache = KvlinesPathFor(source);
    const std::string partial = PartialPathFor(QString::fromStdString(cache)).toStdString();
    const CadConvertLimits limits{m_TimeoutMs, &running->cancel};
    // Converts into the partial file and renames it over the cache only on success; on failure the
    // partial is removed, so a half-written cache never gets the cache's name.
    running->thread = QThread::create([running, source, cache, partial, limits] {
        running->ok = RunCadConvert(source, partial, &running->error, limits, &running->report)
                      && ReplaceFile(partial, cache, &running->error);
        if (!running->ok)
            QFile::remove(QString::fromStdString(partial));
    });
    connect(running->thread, &QThread::finished, this,
            [this, id, serial = running->serial] { OnConversionDone(id, serial); });
    m_Jobs[id] = std::move(job);
    logging::LogInfoText(QStringLiteral("[load] converting drawing %1").arg(path));
    m_Files.SetFileProgress(id, 0);
    // The job is in m_Jobs before the thread starts, so the progress window lists it and its
    // finished signal finds it unless it was stopped.
    running->thread->start();
    SyncProgressWindow();
}

void CadEntries::OnConversionDone(const std::string& id, quint64 serial)
{
    const auto it = m_Jobs.find(id);
    if (it == m_Jobs.end() || it->second->serial != serial)
        return; // stopped: Stop has taken the job away
    std::unique_ptr<Job> done = std::move(it->second);
    m_Jobs.erase(it);
    // finished is emitted while the thread is still ending, so it is joined before deletion.
    done->thread->wait();
    delete done->thread;
    m_Files.SetFileProgress(id, -1);
    SyncProgressWindow();
    // A file removed from the project meanwhile is neither shown nor reported.
    if (!m_Document.FindFile(id))
        return;
    const auto quiet = m_Files.QuietErrorBoxes(done->quietFailures);
    if (!done->report.messages.empty())
        logging::LogInfoText(QStringLiteral("[load] korvane-cad-convert on %1 (exit code %2): %3")
                                 .arg(done->path)
                                 .arg(done->report.exitCode)
                                 .arg(QString::fromStdString(done->report.messages).replace(QLatin1Char('\n'), u' ')));
    if (!done->ok) {
        // No partial or stale cache survives a failed conversion.
        QFile::remove(QString::fromStdString(KvlinesPathFor(done->path.toStdString())));
        // The converter's own refusal text, when there is one, is shown in place of the error
        // string.
        const QString refusal = DescribeCadRefusal(done->path, done->report);
        m_Files.ReportLoadFailure(id, tr("CAD Conversion Error"),
                                  tr("Failed to convert CAD file:\n%1\n\n%2")
                                      .arg(QFileInfo(done->path).fileName(),
                                           refusal.isEmpty() ? QString::fromStdString(done->error) : refusal));
        return;
    }
    // The drawing may have been read with errors; ShowCache then shows it with a warning, or fails
    // when no polyline survived.
    ShowCache(id, done->path, done->moveCamera, DescribeCadReadErrors(done->report));
}

// Reads the cache fully into a new LoadedCloud before touching the existing entry, so a read
// failure leaves what is shown as it was.
bool CadEntries::ShowCache(const std::string& id, const QString& path, bool moveCamera, const QString& readErrors)
{
    const QString cache = QString::fromStdString(KvlinesPathFor(path.toStdString()));
    auto cloud = std::make_unique<LoadedCloud>();
    cloud->id = id;
    cloud->path = path.toStdString();
    cloud->geometry = std::make_unique<LineGeometry>();
    std::string error;
    if (!ReadKvlines(cache.toStdString(), *cloud->geometry, &error)) {
        m_Files.ReportLoadFailure(id, tr("CAD Load Error"),
                                  tr("Failed to read converted CAD cache:\n%1\n\n%2")
                                      .arg(cache, QString::fromStdString(error)));
        return false;
    }
    const QString name = QFileInfo(path).fileName();
    if (!readErrors.isEmpty()) {
        // A drawing read with errors keeps no cache, so that every load
        // converts it again and says so again.
        QFile::remove(cache);
        if (cloud->geometry->m_Polylines.empty()) {
            m_Files.ReportLoadFailure(id, tr("CAD Conversion Error"),
                                      tr("Failed to convert CAD file:\n%1\n\n%2")
                                          .arg(name, tr("No polyline could be read from the drawing.")
                                                         + QLatin1Char(' ') + readErrors));
            return false;
        }
    }
    // The old entry for this id is unloaded so m_Clouds never holds two clouds for it.
    m_Files.UnloadEntry(id);
    const LineGeometry& geometry = *cloud->geometry;
    // Min x, y, z then max x, y, z: the order cloud->bounds and BoundingBox take here.
    const double bounds[6] = {geometry.m_BoundsMin[0], geometry.m_BoundsMin[1], geometry.m_BoundsMin[2],
                              geometry.m_BoundsMax[0], geometry.m_BoundsMax[1], geometry.m_BoundsMax[2]};
    std::copy(std::begin(bounds), std::end(bounds), cloud->bounds);
    if (moveCamera && m_Frame)
        m_Frame(BoundingBox{bounds[0], bounds[1], bounds[2], bounds[3], bounds[4], bounds[5]});
    const ProjectFileEntry* file = m_Document.FindFile(id);
    cloud->visible = !file || file->visible;
    if (m_Viewer) {
        PointCloudGLWidget* gl = m_Viewer->GlWidget();
        gl->SetLineGeometry(id, geometry);
        if (!cloud->visible)
            gl->SetCloudVisible(id, false);
        gl->update();
    }
    logging::LogInfoText(QStringLiteral("[load] drawing %1: %2 polylines")
                             .arg(path)
                             .arg(geometry.m_Polylines.size()));
    m_Clouds.push_back(std::move(cloud));
    m_Files.EntryLoaded(id);
    // The warning comes after EntryLoaded: the drawing counts as loaded though incomplete.
    if (!readErrors.isEmpty())
        m_Files.ReportLoadWarning(tr("CAD Drawing Incomplete"),
                                  tr("%1 was read with errors: some of its entities may be missing.\n\n%2")
                                      .arg(name, readErrors));
    return true;
}

// id is taken by value because StopAll passes a reference to a key of m_Jobs, which is erased
// below.
void CadEntries::Stop(std::string id)
{
    const auto it = m_Jobs.find(id);
    if (it == m_Jobs.end())
        return;
    std::unique_ptr<Job> job = std::move(it->second);
    m_Jobs.erase(it);
    job->cancel.store(true);
    // The launcher sees the flag within a tenth of a second and kills the run.
    job->thread->wait();
    delete job->thread;
    m_Files.SetFileProgress(id, -1);
    SyncProgressWindow();
}

void CadEntries::StopAll()
{
    // Each Stop erases one job, so the loop runs until the map is empty rather than iterating it.
    while (!m_Jobs.empty())
        Stop(m_Jobs.begin()->first);
}

QProgressDialog* CadEntries::ProgressWindow() const
{
    return m_Progress;
}

void CadEntries::CancelConversions()
{
    // Ids and paths are copied first, since StopAll discards the jobs.
    std::vector<std::pair<std::string, QString>> cancelled;
    for (const auto& [id, job] : m_Jobs)
        cancelled.emplace_back(id, job->path);
    StopAll();
    // The rows say why the drawings are missing; the user asked, so no box.
    const auto quiet = m_Files.QuietErrorBoxes();
    for (const auto& [id, path] : cancelled) {
        logging::LogInfoText(QStringLiteral("[load] conversion of drawing %1 cancelled").arg(path));
        // Only files still in the project get a failure row.
        if (m_Document.FindFile(id))
            m_Files.ReportLoadFailure(id, tr("CAD Conversion Cancelled"),
                                      tr("The conversion of %1 was cancelled. Reopen the project to convert it again.")
                                          .arg(QFileInfo(path).fileName()));
    }
}

void CadEntries::SyncProgressWindow()
{
    // With no jobs the window is closed and forgotten, so the next conversion builds a new one.
    if (m_Jobs.empty()) {
        if (m_Progress) {
            // Closing must not read as the user's Cancel.
            disconnect(m_Progress, &QProgressDialog::canceled, this, nullptr);
            m_Progress->deleteLater();
            m_Progress.clear();
        }
        return;
    }
    if (!m_Progress) {
        // Built once and reused while any job runs; a null m_DialogParent gives a top-level
        // window.
        m_Progress = new QProgressDialog(m_DialogParent);
        m_Progress->setObjectName(QStringLiteral("dialog.cad-convert"));
        m_Progress->setWindowTitle(tr("Loading Drawings"));
        auto* cancel = new QPushButton(tr("Cancel"), m_Progress);
        cancel->setObjectName(QStringLiteral("dialog.cad-convert.cancel"));
        m_Progress->setCancelButton(cancel);
        // Busy: korvane-cad-convert reports no progress of its own.
        m_Progress->setRange(0, 0);
        m_Progress->setMinimumDuration(0);
        // Only SyncProgressWindow closes the window.
        m_Progress->setAutoClose(false);
        m_Progress->setAutoReset(false);
        // The window stays usable while drawings convert off the GUI thread.
        m_Progress->setWindowModality(Qt::NonModal);
        connect(m_Progress, &QProgressDialog::canceled, this, &CadEntries::CancelConversions);
    }
    QStringList names;
    for (const auto& [id, job] : m_Jobs)
        names << QFileInfo(job->path).fileName();
    // The label lists every converting drawing in m_Jobs order, that is sorted by file id.
    m_Progress->setLabelText(tr("Converting %1 with korvane-cad-convert…").arg(names.join(QStringLiteral(", "))));
    m_Progress->show();
}

} // namespace korvane
