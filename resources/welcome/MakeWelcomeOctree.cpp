// Builds the welcome scene's octree at build time: the Korvane logo (a ring
// around a "K", standing upright in the XZ plane, facing the welcome camera)
// sampled as a coloured point cloud, written as LAS and converted by our own
// octree converter into <folder>/korvane_logo_octree beside
// <folder>/korvane_logo.las. The scene is shown in RGB colour mode, so the
// points carry their colour: a cloud without it would draw black on the dark
// viewport background.
#include "converter/ConvertLasToOctree.h"
#include "importers/LasOutput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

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

struct LogoPoint {
    double x, y, z;
    std::uint16_t red, green, blue;
};

// 8-bit colour channels as LAS stores them (16 bits).
constexpr std::uint16_t Channel(int value) { return static_cast<std::uint16_t>(value * 257); }

// Points lying deeper in the logo are a little darker, so the flat artwork
// reads as a solid when the camera looks at it slightly from above.
LogoPoint Shaded(double x, double y, double z, int red, int green, int blue, double depthShade)
{
    return {x, y, z, Channel(static_cast<int>(red * depthShade)), Channel(static_cast<int>(green * depthShade)),
            Channel(static_cast<int>(blue * depthShade))};
}

bool WriteLogoLas(const std::vector<LogoPoint>& points, const QString& path, QString* error)
{
    korvane::LasPointBounds bounds;
    for (const LogoPoint& point : points)
        bounds.Add(point.x, point.y, point.z);
    korvane::LasPointWriter writer;
    if (!writer.Open(path, korvane::MakeLasHeader(bounds, 0.001, true), error))
        return false;
    for (const LogoPoint& point : points) {
        if (!writer.Write(point.x, point.y, point.z, 0, point.red, point.green, point.blue,
                          "Failed to write point: ", error)) {
            writer.Abort();
            return false;
        }
    }
    return writer.Close(error);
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
    std::vector<LogoPoint> points;
    points.reserve(120000);
    const auto jitter = [&](double amplitude) { return (unit(random) - 0.5) * amplitude; };
    // Depth runs from 0 (front, facing the camera) to 1 (back).
    const auto shade = [](double depthJitter) { return 1.0 - 0.35 * (depthJitter / kDepth + 0.5); };
    for (int i = 0; i < 60000; ++i) {
        const double angle = unit(random) * 2.0 * kPi;
        const double radius = kRingRadius + jitter(kStrokeWidth);
        const double depth = jitter(kDepth);
        // The ring turns from teal at the bottom to blue at the top.
        const double up = 0.5 + 0.5 * std::sin(angle);
        points.push_back(Shaded(radius * std::cos(angle), kCentreY + depth, kCentreZ + radius * std::sin(angle),
                                static_cast<int>(30 + 10 * up), static_cast<int>(190 - 60 * up),
                                static_cast<int>(170 + 70 * up), shade(depth)));
    }
    for (const Segment& segment : kLetter) {
        for (int i = 0; i < 20000; ++i) {
            const double t = unit(random);
            const double x = (segment.x0 + (segment.x1 - segment.x0) * t) * kRingRadius;
            const double z = (segment.z0 + (segment.z1 - segment.z0) * t) * kRingRadius;
            const double depth = jitter(kDepth);
            points.push_back(Shaded(x + jitter(kStrokeWidth), kCentreY + depth, kCentreZ + z + jitter(kStrokeWidth),
                                    250, 170, 40, shade(depth)));
        }
    }

    const QString las = QDir(folder).filePath(QStringLiteral("korvane_logo.las"));
    QString error;
    if (!WriteLogoLas(points, las, &error)) {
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
