#include "mainwindow/files/ConversionQueue.h"

#include "converter/OctreeConverter.h"
#include "core/logging/LogStream.h"

#include <algorithm>

namespace korvane {

ConversionQueue::ConversionQueue(QObject* parent)
    : QObject(parent)
    , m_Converter(new OctreeConverter(this))
{
    connect(m_Converter, &OctreeConverter::ProgressUpdated, this, &ConversionQueue::OnProgress);
    connect(m_Converter, &OctreeConverter::ConversionFinished, this,
            [this](bool success, std::string error) { OnFinished(success, error); });
}

ConversionQueue::~ConversionQueue()
{
    m_Waiting.clear();
    if (m_Converter->IsRunning())
        m_Converter->Cancel();
}

void ConversionQueue::Enqueue(const std::string& fileId, const std::string& sourcePath,
                              const std::string& octreeFolder)
{
    if (Contains(fileId))
        return;
    m_Waiting.push_back(ConversionJob{fileId, sourcePath, octreeFolder});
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
    m_Converter->Cancel();
    ++m_StaleRuns;
    m_Current.reset();
}

void ConversionQueue::StartNext()
{
    if (m_Current || m_Waiting.empty())
        return;
    m_Current = m_Waiting.front();
    m_Waiting.pop_front();
    logging::LogInfoText(QStringLiteral("[convert] start %1 -> %2")
                             .arg(QString::fromStdString(m_Current->sourcePath),
                                  QString::fromStdString(m_Current->octreeFolder)));
    const std::string fileId = m_Current->fileId;
    m_Converter->Convert(m_Current->sourcePath, m_Current->octreeFolder);
    emit JobStarted(fileId);
}

void ConversionQueue::OnProgress(int percent)
{
    if (m_StaleRuns > 0 || !m_Current)
        return;
    emit JobProgress(m_Current->fileId, percent);
}

void ConversionQueue::OnFinished(bool success, const std::string& error)
{
    if (m_StaleRuns > 0) {
        --m_StaleRuns;
        return;
    }
    if (!m_Current)
        return;
    const ConversionJob job = *m_Current;
    m_Current.reset();
    // The next job starts before the news goes out, so a receiver that
    // queues more work finds the queue moving.
    StartNext();
    emit JobFinished(job.fileId, job.octreeFolder, success, QString::fromStdString(error));
}

} // namespace korvane
