/*
 * Unit tests for FrameTimeStats and NodeBufferRecycler, run without any OpenGL context. The frame
 * tests feed nanosecond timestamps to AddFrame, which returns true only when it publishes new
 * values. They then take a snapshot of the four published getters through Read and compare it with
 * Same. The recycler tests push buffer sets and check what TakeForUpload and TakeAll hand back, in
 * last-in-first-out order. They also check how an unclassified node leaves the class buffer behind
 * on the stack.
 */
#include "support/TestRegistry.h"
#include "viewport/FrameTimeStats.h"
#include "viewport/NodeBufferRecycler.h"

#include <QtTest>

using namespace korvane;

namespace {

// Timestamps are in nanoseconds, so kMs is one millisecond. kSecond (1e9 ns) is the window length
// that the expected values below depend on.
constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t kSecond = 1000 * kMs;

struct Published {
    float fps;
    float frameMs;
    float minMs;
    float maxMs;
};

Published Read(const FrameTimeStats& stats)
{
    return {stats.Fps(), stats.FrameMs(), stats.MinFrameMs(), stats.MaxFrameMs()};
}

bool Same(const Published& a, const Published& b)
{
    // qFuzzyCompare cannot compare a value with zero, so 1 is added to both sides. This lets the
    // unpublished state {0, 0, 0, 0} compare equal.
    return qFuzzyCompare(1 + a.fps, 1 + b.fps) && qFuzzyCompare(1 + a.frameMs, 1 + b.frameMs)
        && qFuzzyCompare(1 + a.minMs, 1 + b.minMs) && qFuzzyCompare(1 + a.maxMs, 1 + b.maxMs);
}

} // namespace

class FrameAndRecyclerTest : public QObject
{
    Q_OBJECT

private slots:
    void FirstFramePublishesNothing()
    {
        FrameTimeStats stats;
        QVERIFY(!stats.AddFrame(5 * kSecond));
        QVERIFY(Same(Read(stats), {0, 0, 0, 0}));
    }

    void TwoFramesPublishAtOnce()
    {
        FrameTimeStats stats;
        stats.AddFrame(kSecond);
        QVERIFY(stats.AddFrame(kSecond + 16 * kMs));
        // One 16 ms interval gives 1000 / 16 = 62.5 fps, and that interval is also the frame, min
        // and max time.
        QVERIFY(Same(Read(stats), {62.5f, 16, 16, 16}));
    }

    // Frames 10, 20 and 40 ms apart: published at once, then held until a
    // second has passed since that publication.
    void RepublishesOncePerSecond()
    {
        FrameTimeStats stats;
        std::int64_t t = 0;
        stats.AddFrame(t);
        QVERIFY(stats.AddFrame(t += 10 * kMs));
        QVERIFY(!stats.AddFrame(t += 20 * kMs));
        QVERIFY(!stats.AddFrame(t += 40 * kMs));
        // The values from the first publication at 10 ms are still shown, even though frames at 30
        // and 70 ms have arrived since.
        QVERIFY(Same(Read(stats), {100, 10, 10, 10}));
        // A stamp at 1010 ms is exactly one second after the publication at 10 ms, so this frame
        // publishes. It leaves three intervals (20, 40, 940 ms) within one second, giving 3 fps,
        // min 20 and max 940.
        QVERIFY(stats.AddFrame(10 * kMs + kSecond));
        // Stamps 10, 30, 70 and 1010 ms: the one at 0 has left the window,
        // the one at 10 is exactly one window old and stays.
        QVERIFY(Same(Read(stats), {3.0f * 1e9f / float(1000 * kMs), 940, 20, 940}));
    }

    void PauseLongerThanTheWindowDropsEveryStamp()
    {
        FrameTimeStats stats;
        stats.AddFrame(0);
        stats.AddFrame(16 * kMs);
        // The new stamp is one nanosecond more than a second after the 16 ms frame. No interval
        // stays inside the window, so this publication is all zeros.
        QVERIFY(stats.AddFrame(16 * kMs + kSecond + 1));
        QVERIFY(Same(Read(stats), {0, 0, 0, 0}));
    }

    void PauseOfExactlyTheWindowIsTheFrameTime()
    {
        FrameTimeStats stats;
        stats.AddFrame(0);
        stats.AddFrame(16 * kMs);
        QVERIFY(stats.AddFrame(16 * kMs + kSecond));
        // At exactly one window, the 16 ms stamp stays. The single 1000 ms interval gives 1 fps.
        QVERIFY(Same(Read(stats), {1.0f, 1000, 1000, 1000}));
    }

