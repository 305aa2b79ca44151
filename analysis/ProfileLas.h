#pragma once

#include "core/ProfileBand.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

// One point of a LAS or LAZ file found inside a band.
struct ProfileLasPoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    std::uint16_t intensity = 0;
    double gpsTime = 0.0;
};

// The path ends in ".las", in any case.
bool HasLasExtension(const std::string& path);

// Appends the in-band points of one LAS or LAZ file, stopping after cap
// points (cap 0: no limit). False with the error set when the file cannot
// be read at all; a truncated file keeps what was read before the fault.
bool ScanLasForProfileBand(const std::string& path, const ProfileBand& band, std::vector<ProfileLasPoint>& out,
                           size_t cap, std::string* error);

// Writes the in-band points of the ".las" sources to a new LAS 1.2 file of
// point format 1. The file is written beside outputPath under a temporary
// name and renamed over it only when complete, so a failure never leaves a
// partial file and never replaces an existing one. A source that cannot be
// read is logged by name and its error kept, and the others still export.
bool ExportProfileBandLas(const ProfileBand& band, const std::vector<std::string>& sourcePaths,
                          const std::string& outputPath, std::string* error, size_t* pointCount);

} // namespace korvane
