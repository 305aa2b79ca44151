#pragma once

#include <QColor>
#include <QIcon>

namespace korvane {

// A 12 x 12 square of the colour, the layer marker of layer lists.
inline QIcon ColorSwatchIcon(const QColor& color)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(color);
    return QIcon(pixmap);
}

} // namespace korvane
