#include "converter/SamplerPoisson.h"

#include "support/TestRegistry.h"

#include <QtTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>

using korvane::Attribute;
using korvane::Attributes;
using korvane::Buffer;
using korvane::Node;

namespace {

constexpr double kScale = 0.001;

Attributes PositionOnly()
{
    Attributes attributes({Attribute("position", 12, 3, 4, korvane::AttributeType::INT32)});
    attributes.posScale = {kScale, kScale, kScale};
    return attributes;
}

std::shared_ptr<Node> MakeNode(const std::string& name, const std::vector<korvane::Vector3>& points)
{
    auto node = std::make_shared<Node>(name, korvane::Vector3{-4, -4, -4}, korvane::Vector3{4, 4, 4});
    node->points = std::make_shared<Buffer>(static_cast<std::int64_t>(points.size()) * 12);
    for (const korvane::Vector3& p : points) {
        const std::int32_t xyz[3] = {static_cast<std::int32_t>(std::lround(p.x / kScale)),
                                     static_cast<std::int32_t>(std::lround(p.y / kScale)),
                                     static_cast<std::int32_t>(std::lround(p.z / kScale))};
        node->points->write(xyz, 12);
    }
    node->numPoints = static_cast<std::int64_t>(points.size());
    return node;
}

struct Calls {
    QStringList completed;
    QStringList discarded;
};

void Sample(const std::shared_ptr<Node>& root, double spacing, Calls& calls)
{
    korvane::SamplerPoisson sampler;
    sampler.sample(
        root, PositionOnly(), spacing,
        [&calls](Node* node) { calls.completed << QString::fromStdString(node->name); },
        [&calls](Node* node) { calls.discarded << QString::fromStdString(node->name); });
}


// Records of a node as raw integer positions, in their order.
std::vector<std::array<std::int32_t, 3>> RecordsOf(const Node* node)
{
    std::vector<std::array<std::int32_t, 3>> records(static_cast<std::size_t>(node ? node->numPoints : 0));
    for (std::size_t i = 0; i < records.size(); ++i)
        std::memcpy(records[i].data(), node->points->data + i * 12, 12);
    return records;
}

struct Chosen {
    std::vector<std::array<std::int32_t, 3>> parent;
    std::vector<std::vector<std::array<std::int32_t, 3>>> children;
};

// The selection rule written out plainly: candidates by distance from the
// centre, each checked against the accepted points newest first, at most
// 10001 of them, stopping at the first one radially too far inside.
Chosen ChooseByRule(const Node& parent, double spacing)
{
    struct Point {
        double x, y, z, squaredDistance;
        int child;
        std::int64_t index;
    };
    const korvane::Vector3 centre = (parent.min + parent.max) * 0.5;
    std::vector<Point> points;
    for (int c = 0; c < 8; ++c) {
        const auto records = RecordsOf(parent.children[c].get());
        for (std::size_t i = 0; i < records.size(); ++i) {
            const double x = records[i][0] * kScale, y = records[i][1] * kScale, z = records[i][2] * kScale;
            const double dx = x - centre.x, dy = y - centre.y, dz = z - centre.z;
            points.push_back({x, y, z, dx * dx + dy * dy + dz * dz, c, static_cast<std::int64_t>(i)});
        }
    }
    std::sort(points.begin(), points.end(),
              [](const Point& a, const Point& b) { return a.squaredDistance < b.squaredDistance; });
    std::vector<Point> accepted;
    std::vector<std::vector<bool>> taken(8);
    for (int c = 0; c < 8; ++c)
        taken[c].assign(static_cast<std::size_t>(parent.children[c] ? parent.children[c]->numPoints : 0), false);
    for (const Point& candidate : points) {
        const double radial = std::sqrt(candidate.squaredDistance) - spacing;
        bool accept = true;
        const std::int64_t n = static_cast<std::int64_t>(accepted.size());
        for (std::int64_t j = n - 1; j >= std::max<std::int64_t>(0, n - 10001); --j) {
            const Point& other = accepted[j];
            if (radial * radial > other.squaredDistance)
                break;
            const double dx = candidate.x - other.x, dy = candidate.y - other.y, dz = candidate.z - other.z;
            if (spacing * spacing > dx * dx + dy * dy + dz * dz) {
                accept = false;
                break;
            }
        }
        if (accept) {
            accepted.push_back(candidate);
            taken[candidate.child][candidate.index] = true;
        }
    }
    Chosen chosen;
    chosen.children.resize(8);
    for (int c = 0; c < 8; ++c) {
        const auto records = RecordsOf(parent.children[c].get());
        for (std::size_t i = 0; i < records.size(); ++i)
            (taken[c][i] ? chosen.parent : chosen.children[c]).push_back(records[i]);
    }
    return chosen;
}

} // namespace

class SamplerPoissonTest : public QObject
{
    Q_OBJECT

private slots:
    void leafRootIsOnlyMarked()
    {
        auto root = MakeNode("r", {{1, 1, 1}, {1.0001, 1, 1}});
        Calls calls;
        Sample(root, 1.0, calls);
        QVERIFY(root->sampled);
        QCOMPARE(root->numPoints, 2);
        QVERIFY(calls.completed.isEmpty() && calls.discarded.isEmpty());
    }

