#pragma once

#include "analysis/EdgeJobControl.h"
#include "analysis/EdgeTypes.h"
#include "analysis/OctreeQuerySource.h"
#include "core/ProfileBand.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvane {

class EdgeTracer;
struct OctreeNode;

// One piece of at most 20 m of one guide segment; the corridor is read piece
// by piece so that profiles are processed while the guide is still read.
struct EdgeCorridorPiece {
    int segment = 0;
    EdgePoint start;
    EdgePoint end;
    bool first = false;
    bool last = false;
};

// The decoded nodes of the corridor read last, kept for the next piece.
using EdgeCorridorNodeMap = std::unordered_map<const OctreeNode*, NodeMeshDataPtr>;

class AnalysisWorkers;

// Starts RunEdgeDetection on a new thread owned by workers, which cancel the
// job through its control and join it when they go. The guide, sources,
// control and callback are moved from and left empty. False with the error
// text when the thread could not be created; nothing has run then.
bool StartEdgeDetectionJob(AnalysisWorkers& workers, std::vector<EdgePoint>& guide, EdgeDetectionParams params,
                           std::vector<OctreeQuerySource>& sources, std::shared_ptr<EdgeJobControl>& control,
                           EdgeProgressCallback& callback, std::string* error);

// The job's body: reads the corridor piece by piece, steps the tracer, and
// reports snapshots at most every 100 ms plus one last snapshot (none once
// cancelled).
void RunEdgeDetection(std::vector<EdgePoint> guide, EdgeDetectionParams params,
                      std::vector<OctreeQuerySource> sources, std::shared_ptr<EdgeJobControl> control,
                      EdgeProgressCallback callback);

// The guide cut into pieces of at most 20 m, in guide order, after repeated
// vertices are removed.
std::vector<EdgeCorridorPiece> CutCorridorPieces(const std::vector<EdgePoint>& guide);

// Appends the corridor's visible points to out and replaces nodes with the
// nodes read; false only when the job was cancelled during the read.
bool ReadEdgeCorridor(const ProfileBand& band, const std::vector<OctreeQuerySource>& sources, EdgeJobControl& control,
                      EdgeCorridorNodeMap& nodes, std::vector<EdgePoint>& out);

std::shared_ptr<const EdgeProgress> MakeEdgeProgress(const EdgeTracer& tracer, bool finished, bool stoppedEarly,
                                                     double radius);

} // namespace korvane
