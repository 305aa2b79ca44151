/*
 * Draws profile samples as distance against elevation, with axes, a crosshair readout and a busy
 * spinner, into an image on each paint. Setters store the band, samples, busy flag, background and
 * view, then ask for a repaint; view changes also emit viewChanged. Each paint and each wheel step
 * rebuilds a PlotGeometry from the widget size, the band length, the view and the cached elevation
 * extent, so SetSamples must refresh that extent. The paint shows a message, a spinner or the full
 * plot, depending on band validity, busy state and whether samples exist.
 */
#include "analysis/HeightProfilePlotCanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace korvane {

HeightProfilePlotCanvas::HeightProfilePlotCanvas(QWidget* parent)
    : QWidget(parent)
{
    m_Band.width = 1.0;
    // Mouse tracking delivers move events without a pressed button, so the crosshair follows the
    // cursor.
    setMouseTracking(true);
    // Every pixel comes from the image drawn in paintEvent, so Qt need not clear the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The spinner advances 30° every 80 ms, a full turn in 12 ticks. The timer runs only while
    // busy.
    m_SpinnerTimer.setInterval(80);
    connect(&m_SpinnerTimer, &QTimer::timeout, this, [this] {
        m_SpinnerAngle = (m_SpinnerAngle + 30) % 360;
        update();
    });
}

void HeightProfilePlotCanvas::SetBand(const ProfileBand& band, bool valid)
{
    m_Band = band;
    m_BandValid = valid;
    update();
}

void HeightProfilePlotCanvas::SetSamples(std::vector<ProfileSample> samples)
{
    m_Samples = std::move(samples);
    m_ZMin = 0.0f;
    // A minimum above the maximum tells PlotGeometry::Make that there are no samples.
    m_ZMax = -1.0f;
    if (!m_Samples.empty()) {
        const auto [lo, hi] = std::minmax_element(m_Samples.begin(), m_Samples.end(),
                                                  [](const auto& a, const auto& b) { return a.z < b.z; });
        m_ZMin = lo->z;
        m_ZMax = hi->z;
    }
    update();
}

void HeightProfilePlotCanvas::SetBusy(bool busy)
{
    // Returning early keeps repeated SetBusy(true) calls from restarting the spinner at angle 0.
    if (busy == m_Busy)
        return;
    m_Busy = busy;
    if (busy) {
        m_SpinnerAngle = 0;
        m_SpinnerTimer.start();
    } else {
        m_SpinnerTimer.stop();
    }
    update();
}

void HeightProfilePlotCanvas::SetBackground(const QColor& color)
{
    m_Background = color;
    update();
}

void HeightProfilePlotCanvas::SetZoom(double zoom)
{
    zoom = std::clamp(zoom, 1.0, 100.0);
    // Changes below 1e-9 count as none, so no viewChanged is emitted and no loop starts with
    // scroll bars that set the zoom back.
    if (std::abs(zoom - m_View.zoom) < 1e-9)
        return;
    m_View.zoom = zoom;
    if (zoom <= 1.0)
        m_View.panX = m_View.panY = 0.0;
    emit viewChanged();
    update();
}

void HeightProfilePlotCanvas::SetPanX(double pan)
{
    SetPan(&m_View.panX, pan);
}

void HeightProfilePlotCanvas::SetPanY(double pan)
{
    SetPan(&m_View.panY, pan);
}

// Shared by both pan setters; the pointer picks the view field. The value is clamped to 0..1 and a
// signal is emitted only on a real change.
void HeightProfilePlotCanvas::SetPan(double* pan, double value)
{
    value = std::clamp(value, 0.0, 1.0);
    if (std::abs(value - *pan) < 1e-9)
        return;
    *pan = value;
    emit viewChanged();
    update();
}

PlotGeometry HeightProfilePlotCanvas::Geometry() const
{
    return PlotGeometry::Make(width(), height(), m_Band.Length(), m_View.zoom, m_View.panX, m_View.panY, m_ZMin,
                              m_ZMax);
}

void HeightProfilePlotCanvas::mouseMoveEvent(QMouseEvent* event)
{
    m_Hover = event->position().toPoint();
    update();
    QWidget::mouseMoveEvent(event);
}

void HeightProfilePlotCanvas::leaveEvent(QEvent* event)
{
    // (-1, -1) lies outside the frame, so InFrame fails and the crosshair disappears once the
    // cursor leaves.
    m_Hover = QPoint(-1, -1);
    update();
    QWidget::leaveEvent(event);
}

