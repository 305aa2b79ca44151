#pragma once

#include <QString>

#include <cstdint>

namespace korvane::bench {

// A project of many converted clouds: a tiled survey of `tiles` clouds of
// `pointsPerTile` points, converted once into `cacheFolder` and reused.
// Prints the first frame after opening them all and the level-of-detail
// selection per camera change. Returns the exit code.
int RunManyCloudsBench(const QString& cacheFolder, int tiles, std::uint64_t pointsPerTile);

} // namespace korvane::bench
