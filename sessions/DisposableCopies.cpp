#include "sessions/DisposableCopies.h"

#include "project/ProjectLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace korvane {

namespace {

bool Fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

std::unique_ptr<QTemporaryDir> NewTemporaryFolder()
{
    auto folder = std::make_unique<QTemporaryDir>();
    return folder->isValid() ? std::move(folder) : nullptr;
}

QString CopyRefused(const QString& folder)
{
    return QCoreApplication::translate("korvane::TutorialPlayer",
                                       "Could not make a disposable copy of '%1'; the session is not played, so that it cannot change "
                                       "the original.")
        .arg(QDir::toNativeSeparators(folder));
}

// Point clouds, orthophotos and octree data are large and never written in
// place: converters, caches and rebuilds write a new file and rename it over
// the old one, or remove the octree folder first. A hard link therefore
// shares them with the copy at no cost, and whatever a replay does to the
// copy replaces its own directory entry, never the original's bytes.
bool IsSharedReadOnlyData(const QFileInfo& file, bool insideOctree)
{
    static const QStringList kSuffixes = {
        QStringLiteral("las"), QStringLiteral("laz"), QStringLiteral("e57"), QStringLiteral("pcd"),
        QStringLiteral("ply"), QStringLiteral("splat"), QStringLiteral("spz"), QStringLiteral("sog"),
        QStringLiteral("glb"), QStringLiteral("gltf"), QStringLiteral("tif"), QStringLiteral("tiff")};
    const QString suffix = file.suffix().toLower();
    if (kSuffixes.contains(suffix))
        return true;
    return insideOctree && (suffix == QLatin1String("bin") || suffix == QLatin1String("kvs"));
}

bool LinkFile(const QString& source, const QString& target)
{
    std::error_code error;
    std::filesystem::create_hard_link(std::filesystem::path(source.toStdU16String()),
                                      std::filesystem::path(target.toStdU16String()), error);
    return !error;
}

bool LinkOrCopyFile(const QFileInfo& entry, const QString& destination, bool insideOctree)
{
    // A link across file systems is refused; the copy then takes longer but
    // is just as safe.
    if (IsSharedReadOnlyData(entry, insideOctree) && LinkFile(entry.absoluteFilePath(), destination))
        return true;
    return QFile::copy(entry.absoluteFilePath(), destination);
}

bool IsOctreeFolder(const QFileInfo& entry)
{
    return entry.fileName().endsWith(QLatin1String("_octree"), Qt::CaseInsensitive);
}

bool IsSessionBundle(const QFileInfo& entry)
{
    return entry.fileName().endsWith(QLatin1String(".kvsession"), Qt::CaseInsensitive);
}

bool CopyTree(const QString& source, const QString& target, bool skipSessionBundles, bool insideOctree)
{
    const QDir from(source);
    if (!from.exists())
        return false;
    if (!QDir(target).exists() && !QDir().mkpath(target))
        return false;
    const QFileInfoList entries = from.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        const QString destination = target + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            if (skipSessionBundles && IsSessionBundle(entry))
                continue;
            if (!CopyTree(entry.absoluteFilePath(), destination, skipSessionBundles, insideOctree || IsOctreeFolder(entry)))
                return false;
            continue;
        }
        // The live project's lock names this process: a copy holding it
        // would look open in another window.
        if (ProjectLock::IsLockFile(entry.fileName()))
            continue;
        if (!LinkOrCopyFile(entry, destination, insideOctree))
            return false;
    }
    return true;
}

// Brings what the project names by relative path next to the snapshot's
// project file. The project's own files stay as the snapshot holds them:
// the live ones may have changed since the recording started.
bool CopyProjectInputs(const QString& liveFolder, const QString& copyFolder)
{
    const QFileInfoList entries = QDir(liveFolder).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        const QString destination = copyFolder + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            if (IsSessionBundle(entry) || QFileInfo::exists(destination))
                continue;
            if (!CopyTree(entry.absoluteFilePath(), destination, true, IsOctreeFolder(entry)))
                return false;
            continue;
        }
        if (IsProjectSnapshotFile(entry.fileName()) || ProjectLock::IsLockFile(entry.fileName())
            || QFileInfo::exists(destination))
            continue;
        if (!LinkOrCopyFile(entry, destination, false))
            return false;
    }
    return true;
}

