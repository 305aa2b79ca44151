#include "converter/SamplerPoisson.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace korvane {
namespace {

// A candidate is checked against at most this many of the points accepted
// last; nearer the centre it is checked against those not radially too far.
constexpr int kLookBack = 10001;

// A record of a child as the sort and the distance test need it: its integer
// position travels with it, so the test reads no record out of order.
struct Candidate {
    double squaredDistance;
    std::int32_t xyz[3];
    // The record's place counting through the children in order.
    std::uint32_t index;
};

struct Position {
    double x, y, z;
};

Position PositionOf(const std::int32_t xyz[3], const Vector3& scale, const Vector3& offset)
{
    return {xyz[0] * scale.x + offset.x, xyz[1] * scale.y + offset.y, xyz[2] * scale.z + offset.z};
}

// The points a node accepted so far, in the order accepted (so by distance
// from the centre), with a grid of cells at least twice the spacing wide: a
// candidate looks only at the few cells within the spacing of it instead of
// every accepted point of its radial band, and finds the same conflicts.
class AcceptedPoints
{
public:
    void Reset(const Vector3& min, const Vector3& max, double spacing)
    {
        m_origin = min;
        m_spacing = spacing;
        const Vector3 extent = max - min;
        const double widest = std::max({extent.x, extent.y, extent.z});
        m_inverseCell = 1.0 / std::max(2.0 * spacing, widest / kCellsPerAxis);
        m_squaredDistance.clear();
        m_position.clear();
        m_previousInCell.clear();
        // Only the cells used are cleared, so a node costs what it holds.
        if (m_heads.empty())
            m_heads.assign(std::size_t(kCellsPerAxis) * kCellsPerAxis * kCellsPerAxis, -1);
        for (const std::int32_t cell : m_usedCells)
            m_heads[cell] = -1;
        m_usedCells.clear();
    }

    std::int64_t Count() const { return static_cast<std::int64_t>(m_position.size()); }

    // Whether no accepted point the candidate must be checked against is
    // nearer than the spacing: those among the last kLookBack accepted that
    // are not radially too far inside.
    bool IsFarFromAll(const Position& p, double squaredDistance) const
    {
        const double distance = std::sqrt(squaredDistance);
        const double radial = distance - m_spacing;
        const std::int64_t n = Count();
        // The accepted points are ordered by distance from the centre, so
        // those nearer the centre than `radial` are a prefix.
        const std::int64_t radialFirst =
            std::lower_bound(m_squaredDistance.begin(), m_squaredDistance.end(), radial * radial)
            - m_squaredDistance.begin();
        const std::int64_t first = std::max<std::int64_t>({0, n - kLookBack, radialFirst});
        if (first >= n)
            return true;
        const double squaredSpacing = m_spacing * m_spacing;
        // The margin keeps every point the distance test below could find
        // inside the cells searched, whatever the rounding.
        const double reach = m_spacing * 1.001;
        const double coordinates[3] = {p.x, p.y, p.z};
        int low[3], high[3];
        for (int a = 0; a < 3; ++a) {
            low[a] = CellCoordinate(coordinates[a] - reach, a);
            high[a] = CellCoordinate(coordinates[a] + reach, a);
        }
        for (int cx = low[0]; cx <= high[0]; ++cx) {
            for (int cy = low[1]; cy <= high[1]; ++cy) {
                for (int cz = low[2]; cz <= high[2]; ++cz) {
                    for (std::int32_t j = m_heads[CellIndex(cx, cy, cz)]; j >= first; j = m_previousInCell[j]) {
                        const Position& other = m_position[j];
                        const double dx = p.x - other.x, dy = p.y - other.y, dz = p.z - other.z;
                        if (squaredSpacing > dx * dx + dy * dy + dz * dz)
                            return false;
                    }
                }
            }
        }
        return true;
    }

    void Add(const Position& p, double squaredDistance)
    {
        const std::int32_t index = static_cast<std::int32_t>(m_position.size());
        m_squaredDistance.push_back(squaredDistance);
        m_position.push_back(p);
        const std::int32_t cell = CellIndex(CellCoordinate(p.x, 0), CellCoordinate(p.y, 1), CellCoordinate(p.z, 2));
        if (m_heads[cell] < 0)
            m_usedCells.push_back(cell);
        m_previousInCell.push_back(m_heads[cell]);
        m_heads[cell] = index;
    }

private:
    static constexpr int kCellsPerAxis = 64;

