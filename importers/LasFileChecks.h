#pragma once

#include <cstdint>
#include <string>

namespace korvane {

// Readers of the LAS public header block. They never decode a point, so they
// serve LAS and LAZ alike (the header of a LAZ file is stored uncompressed).
// Paths are UTF-8.

// The bounding box the header declares. Leaves the outputs untouched on failure.
bool ReadLasHeaderBounds(const std::string& path, double* minX, double* minY, double* minZ,
                         double* maxX, double* maxY, double* maxZ);

// The number of point records the header declares (the 64-bit count of a
// LAS 1.4 header when present and not zero, else the legacy 32-bit count).
// The count reads 0 after any failure.
bool ReadLasPointCount(const std::string& path, std::uint64_t* count);

// The full check run before a conversion; on failure *error receives one
// sentence describing the problem.
bool ValidateLasFile(const std::string& path, std::string* error);

// Whether the header of a LAS or LAZ file can describe the file it heads:
// header, variable-length records, point data and extended records all lie
// inside the file, and no count claims more than the file can hold. LASzip
// allocates whatever the header asks for and mishandles its own clean-up when
// a read fails part-way, so every reader is opened only after this check.
// A file too short for a header or without the LASF signature passes: LASzip
// refuses it before reading any field. On failure *error names the file and
// the field at fault. A reader that keeps the points before a cut may pass
// PlainPoints::MayBeCut: an uncompressed file shorter than its count then
// passes, since it asks LASzip for no memory of its own.
enum class PlainPoints { MustAllBeThere, MayBeCut };
bool CheckLasHeaderAgainstFile(const std::string& path, std::string* error,
                               PlainPoints plain = PlainPoints::MustAllBeThere);

// The number of points in each compressed chunk of a LAZ file, where all its
// chunks but the last hold the same number; 0 for LAS files, pointwise or
// variably chunked LAZ files and anything the header checks refuse. A seek
// decodes from the start of the chunk it lands in, so readers that split a
// file among threads cut it at multiples of this.
std::uint32_t ReadLazChunkSize(const std::string& path);

// Empty when a declared box can be used; otherwise one sentence naming the
// file. Non-finite bounds are refused always, a minimum above the maximum only
// when the file declares points (empty files often store an inverted box).
std::string LasBoundsProblem(const std::string& path, const double min[3], const double max[3],
                             std::uint64_t pointCount);

} // namespace korvane
