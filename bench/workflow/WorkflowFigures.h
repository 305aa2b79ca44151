#pragma once

#include <QString>

#include <cstdint>

namespace korvane {
class LayerTable;
class MainWindow;
} // namespace korvane

namespace korvane::bench {

// Each runs one user workflow in a real, shown main window, in projects and
// files made under `folder`, and prints its figures; non-zero on failure.

// Export Shape As (one file, then split by kind) of `records` records and
// Export DXF/DWG as DXF of `vertices` vertices, from the saved current sink
// (or, with `pending`, from unsaved drawings).
int RunExportFigures(MainWindow& window, const QString& folder, std::uint64_t records, std::uint64_t vertices,
                     bool pending);

// Move into Project Folder of a LAS file of `bytes` bytes with its octree
// folder, against a plain `cp -r` of the same files, both from a cold cache.
int RunMoveFigures(MainWindow& window, const QString& folder, std::int64_t bytes);

// A Gaussian-splat PLY of `splats` splats from Add Files to the first
// viewport frame that draws its splats, then again after reopening the project.
int RunSplatFigures(MainWindow& window, const QString& folder, std::uint64_t splats);

// `draws` polylines drawn and finished one by one in Edit mode into the
// bundle's lines slot, loaded with `records` records: the commit tail of each.
int RunDrawCommitFigures(MainWindow& window, const QString& folder, std::uint64_t records, int draws);

// Move armed on a record of a loaded lines slot of `records` records, then
// `moves` mouse moves: the time of each until its preview is painted.
int RunTransformPreviewFigures(MainWindow& window, const QString& folder, std::uint64_t records, int moves);

// `runs` saves of `records` drawn road-survey records, each into a new
// project: the longest stall of the GUI thread during each save.
int RunSaveFigures(MainWindow& window, const QString& folder, std::uint64_t records, int runs);

// A new project `name` inside `folder` with `layers`; false on failure.
bool CreateProject(MainWindow& window, const QString& name, const QString& folder, LayerTable layers);

} // namespace korvane::bench
