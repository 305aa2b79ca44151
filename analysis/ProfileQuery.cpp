#include "analysis/ProfileQuery.h"

#include "core/logging/LogStream.h"
#include "octree/OctreeHierarchy.h"
#include "octree/OctreeLoader.h"
#include "viewport/PointColors.h"

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cmath>

namespace korvane {

using logging::LogDebug;

bool BandOverlapsBox(const ProfileBand& band, const BoundingBox& box)
{
    const double length = band.Length();
    if (length < 1e-9)
        return false;
    const double ux = (band.endX - band.startX) / length;
    const double uy = (band.endY - band.startY) / length;
    const double halfLength = length / 2.0;
    const double halfWidth = band.width / 2.0;
    const double hx = (box.maxX - box.minX) / 2.0;
    const double hy = (box.maxY - box.minY) / 2.0;
    const double dx = (box.minX + box.maxX) / 2.0 - (band.startX + band.endX) / 2.0;
    const double dy = (box.minY + box.maxY) / 2.0 - (band.startY + band.endY) / 2.0;
    const double ax = std::abs(ux);
    const double ay = std::abs(uy);
    return ax * halfLength + ay * halfWidth + hx >= std::abs(dx)
           && ay * halfLength + ax * halfWidth + hy >= std::abs(dy)
           && halfLength + ax * hx + ay * hy >= std::abs(dx * ux + dy * uy)
           && halfWidth + ay * hx + ax * hy >= std::abs(-dx * uy + dy * ux);
}

namespace {

std::uint8_t ColourByte(float c)
{
    return std::uint8_t(int(std::clamp(c, 0.0f, 1.0f) * 255.0f));
}

// Even spread of a capped query along the band: B bins of at most q points.
struct BinQuota {
    int bins = 10;
    size_t quota = 0; // 0: no limit
    double binLength = 1.0;
    std::vector<size_t> counts;
    int full = 0;

    BinQuota(double length, size_t cap)
        : bins(std::clamp(int(length), 10, 200))
        , quota(cap > 0 ? std::max<size_t>(1, cap / size_t(bins)) : 0)
        , binLength(length / bins)
        , counts(size_t(bins), 0)
    {
    }

    // Whether the point at that distance is taken; counts it when it is.
    bool Take(double along)
    {
        if (quota == 0)
            return true;
        const int bin = std::clamp(int(along / binLength), 0, bins - 1);
        if (counts[size_t(bin)] >= quota)
            return false;
        if (++counts[size_t(bin)] == quota)
            ++full;
        return true;
    }
    bool AllFull() const { return quota > 0 && full >= bins; }
};

} // namespace

bool QueryProfileBandOctrees(const ProfileBand& band, const std::vector<OctreeQuerySource>& sources,
                             std::vector<ProfileWorldPoint>& out, size_t cap, std::string* /*error*/, bool cacheOnly,
                             const std::atomic<bool>* cancel)
{
    if (!band.IsValid())
        return true;
    BinQuota quota(band.Length(), cap);
    bool stopped = false;
    std::vector<float> colours;
    for (const OctreeQuerySource& source : sources) {
        if (stopped)
            break;
        if (!source.hierarchy || !source.loader) {
            LogDebug().noquote() << "[Profile]   octree: skip (no hierarchy/loader):"
                                 << QString::fromStdString(source.path);
            continue;
        }
        const OctreeNode* root = source.hierarchy->Root();
        if (!root)
            continue;
        QElapsedTimer timer;
        timer.start();
        const size_t before = out.size();
        long visited = 0, pruned = 0, cacheHits = 0, diskReads = 0;
        bool capReached = false;
        const double rangeMin = source.elevationMin;
        const double rangeMax = source.elevationMax;
        std::vector<const OctreeNode*> stack{root};
        while (!stack.empty() && !stopped) {
            if (cancel && cancel->load(std::memory_order_relaxed)) {
                stopped = true;
                break;
            }
            const OctreeNode* node = stack.back();
            stack.pop_back();
            if (!BandOverlapsBox(band, node->box)) {
                ++pruned;
                continue;
            }
            NodeMeshDataPtr mesh;
            const auto cached = source.cachedNodes.find(node->name);
            if (cached != source.cachedNodes.end() && cached->second) {
                mesh = cached->second;
                ++cacheHits;
            } else {
                ++diskReads;
                if (!cacheOnly)
                    mesh = source.loader->LoadNode(*node);
            }
            const bool classified = mesh && mesh->classifications.size() >= mesh->pointCount;
            if (mesh && (classified || source.classVisible.test(0))) {
                ComputeNodePointColors(*mesh, source.colorMode, source.classColors, colours,
                                       source.hasElevationRange ? &rangeMin : nullptr,
                                       source.hasElevationRange ? &rangeMax : nullptr, QColor(Qt::white));
                for (size_t i = 0; i < mesh->pointCount; ++i) {
                    if (classified && !source.classVisible.test(mesh->classifications[i]))
                        continue;
                    const double* p = &mesh->positions[3 * i];
                    if (!band.Contains(p[0], p[1]) || !quota.Take(band.DistanceAlong(p[0], p[1])))
                        continue;
                    out.push_back({p[0], p[1], p[2], ColourByte(colours[3 * i]), ColourByte(colours[3 * i + 1]),
                                   ColourByte(colours[3 * i + 2])});
                    if (quota.AllFull()) {
                        capReached = stopped = true;
                        break;
                    }
                }
            }
            ++visited;
            // Cached subtrees are walked first: they end up on top of the stack.
            for (int pass = 0; pass < 2; ++pass) {
                for (const OctreeNode* child : node->children) {
                    if (child && source.cachedNodes.contains(child->name) == (pass == 1))
                        stack.push_back(child);
                }
            }
        }
        LogDebug().noquote() << "[Profile]   octree-src done in" << timer.elapsed() << "ms"
                             << "visited=" << visited << "pruned=" << pruned << "cache-hits=" << cacheHits
                             << "disk-reads=" << diskReads << "in-band=" << qulonglong(out.size() - before)
                             << (capReached ? "(cap reached)" : "") << ":" << QString::fromStdString(source.path);
    }
    return true;
}

std::vector<ProfileSample> ToProfileSamples(const ProfileBand& band, const std::vector<ProfileWorldPoint>& points)
{
    std::vector<ProfileSample> samples;
    samples.reserve(points.size());
    for (const ProfileWorldPoint& p : points)
        samples.push_back({float(band.DistanceAlong(p.x, p.y)), float(p.z), p.r, p.g, p.b});
    return samples;
}

} // namespace korvane
