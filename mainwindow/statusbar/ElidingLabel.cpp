/*
 * Paints the text cut on the right to the contents width, and keeps the whole text as the tool tip
 * only while it is cut.
 */
#include "mainwindow/statusbar/ElidingLabel.h"

#include <QPainter>

namespace korvane {

QSize ElidingLabel::minimumSizeHint() const
{
    QSize hint = QLabel::minimumSizeHint();
    // The height stays QLabel's; only the width drops, to one character plus 2 px.
    hint.setWidth(fontMetrics().horizontalAdvance(QChar(0x2026)) + 2);
    return hint;
}

void ElidingLabel::paintEvent(QPaintEvent*)
{
    const QString full = text();
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(full, Qt::ElideRight, area.width());
    if (shown == full) {
        if (!toolTip().isEmpty())
            setToolTip(QString());
    } else if (toolTip() != full) {
        setToolTip(full);
    }
    QPainter painter(this);
    painter.drawText(area, static_cast<int>(alignment()) | Qt::TextSingleLine, shown);
}

} // namespace korvane
