/*
 * Runs file loads one at a time: Enqueue appends jobs to m_Waiting, and StartNext moves the front
 * one into m_Current and either imports it on a worker QThread first or hands it straight to the
 * shared OctreeConverter. Completions come back as signals on the GUI thread; OnImportDone chains
 * an import into its conversion, and OnFinished ends the job, starts the next and reports. Stopped
 * imports are recognised by the m_ImportRun tag and stopped conversions by the m_StaleRuns count,
 * so their late reports are dropped.
 */
#include "mainwindow/files/ConversionQueue.h"

#include "converter/CompanionFolders.h"
#include "converter/OctreeConverter.h"
#include "converter/OctreeFreshness.h"
#include "core/logging/LogStream.h"

#include <QFile>
#include <QThread>

#include <algorithm>

namespace korvane {

ConversionQueue::ConversionQueue(QObject* parent)
    : QObject(parent)
    , m_Converter(new OctreeConverter(this))
{
    connect(m_Converter, &OctreeConverter::ProgressUpdated, this, &ConversionQueue::OnProgress);
    connect(m_Converter, &OctreeConverter::PhaseChanged, this, &ConversionQueue::OnPhase);
    connect(m_Converter, &OctreeConverter::ConversionFinished, this,
            [this](bool success, std::string error) { OnFinished(success, error); });
}

ConversionQueue::~ConversionQueue()
{
    // Each remaining thread is joined before deletion and its temporary LAS removed, since its
    // finished handler, tied to this queue, will no longer run.
    CancelAll();
    // Every import is a dropped one by now.
    for (const auto& [thread, tempLas] : m_ImportThreads) {
        thread->wait();
        delete thread;
        QFile::remove(tempLas);
    }
}

void ConversionQueue::Enqueue(const std::string& fileId, const std::string& sourcePath,
                              const std::string& octreeFolder)
{
    SourceImport none;
    none.sourcePath = QString::fromStdString(sourcePath);
    Enqueue(fileId, sourcePath, octreeFolder, none);
}

void ConversionQueue::Enqueue(const std::string& fileId, const std::string& sourcePath,
                              const std::string& octreeFolder, const SourceImport& import)
{
    // A file already running or waiting is not queued again.
    if (Contains(fileId))
        return;
    ConversionJob job{fileId, sourcePath, sourcePath, octreeFolder, {}, import};
    // With an import, the converter reads the temporary LAS, and the same path is recorded for
    // removal when the job ends.
    if (import.kind != SourceImport::Kind::None) {
        job.lasPath = import.tempLasPath.toStdString();
        job.tempLasPath = job.lasPath;
    }
    m_Waiting.push_back(std::move(job));
    // Starts at once when idle; StartNext still waits while held.
    if (!m_Current)
        StartNext();
}

bool ConversionQueue::Contains(const std::string& fileId) const
{
    if (m_Current && m_Current->fileId == fileId)
        return true;
    return std::any_of(m_Waiting.begin(), m_Waiting.end(),
                       [&](const ConversionJob& job) { return job.fileId == fileId; });
}

void ConversionQueue::RemoveTemporaries(const ConversionJob& job)
{
    if (!job.tempLasPath.empty())
        QFile::remove(QString::fromStdString(job.tempLasPath));
}

bool ConversionQueue::Cancel(const std::string& fileId)
{
    const auto waiting = std::find_if(m_Waiting.begin(), m_Waiting.end(),
                                      [&](const ConversionJob& job) { return job.fileId == fileId; });
    if (waiting != m_Waiting.end()) {
        m_Waiting.erase(waiting);
        return true;
    }
    if (!m_Current || m_Current->fileId != fileId)
        return false;
    // StopCurrent clears m_Current, so StartNext can take the next job.
    StopCurrent();
    StartNext();
    return true;
}

void ConversionQueue::CancelAll()
{
    m_Waiting.clear();
    if (m_Current)
        StopCurrent();
}

void ConversionQueue::StopCurrent()
{
    logging::LogInfoText(QStringLiteral("[convert] cancelled %1").arg(QString::fromStdString(m_Current->sourcePath)));
    if (m_Importing) {
        // The import cannot be interrupted; its result is dropped and its
        // temporary file removed once it ends.
        ++m_ImportRun;
        m_Importing = false;
        m_ImportDeferred = false;
    } else {
        m_Converter->Cancel();
        // The converter's completion for this run is still to come; counting it lets OnFinished
        // drop it.
        ++m_StaleRuns;
        RemoveTemporaries(*m_Current);
    }
    m_Current.reset();
}

void ConversionQueue::SetHeld(bool held)
{
    m_Held = held;
    if (!held)
        StartNext();
}

void ConversionQueue::StartNext()
{
    if (m_Held || m_Current || m_Waiting.empty())
        return;
    m_Current = m_Waiting.front();
    m_Waiting.pop_front();
    // Kept in a local so JobStarted names this job even if m_Current has changed by the emit.
    const std::string fileId = m_Current->fileId;
    if (m_Current->import.kind != SourceImport::Kind::None)
        StartImport();
    else
        StartConversion();
    emit JobStarted(fileId);
}

void ConversionQueue::StartImport()
{
    m_Importing = true;
    const QString tempLas = m_Current->import.tempLasPath;
    // A dropped import still writing the same temporary LAS defers this one; that import's
    // finished handler starts it.
    m_ImportDeferred = std::any_of(m_ImportThreads.begin(), m_ImportThreads.end(),
                                   [&](const auto& entry) { return entry.second == tempLas; });
    if (!m_ImportDeferred)
        RunImport();
}

void ConversionQueue::RunImport()
{
    // Each run takes a new tag; StopCurrent bumps the tag too, so any earlier run's handler sees a
    // mismatch.
    const std::uint64_t run = ++m_ImportRun;
    const SourceImport import = m_Current->import;
    logging::LogInfoText(SourceImportStatus(import));
    // The result is shared between the worker and the finished handler, so it outlives whichever
    // ends first.
    auto result = std::make_shared<SourceImportResult>();
    QThread* thread = QThread::create([import, result] { *result = RunSourceImport(import); });
    thread->setObjectName(QStringLiteral("korvane-import"));
    m_ImportThreads.emplace_back(thread, import.tempLasPath);
    connect(thread, &QThread::finished, this, [this, thread, run, result, import] {
        m_ImportThreads.erase(std::remove_if(m_ImportThreads.begin(), m_ImportThreads.end(),
                                             [thread](const auto& entry) { return entry.first == thread; }),
                              m_ImportThreads.end());
        thread->deleteLater();
        // Dropped when the run was stopped, when nothing runs, or while the current job's import
        // is deferred; its temporary file is removed either way.
        if (run != m_ImportRun || !m_Current || m_ImportDeferred) {
            QFile::remove(import.tempLasPath);
            logging::LogInfoText(QStringLiteral("[convert] dropped import of %1 ended; %2 removed")
                                     .arg(import.sourcePath, import.tempLasPath));
            // The deferred import starts only if the current job's temporary path is the one just
            // freed. Example: file A stopped mid-import and queued again defers, then runs here.
            if (m_ImportDeferred && m_Current && m_Current->import.tempLasPath == import.tempLasPath) {
                m_ImportDeferred = false;
                RunImport();
            }
            return;
        }
        OnImportDone(run, *result);
    });
    thread->start();
}

void ConversionQueue::OnImportDone(std::uint64_t, const SourceImportResult& result)
{
    m_Importing = false;
    const ConversionJob job = *m_Current;
    // A failed import ends the job: the next one starts before ImportFinished goes out.
    if (!result.ok) {
        m_Current.reset();
        StartNext();
        emit ImportFinished(job.fileId, result);
        return;
    }
    emit ImportFinished(job.fileId, result);
    // A receiver may have cancelled the job meanwhile.
    if (m_Current && m_Current->fileId == job.fileId && !m_Importing)
        StartConversion();
}

void ConversionQueue::StartConversion()
{
    logging::LogInfoText(QStringLiteral("[convert] start %1 -> %2")
                             .arg(QString::fromStdString(m_Current->lasPath),
                                  QString::fromStdString(m_Current->octreeFolder)));
    // Cleared so CurrentPhase stays empty until this run's first report.
    m_Phase.clear();
    m_Converter->Convert(m_Current->lasPath, m_Current->octreeFolder);
}

void ConversionQueue::OnProgress(int percent)
{
    // Reports are dropped while a stopped run's completion is pending, when nothing runs, and
    // during an import.
    if (m_StaleRuns > 0 || !m_Current || m_Importing)
        return;
    emit JobProgress(m_Current->fileId, percent);
}

void ConversionQueue::OnPhase(const QString& phase)
{
    if (m_StaleRuns > 0 || !m_Current || m_Importing)
        return;
    m_Phase = phase;
    emit JobPhase(m_Current->fileId, phase);
}

void ConversionQueue::OnFinished(bool success, const std::string& error)
{
    // Example: run A stopped (count 1) and run B started; A's completion arrives first, the count
    // drops to 0 and it is ignored, so B's completion ends B.
    if (m_StaleRuns > 0) {
        --m_StaleRuns;
        return;
    }
    // A refusal of a conversion started outside the queue is not a job's end.
    if (!m_Current || m_Importing)
        return;
    const ConversionJob job = *m_Current;
    m_Current.reset();
    RemoveTemporaries(job);
    // The folder names the file it was built from; only an octree made from
    // the source itself carries its fingerprint: a temporary LAS says nothing
    // about the file it came from.
    if (success) {
        if (job.lasPath == job.sourcePath)
            WriteOctreeSourceStamp(job.sourcePath, job.octreeFolder);
        ClaimCompanionFolder(CompanionKind::Octree, job.sourcePath, job.octreeFolder);
    }
    // The next job starts before the news goes out, so a receiver that
    // queues more work finds the queue moving.
    StartNext();
    emit JobFinished(job.fileId, job.octreeFolder, success, QString::fromStdString(error));
}

} // namespace korvane
