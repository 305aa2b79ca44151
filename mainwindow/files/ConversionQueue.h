#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace korvane {

class OctreeConverter;

// One LAS/LAZ file waiting for, or going through, its octree conversion.
struct ConversionJob {
    std::string fileId;
    std::string sourcePath;
    std::string octreeFolder;
};

// Octree conversions of the project's files, one at a time in the order
// queued, on the converter's own thread. Every job ends with exactly one
// JobFinished (unless cancelled); a cancelled job's late completion never
// reaches the job that runs after it.
class ConversionQueue : public QObject
{
    Q_OBJECT

public:
    explicit ConversionQueue(QObject* parent = nullptr);
    ~ConversionQueue() override;

    void Enqueue(const std::string& fileId, const std::string& sourcePath, const std::string& octreeFolder);
    // Drops the file's waiting job or stops its running one; true when there was one.
    bool Cancel(const std::string& fileId);
    // Drops every waiting job and stops the running one.
    void CancelAll();

    bool IsBusy() const { return m_Current.has_value() || !m_Waiting.empty(); }
    bool Contains(const std::string& fileId) const;
    const std::optional<ConversionJob>& Current() const { return m_Current; }
    std::size_t WaitingCount() const { return m_Waiting.size(); }

signals:
    void JobStarted(std::string fileId);
    void JobProgress(std::string fileId, int percent);
    void JobFinished(std::string fileId, std::string octreeFolder, bool success, QString error);

private:
    void StartNext();
    void OnProgress(int percent);
    void OnFinished(bool success, const std::string& error);
    void StopCurrent();

    OctreeConverter* m_Converter;
    std::deque<ConversionJob> m_Waiting;
    std::optional<ConversionJob> m_Current;
    // Completions still to come from stopped conversions. A stopped run's
    // reports are posted before anything of the run started after it, so
    // everything up to its completion is dropped.
    int m_StaleRuns = 0;
};

} // namespace korvane
