/*
 * Gives each edge kind its display name, picks the default search width (1 m for rail heads, 2 m
 * for the other kinds) and drops guide vertices that repeat in XY.
 */
#include "analysis/EdgeTypes.h"

namespace korvane {

const char* EdgeKindName(EdgeKind kind)
{
    switch (kind) {
    case SidewalkEdge: return "sidewalk edge";
    case RoadEdge: return "road edge";
    case RoadShoulder: return "road shoulder";
    case RailHead: return "rail head";
    case MultipleEdges: return "multiple edges";
    case Wires: return "wires";
    }
    return "edge";
}

double EdgeDetectionParams::EffectiveSearchWidth() const
{
    if (searchWidth > 0.0)
        return searchWidth;
    return kind == RailHead ? 1.0 : 2.0;
}

std::vector<EdgePoint> RemoveRepeatedVertices(const std::vector<EdgePoint>& guide)
{
    std::vector<EdgePoint> kept;
    for (const EdgePoint& p : guide) {
        // With no point kept yet, differences of 1 make the first point pass the test whatever its
        // position.
        const double dx = kept.empty() ? 1.0 : p.x - kept.back().x;
        const double dy = kept.empty() ? 1.0 : p.y - kept.back().y;
        if (dx * dx + dy * dy > 1e-8)
            kept.push_back(p);
    }
    return kept;
}

} // namespace korvane
