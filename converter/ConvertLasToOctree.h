#pragma once

#include "converter/ConverterSupport.h"
#include "converter/PointAttributes.h"
#include "core/ConversionProgress.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

using ConversionProgressCallback = std::function<void(const ConversionProgress&)>;

// Converts one LAS/LAZ file into an octree folder (metadata.json,
// hierarchy.bin, octree.bin). Returns an empty text on success, else the
// reason; "Conversion cancelled" when the flag was raised. Never throws.
std::string ConvertLasToOctree(const std::string& input, const std::string& outputDir,
                               std::atomic<bool>* cancel,
                               const ConversionProgressCallback& progress);

struct SourceStats {
    Vector3 min;
    Vector3 max;
    Vector3 tightMin;
    Vector3 tightMax;
    std::int64_t totalBytes = 0;
    std::int64_t totalPoints = 0;
};

using BoundsOverride = std::optional<std::pair<Vector3, Vector3>>;

// Per-call logging and progress state of one conversion.
class ConversionLogContext
{
public:
    ConversionLogContext(QString fileName, ConversionProgressCallback progress);

    void Log(const QString& message) const;
    void Reset();
    void OnConverterMessage(int level, const std::string& text);
    void OnProgress(const ConversionProgress& report);

    const std::chrono::steady_clock::time_point& Start() const { return m_start; }
    qint64 SecondsSinceStart() const;

private:
    QString m_fileName;
    ConversionProgressCallback m_progress;
    std::chrono::steady_clock::time_point m_start;
    std::mutex m_mutex;
    int m_lastPhase = -1;
    int m_lastTenth = 0;
    std::int64_t m_lastChunksDone = 0;
    std::chrono::steady_clock::time_point m_lastIndexingLog{};
    QString m_lastConverterMessage;
};

std::vector<Source> MakeLasSource(const std::string& readerPath, const BoundsOverride& override,
                                  Vector3* headerMin, Vector3* headerMax);
SourceStats ComputeSourceStats(const std::vector<Source>& sources);
std::string MeasureLasBounds(const std::string& readerPath, const std::atomic<bool>* cancel,
                             const ConversionProgressCallback& progress, Vector3* min, Vector3* max);
// Removes metadata.json, hierarchy.bin and octree.bin of the folder.
void RemoveOctreeOutputs(const std::string& outputDir);
// Removes what a conversion leaves only while it runs (chunk files, batch
// files, parked chunk roots), so failures and cancels leave no debris.
void RemoveConversionTemporaries(const std::string& outputDir);
// After a conversion that did not finish: a folder without metadata.json
// loses the conversion's files and, when nothing else is left in it, goes
// itself. A folder that holds a finished octree is left alone.
void RemoveUnfinishedOctreeFolder(const std::string& outputDir);
bool WriteTightBoundingBox(const std::string& metadataPath, const Vector3& min, const Vector3& max);
void LogChunkStatistics(const std::string& outputDir, std::int64_t bytesPerPoint,
                        const ConversionLogContext* context);
QString FormatPoint(const Vector3& point);
QString ConversionPhaseText(const ConversionProgress& report);

} // namespace korvane
