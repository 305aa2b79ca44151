// Hand-over of large data to the viewport: the longest time the GUI thread
// is kept from its event loop between the call and the moment the data is
// adopted (drawable), for a vector file of 10^6 vertices and a splat set of
// 3 million splats. The drawing of the adopted data is not part of it.

#include "HandOverBench.h"
#include "InteractionBench.h"
#include "support/BenchSupport.h"

#include "core/SplatSet.h"
#include "viewport/PackedLineGeometry.h"
#include "viewport/PointCloudGLWidget.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <functional>
#include <random>

namespace korvane::bench {

namespace {

constexpr double kGoalMs = 50.0;

struct HandOver {
    double stallMs = 0.0; // the call or the longest event-loop turn after it
    double callMs = 0.0;
    double readyMs = 0.0;
};

// Runs `start`, then the event loop until `pending` turns false.
HandOver Measure(const std::function<void()>& start, const std::function<bool()>& pending)
{
    HandOver result;
    QElapsedTimer total;
    total.start();
    start();
    result.callMs = result.stallMs = total.nsecsElapsed() / 1e6;
    while (pending() && total.elapsed() < 120000) {
        QElapsedTimer step;
        step.start();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        result.stallMs = std::max(result.stallMs, step.nsecsElapsed() / 1e6);
    }
    result.readyMs = total.nsecsElapsed() / 1e6;
    return result;
}

void Print(const char* figure, const std::vector<HandOver>& runs)
{
    std::vector<double> stalls;
    std::vector<double> calls;
    std::vector<double> ready;
    for (const HandOver& run : runs) {
        stalls.push_back(run.stallMs);
        calls.push_back(run.callMs);
        ready.push_back(run.readyMs);
    }
    std::printf("%s: longest GUI stall goal < %.0f ms, median %.1f ms, p99 %.1f ms (the call itself median %.1f ms); "
                "drawable after median %.0f ms (%zu runs, load %s)\n",
                figure, kGoalMs, Percentile(stalls, 0.5), Percentile(stalls, 0.99), Percentile(calls, 0.5),
                Percentile(ready, 0.5), runs.size(), qPrintable(MachineLoad()));
}

// A capture of a site 400 m across: positions relative to the origin, grey
// colours and small isotropic covariances as half floats.
std::shared_ptr<SplatSet> SiteSplats(std::uint64_t count)
{
    auto set = std::make_shared<SplatSet>();
    set->count = set->totalCount = count;
    set->records.resize(count * 8);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> across(-200.0f, 200.0f);
    const std::uint32_t halfTenth = 0x2E66u; // 0.1 as a half float
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint32_t* record = set->records.data() + i * 8;
        const float position[3] = {across(random), across(random), across(random) * 0.05f};
        std::memcpy(record, position, sizeof(position));
        record[3] = 0xFF808080u;
        record[4] = halfTenth | (0u << 16);
        record[5] = 0u | (halfTenth << 16);
        record[6] = 0u | (halfTenth << 16);
        record[7] = 0u;
    }
    return set;
}

} // namespace

void RunHandOverBench(PointCloudGLWidget& window, int runs)
{
    const Vec3d centre{500000.0, 4000000.0, 100.0};
    window.SetReferenceOrigin(centre.x, centre.y, centre.z);
    const LineGeometry lines = RandomLines(1000000, 300.0, centre);
    {
        // What the call itself must do: take its own packed copy of the
        // caller's geometry (before, a copy of every record).
        std::vector<double> copyMs;
        std::vector<double> packMs;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer timer;
            timer.start();
            const auto copy = std::make_shared<LineGeometry>(lines);
            copyMs.push_back(timer.nsecsElapsed() / 1e6);
            timer.restart();
            const auto packed = PackLineGeometry(lines);
            packMs.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::printf("copying a 10^6-vertex geometry: median %.1f ms, p99 %.1f ms; packing it: median %.1f ms, p99 "
                    "%.1f ms\n",
                    Percentile(copyMs, 0.5), Percentile(copyMs, 0.99), Percentile(packMs, 0.5),
                    Percentile(packMs, 0.99));
    }
    std::vector<HandOver> lineRuns;
    for (int i = 0; i < runs; ++i) {
        window.RemoveLineGeometry("hand-over", true);
        Settle(50);
        lineRuns.push_back(Measure([&] { window.SetLineGeometry("hand-over", lines); },
                                   [&] { return window.IsLineGeometryPending("hand-over"); }));
    }
    window.RemoveLineGeometry("hand-over", true);
    Print("SetLineGeometry, 10^6 vertices", lineRuns);

    if (!window.HasSplatRenderer()) {
        std::printf("splat hand-over: no splat renderer on this GPU\n");
        return;
    }
    const std::shared_ptr<SplatSet> splats = SiteSplats(3000000);
    std::vector<HandOver> splatRuns;
    for (int i = 0; i < runs; ++i) {
        window.RemoveSplatCloud("hand-over");
        Settle(50);
        splatRuns.push_back(Measure([&] { window.SetCloudSplats("hand-over", splats); },
                                    [&] { return window.IsSplatCloudPending("hand-over"); }));
        if (!window.HasSplatCloud("hand-over"))
            std::printf("splat hand-over: the set was not adopted\n");
    }
    window.RemoveSplatCloud("hand-over");
    Print("SetCloudSplats, 3 M splats", splatRuns);
}

} // namespace korvane::bench
