#include "geometry/TerrainHeight.h"

#include "octree/OctreeHierarchy.h"
#include "octree/OctreeLoader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace korvane {

namespace {

constexpr int kMaxPlaneTriples = 30;

bool ClassAdmitted(const std::array<std::uint64_t, 4>& mask, unsigned classification)
{
    return (mask[classification / 64] >> (classification % 64)) & 1u;
}

bool Finite(double x, double y)
{
    return std::isfinite(x) && std::isfinite(y);
}

} // namespace

// The admitted points of one node, bucketed in plan cells; indices ascend
// within a cell. Points without a finite plan position sit in `anywhere`,
// seen by every scan, as the distance test decides about them on its own.
struct TerrainSurfaceIndex::NodePoints {
    NodeMeshDataPtr mesh;
    double originX = 0.0, originY = 0.0, cell = 1.0;
    std::int64_t columns = 0, rows = 0;
    std::vector<std::uint32_t> start; // per cell, into order; one more at the end
    std::vector<std::uint32_t> order;
    std::vector<std::uint64_t> anywhere;

    std::int64_t Column(double v) const { return Clamp(std::floor((v - originX) / cell), columns); }
    std::int64_t Row(double v) const { return Clamp(std::floor((v - originY) / cell), rows); }

    static std::int64_t Clamp(double index, std::int64_t count)
    {
        return static_cast<std::int64_t>(std::clamp(index, 0.0, static_cast<double>(count - 1)));
    }

    void Build(const std::array<std::uint64_t, 4>& mask)
    {
        const bool classified = mesh && mesh->classifications.size() == mesh->pointCount;
        if (!mesh || mesh->pointCount == 0 || mesh->positions.size() != 3 * mesh->pointCount
            || (!classified && !ClassAdmitted(mask, 0)))
            return;
        const std::uint64_t n = mesh->pointCount;
        const double* positions = mesh->positions.data();
        std::vector<std::uint64_t> placed;
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
        for (std::uint64_t i = 0; i < n; ++i) {
            if (classified && !ClassAdmitted(mask, mesh->classifications[i]))
                continue;
            const double x = positions[3 * i], y = positions[3 * i + 1];
            if (!Finite(x, y) || n > std::numeric_limits<std::uint32_t>::max()) {
                anywhere.push_back(i);
                continue;
            }
            minX = placed.empty() ? x : std::min(minX, x);
            maxX = placed.empty() ? x : std::max(maxX, x);
            minY = placed.empty() ? y : std::min(minY, y);
            maxY = placed.empty() ? y : std::max(maxY, y);
            placed.push_back(i);
        }
        if (placed.empty())
            return;
        // About four points per cell.
        const double spanX = maxX - minX, spanY = maxY - minY;
        const double count = static_cast<double>(placed.size());
        cell = std::sqrt(4.0 * spanX * spanY / count);
        if (!(cell > 0.0) || !std::isfinite(cell))
            cell = std::max(spanX, spanY) / std::min(count, 4096.0);
        if (!(cell > 0.0) || !std::isfinite(cell))
            cell = 1.0;
        while (spanX / cell > 8192.0 || spanY / cell > 8192.0 || (spanX / cell + 1) * (spanY / cell + 1) > 2 * count + 1)
            cell *= 1.5;
        originX = minX;
        originY = minY;
        columns = static_cast<std::int64_t>(spanX / cell) + 1;
        rows = static_cast<std::int64_t>(spanY / cell) + 1;

        std::vector<std::uint32_t> cellOf(placed.size());
        start.assign(static_cast<std::size_t>(columns * rows) + 1, 0);
        for (std::size_t k = 0; k < placed.size(); ++k) {
            const double* p = positions + 3 * placed[k];
            cellOf[k] = static_cast<std::uint32_t>(Row(p[1]) * columns + Column(p[0]));
            ++start[cellOf[k] + 1];
        }
        for (std::size_t c = 1; c < start.size(); ++c)
            start[c] += start[c - 1];
        order.resize(placed.size());
        std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
        for (std::size_t k = 0; k < placed.size(); ++k)
            order[fill[cellOf[k]]++] = static_cast<std::uint32_t>(placed[k]);
    }
};

TerrainSurfaceIndex::TerrainSurfaceIndex(const std::vector<TerrainSurfaceSource>& sources)
    : m_Sources(sources)
    , m_Nodes(sources.size())
{
}

TerrainSurfaceIndex::~TerrainSurfaceIndex() = default;

const TerrainSurfaceIndex::NodePoints& TerrainSurfaceIndex::Points(std::size_t s, const OctreeNode& node)
{
    std::unique_ptr<NodePoints>& points = m_Nodes[s][&node];
    if (!points) {
        const TerrainSurfaceSource& source = m_Sources[s];
        points = std::make_unique<NodePoints>();
        const auto cached = source.cachedNodes.find(node.name);
        points->mesh = cached != source.cachedNodes.end() && cached->second ? cached->second
                                                                            : source.loader->LoadNode(node);
        points->Build(source.classMask);
    }
    return *points;
}