    // (points of the single child, expected accepted count by the root)
    void spacingRule_data()
    {
        QTest::addColumn<QList<double>>("xs");
        QTest::addColumn<int>("accepted");
        QTest::newRow("exactly the spacing apart") << QList<double>{2.0, 3.0} << 2;
        QTest::newRow("just under the spacing apart") << QList<double>{2.0, 2.9} << 1;
        QTest::newRow("radial bound near the centre") << QList<double>{0.1, 0.3} << 2;
    }
    void spacingRule()
    {
        QFETCH(QList<double>, xs);
        QFETCH(int, accepted);
        std::vector<korvane::Vector3> points;
        for (double x : xs)
            points.push_back({x, 0.0, 0.0});
        // Two children keep the root from being a leaf.
        auto root = std::make_shared<Node>("r", korvane::Vector3{-4, -4, -4}, korvane::Vector3{4, 4, 4});
        root->children[7] = MakeNode("r7", points);
        root->children[0] = MakeNode("r0", {{-3.5, -3.5, -3.5}});
        Calls calls;
        Sample(root, 1.0, calls);
        QCOMPARE(root->numPoints, accepted + 1);
        QCOMPARE(root->points->size, root->numPoints * 12);
        const std::int64_t kept = root->children[7] ? root->children[7]->numPoints : 0;
        QCOMPARE(kept + root->numPoints, std::int64_t(xs.size() + 1));
    }

    void childGivingUpAllPoints()
    {
        auto root = std::make_shared<Node>("r", korvane::Vector3{-4, -4, -4}, korvane::Vector3{4, 4, 4});
        root->children[3] = MakeNode("r3", {{-1, 1, 1}});
        auto inner = std::make_shared<Node>("r5", korvane::Vector3{0, -4, 0}, korvane::Vector3{4, 0, 4});
        inner->children[0] = MakeNode("r50", {{1, -3, 1}, {1.1, -3, 1}});
        root->children[5] = inner;
        Calls calls;
        Sample(root, 1.0, calls);
        // The leaf is discarded and detached; the inner node stays, empty.
        QVERIFY(!root->children[3]);
        QVERIFY(root->children[5]);
        QCOMPARE(root->children[5]->numPoints, 0);
        QCOMPARE(root->children[5]->children[0]->numPoints, 1);
        QCOMPARE(calls.discarded, QStringList({"r3"}));
        QCOMPARE(calls.completed, QStringList({"r50", "r3", "r5"}));
        QCOMPARE(root->numPoints, 2);
    }

    // The sampler finds conflicts through a grid of the accepted points; it
    // must take exactly the points the plain rule takes, in the same order,
    // and leave the children the rest in theirs.
    void sameChoiceAsPlainRule_data()
    {
        QTest::addColumn<QString>("cloud");
        QTest::addColumn<int>("count");
        QTest::newRow("terrain with trees") << "terrain" << 30000;
        QTest::newRow("dense block") << "block" << 40000;
        // All candidates at about one distance from the centre: more than
        // 10001 accepted points, so the look-back limit decides.
        QTest::newRow("sphere") << "sphere" << 30000;
        // Many candidates at equal distances from the centre.
        QTest::newRow("lattice") << "lattice" << 20000;
        // Points on and just beyond the box's faces.
        QTest::newRow("box faces") << "faces" << 20000;
    }
    void sameChoiceAsPlainRule()
    {
        QFETCH(QString, cloud);
        QFETCH(int, count);
        std::mt19937 random(11);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::vector<korvane::Vector3> points;
        for (int i = 0; i < count; ++i) {
            const double u = unit(random), v = unit(random), w = unit(random);
            if (cloud == "terrain")
                points.push_back({-4 + 8 * u, -4 + 8 * v, std::sin(3 * u) * std::cos(2 * v) + (w < 0.1 ? 2 * w * 10 : 0.01 * w)});
            else if (cloud == "block")
                points.push_back({-1.5 + 3 * u, -1.5 + 3 * v, -1.5 + 3 * w});
            else if (cloud == "sphere") {
                const double z = 2 * u - 1, angle = 2 * M_PI * v, r = std::sqrt(1 - z * z);
                points.push_back({3.5 * r * std::cos(angle), 3.5 * r * std::sin(angle), 3.5 * z});
            } else if (cloud == "lattice")
                points.push_back({std::floor(u * 16) * 0.5 - 3.75, std::floor(v * 16) * 0.5 - 3.75, std::floor(w * 4) * 0.5});
            else
                points.push_back({u < 0.5 ? -4.0 : 4.0001, -4 + 8 * v, -4 + 8 * w});
        }
        // The records go to the children by octant, as a split leaves them.
        std::vector<std::vector<korvane::Vector3>> octants(8);
        for (const korvane::Vector3& p : points)
            octants[(p.x >= 0 ? 4 : 0) + (p.y >= 0 ? 2 : 0) + (p.z >= 0 ? 1 : 0)].push_back(p);
        auto root = std::make_shared<Node>("r", korvane::Vector3{-4, -4, -4}, korvane::Vector3{4, 4, 4});
        for (int c = 0; c < 8; ++c) {
            if (!octants[c].empty())
                root->children[c] = MakeNode("r" + std::to_string(c), octants[c]);
        }
        // Dense enough that most candidates meet a conflict.
        const double spacing = cloud == "block" ? 0.1 : cloud == "sphere" ? 0.05 : 0.5;
        const Chosen expected = ChooseByRule(*root, spacing);
        if (cloud == "sphere")
            QVERIFY2(expected.parent.size() > 10001, "the sphere must exceed the look-back limit");

        Calls calls;
        Sample(root, spacing, calls);
        QCOMPARE(RecordsOf(root.get()), expected.parent);
        for (int c = 0; c < 8; ++c)
            QCOMPARE(RecordsOf(root->children[c].get()), expected.children[c]);
    }
};

KORVANE_TEST(SamplerPoissonTest)
#include "SamplerPoissonTest.moc"
