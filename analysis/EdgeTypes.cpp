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

} // namespace korvane
