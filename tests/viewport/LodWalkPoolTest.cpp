#include "support/TestRegistry.h"
#include "viewport/LodWalkPool.h"

#include <QtTest>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace korvane;

class LodWalkPoolTest : public QObject
{
    Q_OBJECT

private slots:
    // Batches of every size, one after another as camera changes come: each
    // item runs exactly once and has ended when Run returns, whichever
    // threads took it, and a pool without helpers runs them on the caller.
    void everyItemRunsOnceBeforeRunReturns_data()
    {
        QTest::addColumn<int>("helpers");
        QTest::newRow("three helpers") << 3;
        QTest::newRow("no helper") << 0;
    }

    void everyItemRunsOnceBeforeRunReturns()
    {
        QFETCH(int, helpers);
        LodWalkPool pool(helpers);
        std::mutex mutex;
        std::set<std::thread::id> threads;
        for (int round = 0; round < 300; ++round) {
            const std::size_t count = std::size_t(round % 7 == 0 ? round % 3 : 1 + round % 101);
            std::vector<std::atomic<int>> runs(count);
            pool.Run(count, [&](std::size_t i) {
                // Long enough that helpers get a share.
                volatile double sink = 0;
                for (int k = 0; k < 2000; ++k)
                    sink = sink + k * 0.5;
                ++runs[i];
                std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
            });
            for (std::size_t i = 0; i < count; ++i)
                QCOMPARE(runs[i].load(), 1);
        }
        QVERIFY(threads.contains(std::this_thread::get_id()));
        if (helpers == 0)
            QCOMPARE(threads.size(), std::size_t(1));
        else
            QVERIFY(threads.size() <= std::size_t(helpers) + 1);
    }
};

KORVANE_TEST(LodWalkPoolTest)
#include "LodWalkPoolTest.moc"