// The folder as given and as the file system resolves it: a window may hold
// either form of a path it opened.
QStringList FolderForms(const QString& folder)
{
    QStringList forms{QDir::cleanPath(folder)};
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (!canonical.isEmpty() && !forms.contains(canonical))
        forms << canonical;
    return forms;
}

} // namespace

bool CopyDirectoryRecursively(const QString& source, const QString& target, bool skipSessionBundles)
{
    return CopyTree(source, target, skipSessionBundles, false);
}

bool MakeDisposableCopies(const SessionBundlePaths& paths, const QList<SessionFixture>& fixtures,
                          const QString& recordedProjectPath, DisposableCopies& out, QString* error)
{
    DisposableCopies made;
    made.fixtures = fixtures;
    made.projectPath = recordedProjectPath;
    made.recordedProjectFolder = recordedProjectPath.isEmpty() ? QString() : QFileInfo(recordedProjectPath).absolutePath();

    const QString bundleFixtures = paths.Root() + QStringLiteral("/fixtures");
    if (QFileInfo(bundleFixtures).isDir()) {
        made.fixturesCopy = NewTemporaryFolder();
        if (!made.fixturesCopy || !CopyDirectoryRecursively(bundleFixtures, made.fixturesCopy->path()))
            return Fail(error, CopyRefused(bundleFixtures));
        made.fixturesDir = made.fixturesCopy->path();
    }

    QHash<QString, QString> copiedFolders;
    for (SessionFixture& fixture : made.fixtures) {
        const QFileInfo file(fixture.absolutePath);
        if (!file.exists())
            continue;
        const QString suffix = file.suffix().toLower();
        if (suffix == QLatin1String("las") || suffix == QLatin1String("laz"))
            continue;
        const QString folder = file.absolutePath();
        QString copy = copiedFolders.value(folder);
        if (copy.isEmpty()) {
            if (!made.fixturesCopy) {
                made.fixturesCopy = NewTemporaryFolder();
                if (!made.fixturesCopy)
                    return Fail(error, CopyRefused(folder));
                made.fixturesDir = made.fixturesCopy->path();
            }
            copy = made.fixturesDir + QStringLiteral("/dir%1").arg(copiedFolders.size());
            if (!CopyDirectoryRecursively(folder, copy, true))
                return Fail(error, CopyRefused(folder));
            copiedFolders.insert(folder, copy);
        }
        const QString copied = copy + QLatin1Char('/') + file.fileName();
        made.remapped.insert(fixture.absolutePath, copied);
        fixture.absolutePath = copied;
    }

    const QString snapshot = paths.ProjectSnapshotDir();
    if (!recordedProjectPath.isEmpty() && QFileInfo(snapshot).isDir()) {
        made.projectCopy = NewTemporaryFolder();
        if (!made.projectCopy || !CopyDirectoryRecursively(snapshot, made.projectCopy->path()))
            return Fail(error, CopyRefused(snapshot));
        if (QFileInfo(made.recordedProjectFolder).isDir()
            && !CopyProjectInputs(made.recordedProjectFolder, made.projectCopy->path()))
            return Fail(error, CopyRefused(made.recordedProjectFolder));
        made.projectPath = made.projectCopy->path() + QLatin1Char('/') + QFileInfo(recordedProjectPath).fileName();
    }
    out = std::move(made);
    return true;
}

QString DisposableCopies::RecordedPath(const QString& path) const
{
    if (path.isEmpty())
        return path;
    for (auto it = remapped.constBegin(); it != remapped.constEnd(); ++it) {
        if (it.value() == path)
            return it.key();
    }
    if (!projectCopy)
        return path;
    for (const QString& folder : FolderForms(projectCopy->path())) {
        if (path == folder)
            return recordedProjectFolder;
        if (path.startsWith(folder + QLatin1Char('/')))
            return recordedProjectFolder + path.mid(folder.size());
    }
    return path;
}

void RemapProjectEvents(QList<SessionEvent>& events, const QHash<QString, QString>& remapped)
{
    if (remapped.isEmpty())
        return;
    static const QString prefixes[] = {QStringLiteral("opened:"), QStringLiteral("cloud-added:")};
    for (SessionEvent& event : events) {
        if (event.type != SessionEventType::Project)
            continue;
        for (const QString& prefix : prefixes) {
            if (!event.name.startsWith(prefix))
                continue;
            const auto copy = remapped.constFind(event.name.mid(prefix.size()));
            if (copy != remapped.constEnd())
                event.name = prefix + *copy;
            break;
        }
    }
}

} // namespace korvane
