/*
 * Loads the splats of splat-capture entries on worker threads and reapplies their scale and move.
 * LoadSplats starts one Job per request: the worker builds the splat cache in the given folder
 * when it is missing, then reads it within the stored splat budget. OnJobDone runs on the GUI
 * thread, hands the set to the viewer and marks the cloud. FileLoading's unload signals mark jobs
 * stale so their results are dropped. A changed transform unloads the entry, deletes its companion
 * folder and loads the file again through FileLoading.
 */
#include "mainwindow/files/SplatEntries.h"

#include "core/StoredSettings.h"
#include "core/logging/LogStream.h"
#include "dialogs/SplatMoveDialog.h"
#include "dialogs/UserPrompts.h"
#include "importers/SplatCache.h"
#include "importers/SplatFileLoader.h"
#include "importers/SplatTransformFile.h"
#include "mainwindow/files/SourceImport.h"
#include "mainwindow/export/ReplaceFile.h"
#include "mainwindow/files/ConversionQueue.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/files/ProjectCompanionFolder.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QThread>

#include <algorithm>

namespace korvane {

namespace {

// File name of the splat cache inside the folder handed to LoadSplats.
const char kCacheName[] = "splats.kvs";
// A moved centre within this distance of the original on every axis is no move.
constexpr double kUnchangedTolerance = 0.0005;

// Only these four suffixes are loaded as splats; other point files are never handled here.
bool HasSplatSuffix(const QString& path)
{
    static const QStringList suffixes = {QStringLiteral("ply"), QStringLiteral("splat"), QStringLiteral("spz"),
                                         QStringLiteral("sog")};
    return suffixes.contains(QFileInfo(path).suffix().toLower());
}

// The same 1..10 range SplatTransformOf applies. It is used here so the log shows the scale
// actually stored.
int ClampedScale(int scale)
{
    return std::clamp(scale, 1, 10);
}

} // namespace

// One load. The worker writes the outcome; the GUI thread reads it after
// `finished`. A job whose file was unloaded meanwhile is only let finish.
struct SplatEntries::Job {
    std::string id;
    QString sourcePath;
    QString cachePath;
    SplatTransform transform;
    // Read on the GUI thread before the worker starts and passed to ReadSplatCache.
    std::uint64_t budget = 0;
    // True when no cache file exists yet, so the worker must convert the source first.
    bool buildCache = false;
    std::shared_ptr<SplatSet> splats;
    QString error;
    bool ok = false;
    // Set only on the GUI thread, by the unload handlers. OnJobDone drops the result of a stale
    // job.
    bool stale = false;
    // Owned by the job. OnJobDone releases it with deleteLater, and the destructor deletes any
    // still listed.
    QThread* thread = nullptr;
};

SplatEntries::SplatEntries(ProjectDocument& document, LoadedClouds& clouds, FileLoading& files, UserPrompts& prompts,
                           Host host, QObject* parent)
    : QObject(parent)
    , m_Document(document)
    , m_Clouds(clouds)
    , m_Files(files)
    , m_Prompts(prompts)
    , m_Host(std::move(host))
{
    // An empty id marks every job stale and removes no cloud from the viewer.
    const auto forget = [this](const std::string& id) {
        for (const auto& job : m_Jobs) {
            if (id.empty() || job->id == id)
                job->stale = true;
        }
        if (m_Viewer && !id.empty())
            m_Viewer->GlWidget()->RemoveSplatCloud(id);
    };
    connect(&m_Files, &FileLoading::EntryUnloading, this, forget);
    connect(&m_Files, &FileLoading::AllUnloading, this, [forget] { forget(std::string()); });
}

SplatEntries::~SplatEntries()
{
    // Each remaining worker is waited for before its thread object is deleted, since workers write
    // into jobs that are about to go.
    for (const auto& job : m_Jobs) {
        job->thread->wait();
        delete job->thread;
    }
}

bool SplatEntries::IsLoading(const std::string& id) const
{
    // Stale jobs do not count, so an entry unloaded and loaded again is loading only through its
    // newer job.
    return std::any_of(m_Jobs.begin(), m_Jobs.end(),
                       [&](const auto& job) { return job->id == id && !job->stale; });
}

bool SplatEntries::LoadSplats(const std::string& id, const QString& sourcePath, const QString& octreeFolder)
{
    if (!HasSplatSuffix(sourcePath))
        return false;
    auto job = std::make_shared<Job>();
    job->id = id;
    job->sourcePath = sourcePath;
    job->cachePath = QDir(octreeFolder).filePath(QString::fromLatin1(kCacheName));
    job->buildCache = !QFileInfo::exists(job->cachePath);
    // An existing cache is used as it is. A missing cache is built only if the source holds
    // splats; otherwise no job starts and false is returned.
    if (job->buildCache && !SplatFileLoader::HasSplats(sourcePath))
        return false;
    if (const ProjectFileEntry* file = m_Document.FindFile(id)) {
        job->transform = SplatTransformOf(*file);
    }
    job->budget = StoredSplatBudget(QSettings());
    // The worker writes through a raw pointer. The job stays alive because m_Jobs and the finished
    // handler both hold it.
    Job* running = job.get();
    running->thread = QThread::create([running] {
        if (running->buildCache) {
            // Built under another name: a cache only ever appears whole.
            const QString partial = PartialPathFor(running->cachePath);
            QString error;
            if (!SplatFileLoader::Convert(running->sourcePath, QString(), &error, nullptr, partial, running->transform)
                || !ReplaceFile(partial.toStdString(), running->cachePath.toStdString(), nullptr)) {
                QFile::remove(partial);
                running->error = error.isEmpty() ? QStringLiteral("the splat cache could not be written") : error;
                return;
            }
        }
        running->splats = std::make_shared<SplatSet>();
        running->ok = ReadSplatCache(running->cachePath, *running->splats, running->error, running->budget);
    });
    // With this object as context, Qt runs the handler on this object's thread, not on the worker.
    connect(running->thread, &QThread::finished, this, [this, job] { OnJobDone(job); });
    m_Jobs.push_back(job);
    running->thread->start();
    return true;
}

void SplatEntries::OnJobDone(const std::shared_ptr<Job>& job)
{
    // The job leaves the list before the stale check, so stale jobs are dropped too.
    std::erase(m_Jobs, job);
    job->thread->wait();
    job->thread->deleteLater();
    if (job->stale)
        return;
    const QString name = QFileInfo(job->sourcePath).fileName();
    if (!job->ok) {
        logging::LogInfoText(tr("Splats are not available for %1: %2").arg(name, job->error));
        return;
    }
    const std::uint64_t kept = job->splats->count;
    // The total is never below the count kept. For example, 500000 kept of 2000000 logs the budget
    // note.
    const std::uint64_t total = std::max(job->splats->totalCount, kept);
    if (kept < total) {
        logging::LogInfoText(tr("%1: showing the %2 most important of %3 splats (splat budget, Settings).")
                                 .arg(name)
                                 .arg(kept)
                                 .arg(total));
    }
    for (const auto& cloud : m_Clouds) {
        // Only clouds with metadata are marked as having splats loaded.
        if (cloud->id == job->id && cloud->metadata)
            cloud->splatsLoaded = true;
    }
    if (m_Viewer) {
        m_Viewer->GlWidget()->SetCloudSplats(job->id, job->splats);
        m_Viewer->GlWidget()->update();
    }
    emit SplatsLoaded(job->id, kept, total);
}

void SplatEntries::ReloadAll()
{
    // Each cloud with splats loaded is read again. An existing cache is reused, so only the
    // freshly read budget changes the result.
    for (const auto& cloud : m_Clouds) {
        if (cloud->splatsLoaded)
            LoadSplats(cloud->id, QString::fromStdString(cloud->path), QString::fromStdString(cloud->octreeFolder));
    }
}

QString SplatEntries::ImportRefusal(const std::string& id) const
{
    const ProjectFileEntry* file = m_Document.FindFile(id);
    // Empty when the entry is unknown or not in the conversion queue, which means no refusal.
    if (!file || !m_Files.Conversions().Contains(id))
        return QString();
    return tr("%1 is still being imported. Try again when it has loaded.").arg(QString::fromStdString(file->localName));
}

bool SplatEntries::ApplySplatTransform(const std::string& id, int scale, bool hasTarget, const Vec3d& target)
{
    const ProjectFileEntry* file = m_Document.FindFile(id);
    if (!file)
        return false;
    const QString localName = QString::fromStdString(file->localName);
    if (const QString refusal = ImportRefusal(id); !refusal.isEmpty()) {
        m_Host.toastError(refusal);
        return false;
    }
    if (m_Host.edgeDetectionBusy && m_Host.edgeDetectionBusy()) {
        m_Host.toastError(tr("Edge Detection is running. Finish or cancel it first."));
        return false;
    }
    // When the document does not take the change, nothing is reloaded and true is still returned.
    if (!m_Document.SetFileSplatTransform(id, scale, hasTarget, target))
        return true;
    // Clamped only for the log; for example a request of 15 is logged as 10x.
    const int stored = ClampedScale(scale);
    if (hasTarget) {
        logging::LogInfoText(QStringLiteral("Splat: %1 at %2x, centre moved to (%3, %4, %5)")
                                 .arg(localName)
                                 .arg(stored)
                                 .arg(target.x, 0, 'f', 3)
                                 .arg(target.y, 0, 'f', 3)
                                 .arg(target.z, 0, 'f', 3));
    } else {
        logging::LogInfoText(QStringLiteral("Splat: %1 at %2x, original position").arg(localName).arg(stored));
    }
    // The entry is looked up again rather than reusing the pointer taken at the start.
    const QString source = m_Document.AbsolutePath(m_Document.FindFile(id)->path);
    m_Files.UnloadEntry(id);
    // The companion folder is deleted between unloading and reloading, so the file is converted
    // again from its source.
    QDir(QString::fromStdString(ProjectCompanionFolder(m_Document, source).path)).removeRecursively();
    m_Host.toastInfo(tr("Re-importing %1…").arg(localName));
    m_Files.LoadCloudEntry(id, source);
    return true;
}

bool SplatEntries::OnSplatScaleRequested(const std::string& id, int factor)
{
    const ProjectFileEntry* file = m_Document.FindFile(id);
    if (!file)
        return false;
    // A scale change keeps the entry's current move target and whether it has one.
    return ApplySplatTransform(id, factor, file->hasSplatTarget, file->splatTarget);
}

void SplatEntries::OnSplatMoveRequested(const std::string& id)
{
    const ProjectFileEntry* file = m_Document.FindFile(id);
    if (!file)
        return;
    SplatPosition current{0.0, 0.0, 0.0};
    for (const auto& cloud : m_Clouds) {
        if (cloud->id == id) {
            for (int axis = 0; axis < 3; ++axis)
                current[axis] = (cloud->bounds[axis] + cloud->bounds[axis + 3]) * 0.5;
            break;
        }
    }
    SplatPosition original = current;
    const QString source = m_Document.AbsolutePath(file->path);
    SplatTransform stored;
    double centre[3];
    // A centre read from the stored transform becomes the original position; otherwise the current
    // centre serves as original.
    if (ReadSplatTransform(QString::fromStdString(ProjectCompanionFolder(m_Document, source).path), stored, centre))
        original = {centre[0], centre[1], centre[2]};
    SplatPosition cursor{0.0, 0.0, 0.0};
    bool cursorValid = false;
    if (m_Viewer)
        cursorValid = m_Viewer->GlWidget()->GetCursor3D(cursor[0], cursor[1], cursor[2]);
    // The dialog is parented to this object's parent only when that parent is a widget.
    SplatMoveDialog dialog(current, original, cursorValid, cursor, qobject_cast<QWidget*>(parent()));
    if (m_Prompts.Exec(dialog) != QDialog::Accepted)
        return;
    const SplatPosition chosen = dialog.Position();
    bool moved = false;
    for (int axis = 0; axis < 3; ++axis)
        moved = moved || std::abs(chosen[axis] - original[axis]) > kUnchangedTolerance;
    // Looked up again, since the entry may have been removed while the dialog was open.
    const ProjectFileEntry* now = m_Document.FindFile(id);
    if (!now)
        return;
    ApplySplatTransform(id, now->splatScale, moved, Vec3d{chosen[0], chosen[1], chosen[2]});
}

} // namespace korvane
