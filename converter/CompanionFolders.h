#pragma once

#include <string>
#include <vector>

namespace korvane {

// The folders built beside a source file: a point cloud's octree ("_octree")
// and an orthophoto's overview cache ("_ortho"). A folder is named after the
// source's stem (site.laz: site_octree), which two files of one folder can
// share (site.las beside site.laz, base.ply beside base.splat). Where they
// do, one of them keeps the stem folder and each other one uses a folder
// named after its whole file name (site.las_octree). A folder names the file
// it was built from, so every load makes the same choice, and no file is
// ever built into, or shown from, a folder that names another.
enum class CompanionKind { Octree, Ortho };

struct CompanionFolder {
    std::string path;
    // Named after the whole file name: another file shares the stem.
    bool wholeName = false;
};

// The folder the source uses. `siblings`: the absolute paths of the
// project's files that have this kind of companion, in project order (the
// source itself among them or not); the earliest file without a folder of
// its own takes a stem folder that does not exist yet.
CompanionFolder CompanionFolderFor(CompanionKind kind, const std::string& sourcePath,
                                   const std::vector<std::string>& siblings);

// The file name the folder says it was built from; empty when it names none
// (a folder of an earlier version, or none at all).
std::string CompanionFolderSource(CompanionKind kind, const std::string& folder);

// Writes the source's name into a folder that names no file yet, so that
// later loads know whose it is. False when it names another file or the
// write fails.
bool ClaimCompanionFolder(CompanionKind kind, const std::string& sourcePath, const std::string& folder);

} // namespace korvane
