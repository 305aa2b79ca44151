#include "project/ProjectFolderOps.h"

#include "project/ProjectPaths.h"

#include "platform/KernelCopy.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace korvane {

namespace {

// Texts shown to the user, filed in the catalogue under this context.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(korvane::ProjectFolderOps)
};

constexpr qint64 kChunkBytes = 4 * 1024 * 1024;

struct Member {
    QString name; // in the source folder
    QString tail; // what follows the base name
    bool isFolder = false;
    bool touch = false;
};

// The name as written when it exists, else the first entry of the folder that
// matches it without regard to case.
QString FindInFolder(const QDir& folder, const QString& name)
{
    if (QFileInfo::exists(folder.filePath(name)))
        return name;
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    return {};
}

// Undoes a copy that did not complete: created files in order, then the
// created folders, the last first.
void RollBack(const QStringList& createdFiles, const QStringList& createdFolders)
{
    for (const QString& file : createdFiles)
        QFile::remove(file);
    for (auto it = createdFolders.crbegin(); it != createdFolders.crend(); ++it)
        QDir(*it).removeRecursively();
}

enum class CopyOutcome { Copied, Failed, Cancelled };

CopyOutcome CopyOneFile(const CopyItem& item, std::int64_t total, std::int64_t* copied,
                        const CopyProgress& progress, const std::atomic<bool>* cancel, QStringList* created,
                        QString* error)
{
    QFile source(item.source);
    if (!source.open(QIODevice::ReadOnly)) {
        *error = Text::tr("Cannot read %1: %2").arg(item.source, source.errorString());
        return CopyOutcome::Failed;
    }
    QFile destination(item.destination);
    if (!destination.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = Text::tr("Cannot create %1: %2").arg(item.destination, destination.errorString());
        return CopyOutcome::Failed;
    }
    created->append(item.destination);
    // In the kernel where the system can: the data never passes through this
    // process, which roughly halves the time of a large copy.
    for (qint64 done = 0;;) {
        if (cancel && cancel->load())
            return CopyOutcome::Cancelled;
        const char* systemMessage = nullptr;
        const std::int64_t moved =
            platform::KernelCopyChunk(source.handle(), destination.handle(), kChunkBytes, &systemMessage);
        if (moved == platform::kKernelCopyUnsupported && done == 0)
            break;
        if (moved < 0) {
            *error = Text::tr("Write error in %1: %2")
                         .arg(item.destination, QString::fromLocal8Bit(systemMessage ? systemMessage : "?"));
            return CopyOutcome::Failed;
        }
        if (moved == 0)
            return CopyOutcome::Copied;
        done += moved;
        *copied += moved;
        if (progress)
            progress(*copied, total);
    }
    const auto buffer = std::make_unique<char[]>(kChunkBytes);
    for (;;) {
        if (cancel && cancel->load())
            return CopyOutcome::Cancelled;
        const qint64 read = source.read(buffer.get(), kChunkBytes);
        if (read < 0) {
            *error = Text::tr("Read error in %1: %2").arg(item.source, source.errorString());
            return CopyOutcome::Failed;
        }
        if (read == 0)
            break;
        if (destination.write(buffer.get(), read) != read) {
            *error = Text::tr("Write error in %1: %2").arg(item.destination, destination.errorString());
            return CopyOutcome::Failed;
        }
        *copied += read;
        if (progress)
            progress(*copied, total);
    }
    if (!destination.flush()) {
        *error = Text::tr("Write error in %1: %2").arg(item.destination, destination.errorString());
        return CopyOutcome::Failed;
    }
    return CopyOutcome::Copied;
}

} // namespace

QStringList SidecarSuffixesFor(const QString& lowerSuffix)
{
    if (lowerSuffix == u"shp")
        return {"shx", "dbf", "prj", "cpg", "qmd", "sbn", "sbx"};
    if (lowerSuffix == u"tif" || lowerSuffix == u"tiff")
        return {"tfw", "tifw", "tiffw", "wld", "prj"};
    return {};
}

QString CompanionPathFor(const QString& lowerSuffix, const QString& completeBaseName, const QString& fileName,
                         bool* isFolder)
{
    if (isFolder)
        *isFolder = false;
    if (IsPointCloudFile(lowerSuffix.toStdString())) {
        if (isFolder)
            *isFolder = true;
        return completeBaseName + QStringLiteral("_octree");
    }
    if (lowerSuffix == u"tif" || lowerSuffix == u"tiff") {
        if (isFolder)
            *isFolder = true;
        return completeBaseName + QStringLiteral("_ortho");
    }
    if (lowerSuffix == u"dxf" || lowerSuffix == u"dwg")
        return fileName + QStringLiteral(".kvlines");
    return {};
}

