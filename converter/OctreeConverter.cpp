/*
 * Drives a LAS/LAZ-to-octree conversion on a QThread. Convert checks the input and folder name,
 * empties the output folder and starts RunWorker, which runs ConvertLasToOctree with the shared
 * cancel flag and a progress callback. Every signal is emitted on the converter's thread through
 * queued calls that are posted while the Shared mutex is held and only while alive is set, so
 * clearing alive in the destructor stops all later posts. After a successful conversion, the
 * worker also scans the octree's class counts and writes them beside it.
 */
#include "converter/OctreeConverter.h"

#include "converter/ConvertLasToOctree.h"
#include "importers/LasFileChecks.h"
#include "octree/ClassCounts.h"
#include "octree/OctreeMetadata.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QMetaObject>
#include <QThread>

namespace korvane {
namespace {

constexpr int kCancelWaitMs = 10000;

QString PhaseName(const ConversionProgress& report)
{
    // Phases 0 to 3 have names; any other phase gives an empty string, which PhaseText passes
    // through unchanged.
    switch (report.phase) {
    case 0: return QCoreApplication::translate("korvane::OctreeConverter", "Measuring bounds");
    case 1: return QCoreApplication::translate("korvane::OctreeConverter", "Counting points");
    case 2: return QCoreApplication::translate("korvane::OctreeConverter", "Creating chunks");
    case 3:
        return QCoreApplication::translate("korvane::OctreeConverter", "Indexing (chunk %1 of %2)")
            .arg(report.chunksDone)
            .arg(report.chunksTotal);
    default: return {};
    }
}

} // namespace

QString OctreeConverter::PhaseText(const ConversionProgress& report)
{
    const QString phase = PhaseName(report);
    // Without a point total, only the phase name is shown.
    if (phase.isEmpty() || report.pointsTotal <= 0)
        return phase;
    // Grouped even where the locale would not: millions must read at a glance.
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return QCoreApplication::translate("korvane::OctreeConverter", "%1: %2 of %3 points")
        .arg(phase, locale.toString(qlonglong(report.pointsProcessed)), locale.toString(qlonglong(report.pointsTotal)));
}

OctreeConverter::OctreeConverter(QObject* parent)
    : QObject(parent), m_shared(std::make_shared<Shared>())
{
}

OctreeConverter::~OctreeConverter()
{
    {
        std::lock_guard lock(m_shared->mutex);
        // alive is cleared under the mutex first, so no post can start afterwards. A worker still
        // running after the wait keeps Shared alive through its own pointer.
        m_shared->alive = false;
    }
    if (IsRunning()) {
        m_shared->cancel = true;
        m_thread->wait(kCancelWaitMs);
    }
}

bool OctreeConverter::IsRunning() const
{
    return m_thread && m_thread->isRunning();
}

void OctreeConverter::Convert(const std::string& input, const std::string& outputDir)
{
    if (IsRunning()) {
        // Emitted at once rather than queued; nothing has been changed.
        emit ConversionFinished(false, "A conversion is already in progress");
        return;
    }
    std::string error;
    // An empty folder name would make the clean-up below empty the working folder.
    if (outputDir.empty())
        error = "No octree folder was given for " + input;
    if (!error.empty() || !ValidateLasFile(input, &error)) {
        // Queued so that the failure arrives after Convert returns, the same way a started run
        // reports its outcome.
        QMetaObject::invokeMethod(
            this, [this, error] { emit ConversionFinished(false, error); }, Qt::QueuedConnection);
        return;
    }
    // A conversion that the previous one could not finish may still hold the
    // old flag; every run gets a fresh block.
    if (m_thread)
        m_shared = std::make_shared<Shared>();
    m_shared->cancel = false;
    QDir(QString::fromStdString(outputDir)).removeRecursively();

    std::shared_ptr<Shared> shared = m_shared;
    QThread* thread = QThread::create(&OctreeConverter::RunWorker, this, shared, input, outputDir);
    m_thread = thread;
    // The thread object deletes itself when it finishes, after which m_thread reads null.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::InheritPriority);
}

void OctreeConverter::Cancel()
{
    if (!IsRunning())
        return;
    m_shared->cancel = true;
    // Waits at most kCancelWaitMs, so the thread may still be running when this returns.
    m_thread->wait(kCancelWaitMs);
}

void OctreeConverter::RunWorker(OctreeConverter* converter, std::shared_ptr<Shared> shared,
                                std::string input, std::string outputDir)
{
    // Held by pointer so that every copy of the callback compares against the same last text.
    auto lastPhase = std::make_shared<QString>();
    auto progress = [converter, shared, lastPhase](const ConversionProgress& report) {
        std::lock_guard lock(shared->mutex);
        if (!shared->alive)
            return;
        const int percent = report.percent;
        // Percent is posted with every report, but the text only when it changed.
        QMetaObject::invokeMethod(
            converter, [converter, percent] { emit converter->ProgressUpdated(percent); },
            Qt::QueuedConnection);
        const QString text = PhaseText(report);
        if (text == *lastPhase)
            return;
        *lastPhase = text;
        QMetaObject::invokeMethod(
            converter, [converter, text] { emit converter->PhaseChanged(text); }, Qt::QueuedConnection);
    };

    const std::string result = ConvertLasToOctree(input, outputDir, &shared->cancel, progress);
    const bool success = result.empty();
    if (success) {
        bool alive = false;
        {
            std::lock_guard lock(shared->mutex);
            alive = shared->alive;
        }
        OctreeMetadata metadata;
        std::uint64_t counts[256] = {};
        // Class counts are written only while the converter is alive and both the metadata read
        // and the scan succeed; a failure here leaves success unchanged.
        if (alive && ReadOctreeMetadata(outputDir + "/metadata.json", metadata) == OctreeLoadResult::Success
            && ScanOctreeClassCounts(metadata, outputDir, counts))
            WriteClassCounts(outputDir, counts);
    }
    // The outcome is posted under the same lock and alive check as progress.
    std::lock_guard lock(shared->mutex);
    if (!shared->alive)
        return;
    QMetaObject::invokeMethod(
        converter, [converter, success, result] { emit converter->ConversionFinished(success, result); },
        Qt::QueuedConnection);
}

} // namespace korvane
