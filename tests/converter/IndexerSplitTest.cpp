#include "converter/indexer.h"

#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QtTest>

#include <cstring>
#include <functional>
#include <map>
#include <random>

using korvane::Attribute;
using korvane::Buffer;
using korvane::Node;
using korvane::Vector3;

namespace {

struct SplitFixture {
    QTemporaryDir dir;
    std::unique_ptr<indexer::Indexer> indexer;

    SplitFixture()
    {
        indexer = std::make_unique<indexer::Indexer>(korvane::test::MakeTempDir(dir).toStdString());
        indexer->attributes = korvane::Attributes({Attribute("position", 12, 3, 4, korvane::AttributeType::INT32)});
        indexer->attributes.posScale = {0.001, 0.001, 0.001};
    }
    ~SplitFixture() { indexer->writer->finish(); }
};

// Records at integer positions (millimetres) drawn by `position`.
std::shared_ptr<Buffer> Records(std::int64_t count, const std::function<std::array<std::int32_t, 3>(std::int64_t)>& position)
{
    auto buffer = std::make_shared<Buffer>(count * 12);
    for (std::int64_t i = 0; i < count; ++i) {
        const auto xyz = position(i);
        buffer->write(xyz.data(), 12);
    }
    return buffer;
}

struct TreeSummary {
    std::int64_t points = 0;
    std::int64_t maxLeafPoints = 0;
    std::size_t longestName = 0;
    QStringList topChildren;
};

void Summarize(const Node* node, TreeSummary* summary)
{
    summary->points += node->numPoints;
    summary->longestName = std::max(summary->longestName, node->name.size());
    if (node->isLeaf())
        summary->maxLeafPoints = std::max(summary->maxLeafPoints, node->numPoints);
    else
        QVERIFY2(node->numPoints == 0, "an inner node kept records");
    for (const auto& child : node->children) {
        if (!child)
            continue;
        QVERIFY(child->name.rfind(node->name, 0) == 0 && child->name.size() == node->name.size() + 1);
        Summarize(child.get(), summary);
    }
}

} // namespace

class IndexerSplitTest : public QObject
{
    Q_OBJECT

private slots:
    void split_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("expectedPoints");
        QTest::newRow("10000 stay a leaf") << 10000 << "spread" << 10000;
        QTest::newRow("30000 spread split into eight") << 30000 << "spread" << 30000;
        QTest::newRow("20000 copies thinned to one") << 20000 << "identical" << 1;
        QTest::newRow("14000 clustered, no duplicates") << 14000 << "cluster" << 14000;
    }
    void split()
    {
        QFETCH(int, count);
        QFETCH(QString, pattern);
        QFETCH(int, expectedPoints);
        SplitFixture fixture;
        std::mt19937 random(5);
        std::uniform_int_distribution<std::int32_t> spread(0, 7999999), cluster(0, 30);
        auto position = [&](std::int64_t i) -> std::array<std::int32_t, 3> {
            if (pattern == "identical")
                return {1000, 1000, 1000};
            if (pattern == "cluster")
                return {static_cast<std::int32_t>(i % 31), static_cast<std::int32_t>((i / 31) % 31),
                        static_cast<std::int32_t>(i / 961)};
            return {spread(random), spread(random), spread(random)};
        };
        Node root("r", {0, 0, 0}, {8000, 8000, 8000});
        indexer::buildHierarchy(fixture.indexer.get(), &root, Records(count, position), count);
        TreeSummary summary;
        Summarize(&root, &summary);
        QCOMPARE(summary.points, std::int64_t(expectedPoints));
        QVERIFY(summary.maxLeafPoints <= 10000);
        if (pattern == "spread" && count == 30000) {
            for (int c = 0; c < 8; ++c)
                QVERIFY(root.children[c] && root.children[c]->isLeaf());
        }
    }

    // Near the deepest level a hierarchy record can name, splitting stops and
    // the leaf keeps every record, however many.
    void deepestNameableLevel()
    {
        SplitFixture fixture;
        const std::string name = "r" + std::string(29, '0');
        const double side = 8000.0 / std::pow(2.0, 29);
        Node node(name, {0, 0, 0}, {side, side, side});
        // 20000 distinct positions, all in the same corner cell.
        indexer::buildHierarchy(fixture.indexer.get(), &node,
                                Records(20000, [](std::int64_t i) {
                                    return std::array<std::int32_t, 3>{0, 0, static_cast<std::int32_t>(i) - 30000};
                                }),
                                20000);
        TreeSummary summary;
        Summarize(&node, &summary);
        QCOMPARE(summary.points, std::int64_t(20000));
        QCOMPARE(summary.longestName, std::size_t(indexer::kMaxNameLength));
    }

    // Every record lands in exactly one leaf, one whose box holds it, also
    // where a dense cluster is split again below the first split.
    void leavesHoldEachRecordOnce()
    {
        SplitFixture fixture;
        std::mt19937 random(9);
        std::uniform_int_distribution<std::int32_t> spread(0, 7999999), cluster(0, 99999);
        const std::int64_t count = 60000;
        std::vector<std::array<std::int32_t, 3>> input;
        for (std::int64_t i = 0; i < count; ++i) {
            if (i % 3 == 0)
                input.push_back({spread(random), spread(random), spread(random)});
            else
                input.push_back({4000000 + cluster(random), 4000000 + cluster(random), 4000000 + cluster(random)});
        }
        std::map<std::array<std::int32_t, 3>, std::int64_t> order;
        for (std::int64_t i = 0; i < count; ++i)
            QVERIFY2(order.emplace(input[i], i).second, "the fixture needs distinct positions");
        Node root("r", {0, 0, 0}, {8000, 8000, 8000});
        indexer::buildHierarchy(fixture.indexer.get(), &root,
                                Records(count, [&input](std::int64_t i) { return input[i]; }), count);
        std::vector<int> seen(static_cast<std::size_t>(count), 0);
        std::int64_t deepest = 0;
        std::function<void(const Node*)> check = [&](const Node* node) {
            for (const auto& child : node->children) {
                if (child)
                    check(child.get());
            }
            if (!node->isLeaf())
                return;
            deepest = std::max<std::int64_t>(deepest, node->level());
            for (std::int64_t i = 0; i < node->numPoints; ++i) {
                std::array<std::int32_t, 3> xyz;
                std::memcpy(xyz.data(), node->points->data + i * 12, 12);
                const auto found = order.find(xyz);
                QVERIFY(found != order.end());
                ++seen[static_cast<std::size_t>(found->second)];
                for (int a = 0; a < 3; ++a) {
                    const double coordinate = xyz[a] * 0.001;
                    QVERIFY(coordinate >= node->min[a] && coordinate <= node->max[a]);
                }
            }
        };
        check(&root);
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(std::count(seen.begin(), seen.end(), 1), std::ptrdiff_t(count));
        QVERIFY2(deepest > 5, "the cluster must be split below the first split");
    }
};

KORVANE_TEST(IndexerSplitTest)
#include "IndexerSplitTest.moc"