void TerrainSurfaceIndex::Scan(std::size_t s, double x, double y, double r, const TerrainPointFilter& filter,
                               NearestSurfaceCandidates& candidates)
{
    const TerrainSurfaceSource& source = m_Sources[s];
    if (!source.hierarchy || !source.loader || !source.hierarchy->Root())
        return;
    const double r2 = r * r;
    const bool local = Finite(x, y) && std::isfinite(r);
    std::vector<const OctreeNode*> stack{source.hierarchy->Root()};
    while (!stack.empty()) {
        const OctreeNode* node = stack.back();
        stack.pop_back();
        const BoundingBox& box = node->box;
        if (box.maxX < x - r || box.minX > x + r || box.maxY < y - r || box.minY > y + r)
            continue;

        const NodePoints& points = Points(s, *node);
        m_Gathered.clear();
        if (!points.order.empty()) {
            // Without a finite square around the query every point may count.
            const std::int64_t c0 = local ? points.Column(x - r) : 0;
            const std::int64_t c1 = local ? points.Column(x + r) : points.columns - 1;
            const std::int64_t r0 = local ? points.Row(y - r) : 0;
            const std::int64_t r1 = local ? points.Row(y + r) : points.rows - 1;
            for (std::int64_t row = r0; row <= r1; ++row) {
                const std::size_t first = static_cast<std::size_t>(row * points.columns + c0);
                const std::size_t last = static_cast<std::size_t>(row * points.columns + c1);
                m_Gathered.insert(m_Gathered.end(), points.order.begin() + points.start[first],
                                  points.order.begin() + points.start[last + 1]);
            }
        }
        m_Gathered.insert(m_Gathered.end(), points.anywhere.begin(), points.anywhere.end());
        // Offered in the node's point order, so that ties keep it.
        std::sort(m_Gathered.begin(), m_Gathered.end());
        for (const std::uint64_t i : m_Gathered) {
            const double* p = points.mesh->positions.data() + 3 * i;
            const double dx = p[0] - x, dy = p[1] - y;
            if (dx * dx + dy * dy > r2)
                continue;
            if (filter && !filter(p))
                continue;
            OfferTerrainCandidate(candidates, p[0], p[1], p[2], x, y);
        }
        for (const OctreeNode* child : node->children) {
            if (child)
                stack.push_back(child);
        }
    }
}

bool TerrainSurfaceIndex::ZAt(double x, double y, const TerrainSurfaceSearch& search, const TerrainPointFilter& filter,
                              double& z)
{
    if (m_Sources.empty())
        return false;
    double r = search.initialRadius > 0.0 ? search.initialRadius : 1.0;
    NearestSurfaceCandidates candidates;
    for (;;) {
        candidates = NearestSurfaceCandidates{};
        for (std::size_t s = 0; s < m_Sources.size(); ++s)
            Scan(s, x, y, r, filter, candidates);
        const bool enough = candidates.count == NearestSurfaceCandidates::kCapacity
            && candidates.worstSquaredDistance <= r * r;
        if (enough || !(r < search.maxRadius)) // also ends a search whose limit is not a number
            break;
        r *= 2.0;
    }
    return FitTerrainPlane(candidates.entries.data(), candidates.count, x, y, z);
}


void OfferTerrainCandidate(NearestSurfaceCandidates& candidates, double px, double py, double pz, double queryX,
                           double queryY)
{
    const double d = (px - queryX) * (px - queryX) + (py - queryY) * (py - queryY);
    constexpr std::int32_t capacity = NearestSurfaceCandidates::kCapacity;
    std::int32_t slot = candidates.count;
    if (candidates.count < capacity) {
        ++candidates.count;
    } else {
        if (d >= candidates.worstSquaredDistance)
            return;
        slot = capacity - 1;
    }
    auto& entries = candidates.entries;
    entries[slot] = {d, px, py, pz};
    for (; slot > 0 && entries[slot - 1].squaredDistance > d; --slot)
        std::swap(entries[slot - 1], entries[slot]);
    if (candidates.count == capacity)
        candidates.worstSquaredDistance = entries[capacity - 1].squaredDistance;
}

bool FitTerrainPlane(const NearestSurfaceCandidates::Entry* entries, std::int32_t count, double x, double y, double& z)
{
    if (!entries || count < 3)
        return false;
    int tried = 0;
    for (std::int32_t i = 0; i < count && tried < kMaxPlaneTriples; ++i) {
        for (std::int32_t k = i + 1; k < count && tried < kMaxPlaneTriples; ++k) {
            for (std::int32_t l = k + 1; l < count && tried < kMaxPlaneTriples; ++l, ++tried) {
                const auto& a = entries[i];
                const double ux = entries[k].x - a.x, uy = entries[k].y - a.y, uz = entries[k].z - a.z;
                const double vx = entries[l].x - a.x, vy = entries[l].y - a.y, vz = entries[l].z - a.z;
                const double m = ux * vy - uy * vx;
                if (std::abs(m) < 1e-10)
                    continue; // collinear in plan
                const double nx = uy * vz - uz * vy;
                const double ny = uz * vx - ux * vz;
                z = a.z - (nx * (x - a.x) + ny * (y - a.y)) / m;
                return true;
            }
        }
    }
    z = (entries[0].z + entries[1].z + entries[2].z) / 3.0;
    return true;
}

bool TerrainSurfaceZAt(double x, double y, const std::vector<TerrainSurfaceSource>& sources,
                       const TerrainSurfaceSearch& search, const TerrainPointFilter& filter, double& z)
{
    TerrainSurfaceIndex index(sources);
    return index.ZAt(x, y, search, filter, z);
}

} // namespace korvane
