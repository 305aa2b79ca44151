#include "mainwindow/editing/ToolCursors.h"

#include <QLineF>
#include <QPainter>
#include <QPixmap>

namespace korvane {

namespace {

QCursor PaintFrame(int frame)
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Four arms around a 28-pixel gap, so the picked spot stays visible.
    const QLineF arms[] = {{32, 18, 32, 4}, {32, 46, 32, 60}, {18, 32, 4, 32}, {46, 32, 60, 32}};
    const double offset = frame * 0.75;
    for (const auto& [colour, shift] : {std::pair{Qt::black, 0.0}, std::pair{Qt::white, 3.0}}) {
        QPen pen(colour, 2, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin);
        pen.setDashPattern({3, 3});
        pen.setDashOffset(offset + shift);
        painter.setPen(pen);
        for (const QLineF& arm : arms)
            painter.drawLine(arm);
    }
    painter.end();
    return QCursor(pixmap, 32, 32);
}

} // namespace

const std::array<QCursor, 8>& BuildToolCursors()
{
    static const std::array<QCursor, 8> frames = [] {
        std::array<QCursor, 8> built;
        for (int i = 0; i < 8; ++i)
            built[static_cast<std::size_t>(i)] = PaintFrame(i);
        return built;
    }();
    return frames;
}

QCursor ToolCursorFrame(int index)
{
    return BuildToolCursors()[static_cast<std::size_t>((8 + index % 8) % 8)];
}

} // namespace korvane
