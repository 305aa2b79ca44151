#pragma once

#include "mainwindow/files/SourceImport.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QThread;

namespace korvane {

class OctreeConverter;

// One project file waiting for, or going through, its load: first the import
// to a temporary LAS when the file is not LAS/LAZ, then the octree conversion.
struct ConversionJob {
    std::string fileId;
    std::string sourcePath;
    // What the converter reads: the source itself, or the temporary LAS.
    std::string lasPath;
    std::string octreeFolder;
    // Deleted when the job ends or is dropped.
    std::string tempLasPath;
    SourceImport import;
};

// Loads of the project's files, one at a time in the order queued. A job's
// import runs on a worker thread and its octree conversion on the converter's
// thread, so the window never waits on either. Every job ends with exactly one
// ImportFailed or JobFinished (unless cancelled); a cancelled job's late
// reports never reach the job that runs after it.
class ConversionQueue : public QObject
{
    Q_OBJECT

public:
    explicit ConversionQueue(QObject* parent = nullptr);
    // Waits for a running import, whose result is then dropped.
    ~ConversionQueue() override;

    // A LAS/LAZ file converted directly.
    void Enqueue(const std::string& fileId, const std::string& sourcePath, const std::string& octreeFolder);
    // A file imported first when `import` says so.
    void Enqueue(const std::string& fileId, const std::string& sourcePath, const std::string& octreeFolder,
                 const SourceImport& import);
    // Drops the file's waiting job or stops its running one, with its
    // temporary files; true when there was one. The next job starts at once.
    bool Cancel(const std::string& fileId);
    // Drops every waiting job and stops the running one.
    void CancelAll();

    bool IsBusy() const { return m_Current.has_value() || !m_Waiting.empty(); }
    bool Contains(const std::string& fileId) const;
    const std::optional<ConversionJob>& Current() const { return m_Current; }
    std::size_t WaitingCount() const { return m_Waiting.size(); }
    bool IsImporting() const { return m_Current && m_Importing; }
    // What the running conversion is doing ("Counting points"...), empty
    // before its first report and while nothing converts.
    QString CurrentPhase() const { return m_Current && !m_Importing ? m_Phase : QString(); }
    // The converter, shared with the stand-alone conversion, which must not
    // start while the queue is busy.
    OctreeConverter& Converter() { return *m_Converter; }
    // While held, no job starts: a conversion started outside the queue is
    // running, and its completion, which arrives after any cancel, must not
    // be taken for a job's end. Releasing starts the next job.
    void SetHeld(bool held);

signals:
    void JobStarted(std::string fileId);
    void JobProgress(std::string fileId, int percent);
    void JobPhase(std::string fileId, QString phase);
    // The import of a non-LAS file ended; on success the conversion follows.
    void ImportFinished(std::string fileId, korvane::SourceImportResult result);
    void JobFinished(std::string fileId, std::string octreeFolder, bool success, QString error);

private:
    void StartNext();
    void StartImport();
    void RunImport();
    void OnImportDone(std::uint64_t run, const SourceImportResult& result);
    void StartConversion();
    void OnProgress(int percent);
    void OnPhase(const QString& phase);
    void OnFinished(bool success, const std::string& error);
    void StopCurrent();
    static void RemoveTemporaries(const ConversionJob& job);

    OctreeConverter* m_Converter;
    std::deque<ConversionJob> m_Waiting;
    std::optional<ConversionJob> m_Current;
    bool m_Importing = false;
    QString m_Phase;
    bool m_Held = false;
    // The current job's import waits for a dropped import of the same file,
    // which still writes the same temporary LAS.
    bool m_ImportDeferred = false;
    // Tags each import, so a dropped one's result is recognised.
    std::uint64_t m_ImportRun = 0;
    // Imports still running, with their temporary LAS; joined when the
    // queue ends.
    std::vector<std::pair<QThread*, QString>> m_ImportThreads;
    // Completions still to come from stopped conversions. A stopped run's
    // reports are posted before anything of the run started after it, so
    // everything up to its completion is dropped.
    int m_StaleRuns = 0;
};

} // namespace korvane

Q_DECLARE_METATYPE(korvane::SourceImportResult)
