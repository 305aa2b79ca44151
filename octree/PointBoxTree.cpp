#include "octree/PointBoxTree.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvane {

namespace {

BoundingBox BoxOf(const std::vector<double>& positions, const std::uint32_t* first, const std::uint32_t* last)
{
    constexpr double kMax = std::numeric_limits<double>::max();
    BoundingBox box{kMax, kMax, kMax, -kMax, -kMax, -kMax};
    for (const std::uint32_t* i = first; i != last; ++i) {
        const double* p = positions.data() + 3 * size_t(*i);
        box.minX = std::min(box.minX, p[0]);
        box.minY = std::min(box.minY, p[1]);
        box.minZ = std::min(box.minZ, p[2]);
        box.maxX = std::max(box.maxX, p[0]);
        box.maxY = std::max(box.maxY, p[1]);
        box.maxZ = std::max(box.maxZ, p[2]);
    }
    return box;
}

} // namespace

PointBoxTree::PointBoxTree(const std::vector<double>& positions, size_t count)
{
    count = std::min(count, positions.size() / 3);
    count = std::min<size_t>(count, std::numeric_limits<std::uint32_t>::max());
    m_Order.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const double* p = positions.data() + 3 * i;
        if (std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]))
            m_Order.push_back(std::uint32_t(i));
    }
    if (m_Order.empty())
        return;
    // A median split makes a balanced tree of about 2 n / kLeafSize branches.
    m_Branches.reserve(2 * (m_Order.size() / kLeafSize + 1));
    m_Branches.emplace_back();
    Split(positions, 0, 0, std::uint32_t(m_Order.size()));
}

void PointBoxTree::Split(const std::vector<double>& positions, std::uint32_t branch, std::uint32_t begin,
                         std::uint32_t end)
{
    std::uint32_t* first = m_Order.data() + begin;
    std::uint32_t* last = m_Order.data() + end;
    m_Branches[branch].box = BoxOf(positions, first, last);
    if (end - begin <= kLeafSize) {
        m_Branches[branch].first = begin;
        m_Branches[branch].count = end - begin;
        return;
    }
    const Vec3d size = m_Branches[branch].box.Size();
    const int axis = size.x >= size.y && size.x >= size.z ? 0 : (size.y >= size.z ? 1 : 2);
    std::uint32_t* middle = first + (end - begin) / 2;
    std::nth_element(first, middle, last, [&positions, axis](std::uint32_t a, std::uint32_t b) {
        return positions[3 * size_t(a) + size_t(axis)] < positions[3 * size_t(b) + size_t(axis)];
    });
    const auto children = std::uint32_t(m_Branches.size());
    m_Branches.emplace_back();
    m_Branches.emplace_back();
    m_Branches[branch].first = children;
    m_Branches[branch].count = 0;
    const auto split = std::uint32_t(middle - m_Order.data());
    Split(positions, children, begin, split);
    Split(positions, children + 1, split, end);
}

} // namespace korvane
