#pragma once

#include "core/BoundingBox.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvane {

// The points of one decoded node grouped into a binary tree of tight boxes
// with a few dozen points in each leaf, so that a search which can rule a
// box out (snapping: too far from the mouse on screen) passes over its
// points without touching them. Built once when the node is decoded and
// never changed after, so it is shared between threads like the node.
class PointBoxTree
{
public:
    static constexpr size_t kLeafSize = 32;

    struct Branch {
        BoundingBox box;
        // A leaf: its points are Order()[first, first + count). An inner
        // branch (count 0): its children are branches first and first + 1.
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };

    PointBoxTree() = default;
    // positions holds x, y, z of `count` points; points with a coordinate
    // that is not finite are left out (no search can take them).
    PointBoxTree(const std::vector<double>& positions, size_t count);

    bool IsEmpty() const { return m_Branches.empty(); }
    // Calls visit(indices, n) for every leaf whose box and all its
    // ancestors' boxes `keep` accepts.
    template <typename Keep, typename Visit>
    void ForEachLeaf(Keep&& keep, Visit&& visit) const
    {
        if (m_Branches.empty())
            return;
        std::uint32_t stack[80];
        int top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const Branch& branch = m_Branches[stack[--top]];
            if (!keep(branch.box))
                continue;
            if (branch.count > 0) {
                visit(m_Order.data() + branch.first, branch.count);
            } else {
                stack[top++] = branch.first + 1;
                stack[top++] = branch.first;
            }
        }
    }

private:
    void Split(const std::vector<double>& positions, std::uint32_t branch, std::uint32_t begin, std::uint32_t end);

    std::vector<Branch> m_Branches; // the root first
    std::vector<std::uint32_t> m_Order;
};

} // namespace korvane
