#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvane {

enum EdgeKind : std::int32_t {
    SidewalkEdge = 0,
    RoadEdge = 1,
    RoadShoulder = 2,
    RailHead = 3,
    MultipleEdges = 4,
    Wires = 5,
};

// The text used in logs and status messages; "edge" for unknown values.
const char* EdgeKindName(EdgeKind kind);

struct EdgeDetectionParams {
    std::int32_t kind = SidewalkEdge;
    double searchWidth = 0.0;   // metres each side; <= 0: the kind's default
    double spacing = 0.0;       // metres between profiles; <= 0: automatic
    double tolerance = 0.0;     // simplification of the final polylines; <= 0 keeps every vertex
    double minSeparation = 0.0; // between tracks of the several-tracks kinds

    double EffectiveSearchWidth() const;
};

struct EdgePoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// The ends of a gap a track bridged.
struct EdgeBridge {
    EdgePoint from;
    EdgePoint to;
};

struct EdgeTraceResult {
    std::vector<std::vector<EdgePoint>> polylines;
    std::vector<EdgeBridge> bridges;
    std::vector<EdgePoint> points;
    std::uint64_t profilesDone = 0;
    std::uint64_t profilesTotal = 0;
    std::uint64_t foundProfiles = 0;
    std::uint64_t bridgedProfiles = 0;
    std::uint64_t sparseProfiles = 0;
    double minDensity = 0.0;
    double spacing = 0.0;
    bool autoSpacing = true;
};

// One immutable progress snapshot of a job.
struct EdgeProgress {
    EdgeTraceResult result;
    std::uint64_t profilesDone = 0;
    std::uint64_t profilesTotal = 0;
    EdgePoint sectionStart;
    EdgePoint sectionEnd;
    bool hasSection = false;
    std::vector<double> profileCircles; // per profile: centre x, y, z, normal x, y
    double radius = 0.0;
    bool finished = false;
    bool stoppedEarly = false;
    std::string message;
};

// The guide without repeated vertices: a vertex is kept when it is the first
// or lies more than 1e-4 m in XY from the last one kept.
std::vector<EdgePoint> RemoveRepeatedVertices(const std::vector<EdgePoint>& guide);

using EdgeProgressCallback = std::function<void(std::shared_ptr<const EdgeProgress>)>;

} // namespace korvane