CopyPlan PlanCopyIntoProjectFolder(const QString& sourcePath, const QString& projectFolder,
                                   const QString& companionFolder)
{
    CopyPlan plan;
    const QFileInfo source(sourcePath);
    if (!source.isFile()) {
        plan.error = Text::tr("File not found: %1").arg(sourcePath);
        return plan;
    }
    if (projectFolder.isEmpty() || !QFileInfo(projectFolder).isDir()) {
        plan.error = Text::tr("Project folder not found: %1").arg(projectFolder);
        return plan;
    }
    const QDir sourceDir = source.absoluteDir();
    const QString base = source.completeBaseName();
    const QString suffix = source.suffix();
    const QString lower = suffix.toLower();

    std::vector<Member> members;
    members.push_back({source.fileName(), u'.' + suffix, false, false});
    const auto addFound = [&](const QString& wanted) {
        const QString found = FindInFolder(sourceDir, wanted);
        if (!found.isEmpty())
            members.push_back({found, found.mid(base.size()), false, false});
    };
    for (const QString& sidecar : SidecarSuffixesFor(lower))
        addFound(base + u'.' + sidecar);
    if (lower == u"tif" || lower == u"tiff") {
        addFound(source.fileName() + QStringLiteral(".aux.xml"));
        addFound(source.fileName() + QStringLiteral(".ovr"));
    }
    bool companionIsFolder = true;
    const QString companion = companionFolder.isEmpty()
                                  ? CompanionPathFor(lower, base, source.fileName(), &companionIsFolder)
                                  : QFileInfo(companionFolder).fileName();
    if (!companion.isEmpty()) {
        const QFileInfo info(sourceDir.filePath(companion));
        if (companionIsFolder ? info.isDir() : info.isFile())
            members.push_back({companion, companion.mid(base.size()), companionIsFolder, true});
    }

    const QDir target(projectFolder);
    QString chosen;
    for (int n = 1; n <= 9999 && chosen.isEmpty(); ++n) {
        const QString candidate = n == 1 ? base : QStringLiteral("%1_%2").arg(base).arg(n);
        bool taken = false;
        for (const Member& m : members)
            taken = taken || QFileInfo::exists(target.filePath(candidate + m.tail));
        if (!taken)
            chosen = candidate;
    }
    if (chosen.isEmpty()) {
        plan.error = Text::tr("No free file name for %1 in %2").arg(base, projectFolder);
        return plan;
    }

    for (const Member& m : members) {
        const QString from = sourceDir.filePath(m.name);
        const QString to = target.filePath(chosen + m.tail);
        if (m.isFolder) {
            plan.folders << to;
            const QDir fromDir(from);
            QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QFileInfo file(it.next());
                const std::int64_t size = file.size();
                plan.items.push_back({file.filePath(), to + u'/' + fromDir.relativeFilePath(file.filePath()), size, true});
                plan.totalBytes += size;
            }
        } else {
            const std::int64_t size = QFileInfo(from).size();
            plan.items.push_back({from, to, size, m.touch});
            plan.totalBytes += size;
        }
    }
    plan.destination = plan.items.front().destination;
    return plan;
}

CopyResult CopyIntoProjectFolder(const CopyPlan& plan, const CopyProgress& progress, const std::atomic<bool>* cancel)
{
    CopyResult result;
    if (!plan.error.isEmpty() || plan.items.empty()) {
        result.error = plan.error.isEmpty() ? Text::tr("Nothing to copy") : plan.error;
        return result;
    }
    QStringList createdFolders;
    QStringList createdFiles;
    const auto failWith = [&](const QString& error) {
        RollBack(createdFiles, createdFolders);
        result.error = error;
        return result;
    };
    for (const QString& folder : plan.folders) {
        if (QFileInfo::exists(folder))
            return failWith(Text::tr("Destination already exists: %1").arg(folder));
        if (!QDir().mkpath(folder))
            return failWith(Text::tr("Cannot create folder %1").arg(folder));
        createdFolders << folder;
    }
    std::int64_t copied = 0;
    for (const CopyItem& item : plan.items) {
        const QString parent = QFileInfo(item.destination).absolutePath();
        if (!QDir().mkpath(parent))
            return failWith(Text::tr("Cannot create folder %1").arg(parent));
        QString error;
        const CopyOutcome outcome =
            CopyOneFile(item, plan.totalBytes, &copied, progress, cancel, &createdFiles, &error);
        if (outcome == CopyOutcome::Cancelled) {
            RollBack(createdFiles, createdFolders);
            result.cancelled = true;
            return result;
        }
        if (outcome == CopyOutcome::Failed)
            return failWith(error);
    }
    const QDateTime now = QDateTime::currentDateTime();
    for (const CopyItem& item : plan.items) {
        if (!item.touch)
            continue;
        QFile file(item.destination);
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(now, QFileDevice::FileModificationTime);
    }
    result.ok = true;
    return result;
}

std::vector<std::pair<std::string, QString>>
FindRelocatedFiles(const std::vector<std::pair<std::string, QString>>& missing, const QString& folder)
{
    std::vector<std::pair<std::string, QString>> found;
    const QDir dir(folder);
    for (const auto& [id, expected] : missing) {
        if (QFileInfo::exists(expected))
            continue;
        const QFileInfo candidate(dir.filePath(QFileInfo(expected).fileName()));
        if (candidate.isFile())
            found.emplace_back(id, candidate.absoluteFilePath());
    }
    return found;
}

PartitionedPaths PartitionExistingFiles(const std::vector<std::string>& paths)
{
    PartitionedPaths result;
    for (const std::string& path : paths) {
        if (!path.empty() && QFileInfo(QString::fromStdString(path)).isFile())
            result.existing.push_back(path);
        else
            result.missing.push_back(path);
    }
    return result;
}

QStringList RevealInFileManager::ExplorerArguments(const QString& nativePath)
{
    return {QStringLiteral("/select,"), nativePath};
}

} // namespace korvane
