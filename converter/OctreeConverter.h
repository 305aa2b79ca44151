#pragma once

#include "core/ConversionProgress.h"

#include <QObject>
#include <QPointer>
#include <QThread>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace korvane {

// Runs one LAS/LAZ-to-octree conversion at a time on a thread of its own and
// reports percentage, phase text and outcome through signals on the thread
// that owns it. Each started conversion ends with exactly one
// ConversionFinished unless the converter is destroyed first.
class OctreeConverter : public QObject
{
    Q_OBJECT

public:
    explicit OctreeConverter(QObject* parent = nullptr);
    ~OctreeConverter() override;

    void Convert(const std::string& input, const std::string& outputDir);
    // Requests cancellation and waits until the conversion thread ends (at
    // most 10 s; the passes notice the request within a fraction of a second).
    void Cancel();
    bool IsRunning() const;

    // What the conversion is doing and how far it got, as PhaseChanged
    // carries it: "Counting points: 3,200,000 of 10,000,000 points".
    static QString PhaseText(const ConversionProgress& report);

signals:
    void ProgressUpdated(int percent);
    // The phase and the points done of the pass's total; sent whenever
    // either changed since the last report.
    void PhaseChanged(QString phase);
    void ConversionFinished(bool success, std::string errorMessage);

private:
    // Outlives the converter for a worker still running after the destructor's wait.
    struct Shared {
        std::mutex mutex; // held while posting, so destruction never races a post
        bool alive = true;
        std::atomic<bool> cancel{false};
    };

    static void RunWorker(OctreeConverter* converter, std::shared_ptr<Shared> shared,
                          std::string input, std::string outputDir);

    // Deleted by its own finished signal, which may run before a queued
    // call of ours could forget it: the pointer forgets it itself.
    QPointer<QThread> m_thread;
    std::shared_ptr<Shared> m_shared;
};

} // namespace korvane
