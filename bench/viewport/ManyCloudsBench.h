#pragma once

#include "core/Camera.h"
#include "core/Vec3d.h"

#include <QString>

#include <cstdint>

namespace korvane::bench {

// Looks at the target from an azimuth and elevation (radians) at a distance.
void Place(Camera& camera, Vec3d target, double azimuth, double elevation, double distance);

// A project of many converted clouds: a tiled survey of `tiles` clouds of
// `pointsPerTile` points, converted once into `cacheFolder` and reused.
// Prints the first frame after opening them all and the level-of-detail
// selection per camera change. Returns the exit code.
int RunManyCloudsBench(const QString& cacheFolder, int tiles, std::uint64_t pointsPerTile);

} // namespace korvane::bench