void HeightProfilePlotCanvas::wheelEvent(QWheelEvent* event)
{
    PlotView next;
    const QPointF pos = event->position();
    // An ignored wheel event goes on to the parent widget, so scrolling outside the plot, or with
    // nothing drawn, still reaches the surrounding UI.
    if (!m_BandValid || m_Samples.empty()
        || !WheelZoomProfile(Geometry(), m_View, int(pos.x()), int(pos.y()), event->angleDelta().y(), &next)) {
        event->ignore();
        return;
    }
    event->accept();
    // At a zoom limit the event is consumed, but nothing changes and nothing is emitted.
    if (std::abs(next.zoom - m_View.zoom) < 1e-9)
        return;
    m_View = next;
    emit viewChanged();
    update();
}

void HeightProfilePlotCanvas::paintEvent(QPaintEvent*)
{
    // Thousands of one-pixel dots are stamped straight into an image: far
    // cheaper than as many antialiased ellipses through the painter.
    const qreal ratio = devicePixelRatioF();
    // The image has device pixels, and the ratio set on it lets painter coordinates stay in
    // logical pixels.
    QImage image(size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(m_Background);
    const PlotGeometry g = Geometry();
    if (g.Drawable()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(80, 80, 90), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(PlotGeometry::FrameLeft, PlotGeometry::FrameTop, g.FrameWidth(), g.FrameHeight()));
        // With no valid band but a query running, the next branch still shows the spinner. The
        // plot itself needs samples and a band length above zero.
        if (!m_BandValid && !m_Busy) {
            DrawCentredText(painter, tr("No profile defined."));
        } else if (m_Samples.empty()) {
            if (m_Busy)
                DrawBusySpinner(painter, rect());
            else
                DrawCentredText(painter, tr("No points in band."));
        } else if (g.length > 0.0) {
            const QColor text = PlotTextColor(m_Background);
            DrawAxes(painter, g, text);
            // The painter is ended while DrawSamples writes scanlines directly, then begun again
            // for the overlays above the dots. Antialiasing is set again because begin resets the
            // painter's settings.
            painter.end();
            DrawSamples(image, g);
            painter.begin(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            if (m_Busy)
                DrawBusySpinner(painter, QRect(g.width - 56, 8, 48, 48));
            if (g.InFrame(m_Hover.x(), m_Hover.y()))
                DrawHover(painter, g, text);
        }
    }
    QPainter widgetPainter(this);
    widgetPainter.drawImage(0, 0, image);
}

void HeightProfilePlotCanvas::DrawCentredText(QPainter& painter, const QString& text) const
{
    painter.setPen(QColor(160, 160, 160));
    painter.drawText(rect(), Qt::AlignCenter, text);
}

void HeightProfilePlotCanvas::DrawAxes(QPainter& painter, const PlotGeometry& g, const QColor& text) const
{
    const QFontMetrics metrics(painter.font());
    const int ascent = metrics.ascent();
    painter.setPen(QPen(text, 1));

    double step = NiceTickStep(g.dSpan, 6);
    int decimals = TickDecimals(step);
    // Ticks start at the first multiple of the step at or after dStart. The 1e-6 slack keeps a
    // tick at the right edge despite accumulated rounding.
    for (double t = std::ceil(g.dStart / step) * step; t <= g.dStart + g.dSpan + step * 1e-6; t += step) {
        const int x = g.X(t);
        // Rounding in X can put a tick a pixel outside the frame, so such ticks are skipped.
        if (x < PlotGeometry::FrameLeft || x > g.FrameRight())
            continue;
        painter.drawLine(x, g.FrameBottom(), x, g.FrameBottom() + 4);
        const QString label = QString::number(t, 'f', decimals);
        // Labels are centred under their tick, just below the frame bottom at height - 36.
        painter.drawText(x - metrics.horizontalAdvance(label) / 2, g.height - 31 + ascent, label);
    }

    step = NiceTickStep(g.zVisible, 5);
    decimals = TickDecimals(step);
    for (double t = std::ceil(g.zBottom / step) * step; t <= g.zTop + step * 1e-6; t += step) {
        const int y = g.Y(t);
        if (y < PlotGeometry::FrameTop || y > g.FrameBottom())
            continue;
        // Ticks run from x 50 to the frame edge at 54, and labels end at x 48.
        painter.drawLine(50, y, 54, y);
        const QString label = QString::number(t, 'f', decimals);
        painter.drawText(48 - metrics.horizontalAdvance(label), y + ascent / 2, label);
    }

    painter.drawText(QPointF(g.FrameWidth() / 2 + 24, g.height - 4), tr("distance (m)"));
    painter.save();
    // The painter is moved first and then rotated by -90°, so the elevation title reads upward at
    // x 12, beside the frame's middle.
    painter.translate(12, g.FrameHeight() / 2 + 48);
    painter.rotate(-90);
    painter.drawText(0, 0, tr("elevation (m)"));
    painter.restore();
}

void HeightProfilePlotCanvas::DrawSamples(QImage& image, const PlotGeometry& g) const
{
    // A disc of radius 1 around a pixel corner covers the four pixels that
    // meet there; scaled by the pixel ratio on high-density screens.
    const double ratio = image.devicePixelRatio();
    // dot is half the square's side: a sample fills 2×2 device pixels at ratio 1 and 4×4 at ratio
    // 2.
    const int dot = std::max(1, int(std::lround(ratio)));
    const int imageWidth = image.width();
    const int imageHeight = image.height();
    const int right = g.FrameRight();
    const int bottom = g.FrameBottom();
    // This is the mapping of PlotGeometry::X and Y with the divisions moved out of the loop.
    const double xScale = g.FrameWidth() / g.dSpan;
    const double yScale = g.FrameHeight() / g.zVisible;
    for (const ProfileSample& s : m_Samples) {
        const int x = int((s.distance - g.dStart) * xScale) + PlotGeometry::FrameLeft;
        const int y = bottom - int((s.z - g.zBottom) * yScale);
        // The clip test uses logical pixels. A square may still reach a device pixel or so past
        // the frame, since only the image bounds limit the writes.
        if (x < PlotGeometry::FrameLeft || x > right || y < PlotGeometry::FrameTop || y > bottom)
            continue;
        const QRgb colour = qRgb(s.r, s.g, s.b);
        const int px = int(x * ratio) - dot;
        const int py = int(y * ratio) - dot;
        for (int row = std::max(0, py); row < std::min(imageHeight, py + 2 * dot); ++row) {
            // Format_RGB32 holds one QRgb per pixel, so a scanline can be written as a QRgb array.
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
            for (int col = std::max(0, px); col < std::min(imageWidth, px + 2 * dot); ++col)
                line[col] = colour;
        }
    }
}

void HeightProfilePlotCanvas::DrawHover(QPainter& painter, const PlotGeometry& g, const QColor& text) const
{
    const int hx = m_Hover.x();
    const int hy = m_Hover.y();
    // This inverts X and Y, turning the cursor pixel back into a distance and an elevation; max(1,
    // …) guards against a zero-sized frame.
    const double d = g.dStart + double(hx - PlotGeometry::FrameLeft) / std::max(1, g.FrameWidth()) * g.dSpan;
    const double z = g.zTop - double(hy - PlotGeometry::FrameTop) / std::max(1, g.FrameHeight()) * g.zVisible;
    QColor lineColour = text;
    lineColour.setAlpha(180);
    painter.setPen(QPen(lineColour, 1, Qt::DotLine));
    painter.drawLine(PlotGeometry::FrameLeft, hy, g.FrameRight(), hy);
    painter.drawLine(hx, PlotGeometry::FrameTop, hx, g.FrameBottom());

    const QString readout =
        QStringLiteral("z=%1  d=%2 m").arg(z, 0, 'f', 2).arg(d, 0, 'f', 2);
    const QFontMetrics metrics(painter.font());
    const QRect bounds = metrics.boundingRect(readout);
    const int w = bounds.width();
    const int h = bounds.height();
    int x = hx + 12;
    int y = hy + 12;
    // The readout goes below and right of the cursor, and flips left or up where it would cross
    // the frame's right or bottom edge.
    if (hx + w + 24 > g.FrameRight())
        x = hx - w - 24;
    if (hy + h + 18 > g.FrameBottom())
        y = hy - h - 18;
    // The box fill contrasts with the text: translucent white behind black text and translucent
    // black behind white text.
    const bool darkText = text == QColor(Qt::black);
    painter.setPen(QPen(text, 1));
    painter.setBrush(darkText ? QColor(255, 255, 255, 200) : QColor(0, 0, 0, 200));
    painter.drawRect(QRect(x, y, w + 12, h + 6));
    painter.drawText(x + 6, y + 3 + metrics.ascent(), readout);
}

void HeightProfilePlotCanvas::DrawBusySpinner(QPainter& painter, const QRect& rect) const
{
    const QPointF centre = QRectF(rect).center();
    for (int i = 0; i < 8; ++i) {
        const double radians = -(m_SpinnerAngle + 45.0 * i) * M_PI / 180.0;
        const QPointF direction(std::cos(radians), std::sin(radians));
        // Eight spokes 45° apart fade from alpha 255 to a floor of 40. Spoke 7 would be 32, so it
        // is raised to 40.
        QPen pen(QColor(255, 80, 80, std::max(40, 255 - 255 * i / 8)), 3);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawLine(centre + direction * 14, centre + direction * 20);
    }
}

} // namespace korvane
