/*
 * Splits a node's records into an octree below it. Each record is binned into a 32×32×32 grid over
 * the node's box, the grid counts are summed into a count pyramid, and a depth-first walk picks
 * the coarsest cells holding at most kMaxPointsPerLeaf records, or cells at the finest level
 * allowed. Records are then copied once, keeping input order within each cell, straight into
 * buffers of descendant nodes created on demand. Cells that are still too full are thinned of
 * duplicate positions when they received every record, then split again recursively. Grid, pyramid
 * and offsets all use one Morton order, so every coarser cell is a contiguous run of finest cells.
 */
#include "converter/indexer.h"

#include "converter/ConverterLog.h"

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace indexer {
namespace {

// Five halvings per pass give 32 cells per axis and 32768 finest cells, so a finest Morton index
// fits in 15 bits.
constexpr int kGridLevels = 5;
constexpr std::int64_t kGridSize = 32;
// ThinDuplicates drops records only when at least this many records repeat the position of an
// earlier one.
constexpr std::int64_t kDuplicateLimit = 5000;

// A cell chosen to become a node. relativeName holds one child digit per level below the node
// being split, and firstPoint counts the records in the finest cells before it in Morton order.
struct CellNode {
    std::string relativeName;
    std::int64_t firstPoint = 0;
    std::int64_t pointCount = 0;
    std::int64_t level = 0;
    std::int64_t cellX = 0, cellY = 0, cellZ = 0;
};

struct PositionKey {
    std::int32_t x, y, z;
    bool operator==(const PositionKey&) const = default;
};

struct PositionKeyHash {
    std::size_t operator()(const PositionKey& key) const
    {
        // Packs x and y into one word and mixes z in by multiplication, then scrambles the bits
        // with shift-xor-multiply rounds.
        std::uint64_t v = ((std::uint64_t(std::uint32_t(key.x)) << 32) | std::uint32_t(key.y))
            ^ (std::uint64_t(std::uint32_t(key.z)) * 0x9E3779B97F4A7C15ULL);
        v = (v ^ (v >> 30)) * 0xBF58476D1CE4E5B9ULL;
        v = (v ^ (v >> 27)) * 0x94D049BB133111EBULL;
        return static_cast<std::size_t>(v ^ (v >> 31));
    }
};

// Moves bit i of the low 21 bits to bit 3i, leaving two zero bits between neighbours; each mask
// keeps only the groups placed so far.
std::uint64_t SpreadBits(std::uint32_t value)
{
    std::uint64_t x = value & 0x1FFFFF;
    x = (x | x << 32) & 0x1F00000000FFFFULL;
    x = (x | x << 16) & 0x1F0000FF0000FFULL;
    x = (x | x << 8) & 0x100F00F00F00F00FULL;
    x = (x | x << 4) & 0x10C30C30C30C30C3ULL;
    x = (x | x << 2) & 0x1249249249249249ULL;
    return x;
}

// z goes to bit 0, y to bit 1 and x to bit 2 of each triple. So x=1, y=0, z=0 gives 4, and the
// children of cell m are 8m to 8m+7.
std::uint64_t cellMortonIndex(std::uint32_t z, std::uint32_t y, std::uint32_t x)
{
    return SpreadBits(z) | (SpreadBits(y) << 1) | (SpreadBits(x) << 2);
}

PositionKey KeyOf(const std::uint8_t* record)
{
    PositionKey key;
    std::memcpy(&key, record, 12);
    return key;
}

using Pyramid = std::vector<std::vector<std::int64_t>>;

// Level L holds 8^L counts in Morton order, and the last level is the grid itself. Filling from
// the finest level upward makes each entry the sum of its children at 8m to 8m+7, so level 0 holds
// the total.
Pyramid buildCountPyramid(const std::vector<std::int64_t>& grid)
{
    Pyramid pyramid(kGridLevels + 1);
    for (int level = 0; level < kGridLevels; ++level)
        pyramid[level].assign(std::size_t(1) << (3 * level), 0);
    pyramid[kGridLevels] = grid;
    for (int level = kGridLevels - 1; level >= 0; --level) {
        for (std::size_t m = 0; m < pyramid[level].size(); ++m) {
            std::int64_t sum = 0;
            for (int k = 0; k < 8; ++k)
                sum += pyramid[level + 1][8 * m + k];
            pyramid[level][m] = sum;
        }
    }
    return pyramid;
}

// finestLevel is the deepest pyramid level a cell may be taken from; it is
// below 5 only near the deepest level the hierarchy can name.
std::vector<CellNode> collectCellNodes(const Pyramid& pyramid, int finestLevel)
{
    // Exclusive prefix sums per level. Because a coarse cell covers a contiguous run of finest
    // cells, offsets[L][i] is the number of records before that run; for example, counts {3,0,5}
    // give {0,3,3}.
    Pyramid offsets(pyramid.size());
    for (std::size_t level = 0; level < pyramid.size(); ++level) {
        offsets[level].resize(pyramid[level].size());
        std::int64_t sum = 0;
        for (std::size_t i = 0; i < pyramid[level].size(); ++i) {
            offsets[level][i] = sum;
            sum += pyramid[level][i];
        }
    }
    std::vector<CellNode> output;
    // The walk starts at the root cell, whose count is the total. A popped cell is subdivided
    // while it is above the limit and above finestLevel; otherwise it is kept if it is not empty.
    // The kept cells are therefore disjoint and together hold every record.
    std::vector<CellNode> stack{CellNode{}};
    stack.back().pointCount = pyramid[0][0];
    while (!stack.empty()) {
        const CellNode entry = stack.back();
        stack.pop_back();
        const std::uint64_t m = cellMortonIndex(std::uint32_t(entry.cellZ), std::uint32_t(entry.cellY),
                                                std::uint32_t(entry.cellX));
        const std::int64_t count = pyramid[entry.level][m];
        if (entry.level < finestLevel && count > kMaxPointsPerLeaf) {
            for (int k = 0; k < 8; ++k) {
                const std::int64_t childCount = pyramid[entry.level + 1][8 * m + k];
                if (childCount <= 0)
                    continue;
                CellNode child;
                child.relativeName = entry.relativeName + char('0' + k);
                child.firstPoint = offsets[entry.level + 1][8 * m + k];
                child.pointCount = childCount;
                child.level = entry.level + 1;
                child.cellX = 2 * entry.cellX + ((k >> 2) & 1);
                child.cellY = 2 * entry.cellY + ((k >> 1) & 1);
                child.cellZ = 2 * entry.cellZ + (k & 1);
                stack.push_back(std::move(child));
            }
        } else if (count > 0) {
            output.push_back(entry);
        }
    }
    return output;
}

// Follows the digits from node, creating each missing child with its box from korvane::childBox
// and its name extended by the digit. An empty name returns node itself.
Node* ensureDescendant(Node* node, const std::string& relativeName)
{
    Node* current = node;
    for (const char c : relativeName) {
        const int digit = c - '0';
        if (!current->children[digit]) {
            Vector3 min, max;
            korvane::childBox(current->min, current->max, digit, &min, &max);
            current->children[digit] = std::make_shared<Node>(current->name + c, min, max);
        }
        current = current->children[digit].get();
    }
    return current;
}

// Thins a node whose records all fell into one finest cell; returns whether
// records were dropped.
bool ThinDuplicates(Node* node, std::int64_t recordSize)
{
    const std::uint8_t* data = node->points->data;
    std::unordered_set<PositionKey, PositionKeyHash> unique;
    for (std::int64_t i = 0; i < node->numPoints; ++i)
        unique.insert(KeyOf(data + i * recordSize));
    // Counts records whose position equals an earlier one. For 20000 records at 12000 positions
    // this gives 8000, which reaches the limit, so thinning goes ahead.
    const std::int64_t duplicates = node->numPoints - static_cast<std::int64_t>(unique.size());
    if (duplicates < kDuplicateLimit) {
        CONVERTER_LOG_WARNING(
            "Encountered unfavourable point distribution. Conversion continues anyway because not "
            "many duplicates were encountered. However, issues may arise. If you find an error, "
            "please report it at github. \n#points in box: "
            + std::to_string(node->numPoints) + ", #unique points in box: "
            + std::to_string(unique.size()) + ", min: " + node->min.toString()
            + ", max: " + node->max.toString());
        return false;
    }
    std::unordered_set<PositionKey, PositionKeyHash> seen;
    std::vector<std::int64_t> kept;
    // Keeps the first record at each position, in input order.
    for (std::int64_t i = 0; i < node->numPoints; ++i) {
        if (seen.insert(KeyOf(data + i * recordSize)).second)
            kept.push_back(i);
    }
    CONVERTER_LOG_WARNING("Too many duplicate points were encountered. #points: "
                          + std::to_string(node->numPoints) + ", #unique points: "
                          + std::to_string(kept.size()) + "\nDuplicates inside node will be dropped! "
                          + "min: " + node->min.toString() + ", max: " + node->max.toString());
    auto thinned = std::make_shared<Buffer>(static_cast<std::int64_t>(kept.size()) * recordSize);
    for (std::int64_t index : kept)
        thinned->write(data + index * recordSize, recordSize);
    node->points = thinned;
    node->numPoints = static_cast<std::int64_t>(kept.size());
    return true;
}

} // namespace

void buildHierarchy(Indexer* indexer, Node* node, std::shared_ptr<Buffer> points,
                    std::int64_t numPoints)
{
    // Checked on every call, so a cancel request stops the recursion before the next split.
    if (indexer->cancel && indexer->cancel->load())
        throw korvane::ConversionCancelled();
    // The number of levels this pass may descend: at most five, fewer near kMaxLevel, and at zero
    // the node can get no children.
    const int finestLevel = std::min(kGridLevels, kMaxLevel - node->level());
    if (numPoints <= kMaxPointsPerLeaf || finestLevel <= 0) {
        // A node at the deepest nameable level keeps all its records, however many.
        node->numPoints = numPoints;
        node->points = points;
        return;
    }
    const Attributes& attributes = indexer->attributes;
    const std::int64_t recordSize = attributes.bytes;
    const std::uint8_t* data = points->data;

    std::vector<std::uint32_t> cellOf(static_cast<std::size_t>(numPoints));
    std::vector<std::int64_t> grid(kGridSize * kGridSize * kGridSize, 0);
    const Vector3 extent = node->max - node->min;
    for (std::int64_t i = 0; i < numPoints; ++i) {
        std::int32_t xyz[3];
        std::memcpy(xyz, data + i * recordSize, 12);
        std::uint32_t cell[3];
        for (int a = 0; a < 3; ++a) {
            // The coordinate relative to the box is scaled to 32 cells, and a non-finite quotient,
            // such as one from a zero extent, becomes cell 0. With min 0 and extent 10, a
            // coordinate of 10 gives 32 and is clamped to 31, while -0.5 gives -1.6, which
            // truncates to -1 and is clamped to 0.
            const double coordinate = xyz[a] * attributes.posScale[a] + attributes.posOffset[a];
            const double quotient = (coordinate - node->min[a]) * kGridSize / extent[a];
            std::int64_t q = std::isfinite(quotient) ? static_cast<std::int64_t>(quotient) : 0;
            q = q > kGridSize - 1 ? kGridSize - 1 : q;
            q = q >= 1 ? q : 0;
            cell[a] = static_cast<std::uint32_t>(q);
        }
        const std::uint64_t m = cellMortonIndex(cell[2], cell[1], cell[0]);
        cellOf[i] = static_cast<std::uint32_t>(m);
        ++grid[m];
    }

    // Every finest cell's records go straight to the node that takes the
    // cell, in their order: the same records in the same order as a sorted
    // copy cut into pieces, made in one copy.
    std::vector<std::int64_t> offsets(grid.size());
    {
        // Shows where each finest cell's records begin in the concatenation of all cells.
        std::int64_t sum = 0;
        for (std::size_t k = 0; k < grid.size(); ++k) {
            offsets[k] = sum;
            sum += grid[k];
        }
    }
    const Pyramid pyramid = buildCountPyramid(grid);
    std::vector<std::uint8_t*> next(grid.size(), nullptr);
    std::vector<Node*> toSplit;
    std::int64_t deepest = 0;
    for (const CellNode& cell : collectCellNodes(pyramid, finestLevel)) {
        Node* target = ensureDescendant(node, cell.relativeName);
        target->numPoints = cell.pointCount;
        // The buffer is marked full by setting pos to its size, because the scatter below fills it
        // through raw pointers.
        target->points = std::make_shared<Buffer>(cell.pointCount * recordSize);
        target->points->pos = target->points->size;
        // A level-L cell spans 8^(5-L) finest cells, starting at its index shifted left by 3(5-L).
        // For a level-4 cell with firstPoint 100, a finest cell at offset 130 starts 30 records
        // into the buffer.
        const int shift = 3 * (kGridLevels - static_cast<int>(cell.level));
        const std::uint64_t first = cellMortonIndex(std::uint32_t(cell.cellZ), std::uint32_t(cell.cellY),
                                                    std::uint32_t(cell.cellX))
            << shift;
        const std::uint64_t end = first + (std::uint64_t(1) << shift);
        for (std::uint64_t m = first; m < end; ++m)
            next[m] = target->points->data + (offsets[m] - cell.firstPoint) * recordSize;
        // Only cells that reached finestLevel can still be over the limit.
        if (target->numPoints > kMaxPointsPerLeaf)
            toSplit.push_back(target);
        deepest = std::max<std::int64_t>(deepest, target->level());
    }
    for (std::int64_t i = 0; i < numPoints; ++i) {
        // Each pointer advances one record per copy, so the records in a cell keep their input
        // order and fill its range exactly.
        std::uint8_t*& target = next[cellOf[i]];
        std::memcpy(target, data + i * recordSize, static_cast<std::size_t>(recordSize));
        target += recordSize;
    }
    // Freed before the recursion so the per-record indices of this level are not held during
    // deeper splits.
    cellOf.clear();
    cellOf.shrink_to_fit();
    {
        std::lock_guard lock(indexer->depthMutex);
        indexer->octreeDepth = std::max(indexer->octreeDepth, deepest);
    }
    // Drops this call's reference to the input records; the recursion needs only the children's
    // buffers.
    points.reset();
    for (Node* child : toSplit) {
        // A child that received every record was not separated by the whole grid, so its duplicate
        // positions are thinned first.
        if (child->numPoints == numPoints && child->level() < kMaxLevel)
            ThinDuplicates(child, recordSize);
        // The records are moved out and the count is zeroed. A child that is split again ends with
        // no records of its own, while one that stops gets them back in the base case.
        std::shared_ptr<Buffer> childPoints = std::move(child->points);
        const std::int64_t childCount = child->numPoints;
        child->numPoints = 0;
        buildHierarchy(indexer, child, std::move(childPoints), childCount);
    }
}

} // namespace indexer
