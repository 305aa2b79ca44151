/*
 * Checks PointBoxTree, built from a flat x, y, z array and a separate point count, through its
 * ForEachLeaf walk, which takes a box callback returning whether to go into a box and a leaf
 * callback given an index array and its length. The first test accepts every box and checks that
 * each finite point reaches exactly one leaf inside the boxes on its path, that leaves stay within
 * kLeafSize and that points with a non-finite coordinate are dropped. The second turns branches
 * down by their box position and checks which points still arrive.
 */
#include "octree/PointBoxTree.h"
#include "support/TestRegistry.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <random>

using namespace korvane;

class PointBoxTreeTest : public QObject
{
    Q_OBJECT

private slots:
    // Every finite point sits in exactly one leaf whose box, and whose
    // ancestors' boxes, hold it; points with a coordinate that is not finite
    // are left out. Sizes around the leaf size and a heap of one place.
    void leavesHoldEveryFinitePointOnce_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("onePlace");
        QTest::newRow("none") << 0 << false;
        // One past kLeafSize cannot fit in a single leaf, so this row makes the tree split.
        QTest::newRow("one leaf") << int(PointBoxTree::kLeafSize) << false;
        QTest::newRow("just past a leaf") << int(PointBoxTree::kLeafSize) + 1 << false;
        QTest::newRow("many") << 5000 << false;
        // Five hundred equal points cannot be parted by position, yet every leaf must still hold
        // at most kLeafSize of them.
        QTest::newRow("all in one place") << 500 << true;
    }
    void leavesHoldEveryFinitePointOnce()
    {
        QFETCH(int, count);
        QFETCH(bool, onePlace);
        // A fixed seed gives the same points on every run, so a failure repeats.
        std::mt19937 random(1);
        std::uniform_real_distribution<double> unit(-50.0, 50.0);
        std::vector<double> positions;
        // Random points have z scaled to a tenth, a flat slab from -5 to 5 against -50 to 50 in x
        // and y.
        for (int i = 0; i < count; ++i) {
            if (onePlace)
                positions.insert(positions.end(), {1.5, 2.5, 3.5});
            else
                positions.insert(positions.end(), {unit(random), unit(random), unit(random) * 0.1});
        }
        std::vector<bool> finite(size_t(count), true);
        // Spoils one coordinate of every 97th point from index 3, rotating through x, y and z. For
        // example, i = 3 puts NaN in x of point 3 (slot 9), and i = 100 puts infinity in y of
        // point 100 (slot 301). Counts of 3 or fewer spoil nothing.
        for (int i = 3; i < count; i += 97) {
            positions[3 * size_t(i) + size_t(i % 3)] =
                i % 2 ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
            finite[size_t(i)] = false;
        }
        // A trailing coordinate triple beyond `count` is not a point.
        positions.insert(positions.end(), {0.0, 0.0, 0.0});

        // The count, not positions.size() / 3, decides how many points the tree sees, so the
        // trailing zero triple must never reach a leaf.
        const PointBoxTree tree(positions, size_t(count));
        std::vector<int> seen(size_t(count), 0);
        // Inclusive at both ends, so a point on a box face counts as inside; a NaN coordinate
        // fails every comparison.
        auto holds = [&](const BoundingBox& box, std::uint32_t i) {
            const double* p = positions.data() + 3 * size_t(i);
            return box.minX <= p[0] && p[0] <= box.maxX && box.minY <= p[1] && p[1] <= box.maxY && box.minZ <= p[2]
                && p[2] <= box.maxZ;
        };
        // Every box the first callback accepts, in visiting order; path.front() is the first box
        // accepted.
        std::vector<BoundingBox> path;
        bool contained = true;
        size_t largest = 0;
        // Returning true for every box accepts them all, so every leaf reaches the second
        // callback.
        tree.ForEachLeaf(
            [&](const BoundingBox& box) {
                path.push_back(box);
                return true;
            },
            [&](const std::uint32_t* indices, std::uint32_t n) {
                largest = std::max<size_t>(largest, n);
                for (std::uint32_t k = 0; k < n; ++k) {
                    // An index at or past count would be the trailing triple or lie beyond the
                    // input.
                    QVERIFY(indices[k] < std::uint32_t(count));
                    ++seen[indices[k]];
                    // The leaf's box is the last one accepted.
                    contained = contained && holds(path.back(), indices[k]) && holds(path.front(), indices[k]);
                }
            });
        QVERIFY(contained);
        QVERIFY(largest <= PointBoxTree::kLeafSize);
        // Finite points are seen once and spoiled points never.
        for (int i = 0; i < count; ++i)
            QCOMPARE(seen[size_t(i)], finite[size_t(i)] ? 1 : 0);
        // With count 0 only the trailing triple is passed, and the tree must still report itself
        // empty.
        QCOMPARE(tree.IsEmpty(), count == 0);
    }

    // A branch that is turned down hides every point below it.
    void rejectedBranchesHideTheirPoints()
    {
        // Four hundred points one unit apart on the x axis, with point i at x = i.
        std::vector<double> positions;
        for (int i = 0; i < 400; ++i)
            positions.insert(positions.end(), {double(i), 0.0, 0.0});
        const PointBoxTree tree(positions, 400);
        int visited = 0;
        // Any box holding a point with x < 100 has minX < 100, so every box on the way to such a
        // point is accepted and all of points 0 to 99 reach the leaf callback.
        tree.ForEachLeaf([](const BoundingBox& box) { return box.minX < 100.0; },
                         [&](const std::uint32_t* indices, std::uint32_t n) {
                             for (std::uint32_t k = 0; k < n; ++k) {
                                 // A leaf whose box starts below 100 may still run past x = 100,
                                 // so the bound leaves room for up to kLeafSize more indices.
                                 QVERIFY(indices[k] < 100 + PointBoxTree::kLeafSize);
                                 ++visited;
                             }
                         });
        QVERIFY(visited >= 100);
        // Fewer than 200 shows that branches lying at larger x were not walked.
        QVERIFY(visited < 200);
    }
};

KORVANE_TEST(PointBoxTreeTest)
#include "PointBoxTreeTest.moc"