    void FramesWithinOneNanosecondReportNoRate()
    {
        FrameTimeStats stats;
        QVERIFY(!stats.AddFrame(100));
        // Two equal stamps make a zero-length interval, which gives no rate and no publication.
        QVERIFY(!stats.AddFrame(100));
        QVERIFY(Same(Read(stats), {0, 0, 0, 0}));
    }

    void ResetReturnsToUnpublished()
    {
        FrameTimeStats stats;
        stats.AddFrame(0);
        stats.AddFrame(20 * kMs);
        // After Reset, the frame at 30 ms acts as a first frame again. The one at 50 ms gives a 20
        // ms interval, which is 50 fps.
        stats.Reset();
        QVERIFY(Same(Read(stats), {0, 0, 0, 0}));
        QVERIFY(!stats.AddFrame(30 * kMs));
        QVERIFY(stats.AddFrame(50 * kMs));
        QVERIFY(Same(Read(stats), {50, 20, 20, 20}));
    }

    void RecyclerIsLastInFirstOut()
    {
        NodeBufferRecycler recycler;
        // An all-zero set holds no buffer and is not stored.
        recycler.Push({});
        QVERIFY(recycler.IsEmpty());
        recycler.Push({1, 0, 2, {100, 100}});
        recycler.Push({3, 0, 0, {50, 0}});
        // The set pushed last comes off first, with its own capacities.
        const BufferReuse top = recycler.TakeForUpload(true);
        QCOMPARE(top.positionBuffer, 3u);
        QCOMPARE(top.classBuffer, 0u);
        QCOMPARE(top.capacity.position, 50u);
        QCOMPARE(top.capacity.classes, 0u);
        const BufferReuse next = recycler.TakeForUpload(true);
        QCOMPARE(next.positionBuffer, 1u);
        QCOMPARE(next.classBuffer, 2u);
        QVERIFY(recycler.IsEmpty());
        // An empty recycler hands back a zeroed BufferReuse: no names and no capacity.
        const BufferReuse none = recycler.TakeForUpload(true);
        QCOMPARE(none.positionBuffer, 0u);
        QCOMPARE(none.capacity.position, 0u);
    }

    // A node without classifications leaves the class buffer on the stack,
    // with the class buffer's own capacity.
    void UnclassifiedNodeReturnsTheClassBuffer()
    {
        NodeBufferRecycler recycler;
        recycler.Push({1, 0, 2, {400, 100}});
        // With false, only the position buffer is taken. The class buffer stays as a set of its
        // own with capacity 100 and no position part.
        const BufferReuse reuse = recycler.TakeForUpload(false);
        QCOMPARE(reuse.positionBuffer, 1u);
        QCOMPARE(reuse.capacity.position, 400u);
        QCOMPARE(reuse.classBuffer, 0u);
        QCOMPARE(recycler.Size(), 1u);
        const RecycledBufferSet& back = recycler.Sets().back();
        QCOMPARE(back.positionBuffer, 0u);
        QCOMPARE(back.classBuffer, 2u);
        QCOMPARE(back.capacity.classes, 100u);
        QCOMPARE(back.capacity.position, 0u);
    }

    void ColourBufferIsHandedBackForDeletion()
    {
        NodeBufferRecycler recycler;
        // The colour buffer is never reused. TakeForUpload returns its name so the caller can
        // delete it.
        recycler.Push({1, 5, 0, {10, 0}});
        const BufferReuse reuse = recycler.TakeForUpload(true);
        QCOMPARE(reuse.colorBufferToDelete, 5u);
        QCOMPARE(reuse.positionBuffer, 1u);
        recycler.Push({0, 0, 7, {0, 3}});
        recycler.Push({8, 0, 0, {4, 0}});
        // TakeAll empties the stack. all[0] holds the first of the two sets pushed here.
        const auto all = recycler.TakeAll();
        QCOMPARE(all.size(), 2u);
        QCOMPARE(all[0].classBuffer, 7u);
        QVERIFY(recycler.IsEmpty());
    }
};

KORVANE_TEST(FrameAndRecyclerTest)
#include "FrameAndRecyclerTest.moc"
