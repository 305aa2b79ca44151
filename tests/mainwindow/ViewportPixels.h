#pragma once

#include "core/Vec3d.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/SnapSearch.h"

#include <QColor>
#include <QImage>
#include <QPointF>

#include <cstdlib>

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

} // namespace korvane::test
