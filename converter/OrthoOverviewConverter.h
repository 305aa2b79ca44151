#pragma once

#include "core/OrthoGeoreference.h"

#include <QObject>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace korvane {

// The cache folder named after the orthophoto's stem: <folder>/<complete base
// name>_ortho; see CompanionFolderFor for two orthophotos sharing a stem.
std::string OrthoFolderForSource(const std::string& sourcePath);
bool IsOrthoOverviewFresh(const std::string& sourcePath, const std::string& orthoFolder);

// Reads a tiled TIFF once, tile by tile, and writes a box-filtered overview
// (longer side at most 2048 pixels) as raw RGBA plus its metadata. A tile
// that cannot be read is left empty and listed in the metadata under
// DamagedTilesKey as [column, row]. Returns false with *error set (also when
// not one tile can be read), or with *cancelled set when the flag stopped it.
bool BuildOrthoOverview(const std::string& sourcePath, const OrthoGeoreference& georeference,
                        const std::string& outputFolder, const std::atomic<bool>* cancel,
                        const std::function<void(int)>& progress, std::string* error, bool* cancelled);

// Builds one orthophoto overview at a time on a thread of its own. A build is
// cancelled only by destroying the converter, which then reports nothing.
class OrthoOverviewConverter : public QObject
{
    Q_OBJECT

public:
    explicit OrthoOverviewConverter(QObject* parent = nullptr);
    ~OrthoOverviewConverter() override;

    void Convert(const std::string& sourcePath, const OrthoGeoreference& georeference,
                 const std::string& outputFolder);

    static const char* OverviewFileName() { return "overview.rgba"; }
    static const char* MetadataFileName() { return "ortho_metadata.json"; }
    // The metadata's list of tiles left empty, present only when there are any.
    static const char* DamagedTilesKey() { return "damagedTiles"; }

signals:
    void ProgressUpdated(int percent);
    void ConversionFinished(bool success, const std::string& errorMessage);

private:
    struct Shared {
        std::mutex mutex;
        bool alive = true;
        std::atomic<bool> cancel{false};
    };

    std::string m_outputFolder;
    // Deleted by its own finished signal, which may run before a queued
    // call of ours could forget it: the pointer forgets it itself.
    QPointer<QThread> m_thread;
    std::shared_ptr<Shared> m_shared;
};

} // namespace korvane
