// Times the splat depth sort on one core for clouds of 1, 3 and 10 million
// splats, with and without frustum culling, and the delay from a camera
// request to a published order while the camera keeps moving.
// Usage: bench_splats [sizes in millions, default "1,3,10"] [moving seconds, default 3]
#include "core/Camera.h"
#include "support/BenchSupport.h"
#include "viewport/SplatSorter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <numeric>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

using namespace korvane;

namespace {

// A scanned site 400 m across relative to its origin: rolling ground with
// boxes of buildings on it, as a splat capture of a street block gives.
std::vector<float> SitePositions(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> across(-200.0f, 200.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> positions(3 * count);
    for (std::size_t i = 0; i < count; ++i) {
        const float x = across(random);
        const float y = across(random);
        float z = 3.0f * std::sin(x * 0.02f) + 2.0f * std::cos(y * 0.03f);
        if (std::fmod(std::abs(x), 40.0f) < 15.0f && std::fmod(std::abs(y), 40.0f) < 15.0f)
            z += 12.0f * unit(random); // a facade
        positions[3 * i] = x;
        positions[3 * i + 1] = y;
        positions[3 * i + 2] = z;
    }
    return positions;
}

// An oblique view from above one corner, seeing part of the site.
Camera SiteCamera(double angle)
{
    Camera camera;
    camera.SetPosition(150.0 * std::cos(angle), 150.0 * std::sin(angle), 60.0);
    camera.SetFocalPoint(0.0, 0.0, 0.0);
    camera.SetViewUp(0.0, 0.0, 1.0);
    camera.SetAspect(16.0 / 9.0);
    camera.SetClippingRange(0.5, 2000.0);
    return camera;
}

struct CameraRequest {
    float position[3];
    float direction[3];
    float viewProjection[16];
};

CameraRequest RequestFor(const Camera& camera)
{
    CameraRequest request;
    const Vec3d position = camera.Position();
    const Vec3d direction = camera.DirectionOfProjection();
    for (int i = 0; i < 3; ++i) {
        request.position[i] = float((&position.x)[i]);
        request.direction[i] = float((&direction.x)[i]);
    }
    camera.GetViewProjection(0.0, 0.0, 0.0, request.viewProjection);
    return request;
}

void TimeSorts(const std::vector<float>& positions, double millions)
{
    const CameraRequest request = RequestFor(SiteCamera(0.3));
    std::vector<std::uint32_t> order;
    for (const bool cull : {false, true}) {
        qint64 best = -1;
        for (int round = 0; round < 3; ++round) {
            QElapsedTimer timer;
            timer.start();
            SplatSorter::SortBackToFront(positions.data(), positions.size() / 3, request.position, request.direction,
                                         order, cull ? request.viewProjection : nullptr);
            const qint64 ns = timer.nsecsElapsed();
            best = best < 0 ? ns : std::min(best, ns);
        }
        bench::Report(QStringLiteral("sort %1 M splats, %2 (kept %3)")
                          .arg(millions)
                          .arg(cull ? QStringLiteral("culled") : QStringLiteral("no culling"))
                          .arg(order.size()),
                      double(positions.size() / 3), QStringLiteral("splats"), best);
    }
}

// A 60 Hz frame loop orbiting the camera: each frame takes a finished order
// if there is one and requests the new camera. Prints how long after a
// request the next order was published (a lower bound of its latency; the
// upper bound adds one sort) and how many orders per second arrive.
void TimeMovingCamera(std::vector<float> positions, double millions, double seconds)
{
    std::mutex mutex;
    std::vector<qint64> published;
    QElapsedTimer clock;
    clock.start();
    SplatSorter sorter(std::move(positions), [&] {
        std::lock_guard lock(mutex);
        published.push_back(clock.nsecsElapsed());
    });
    std::vector<qint64> requested;
    std::vector<std::uint32_t> order;
    int taken = 0;
    const auto frame = std::chrono::microseconds(16667);
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; clock.nsecsElapsed() < qint64(seconds * 1e9); ++i) {
        taken += sorter.TakeResult(order) ? 1 : 0;
        const CameraRequest request = RequestFor(SiteCamera(0.3 + 0.01 * i));
        requested.push_back(clock.nsecsElapsed());
        sorter.Request(request.position, request.direction, request.viewProjection);
        next += frame;
        std::this_thread::sleep_until(next);
    }
    std::lock_guard lock(mutex);
    std::vector<double> delays;
    for (const qint64 t : requested) {
        const auto it = std::upper_bound(published.begin(), published.end(), t);
        if (it != published.end())
            delays.push_back(double(*it - t) / 1e6);
    }
    std::sort(delays.begin(), delays.end());
    const double mean = delays.empty() ? 0.0 : std::accumulate(delays.begin(), delays.end(), 0.0) / double(delays.size());
    QTextStream(stdout) << QStringLiteral("moving camera, %1 M splats: %2 orders/s, request to next order mean %3 ms, "
                                          "median %4 ms, max %5 ms (%6 frames, %7 orders taken)\n")
                               .arg(millions)
                               .arg(double(published.size()) / seconds, 0, 'f', 1)
                               .arg(mean, 0, 'f', 1)
                               .arg(delays.empty() ? 0.0 : delays[delays.size() / 2], 0, 'f', 1)
                               .arg(delays.empty() ? 0.0 : delays.back(), 0, 'f', 1)
                               .arg(requested.size())
                               .arg(taken);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QStringList sizes = (args.size() > 1 ? args[1] : QStringLiteral("1,3,10")).split(',');
    const double seconds = args.size() > 2 ? args[2].toDouble() : 3.0;
    for (const QString& size : sizes) {
        const double millions = size.toDouble();
        std::vector<float> positions = SitePositions(std::size_t(millions * 1e6), 7);
        TimeSorts(positions, millions);
        TimeMovingCamera(std::move(positions), millions, seconds);
    }
    return 0;
}
