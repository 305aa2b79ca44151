#pragma once

#include "converter/ConverterSupport.h"
#include "converter/PointAttributes.h"

#include <laszip/laszip_api.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The chunker: decodes the points of the sources once into records of the
// output layout, counting them into a grid over their bounding cube, merges
// grid cells into chunks of a bounded point count and distributes the records
// into one file per chunk.
namespace chunker_countsort_laszip {

using korvane::Attributes;
using korvane::Source;
using korvane::State;
using korvane::Vector3;

struct ChunkEntry {
    std::string name;
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t z = 0;
    std::int64_t size = 0;      // edge in counting-grid cells
    std::int64_t numPoints = 0;
};

// The chunks of one chunking run; an entry's position is its chunk index.
using ChunkList = std::vector<ChunkEntry>;

struct NodeLUT {
    std::int64_t gridSize = 0;
    std::vector<std::int32_t> grid; // chunk index per cell, -1 where no chunk
};

using CountGrid = std::vector<std::atomic<std::int32_t>>;

struct Cube {
    Vector3 min;
    Vector3 max;
    double size = 0.0;
};
Cube cubeOf(const Vector3& min, const Vector3& max);

// The integer coordinates a record stores for a position: (position −
// offset) / scale truncated toward zero, except that a position on the grid
// (within the rounding noise of the division) keeps its exact integer as long
// as that stays inside the cube. False when the result does not fit 32 bits
// or lies outside the cube; the counting and distribution passes both use it,
// so a point always lands in the cell it was counted in.
bool quantizeToGrid(const Vector3& position, const Vector3& scale, const Vector3& offset,
                    const Cube& cube, std::int32_t out[3]);

std::string chunkNameForCell(int level, std::int64_t gridSize, std::int64_t x, std::int64_t y,
                             std::int64_t z);

// Merges cells bottom-up while the merged count stays within maxPointsPerChunk
// and appends the chunks to `chunks`.
NodeLUT createLUT(const CountGrid& grid, std::int64_t gridSize, std::int64_t maxPointsPerChunk,
                  ChunkList& chunks);

using AttributeHandler = std::function<void(std::int64_t offset)>;

std::vector<AttributeHandler> createAttributeHandlers(laszip_header* header, std::uint8_t* data,
                                                      laszip_point* point,
                                                      const Attributes& inputAttributes,
                                                      Attributes& outputAttributes);

void writeChunkMetadata(const std::string& path, const Vector3& cubeMin, const Vector3& cubeMax,
                        const Attributes& attributes);

// The whole chunking run: counting, lookup table, distribution and
// chunks/metadata.json. Fails with an exception; raises ConversionCancelled
// when the state's cancellation flag is set.
void buildChunks(const std::vector<Source>& sources, const std::string& targetDir,
                 const Vector3& min, const Vector3& max, State& state, Attributes attributes,
                 std::int64_t memoryBudget = 0);

} // namespace chunker_countsort_laszip