    int CellCoordinate(double value, int axis) const
    {
        const double cell = std::floor((value - m_origin[axis]) * m_inverseCell);
        // Points on or beyond the box's faces share the outer cells; clamping
        // keeps the order of cells, so such a point still lies in the range
        // searched for it.
        return static_cast<int>(std::clamp(cell, 0.0, double(kCellsPerAxis - 1)));
    }

    static std::int32_t CellIndex(int cx, int cy, int cz) { return (cx * kCellsPerAxis + cy) * kCellsPerAxis + cz; }

    Vector3 m_origin;
    double m_spacing = 1.0;
    double m_inverseCell = 0.5;
    std::vector<double> m_squaredDistance;
    std::vector<Position> m_position;
    std::vector<std::int32_t> m_previousInCell;
    std::vector<std::int32_t> m_heads;
    std::vector<std::int32_t> m_usedCells;
};

// What one thread reuses from node to node, so sampling allocates (and the
// kernel maps) memory only for nodes larger than any before.
// Radix sort digits of the distances' bit patterns, which order as the
// (never negative) distances do.
constexpr int kDigitBits = 11;
constexpr int kDigits = (64 + kDigitBits - 1) / kDigitBits;
constexpr std::size_t kBuckets = std::size_t(1) << kDigitBits;
// Below this many candidates std::sort is as quick.
constexpr std::size_t kRadixMinimum = 256;

struct Scratch {
    std::vector<Candidate> candidates;
    std::vector<Candidate> sorted;
    std::array<std::array<std::uint32_t, kBuckets>, kDigits> counts;
    std::vector<std::uint8_t> accepted;
    AcceptedPoints acceptedPoints;
};

// Orders the candidates by distance from the centre with a radix sort; returns
// false, leaving them in no particular order, where two are equally far.
bool RadixSortByDistance(Scratch& scratch)
{
    std::vector<Candidate>& candidates = scratch.candidates;
    const std::size_t n = candidates.size();
    for (auto& digitCounts : scratch.counts)
        digitCounts.fill(0);
    for (const Candidate& candidate : candidates) {
        const std::uint64_t key = std::bit_cast<std::uint64_t>(candidate.squaredDistance);
        for (int d = 0; d < kDigits; ++d)
            ++scratch.counts[d][(key >> (d * kDigitBits)) & (kBuckets - 1)];
    }
    scratch.sorted.resize(n);
    Candidate* from = candidates.data();
    Candidate* to = scratch.sorted.data();
    const std::uint64_t firstKey = std::bit_cast<std::uint64_t>(candidates.front().squaredDistance);
    for (int d = 0; d < kDigits; ++d) {
        std::array<std::uint32_t, kBuckets>& digitCounts = scratch.counts[d];
        const int shift = d * kDigitBits;
        // A digit all candidates share leaves the order as it is.
        if (digitCounts[(firstKey >> shift) & (kBuckets - 1)] == n)
            continue;
        std::uint32_t sum = 0;
        for (std::uint32_t& count : digitCounts) {
            const std::uint32_t here = count;
            count = sum;
            sum += here;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t key = std::bit_cast<std::uint64_t>(from[i].squaredDistance);
            to[digitCounts[(key >> shift) & (kBuckets - 1)]++] = from[i];
        }
        std::swap(from, to);
    }
    if (from != candidates.data())
        std::copy(from, from + n, candidates.data());
    for (std::size_t i = 1; i < n; ++i) {
        if (candidates[i - 1].squaredDistance == candidates[i].squaredDistance)
            return false;
    }
    return true;
}

Scratch& ThreadScratch()
{
    thread_local Scratch scratch;
    return scratch;
}

void SampleNode(Node* node, const Attributes& attributes, double baseSpacing,
                const NodeCallback& onNodeCompleted, const NodeCallback& onNodeDiscarded)
{
    node->sampled = true;
    if (node->isLeaf())
        return;

    const std::int64_t recordSize = attributes.bytes;
    const Vector3& scale = attributes.posScale;
    const Vector3& offset = attributes.posOffset;
    const Vector3 centre = (node->min + node->max) * 0.5;

    Scratch& scratch = ThreadScratch();
    std::vector<Candidate>& candidates = scratch.candidates;
    std::int64_t firstOfChild[8] = {};
    std::int64_t total = 0;
    for (std::size_t c = 0; c < node->children.size(); ++c) {
        firstOfChild[c] = total;
        if (node->children[c])
            total += node->children[c]->numPoints;
    }
    auto gather = [&] {
        candidates.clear();
        candidates.reserve(static_cast<std::size_t>(total));
        for (std::size_t c = 0; c < node->children.size(); ++c) {
            Node* child = node->children[c].get();
            if (!child)
                continue;
            for (std::int64_t i = 0; i < child->numPoints; ++i) {
                Candidate candidate;
                std::memcpy(candidate.xyz, child->points->data + i * recordSize, 12);
                const Position p = PositionOf(candidate.xyz, scale, offset);
                const double dx = p.x - centre.x, dy = p.y - centre.y, dz = p.z - centre.z;
                candidate.squaredDistance = dx * dx + dy * dy + dz * dz;
                candidate.index = static_cast<std::uint32_t>(firstOfChild[c] + i);
                candidates.push_back(candidate);
            }
        }
    };
    gather();

    const double spacing = baseSpacing / std::pow(2.0, node->level());
    // Candidates at equal distances keep the order std::sort gives them from
    // the gathered order, so the points taken depend on it; distinct
    // distances have one order, which the radix sort finds sooner.
    if (candidates.size() < kRadixMinimum || !RadixSortByDistance(scratch)) {
        if (candidates.size() >= kRadixMinimum)
            gather();
        std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            return a.squaredDistance < b.squaredDistance;
        });
    }

    std::vector<std::uint8_t>& accepted = scratch.accepted;
    accepted.assign(static_cast<std::size_t>(total), 0);
    AcceptedPoints& acceptedPoints = scratch.acceptedPoints;
    acceptedPoints.Reset(node->min, node->max, spacing);
    for (const Candidate& candidate : candidates) {
        const Position p = PositionOf(candidate.xyz, scale, offset);
        if (acceptedPoints.IsFarFromAll(p, candidate.squaredDistance)) {
            acceptedPoints.Add(p, candidate.squaredDistance);
            accepted[candidate.index] = 1;
        }
    }

    const std::int64_t acceptedCount = acceptedPoints.Count();
    auto nodeBuffer = std::make_shared<Buffer>(acceptedCount * recordSize);
    for (std::size_t c = 0; c < node->children.size(); ++c) {
        std::shared_ptr<Node> child = node->children[c];
        if (!child)
            continue;
        // The records the parent did not take move to the front of the
        // child's own buffer, in their order; both kinds are copied in runs.
        std::uint8_t* data = child->points ? child->points->data : nullptr;
        const std::uint8_t* flags = accepted.data() + firstOfChild[c];
        std::int64_t kept = 0;
        for (std::int64_t i = 0; i < child->numPoints;) {
            const std::uint8_t flag = flags[i];
            std::int64_t end = i + 1;
            while (end < child->numPoints && flags[end] == flag)
                ++end;
            const std::int64_t bytes = (end - i) * recordSize;
            if (flag) {
                nodeBuffer->write(data + i * recordSize, bytes);
            } else {
                if (kept != i)
                    std::memmove(data + kept * recordSize, data + i * recordSize, static_cast<std::size_t>(bytes));
                kept += end - i;
            }
            i = end;
        }
        if (kept == 0) {
            if (child->isLeaf()) {
                onNodeDiscarded(child.get());
                node->children[c].reset();
            }
            child->points.reset();
            child->numPoints = 0;
            onNodeCompleted(child.get());
        } else {
            child->points->size = kept * recordSize;
            child->points->pos = child->points->size;
            child->numPoints = kept;
            onNodeCompleted(child.get());
        }
    }
    node->points = nodeBuffer;
    node->numPoints = acceptedCount;
}

void Walk(const std::shared_ptr<Node>& node, const Attributes& attributes, double baseSpacing,
          const NodeCallback& onNodeCompleted, const NodeCallback& onNodeDiscarded)
{
    for (const auto& child : node->children) {
        if (child && !child->sampled)
            Walk(child, attributes, baseSpacing, onNodeCompleted, onNodeDiscarded);
    }
    SampleNode(node.get(), attributes, baseSpacing, onNodeCompleted, onNodeDiscarded);
}

} // namespace

void SamplerPoisson::sample(std::shared_ptr<Node> node, Attributes attributes, double baseSpacing,
                            NodeCallback onNodeCompleted, NodeCallback onNodeDiscarded)
{
    Walk(node, attributes, baseSpacing, onNodeCompleted, onNodeDiscarded);
}

} // namespace korvane
