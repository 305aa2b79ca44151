#include "converter/chunker_countsort_laszip.h"

#include "converter/ChunkFileWriter.h"
#include "converter/ConverterLog.h"
#include "converter/LasReader.h"
#include "converter/WorkerPool.h"
#include "importers/LasFileChecks.h"
#include "platform/MemoryRelease.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

namespace chunker_countsort_laszip {

using korvane::Attribute;
using korvane::Buffer;
using korvane::formatNumber;
using korvane::LasReader;
using korvane::logElapsedSeconds;
using korvane::MemoryBudget;
using korvane::MemoryReservation;
using korvane::secondsSinceStart;

namespace {

// Batches are small enough that every worker gets several (a pass ends with
// the slowest worker's last batch) and large enough that opening a reader and
// seeking stays a small share of the work.
constexpr std::int64_t kMaxBatchPoints = 1'000'000;
constexpr std::int64_t kMinBatchPoints = 100'000;
constexpr std::int64_t kBatchesPerThread = 4;
constexpr std::int64_t kCancelCheckInterval = 1 << 16;
constexpr std::int64_t kWriterBacklogLimit = 2'098'200'576; // 2001 MiB
const char* const kRule = "=======================================";

void PrintBanner(const char* title)
{
    std::string padded = title;
    padded.resize(39, ' ');
    std::cout << "\n" << kRule << "\n" << padded << "\n" << kRule << std::endl;
}

std::string FileNameOf(const std::string& path)
{
    return fs::path(path).filename().string();
}

std::uint64_t PointCountOf(const laszip_header* header)
{
    return std::max<std::uint64_t>(header->number_of_point_records,
                                   header->extended_number_of_point_records);
}

// The point's coordinates in the input file's world units.
Vector3 WorldPosition(const laszip_header& header, const laszip_point& point)
{
    return {point.X * header.x_scale_factor + header.x_offset, point.Y * header.y_scale_factor + header.y_offset,
            point.Z * header.z_scale_factor + header.z_offset};
}

// Where grid integer q lies along one axis of the cube: 0 at its minimum, 1
// at its maximum.
double CubeFraction(std::int32_t q, double scale, double offset, double cubeMin, double cubeSize)
{
    return (q * scale + offset - cubeMin) / cubeSize;
}

bool InCube(double u)
{
    return u >= 0.0 && u <= 1.0;
}

// How far, in grid steps, a coordinate that lies on the grid can stray from
// its integer through the rounding of its own computation (input integer ×
// scale + offset) and of (coordinate − offset) / scale: a few units in the
// last place of the operands, measured in steps. Northings of several million
// metres at millimetre steps stray by about 1e-6 already. The cap keeps
// points clearly off the grid truncating whatever the magnitudes.
double GridNoise(double coordinate, double offset, double scale)
{
    constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
    const double noise = 1e-6 + 8.0 * kEpsilon * (std::abs(coordinate) + std::abs(offset)) / std::abs(scale);
    return std::min(noise, 1e-3);
}

bool QuantizeAxis(double coordinate, double scale, double offset, double cubeMin, double cubeSize,
                  std::int32_t* out)
{
    const double value = (coordinate - offset) / scale;
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return false;
    std::int32_t q = static_cast<std::int32_t>(value);
    // A coordinate on the grid often comes out of the division as k − 1e-12
    // (−k + 1e-12 below the offset) and would truncate a whole step short.
    // Such a value keeps its integer, unless that integer lies outside the
    // cube (a point a hair inside the cube's face): then the truncated one,
    // a step further inside, stays, so snapping never rejects a point.
    const double nearest = std::nearbyint(value);
    if (nearest != q && nearest >= std::numeric_limits<std::int32_t>::min()
        && nearest <= std::numeric_limits<std::int32_t>::max()
        && std::abs(value - nearest) <= GridNoise(coordinate, offset, scale)) {
        const auto snapped = static_cast<std::int32_t>(nearest);
        if (InCube(CubeFraction(snapped, scale, offset, cubeMin, cubeSize)))
            q = snapped;
    }
    if (!InCube(CubeFraction(q, scale, offset, cubeMin, cubeSize)))
        return false;
    *out = q;
    return true;
}

std::int64_t CellIndex(double u, std::int64_t gridSize)
{
    return static_cast<std::int64_t>(std::min(static_cast<double>(gridSize - 1), u * gridSize));
}

[[noreturn]] void ThrowOutsideBox(const Cube& cube, const Vector3& point, const std::string& path)
{
    std::string text = "encountered point outside bounding box.\n";
    text += "box.min: " + cube.min.toString() + "\n";
    text += "box.max: " + cube.max.toString() + "\n";
    text += "point: " + point.toString() + "\n";
    text += "file: " + path + "\n";
    text += "PotreeConverter requires a valid bounding box to operate.\n";
    text += "Please try to repair the bounding box, e.g. using lasinfo with the -repair_bb argument.\n";
    CONVERTER_LOG_ERROR(text);
    throw std::runtime_error(text);
}

struct Batch {
    std::string path;
    std::size_t source = 0;     // index into the sources
    std::int64_t firstPoint = 0; // in its source
    std::int64_t numPoints = 0;
    std::int64_t index = 0;       // over all sources, names its records file
};

// The points each batch of a file of `count` points gets: a multiple of the
// LAZ chunk size where there is one, so that no two workers decode the same
// chunk (a seek lands at the start of a chunk instead of decoding up to the
// point asked for).
std::int64_t BatchPointsFor(const std::string& path, std::uint64_t count)
{
    const std::int64_t threads = std::max(1, korvane::hardwareThreads());
    const std::int64_t wanted = static_cast<std::int64_t>(count) / (threads * kBatchesPerThread) + 1;
    std::int64_t points = std::clamp(wanted, kMinBatchPoints, kMaxBatchPoints);
    if (const std::int64_t chunk = korvane::ReadLazChunkSize(path); chunk > 0)
        points = std::max<std::int64_t>(1, (points + chunk / 2) / chunk) * chunk;
    return points;
}

std::vector<Batch> MakeBatches(const std::vector<Source>& sources)
{
    std::vector<Batch> batches;
    for (std::size_t s = 0; s < sources.size(); ++s) {
        const std::string& path = sources[s].path;
        std::uint64_t count = 0;
        {
            LasReader reader(path);
            count = PointCountOf(reader.header());
        }
        const auto step = static_cast<std::uint64_t>(BatchPointsFor(path, count));
        for (std::uint64_t first = 0; first < count; first += step) {
            const auto num = static_cast<std::int64_t>(std::min<std::uint64_t>(step, count - first));
            batches.push_back({path, s, static_cast<std::int64_t>(first), num,
                               static_cast<std::int64_t>(batches.size())});
        }
    }
    return batches;
}

// Reads the batch's points from the seeked reader and hands each one, with
// its world position and its integer position on the output grid, to
// onPoint(index, world, grid). Both passes must quantise identically: the
// chunk lookup built from the counts is only valid for the same grid.
template <typename OnPoint>
void ForEachGridPoint(LasReader& reader, const Batch& batch, const Attributes& attributes, const Cube& cube,
                      State& state, OnPoint&& onPoint)
{
    const laszip_header* header = reader.header();
    const laszip_point* point = reader.point();
    for (std::int64_t i = 0; i < batch.numPoints; ++i) {
        if ((i % kCancelCheckInterval) == 0)
            state.throwIfCancelled();
        reader.readPoint();
        const Vector3 raw = WorldPosition(*header, *point);
        std::int32_t q[3];
        if (!quantizeToGrid(raw, attributes.posScale, attributes.posOffset, cube, q))
            ThrowOutsideBox(cube, raw, batch.path);
        onPoint(i, raw, q);
    }
}

// The records of every point in the output layout: the first pass decodes
// each point once and leaves its batch's records in a file of their own (so
// workers never wait for each other's writes to one file), the second reads
// them back instead of decoding the sources again and deletes the file, which
// often spares the disk writing it at all.
class BatchRecords
{
public:
    explicit BatchRecords(std::string folder) : m_folder(std::move(folder))
    {
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    BatchRecords(const BatchRecords&) = delete;
    BatchRecords& operator=(const BatchRecords&) = delete;
    ~BatchRecords()
    {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    void write(const Batch& batch, const std::uint8_t* data, std::int64_t bytes) const
    {
        const std::string path = pathOf(batch);
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(bytes));
        file.close();
        if (!file)
            throw std::runtime_error(korvane::ioErrorText("write", path));
    }
    void readAndRemove(const Batch& batch, std::uint8_t* data, std::int64_t bytes) const
    {
        const std::string path = pathOf(batch);
        {
            std::ifstream file(path, std::ios::binary);
            file.read(reinterpret_cast<char*>(data), static_cast<std::streamsize>(bytes));
            if (!file || file.gcount() != bytes)
                throw std::runtime_error("PotreeConverter: could not read '" + path + "'");
        }
        std::error_code ignored;
        fs::remove(path, ignored);
    }

private:
    std::string pathOf(const Batch& batch) const { return m_folder + "/" + std::to_string(batch.index) + ".bin"; }

    std::string m_folder;
};

// The batch buffer of the calling worker, kept for its next batch: a fresh
// block for every batch would be faulted in page by page each time.
std::uint8_t* BatchScratch(std::int64_t bytes)
{
    thread_local std::vector<std::uint8_t> scratch;
    if (static_cast<std::int64_t>(scratch.size()) < bytes)
        scratch.resize(static_cast<std::size_t>(bytes));
    return scratch.data();
}

// What the first pass shares between its batches.
struct DecodePass {
    const std::vector<Attributes>* inputLayouts = nullptr; // per source
    const Cube* cube = nullptr;
    std::int64_t gridSize = 0;
    CountGrid* grid = nullptr;
    Attributes* attributes = nullptr; // output layout; its statistics grow
    std::mutex statisticsMutex;
    const BatchRecords* records = nullptr;
    std::atomic<std::int64_t> pointsDone{0};
    State* state = nullptr;
    MemoryBudget* budget = nullptr;
    double start = 0.0;
};

// Decodes the batch into output records, counts them into the grid, writes
// them to its records file and adds the batch's attribute ranges and
// histograms to the shared ones.
void DecodeBatch(const Batch& batch, DecodePass& pass)
{
    CONVERTER_LOG_INFO("counting " + FileNameOf(batch.path) + ", first point: "
                       + formatNumber(batch.firstPoint) + ", num points: "
                       + formatNumber(batch.numPoints));
    State& state = *pass.state;
    const Attributes& attributes = *pass.attributes; // only its layout is read unlocked
    const Cube& cube = *pass.cube;
    const std::int64_t gridSize = pass.gridSize;
    const std::int64_t bpp = attributes.bytes;
    const std::int64_t bytes = batch.numPoints * bpp;
    MemoryReservation reservation(*pass.budget, bytes, state);
    std::uint8_t* data = BatchScratch(bytes);
    std::memset(data, 0, static_cast<std::size_t>(bytes));

    Attributes local;
    {
        std::lock_guard lock(pass.statisticsMutex);
        local = attributes;
    }
    if (Attribute* classification = local.findByName("classification"))
        classification->histogram.fill(0);
    {
        LasReader reader(batch.path);
        reader.seek(batch.firstPoint);
        std::vector<AttributeHandler> handlers = createAttributeHandlers(
            reader.header(), data, reader.point(), (*pass.inputLayouts)[batch.source], local);
        Attribute* position = local.findByName("position");
        const Vector3& scale = attributes.posScale;
        const Vector3& offset = attributes.posOffset;
        CountGrid& grid = *pass.grid;
        ForEachGridPoint(reader, batch, attributes, cube, state,
                         [&](std::int64_t i, const Vector3& raw, const std::int32_t q[3]) {
                             std::int64_t cell[3];
                             for (int a = 0; a < 3; ++a)
                                 cell[a] = CellIndex(CubeFraction(q[a], scale[a], offset[a], cube.min[a], cube.size),
                                                     gridSize);
                             grid[(cell[2] * gridSize + cell[1]) * gridSize + cell[0]].fetch_add(
                                 1, std::memory_order_relaxed);
                             std::memcpy(data + i * bpp, q, 12);
                             if (position) {
                                 for (int a = 0; a < 3; ++a) {
                                     position->min[a] = std::min(position->min[a], raw[a]);
                                     position->max[a] = std::max(position->max[a], raw[a]);
                                 }
                             }
                             for (const AttributeHandler& handler : handlers)
                                 handler(i * bpp);
                         });
    }
    pass.records->write(batch, data, bytes);

    {
        std::lock_guard lock(pass.statisticsMutex);
        Attributes& shared = *pass.attributes;
        for (std::size_t a = 0; a < shared.list.size(); ++a) {
            Attribute& total = shared.list[a];
            const Attribute& mine = local.list[a];
            for (int k = 0; k < 3; ++k) {
                total.min[k] = std::min(total.min[k], mine.min[k]);
                total.max[k] = std::max(total.max[k], mine.max[k]);
            }
            for (int b = 0; b < 256; ++b)
                total.histogram[b] += mine.histogram[b];
        }
    }
    const std::int64_t done = pass.pointsDone.fetch_add(batch.numPoints) + batch.numPoints;
    state.setName("COUNTING");
    state.pointsProcessed = done;
    state.duration = secondsSinceStart() - pass.start;
}

void AppendNumbers(nlohmann::json& object, const char* key, const Vector3& v, int count)
{
    nlohmann::json array = nlohmann::json::array();
    for (int k = 0; k < count; ++k)
        array.push_back(v[k]);
    object[key] = array;
}

template <typename T>
void Widen(Attribute* attribute, T value)
{
    const double v = static_cast<double>(value);
    attribute->min.x = std::min(attribute->min.x, v);
    attribute->max.x = std::max(attribute->max.x, v);
}

template <typename T>
void Store(std::uint8_t* target, T value)
{
    std::memcpy(target, &value, sizeof(T));
}

} // namespace

Cube cubeOf(const Vector3& min, const Vector3& max)
{
    const Vector3 extent = max - min;
    double size = extent.y > extent.x ? extent.y : extent.x;
    size = extent.z > size ? extent.z : size;
    return {min, min + Vector3{size, size, size}, size};
}

bool quantizeToGrid(const Vector3& position, const Vector3& scale, const Vector3& offset,
                    const Cube& cube, std::int32_t out[3])
{
    for (int a = 0; a < 3; ++a) {
        if (!QuantizeAxis(position[a], scale[a], offset[a], cube.min[a], cube.size, &out[a]))
            return false;
    }
    return true;
}

std::string chunkNameForCell(int level, std::int64_t gridSize, std::int64_t x, std::int64_t y,
                             std::int64_t z)
{
    std::string name = "r";
    std::int64_t half = gridSize;
    for (int i = 0; i < level; ++i) {
        half /= 2;
        int digit = 0;
        if (x >= half) {
            digit += 4;
            x -= half;
        }
        if (y >= half) {
            digit += 2;
            y -= half;
        }
        if (z >= half) {
            digit += 1;
            z -= half;
        }
        name += static_cast<char>('0' + digit);
    }
    return name;
}

namespace {

// The first pass: every point decoded once, counted into the grid and kept
// in the batch records.
CountGrid DecodeAndCount(const std::vector<Source>& sources, const Vector3& min, const Vector3& max,
                         std::int64_t gridSize, State& state, Attributes& attributes,
                         const BatchRecords& records, MemoryBudget& budget)
{
    PrintBanner("=== COUNTING");
    const double tStart = secondsSinceStart();
    CountGrid grid(static_cast<std::size_t>(gridSize * gridSize * gridSize));
    const Cube cube = cubeOf(min, max);
    std::vector<Attributes> inputLayouts;
    for (const Source& source : sources)
        inputLayouts.push_back(korvane::computeOutputAttributes({source}, {}));
    DecodePass pass;
    pass.inputLayouts = &inputLayouts;
    pass.cube = &cube;
    pass.gridSize = gridSize;
    pass.grid = &grid;
    pass.attributes = &attributes;
    pass.records = &records;
    pass.state = &state;
    pass.budget = &budget;
    pass.start = tStart;
    {
        korvane::WorkerPool pool(korvane::hardwareThreads());
        const double tAssembly = secondsSinceStart();
        for (const Batch& batch : MakeBatches(sources))
            pool.add([&pass, batch] { DecodeBatch(batch, pass); });
        logElapsedSeconds("tStartTaskAssembly", tAssembly);
        pool.close(true);
    }
    logElapsedSeconds("countPointsInCells", tStart);
    const double elapsed = secondsSinceStart() - tStart;
    std::cout << "finished counting in " << formatNumber(elapsed, 0) << "s\n" << kRule << std::endl;
    state.setValue("duration(chunking-count)", formatNumber(elapsed, 3));
    return grid;
}

} // namespace

NodeLUT createLUT(const CountGrid& grid, std::int64_t gridSize, std::int64_t maxPointsPerChunk,
                  ChunkList& chunks)
{
    const double t0 = secondsSinceStart();
    const int levels = static_cast<int>(std::log2(static_cast<double>(gridSize)));
    std::vector<std::int64_t> current(grid.size());
    for (std::size_t i = 0; i < grid.size(); ++i)
        current[i] = grid[i].load(std::memory_order_relaxed);

    for (int level = levels - 1; level >= 0; --level) {
        const std::int64_t side = std::int64_t(1) << level;
        const std::int64_t finerSide = side * 2;
        std::vector<std::int64_t> next(static_cast<std::size_t>(side * side * side), 0);
        auto finerIndex = [finerSide](std::int64_t x, std::int64_t y, std::int64_t z) {
            return x + finerSide * (y + finerSide * z);
        };
        // The sums run along x, the grid's contiguous axis; the parents that
        // split are then emitted in x, y, z order, which names the chunks'
        // positions in the list.
        std::vector<std::int64_t> splits;
        for (std::int64_t z = 0; z < side; ++z) {
            for (std::int64_t y = 0; y < side; ++y) {
                for (std::int64_t x = 0; x < side; ++x) {
                    std::int64_t sum = 0;
                    bool blocked = false;
                    for (int i = 0; i < 8; ++i) {
                        const std::int64_t value = current[finerIndex(
                            2 * x + ((i >> 2) & 1), 2 * y + ((i >> 1) & 1), 2 * z + (i & 1))];
                        blocked |= value == -1;
                        sum += value;
                    }
                    const std::int64_t index = x + side * (y + side * z);
                    if (!blocked && sum <= maxPointsPerChunk) {
                        next[index] = sum;
                        continue;
                    }
                    next[index] = -1;
                    splits.push_back(z + side * (y + side * x));
                }
            }
        }
        std::sort(splits.begin(), splits.end());
        for (const std::int64_t key : splits) {
            const std::int64_t z = key % side;
            const std::int64_t y = (key / side) % side;
            const std::int64_t x = key / (side * side);
            for (int i = 0; i < 8; ++i) {
                const std::int64_t cx = 2 * x + ((i >> 2) & 1);
                const std::int64_t cy = 2 * y + ((i >> 1) & 1);
                const std::int64_t cz = 2 * z + (i & 1);
                const std::int64_t count = current[finerIndex(cx, cy, cz)];
                if (count > 0) {
                    chunks.push_back({chunkNameForCell(level + 1, finerSide, cx, cy, cz), cx, cy, cz,
                                      std::int64_t(1) << (levels - level - 1), count});
                }
            }
        }
        current = std::move(next);
    }

    NodeLUT lut;
    lut.gridSize = gridSize;
    lut.grid.assign(static_cast<std::size_t>(gridSize * gridSize * gridSize), -1);
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        const ChunkEntry& chunk = chunks[k];
        for (std::int64_t i = 0; i < chunk.size; ++i) {
            for (std::int64_t j = 0; j < chunk.size; ++j) {
                for (std::int64_t l = 0; l < chunk.size; ++l) {
                    const std::int64_t cx = chunk.size * chunk.x + i;
                    const std::int64_t cy = chunk.size * chunk.y + j;
                    const std::int64_t cz = chunk.size * chunk.z + l;
                    lut.grid[cx + gridSize * (cy + gridSize * cz)] = static_cast<std::int32_t>(k);
                }
            }
        }
    }
    logElapsedSeconds("createLUT", t0);
    return lut;
}

std::vector<AttributeHandler> createAttributeHandlers(laszip_header* header, std::uint8_t* data,
                                                      laszip_point* point,
                                                      const Attributes& inputAttributes,
                                                      Attributes& outputAttributes)
{
    for (Attribute& attribute : outputAttributes.list) {
        attribute.min = {INFINITY, INFINITY, INFINITY};
        attribute.max = {-INFINITY, -INFINITY, -INFINITY};
    }
    auto handlerFor = [&](const std::string& name) -> AttributeHandler {
        const std::int32_t target = outputAttributes.offsetOf(name);
        Attribute* out = outputAttributes.findByName(name);
        if (target < 0 || !out)
            return {};
        if (name == "rgb") {
            return [=](std::int64_t offset) {
                std::uint8_t* p = data + offset + target;
                Store(p, point->rgb[0]);
                Store(p + 2, point->rgb[1]);
                Store(p + 4, point->rgb[2]);
                for (int k = 0; k < 3; ++k) {
                    out->min[k] = std::min(out->min[k], double(point->rgb[k]));
                    out->max[k] = std::max(out->max[k], double(point->rgb[k]));
                }
            };
        }
        if (name == "intensity")
            return [=](std::int64_t offset) { Store(data + offset + target, point->intensity); Widen(out, point->intensity); };
        if (name == "return number") {
            return [=](std::int64_t offset) {
                const std::uint8_t value = point->return_number;
                data[offset + target] = value;
                Widen(out, value);
            };
        }
        if (name == "number of returns") {
            return [=](std::int64_t offset) {
                const std::uint8_t value = point->number_of_returns;
                data[offset + target] = value;
                Widen(out, value);
            };
        }
        if (name == "classification") {
            return [=](std::int64_t offset) {
                const std::uint8_t value = point->extended_classification > 31
                    ? point->extended_classification
                    : static_cast<std::uint8_t>(point->classification);
                data[offset + target] = value;
                Widen(out, value);
                ++out->histogram[value];
            };
        }
        if (name == "scan angle rank") {
            return [=](std::int64_t offset) {
                Store(data + offset + target, point->scan_angle_rank);
                Widen(out, point->scan_angle_rank);
            };
        }
        if (name == "scan angle") {
            return [=](std::int64_t offset) {
                Store(data + offset + target, point->extended_scan_angle);
                Widen(out, point->extended_scan_angle);
            };
        }
        if (name == "user data")
            return [=](std::int64_t offset) { data[offset + target] = point->user_data; Widen(out, point->user_data); };
        if (name == "point source id") {
            return [=](std::int64_t offset) {
                Store(data + offset + target, point->point_source_ID);
                Widen(out, point->point_source_ID);
            };
        }
        if (name == "gps-time")
            return [=](std::int64_t offset) { Store(data + offset + target, point->gps_time); Widen(out, point->gps_time); };
        if (name == "classification flags") {
            return [=](std::int64_t offset) {
                const std::uint8_t value = point->extended_classification_flags;
                data[offset + target] = value;
                Widen(out, value);
            };
        }
        return {};
    };

    std::vector<AttributeHandler> handlers;
    for (const Attribute& attribute : inputAttributes.list) {
        if (attribute.name == "position")
            continue;
        if (AttributeHandler handler = handlerFor(attribute.name))
            handlers.push_back(std::move(handler));
    }

    static const int standardCounts[] = {8, 9, 9, 10, 14, 15, 10, 11};
    const int format = header->point_data_format;
    if (format < 0 || format > 7) {
        const std::string line = "ERROR: las format not supported: " + std::to_string(format) + "\n";
        std::cout << line;
        throw std::runtime_error("PotreeConverter: " + line);
    }
    const int standard = standardCounts[format];
    std::int32_t target = 0;
    for (int i = 0; i < standard && i < static_cast<int>(inputAttributes.list.size()); ++i)
        target += inputAttributes.list[i].size;
    std::int32_t source = 0;
    for (std::size_t i = standard; i < inputAttributes.list.size(); ++i) {
        const Attribute& input = inputAttributes.list[i];
        Attribute* out = outputAttributes.findByName(input.name);
        if (out) {
            const std::int32_t size = input.size;
            const std::int32_t targetOffset = target;
            const std::int32_t sourceOffset = source;
            if (sourceOffset + size > point->num_extra_bytes) {
                throw std::runtime_error("PotreeConverter: the extra bytes of the points are shorter "
                                         "than their descriptors declare (attribute '"
                                         + input.name + "')");
            }
            handlers.push_back([=](std::int64_t offset) {
                const std::uint8_t* bytes = point->extra_bytes + sourceOffset;
                std::memcpy(data + offset + targetOffset, bytes, static_cast<std::size_t>(size));
                if (out->numElements < 1 || out->numElements > 3 || out->type == korvane::AttributeType::UNDEFINED)
                    return;
                for (int k = 0; k < out->numElements; ++k) {
                    const double value = korvane::readAttributeValue(out->type, bytes + k * out->elementSize);
                    out->min[k] = std::min(out->min[k], value);
                    out->max[k] = std::max(out->max[k], value);
                }
            });
            target += out->size;
        }
        source += input.size;
    }
    return handlers;
}

namespace {

// The second pass: the batch records read back one batch at a time, each batch's
// records sorted by chunk and appended to the chunk files.
void DistributeRecords(const std::vector<Source>& sources, const Vector3& min, const Vector3& max,
                       const std::string& targetDir, const NodeLUT& lut, const ChunkList& chunks,
                       State& state, const Attributes& attributes, const BatchRecords& records,
                       MemoryBudget& budget)
{
    PrintBanner("=== CREATING CHUNKS");
    const double tStart = secondsSinceStart();
    state.pointsProcessed = 0;
    state.bytesProcessed = 0;
    state.duration = 0;

    korvane::ChunkFileWriter writer(korvane::hardwareThreads(), state);
    const Cube cube = cubeOf(min, max);
    const std::int64_t gridSize = lut.gridSize;
    const std::int64_t bpp = attributes.bytes;

    auto runTask = [&](const Batch& batch) {
        const std::int64_t bytes = batch.numPoints * bpp;
        while (writer.pendingBytes() >= kWriterBacklogLimit) {
            state.throwIfCancelled();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        state.throwIfCancelled();
        if (writer.failed())
            throw std::runtime_error(writer.firstError());
        // The batch and its per-chunk copies are held at once.
        MemoryReservation reservation(budget, 2 * bytes, state);
        std::uint8_t* data = BatchScratch(bytes);
        records.readAndRemove(batch, data, bytes);

        // Counting sort of the records by chunk: count, allocate exactly, copy.
        std::vector<std::int32_t> chunkOf(static_cast<std::size_t>(batch.numPoints));
        std::vector<std::int64_t> counts(chunks.size(), 0);
        for (std::int64_t i = 0; i < batch.numPoints; ++i) {
            std::int32_t xyz[3];
            std::memcpy(xyz, data + i * bpp, 12);
            std::int64_t cell[3];
            for (int a = 0; a < 3; ++a) {
                const double coordinate = xyz[a] * attributes.posScale[a] + attributes.posOffset[a];
                const double u = (coordinate - cube.min[a]) / cube.size;
                cell[a] = CellIndex(u, gridSize);
            }
            const std::int64_t index = cell[0] + gridSize * (cell[1] + gridSize * cell[2]);
            const std::int32_t chunk = (index >= 0 && index < std::int64_t(lut.grid.size()))
                ? lut.grid[static_cast<std::size_t>(index)]
                : -1;
            if (chunk < 0) {
                std::string text = "point to node lookup failed, no node found.\n";
                text += "point: " + formatNumber(double(xyz[0]), 3) + ", " + formatNumber(double(xyz[1]), 3)
                    + ", " + formatNumber(double(xyz[2]), 3) + "\n";
                text += "3d grid index: " + std::to_string(cell[0]) + ", " + std::to_string(cell[1]) + ", "
                    + std::to_string(cell[2]) + "\n";
                text += "1d grid index: " + std::to_string(index) + "\n";
                CONVERTER_LOG_ERROR(text);
                throw std::runtime_error(text);
            }
            chunkOf[i] = chunk;
            ++counts[chunk];
        }
        std::vector<std::shared_ptr<Buffer>> buffers(chunks.size());
        for (std::size_t k = 0; k < chunks.size(); ++k) {
            if (counts[k] > 0)
                buffers[k] = std::make_shared<Buffer>(counts[k] * bpp);
        }
        for (std::int64_t i = 0; i < batch.numPoints; ++i)
            buffers[chunkOf[i]]->write(data + i * bpp, bpp);

        state.pointsProcessed += batch.numPoints;
        state.bytesProcessed += bytes;
        state.duration = secondsSinceStart() - tStart;
        for (std::size_t k = 0; k < chunks.size(); ++k) {
            if (buffers[k])
                writer.queue(targetDir + "/chunks/" + chunks[k].name + ".bin", std::move(buffers[k]));
        }
    };

    {
        korvane::WorkerPool pool(korvane::hardwareThreads());
        for (const Batch& batch : MakeBatches(sources))
            pool.add([&runTask, batch] { runTask(batch); });
        try {
            pool.close(true);
        } catch (...) {
            writer.abandon();
            writer.join();
            throw;
        }
    }
    writer.join();
    if (writer.failed())
        throw std::runtime_error(writer.firstError());
    const double elapsed = secondsSinceStart() - tStart;
    std::cout << "finished creating chunks in " << formatNumber(elapsed, 0) << "s\n" << kRule << std::endl;
}

} // namespace

void writeChunkMetadata(const std::string& path, const Vector3& cubeMin, const Vector3& cubeMax,
                        const Attributes& attributes)
{
    nlohmann::json root;
    AppendNumbers(root, "min", cubeMin, 3);
    AppendNumbers(root, "max", cubeMax, 3);
    AppendNumbers(root, "scale", attributes.posScale, 3);
    AppendNumbers(root, "offset", attributes.posOffset, 3);
    nlohmann::json list = nlohmann::json::array();
    for (const Attribute& attribute : attributes.list) {
        nlohmann::json entry;
        entry["name"] = attribute.name;
        entry["description"] = attribute.description;
        entry["size"] = attribute.size;
        entry["numElements"] = attribute.numElements;
        entry["elementSize"] = attribute.elementSize;
        entry["type"] = korvane::attributeTypeName(attribute.type);
        const bool anyCount = std::any_of(attribute.histogram.begin(), attribute.histogram.end(),
                                          [](std::int64_t c) { return c != 0; });
        if (attribute.size == 1 && anyCount)
            entry["histogram"] = attribute.histogram;
        if (attribute.numElements >= 1 && attribute.numElements <= 3) {
            AppendNumbers(entry, "min", attribute.min, attribute.numElements);
            AppendNumbers(entry, "max", attribute.max, attribute.numElements);
            AppendNumbers(entry, "scale", attribute.scale, attribute.numElements);
            AppendNumbers(entry, "offset", attribute.offset, attribute.numElements);
        }
        list.push_back(entry);
    }
    root["attributes"] = list;
    korvane::writeTextFile(path, root.dump(4));
}

void buildChunks(const std::vector<Source>& sources, const std::string& targetDir,
                 const Vector3& min, const Vector3& max, State& state, Attributes attributes,
                 std::int64_t memoryBudget)
{
    const double t0 = secondsSinceStart();
    const std::int64_t total = state.pointsTotal;
    const std::int64_t maxPointsPerChunk = std::min<std::int64_t>(total / 20, 10'000'000);
    const std::int64_t gridSize = total < 100'000'000 ? 128 : (total < 500'000'000 ? 256 : 512);
    state.currentPass = 1;

    const fs::path chunkDir = fs::path(targetDir) / "chunks";
    fs::create_directories(chunkDir);
    for (const fs::directory_entry& entry : fs::directory_iterator(chunkDir))
        fs::remove_all(entry.path());

    MemoryBudget budget(memoryBudget > 0 ? memoryBudget : MemoryBudget::defaultBytes());
    const BatchRecords records((chunkDir / ".records").string());
    const CountGrid grid = DecodeAndCount(sources, min, max, gridSize, state, attributes, records, budget);
    state.throwIfCancelled();

    const double tLut = secondsSinceStart();
    ChunkList chunks;
    const NodeLUT lut = createLUT(grid, gridSize, maxPointsPerChunk, chunks);
    state.setValue("duration(chunking-lut)", formatNumber(secondsSinceStart() - tLut, 3));
    state.currentPass = 2;

    DistributeRecords(sources, min, max, targetDir, lut, chunks, state, attributes, records, budget);
    // The passes' batch and chunk buffers were freed on threads that are
    // gone; the indexing would otherwise reach its peak on top of them.
    korvane::platform::ReleaseFreedMemory();
    state.setValue("duration(chunking-distribute)", formatNumber(secondsSinceStart() - tLut, 3));

    const Cube cube = cubeOf(min, max);
    writeChunkMetadata((chunkDir / "metadata.json").string(), cube.min, cube.max, attributes);
    state.setValue("duration(chunking-total)", formatNumber(secondsSinceStart() - t0, 3));
}

} // namespace chunker_countsort_laszip
