#include "support/TestRegistry.h"
#include "viewport/SplatSorter.h"

#include <QtTest>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>

using namespace korvane;

namespace {

using Order = std::vector<std::uint32_t>;

Order Sort(const std::vector<float>& positions, const float camera[3], const float direction[3],
           const float* matrix = nullptr)
{
    Order out{99, 99, 99}; // stale content must not survive
    SplatSorter::SortBackToFront(positions.data(), positions.size() / 3, camera, direction, out, matrix);
    return out;
}

// A matrix with w = z, clip x = x and clip y = y: NDC is (x / z, y / z).
const float kDepthIsW[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};

// Blocks the sorter's thread inside onResult until released, so that the
// test can queue requests while a result is being published.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    int results = 0;
    bool open = false;

    void OnResult()
    {
        std::unique_lock lock(mutex);
        ++results;
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
    }
    void WaitForResults(int n)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return results >= n; });
    }
    void Open()
    {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

} // namespace

Q_DECLARE_METATYPE(std::vector<float>)
Q_DECLARE_METATYPE(Order)

class SplatSorterTest : public QObject
{
    Q_OBJECT

private slots:
    void sortsFarToNear_data()
    {
        QTest::addColumn<std::vector<float>>("positions");
        QTest::addColumn<Order>("expected");
        // Camera at the origin looking along +x.
        QTest::newRow("far to near") << std::vector<float>{1, 0, 0, 5, 0, 0, 3, 0, 0} << Order{1, 2, 0};
        QTest::newRow("behind the camera sorts as nearest")
            << std::vector<float>{-2, 0, 0, 4, 0, 0, 1, 9, 9} << Order{1, 2, 0};
        QTest::newRow("equal depths keep index order") << std::vector<float>{2, 0, 0, 2, 5, 0, 2, -1, 7}
                                                       << Order{0, 1, 2};
        QTest::newRow("depths within one bucket keep index order")
            << std::vector<float>{999.999f, 0, 0, 1000, 0, 0, 0, 0, 0} << Order{0, 1, 2};
        QTest::newRow("empty") << std::vector<float>{} << Order{};
    }
    void sortsFarToNear()
    {
        QFETCH(std::vector<float>, positions);
        QFETCH(Order, expected);
        const float camera[3] = {0, 0, 0};
        const float direction[3] = {1, 0, 0};
        QCOMPARE(Sort(positions, camera, direction), expected);
    }

    // Splats whose depth is not a finite number would give keys outside the
    // 65536 buckets; they are dropped, and a range wider than a float can
    // hold still orders the others.
    void dropsSplatsWithoutFiniteDepth()
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        const std::vector<float> positions{nan, 0, 0,    3e38f, 0, 0, 1, 0, 0, inf, 0, 0,
                                           0,   nan, 0,  -3e38f, 0, 0, 0, 0, inf};
        const float camera[3] = {0, 0, 0};
        const float direction[3] = {1, 0, 0};
        const Order order = Sort(positions, camera, direction);
        // 0 * inf and NaN * 0 make the depth NaN, so 4 and 6 go as well.
        QCOMPARE(order, (Order{1, 2, 5}));

        // A camera far out makes every depth overflow: everything is dropped.
        const float farCamera[3] = {-3e38f, 0, 0};
        QCOMPARE(Sort({3e38f, 0, 0, 2e38f, 0, 0}, farCamera, direction), Order{});
        // A damaged camera drops everything instead of sorting garbage.
        const float nanCamera[3] = {nan, 0, 0};
        QCOMPARE(Sort({1, 0, 0, 2, 0, 0}, nanCamera, direction), Order{});
    }

    void cullsOutsideTheWidenedFrustum_data()
    {
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        QTest::addColumn<float>("z");
        QTest::addColumn<bool>("kept");
        QTest::newRow("centre") << 0.0f << 0.0f << 2.0f << true;
        QTest::newRow("on the widened edge") << 1.5f << 0.0f << 1.0f << true;
        QTest::newRow("on the lower edge") << 0.0f << -3.0f << 2.0f << true;
        QTest::newRow("just beyond x") << 1.5002f << 0.0f << 1.0f << false;
        QTest::newRow("beyond -y") << 0.0f << -1.6f << 1.0f << false;
        QTest::newRow("w at the limit") << 0.0f << 0.0f << 1e-6f << false;
        QTest::newRow("behind") << 0.0f << 0.0f << -1.0f << false;
        QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << 0.0f << 1.0f << false;
    }
    void cullsOutsideTheWidenedFrustum()
    {
        QFETCH(float, x);
        QFETCH(float, y);
        QFETCH(float, z);
        QFETCH(bool, kept);
        const float camera[3] = {0, 0, 0};
        const float direction[3] = {0, 0, 1};
        const Order order = Sort({x, y, z, 0, 0, 5}, camera, direction, kDepthIsW);
        QCOMPARE(order, kept ? (Order{1, 0}) : (Order{1}));
    }

    void publishesTheNewestCameraOnly()
    {
        Gate gate;
        SplatSorter sorter({-1, 0, 0, 1, 0, 0}, [&gate] { gate.OnResult(); });
        const float camera[3] = {0, 0, 0};
        const float alongX[3] = {1, 0, 0};
        const float againstX[3] = {-1, 0, 0};
        Order order;
        QVERIFY(!sorter.TakeResult(order));

        sorter.Request(camera, alongX, nullptr);
        gate.WaitForResults(1);
        // The worker is held inside onResult: both requests wait in the slot
        // and the second replaces the first.
        sorter.Request(camera, alongX, nullptr);
        sorter.Request(camera, againstX, nullptr);
        QVERIFY(sorter.TakeResult(order));
        QCOMPARE(order, (Order{1, 0}));
        QVERIFY(!sorter.TakeResult(order));
        gate.Open();
        gate.WaitForResults(2);
        QVERIFY(sorter.TakeResult(order));
        QCOMPARE(order, (Order{0, 1}));
        {
            std::lock_guard lock(gate.mutex);
            QCOMPARE(gate.results, 2);
        }
    }

    void publishesAnEmptyResultWhenEverythingIsCulled()
    {
        std::atomic<int> results{0};
        SplatSorter sorter({0, 0, -1, 0, 0, -2}, [&results] { ++results; });
        const float camera[3] = {0, 0, 0};
        const float direction[3] = {0, 0, 1};
        sorter.Request(camera, direction, kDepthIsW);
        QTRY_COMPARE(results.load(), 1);
        Order order{7};
        QVERIFY(sorter.TakeResult(order));
        QVERIFY(order.empty());
    }

    // The destructor waits for the running sort and never calls back after
    // it returns; the callback's state dies with the test's scope.
    void destroyedDuringASort()
    {
        std::vector<float> positions(3 * 2000000);
        for (std::size_t i = 0; i < positions.size(); ++i)
            positions[i] = float(i % 977);
        for (int round = 0; round < 5; ++round) {
            auto results = std::make_unique<std::atomic<int>>(0);
            {
                SplatSorter sorter(positions, [counter = results.get()] { ++*counter; });
                const float camera[3] = {0, 0, 0};
                const float direction[3] = {0.6f, 0.8f, 0};
                sorter.Request(camera, direction, nullptr);
                if (round % 2)
                    QThread::yieldCurrentThread();
            }
            QVERIFY(results->load() <= 1);
        }
    }
};

KORVANE_TEST(SplatSorterTest)
#include "SplatSorterTest.moc"
