#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

struct CopyItem {
    QString source;
    QString destination;
    std::int64_t size = 0;
    // Companion files get the time of copying, so caches beside the copied
    // file are not older than it and stay fresh.
    bool touch = false;
};

struct CopyPlan {
    QString destination; // main file; empty when planning failed
    std::vector<CopyItem> items; // main file first
    QStringList folders;         // companion folders to create
    std::int64_t totalBytes = 0;
    QString error;
};

struct CopyResult {
    bool ok = false;
    bool cancelled = false;
    QString error;
};

using CopyProgress = std::function<void(std::int64_t copied, std::int64_t total)>;

// Plans copying a data file into the project folder with its sidecars and
// companion folder under the first base name still free there.
// `companionFolder`: the folder beside the source that belongs to it, when
// the caller knows (a file sharing its stem with another one may use a
// folder named after its whole file name, and the stem folder is then the
// other file's); empty: the one CompanionPathFor names.
CopyPlan PlanCopyIntoProjectFolder(const QString& sourcePath, const QString& projectFolder,
                                   const QString& companionFolder = QString());

// Executes a plan; any failure or cancellation removes everything the call
// created. Runs on a worker thread: touches only the file system, the
// progress callable and the flag.
CopyResult CopyIntoProjectFolder(const CopyPlan& plan, const CopyProgress& progress,
                                 const std::atomic<bool>* cancel);

// Missing files found under the same file name in `folder`.
std::vector<std::pair<std::string, QString>>
FindRelocatedFiles(const std::vector<std::pair<std::string, QString>>& missing, const QString& folder);

struct PartitionedPaths {
    std::vector<std::string> existing;
    std::vector<std::string> missing;
};
PartitionedPaths PartitionExistingFiles(const std::vector<std::string>& paths);

namespace RevealInFileManager {
QStringList ExplorerArguments(const QString& nativePath);
} // namespace RevealInFileManager

// The companion folder or file name beside a source ("cloud_octree",
// "photo_ortho", "plan.dxf.kvlines"), empty when the suffix has none.
QString CompanionPathFor(const QString& lowerSuffix, const QString& completeBaseName, const QString& fileName,
                         bool* isFolder);
QStringList SidecarSuffixesFor(const QString& lowerSuffix);

} // namespace korvane
