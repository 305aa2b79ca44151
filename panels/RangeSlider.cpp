#include "panels/RangeSlider.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

constexpr int kTrackMargin = 8;

QString ValueText(double value)
{
    return QString::number(value, 'f', 2);
}

int ClampInt(int value, int low, int high)
{
    return std::clamp(value, low, std::max(high, low));
}

} // namespace

RangeSlider::RangeSlider(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);
}

RangeSlider::~RangeSlider() = default;

void RangeSlider::SetRange(double min, double max)
{
    if (min > max)
        std::swap(min, max);
    m_RangeMin = min;
    m_RangeMax = max;
    m_Lower = std::clamp(m_Lower, m_RangeMin, m_RangeMax);
    m_Upper = std::clamp(m_Upper, m_RangeMin, m_RangeMax);
    update();
}

void RangeSlider::SetLower(double value)
{
    const double clamped = std::clamp(value, m_RangeMin, m_Upper);
    if (clamped == m_Lower)
        return;
    m_Lower = clamped;
    update();
}

void RangeSlider::SetUpper(double value)
{
    const double clamped = std::clamp(value, m_Lower, m_RangeMax);
    if (clamped == m_Upper)
        return;
    m_Upper = clamped;
    update();
}

void RangeSlider::SetValues(double lower, double upper)
{
    if (lower > upper)
        std::swap(lower, upper);
    m_Lower = std::clamp(lower, m_RangeMin, m_RangeMax);
    m_Upper = std::clamp(upper, m_Lower, m_RangeMax);
    update();
}

void RangeSlider::SetMarks(QList<Mark> marks)
{
    m_Marks = std::move(marks);
    update();
}

void RangeSlider::SetSelectionShown(bool shown)
{
    if (shown == m_SelectionShown)
        return;
    m_SelectionShown = shown;
    m_DragHandle = 0;
    update();
}

int RangeSlider::PixelOf(double value) const
{
    const double span = m_RangeMax - m_RangeMin;
    if (span <= 0.0)
        return kTrackMargin;
    return int(std::lround((width() - 2 * kTrackMargin) * (value - m_RangeMin) / span)) + kTrackMargin;
}

double RangeSlider::ValueAt(int x) const
{
    const int w = width() - 2 * kTrackMargin;
    if (w <= 0)
        return m_RangeMin;
    const double t = std::clamp(double(x - kTrackMargin) / w, 0.0, 1.0);
    return m_RangeMin + (m_RangeMax - m_RangeMin) * t;
}

std::pair<int, int> RangeSlider::TextPositions(int lowerCentre, int upperCentre, int lowerWidth, int upperWidth,
                                               int widgetWidth)
{
    int xl = ClampInt(lowerCentre - lowerWidth / 2, 0, widgetWidth - lowerWidth);
    int xu = ClampInt(upperCentre - upperWidth / 2, 0, widgetWidth - upperWidth);
    if (xl + lowerWidth + 6 > xu) {
        const int mid = (lowerCentre + upperCentre) / 2;
        xu = ClampInt(mid + 3, 0, widgetWidth - upperWidth);
        xl = ClampInt(std::min(xu - 6, mid - 3) - lowerWidth, 0, widgetWidth - lowerWidth);
    }
    return {xl, xu};
}

QSize RangeSlider::sizeHint() const
{
    return {200, 38};
}

QSize RangeSlider::minimumSizeHint() const
{
    return {80, 38};
}

bool RangeSlider::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const auto hit = [&](double value) { return QRect(PixelOf(value) - 5, 32, 9, 6).contains(help->pos()); };
    for (auto mark = m_Marks.crbegin(); mark != m_Marks.crend(); ++mark) {
        const bool atTo = hit(mark->to);
        if (atTo || hit(mark->from)) {
            QToolTip::showText(help->globalPos(), QStringLiteral("%1 — %2: %3")
                                                      .arg(mark->label, atTo ? tr("max") : tr("min"),
                                                           ValueText(atTo ? mark->to : mark->from)),
                               this);
            return true;
        }
    }
    QToolTip::hideText();
    event->ignore();
    return true;
}

void RangeSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_SelectionShown)
        return;
    const int x = int(event->position().x());
    m_DragHandle = std::abs(x - PixelOf(m_Upper)) < std::abs(PixelOf(m_Lower) - x) ? 2 : 1;
}

void RangeSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_DragHandle = 0;
}

void RangeSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (m_DragHandle == 0)
        return;
    const double value = ValueAt(int(event->position().x()));
    double& target = m_DragHandle == 1 ? m_Lower : m_Upper;
    const double moved = m_DragHandle == 1 ? std::clamp(value, m_RangeMin, m_Upper)
                                           : std::clamp(value, m_Lower, m_RangeMax);
    if (moved == target)
        return;
    target = moved;
    update();
    emit RangeChanged(m_Lower, m_Upper);
}

void RangeSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(80, 80, 80));
    painter.drawRoundedRect(QRectF(kTrackMargin, 6, width() - 2 * kTrackMargin, 4), 2, 2);
    if (!m_SelectionShown)
        return;
    const int lowerX = PixelOf(m_Lower);
    const int upperX = PixelOf(m_Upper);
    painter.setBrush(QColor(60, 140, 220));
    painter.drawRoundedRect(QRectF(lowerX, 6, upperX - lowerX, 4), 2, 2);

    painter.setPen(QPen(QColor(180, 180, 180), 1));
    painter.setBrush(QColor(220, 220, 220));
    for (int x : {lowerX, upperX})
        painter.drawEllipse(QRectF(x - 7, 1, 14, 14));

    QFont small = font();
    small.setPointSizeF(std::max(1.0, small.pointSizeF() - 1.0));
    painter.setFont(small);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics(small);
    const QString lowerText = ValueText(m_Lower);
    const QString upperText = ValueText(m_Upper);
    const int lowerWidth = metrics.horizontalAdvance(lowerText);
    const int upperWidth = metrics.horizontalAdvance(upperText);
    const auto [xl, xu] = TextPositions(lowerX, upperX, lowerWidth, upperWidth, width());
    painter.drawText(QRect(xl, 18, lowerWidth, 14), Qt::AlignLeft | Qt::AlignVCenter, lowerText);
    painter.drawText(QRect(xu, 18, upperWidth, 14), Qt::AlignLeft | Qt::AlignVCenter, upperText);

    for (const Mark& mark : m_Marks) {
        painter.setPen(QPen(QColor(96, 176, 96), 2));
        painter.drawLine(PixelOf(mark.from), 32, PixelOf(mark.from), 38);
        painter.setPen(QPen(QColor(208, 96, 96), 2));
        painter.drawLine(PixelOf(mark.to), 32, PixelOf(mark.to), 38);
    }
}

} // namespace korvane
