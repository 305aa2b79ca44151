#pragma once

#include "../converter/LasFixture.h"

#include "core/Vec3d.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/SnapSearch.h"
#include "viewport/ViewportCapture.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

namespace korvane::test {

// The colour a capture of the viewport shows where `world` lies, `offset`
// logical pixels beside it; invalid when it lies off screen.
inline QColor ColorAt(const QImage& image, const PointCloudGLWidget& gl, const Vec3d& world, QPointF offset = {})
{
    const SnapProjector view(gl.GetCamera(), gl.ReferenceOrigin(), gl.width(), gl.height(), gl.devicePixelRatio());
    float clip[4];
    view.Clip(world, clip);
    float x = 0;
    float y = 0;
    if (!view.ToScreen(clip, x, y))
        return {};
    const double scale = double(image.width()) / gl.width();
    const int px = int((x + offset.x()) * scale);
    const int py = int((y + offset.y()) * scale);
    if (px < 0 || py < 0 || px >= image.width() || py >= image.height())
        return {};
    return image.pixelColor(px, py);
}

inline bool Near(const QColor& seen, const QColor& wanted)
{
    return std::abs(seen.red() - wanted.red()) + std::abs(seen.green() - wanted.green())
               + std::abs(seen.blue() - wanted.blue())
           < 60;
}

// A LAS cloud of `count` points of one colour (16-bit RGB) and one class, in
// a cube of `size` metres whose lowest corner is `corner`. One class and RGB
// make the window show it in its own colours.
inline QString WriteColouredCloud(const QString& path, const Vec3d& corner, double size, int count, QColor colour,
                                  unsigned seed = 5, std::uint8_t classification = 2)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<FixturePoint> points(static_cast<std::size_t>(count));
    for (FixturePoint& point : points) {
        point.x = corner.x + size * unit(random);
        point.y = corner.y + size * unit(random);
        point.z = corner.z + size * unit(random);
        point.classification = classification;
        point.red = static_cast<std::uint16_t>(colour.red() * 257);
        point.green = static_cast<std::uint16_t>(colour.green() * 257);
        point.blue = static_cast<std::uint16_t>(colour.blue() * 257);
    }
    QString error;
    if (!WriteLasFixture(path, FixtureOptions{}, points, &error))
        qFatal("fixture %s: %s", qPrintable(path), qPrintable(error));
    return path;
}

inline const QColor kMagenta(255, 0, 255);

// How many pixels of the next frame are magenta: the shade of the clouds
// above, which no background, axis or overlay of the window draws. -1 when
// no frame could be captured.
inline int MagentaPixels(PointCloudGLWidget& gl)
{
    ViewportCapture capture;
    QString error;
    if (!gl.CaptureViewport(false, capture, error)) {
        qWarning("capture: %s", qPrintable(error));
        return -1;
    }
    int count = 0;
    for (int y = 0; y < capture.image.height(); ++y) {
        for (int x = 0; x < capture.image.width(); ++x) {
            const QColor seen = capture.image.pixelColor(x, y);
            if (seen.red() > 100 && seen.blue() > 100 && 3 * seen.green() < std::min(seen.red(), seen.blue()))
                ++count;
        }
    }
    return count;
}

} // namespace korvane::test
