// Builds the welcome scene's octree at build time: the Korvane logo (a ring
// around a "K", standing upright in the XZ plane, facing the welcome camera)
// sampled as a point cloud, written as LAS and converted by our own octree
// converter into <folder>/korvane_logo_octree beside <folder>/korvane_logo.las.
#include "converter/ConvertLasToOctree.h"
#include "importers/TextPoints.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdio>
#include <random>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Logo size in metres; the camera frames about 60 m at its distance.
constexpr double kRingRadius = 22.0;
constexpr double kStrokeWidth = 3.0;
constexpr double kDepth = 2.0;
constexpr double kCentreZ = 5.0;
constexpr double kCentreY = 4.0;

struct Segment {
    double x0, z0, x1, z1;
};

// The "K": a stem and two arms, in logo units (ring radius 1).
const Segment kLetter[] = {
    {-0.35, -0.6, -0.35, 0.6},
    {-0.3, 0.0, 0.4, 0.6},
    {-0.1, 0.15, 0.45, -0.6},
};

void AddPoint(korvane::TextPoints& points, double x, double y, double z)
{
    points.x.push_back(x);
    points.y.push_back(y);
    points.z.push_back(z);
    points.names.push_back(QString());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: korvane_make_welcome <output folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    // A fixed seed: every build makes the same scene.
    std::mt19937 random(20260101u);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    korvane::TextPoints points;
    const auto jitter = [&](double amplitude) { return (unit(random) - 0.5) * amplitude; };
    for (int i = 0; i < 60000; ++i) {
        const double angle = unit(random) * 2.0 * kPi;
        const double radius = kRingRadius + jitter(kStrokeWidth);
        AddPoint(points, radius * std::cos(angle), kCentreY + jitter(kDepth), kCentreZ + radius * std::sin(angle));
    }
    for (const Segment& segment : kLetter) {
        for (int i = 0; i < 20000; ++i) {
            const double t = unit(random);
            const double x = (segment.x0 + (segment.x1 - segment.x0) * t) * kRingRadius;
            const double z = (segment.z0 + (segment.z1 - segment.z0) * t) * kRingRadius;
            AddPoint(points, x + jitter(kStrokeWidth), kCentreY + jitter(kDepth), kCentreZ + z + jitter(kStrokeWidth));
        }
    }
    points.minX = points.minY = points.minZ = 1e300;
    points.maxX = points.maxY = points.maxZ = -1e300;
    for (size_t i = 0; i < points.x.size(); ++i) {
        points.minX = std::min(points.minX, points.x[i]);
        points.minY = std::min(points.minY, points.y[i]);
        points.minZ = std::min(points.minZ, points.z[i]);
        points.maxX = std::max(points.maxX, points.x[i]);
        points.maxY = std::max(points.maxY, points.y[i]);
        points.maxZ = std::max(points.maxZ, points.z[i]);
    }

    const QString las = QDir(folder).filePath(QStringLiteral("korvane_logo.las"));
    QString error;
    if (!korvane::WriteTextPointsToLas(points, las, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QString octree = QDir(folder).filePath(QStringLiteral("korvane_logo_octree"));
    QDir(octree).removeRecursively();
    const std::string failure = korvane::ConvertLasToOctree(las.toStdString(), octree.toStdString(), nullptr, {});
    if (!failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }
    return 0;
}
