/*
 * Maps the x position of a left-button press or drag to a hue through HueAt. PickAt emits
 * ColorChanged only when the hue actually changes. SetHue clamps the hue and repaints. paintEvent
 * draws the rainbow and a marker at the current hue.
 */
#include "panels/HueSlider.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace korvane {

HueSlider::HueSlider(QWidget* parent)
    : QWidget(parent)
{
    setMinimumHeight(18);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

HueSlider::~HueSlider() = default;

void HueSlider::SetHue(int hue)
{
    hue = std::clamp(hue, 0, 359);
    if (hue == m_Hue)
        return;
    m_Hue = hue;
    m_Color = QColor::fromHsv(hue, 255, 255, 255);
    update();
}

// Linear from 0 at the left pixel to 359 at the right. For width 200, x 100 gives 100·359/199 =
// 180, and x beyond the edges is clamped.
int HueSlider::HueAt(int x, int width)
{
    if (width <= 1)
        return 0;
    return std::clamp(x, 0, width - 1) * 359 / (width - 1);
}

QSize HueSlider::sizeHint() const
{
    return {200, 18};
}

QSize HueSlider::minimumSizeHint() const
{
    return {60, 18};
}

void HueSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        PickAt(int(event->position().x()));
}

void HueSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        PickAt(int(event->position().x()));
}

void HueSlider::PickAt(int x)
{
    const int hue = HueAt(x, width());
    if (hue == m_Hue)
        return;
    SetHue(hue);
    emit ColorChanged(m_Color);
}

void HueSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient rainbow(0, 0, width(), 0);
    // Thirteen stops, every 30°, approximate the full hue circle across the width.
    for (int i = 0; i <= 12; ++i)
        rainbow.setColorAt(i / 12.0, QColor::fromHsv(int(i / 12.0 * 359), 255, 255, 255));
    painter.fillRect(rect(), rainbow);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    // The inverse of HueAt: hue 180 on a width of 200 puts the marker at 199·180/359 = 99.
    const int x = width() < 2 ? 0 : (width() - 1) * m_Hue / 359;
    painter.setPen(QPen(Qt::white, 2));
    painter.drawLine(x, 0, x, height() - 1);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(x - 1, 0, x - 1, height() - 1);
    painter.drawLine(x + 1, 0, x + 1, height() - 1);
}

} // namespace korvane
